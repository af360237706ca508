// Test support of the plotting program: a program folder with a settings file, the shared state
// started from it and the main window created on the headless kit; the command log with its date
// line made neutral.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/app/command_dispatcher.h"
#include "plotter/app/main_window.h"
#include "plotter/app/plotting_program.h"
#include "plotter/files/data_loader.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/start_up.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::app::testing {

using shell::testing::read_text;
using shell::testing::write_text;

// A mouse event at a data point (X, Y) of the plot, delivered to the main window as the kit
// delivers it.
inline void click_at(shell::grv_def& grv, int kind, float X, float Y) {
  const shell::plot_frame_record& f = grv.plot_frame;
  platform::MouseEvent e;
  e.kind = kind;
  e.x = e.x2 = f.frame_left + (X - f.x_first) * f.x_scale;
  e.y = e.y2 = f.frame_bottom - (Y - f.y_first) * f.y_scale;
  const platform::Window w = grv.main_window.window;
  platform::deliver_mouse(w, platform::complete_mouse_event(w, e));
}

// Two pseudo-Voigt peaks at 30 and 30.75 on a flat background of 100, every 0.005 degree from
// 29 to 32, as lines of 2theta, intensity and sigma. With an abscissa factor of 200 the lines are
// read as times of flight (a first abscissa above 180); every count is multiplied by the count
// factor.
inline std::string two_peak_pattern_text(double x_factor = 1, double count_factor = 1) {
  std::string text;
  char line[64];
  for (int i = 0; i <= 600; ++i) {
    const double x = 29.0 + 0.005 * i;
    double y = 100;
    for (const auto& [position, area, fwhm, eta] :
         {std::array<double, 4>{30.0, 400, 0.2, 0.3}, std::array<double, 4>{30.75, 1000, 0.22, 0.55}}) {
      const double u = 2 * (x - position) / fwhm;
      y += area / fwhm *
           (eta * 0.63661975 / (1 + u * u) + (1 - eta) * 0.93943727 * std::exp(-std::log(2.0) * u * u));
    }
    y *= count_factor;
    std::snprintf(line, sizeof line, "%.4f %.3f %.4f\n", x * x_factor, y, std::sqrt(y));
    text += line;
  }
  return text;
}

// A profile-fit input file (.PIK) of one job on the two peaks, from 29 to 32 degrees: W 0.04,
// the two background points and every parameter of both peaks refined.
inline const std::string kTwoPeakJob =
    "Two peaks\n"
    "  29.0  32.0  2  2  20  0  10  2  0  0  80.  1\n"
    "1.540598 1.54439\n"
    "0 0\n0 0\n0 0\n0 0\n0 0\n0.04 0\n0 0\n0 0\n0 0\n"
    "29.0 100 1\n32.0 100 1\n"
    "30.01 420 0.0 0.35 1 1 1 1\n30.76 950 0.02 0.5 1 1 1 1\n";

// The text saved at `path`, loaded as an X Y file (format 1), the current pattern, and drawn.
inline void load_pattern_text(shell::grv_def& grv, const std::string& path,
                              const std::string& text) {
  write_text(path, text);
  grv.file_names.current_file = path;
  grv.format_codes.current_format = 1;
  files::load_data_file(grv);
  ASSERT_EQ(grv.file_status.read_ok, 1);
  grv.pattern_counters.current_pattern = 1;
  grv.pattern_counters.free_slot = 1;
  plot::redraw_plot(grv);
}

// The two peaks saved at `path`, loaded as the current pattern and drawn.
inline void load_two_peak_pattern(shell::grv_def& grv, const std::string& path,
                                  double x_factor = 1) {
  load_pattern_text(grv, path, two_peak_pattern_text(x_factor));
}

// A test's name made of a row's words: joined, each with a capital, as test names take letters
// and digits only.
inline std::string test_name_of(const char* words) {
  std::string name;
  bool capital = true;
  for (const char* c = words; *c != 0; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c)) == 0) {
      capital = true;
      continue;
    }
    name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
    capital = false;
  }
  return name;
}

// The first line that differs between two texts, "" when none does.
inline std::string first_difference(const std::string& a, const std::string& b) {
  const std::vector<std::string> x = platform::split_lines(a), y = platform::split_lines(b);
  for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const std::string l = i < x.size() ? x[i] : "(none)", r = i < y.size() ? y[i] : "(none)";
    if (l != r) return "line " + std::to_string(i + 1) + ": \"" + l + "\" against \"" + r + "\"";
  }
  return "";
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
    folder = scratch.path() + "program/";
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { grv.units.close_all(); }

  // The settings file with the log switch and these lines, the start-up with GRAVENTA naming the
  // program folder (or unset), and the main window.
  void start(const std::string& settings = "", bool log_on = true, bool with_folder = true) {
    write_text(folder + "graventa.set",
               std::string("! LOG FILE:\n  ") + (log_on ? "Y" : "N") + "\n" + settings);
    if (with_folder)
      platform::set_environment("GRAVENTA", folder);
    else
      platform::unset_environment("GRAVENTA");
    install_plotter_routines(grv);
    shell::start_up_shared_state(grv);
    platform::unset_environment("GRAVENTA");
    create_main_window(grv);
  }

  int command(int id) { return handle_menu_command(grv, id, grv.main_window.window); }

  // Runs a command whose questions are answered by the script lines; every answer must be used.
  int answered(int id, std::initializer_list<std::string> answers) {
    for (const std::string& line : answers) platform::queue_script_line(line);
    const int result = command(id);
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "command " << id << " left answers unused";
    return result;
  }

  // The automatic peak search of the two peaks, answered.
  void search_two_peaks() {
    answered(41, {"dialog \"\" ok edit 2=0.5 edit 6=0.3", "message \"peaks have been found\" ok"});
  }
  // A fit of the peak at 30.75 of the two peaks set up with the mouse: the background at 30.4
  // and 31.1, the top and a point at half height; background and peak refined.
  void fit_one_peak_with_the_mouse() {
    command(69);
    for (const auto& [X, Y] : {std::pair{30.4f, 100.0f}, std::pair{31.1f, 100.0f},
                               std::pair{30.75f, 3400.0f}, std::pair{30.86f, 1700.0f}})
      click_at(grv, platform::kMouseLeftClick, X, Y);
    platform::queue_script_line(
        "dialog \"Starting parameters for profile fitting\" ok check 14=1 check 17=1 check 50=1 "
        "check 52=1 check 54=1 check 56=1");
    platform::queue_script_line("message \"Convergence Reached\" ok");
    click_at(grv, platform::kMouseRightClick, 31, 500);
    EXPECT_EQ(platform::pending_script_entries(), 0u);
  }

  // The log with the date and time of its banner replaced by fixed text.
  std::string log() {
    std::string text = read_text(folder + "graventa.log");
    const std::size_t at = text.find(" Date: ");
    if (at != std::string::npos) text.replace(at, 36, " Date: DD/MM/YYYY     Time: HH:MM:SS");
    return text;
  }

  platform::testing::ScratchFolder scratch;
  std::string folder;
  shell::grv_def grv;
};

}  // namespace plotter::app::testing
