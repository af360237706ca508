// Test support: what may stand beside a file of a set (platform/file_set.h) that no replacement of
// it made (records of sets, temporary files and second names planted, copied in with a folder, or
// left by another program), and a picture of a folder tree to tell that nothing in it changed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_set.h"
#include "platform/write_stream.h"

namespace platform::testing {

// A record of a set as a replacement writes one: its header, the lines of its files (each
// "file " existed record-k temporary-k second-name-k new-size new-checksum earlier-size
// earlier-checksum name), "end", and the lines that follow it.
inline std::string set_record_text(const std::vector<std::string>& files,
                                   const std::string& after = "whole\n") {
  std::string text = "files replaced together, by name\n";
  for (const std::string& f : files) text += "file " + f + "\n";
  return text + "end\n" + after;
}

// One file of such a record, existed, with the family's first names and checksums of texts that
// no file here holds.
inline std::string set_record_file(const std::string& name, bool existed = true) {
  return std::string(existed ? "1" : "0") + " 0 0 0 12 0123456789abcdef 9 fedcba9876543210 " +
         name;
}

// What is planted beside a file `name` of the folder `folder` (with its '/'), whose folder also
// holds the file `other`; `outside` is the path, from the root, of a file of another folder.
struct PlantedSet {
  const char* what;
  std::function<void(const std::string& folder, const std::string& name, const std::string& other,
                     const std::string& outside)>
      plant;
  bool named;  // the use names the record as left as it stands
  // The reason for which a use that replaces the file fails, naming it, when no set of it can be
  // made (nullptr: it is replaced).
  const char* fails = nullptr;
  // Planted only by a user who may give a file to another (root); skipped otherwise.
  bool gives_files_away = false;
};

// The size and checksum of the text that the file `folder` + `name` holds, as a record of a set
// gives them ("<size> <checksum>"): taken from a record that a replacement of the file by its own
// text makes, ended (in a child) as soon as the record is whole. Nothing else of it stays.
inline std::string recorded_text_of(const std::string& folder, const std::string& name) {
  const std::string path = folder + name;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static std::string record;
  record = path + ".set~";
  const pid_t child = ::fork();
  if (child == 0) {
    platform::on_file_set_step_for_testing(+[] {
      struct stat there {};
      if (::lstat(record.c_str(), &there) == 0) ::raise(SIGKILL);
    });
    platform::write_files_together({{path, text}});
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::ifstream made(record, std::ios::binary);
  std::string line, sizes;
  while (std::getline(made, line))
    if (line.starts_with("file ") && line.ends_with(" " + name)) {
      // "file " existed record-k temporary-k second-name-k new-size new-checksum ...
      std::istringstream fields(line.substr(5));
      std::string existed, k1, k2, k3, size, sum;
      fields >> existed >> k1 >> k2 >> k3 >> size >> sum;
      sizes = size + " " + sum;
    }
  made.close();
  for (const char* suffix : {".set~", ".tmp~", ".old~"}) ::unlink((path + suffix).c_str());
  return sizes;
}

// What stands before the suffix of the k-th name of a family ("", ".1" ... ".9").
inline std::string family_infix(int k) {
  return k == 0 ? std::string() : std::string(".") + std::to_string(k);
}

inline void write_planted(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every kind that a use of the files must leave as it stands, without waiting and without reading
// more than a record's bound; for some, the use that replaces the file fails, and says why.
inline std::vector<PlantedSet> planted_sets() {
  namespace fs = std::filesystem;
  using S = const std::string&;
  return {
      {"a record listing a file outside by its path from the root",
       [](S folder, S name, S, S outside) {
         write_planted(folder + name + ".set~",
                       set_record_text({set_record_file(name), set_record_file(outside)}));
       },
       true},
      {"a record listing a file outside by ../",
       [](S folder, S name, S, S outside) {
         const std::string up = "../" + fs::path(outside).parent_path().filename().string() + "/" +
                                fs::path(outside).filename().string();
         write_planted(folder + name + ".set~",
                       set_record_text({set_record_file(name), set_record_file(up, false)},
                                       "whole\nundo\n"));
       },
       true},
      {"a record of the earlier kind, by full paths from the folder it came from",
       [](S folder, S name, S, S outside) {
         write_planted(folder + name + ".set~", "files replaced together\n1 /elsewhere/" + name +
                                                    "\n1 " + outside + "\nend\nwhole 11\n");
       },
       true},
      {"a record listing another file of the folder",
       [](S folder, S name, S other, S) {
         write_planted(folder + name + ".set~",
                       set_record_text({set_record_file(name), set_record_file(other, false)},
                                       "whole\nundo\n"));
       },
       true},
      {"a record under a name that it does not list",
       [](S folder, S name, S other, S) {
         write_planted(folder + name + ".set~", set_record_text({set_record_file(other)}));
         write_planted(folder + other + ".tmp~", "an unfinished rewrite\n");
       },
       true},
      {"a FIFO at the record's name",
       [](S folder, S name, S, S) { ::mkfifo((folder + name + ".set~").c_str(), 0600); }, true},
      {"a FIFO at the record's name of another file it lists",
       [](S folder, S name, S other, S) {
         write_planted(folder + name + ".set~",
                       set_record_text({set_record_file(name), set_record_file(other)}));
         ::mkfifo((folder + other + ".set~").c_str(), 0600);
       },
       true},
      {"a link at the record's name",
       [](S folder, S name, S, S outside) {
         fs::create_symlink(outside, folder + name + ".set~");
       },
       true},
      {"a link out of the folder at the temporary file's name",
       [](S folder, S name, S, S outside) {
         write_planted(folder + name + ".set~", set_record_text({set_record_file(name)}));
         fs::create_symlink(outside, folder + name + ".tmp~");
       },
       true},
      {"a FIFO at the second name",
       [](S folder, S name, S, S) {
         write_planted(folder + name + ".set~",
                       set_record_text({set_record_file(name)}, "whole\nundo\n"));
         ::mkfifo((folder + name + ".old~").c_str(), 0600);
       },
       true},
      {"a record of 1 GB",
       [](S folder, S name, S, S) {
         const int fd = ::open((folder + name + ".set~").c_str(), O_WRONLY | O_CREAT, 0644);
         if (fd >= 0 && ::ftruncate(fd, off_t{1} << 30) == 0) ::close(fd);
       },
       true},
      {"a garbage record",
       [](S folder, S name, S, S) {
         std::string garbage;
         for (int k = 0; k < 3000; ++k) garbage += static_cast<char>((k * 7919) % 256);
         write_planted(folder + name + ".set~", garbage);
       },
       true},
      {"a truncated record",
       [](S folder, S name, S, S) {
         const std::string whole = set_record_text({set_record_file(name)});
         write_planted(folder + name + ".set~", whole.substr(0, whole.size() / 2));
       },
       true},
      {"a user's own second name",
       [](S folder, S name, S, S) { write_planted(folder + name + ".old~", "the user's copy\n"); },
       false},
      {"a folder at the record's name",
       [](S folder, S name, S, S) { fs::create_directory(folder + name + ".set~"); }, true},
      // A record of the user's own that lists the file with its text and a sparse file of the
      // folder with its size: a recovery read the 16 GiB whole at every use.
      {"a record that gives a file of the folder as 16 GiB",
       [](S folder, S name, S, S) {
         const std::string text = recorded_text_of(folder, name);
         const int fd = ::open((folder + "huge.dat").c_str(), O_WRONLY | O_CREAT, 0644);
         if (fd >= 0 && ::ftruncate(fd, off_t{16} << 30) == 0) ::close(fd);
         write_planted(folder + name + ".set~",
                       set_record_text({"1 0 0 - " + text + " " + text + " " + name,
                                        "0 0 0 - 17179869184 0123456789abcdef 0 "
                                        "0000000000000000 huge.dat"}));
       },
       true},
      // In a folder that others may write (as /tmp): another user's record that gives the other
      // file of the folder, with its very text, as made by the set, and asks for the set to be
      // undone: the file went, though its planter could not have removed it.
      {"another user's record that would take a file of the folder away",
       [](S folder, S name, S other, S) {
         const std::string text = recorded_text_of(folder, name);
         const std::string other_text = recorded_text_of(folder, other);
         const std::string record = folder + name + ".set~";
         write_planted(record, set_record_text({"1 0 0 - " + text + " " + text + " " + name,
                                                "0 0 0 - " + other_text +
                                                    " 0 0000000000000000 " + other},
                                               "whole\nundo\n"));
         if (::lchown(record.c_str(), 65534, 65534) != 0) fs::remove(record);
       },
       true, nullptr, true},
      // No free name for a file that the set makes: the set is not made, and the failure names
      // the file. The failure named freed memory.
      {"every name of the temporary file's family taken",
       [](S folder, S name, S, S) {
         for (int k = 0; k < 10; ++k)
           write_planted(folder + name + family_infix(k) + ".tmp~", "a rewrite of the user's\n");
       },
       false, "every name of its temporary file is taken"},
      {"every name of the record's family taken",
       [](S folder, S name, S, S) {
         for (int k = 0; k < 10; ++k) write_planted(folder + name + family_infix(k) + ".set~", "");
       },
       true, "every name of its record is taken"},
  };
}

// A program held at one step of a set's replacement: `call` (which gives the child's exit status)
// runs in a child process that stops at the `step`-th step of a set's replacement or recovery
// (on_file_set_step_for_testing), or of an addition to a file where it stands
// (on_file_addition_step_for_testing), until the test lets it go on, so that another program may
// use the files meanwhile. With `step` 0 it stops only where the call itself says (hold_here).
class HeldAtStep {
 public:
  enum class Steps { of_sets, of_additions };
  template <class Call>
  HeldAtStep(int step, Call&& call, Steps steps = Steps::of_sets) {
    if (::pipe(held_) != 0 || ::pipe(go_on_) != 0) return;
    child_ = ::fork();
    if (child_ != 0) {
      ::close(held_[1]);
      ::close(go_on_[0]);
      return;
    }
    ::close(held_[0]);
    ::close(go_on_[1]);
    steps_to_go() = step;
    ends() = {held_[1], go_on_[0]};
    if (step > 0 && steps == Steps::of_sets) platform::on_file_set_step_for_testing(step_reached);
    if (step > 0 && steps == Steps::of_additions)
      platform::on_file_addition_step_for_testing(step_reached);
    int status = 120;
    try {
      status = call();
    } catch (...) {
    }
    ::_exit(status);
  }
  HeldAtStep(const HeldAtStep&) = delete;
  HeldAtStep& operator=(const HeldAtStep&) = delete;
  ~HeldAtStep() { go_on(); }
  // In the child: one step reached, held at its step (for a call that sets a seam of its own and
  // still counts its steps).
  static void step_reached() {
    if (--steps_to_go() == 0) hold_here();
  }
  // In the child: stands here until the test lets it go on, as at its step (once: the child
  // goes on at once after that).
  static void hold_here() {
    auto& [held_end, go_on_end] = ends();
    if (held_end < 0) return;
    char byte = 'h';
    if (::write(std::exchange(held_end, -1), &byte, 1) != 1) ::_exit(120);
    while (::read(go_on_end, &byte, 1) < 0 && errno == EINTR) {
    }
  }
  // True once the child stands at its step; false when it ended before it (a replacement of
  // fewer steps) or did not come to it within a minute.
  bool held() {
    if (child_ <= 0) return false;
    pollfd wait{held_[0], POLLIN, 0};
    char byte = 0;
    held_seen_ = ::poll(&wait, 1, 60000) == 1 && ::read(held_[0], &byte, 1) == 1;
    return held_seen_;
  }
  // The child's process, until it has ended (-1 then).
  pid_t pid() const { return child_; }
  // Lets it go on, and waits for its end: its exit status, or -1 when it did not end normally.
  int go_on() {
    if (child_ <= 0) return -1;
    // A byte to the child that stands held, not the pipe's end alone: a program started after
    // this one holds the pipe too.
    const char byte = 'g';
    if (held_seen_) {
      [[maybe_unused]] const ssize_t sent = ::write(go_on_[1], &byte, 1);
    }
    ::close(go_on_[1]);
    ::close(held_[0]);
    int status = 0;
    const pid_t child = std::exchange(child_, -1);
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

 private:
  static int& steps_to_go() {
    static int steps = 0;
    return steps;
  }
  static std::pair<int, int>& ends() {
    static std::pair<int, int> fds{-1, -1};
    return fds;
  }
  pid_t child_ = -1;
  bool held_seen_ = false;
  int held_[2] = {-1, -1};
  int go_on_[2] = {-1, -1};
};

// A picture of every name under a folder (not following links): its kind, and for a regular file
// its text (its size and change time past a mebibyte), so that two pictures differ where anything
// changed.
inline std::map<std::string, std::string> folder_picture(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> picture;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    struct stat there {};
    if (::lstat(path.c_str(), &there) != 0) continue;
    std::string& seen = picture[fs::relative(it->path(), folder).string()];
    if (S_ISLNK(there.st_mode)) {
      seen = "link to " + fs::read_symlink(it->path(), ec).string();
    } else if (S_ISFIFO(there.st_mode)) {
      seen = "FIFO";
    } else if (S_ISDIR(there.st_mode)) {
      seen = "folder";
    } else if (there.st_size > (1 << 20)) {
      seen = std::to_string(there.st_size) + " bytes of " + std::to_string(there.st_mtim.tv_sec) +
             "." + std::to_string(there.st_mtim.tv_nsec);
    } else {
      std::ifstream in(path, std::ios::binary);
      seen.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return picture;
}

// The names in a picture whose entries differ from another's (or are in one only).
inline std::vector<std::string> changed_names(const std::map<std::string, std::string>& before,
                                              const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  for (const auto& [name, seen] : before)
    if (!after.contains(name) || after.at(name) != seen) changed.push_back(name);
  for (const auto& [name, seen] : after)
    if (!before.contains(name)) changed.push_back(name);
  return changed;
}

}  // namespace platform::testing
