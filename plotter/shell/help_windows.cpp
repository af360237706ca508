/*
 * Shows help in text windows: whole guide files, one titled section of the program's own guide,
 * the settings, and the about box; it also starts an editor on a guide. Each show function closes
 * the window it keeps in grv before making a new one, so a second call replaces the old window
 * rather than adding another. Guide paths come from the program folder in grv's paths, or from the
 * VELTRANE environment variable for the refinement guide. A guide that cannot be found, or an
 * unset folder, is named in one exclamation message box, and no window is left open. Whole guides
 * are scrolled to a line of interest, or to the top when the guide is shorter.
 */
#include "plotter/shell/help_windows.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/fixed_format.h"
#include "common/line_cursor.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/main_window_records.h"

namespace plotter::shell {

namespace {

constexpr std::size_t kAboutLength = 512;
// Lines are numbered from 1; a first_line at or below this value means the top.
constexpr int kTopLine = 1;

struct placement {
  double x, y, width, height;
};

std::string trimmed(std::string_view text) { return std::string(common::trim_right(text)); }

// A folder without its trailing blanks and one trailing separator.
std::string folder_of(std::string_view folder) {
  std::string f = trimmed(folder);
  // Only one trailing separator of either kind is dropped, so "a//" becomes "a/". An empty result
  // means the folder is not set.
  if (!f.empty() && (f.back() == '/' || f.back() == '\\')) f.pop_back();
  return f;
}

std::string path_in(const std::string& folder, std::string_view name) {
  // With an empty folder the bare name is used, which is then looked for in the current folder.
  return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

void report_missing(const std::string& what) {
  platform::message_box("! " + what + " !", "Graventa", platform::kStyleExclamation);
}

// The text that names a guide that is not there. The DICVOL and TREOR guides come with those
// programs, not with the suite.
std::string missing_guide(const std::string& what, std::string_view name) {
  if (name == kDicvolGuide) return what + ": the DICVOL guide comes with the DICVOL program";
  if (name == kTreorGuide) return what + ": the TREOR guide comes with the TREOR program";
  return what;
}

// The folder that `path` names, as a whole path: a relative path, or a bare name, is taken from
// the current folder (which a file dialog may have changed).
std::string folder_looked_in(const std::string& path) {
  std::error_code ec;
  // If absolute() fails (ec set), the path is used as given; lexically_normal drops "." and ".."
  // parts before parent_path is taken.
  const std::filesystem::path whole = std::filesystem::absolute(platform::normalise_path(path), ec);
  return (ec ? std::filesystem::path(path) : whole).lexically_normal().parent_path().string();
}

// Whether the guide `name` exists at `path`; when it does not, one message names it and the
// folder it was looked for in.
bool guide_found(const std::string& path, std::string_view name) {
  // A folder that carries the guide's name does not count as the guide.
  if (platform::file_exists(path) && !platform::folder_exists(path)) return true;
  report_missing(missing_guide("The file " + std::string(name) + " does not exist in the folder " +
                                   folder_looked_in(path),
                               name));
  return false;
}

// The line a guide's window opens at: `first_line`, or the top of a guide that has fewer lines.
int opening_line(const std::string& path, int first_line) {
  std::string text;
  // The file is read only when a line below the top is asked for. A file that cannot be read opens
  // at the top.
  if (first_line <= kTopLine || !platform::read_text_file(path, text)) return kTopLine;
  common::line_cursor lines(text);
  lines.go_to(static_cast<std::size_t>(first_line));
  // first_line is kept only when the cursor ends on that very line. For example, 492 asked of a
  // 300-line file gives 1.
  return lines.line() == static_cast<std::size_t>(first_line) ? first_line : kTopLine;
}

void close_window(platform::Window& window) {
  if (platform::window_is_open(window)) platform::destroy_window(window);
}

platform::WindowOptions text_window(const std::string& title, const placement& where) {
  platform::WindowOptions options;
  options.title = title;
  options.x = where.x;
  options.y = where.y;
  options.width = where.width;
  options.height = where.height;
  options.scroll_text = true;
  options.icon = platform::load_icon(kProgramIcon);
  return options;
}

// Shows a whole file in a window of its own (the earlier one closed), scrolled to `first_line`;
// false when the file is not there (named in a message).
bool show_file(platform::Window& window, const std::string& title, const std::string& path,
               std::string_view name, const placement& where, int first_line) {
  // The window is closed before the check, so a failed call leaves no window from the earlier
  // guide.
  close_window(window);
  if (!guide_found(path, name)) return false;
  platform::WindowOptions options = text_window(title, where);
  options.file = path;
  window = platform::create_window(options);
  platform::SET_SCROLL_POSITION(window, opening_line(path, first_line), 1);
  platform::redraw_window(window);
  platform::flash_window(window);
  return true;
}

// A guide of the program folder; without the folder the guide cannot be found. False when it is
// not shown.
bool show_program_guide(grv_def& grv, platform::Window& window, const char* name,
                        const std::string& title_start, const placement& where, int first_line) {
  const std::string folder = folder_of(grv.program_paths.program_folder);
  // With no folder there is no path to look in. The message names the unset GRAVENTA folder, plus
  // the DICVOL or TREOR note where it applies.
  if (folder.empty()) {
    close_window(window);
    report_missing(
        missing_guide(std::string("GRAVENTA is not set: the file ") + name + " cannot be found", name));
    return false;
  }
  const std::string path = path_in(folder, name);
  return show_file(window, title_start + path, path, name, where, first_line);
}

// Whether the left-adjusted line begins with the title (compared over the title's length, the
// line blank-padded).
bool begins_with(std::string_view line, std::string_view title) {
  std::string text(common::trim_left(line));
  // Padding keeps the compare within bounds. A line shorter than the title matches only if the
  // rest of the title is blanks: "  Fit" left-adjusts to "Fit" and matches the title "Fit  ".
  if (text.size() < title.size()) text.resize(title.size(), ' ');
  return text.compare(0, title.size(), title) == 0;
}

}  // namespace

void show_guide_section(grv_def& grv, std::string_view start_title, std::string_view end_title) {
  platform::Window& window = grv.text_windows.guide_window;
  // Unlike show_program_guide, this does not check for an empty folder; an unset folder leaves the
  // bare name, looked for in the current folder.
  const std::string path = path_in(folder_of(grv.program_paths.program_folder), kGraventaGuide);
  close_window(window);
  if (!guide_found(path, kGraventaGuide)) return;
  std::string text;
  if (!platform::read_text_file(path, text)) {
    report_missing("The file " + path + " cannot be read");
    return;
  }
  // The window is made before the scan, so a start_title found nowhere leaves it empty.
  window = platform::create_window(text_window("Graventa.ins: " + path, {0.4, 0.05, 0.6, 0.4}));
  bool inside = false;
  common::line_cursor lines(text);
  for (std::string_view line; lines.next(line);) {
    // Lines are cut before matching, so text past column kGuideLineLength is never compared or
    // shown.
    if (line.size() > kGuideLineLength) line = line.substr(0, kGuideLineLength);
    if (!inside) {
      // The start line itself is written. The search for end_title begins on the next line, so
      // equal titles give the section up to the title's next occurrence.
      inside = begins_with(line, start_title);
      if (inside) platform::WRITE_SCROLL_LINE(window, trimmed(line));
      continue;
    }
    // The end line is not written.
    if (begins_with(line, end_title)) break;
    platform::WRITE_SCROLL_LINE(window, trimmed(line));
  }
  platform::SET_SCROLL_POSITION(window, kTopLine, 1);
  platform::redraw_window(window);
  platform::flash_window(window);
}

void show_refinement_guide(grv_def& grv) {
  // An unset VELTRANE leaves the folder empty, so the guide is looked for by its bare name.
  const std::string folder = folder_of(platform::get_environment("VELTRANE").value_or(""));
  const std::string path = path_in(folder, kRefinementGuide);
  show_file(grv.text_windows.refinement_guide_window, "Veltrane user's guide: " + path, path,
            kRefinementGuide, {0.4, 0.05, 0.6, 0.4}, 492);
}

void show_dicvol_guide(grv_def& grv) {
  show_program_guide(grv, grv.text_windows.dicvol_guide_window, kDicvolGuide,
                     "DICVOL user's guide: ", {0.4, 0.0, 0.6, 0.4}, 67);
}

void show_treor_guide(grv_def& grv) {
  show_program_guide(grv, grv.text_windows.treor_guide_window, kTreorGuide,
                     "TREOR user's guide: ", {0.4, 0.0, 0.6, 0.4}, 300);
}

void show_cobrante_guide(grv_def& grv) {
  show_program_guide(grv, grv.text_windows.cobrante_guide_window, kCobranteGuide,
                     "Cobrante user's guide: ", {0.4, 0.0, 0.6, 0.4}, kTopLine);
}

bool show_whats_new(grv_def& grv) {
  return show_program_guide(grv, grv.text_windows.whats_new_window, kNewsFile, "Graventa.new: ",
                            {0.4, 0.05, 0.6, 0.6}, kTopLine);
}

void show_settings(grv_def& grv) {
  platform::Window& window = grv.text_windows.settings_window;
  close_window(window);
  const placement where{0.5, 0.05, 0.5, 0.5};
  const std::string& path = grv.program_paths.settings_file_path;
  // When the settings file exists, it is shown as it is and nothing is painted.
  if (platform::file_exists(path) && !platform::folder_exists(path)) {
    platform::WindowOptions options = text_window("Graventa.set: " + path, where);
    options.file = path;
    window = platform::create_window(options);
    return;
  }
  platform::WindowOptions options = text_window("Graventa settings:", where);
  // The built lines are painted at fixed places rather than scrolled as text.
  options.scroll_text = false;
  window = platform::create_window(options);
  const program_paths_record& paths = grv.program_paths;
  const std::vector<std::string> lines = {
      "!",
      "! dimensions of arrays",
      common::fmt("(A,I6,A)", " Max_Patterns = ", paths.Max_Patterns, "! max. number of patterns"),
      common::fmt("(A,I6,A)", " Max_Points   = ", paths.Max_Points, "! max. number of data points"),
      common::fmt("(A,I6,A)", " Max_Refl     = ", paths.Max_Refl,
                  "! max. number of Bragg reflexions"),
      "!",
      std::string("! Sigma arrays: ") + (grv.format_codes.sigma_arrays != 0 ? "Y" : "N"),
      "!"};
  const platform::Paint paint = platform::START_AUTOPAINT(window);
  platform::NEW_FONT(paint, platform::create_font("courier new", 10));
  // The y positions are fractions of the window: the 8 lines start at 0.04 and step 0.11, so the
  // last one sits at 0.81.
  double y = 0.04;
  for (const std::string& line : lines) {
    // Each line is blank-padded to 80 characters.
    platform::WRITE_TEXT(paint, padded(line, 80), 0.02, y);
    y += 0.11;
  }
  platform::END_AUTOPAINT(paint);
}

std::string about_text() {
  const char* const lines[] = {
      "                      Graventa                     ",
      "",
      " Plotting and analysis of powder diffraction patterns:",
      " X spaces, curve arithmetic, peak search, profile fits,",
      " indexing input and the refinement program's profiles.",
      "",
      " beta version / May 99",
      "",
      " One program of a powder diffraction suite with the",
      " refinement program kaltrix and the search program cobrante.",
  };
  std::string text;
  for (const char* line : lines) {
    // A line feed goes between lines only, with none after the last; an empty entry still adds its
    // own line break.
    if (!text.empty()) text += '\n';
    text += line;
  }
  return padded(text, kAboutLength);
}

void show_about_box(grv_def& grv) {
  const std::string text = about_text();
  // The message box gets the text without its trailing padding, while the log gets the padded text
  // after " > ", between two blank entries.
  platform::message_box(trimmed(text), "About Graventa");
  const std::string line = " > " + text;
  append_to_log(grv, {" ", line, " "});
}

bool edit_user_guide(grv_def& grv, std::string_view name) {
  const std::string path = path_in(folder_of(grv.program_paths.program_folder), name);
  // Unlike the show functions, this does not check for an empty folder, so the name alone may be
  // looked for in the current folder.
  if (!guide_found(path, name)) return false;
  // Only trailing blanks are removed, so an editor command made only of blanks counts as none.
  const std::string editor = trimmed(grv.run_programs.editor_command);
  if (editor.empty()) {
    report_missing("No editor is named in the settings file");
    return false;
  }
  const platform::ProgramRun run = platform::run_program({editor, path}, "");
  // An empty message from the run means the editor started and ended without error.
  if (run.message.empty()) return true;
  platform::message_box("! " + run.message + " !", "Graventa", platform::kStyleExclamation);
  return false;
}

}  // namespace plotter::shell
