// Test support of the plotting program's shell: a fresh shared state set up in a scratch folder,
// and a dump of every value that the settings file sets, for comparing with expected text.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/fixed_format.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/settings.h"
#include "plotter/shell/start_up.h"

namespace plotter::shell::testing {

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::string& path) {
  std::string text;
  platform::read_whole_file(path, text);
  return text;
}

// The start-up of the shared state with GRAVENTA set to the folder (unset when blank), on the
// headless kit.
inline void start_up(grv_def& grv, const std::string& program_folder = "") {
  if (program_folder.empty())
    platform::unset_environment("GRAVENTA");
  else
    platform::set_environment("GRAVENTA", program_folder);
  start_up_shared_state(grv);
  platform::unset_environment("GRAVENTA");
}

// What the message boxes said while the call ran (the headless kit shows each as its title in
// brackets and its text, on standard output); the scrolling windows' echo is off again after it.
// A call that throws gives its exception after the capture has ended.
template <class Call>
std::string messages_shown(Call&& call) {
  platform::set_scroll_echo(true);
  ::testing::internal::CaptureStdout();
  std::exception_ptr thrown;
  try {
    call();
  } catch (...) {
    thrown = std::current_exception();
  }
  std::string shown = ::testing::internal::GetCapturedStdout();
  platform::set_scroll_echo(false);
  if (thrown) std::rethrow_exception(thrown);
  return shown;
}

// What the call writes to standard output (the boxes shown, each as "[title] text"), through a
// pipe rather than the file of messages_shown, so that a file-size limit on the process cuts
// nothing of it. The call writes less than a pipe holds.
template <class Call>
std::string messages_shown_through_pipe(Call&& call) {
  int ends[2];
  if (::pipe(ends) != 0) return "(no pipe)";
  std::cout.flush();
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(ends[1], STDOUT_FILENO);
  ::close(ends[1]);
  platform::set_scroll_echo(true);
  call();
  platform::set_scroll_echo(false);
  std::cout.flush();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::string text;
  char piece[4096];
  for (ssize_t got; (got = ::read(ends[0], piece, sizeof piece)) > 0;)
    text.append(piece, static_cast<std::size_t>(got));
  ::close(ends[0]);
  return text;
}

// The state of the menu item of a command id as the records hold it (-1 when there is none).
inline int menu_state(const grv_def& grv, int id) {
  for (const platform::MenuItem& item : grv.menu_items)
    if (item.id == id) return item.state;
  return -1;
}

inline std::string real(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
  return text;
}

// Every value that the settings file and the remembered-folder file set, one line per record.
inline std::string dump_settings(const grv_def& grv) {
  std::ostringstream out;
  const main_window_record& w = grv.main_window;
  out << "window " << real(w.window_x) << ' ' << real(w.window_y) << ' ' << real(w.window_width)
      << ' ' << real(w.window_height) << '\n';
  out << "switches log " << grv.program_paths.log_switch << " help "
      << grv.pattern_counters.help_switch << " sigma " << grv.format_codes.sigma_arrays << '\n';
  out << "capacities " << grv.program_paths.Max_Patterns << ' ' << grv.program_paths.Max_Points
      << ' ' << grv.program_paths.Max_Refl << '\n';
  const analysis_state_record& a = grv.analysis_state;
  out << "thresholds " << real(a.detection_threshold_1) << ' ' << real(a.detection_threshold_2)
      << ' ' << real(a.background_threshold) << " uvw " << real(a.res_u) << ' ' << real(a.res_v)
      << ' ' << real(a.res_w) << '\n';
  const run_programs_record& r = grv.run_programs;
  out << "named " << r.nb_named_programs << ": refinement " << r.refinement_slot << " ["
      << r.refinement_command << "] editor " << r.editor_slot << " [" << r.editor_command
      << "] dicvol " << r.dicvol_slot << " [" << r.dicvol_command << "] cobrante "
      << r.cobrante_slot << " [" << r.cobrante_command << "] treor " << r.treor_slot << " ["
      << r.treor_command << "]\n";
  for (int slot = 1; slot <= kProgramSlots; ++slot)
    if (!grv.version[slot].empty() || grv.nb_dos_arg[slot] != 0)
      out << "slot " << slot << " [" << grv.version[slot] << "] args " << grv.nb_dos_arg[slot]
          << '\n';
  out << "user programs " << r.nb_user_programs << '\n';
  for (int i = 1; i <= kUserPrograms; ++i)
    if (!grv.user_prog_name[i].empty() || !grv.user_progr[i].empty())
      out << "user " << i << " [" << grv.user_prog_name[i] << "] [" << grv.user_progr[i] << "] ["
          << grv.user_progr_help[i] << "] veltrane " << grv.veltrane_progr[i] << '\n';
  auto row = [&](const char* what, int k, int color, int marker, float size, int style, int pen) {
    out << what << ' ' << k << ": " << color << ' ' << marker << ' ' << real(size) << ' ' << style
        << ' ' << pen << '\n';
  };
  for (int p = 1; p <= grv.program_paths.Max_Patterns; ++p)
    row("plot", p, grv.grv_pattern_color[p], grv.grv_marker_type[p], grv.grv_marker_size[p],
        grv.grv_pattern_style[p], grv.grv_pattern_pen_width[p]);
  for (int k = 1; k <= kPrfCurves; ++k)
    row("prf", k, grv.grv_PRF_pattern_color[k], grv.grv_PRF_marker_type[k],
        grv.grv_PRF_marker_size[k], grv.grv_PRF_pattern_style[k], grv.grv_PRF_pattern_pen_width[k]);
  for (int k = 1; k <= kTvxCurves; ++k)
    row("tvx", k, grv.grv_TVX_pattern_color[k], grv.grv_TVX_marker_type[k],
        grv.grv_TVX_marker_size[k], grv.grv_TVX_pattern_style[k], grv.grv_TVX_pattern_pen_width[k]);
  const plot_frame_record& f = grv.plot_frame;
  out << "grid " << f.grid_x << ' ' << f.grid_y << " graduations " << f.nb_x_graduations << '/'
      << f.x_graduations_auto << ' ' << f.nb_y_graduations << '/' << f.y_graduations_auto << '\n';
  out << "frame " << real(f.frame_width) << " left " << real(f.frame_left) << " right "
      << real(f.frame_right) << " top " << real(f.frame_top) << " bottom " << real(f.frame_bottom)
      << '\n';
  out << "text colors";
  for (int k = 1; k <= kTextItems; ++k) out << ' ' << grv.plot_options.text_colors[k];
  out << "\nfonts";
  for (int k = 1; k <= kTextItems; ++k)
    out << ' ' << grv.plot_options.fonts[k].face << '/' << grv.plot_options.fonts[k].size << '/'
        << grv.plot_options.fonts[k].rotation;
  out << "\nbackground " << w.screen_background_color << ' ' << w.text_background_color << ' '
      << w.plot_background_color << ' ' << w.frame_color << '\n';
  out << "default format " << grv.format_codes.default_format << '\n';
  for (int code = 1; code <= kFormatCount; ++code)
    out << "format " << code << " [" << grv.File_extension[code] << "] [" << grv.File_type[code]
        << "]\n";
  out << "working folder [" << grv.program_paths.working_folder << "] log file ["
      << grv.pattern_counters.log_file_name << "]\n";
  return out.str();
}

}  // namespace plotter::shell::testing
