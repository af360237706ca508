// The Save settings command.
#include <initializer_list>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/shell/settings.h"
#include "plotter/shell/utilities.h"

namespace plotter::shell {

namespace {

using common::kept_apart;

// A text right-aligned in a field of the given width, or its first `width` characters.
std::string right_aligned(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text.substr(0, width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

// A text in a field of the given width: cut, or padded with blanks.
std::string padded(std::string_view text, std::size_t width) {
  // Takes at most `width` characters and then pads with blanks to exactly `width`; for example
  // "ab" in width 4 gives "ab  ", and "abcdef" gives "abcd".
  std::string field(text.substr(0, std::min(text.size(), width)));
  field.resize(width, ' ');
  return field;
}

// Values written one after another, each after a blank, so that the reader takes them back
// whatever their size.
std::string reals(std::initializer_list<float> values, int width, int decimals) {
  std::string text;
  // The blank put before each value, not only between them, keeps two wide values from running
  // together when readable_real fills its whole width.
  for (const float v : values) {
    text += ' ';
    text += readable_real(v, width, decimals);
  }
  return text;
}

std::string trimmed(const std::string& text) { return std::string(common::trim_right(text)); }

// A user program's menu name is saved in 13 columns. A longer name keeps its first 13
// characters without the blanks that end them, so that the line it gives reads back to the name
// it was saved with.
constexpr std::size_t kMenuNameField = 13;

// Cuts to 13 characters first and trims after, so "Plot tool    x" keeps "Plot tool    " and gives
// "Plot tool"; right_aligned then pads it back to the 13 columns.
std::string menu_name(const std::string& name) {
  return std::string(common::trim_right(std::string_view(name).substr(0, kMenuNameField)));
}

void option_rows(std::vector<std::string>& lines, std::span<const int> color,
                 std::span<const int> marker, std::span<const float> size,
                 std::span<const int> style, std::span<const int> pen_width, int rows) {
  // Rows are numbered from 1 and index the arrays directly, so each span must hold at least rows +
  // 1 elements; element 0 is never written.
  for (int n = 1; n <= rows; ++n)
    lines.push_back(common::fmt("(I3,I10,6X,I3)", n, kept_apart(color[n]), kept_apart(marker[n])) +
                    std::string(6, ' ') + readable_real(size[n], 3, 1) +
                    common::fmt("(6X,I2,10X,I2)", kept_apart(style[n]), kept_apart(pen_width[n])));
}

std::vector<std::string> settings_lines(const grv_def& grv) {
  std::vector<std::string> lines = {
      "!***********************************************",
      "!                                              *",
      "!*      G r a v e n t a   s e t t i n g s      *",
      "!                                              *",
      "!***********************************************",
      "!"};
  // Any nonzero switch is written as "Y", zero as "N".
  auto yes_no = [](int on) { return on != 0 ? "Y" : "N"; };
  const main_window_record& w = grv.main_window;
  lines.push_back("! MAIN WINDOW POSITION AND SIZE:");
  // The four window values share one line, each five wide with three decimals, in the order x, y,
  // width, height.
  lines.push_back(std::string("    ") + reals({w.window_x, w.window_y, w.window_width, w.window_height}, 5, 3));
  lines.push_back("!");
  lines.push_back("! LOG FILE:");
  lines.push_back(std::string("  ") + yes_no(grv.program_paths.log_switch));
  lines.push_back("! HELP FILES:");
  lines.push_back(std::string("  ") + yes_no(grv.pattern_counters.help_switch));
  lines.push_back("!");

  const program_paths_record& paths = grv.program_paths;
  lines.push_back("! DIMENSIONS OF ARRAYS:");
  lines.push_back(common::fmt("(A,I5,A)", " Max_Patterns = ", kept_apart(paths.Max_Patterns),
                              "    ! max. number of patterns"));
  lines.push_back(common::fmt("(A,I5,A)", " Max_Points   = ", kept_apart(paths.Max_Points),
                              "    ! max. number of data points"));
  lines.push_back(common::fmt("(A,I5,A)", " Max_Refl     = ", kept_apart(paths.Max_Refl),
                              "    ! max. number of Bragg reflexions"));
  lines.push_back("!");
  lines.push_back("! SIGMA ARRAYS: ");
  lines.push_back(std::string("     ") + yes_no(grv.format_codes.sigma_arrays));
  lines.push_back("!");

  const analysis_state_record& analysis = grv.analysis_state;
  lines.push_back("! PEAK SEARCH DETECTION THRESHOLDS:");
  lines.push_back("     " +
                  reals({analysis.detection_threshold_1, analysis.detection_threshold_2}, 5, 3));
  lines.push_back("!");
  lines.push_back("! BACKGROUND THRESHOLD:");
  lines.push_back(std::string("     ") + reals({analysis.background_threshold}, 5, 3));
  lines.push_back("!");

  const run_programs_record& programs = grv.run_programs;
  struct named {
    const char* key;
    const std::string& command;
    int slot;
    const char* comment;
  };
  const named names[] = {
      {" Veltrane = ", programs.refinement_command, programs.refinement_slot, "    ! Veltrane program  "},
      {"      Edit = ", programs.editor_command, programs.editor_slot, "    ! My favorite editor"},
      {"    Dicvol = ", programs.dicvol_command, programs.dicvol_slot, "    ! Dicvol program    "},
      {" Cobrante = ", programs.cobrante_command, programs.cobrante_slot, "    ! Cobrante program  "},
      {"     Treor = ", programs.treor_command, programs.treor_slot, "    ! TREOR90 program   "},
  };
  lines.push_back("! RUN PROGRAMS:");
  for (const named& n : names) {
    // A program with a blank command gets no line at all, so the reader finds no key for it.
    if (common::trim(n.command).empty()) continue;
    // A slot outside 1..kProgramSlots gives an empty version rather than reading past the version
    // array.
    const std::string version = n.slot >= 1 && n.slot <= kProgramSlots
                                    ? trimmed(grv.version[static_cast<std::size_t>(n.slot)])
                                    : std::string();
    // The key is right-aligned in 16 columns so that every "=" falls in the same column.
    lines.push_back(right_aligned(n.key, 16) + trimmed(n.command) + n.comment + "  !  " + version);
  }
  // User programs are numbered from 1, and their versions follow the fixed program slots, at i +
  // kUserProgramSlotOffset.
  for (int i = 1; i <= programs.nb_user_programs; ++i)
    lines.push_back(right_aligned(menu_name(grv.user_prog_name[i]), kMenuNameField) + " = " +
                    trimmed(grv.user_progr[i]) + "  ! " + trimmed(grv.user_progr_help[i]) +
                    "  !  " + trimmed(grv.version[i + kUserProgramSlotOffset]));

  const pattern_counters_record& counters = grv.pattern_counters;
  // The pattern options block is written only while patterns are loaded; the profile and fit
  // result blocks below are always written.
  if (counters.pattern_count > 0) {
    lines.push_back("!");
    lines.push_back("! PLOT OPTIONS SETTINGS:");
    lines.push_back("! n     color     marker    size    style    pen_width");
    // Loaded patterns plus the extra curve, capped by Max_Patterns: 3 patterns and 1 extra curve
    // with Max_Patterns 50 give 4 rows, while 50 patterns and 1 extra give 50.
    const int rows = std::min(counters.pattern_count + counters.extra_curves, paths.Max_Patterns);
    option_rows(lines, grv.pattern_color, grv.marker_type, grv.marker_size, grv.pattern_style,
                grv.pattern_pen_width, rows);
  }
  lines.push_back("!");
  lines.push_back("! PRF FILE OPTIONS:");
  lines.push_back("! n     color     marker    size    style   pen_width");
  option_rows(lines, grv.PRF_pattern_color, grv.PRF_marker_type, grv.PRF_marker_size,
              grv.PRF_pattern_style, grv.PRF_pattern_pen_width, kPrfCurves);
  lines.push_back("!");
  lines.push_back("! TVX FILE OPTIONS:");
  lines.push_back("! n     color     marker    size    style   pen_width");
  option_rows(lines, grv.TVX_pattern_color, grv.TVX_marker_type, grv.TVX_marker_size,
              grv.TVX_pattern_style, grv.TVX_pattern_pen_width, kTvxCurves);

  const plot_frame_record& frame = grv.plot_frame;
  lines.push_back("!");
  lines.push_back("! GRID: ");
  lines.push_back(common::fmt("(1X,2I3)", kept_apart(frame.grid_x), kept_apart(frame.grid_y)));
  lines.push_back("!");
  lines.push_back("! GRADUATIONS: ");
  lines.push_back(
      common::fmt("(1X,2I3)", kept_apart(frame.x_graduations_auto != 0 ? 0 : frame.nb_x_graduations),
                  kept_apart(frame.y_graduations_auto != 0 ? 0 : frame.nb_y_graduations)));
  lines.push_back("!");
  lines.push_back("! TEXT COLOR:");
  const char* const color_labels[] = {" main title:     ", " X legend:       ", " Y legend:       ",
                                      " X graduations:  ", " Y graduations:  "};
  // The labels are indexed from 0 while the text colors are indexed from 1, hence k - 1.
  for (int k = 1; k <= kTextItems; ++k)
    lines.push_back(
        common::fmt("(A,I10)", color_labels[k - 1], kept_apart(grv.plot_options.text_colors[k])));
  lines.push_back("!");
  lines.push_back("! FRAME WIDTH [0.2-0.8]:");
  lines.push_back(std::string(" ") + reals({frame.frame_width}, 3, 2));
  lines.push_back("!");
  lines.push_back("! MY RESOLUTION PARAMETERS (U,V,W):");
  lines.push_back(std::string("  ") + reals({analysis.res_u, analysis.res_v, analysis.res_w}, 6, 4));
  lines.push_back("!");
  lines.push_back("! DATA FILES EXTENSIONS:");
  lines.push_back("! format_order    extension                            type");
  // Format codes run from 1 to kFormatCount; extension and type are each padded to 32 columns so
  // the "!" column lines up.
  for (int code = 1; code <= kFormatCount; ++code)
    lines.push_back(common::fmt("(5X,I3,10X,A,5X,2A)", code, padded(grv.File_extension[code], 32),
                                "!", padded(grv.File_type[code], 32)));
  lines.push_back("!");
  lines.push_back("! MY DEFAULT FORMAT [1-16]:");
  lines.push_back(common::fmt("(2X,I2)", kept_apart(grv.format_codes.default_format)));
  lines.push_back("!");
  lines.push_back("! BACKGROUND SCREEN:");
  lines.push_back(common::fmt("(A,I10)", "  background screen color: ", kept_apart(w.screen_background_color)));
  lines.push_back(common::fmt("(A,I10)", "  background text color  : ", kept_apart(w.text_background_color)));
  lines.push_back(common::fmt("(A,I10)", "  background plot color  : ", kept_apart(w.plot_background_color)));
  lines.push_back(common::fmt("(A,I10)", "  plot frame color       : ", kept_apart(w.frame_color)));
  lines.push_back("!");
  // The lines carry no line ends; save_settings adds one to each.
  return lines;
}

}  // namespace

bool save_settings(grv_def& grv) {
  const std::string& path = grv.program_paths.settings_file_path;
  // The last four characters are replaced, so "dir/x.set" is copied to "dir/x.bak"; a path shorter
  // than four characters gets no copy.
  if (platform::file_exists(path) && path.size() >= 4)
    platform::copy_file(path, path.substr(0, path.size() - 4) + ".bak");
  std::string text;
  // Every line, the last included, ends with a newline.
  for (const std::string& line : settings_lines(grv)) text += line + "\n";
  std::string problem;
  if (!platform::write_file_atomically(path, text, &problem)) {
    // io_status is left at 1 after a failed write and reset to 0 only by a successful one; the
    // function reports the outcome through both it and its return value.
    grv.file_status.io_status = 1;
    platform::message_box("! Problem: the settings cannot be written to " + path + " (" + problem +
                              ") !",
                          "", platform::kStyleExclamation);
    return false;
  }
  grv.file_status.io_status = 0;
  platform::message_box("Graventa settings has been saved in 'Graventa.set' ");
  return true;
}

}  // namespace plotter::shell
