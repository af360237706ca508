#include "plotter/shell/settings_reading.h"

#include <algorithm>
#include <optional>

#include "common/field_conversion.h"
#include "common/text_helpers.h"
#include "platform/kit.h"

namespace plotter::shell {

namespace {

// The values of a free-format text up to its first slash; nothing for an empty place between
// commas (a null value).
std::vector<std::optional<std::string>> free_items(std::string_view text, bool& slash) {
  const std::size_t end = text.find('/');
  slash = end != std::string_view::npos;
  text = text.substr(0, end);
  std::vector<std::optional<std::string>> items;
  std::string word;
  bool in_word = false;
  bool after_comma = true;  // a comma here leaves a null value before it
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      if (in_word) {
        items.emplace_back(word);
        word.clear();
        in_word = false;
        after_comma = false;
      }
    } else if (c == ',') {
      if (in_word) {
        items.emplace_back(word);
        word.clear();
        in_word = false;
      } else if (after_comma) {
        items.emplace_back(std::nullopt);
      }
      after_comma = true;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) items.emplace_back(word);
  return items;
}

// Takes the values of one text into the targets left; false for a value that cannot be read.
bool take_values(std::string_view text, common::target_cursor& targets, bool& slash) {
  for (const std::optional<std::string>& item : free_items(text, slash)) {
    if (!targets.left()) break;
    if (!item) {
      targets.next();
      continue;
    }
    std::string reason;
    const common::in_arg::target kind = targets.next_kind();
    if (!common::convert_field(*item, kind, targets.next(), 0, reason)) return false;
  }
  return true;
}

}  // namespace

bool settings_file::open() {
  close();
  open_ = grv_.units.open(kSettingsUnit, grv_.program_paths.settings_file_path,
                          platform::FileStatus::old_file);
  // A file with a line longer than any setting (a file without line ends) is read no further:
  // every default is kept, and the line is named once however often the file is opened.
  if (open_ && !grv_.units.read_file(kSettingsUnit)) {
    const std::string text =
        " " + grv_.units.last_error() + ": the file is not read, the defaults are kept";
    if (std::find(problems_.begin(), problems_.end(), text) == problems_.end())
      problems_.push_back(text);
    grv_.units.close(kSettingsUnit);
    open_ = false;
  }
  return open_;
}

void settings_file::close() {
  if (open_) grv_.units.close(kSettingsUnit);
  open_ = false;
}

bool settings_file::find(std::string_view key) {
  if (!open_) return false;
  grv_.units.rewind(kSettingsUnit);
  int found = 0;
  std::string line;
  find_settings_key(grv_.units, kSettingsUnit, key, found, line);
  return found == 1;
}

bool settings_file::next_line(std::string& line) {
  // Whole: a line that Save settings writes longer than 132 characters (a long command with its
  // comment and version) reads back as it was written.
  return open_ && grv_.units.read_line(kSettingsUnit, line);
}

void settings_file::problem(const std::string& what) {
  problems_.push_back(" line " + std::to_string(grv_.units.lines_read(kSettingsUnit)) + ": " +
                      what + "; the default is kept");
}

void settings_file::show_problems() {
  if (problems_.empty()) return;
  std::string text = "! Problem in the settings file " + grv_.program_paths.settings_file_path + " !";
  for (const std::string& p : problems_) text += "\n" + p;
  platform::message_box(text, "Graventa", platform::kStyleExclamation);
  problems_.clear();
}

void find_settings_key(platform::FileUnits& units, int unit, std::string_view key, int& found,
                       std::string& line) {
  const std::string wanted = common::lower_copy(common::trim_right(key));
  found = 0;
  while (units.read_line(unit, line)) {
    if (line.size() > kSettingsLineLength) line.resize(kSettingsLineLength);
    if (common::lower_copy(line).find(wanted) != std::string::npos) {
      found = 1;
      return;
    }
  }
}

bool read_free_line(std::string_view line, std::initializer_list<common::in_arg> values) {
  common::target_cursor targets(std::span<const common::in_arg>(values.begin(), values.size()));
  bool slash = false;
  if (!take_values(line, targets, slash)) return false;
  return slash || !targets.left();
}

free_read read_free_from_file(settings_file& file, std::initializer_list<common::in_arg> values) {
  common::target_cursor targets(std::span<const common::in_arg>(values.begin(), values.size()));
  std::string line;
  while (targets.left()) {
    if (!file.next_line(line)) return free_read::missing;
    bool slash = false;
    if (!take_values(line, targets, slash)) return free_read::bad_value;
    if (slash) break;
  }
  return free_read::ok;
}

}  // namespace plotter::shell
