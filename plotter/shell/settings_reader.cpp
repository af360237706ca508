// Reading the settings file and the remembered folder.
#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/field_conversion.h"
#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/folder_file.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/shell/data_formats.h"
#include "plotter/shell/settings.h"
#include "plotter/shell/settings_reading.h"
#include "plotter/shell/utilities.h"

namespace plotter::shell {

namespace {

// Default colour cycle of the plot-option rows.
constexpr int kColourCycle[10] = {16711680, 255, 32768, 16711935, 128, 65280, 0, 8421504, 255,
                                  16776960};

// One row of curve options, with its fields in the order they follow the row number on a PRF or
// TVX line: colour, marker type, marker size, line style and pen width.
struct option_row {
  int color;
  int marker;
  float size;
  int style;
  int pen_width;
};
// Used whole whenever the PRF rows are missing, cut short or unreadable.
constexpr option_row kPrfDefaults[kPrfCurves] = {
    {255, 4, 1.5f, 0, 1}, {0, 1, 0.0f, 1, 1}, {16711680, 1, 0.0f, 1, 1}, {32768, 8, 2.5f, 0, 1}};
// One row longer than the PRF defaults, and rows 2 and 4 are the same.
constexpr option_row kTvxDefaults[kTvxCurves] = {{255, 4, 1.5f, 0, 1},
                                                 {0, 1, 0.0f, 1, 1},
                                                 {16711680, 1, 0.0f, 1, 1},
                                                 {0, 1, 0.0f, 1, 1},
                                                 {32768, 8, 2.5f, 0, 1}};

// Leading blanks are skipped and only the first character counts, so "Yes" and "y" switch on,
// while "No", a blank line or any other word switch off.
bool switched_on(const std::string& line) {
  const std::string_view text = common::trim_left(line);
  return !text.empty() && (text[0] == 'Y' || text[0] == 'y');
}

bool begins_with_mark(const std::string& line) {
  const std::string_view text = common::trim_left(line);
  return !text.empty() && text[0] == '!';
}

// A row that is neither blank nor a comment: one whose failure to read is worth a message.
bool looks_like_values(const std::string& line) {
  const std::string_view text = common::trim_left(line);
  return !text.empty() && text[0] != '!';
}

// Needs frame_width set first. For example, width 0.7 gives left 0.15, right 0.85 and width unit
// 0.007. The height is always 0.7, between 0.15 and 0.85.
void set_frame(plot_frame_record& frame) {
  frame.frame_height = 0.7f;
  frame.frame_top = 0.15f;  // y grows downwards: the top edge has the smaller fraction
  frame.frame_bottom = 0.85f;
  frame.frame_right = 0.5f + 0.5f * frame.frame_width;
  frame.frame_left = 0.5f - 0.5f * frame.frame_width;
  frame.frame_width_unit = 0.01f * frame.frame_width;
  frame.frame_height_unit = 0.01f * frame.frame_height;
}

// Defaults are set first so that a missing or rejected line leaves a whole window. The clamps
// below then apply to read values and defaults alike.
void read_main_window(settings_file& file, main_window_record& w) {
  w.window_x = 0.1f;
  w.window_y = 0.1f;
  w.window_width = 0.8f;
  w.window_height = 0.8f;
  std::string line;
  if (file.find("! MAIN WINDOW POSITION AND SIZE:") && file.next_line(line)) {
    std::string items = line;
    float x = 0, y = 0, width = 0, height = 0;
    // The count check rejects a line with five or more items, which read_free_line alone would
    // accept because it ignores values beyond its targets.
    if (count_items(items) == 4 && read_free_line(line, {x, y, width, height})) {
      w.window_x = x;
      w.window_y = y;
      w.window_width = width;
      w.window_height = height;
    } else {
      file.problem("the main window needs four values separated by blanks: x, y, width, height");
    }
  }
  // For example, x 0.9 becomes 0.1. With x 0.2, a width of 0.95 is cut to 0.8, so the window never
  // reaches past the right edge.
  if (w.window_x < 0 || w.window_x > 0.8f) w.window_x = 0.1f;
  if (w.window_y < 0 || w.window_y > 0.8f) w.window_y = 0.1f;
  if (w.window_width < 0 || w.window_width > 1 - w.window_x) w.window_width = 1 - w.window_x;
  if (w.window_height < 0 || w.window_height > 1 - w.window_y) w.window_height = 1 - w.window_y;
}

// Gives 1 only when the section exists and the line right after its key begins with Y or y. A
// missing section or file gives 0.
int read_switch(settings_file& file, const char* key) {
  std::string line;
  return file.find(key) && file.next_line(line) && switched_on(line) ? 1 : 0;
}

// Values in free format after the key line. False when the section is missing, the file ends
// first or a value cannot be read (with a message for the last): the caller keeps its defaults.
bool read_section_values(settings_file& file, const char* key,
                         std::initializer_list<common::in_arg> values, const char* what) {
  // find rewinds the file each time, so sections can be read in any order. A missing section or a
  // file that ends early is silent. Only an unreadable value is noted.
  if (!file.find(key)) return false;
  const free_read result = read_free_from_file(file, values);
  if (result == free_read::bad_value) file.problem(std::string("unreadable ") + what);
  return result == free_read::ok;
}

// Every slot from 1 to Max_Patterns gets its defaults first. Colours repeat every ten slots, so
// slot 11 takes the colour of slot 1.
void read_plot_options(settings_file& file, grv_def& grv) {
  const int slots = grv.program_paths.Max_Patterns;
  for (int i = 1; i <= slots; ++i) {
    grv.grv_pattern_color[i] = kColourCycle[(i - 1) % 10];
    grv.grv_marker_type[i] = 4;
    grv.grv_marker_size[i] = 1.5f;
    grv.grv_pattern_style[i] = 1;
    grv.grv_pattern_pen_width[i] = 1;
  }
  std::string line;
  // The line after the key line is passed over, not read as a row.
  if (!file.find("! PLOT OPTIONS SETTINGS:") || !file.next_line(line)) return;
  int slot = 0;
  // Rows are positional: the leading number n is read and ignored. A blank or "!" line ends the
  // rows silently, while any other unreadable line also ends them but with a message.
  while (file.next_line(line)) {
    int n = 0;
    option_row row{};
    if (!read_free_line(line, {n, row.color, row.marker, row.size, row.style, row.pen_width})) {
      if (looks_like_values(line)) file.problem("unreadable plot-options row: the rows end here");
      return;
    }
    // Surplus rows are still read and checked, so an unreadable line further down is still
    // reported.
    if (++slot > slots) continue;  // rows beyond the last slot have no place
    grv.grv_pattern_color[slot] = row.color;
    grv.grv_marker_type[slot] = row.marker;
    grv.grv_marker_size[slot] = row.size;
    grv.grv_pattern_style[slot] = row.style;
    grv.grv_pattern_pen_width[slot] = row.pen_width;
  }
}

// The PRF or TVX rows: all of them from the file, or all defaults.
void read_curve_options(settings_file& file, const char* key, std::span<const option_row> defaults,
                        std::vector<int>& color, std::vector<int>& marker,
                        std::vector<float>& size, std::vector<int>& style,
                        std::vector<int>& pen_width) {
  // Rows are read into a separate vector so that a partial read never mixes file values with
  // defaults: either every row comes from the file or none does.
  std::vector<option_row> rows(defaults.begin(), defaults.end());
  std::string line;
  if (file.find(key) && file.next_line(line)) {
    std::vector<option_row> read(rows.size());
    bool ok = true;
    for (option_row& row : read) {
      int n = 0;
      // A file that ends before all rows are read keeps every default, and no message is given.
      if (!file.next_line(line)) {
        ok = false;
        break;
      }
      if (!read_free_line(line, {n, row.color, row.marker, row.size, row.style, row.pen_width})) {
        file.problem(std::string("unreadable row of ") + key + " (all its rows)");
        ok = false;
        break;
      }
    }
    if (ok) rows = read;
  }
  // The targets are indexed from 1, so each vector must hold at least rows.size() + 1 entries.
  for (std::size_t k = 0; k < rows.size(); ++k) {
    color[k + 1] = rows[k].color;
    marker[k + 1] = rows[k].marker;
    size[k + 1] = rows[k].size;
    style[k + 1] = rows[k].style;
    pen_width[k + 1] = rows[k].pen_width;
  }
}

// Both tables are cleared first. Rows from the file fill what they name, and any entry still empty
// afterwards takes the built-in default for its code.
void read_data_formats(settings_file& file, grv_def& grv) {
  for (int code = 1; code <= kFormatCount; ++code) {
    grv.File_extension[code].clear();
    grv.File_type[code].clear();
  }
  std::string line;
  // As with the plot options, the line after the key line is passed over.
  if (file.find("! DATA FILES EXTENSIONS:") && file.next_line(line)) {
    while (file.next_line(line)) {
      int code = 0;
      std::string extension, name;
      try {
        // Fixed columns: the code in columns 6 to 8, the extension in columns 19 to 50 and the
        // name in columns 56 to 87. A conversion failure ends the rows.
        common::read_record("(5X,I3,10X,A32,5X,A32)", line, code, extension, name);
      } catch (const common::field_error&) {
        if (looks_like_values(line)) file.problem("unreadable data-format row: the rows end here");
        break;
      }
      // A code of 0, which also comes from a blank code field that still reads, ends the rows
      // quietly.
      if (code == 0) break;
      if (code < 0 || code > kFormatCount) {
        file.problem("data-format code " + std::to_string(code) +
                     " is not from 1 to 16: the rows end here");
        break;
      }
      grv.File_extension[code] = std::string(common::trim(extension));
      const std::string_view adjusted = common::trim(name);
      // The first character of the trimmed name is dropped, so "xPowder" is stored as "Powder". A
      // blank name stays empty and gets its default below.
      grv.File_type[code] = adjusted.empty() ? std::string() : std::string(adjusted.substr(1));
    }
  }
  // Codes not named in the file, and those given blank fields, take the default pattern and the
  // default name without its trailing blanks.
  for (int code = 1; code <= kFormatCount; ++code) {
    if (grv.File_extension[code].empty())
      grv.File_extension[code] = default_data_format(code).pattern;
    if (grv.File_type[code].empty())
      grv.File_type[code] = std::string(common::trim_right(default_data_format(code).name));
  }
}

// Format 1 is kept when the section is missing, the file ends first, the value is unreadable or
// the value is out of range. Only the last two give a message.
void read_default_format(settings_file& file, format_codes_record& codes) {
  codes.default_format = 1;
  if (!file.find("! MY DEFAULT FORMAT")) return;
  int format = 0;
  const free_read result = read_free_from_file(file, {format});
  if (result == free_read::bad_value) {
    file.problem("unreadable default format");
  } else if (result == free_read::ok) {
    if (format >= 1 && format <= kFormatCount)
      codes.default_format = format;
    else
      file.problem("the default format " + std::to_string(format) + " is not from 1 to 16");
  }
}

// Lines of labelled values ("label: value"), one per target, after the key line; the section
// ends early at a line beginning with "!". Each readable value goes to `take`, which returns
// what is wrong with it (nothing when it is taken); a blank value leaves its target.
void read_labelled_values(settings_file& file, const char* key, int count,
                          const std::function<std::string(int k, int value)>& take) {
  if (!file.find(key)) return;
  std::string line;
  for (int k = 1; k <= count; ++k) {
    // A line beginning with "!" is taken as the next section's key line, so the targets still
    // unread keep their values.
    if (!file.next_line(line) || begins_with_mark(line)) return;
    const std::size_t colon = line.find(':');
    // Only the text after the first colon is the value, so "Title: 3" gives " 3". A line without a
    // colon is read whole.
    const std::string text = colon == std::string::npos ? line : line.substr(colon + 1);
    int value = 0;
    if (common::trim(text).empty()) continue;
    if (!read_free_line(text, {value})) {
      file.problem(std::string("unreadable value of ") + key);
      continue;
    }
    const std::string wrong = take(k, value);
    if (!wrong.empty()) file.problem(wrong);
  }
}

// Fills the targets in order: the first value line goes to targets[0], and so on.
void read_labelled_values(settings_file& file, const char* key, std::span<int* const> targets) {
  read_labelled_values(file, key, static_cast<int>(targets.size()), [&](int k, int value) {
    *targets[static_cast<std::size_t>(k - 1)] = value;
    return std::string();
  });
}

// set_frame runs in every case, so the frame edges always follow the width in force, whether read
// or the default 0.7.
void read_frame_width(settings_file& file, plot_frame_record& frame) {
  frame.frame_width = 0.7f;
  float width = 0;
  if (file.find("! FRAME WIDTH [0.2-0.8]:")) {
    const free_read result = read_free_from_file(file, {width});
    if (result == free_read::bad_value)
      file.problem("unreadable frame width");
    else if (result == free_read::ok && (width < 0.2f || width > 0.8f))
      file.problem("the frame width is not from 0.2 to 0.8");
    else if (result == free_read::ok)
      frame.frame_width = width;
  }
  set_frame(frame);
}

// A count of 0 means the axis is graduated automatically. A missing or unreadable section makes
// both axes automatic.
void read_graduations(settings_file& file, plot_frame_record& frame) {
  int nx = 0, ny = 0;
  if (!read_section_values(file, "! GRADUATIONS:", {nx, ny}, "numbers of graduations"))
    nx = ny = 0;
  // A count outside 0 (automatic) to kMaxGraduations leaves its axis automatic.
  for (auto [count, axis] : {std::pair<int*, const char*>{&nx, "X"}, {&ny, "Y"}}) {
    if (*count >= 0 && *count <= kMaxGraduations) continue;
    file.problem(std::string("the number of ") + axis + " graduations " + std::to_string(*count) +
                 " is not from 0 to " + std::to_string(kMaxGraduations));
    *count = 0;
  }
  frame.nb_x_graduations = nx;
  frame.x_graduations_auto = nx == 0 ? 1 : 0;
  frame.nb_y_graduations = ny;
  frame.y_graduations_auto = ny == 0 ? 1 : 0;
}

// Only the value 1 turns a grid on; 0, 2 or any other value leaves it off.
void read_grid(settings_file& file, plot_frame_record& frame) {
  int gx = 0, gy = 0;
  if (!read_section_values(file, "! GRID:", {gx, gy}, "grid switches")) gx = gy = 0;
  frame.grid_x = gx == 1 ? 1 : 0;
  frame.grid_y = gy == 1 ? 1 : 0;
}

// The fonts are created before the section is read, so a missing line, a blank value or an
// out-of-range number keeps its font.
void read_fonts(settings_file& file, plot_options_record& options) {
  options.fonts[kMainTitle] = platform::create_font("Times New Roman", 16);
  options.fonts[kXLegend] = platform::create_font("Times New Roman", 14);
  options.fonts[kYLegend] = platform::create_font("Times New Roman", 14, false, false, 90);
  options.fonts[kXGraduations] = platform::create_font("Times New Roman", 12);
  options.fonts[kYGraduations] = platform::create_font("Times New Roman", 12);
  read_labelled_values(file, "! FONTS:", kTextItems, [&](int k, int number) {
    if (apply_font_number(options.fonts[k], number)) return std::string();
    return "font number " + std::to_string(number) + " is not a size from 1 to 200";
  });
}

// Text after the first '=' up to the first '!' (to the end without one).
std::string command_text(const std::string& line) {
  // For example, EDIT = "gedit" ! help ! W gives gedit. A "!" before the '=' means the line has no
  // command, which gives empty text.
  const std::size_t equal = line.find('=');
  if (equal == std::string::npos) return {};
  const std::size_t bang = line.find('!');
  if (bang != std::string::npos && bang < equal) return {};
  std::string command = line.substr(equal + 1, bang == std::string::npos ? std::string::npos
                                                                          : bang - equal - 1);
  remove_character(command, '"');
  return std::string(common::trim(command));
}

// Each line of the section is either one of the five named programs, matched by its key, or a user
// program of the form name = command. Named programs take slots from 1 in the order they first
// appear.
void read_programs(settings_file& file, grv_def& grv) {
  run_programs_record& programs = grv.run_programs;
  struct named {
    const char* key;
    const char* default_command;
    int& slot;
    std::string& command;
  };
  named names[kNamedPrograms] = {
      {"VELTRANE", kDefaultRefinementCommand, programs.refinement_slot, programs.refinement_command},
      {"EDIT", kDefaultEditorCommand, programs.editor_slot, programs.editor_command},
      {"DICVOL", kDefaultDicvolCommand, programs.dicvol_slot, programs.dicvol_command},
      {"COBRANTE", kDefaultCobranteCommand, programs.cobrante_slot, programs.cobrante_command},
      {"TREOR", kDefaultTreorCommand, programs.treor_slot, programs.treor_command},
  };
  programs.nb_named_programs = 0;
  programs.nb_user_programs = 0;
  for (named& n : names) {
    n.slot = 0;
    n.command.clear();
  }

  std::string line;
  if (file.find("! RUN PROGRAMS:")) {
    while (file.next_line(line)) {
      const std::string adjusted(common::trim(line));
      // A line beginning with "!" is the next section's key, which ends the programs.
      if (!adjusted.empty() && adjusted[0] == '!') break;
      // Keys are matched in upper case; names, commands, help and version texts keep their case.
      const std::string upper = common::upper_copy(adjusted);
      // One "!" marks help text; two or more mark help text and then a version text after the last
      // one.
      const std::size_t first_bang = adjusted.find('!');
      const std::size_t last_bang = adjusted.rfind('!');
      named* program = nullptr;
      // Keys are matched as prefixes in table order, so "EDITOR = ..." is taken as EDIT.
      for (named& n : names)
        if (upper.starts_with(n.key)) {
          program = &n;
          break;
        }
      if (program != nullptr) {
        // A program named twice keeps its first slot, so the named programs never take more
        // than their five slots.
        if (program->slot == 0) program->slot = ++programs.nb_named_programs;
        // An empty command leaves the command already set, and a program without one gets its
        // default after the loop.
        const std::string command = command_text(adjusted);
        if (!command.empty()) program->command = command;
        if (first_bang != std::string::npos && last_bang != first_bang)
          grv.version[program->slot] = std::string(common::trim(adjusted.substr(last_bang + 1)));
        // parse_program_version runs even when the line has no version text, on whatever version
        // the slot already holds.
        if (!parse_program_version(grv, program->slot))
          file.problem("the number of file arguments in \"" + grv.version[program->slot] +
                       "\" is not a digit");
      } else if (adjusted.find('=') != std::string::npos) {
        // User programs beyond kUserPrograms are dropped silently.
        if (programs.nb_user_programs == kUserPrograms) continue;
        const int i = ++programs.nb_user_programs;
        std::string name(common::trim(adjusted.substr(0, adjusted.find('='))));
        if (name.size() > kUserNameLength) name.resize(kUserNameLength);
        grv.user_prog_name[i] = std::string(common::trim_right(name));
        const std::string command = command_text(adjusted);
        // A user program with an empty command keeps its name and its place in the count, but its
        // command, help and version are not set.
        if (command.empty()) continue;
        // User program i keeps its version and argument count in slot i + kUserProgramSlotOffset,
        // after the named programs' slots.
        const int slot = i + kUserProgramSlotOffset;
        grv.user_progr[i] = command;
        if (first_bang != std::string::npos && first_bang == last_bang) {
          grv.user_progr_help[i] = std::string(common::trim(adjusted.substr(first_bang + 1)));
          grv.version[slot].clear();
        } else if (first_bang != std::string::npos) {
          const std::string help(
              common::trim(adjusted.substr(first_bang + 1, last_bang - first_bang - 1)));
          grv.user_progr_help[i] = help;
          // The help text, not the name, marks a program of the veltrane kind when its first eight
          // characters read "veltrane" in any case.
          grv.veltrane_progr[i] = common::lower_copy(help.substr(0, 8)) == "veltrane" ? 1 : 0;
          grv.version[slot] = std::string(common::trim(adjusted.substr(last_bang + 1)));
        }
        if (!parse_program_version(grv, slot))
          file.problem("the number of file arguments in \"" + grv.version[slot] +
                       "\" is not a digit");
      }
    }
  }
  // A named program left without a command gets its default command, a slot if it was never named,
  // and the Windows-kind version. The Windows-kind version replaces any version text read for it.
  for (named& n : names) {
    if (!n.command.empty()) continue;
    n.command = n.default_command;
    if (n.slot == 0) n.slot = ++programs.nb_named_programs;
    grv.version[n.slot] = kWindowsVersion;
    parse_program_version(grv, n.slot);
  }
  // User slots past the last one read are cleared, so entries left from an earlier read do not
  // survive.
  for (int i = programs.nb_user_programs + 1; i <= kUserPrograms; ++i) {
    grv.user_prog_name[i].clear();
    grv.user_progr[i].clear();
    grv.user_progr_help[i].clear();
    grv.veltrane_progr[i] = 0;
    grv.version[i + kUserProgramSlotOffset].clear();
    grv.nb_dos_arg[i + kUserProgramSlotOffset] = 0;
  }
}

// The separator appended to a remembered folder: the one that the folder already uses.
char folder_separator(const std::string& folder) {
  // For example, "C:\data" gives '\' and "/home/data" gives '/'. A folder using both, or neither,
  // gives '/'.
  return folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos ? '\\'
                                                                                         : '/';
}

// Without a program folder or the "graventa.dir" file, working_folder is left unchanged. An empty
// or unreadable file, or a folder that cannot be read, clears it.
void read_remembered_folder(grv_def& grv) {
  program_paths_record& paths = grv.program_paths;
  if (paths.program_folder.empty() || !platform::file_exists(paths.folder_file_path)) return;
  std::string text;
  std::optional<std::string> folder;
  if (platform::read_text_file(paths.folder_file_path, text) && !text.empty()) {
    // Only the first line decides which separator is passed on.
    const std::string first = text.substr(0, text.find_first_of("\r\n"));
    folder = platform::read_folder_file(paths.folder_file_path, folder_separator(first));
  }
  paths.working_folder = folder.value_or(std::string());
}

}  // namespace

// Every text colour starts at 0, and the five value lines after the key fill colours 1 to 5.
void read_settings_programs(settings_file& file, grv_def& grv) {
  table<int, kTextItems>& colors = grv.plot_options.text_colors;
  for (int k = 1; k <= kTextItems; ++k) colors[k] = 0;
  int* const color_targets[] = {&colors[1], &colors[2], &colors[3], &colors[4], &colors[5]};
  read_labelled_values(file, "! TEXT COLOR:", color_targets);
  read_fonts(file, grv.plot_options);
  read_programs(file, grv);
  // The settings unit is closed before the folder file is read.
  file.close();
  read_remembered_folder(grv);
}

// The sections are read one after another. A missing file makes every find fail, so every section
// keeps its defaults. Problems collect in the file object and are shown together at the end.
void read_settings(grv_def& grv) {
  settings_file file(grv);
  const bool exists = file.open();
  if (exists) {
    // The log file is placed in the program folder, or in the current folder without one, but only
    // when the settings file exists.
    grv.pattern_counters.log_file_name = grv.program_paths.program_folder.empty()
                                             ? std::string(kLogFileName)
                                             : grv.program_paths.program_folder + "/" + kLogFileName;
  }
  read_main_window(file, grv.main_window);
  grv.program_paths.log_switch = read_switch(file, "! LOG FILE:");
  grv.pattern_counters.help_switch = read_switch(file, "! HELP FILES:");
  grv.format_codes.sigma_arrays = read_switch(file, "! SIGMA ARRAYS:");

  analysis_state_record& analysis = grv.analysis_state;
  float peak = 0, shoulder = 0;
  if (!read_section_values(file, "! PEAK SEARCH DETECTION THRESHOLDS:", {peak, shoulder},
                           "detection thresholds")) {
    peak = 0.02f;
    shoulder = 2.0f;
  }
  analysis.detection_threshold_1 = peak;
  analysis.detection_threshold_2 = shoulder;
  float background = 0;
  if (!read_section_values(file, "! BACKGROUND THRESHOLD:", {background}, "background threshold"))
    background = 0.05f;
  analysis.background_threshold = background;

  read_plot_options(file, grv);
  read_curve_options(file, "! PRF FILE OPTIONS:", kPrfDefaults, grv.grv_PRF_pattern_color,
                     grv.grv_PRF_marker_type, grv.grv_PRF_marker_size, grv.grv_PRF_pattern_style,
                     grv.grv_PRF_pattern_pen_width);
  read_curve_options(file, "! TVX FILE OPTIONS:", kTvxDefaults, grv.grv_TVX_pattern_color,
                     grv.grv_TVX_marker_type, grv.grv_TVX_marker_size, grv.grv_TVX_pattern_style,
                     grv.grv_TVX_pattern_pen_width);
  // The file is opened again before the data formats are read. When the file is missing, it stays
  // closed and every later section keeps its defaults.
  if (exists) file.open();  // opened again and read from its start
  read_data_formats(file, grv);
  read_default_format(file, grv.format_codes);

  main_window_record& w = grv.main_window;
  // These defaults stay for any colour whose line is missing or blank.
  w.screen_background_color = 15780518;
  w.text_background_color = 16711680;
  w.plot_background_color = 16777215;
  w.frame_color = 0;
  int* const screen_targets[] = {&w.screen_background_color, &w.text_background_color,
                                 &w.plot_background_color, &w.frame_color};
  read_labelled_values(file, "! BACKGROUND SCREEN:", screen_targets);

  float u = 0, v = 0, wr = 0;
  // The resolution parameters are all zero when the section is missing or unreadable.
  if (!read_section_values(file, "! MY RESOLUTION PARAMETERS (U,V,W):", {u, v, wr},
                           "resolution parameters"))
    u = v = wr = 0;
  analysis.res_u = u;
  analysis.res_v = v;
  analysis.res_w = wr;
  read_frame_width(file, grv.plot_frame);
  read_graduations(file, grv.plot_frame);
  read_grid(file, grv.plot_frame);
  read_settings_programs(file, grv);
  // Shown once, after the last section, so that every problem from both openings appears in a
  // single message box.
  file.show_problems();
}

}  // namespace plotter::shell
