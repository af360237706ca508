#include "platform/system.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace platform {
namespace fs = std::filesystem;
namespace {

std::vector<std::string>& arguments_store() {
  static std::vector<std::string> args;
  return args;
}

std::mt19937_64& generator() {
  static std::mt19937_64 engine(12345);
  return engine;
}

}  // namespace

void set_command_line(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  set_command_line(args);
}

void set_command_line(const std::vector<std::string>& arguments) { arguments_store() = arguments; }

std::string command_line() {
  std::string line;
  for (const std::string& a : arguments_store()) {
    if (!line.empty()) line += ' ';
    line += a;
  }
  return line;
}

const std::vector<std::string>& command_arguments() { return arguments_store(); }

std::optional<std::string> get_environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

void set_environment(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void unset_environment(const std::string& name) { ::unsetenv(name.c_str()); }

std::string normalise_path(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::string current_folder() {
  std::error_code ec;
  std::string folder = fs::current_path(ec).string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool set_current_folder(const std::string& folder) {
  std::error_code ec;
  fs::current_path(normalise_path(folder), ec);
  return !ec;
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(normalise_path(path), ec);
}

bool folder_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(normalise_path(path), ec);
}

bool copy_file(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(normalise_path(from), normalise_path(to), fs::copy_options::overwrite_existing, ec);
  return !ec;
}

bool delete_file(const std::string& path) {
  std::error_code ec;
  return fs::remove(normalise_path(path), ec) && !ec;
}

bool make_folder(const std::string& path) {
  std::error_code ec;
  fs::create_directories(normalise_path(path), ec);
  return !ec && folder_exists(path);
}

bool read_whole_file(const std::string& path, std::string& text) {
  std::ifstream in(normalise_path(path), std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool write_file_atomically(const std::string& path, const std::string& text) {
  const std::string target = normalise_path(path);
  const std::string temporary = target + ".tmp~";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.flush();
    if (!out) {
      std::error_code ec;
      fs::remove(temporary, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
  if (ec) fs::remove(temporary, ec);
  return !ec;
}

DateTime now() {
  const auto t = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min,         local.tm_sec,     static_cast<int>(ms)};
}

std::string date_yyyymmdd(const DateTime& t) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", t.year % 10000, t.month % 100, t.day % 100);
  return buffer;
}

std::string time_hhmmss_sss(const DateTime& t) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d%02d%02d.%03d", t.hour % 100, t.minute % 100,
                t.second % 100, t.millisecond % 1000);
  return buffer;
}

int hundredths_since_midnight(const DateTime& t) {
  return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.millisecond / 10;
}

long days_between(const DateTime& from, const DateTime& to) {
  using namespace std::chrono;
  const sys_days a = year{from.year} / month{unsigned(from.month)} / day{unsigned(from.day)};
  const sys_days b = year{to.year} / month{unsigned(to.month)} / day{unsigned(to.day)};
  return static_cast<long>((b - a).count());
}

double elapsed_seconds() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void seed_random(std::uint64_t seed) { generator().seed(seed); }

void seed_random_from_clock() {
  const DateTime t = now();
  seed_random(static_cast<std::uint64_t>(hundredths_since_midnight(t)) * 1000 +
              static_cast<std::uint64_t>(t.millisecond) +
              static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

double uniform_random() {
  return std::generate_canonical<double, 53>(generator());
}

int run_program(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_command(const std::string& command) {
  const auto comspec = get_environment("COMSPEC");
  if (comspec && !comspec->empty()) return run_program({*comspec, "/c", command});
  return run_program({"/bin/sh", "-c", command});
}

}  // namespace platform
