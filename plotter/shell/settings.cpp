// Where the settings and folder files lie, the capacities, program kinds and fonts.
#include "plotter/shell/settings.h"

#include <cmath>
#include <optional>

#include "common/text_helpers.h"
#include "platform/folder_file.h"
#include "platform/system.h"
#include "plotter/shell/settings_reading.h"

namespace plotter::shell {

namespace {

// The font sizes that apply_font_number accepts run from 1 to this.
constexpr int kLargestFontSize = 200;

// The text of a dimension line between its first "=" and its first "!" (blank when there is no
// "=" or the "!" comes first).
std::string dimension_text(const std::string& line) {
  // Example: "Max_Points = 5000 ! big" gives " 5000 ", the characters strictly between the two
  // marks; "! a = 3" gives blank.
  const std::size_t equal = line.find('=');
  const std::size_t bang = line.find('!');
  if (equal == std::string::npos || (bang != std::string::npos && bang < equal)) return {};
  return line.substr(equal + 1, bang == std::string::npos ? std::string::npos : bang - equal - 1);
}

// Reads at most three lines after the header, in the fixed order of the names; a line that ends
// the file stops the loop. A capacity whose line is missing, blank or rejected keeps the default
// already set.
void read_dimensions(settings_file& file, program_paths_record& paths) {
  int* const capacities[] = {&paths.Max_Patterns, &paths.Max_Points, &paths.Max_Refl};
  const char* const names[] = {"Max_Patterns", "Max_Points", "Max_Refl"};
  std::string line;
  for (int k = 0; k < 3; ++k) {
    if (!file.next_line(line)) break;
    const std::string text = dimension_text(line);
    int value = 0;
    // A blank value is reported only when the line has text that is not a comment.
    if (common::trim(text).empty()) {
      const std::string_view adjusted = common::trim_left(line);
      if (!adjusted.empty() && adjusted[0] != '!') file.problem(std::string("no value of ") + names[k]);
    } else if (!read_free_line(text, {value})) {
      file.problem(std::string("unreadable value of ") + names[k]);
    } else if (value < 1 || value > kLargestCapacity) {
      file.problem(std::string(names[k]) + " = " + std::to_string(value) +
                   " is not from 1 to " + std::to_string(kLargestCapacity));
    } else {
      *capacities[k] = value;
    }
  }
  // The product is taken in long long so that two large capacities cannot overflow int. Both
  // capacities go back to their defaults together, and Max_Refl keeps what was read.
  if (static_cast<long long>(paths.Max_Patterns) * paths.Max_Points > kLargestPointStore) {
    file.problem("Max_Patterns x Max_Points is above " + std::to_string(kLargestPointStore) +
                 " (both capacities)");
    paths.Max_Patterns = kDefaultMaxPatterns;
    paths.Max_Points = kDefaultMaxPoints;
  }
}

}  // namespace

void read_array_dimensions(grv_def& grv) {
  program_paths_record& paths = grv.program_paths;
  // The folder is the variable with trailing blanks and one trailing slash or backslash removed.
  // Without it, the settings file is looked up by its bare name and the folder file path stays
  // empty.
  const std::optional<std::string> variable = platform::get_environment("GRAVENTA");
  std::string folder(common::trim_right(variable.value_or(std::string())));
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  paths.program_folder = folder;
  paths.settings_file_path = folder.empty() ? std::string(kSettingsFileName)
                                            : folder + "/" + kSettingsFileName;
  paths.folder_file_path = folder.empty() ? std::string() : folder + "/" + platform::kFolderFileName;

  // The defaults are set before the file is opened, so a settings file that does not open leaves
  // them in place, with sigma arrays off and no problems shown.
  paths.Max_Patterns = kDefaultMaxPatterns;
  paths.Max_Points = kDefaultMaxPoints;
  paths.Max_Refl = kDefaultMaxRefl;
  grv.format_codes.sigma_arrays = 0;
  settings_file file(grv);
  if (!file.open()) return;
  if (file.find("! DIMENSIONS OF ARRAYS:")) read_dimensions(file, paths);
  // The sigma switch sizes sig, so it is known before the arrays are created.
  std::string line;
  if (file.find("! SIGMA ARRAYS:") && file.next_line(line)) {
    const std::string_view text = common::trim_left(line);
    // Only a first non-blank character Y or y turns the sigma arrays on.
    grv.format_codes.sigma_arrays = !text.empty() && (text[0] == 'Y' || text[0] == 'y') ? 1 : 0;
  }
  file.close();
  file.show_problems();
}

bool parse_program_version(grv_def& grv, int slot) {
  const std::string& version = grv.version[slot];
  // A version starting with w or W is accepted at once and leaves nb_dos_arg as it was.
  if (!version.empty() && (version[0] == 'w' || version[0] == 'W')) return true;
  const std::string_view text = common::trim_right(version);
  int arguments = 0;
  bool readable = true;
  // Example: "prog (5)" gives 3 arguments, "prog ( )" gives 0 and stays readable, and "prog (x)"
  // gives 0 and false; a version without that ending gives 0 and true.
  if (text.size() >= 3 && text[text.size() - 3] == '(' && text.back() == ')') {
    const char c = text[text.size() - 2];
    if (c >= '0' && c <= '9')
      arguments = std::min(c - '0', 3);
    else
      readable = c == ' ';
  }
  grv.nb_dos_arg[slot] = arguments;
  return readable;
}

bool write_remembered_folder(grv_def& grv) {
  return write_remembered_folder(grv, grv.program_paths.working_folder);
}

bool write_remembered_folder(grv_def& grv, const std::string& working_folder) {
  program_paths_record& paths = grv.program_paths;
  const std::string folder(common::trim_right(paths.program_folder));
  // Without a program folder nothing is written and false is returned; otherwise the folder file
  // path is reset to that folder first.
  if (folder.empty()) return false;
  paths.folder_file_path = folder + "/" + platform::kFolderFileName;
  return platform::write_folder_file(paths.folder_file_path, working_folder);
}

bool apply_font_number(platform::Font& font, int number) {
  // A number outside 1 to 200 leaves the font unchanged.
  if (number < 1 || number > kLargestFontSize) return false;
  font.size = number;
  return true;
}

}  // namespace plotter::shell
