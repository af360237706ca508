// Test support of the data-file loader: a fresh shared state in a scratch folder (headless kit,
// command log on), loading a file as the Open data file command does, with the messages it showed,
// and a text dump of the loaded slots to compare with expected files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "platform/kit.h"
#include "platform/testing.h"
#include "plotter/files/data_loader.h"
#include "plotter/shell/kept_session.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/start_up.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::files::testing {

using shell::grv_def;
using shell::testing::read_text;
using shell::testing::write_text;

inline std::string fixture_path(const std::string& name) {
  return std::string(SUITE_SOURCE_DIR) + "/plotter/files/tests/fixtures/" + name;
}

inline std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
  return text;
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    shell::testing::start_up(grv);
    log_on();
    // The dialogs that the readers run answer as a test sets them.
    grv.routines.choose_instrm11_kind = [this](grv_def& g, int& kind) {
      g.plot_options.dialog_confirmed = instrm11_answer < 0 ? 0 : 1;
      if (instrm11_answer >= 0) kind = instrm11_answer;
    };
    grv.routines.choose_gsas_data_kind = [this](grv_def& g) {
      g.reflection_state.tof_data = gsas_time_of_flight ? 1 : 0;
    };
    grv.routines.select_files_to_plot = [this](grv_def&) { ++column_dialogs; };
  }

  void log_on() {
    grv.program_paths.log_switch = 1;
    grv.pattern_counters.log_file_name = scratch.path() + "graventa.log";
  }
  // New arrays of that size (as a settings file would give them), the command log kept on.
  void redimension(int max_patterns, int max_points, bool sigma_arrays = false) {
    grv.format_codes.sigma_arrays = sigma_arrays ? 1 : 0;
    shell::redimension_arrays(grv, max_patterns, max_points);
    grv.format_codes.sigma_arrays = sigma_arrays ? 1 : 0;
    log_on();
  }

  // Loads the file in the format as a command does: a file that cannot be loaded ends the
  // command, which puts back the session it kept. Returns what the message boxes said.
  std::string load(const std::string& path, int format) {
    grv.file_names.current_file = path;
    grv.format_codes.current_format = format;
    ::testing::internal::CaptureStdout();
    try {
      const shell::kept_session kept(grv);
      load_data_file(grv);
      if (grv.file_status.read_ok == 0) {
        kept.restore(grv);
        grv.file_status.read_ok = 0;
      }
    } catch (...) {
      std::fputs(::testing::internal::GetCapturedStdout().c_str(), stderr);
      throw;
    }
    return ::testing::internal::GetCapturedStdout();
  }
  // Writes the text into the scratch folder and loads it.
  std::string load_text(const std::string& text, int format, const std::string& name = "data.dat") {
    write_text(name, text);
    return load(scratch.path() + name, format);
  }
  std::string log() const { return read_text(scratch.path() + "graventa.log"); }

  // The counts, flags, legends and header values, then slots first..last: title, format,
  // instrument code, usable sigmas and points (all of a short slot, else the first three and the
  // last two) with X, Y and the standard deviation.
  std::string dump(int first, int last) const {
    std::ostringstream out;
    const auto& c = grv.pattern_counters;
    out << "patterns " << c.pattern_count << " files " << c.files_read << " current "
        << c.current_pattern << " tof " << grv.reflection_state.tof_data << " data_loaded "
        << grv.analysis_state.data_loaded << " read_ok " << grv.file_status.read_ok << '\n';
    out << "title [" << grv.plot_legends.main_title << "] x [" << grv.plot_legends.x_legend
        << "] y [" << grv.plot_legends.y_legend << "]\n";
    const auto& paths = grv.program_paths;
    out << "header " << number(paths.header_start) << ' ' << number(paths.header_step) << ' '
        << number(paths.header_end) << ' ' << paths.header_point_count << '\n';
    for (int p = first; p <= last; ++p) {
      const int n = grv.nombre_de_points[p];
      out << "slot " << p << " [" << grv.Titre_fichier[p] << "] format " << grv.Format_fichier[p]
          << " instrm " << grv.Instrm_fichier[p] << " sigma " << grv.sigma_pat[p] << " points "
          << n << '\n';
      const int column = grv.format_codes.sigma_arrays != 0 ? p : 1;
      for (int i = 1; i <= n; ++i) {
        if (n > 12 && i == 4) out << "  ...\n";
        if (n > 12 && i > 3 && i < n - 1) continue;
        out << "  " << i << ' ' << number(grv.X(i, p)) << ' ' << number(grv.Y(i, p));
        if (grv.sigma_pat[p] == 1) out << ' ' << number(grv.sig(i, column));
        out << '\n';
      }
    }
    return out.str();
  }

  platform::testing::ScratchFolder scratch;
  grv_def grv;
  int instrm11_answer = 1;         // kind of format-10 counts; negative: Cancel
  bool gsas_time_of_flight = false;  // the GSAS data kind chosen
  int column_dialogs = 0;
};

}  // namespace plotter::files::testing
