// The peak search and the profile fit through the program's commands: a pattern loaded from its
// file, the fit set up with the mouse and the starting-values dialog, the fitted curves left in
// the plot; the automatic peak search and the fit from its peak list; the fit of an input file;
// the X spaces of the pattern and of the curve of its peaks after a search.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/fixed_format.h"
#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "platform/kit_script.h"
#include "platform/file_set.h"
#include "platform/planted_sets.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/analysis/marquardt.h"
#include "plotter/app/tests/app_testing.h"
#include "plotter/app/tests/kept_state.h"
#include "plotter/files/data_loader.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/command_outcome.h"
#include "plotter/shell/x_space_legends.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;

class ProfileFitCommands : public ProgramTest {
 protected:
  void start_with_pattern() {
    start();
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
  }
  void click(int kind, float X, float Y) { click_at(grv, kind, X, Y); }

  // The abscissae of slot j.
  std::vector<float> x_of(int j) {
    std::vector<float> x;
    for (int i = 1; i <= grv.nombre_de_points[j]; ++i) x.push_back(grv.X(i, j));
    return x;
  }
  // The automatic peak search: single peaks, or the doublets of mode 2 (Cu), 3 (Mo) or 4 (Co).
  void search_peaks(int mode = 1) {
    const std::string button = mode == 1 ? "" : " check " + std::to_string(6 + mode) + "=1";
    answered(41, {"dialog \"\" ok edit 2=0.5 edit 6=0.3" + button,
                  "message \"peaks have been found\" ok"});
    ASSERT_EQ(grv.Titre_fichier[2], "peaks");
  }
  // The automatic peak search on the two-peak pattern, its counts multiplied by `counts`, written
  // to `path` and loaded after a Reset.
  void search_afresh(const std::string& path, double counts) {
    command(18);
    load_pattern_text(grv, path, two_peak_pattern_text(1, counts));
    search_peaks();
  }
  // What the session shows: the slots counted with their titles, files, points and abscissae,
  // the plot window and the extrema, the automatic peak list, the fit result flag.
  std::string session() {
    const shell::pattern_counters_record& c = grv.pattern_counters;
    const shell::plot_frame_record& f = grv.plot_frame;
    const shell::file_status_record& all = grv.file_status;
    std::ostringstream text;
    text << "patterns " << c.pattern_count << ", extra " << c.extra_curves << ", files "
         << c.files_read << ", current " << c.current_pattern << ", free " << c.free_slot
         << ", fit result " << grv.reflection_state.tvx_loaded << ", peaks "
         << grv.analysis_state.nb_peaks << "\n";
    for (int j = 1; j <= c.pattern_count + c.extra_curves; ++j) {
      const int n = grv.nombre_de_points[j];
      text << j << ": " << grv.Titre_fichier[j] << " (" << grv.Nom_fichier[j] << ") " << n
           << " points";
      if (n > 0) text << " " << grv.X(1, j) << " to " << grv.X(n, j) << ", Y " << grv.Y(1, j);
      if (grv.trace_pattern[j] == 0) text << ", not plotted";
      text << "\n";
    }
    for (const float v : {f.window_xmin, f.window_xmax, f.window_ymin, f.window_ymax, all.all_xmin,
                          all.all_xmax, all.all_ymin, all.all_ymax})
      text << v << " ";
    return text.str();
  }
  // The fit from the automatic peak search of the pattern shown (the diffractometer asked for
  // while the pattern has none); what the message boxes said.
  std::string fit_search_peaks() {
    search_peaks();
    return fit_peaks_found();
  }
  // The same after the search.
  std::string fit_peaks_found() {
    if (grv.Diffractometer[1] == 0)
      platform::queue_script_line("dialog \"Select your diffractometer\" ok check 3=1");
    return shell::testing::messages_shown([this] { command(69); });
  }
  // The fit set up with the mouse on the two peaks, every background and peak value refined;
  // what the message boxes said.
  std::string fit_with_the_mouse() {
    command(69);
    for (const auto& [X, Y] : std::vector<std::pair<float, float>>{
             {29.0f, 100}, {32.0f, 100}, {30.0f, 1550}, {30.1f, 800}, {30.75f, 3400}, {30.86f, 1700}})
      click(platform::kMouseLeftClick, X, Y);
    platform::queue_script_line(
        "dialog \"Starting parameters for profile fitting\" ok check 14=1 check 17=1 check 50=1 "
        "check 52=1 check 60=1 check 62=1");
    return shell::testing::messages_shown([this] { click(platform::kMouseRightClick, 31, 500); });
  }
  // The last line of the fit's message window, and of its listing, that is not blank.
  std::string last_fit_line(const std::vector<std::string>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (it->find_first_not_of(' ') != std::string::npos) return *it;
    return {};
  }
  std::string last_window_line() {
    return last_fit_line(platform::scroll_lines(grv.plot_options.fit_job_window));
  }
  std::string last_listing_line(const std::string& listing) {
    return last_fit_line(platform::split_lines(read_text(listing)));
  }

  // The fitted values are those of the .new that the fit wrote (the start of the next fit): the
  // peak lines after its "!  Reflection Parameters:" and the line of column names.
  void expect_the_values_of_the_new() {
    const std::vector<std::string> input =
        platform::split_lines(read_text(scratch.path() + "pattern.new"));
    const auto peaks = std::find(input.begin(), input.end(), "!  Reflection Parameters:");
    ASSERT_NE(peaks, input.end());
    const shell::fit_control_record& c = grv.fit_control;
    ASSERT_EQ(c.Npeak, 2);
    for (int n = 1; n <= c.Npeak; ++n) {
      float position = 0, intensity = 0;
      ASSERT_EQ(std::sscanf((peaks + 1 + n)->c_str(), "%f %f", &position, &intensity), 2);
      const int at = 10 + c.Nbac + 4 * (n - 1);
      EXPECT_NEAR(grv.fit_parameters.value[static_cast<std::size_t>(at)], position, 1e-3) << n;
      EXPECT_NEAR(grv.fit_parameters.value[static_cast<std::size_t>(at + 1)], intensity, 0.1) << n;
    }
  }

  // A job of two profile files, job_1.prf of 1.54056 A and job_2.prf of 0.7093 A, written anew
  // with the first opened, or the second where `id` is Previous profile file (2015).
  void open_job_of_two_profile_files(int id);

  // Save as DICVOL points, the dialog answered with OK and the items after it; the file's lines.
  std::vector<std::string> save_dicvol(const std::string& items = "") {
    answered(48, {"dialog \"Input parameters for DICVOL\" ok" + items,
                  "message \"pattern.dic file has been created\" ok"});
    return platform::split_lines(read_text(scratch.path() + "pattern.dic"));
  }
};

// Each value converted against its own formula, to the single precision it is stored in.
void expect_converted(const std::vector<float>& got, const std::vector<float>& from,
                      const std::function<double(double)>& f, const std::string& what) {
  ASSERT_EQ(got.size(), from.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const double expected = f(from[i]);
    ASSERT_NEAR(got[i], expected, 1e-6 * std::fabs(expected)) << what << ", point " << i + 1;
  }
}

// Bragg's law: d = lambda / (2 sin(theta)).
double bragg_d(double two_theta, double lambda) {
  return lambda / (2 * std::sin(two_theta * std::numbers::pi / 360));
}

TEST_F(ProfileFitCommands, TheMouseSetUpAndTheDialogFitThePatternAndLeaveTheCurves) {
  start_with_pattern();
  command(69);
  ASSERT_EQ(grv.analysis_state.fit_mode, 1);
  // The background at both ends, then each peak's top and a point at half its height.
  for (const auto& [X, Y] : std::vector<std::pair<float, float>>{
           {29.0f, 100}, {32.0f, 100}, {30.0f, 1550}, {30.1f, 800}, {30.75f, 3400}, {30.86f, 1700}})
    click(platform::kMouseLeftClick, X, Y);
  EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 2);
  // The right click opens the starting values; OK with the two background values and every
  // peak value refined (their boxes: 14, 17, and from 50 and 60 every other item) runs the fit.
  std::string boxes = " check 14=1 check 17=1";
  for (int item : {50, 52, 54, 56, 60, 62, 64, 66}) boxes += " check " + std::to_string(item) + "=1";
  platform::queue_script_line("dialog \"Starting parameters for profile fitting\" ok" + boxes);
  platform::queue_script_line("message \"Convergence Reached\" ok");
  click(platform::kMouseRightClick, 31, 500);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  EXPECT_EQ(grv.analysis_state.fit_started, 1);
  EXPECT_EQ(grv.analysis_state.fit_mode, 0);
  ASSERT_EQ(grv.pattern_counters.pattern_count, 6);
  EXPECT_EQ(grv.Titre_fichier[4], "grv_fit.cal");
  // The peaks where they are, with their areas.
  const shell::fit_parameters_record& p = grv.fit_parameters;
  EXPECT_NEAR(p.value[12], 30.0, 1e-3);
  EXPECT_NEAR(p.value[13], 400, 8);
  EXPECT_NEAR(p.value[16], 30.75, 1e-3);
  EXPECT_NEAR(p.value[17], 1000, 20);
  for (const char* name : {"pattern.out", "pattern.SUM", "pattern.REF", "pattern.new", "pattern.tvx"})
    EXPECT_TRUE(platform::file_exists(scratch.path() + name)) << name;
  // The next profile-fitting command starts from this set-up: the dialog again.
  platform::queue_script_line("dialog \"Starting parameters for profile fitting\" cancel");
  command(69);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
}

TEST_F(ProfileFitCommands, TheAutomaticPeakSearchThenTheFitOfItsPeakList) {
  start_with_pattern();
  answered(41, {"dialog \"\" ok edit 2=0.5 edit 6=0.3", "message \"2 peaks have been found\" ok"});
  ASSERT_EQ(grv.analysis_state.nb_peaks, 2);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 2);
  EXPECT_EQ(grv.Titre_fichier[2], "peaks");
  answered(69, {"dialog \"Select your diffractometer\" ok check 3=1"});
  EXPECT_EQ(grv.Diffractometer[1], 2) << "the synchrotron";
  EXPECT_EQ(grv.reflection_state.tvx_loaded, 1);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 5);
}

// A fit whose .SUM, .REF or .out cannot take its last text (a full disk, the write failing as a
// test's stream fails it) is a failed fit, and says only that: the file is named with the reason,
// no convergence is announced, the result is not loaded, and the session goes on: the next fit is
// loaded. The close used to throw out of a destructor and end the program by std::terminate, and
// then to fail after "Convergence Reached!" had been shown.
TEST_F(ProfileFitCommands, AFitFileThatFailsAtItsCloseFailsTheFitAndTheSessionGoesOn) {
  start();
  const auto fit_from_the_peak_search = [this] {
    command(18);
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
    answered(41, {"dialog \"\" ok edit 2=0.5 edit 6=0.3", "message \"2 peaks have been found\" ok"});
    platform::queue_script_line("dialog \"Select your diffractometer\" ok check 3=1");
    return shell::testing::messages_shown([this] { command(69); });
  };
  for (const char* extension : {".SUM", ".REF", ".out"}) {
    SCOPED_TRACE(extension);
    const std::string file = scratch.path() + "pattern" + extension;
    grv.units.fail_next_write_out_for_testing(file, ENOSPC);
    const std::string said = fit_from_the_peak_search();
    EXPECT_NE(said.find("[" + file + "] ! Problem !\nCannot write (" + std::strerror(ENOSPC) +
                        "): the profile fit has failed.\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Convergence Reached"), std::string::npos) << said;
    EXPECT_EQ(grv.reflection_state.tvx_loaded, 0) << "the result is not loaded";
    EXPECT_NE(log().find(" => ! Problem !\n => Cannot write"), std::string::npos);
  }
  EXPECT_EQ(fit_from_the_peak_search().find("Problem"), std::string::npos);
  EXPECT_EQ(grv.reflection_state.tvx_loaded, 1) << "the next fit is loaded";
}

// A fit whose result file cannot be written (the earlier fit's result write-protected, or a
// folder of its name) has failed and says only that: the file is named with the reason, no
// convergence is announced, nothing is loaded as its result, and the data fitted stay on the
// plot with the peaks of the search; an earlier result stays as it was. The earlier result used to be loaded as this fit's
// (its curves those of the first fit, the data tripled since), and a folder gave "ERROR OPENING"
// and an empty plot, each after "Convergence Reached!".
TEST_F(ProfileFitCommands, AFitWhoseResultCannotBeWrittenLoadsNothingAndSaysOneThing) {
  start();
  const std::string tvx = scratch.path() + "pattern.tvx";
  const auto fit_from_the_peak_search = [this](const std::string& pattern) {
    command(18);
    load_pattern_text(grv, scratch.path() + "pattern.xy", pattern);
    answered(41,
             {"dialog \"\" ok edit 2=0.5 edit 6=0.3", "message \"2 peaks have been found\" ok"});
    platform::queue_script_line("dialog \"Select your diffractometer\" ok check 3=1");
    return shell::testing::messages_shown([this] { command(69); });
  };
  ASSERT_EQ(fit_from_the_peak_search(two_peak_pattern_text()).find("Problem"), std::string::npos);
  ASSERT_EQ(grv.reflection_state.tvx_loaded, 1);
  const std::string earlier = read_text(tvx);
  std::filesystem::permissions(tvx, std::filesystem::perms::owner_read);

  const std::string tripled = two_peak_pattern_text(1, 3);
  float first_count = 0;
  ASSERT_EQ(std::sscanf(tripled.c_str(), "%*f %f", &first_count), 1);
  const std::string reasons[] = {"write-protected", std::strerror(EISDIR)};
  for (const std::string& reason : reasons) {
    SCOPED_TRACE(reason);
    const std::string said = fit_from_the_peak_search(tripled);
    EXPECT_NE(said.find("[" + tvx + "] ! Problem !\nCannot write (" + reason +
                        "): the profile fit has failed.\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Convergence Reached"), std::string::npos) << said;
    EXPECT_EQ(said.find("ERROR OPENING"), std::string::npos) << said;
    EXPECT_EQ(grv.reflection_state.tvx_loaded, 0) << "nothing is loaded";
    ASSERT_EQ(grv.pattern_counters.pattern_count, 2) << "the data fitted stay, with the peaks";
    EXPECT_EQ(grv.Titre_fichier[2], "peaks");
    EXPECT_EQ(grv.Nom_fichier[1], scratch.path() + "pattern.xy");
    EXPECT_EQ(grv.Y(1, 1), first_count) << "the data tripled";
    if (std::filesystem::is_regular_file(tvx)) {
      EXPECT_EQ(read_text(tvx), earlier) << "the earlier result stays";
      std::filesystem::remove(tvx);
      std::filesystem::create_directory(tvx);
    }
  }
}

// Save peaks after peaks added with the mouse writes the whole list as edited, in the order of
// the data points and in the X space shown: the peaks found and the one added. It wrote the added
// peak alone: the add mode left the extra curve of its clicks shown after the list, and the peak
// file is the last curve shown.
TEST_F(ProfileFitCommands, SavePeaksAfterAddingPeaksWritesTheWholeList) {
  start();
  for (const int space : {1, 3}) {
    SCOPED_TRACE("X space " + std::to_string(space));
    command(18);
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
    search_peaks();
    if (space != 1) answered(50 + space, {"dialog \"Enter wavelength\" ok edit 2=1.5406"});
    auto shown = [&](double x) { return space == 1 ? x : bragg_d(x, 1.5406); };
    command(411);
    click(platform::kMouseLeftClick, static_cast<float>(shown(31.5)), 500);
    click(platform::kMouseRightClick, static_cast<float>(shown(31.5)), 500);
    ASSERT_EQ(grv.analysis_state.nb_peaks, 3);
    const std::string path = scratch.path() + "peaks" + std::to_string(space) + ".APS";
    answered(42, {"save \"*\" " + path});
    const std::vector<std::string> lines = platform::split_lines(read_text(path));
    ASSERT_EQ(lines.size(), 6u) << read_text(path);
    const double found[] = {30.0, 30.75, 31.5};  // 2theta, in the order of the data points
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(std::stod(lines[3 + k]), shown(found[k]), 0.02) << lines[3 + k];
      EXPECT_NEAR(std::stod(lines[3 + k]), grv.peak_position[k + 1], 1e-5) << lines[3 + k];
    }
  }
}

// The doublet search keeps the Kalpha1 lines: the pattern takes the Cu Kalpha1 wavelength, the
// fit set-up fits Kalpha1/Kalpha2 doublets, and DICVOL is offered that wavelength for the peaks.
TEST_F(ProfileFitCommands, TheCuDoubletSearchGivesThePatternAndDicvolTheKalpha1Wavelength) {
  start_with_pattern();
  grv.longueur_onde[1] = 0;
  answered(41, {"dialog \"\" ok edit 2=0.5 edit 6=0.3 check 8=1",
                "message \"2 peaks have been found\" ok"});
  ASSERT_EQ(grv.analysis_state.nb_peaks, 2);
  EXPECT_EQ(grv.longueur_onde[1], 1.540598f);
  EXPECT_EQ(grv.fit_control.Jobt, 1);
  EXPECT_EQ(grv.fit_control.lambda1, 1.540598f);
  const std::vector<std::string> lines = save_dicvol();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[5].substr(0, 9), "  1.54060") << lines[5];
}

// The DICVOL and TREOR dialogs accepted as they open, in d: the wavelength that the pattern holds,
// 1.540598, shown as 1.5406, stays as it is, and so does every d of the pattern and of its peaks,
// which the files list as they stood. It became 1.5406, and every d moved in its sixth figure.
TEST_F(ProfileFitCommands, AnIndexingDialogLeftAsItOpensChangesNoWavelengthAndNoD) {
  start_with_pattern();
  search_peaks();
  answered(53, {"dialog \"Enter wavelength\" ok edit 2=1.540598"});
  ASSERT_EQ(grv.longueur_onde[1], 1.540598f);
  const std::vector<float> pattern = x_of(1), peaks = x_of(2);
  ASSERT_EQ(peaks.size(), 2u);
  // The first peak's line: its position, F12.5 in the DICVOL file and F13.6 in the TREOR file.
  const std::string dicvol_peak = common::fmt("(2X,F12.5)", peaks[0]);
  const std::string treor_peak = common::fmt("(2X,F13.6)", peaks[0]);
  EXPECT_NEAR(peaks[0], bragg_d(30.0, 1.540598), 0.005) << "the peak at 30 degrees";

  const std::vector<std::string> dicvol = save_dicvol();
  ASSERT_GE(dicvol.size(), 8u);
  EXPECT_EQ(dicvol[7].substr(0, dicvol_peak.size()), dicvol_peak);
  answered(49, {"dialog \"Input parameters for TREOR\" ok",
                "message \"pattern.inp file has been created\" ok"});
  const std::vector<std::string> treor =
      platform::split_lines(read_text(scratch.path() + "pattern.inp"));
  ASSERT_GE(treor.size(), 2u);
  EXPECT_EQ(treor[1], treor_peak);

  EXPECT_EQ(grv.longueur_onde[1], 1.540598f);
  EXPECT_EQ(x_of(1), pattern) << "the pattern's d";
  EXPECT_EQ(x_of(2), peaks) << "the peaks' d";
}

// A wavelength that the program holds for the pattern is known: after a doublet search, or after
// the DICVOL or TREOR dialog took one, X space d converts the pattern and the curve of its peaks
// with it, asking nothing, and shows d; back to 2theta gives the pattern's own values again.
// The ways the program gives a pattern a wavelength besides the X-space question: a doublet search
// (mode 2 Cu, 3 Mo, 4 Co), or the DICVOL or TREOR dialog after a search of single peaks.
struct wavelength_source {
  const char* name;
  int search_mode;
  int indexing_command;  // 48 DICVOL, 49 TREOR, 0 none
  std::string indexing_answer;
  float lambda;
};
const wavelength_source kWavelengthSources[] = {
    {"Cu doublets", 2, 0, "", 1.540598f},
    {"Mo doublets", 3, 0, "", 0.70926f},
    {"Co doublets", 4, 0, "", 1.78892f},
    {"DICVOL", 1, 48, "dialog \"Input parameters for DICVOL\" ok edit 34=1.5406", 1.5406f},
    {"TREOR", 1, 49, "dialog \"Input parameters for TREOR\" ok edit 14=0.7093", 0.7093f},
};

TEST_F(ProfileFitCommands, XSpaceDTakesTheWavelengthThatThePatternHolds) {
  start_with_pattern();
  for (const wavelength_source& w : kWavelengthSources) {
    SCOPED_TRACE(w.name);
    command(18);  // everything forgotten: no wavelength is known
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
    search_peaks(w.search_mode);
    if (w.indexing_command != 0)
      answered(w.indexing_command, {w.indexing_answer, "message \"file has been created\" ok"});
    const std::vector<float> pattern = x_of(1), peaks = x_of(2);

    answered(53, {});
    EXPECT_EQ(grv.pattern_counters.x_space, 3);
    EXPECT_EQ(grv.plot_legends.x_legend, "d (\xC5)");
    auto d = [&](double x) { return bragg_d(x, w.lambda); };
    expect_converted(x_of(1), pattern, d, "pattern");
    expect_converted(x_of(2), peaks, d, "peaks");

    answered(51, {});
    EXPECT_EQ(grv.pattern_counters.x_space, 1);
    EXPECT_EQ(grv.plot_legends.x_legend, "2 Theta (deg.)");
    auto same = [](double x) { return x; };
    expect_converted(x_of(1), pattern, same, "pattern back in 2theta");
    expect_converted(x_of(2), peaks, same, "peaks back in 2theta");
  }
}

// After a search of single peaks the pattern's coefficient is asked for once: the curve of its
// peaks takes the answer with it (the wavelength, or p1 of time-of-flight data).
TEST_F(ProfileFitCommands, OneAnswerConvertsThePatternAndTheCurveOfItsPeaks) {
  struct data_kind {
    const char* name;
    bool time_of_flight;
    std::string answer;
    std::function<double(double)> d;
  };
  const data_kind kinds[] = {
      {"2theta", false, "dialog \"Enter wavelength\" ok edit 2=1.5406",
       [](double x) { return bragg_d(x, 1.5406); }},
      {"t.o.f.", true, "dialog \"Enter p1 coefficient\" ok edit 2=5000",
       [](double x) { return x / 5000; }},
  };
  start_with_pattern();
  for (const data_kind& k : kinds) {
    SCOPED_TRACE(k.name);
    command(18);
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
    if (k.time_of_flight) {
      grv.reflection_state.cw_data = 0;
      grv.reflection_state.tof_data = 1;
    }
    search_peaks();
    const std::vector<float> pattern = x_of(1), peaks = x_of(2);
    answered(53, {k.answer});
    EXPECT_EQ(grv.pattern_counters.x_space, 3);
    EXPECT_EQ(grv.plot_legends.x_legend, "d (\xC5)");
    expect_converted(x_of(1), pattern, k.d, "pattern");
    expect_converted(x_of(2), peaks, k.d, "peaks");
  }
}

// A coefficient question left with Cancel, an empty field or a value that the dialog refuses (a
// wavelength of 0.1 or less, a p1 below 1e-6) leaves the X space, the legend, the abscissae of the
// pattern and of the curve of its peaks and their wavelength or p1 as they were, whichever X space
// was asked for; the next X-space command asks again. The answer then converts both, and back in
// the raw space each is where it was in the file.
TEST_F(ProfileFitCommands, ARefusedCoefficientLeavesEverythingAsItWas) {
  struct refusal {
    int command;
    const char* answer;
  };
  struct data_kind {
    const char* name;
    double x_factor;  // of the file's abscissae: 200 makes times of flight
    const char* question;
    const char* legend;
    std::vector<float> shell::grv_def::*values;
    std::vector<refusal> refusals;
    const char* given;
    std::function<double(double)> d;
  };
  const data_kind kinds[] = {
      {"2theta", 1, "Enter wavelength", "2 Theta (deg.)", &shell::grv_def::longueur_onde,
       {{53, "cancel"}, {53, "ok edit 2="}, {53, "ok edit 2=0.05"}, {52, "ok edit 2=0.1"}},
       "1.5406", [](double x) { return bragg_d(x, 1.5406); }},
      {"t.o.f.", 200, "Enter p1 coefficient", "t.o.f. (microsec.)", &shell::grv_def::p1,
       {{53, "ok edit 2=-5000"}, {53, "cancel"}, {52, "ok edit 2=-1.5"}, {54, "ok edit 2=0"},
        {55, "ok edit 2="}},
       "5000", [](double x) { return x / 5000; }},
  };
  start();
  for (const data_kind& k : kinds) {
    SCOPED_TRACE(k.name);
    command(18);
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy", k.x_factor);
    search_peaks();
    const std::vector<float> pattern = x_of(1), peaks = x_of(2);
    const std::string question = std::string("dialog \"") + k.question + "\" ";
    for (const refusal& r : k.refusals) {
      SCOPED_TRACE(std::to_string(r.command) + " " + r.answer);
      answered(r.command, {question + r.answer});
      EXPECT_EQ(grv.pattern_counters.x_space, 1);
      EXPECT_EQ(grv.plot_legends.x_legend, k.legend);
      EXPECT_EQ(x_of(1), pattern);
      EXPECT_EQ(x_of(2), peaks);
      EXPECT_EQ((grv.*k.values)[1], 0.0f);
      EXPECT_EQ((grv.*k.values)[2], 0.0f);
    }
    answered(53, {question + "ok edit 2=" + k.given});
    EXPECT_EQ(grv.pattern_counters.x_space, 3);
    expect_converted(x_of(1), pattern, k.d, "pattern");
    expect_converted(x_of(2), peaks, k.d, "peaks");
    answered(54, {});
    answered(51, {});
    auto same = [](double x) { return x; };
    expect_converted(x_of(1), pattern, same, "pattern back in the raw space");
    expect_converted(x_of(2), peaks, same, "peaks back in the raw space");
  }
}

// Back to 2theta from any other X space with a curve whose wavelength is refused (points picked
// in that space have none): nothing is converted, and the X space and its legend stay.
TEST_F(ProfileFitCommands, ARefusedWavelengthOnTheWayBackLeavesTheXSpace) {
  start_with_pattern();
  for (const int space_command : {52, 53, 54, 55}) {
    SCOPED_TRACE(space_command);
    command(18);
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
    answered(space_command, {"dialog \"Enter wavelength\" ok edit 2=1.5406"});
    ASSERT_EQ(grv.pattern_counters.x_space, space_command - 50);
    const std::string legend = grv.plot_legends.x_legend;
    // An extra curve of two points, without a wavelength.
    grv.nombre_de_points[2] = 2;
    grv.X(1, 2) = grv.X(1, 1);
    grv.X(2, 2) = grv.X(2, 1);
    grv.trace_pattern[2] = 1;
    grv.pattern_counters.extra_curves = 1;
    const std::vector<float> pattern = x_of(1), curve = x_of(2);
    answered(51, {"dialog \"Enter wavelength\" cancel"});
    EXPECT_EQ(grv.pattern_counters.x_space, space_command - 50);
    EXPECT_EQ(grv.plot_legends.x_legend, legend);
    EXPECT_EQ(x_of(1), pattern);
    EXPECT_EQ(x_of(2), curve);
    grv.pattern_counters.extra_curves = 0;
  }
}

// A pattern loaded while the plot is in d is converted with the others; when its wavelength is
// not given, the file is not opened: the session stays in d as it was, and X space d later asks
// nothing.
TEST_F(ProfileFitCommands, APatternLoadedInDWithoutItsWavelengthIsNotOpened) {
  start_with_pattern();
  const std::vector<float> two_theta = x_of(1);
  answered(53, {"dialog \"Enter wavelength\" ok edit 2=1.5406"});
  ASSERT_EQ(grv.pattern_counters.x_space, 3);
  const std::vector<float> in_d = x_of(1);
  answered(11, {"dialog \"Format of the data file\" ok",
                "open \"Select a data file:\" " + scratch.path() + "pattern.xy",
                "dialog \"Enter wavelength\" cancel"});
  EXPECT_EQ(grv.pattern_counters.pattern_count, 1);
  EXPECT_EQ(grv.pattern_counters.x_space, 3);
  EXPECT_EQ(grv.plot_legends.x_legend, shell::kLegendD);
  EXPECT_EQ(x_of(1), in_d);
  answered(51, {});
  expect_converted(x_of(1), two_theta, [](double x) { return x; }, "the first pattern");
}

// A 2theta value in X space 2 (Q), 3 (d), 4 (sin(theta)/lambda) or 5 (1/d), by Bragg's law.
double in_space(int space, double two_theta, double lambda) {
  const double stl = std::sin(two_theta * std::numbers::pi / 360) / lambda;
  switch (space) {
    case 2: return 4 * std::numbers::pi * stl;
    case 3: return 0.5 / stl;
    case 4: return stl;
    default: return 2 * stl;
  }
}

// A pattern shown in Q, d, sin(theta)/lambda or 1/d with one wavelength and given another (a
// doublet search, or the DICVOL or TREOR dialog) has its abscissae, the curve of its peaks and
// the automatic peak list re-expressed for the new one in that space; back in 2theta each is
// where it was in the file (the peaks of a doublet search in that space where the pattern's peaks
// are). The old wavelength, 2.5, is given by the X-space question. The search finds no background
// on the falling abscissae of d, so the doublet searches run in the other spaces; DICVOL and TREOR
// write their files in d alone of these spaces.
TEST_F(ProfileFitCommands, ANewWavelengthInAnotherXSpaceKeepsTheFilesAbscissae) {
  start_with_pattern();
  for (const wavelength_source& w : kWavelengthSources)
    for (int space = 2; space <= 5; ++space) {
      const bool doublets = w.indexing_command == 0;  // searched in the X space shown
      if (doublets == (space == 3)) continue;
      SCOPED_TRACE(std::string(w.name) + " in X space " + std::to_string(space));
      command(18);
      load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
      const std::vector<float> pattern = x_of(1);
      std::vector<float> peaks;
      if (!doublets) {
        search_peaks();
        peaks = x_of(2);
      }
      answered(50 + space, {"dialog \"Enter wavelength\" ok edit 2=2.5"});
      ASSERT_EQ(grv.pattern_counters.x_space, space);
      auto with = [&](double lambda) {
        return [=](double x) { return in_space(space, x, lambda); };
      };
      if (doublets) {
        search_peaks(w.search_mode);
      } else {
        answered(w.indexing_command, {w.indexing_answer, "message \"file has been created\" ok"});
        expect_converted(x_of(2), peaks, with(w.lambda), "peaks");
        const std::vector<float> list(grv.peak_position.begin() + 1, grv.peak_position.end());
        expect_converted(list, peaks, with(w.lambda), "automatic peak list");
      }
      EXPECT_EQ(grv.longueur_onde[1], w.lambda);
      expect_converted(x_of(1), pattern, with(w.lambda), "pattern");

      answered(51, {});
      ASSERT_EQ(grv.pattern_counters.x_space, 1);
      auto same = [](double x) { return x; };
      expect_converted(x_of(1), pattern, same, "pattern back in 2theta");
      if (!doublets) {
        expect_converted(x_of(2), peaks, same, "peaks back in 2theta");
      } else {
        ASSERT_EQ(x_of(2).size(), 2u);
        EXPECT_NEAR(x_of(2)[0], 30.0f, 0.01f) << "the peaks found in that space";
        EXPECT_NEAR(x_of(2)[1], 30.75f, 0.01f);
      }
    }
}

// Points picked on a pattern shown in d go with it: a wavelength typed in the DICVOL dialog
// re-expresses them with the pattern, and back in 2theta they stand where they were picked.
TEST_F(ProfileFitCommands, PointsPickedOnThePatternKeepTheirPlaceOnIt) {
  start_with_pattern();
  answered(53, {"dialog \"Enter wavelength\" ok edit 2=1.5406"});
  command(46);
  const float picked[] = {static_cast<float>(bragg_d(30.0, 1.5406)),
                          static_cast<float>(bragg_d(30.75, 1.5406))};
  for (float d : picked) click(platform::kMouseLeftClick, d, 1000);
  click(platform::kMouseRightClick, picked[0], 1000);
  ASSERT_EQ(grv.pattern_counters.extra_curves, 1);
  const std::vector<float> points = x_of(2);
  save_dicvol(" edit 34=0.7093");
  expect_converted(x_of(2), points, [](double d) { return d * 0.7093 / 1.5406; }, "picked points");
  answered(51, {});
  auto two_theta = [](double d) { return 360 / std::numbers::pi * std::asin(1.5406 / (2 * d)); };
  expect_converted(x_of(2), points, two_theta, "picked points back in 2theta");
}

// The DICVOL and TREOR files written in d hold the d-spacings of the peaks found in 2theta, of
// the wavelength typed in the dialog, under the data type of d that the dialog preselects.
TEST_F(ProfileFitCommands, TheIndexingFilesWrittenInDHoldDSpacings) {
  start_with_pattern();
  search_peaks();
  const std::vector<float> peaks = x_of(2);
  answered(53, {"dialog \"Enter wavelength\" ok edit 2=1.540598"});
  std::vector<std::string> lines = save_dicvol(" edit 34=0.7093");
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[3].substr(0, 8), "   2   3") << "N, ITYPE: d-spacings";
  EXPECT_EQ(lines[5].substr(0, 9), "  0.70930") << lines[5];
  for (std::size_t k = 0; k < 2; ++k)
    EXPECT_NEAR(std::stod(lines[7 + k]), bragg_d(peaks[k], 0.7093), 2e-5) << lines[7 + k];

  answered(49, {"dialog \"Input parameters for TREOR\" ok",
                "message \"pattern.inp file has been created\" ok"});
  lines = platform::split_lines(read_text(scratch.path() + "pattern.inp"));
  ASSERT_GE(lines.size(), 5u);
  for (std::size_t k = 0; k < 2; ++k)
    EXPECT_NEAR(std::stod(lines[1 + k]), bragg_d(peaks[k], 0.7093), 2e-6) << lines[1 + k];
  EXPECT_EQ(lines[4], "  CHOICE=4,");
}

// A wavelength of 0.1 angstrom or less typed in the DICVOL or TREOR dialog is written to the file
// as typed but is not the pattern's: X space d asks for one, as it asks for a refused answer.
TEST_F(ProfileFitCommands, AWavelengthOfATenthOrLessTypedForIndexingIsNotKnown) {
  start_with_pattern();
  search_peaks();
  const std::vector<std::string> lines = save_dicvol(" edit 34=0.05");
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[5].substr(0, 9), "  0.05000") << lines[5];
  answered(49, {"dialog \"Input parameters for TREOR\" ok edit 14=0.1",
                "message \"pattern.inp file has been created\" ok"});
  EXPECT_EQ(grv.longueur_onde[1], 0.0f);
  answered(53, {"dialog \"Enter wavelength\" cancel"});
  EXPECT_EQ(grv.pattern_counters.x_space, 1);
}

// The 2theta of a value in X space 2 (Q), 3 (d), 4 (sin(theta)/lambda) or 5 (1/d), by Bragg's law.
double two_theta_of(int space, double x, double lambda) {
  double stl = x;
  switch (space) {
    case 2: stl = x / (4 * std::numbers::pi); break;
    case 3: stl = 0.5 / x; break;
    case 5: stl = x / 2; break;
    default: break;
  }
  return 360 / std::numbers::pi * std::asin(stl * lambda);
}

// A profile file of the compact layout as the refinement program writes it: one phase, 2theta 20
// to 40 degrees by 0.5 without zero shift, reflections at 25, 30.2 and 36 degrees, the excluded
// region 33 to 34 degrees, and the wavelength given (0: the file holds none).
const std::vector<float> kProfileTicks = {25.0f, 30.2f, 36.0f};
std::vector<float> profile_points() {
  std::vector<float> x;
  for (int i = 0; i <= 40; ++i) x.push_back(20.0f + 0.5f * static_cast<float>(i));
  return x;
}
std::string compact_profile_text(double lambda) {
  using common::fmt;
  std::vector<float> yobs, ycalc;
  for (const float x : profile_points()) {
    double y = 100;
    for (const float t : kProfileTicks) y += 900 * std::exp(-(x - t) * (x - t) / 0.5);
    yobs.push_back(static_cast<float>(std::round(y)));
    ycalc.push_back(static_cast<float>(std::round(y * 0.97)));
  }
  const auto code = [](int h, int k, int l) {
    return 9 * (1 << 24) + (h + 128) * 65536 + (k + 128) * 256 + (l + 128);  // phase 1, Ka1
  };
  return " A profile file\n"
         "3111   1.0000   0.0500\n" +
         fmt("(2F8.3,F8.5,2I8)", 40.0, 20.0, 0.5, 8, 0) + "\n" +
         fmt("(I3,I7,5F10.5)", 1, 41, lambda, lambda, 0.0, 0.0, 0.0) + "\n" +
         fmt("(8I5,8I3)", 3, 0) + "\n" + fmt("(8(F7.0,1X))", yobs) + "\n" +
         fmt("(8(F7.0,1X))", ycalc) + "\n" +
         fmt("(8I10)", code(1, 1, 0), code(1, 1, 1), code(2, 0, 0)) + "\n" +
         fmt("(10F8.3)", kProfileTicks) + "\n" + fmt("(I8)", 1) + "\n" +
         fmt("(2F8.2)", 33.0, 34.0) + "\n";
}

void ProfileFitCommands::open_job_of_two_profile_files(int id) {
  const std::string first = scratch.path() + "job_1.prf", second = scratch.path() + "job_2.prf";
  write_text(first, compact_profile_text(1.54056));
  write_text(second, compact_profile_text(0.7093));
  answered(11, {"dialog \"Format of the data file\" ok check 13=1",
                "open \"Select a data file:\" " + (id == 2015 ? second : first)});
  grv.reflection_state.prf_count = 2;
  grv.reflection_state.prf_index = id == 2015 ? 2 : 1;
}

// A fit result (.tvx) as the profile fit writes it, on the points of the profile file above with
// its reflections as the fitted peaks. Its wavelength line is not read.
std::string fit_result_text() {
  using common::fmt;
  std::string text = " A fit result\n => Data file name: job.dat\n => Instrm        :" +
                     fmt("(I4)", 1) + "\n => Lambda(1&2)   :" + fmt("(2F9.5)", 1.54056, 1.54439) +
                     "\n => Numb.of.points:" + fmt("(I9)", 41) + "\n => Numb.of.peaks :" +
                     fmt("(I9)", 3) +
                     "\n    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg Posr  "
                     "Intensity   FWHM    Eta\n";
  const std::vector<float> points = profile_points();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double x = points[i], y = 100 + 50 * std::cos(x);
    text += i < kProfileTicks.size()
                ? fmt("(F10.4,4F10.2,F10.4,F3.0,1X,F10.2,2F8.4)", x, y, y - 3, 3.0, 100.0,
                      kProfileTicks[i], 0.0, 500.0, 0.1, 0.5)
                : fmt("(F10.4,4F10.2)", x, y, y - 3, 3.0, 100.0);
    text += "\n";
  }
  return text;
}

// A profile file's four curves, a fit result's five, the curves of a fit set up with the mouse
// and a curve computed from patterns are one pattern with the pattern they were made on: a
// wavelength that the X-space question (on the way to d or Q), the DICVOL dialog or the TREOR
// dialog (in d, where the curves are re-expressed for it, or in 2theta) gives it goes to all its
// curves at once, one question for them all. In d and in Q they stand where that wavelength puts
// them, with the points picked on them and the excluded region; back in 2theta each is where it
// was made. A curve computed from two patterns goes with the first, whose abscissae it carries.
// The mouse fit's calculated, difference and peak curves, and the computed curves, had a
// wavelength of their own: a question each, and DICVOL left them at the old one's d.
TEST_F(ProfileFitCommands, TheCurvesOfAProfileFileOrAFitResultTakeAWavelengthTogether) {
  struct source {
    const char* name;
    double file_lambda;  // 0: the file holds none, and the question gives it
    int command;         // 48 DICVOL, 49 TREOR, 0 the question
    int space;           // where it is given
  };
  const source sources[] = {
      {"the question on the way to d", 0, 0, 3}, {"the question on the way to Q", 0, 0, 2},
      {"DICVOL in d", 1.54056, 48, 3},           {"TREOR in d", 1.54056, 49, 3},
      {"DICVOL in 2theta", 1.54056, 48, 1},      {"TREOR in 2theta", 1.54056, 49, 1},
  };
  struct curve {
    const char* title;
    std::vector<float> two_theta;  // empty: as made
    int pattern = 1;               // the pattern whose wavelength it takes
  };
  struct curve_set {
    const char* name;
    std::function<void(double)> make;  // puts the curves into slots 1, 2, ... (the file's
                                       // wavelength given, 0 for none)
    bool holds_wavelength;
    int patterns;               // of their own: one question each on the way to d or Q
    bool points_picked;         // DICVOL and TREOR take points picked (none with a computed curve)
    std::vector<curve> curves;  // slots 1, 2, ...
    std::vector<float> region;  // the excluded region, in 2theta
  };
  const std::vector<float> points = profile_points();
  const auto opened = [this](const std::string& file, int format_item, const std::string& text) {
    write_text(scratch.path() + file, text);
    answered(11, {"dialog \"Format of the data file\" ok check " + std::to_string(format_item) + "=1",
                  "open \"Select a data file:\" " + scratch.path() + file});
  };
  const auto fresh_pattern = [this](int copies) {
    command(18);
    for (int k = 1; k <= copies; ++k)
      load_two_peak_pattern(grv, scratch.path() + (k == 1 ? "pattern.xy" : "pattern2.xy"));
  };
  const auto computed = [&](int id, const std::vector<std::string>& answers) {
    return [&, id, answers](double) {
      fresh_pattern(1);
      search_peaks();
      for (const std::string& line : answers) platform::queue_script_line(line);
      command(id);
    };
  };
  const auto of_two = [&](int id, const std::vector<std::string>& answers) {
    return [&, id, answers](double) {
      fresh_pattern(2);
      for (const std::string& line : answers) platform::queue_script_line(line);
      command(id);
    };
  };
  const curve_set sets[] = {
      {"a profile file",
       [&](double lambda) { opened("job.prf", 13, compact_profile_text(lambda)); }, true, 1, true,
       {{"Yobs", points}, {"Ycalc", points}, {"Yobs-Ycalc", points},
        {"Bragg_position", kProfileTicks}},
       {33, 34}},
      {"a fit result",
       [&](double) { opened("job.tvx", 14, fit_result_text()); }, false, 1, true,
       {{"Yobs", points}, {"Ycalc", points}, {"Yobs-Ycalc", points},
        {"Background_points", points}, {"Bragg_position", kProfileTicks}},
       {}},
      {"a fit set up with the mouse",
       [&](double) {
         fresh_pattern(1);
         fit_with_the_mouse();
       },
       false, 1, true,
       {{"Yobs", {}}, {"peak1.xy", {}}, {"peak2.xy", {}}, {"grv_fit.cal", {}},
        {"Yobs-Ycalc", {}}, {"peaks positions", {}}},
       {}},
      {"a derivative after a search", computed(65, {}), false, 1, false,
       {{"pattern.xy", {}}, {"peaks", {}}, {"derivative_curve", {}}}, {}},
      {"a smoothed curve after a search",
       computed(66, {"dialog \"\" ok edit 2=3"}), false, 1, false,
       {{"pattern.xy", {}}, {"peaks", {}}, {"smoothed_curve", {}}}, {}},
      {"the sum of two patterns", of_two(61, {}), false, 2, false,
       {{"pattern.xy", {}}, {"pattern2.xy", {}, 2}, {"summed_curve", {}}}, {}},
      {"the difference of two patterns, the second first",
       of_two(62, {"dialog \"- Difference curve -\" ok check 1=0 check 2=1"}), false, 2, false,
       {{"pattern.xy", {}}, {"pattern2.xy", {}, 2}, {"difference_curve", {}, 2}}, {}},
      {"the average of two patterns", of_two(63, {}), false, 2, false,
       {{"pattern.xy", {}}, {"pattern2.xy", {}, 2}, {"averaged_curve", {}}}, {}},
  };
  // The answers to the question, one per pattern: 0.7093 for the first, 1.2 for the second.
  const double lambdas[] = {0, 0.7093, 1.2};
  start();
  for (const curve_set& k : sets)
    for (const source& s : sources) {
      // DICVOL and TREOR name one pattern, and take the points picked on it: a computed curve
      // leaves them none.
      if (s.command != 0 && (k.patterns != 1 || !k.points_picked)) continue;
      SCOPED_TRACE(std::string(k.name) + ", " + s.name);
      k.make(s.file_lambda);
      const int n = static_cast<int>(k.curves.size());
      ASSERT_EQ(grv.pattern_counters.pattern_count + grv.pattern_counters.extra_curves, n);
      std::vector<std::vector<float>> made;  // the 2theta of each curve
      for (int j = 1; j <= n; ++j) {
        ASSERT_EQ(grv.Titre_fichier[j], k.curves[j - 1].title);
        made.push_back(k.curves[j - 1].two_theta.empty() ? x_of(j) : k.curves[j - 1].two_theta);
      }
      const auto lambda_of = [&](int j) {
        return s.command != 0 ? lambdas[1] : lambdas[k.curves[j - 1].pattern];
      };
      std::vector<float> picked;  // 2theta
      if (s.command == 0) {
        std::vector<std::string> answers;
        for (int p = 1; p <= k.patterns; ++p)
          answers.push_back("dialog \"Enter wavelength\" ok edit 2=" + std::to_string(lambdas[p]));
        for (const std::string& line : answers) platform::queue_script_line(line);
        command(50 + s.space);
        EXPECT_EQ(platform::pending_script_entries(), 0u) << "one question per pattern";
      } else {
        if (s.space != 1 && k.holds_wavelength) answered(50 + s.space, {});
        if (s.space != 1 && !k.holds_wavelength)
          answered(50 + s.space, {"dialog \"Enter wavelength\" ok edit 2=1.54056"});
        if (k.points_picked) {
          // Two points picked on the pattern shown, then the file written with the new
          // wavelength.
          command(46);
          const float y = (grv.plot_frame.y_first + grv.plot_frame.y_last) / 2;
          for (const double t : {made[0][2], made[0][made[0].size() - 3]}) {
            const double x = s.space == 1 ? t : in_space(s.space, t, s.file_lambda);
            click(platform::kMouseLeftClick, static_cast<float>(x), y);
          }
          click(platform::kMouseRightClick, grv.X(1, 1), y);
          ASSERT_EQ(grv.nombre_de_points[n + 1], 2);
          for (const float x : x_of(n + 1))
            picked.push_back(
                s.space == 1 ? x : static_cast<float>(two_theta_of(s.space, x, s.file_lambda)));
        }
        const std::string dialog = s.command == 48 ? "DICVOL\" ok edit 34=" : "TREOR\" ok edit 14=";
        answered(s.command, {"dialog \"Input parameters for " + dialog + "0.7093",
                             "message \"file has been created\" ok"});
      }
      ASSERT_EQ(grv.pattern_counters.x_space, s.space);
      for (int j = 1; j <= n; ++j)
        EXPECT_EQ(grv.longueur_onde[j], static_cast<float>(lambda_of(j))) << "slot " << j;

      for (const int space : {3, 2, 1}) {
        SCOPED_TRACE("in X space " + std::to_string(space));
        if (space != grv.pattern_counters.x_space) answered(50 + space, {});
        ASSERT_EQ(grv.pattern_counters.x_space, space);
        for (int j = 1; j <= n; ++j) {
          const double lambda = lambda_of(j);
          auto with = [&](double x) { return space == 1 ? x : in_space(space, x, lambda); };
          EXPECT_EQ(grv.Titre_fichier[j], k.curves[j - 1].title);
          expect_converted(x_of(j), made[j - 1], with, k.curves[j - 1].title);
        }
        auto with = [&](double x) { return space == 1 ? x : in_space(space, x, lambdas[1]); };
        if (!picked.empty()) expect_converted(x_of(n + 1), picked, with, "picked points");
        if (k.region.empty()) continue;
        const std::vector<float> region = {grv.angle_min_zone_exclue[1],
                                           grv.angle_max_zone_exclue[1]};
        expect_converted(region, space == 3 ? std::vector<float>{34, 33} : k.region, with,
                         "excluded region");
      }
    }
}

// The fit result that a fit loads, and one that a plot file lists, are one pattern too: X space d
// asks once for the wavelength of the five curves, converts them all with it, and back in 2theta
// each is where the fit put it. It asked five times, and five answers drew one fit apart.
TEST_F(ProfileFitCommands, TheFitResultOfAFitAndOfAPlotFileTakesOneWavelength) {
  start_with_pattern();
  search_peaks();
  answered(69, {"dialog \"Select your diffractometer\" ok check 3=1"});
  ASSERT_EQ(grv.reflection_state.tvx_loaded, 1);
  ASSERT_EQ(grv.pattern_counters.pattern_count, 5);
  std::vector<std::vector<float>> curves;
  for (int j = 1; j <= 5; ++j) curves.push_back(x_of(j));
  const auto peak_list = [this] {
    return std::vector<float>(grv.peak_position.begin() + 1, grv.peak_position.end());
  };
  const std::vector<float> peaks = peak_list();  // of the search, which the fit started from
  const std::string plot = scratch.path() + "fit.grv";
  for (const std::string loaded : {"by the fit", "from the plot file"}) {
    SCOPED_TRACE(loaded);
    if (loaded == "from the plot file") {
      answered(111, {"save \"Select a file name to save the plot:\" " + plot});
      command(18);
      answered(13, {"open \"Select a template file:\" " + plot});
      ASSERT_EQ(grv.pattern_counters.pattern_count, 5);
    }
    answered(53, {"dialog \"Enter wavelength\" ok edit 2=1.5406"});
    ASSERT_EQ(grv.pattern_counters.x_space, 3);
    for (int j = 1; j <= 5; ++j) {
      EXPECT_EQ(grv.longueur_onde[j], 1.5406f) << "slot " << j;
      expect_converted(x_of(j), curves[j - 1], [](double x) { return bragg_d(x, 1.5406); },
                       grv.Titre_fichier[j]);
    }
    if (loaded == "by the fit")
      expect_converted(peak_list(), peaks, [](double x) { return bragg_d(x, 1.5406); },
                       "the automatic peak list, with the fitted peaks");
    answered(51, {});
    for (int j = 1; j <= 5; ++j)
      expect_converted(x_of(j), curves[j - 1], [](double x) { return x; },
                       grv.Titre_fichier[j] + " back in 2theta");
    if (loaded == "by the fit")
      expect_converted(peak_list(), peaks, [](double x) { return x; }, "the peak list in 2theta");
  }
}

// Reload PRF file and the stepping between the profile files of a multi-pattern job, in Q, d,
// sin(theta)/lambda or 1/d: the file read ends in that X space under its legend, converted with the
// file's wavelength (0.7093 for job_2.prf, 1.54056 for job_1.prf), its reflections and excluded
// region with it, in the window shown; back in 2theta each curve is where the file has it. A file
// without a wavelength is asked for one: Cancel leaves the file shown as it was.
// The commands reloaded the file's 2theta values under the 2theta legend in the X space shown,
// which 2theta then converted as if they were d.
TEST_F(ProfileFitCommands, AProfileFileReloadedInAnotherXSpaceEndsInIt) {
  struct reload {
    const char* name;
    int command;          // 73 reload, 2016 next, 2015 previous
    bool first_file;      // which file the command reads: job_1.prf, else job_2.prf
    double lambda;        // of the file read; 0: none, and the answer gives it
    const char* answer;   // to the question for it
  };
  const reload reloads[] = {
      {"Reload PRF file", 73, true, 1.54056, nullptr},
      {"next PRF file", 2016, false, 0.7093, nullptr},
      {"previous PRF file", 2015, true, 1.54056, nullptr},
      {"Reload PRF file without a wavelength, answered", 73, true, 0, "ok edit 2=2.5"},
      {"Reload PRF file without a wavelength, cancelled", 73, true, 0, "cancel"},
  };
  const char* const legends[] = {"", shell::kLegend2Theta, shell::kLegendQ, shell::kLegendD,
                                 shell::kLegendSinThetaOverLambda, shell::kLegendInverseD};
  const std::string first = scratch.path() + "job_1.prf", second = scratch.path() + "job_2.prf";
  const std::vector<float> points = profile_points();
  start();
  for (const reload& r : reloads)
    for (int space = 2; space <= 5; ++space) {
      SCOPED_TRACE(std::string(r.name) + " in X space " + std::to_string(space));
      open_job_of_two_profile_files(r.command);
      answered(50 + space, {});
      ASSERT_EQ(grv.pattern_counters.x_space, space);
      const float window[] = {grv.plot_frame.window_xmin, grv.plot_frame.window_xmax};
      if (r.lambda == 0) write_text(first, compact_profile_text(0));

      std::vector<std::vector<float>> shown_before;
      for (int j = 1; j <= 4; ++j) shown_before.push_back(x_of(j));
      const std::string legend_before = grv.plot_legends.x_legend;
      if (r.answer == nullptr)
        answered(r.command, {});
      else
        answered(r.command, {std::string("dialog \"Enter wavelength\" ") + r.answer});
      ASSERT_EQ(grv.Nom_fichier[1], r.first_file ? first : second);
      if (r.answer != nullptr && std::string(r.answer) == "cancel") {
        // The file shown before stays, in the X space shown.
        EXPECT_EQ(grv.pattern_counters.x_space, space);
        EXPECT_EQ(grv.plot_legends.x_legend, legend_before);
        for (int j = 1; j <= 4; ++j) EXPECT_EQ(x_of(j), shown_before[j - 1]) << "slot " << j;
        continue;
      }
      const int shown = space;
      EXPECT_EQ(grv.pattern_counters.x_space, shown);
      EXPECT_EQ(grv.plot_legends.x_legend, legends[shown]);
      const double lambda = r.lambda != 0 ? r.lambda : 2.5;
      auto with = [&](double x) { return shown == 1 ? x : in_space(shown, x, lambda); };
      for (int j = 1; j <= 3; ++j) expect_converted(x_of(j), points, with, grv.Titre_fichier[j]);
      expect_converted(x_of(4), kProfileTicks, with, "Bragg_position");
      const std::vector<float> region = {grv.angle_min_zone_exclue[1],
                                         grv.angle_max_zone_exclue[1]};
      expect_converted(region, shown == 3 ? std::vector<float>{34, 33} : std::vector<float>{33, 34},
                       with, "excluded region");
      // The window shown stays on the same 2theta range.
      const double lambda_before = r.command == 2015 ? 0.7093 : 1.54056;
      double ends[2];
      for (int e = 0; e < 2; ++e) ends[e] = with(two_theta_of(space, window[e], lambda_before));
      const double low = std::min(ends[0], ends[1]), high = std::max(ends[0], ends[1]);
      EXPECT_NEAR(grv.plot_frame.window_xmin, low, 1e-6 * high);
      EXPECT_NEAR(grv.plot_frame.window_xmax, high, 1e-6 * high);

      answered(51, {});
      ASSERT_EQ(grv.pattern_counters.x_space, 1);
      EXPECT_EQ(grv.plot_legends.x_legend, shell::kLegend2Theta);
      auto same = [](double x) { return x; };
      for (int j = 1; j <= 3; ++j)
        expect_converted(x_of(j), points, same, grv.Titre_fichier[j] + " back in 2theta");
      expect_converted(x_of(4), kProfileTicks, same, "Bragg_position back in 2theta");
    }
}

// A slot after a profile file as the session holds it: its points, title, file, the pattern it
// was made on and its wavelength.
struct slot_held {
  std::vector<float> x, y;
  std::string title, file;
  int made_on = 0;
  float lambda = 0;
  bool operator==(const slot_held&) const = default;
};

std::vector<slot_held> slots_from(const shell::grv_def& grv, int first) {
  std::vector<slot_held> slots;
  const shell::pattern_counters_record& c = grv.pattern_counters;
  for (int j = first; j <= c.pattern_count + c.extra_curves; ++j) {
    slot_held& s = slots.emplace_back();
    for (int i = 1; i <= grv.nombre_de_points[j]; ++i) {
      s.x.push_back(grv.X(i, j));
      s.y.push_back(grv.Y(i, j));
    }
    s.title = grv.Titre_fichier[j];
    s.file = grv.Nom_fichier[j];
    s.made_on = grv.search_pattern[j];
    s.lambda = grv.longueur_onde[j];
  }
  return slots;
}

std::string counts_of(const shell::grv_def& grv) {
  const shell::pattern_counters_record& c = grv.pattern_counters;
  return "patterns " + std::to_string(c.pattern_count) + ", extra " +
         std::to_string(c.extra_curves) + ", files read " + std::to_string(c.files_read) +
         ", current " + std::to_string(c.current_pattern) + ", X space " +
         std::to_string(c.x_space);
}

// Reload PRF file and the next and previous profile files of a multi-pattern job read the file
// into the slots of the one shown, in 2theta and in d: what follows them (another data file, the
// peaks of a search on the observed curve, its derivative, points picked on it) stays point for
// point under its title and file, counted as before, and back in 2theta it stands where it stood;
// the file's own curves are those of the file read, with its wavelength. A curve made on the file
// shown stays made on it when that file is read again, and becomes a curve of its own when the
// next or previous file takes its place, the search's peak list then no longer the search's.
// The commands counted the file's curves alone: what followed them dropped out of the session,
// and Reload PRF file counted the file's curves again among the files read at each reload.
TEST_F(ProfileFitCommands, AProfileFileReadAgainKeepsTheCurvesAfterIt) {
  struct follower {
    const char* name;
    std::function<void()> make;
    std::vector<std::string> to_d;  // the answers of X space d
  };
  const std::string first = scratch.path() + "job_1.prf", second = scratch.path() + "job_2.prf";
  const auto observed_curve_alone = [&] {
    answered(14, {"dialog \"Select files to plot\" ok check 2=0 check 3=0 check 4=0"});
    ASSERT_EQ(grv.pattern_counters.files_read, 1);
  };
  const follower followers[] = {
      {"nothing", [] {}, {}},
      {"another data file",
       [&] {
         write_text(scratch.path() + "a.xy", two_peak_pattern_text());
         answered(11, {"dialog \"Format of the data file\" ok check 3=1",
                       "open \"Select a data file:\" " + scratch.path() + "a.xy"});
       },
       {"dialog \"Enter wavelength\" ok edit 2=1.5406"}},
      {"the peaks of a search",
       [&] {
         observed_curve_alone();
         answered(41, {"dialog \"\" ok edit 2=0.5 edit 6=0.3",
                       "message \"peaks have been found\" ok"});
         ASSERT_GT(grv.analysis_state.nb_peaks, 0);
       },
       {}},
      {"a derivative",
       [&] {
         observed_curve_alone();
         command(65);
       },
       {}},
      {"points picked",
       [&] {
         command(46);
         for (const float X : {25.0f, 30.2f}) click(platform::kMouseLeftClick, X, 500);
         click(platform::kMouseRightClick, 36, 500);
       },
       {}},
  };
  start();
  for (const follower& f : followers)
    for (const int id : {73, 2016, 2015})
      for (const int space : {1, 3}) {
        SCOPED_TRACE(std::string(f.name) + ", command " + std::to_string(id) + ", X space " +
                     std::to_string(space));
        open_job_of_two_profile_files(id);
        f.make();
        const std::vector<slot_held> in_2theta = slots_from(grv, 5);
        ASSERT_EQ(in_2theta.empty(), std::string(f.name) == "nothing");
        if (space == 3) {
          for (const std::string& answer : f.to_d) platform::queue_script_line(answer);
          answered(53, {});
          ASSERT_EQ(grv.pattern_counters.x_space, 3);
        }
        const std::string counts = counts_of(grv);
        std::vector<slot_held> kept = slots_from(grv, 5);
        const int peaks = grv.analysis_state.nb_peaks;

        answered(id, {});
        const bool next = id == 2016;
        EXPECT_EQ(grv.Nom_fichier[1], next ? second : first);
        EXPECT_EQ(grv.longueur_onde[1], static_cast<float>(next ? 0.7093 : 1.54056));
        EXPECT_EQ(counts_of(grv), counts);
        const double lambda = next ? 0.7093 : 1.54056;
        expect_converted(x_of(1), profile_points(),
                         [&](double x) { return space == 1 ? x : in_space(space, x, lambda); },
                         "Yobs");
        if (id != 73) {
          // Made on a file no longer shown: a curve of its own.
          for (slot_held& s : kept)
            if (s.made_on == 1) s.made_on = 0;
        }
        EXPECT_EQ(slots_from(grv, 5), kept);
        EXPECT_EQ(grv.analysis_state.nb_peaks, id == 73 ? peaks : 0);
        if (space == 1) continue;
        answered(51, {});
        const std::vector<slot_held> back = slots_from(grv, 5);
        EXPECT_EQ(back.size(), in_2theta.size());
        for (std::size_t k = 0; k < std::min(back.size(), in_2theta.size()); ++k)
          expect_converted(back[k].x, in_2theta[k].x, [](double x) { return x; },
                           in_2theta[k].title + " back in 2theta");
      }
}

// A profile file that cannot take the place of the one shown, read again or stepped to, is refused
// with its message and changes nothing: the file shown stays, with its number in the job, every
// slot with its points, the counts, the window, the X space and its legend. With points picked
// after the file shown: a file of the reflection layout after a powder file, a file without a
// wavelength in d; with or without them, a file of a single point and a file that ends early.
// The file's curves dropped out of the session, and with them what followed them.
TEST_F(ProfileFitCommands, AProfileFileThatCannotTakeThePlaceOfTheOneShownChangesNothing) {
  using common::fmt;
  std::string reflections =
      " Integrated intensities\n"
      " Sinthet/lamb       Gobs        Gcal    DIF/Sigma       DIF    h   k   l\n";
  for (int i = 1; i <= 3; ++i)
    reflections += fmt("(F12.5,4F12.2,3I4)", 0.1 * i, 100.0 * i, 98.0 * i, 0.5, 2.0 * i, i, 0, -i) +
                   "\n";
  const std::string one_point =
      " One point\n3111\n" + fmt("(2F8.3,F8.5,2I8)", 20.0, 20.0, 0.5, 8, 0) + "\n" +
      fmt("(I3,I7,5F10.5)", 1, 1, 1.54056, 1.54056, 0.0, 0.0, 0.0) + "\n" + fmt("(8I5,8I3)", 1, 0) +
      "\n" + fmt("(8(F7.0,1X))", 100.0) + "\n" + fmt("(8(F7.0,1X))", 97.0) + "\n" +
      fmt("(8I10)", 9 * (1 << 24) + 129 * 65536 + 129 * 256 + 128) + "\n" + fmt("(10F8.3)", 20.0) +
      "\n" + fmt("(I8)", 0) + "\n";
  std::string early = compact_profile_text(1.54056);
  std::size_t cut = 0;
  for (int line = 0; line < 6; ++line) cut = early.find('\n', cut) + 1;
  early.resize(cut);  // the observed counts, and no calculated ones
  struct refusal {
    const char* name;
    int command;
    const std::string& text;  // of the file read
    int space;
    bool points_after;
    const char* said;
  };
  const refusal refusals[] = {
      {"the reflection layout", 2016, reflections, 1, true, "is of another layout than the profile file shown"},
      {"no wavelength", 73, compact_profile_text(0), 3, true, "gives no wavelength for the X space shown"},
      {"a single point", 73, one_point, 1, true, "NPTS = 1"},
      {"a single point", 2016, one_point, 3, false, "NPTS = 1"},
      {"a file that ends early", 2015, early, 3, true, "The file ends after line 6"},
      {"a file that ends early", 73, early, 1, false, "The file ends after line 6"},
  };
  const std::string first = scratch.path() + "job_1.prf", second = scratch.path() + "job_2.prf";
  start();
  for (const refusal& r : refusals) {
    SCOPED_TRACE(std::string(r.name) + ", command " + std::to_string(r.command) +
                 (r.points_after ? ", points picked after" : ""));
    open_job_of_two_profile_files(r.command);
    if (r.points_after) {
      command(46);
      for (const float X : {25.0f, 30.2f}) click(platform::kMouseLeftClick, X, 500);
      click(platform::kMouseRightClick, 36, 500);
      ASSERT_EQ(grv.pattern_counters.extra_curves, 1);
    }
    if (r.space == 3) answered(53, {});
    const std::string shown = session(), counts = counts_of(grv), legend = grv.plot_legends.x_legend;
    const std::vector<slot_held> slots = slots_from(grv, 1);
    const std::string file = grv.Nom_fichier[1];
    const int index = grv.reflection_state.prf_index;
    write_text(r.command == 2016 ? second : first, r.text);

    const std::string said = shell::testing::messages_shown([&] { command(r.command); });
    EXPECT_NE(said.find(r.said), std::string::npos) << said;
    EXPECT_EQ(session(), shown);
    EXPECT_EQ(counts_of(grv), counts);
    EXPECT_EQ(grv.plot_legends.x_legend, legend);
    EXPECT_EQ(slots_from(grv, 1), slots);
    EXPECT_EQ(grv.Nom_fichier[1], file);
    EXPECT_EQ(grv.reflection_state.prf_index, index);
  }
}

// DICVOL and TREOR name positions in 2theta (ITYPE 2, CHOICE=3) and in d (ITYPE 3, CHOICE=4), d
// of every data kind. In Q, sin(theta)/lambda and 1/d, and in the raw space of time-of-flight or
// energy data, no type does: both commands say so before their dialog, naming the X space to
// show, and write nothing and change nothing (the type remembered, the wavelength, the name of
// the file written last).
TEST_F(ProfileFitCommands, TheIndexingFilesAreWrittenOnlyInTheSpacesThatADataTypeNames) {
  struct data_kind {
    const char* name;
    double x_factor;  // of the file's abscissae: 200 makes times of flight
    int flag;         // 0 constant wavelength, 1 time of flight, 2 energy
    const char* question;
  };
  const data_kind kinds[] = {
      {"2theta", 1, 0, "dialog \"Enter wavelength\" ok edit 2=1.5406"},
      {"t.o.f.", 200, 1, "dialog \"Enter p1 coefficient\" ok edit 2=5000"},
      {"energy", 1, 2, "dialog \"Enter p1 coefficient\" ok edit 2=200"},
  };
  struct expected {
    int itype, choice;    // the file's type, or 0
    const char* message;  // else the message
  };
  const std::string no_type = "! The positions in ";
  const expected table[3][5] = {
      {{2, 3, ""},
       {0, 0, "Q have no spacing data type: plot in 2Theta or d space !"},
       {3, 4, ""},
       {0, 0, "sinTheta/lambda have no spacing data type: plot in 2Theta or d space !"},
       {0, 0, "1/d have no spacing data type: plot in 2Theta or d space !"}},
      {{0, 0, "t.o.f. have no spacing data type: plot in d space !"},
       {0, 0, "Q have no spacing data type: plot in d space !"},
       {3, 4, ""},
       {0, 0, "sinTheta/lambda have no spacing data type: plot in d space !"},
       {0, 0, "1/d have no spacing data type: plot in d space !"}},
      {{0, 0, "energy have no spacing data type: plot in d space !"},
       {0, 0, "Q have no spacing data type: plot in d space !"},
       {3, 4, ""},
       {0, 0, "sinTheta/lambda have no spacing data type: plot in d space !"},
       {0, 0, "1/d have no spacing data type: plot in d space !"}},
  };
  const std::string dic = scratch.path() + "pattern.dic", inp = scratch.path() + "pattern.inp";
  start();
  for (int k = 0; k < 3; ++k) {
    const data_kind& kind = kinds[k];
    command(18);
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy", kind.x_factor);
    shell::reflection_state_record& r = grv.reflection_state;
    r.cw_data = kind.flag == 0;
    r.tof_data = kind.flag == 1;
    r.energy_data = kind.flag == 2;
    search_peaks();
    for (int space = 1; space <= 5; ++space) {
      SCOPED_TRACE(std::string(kind.name) + " in X space " + std::to_string(space));
      if (space == 2)
        answered(52, {kind.question});
      else if (space != 1)
        answered(50 + space, {});
      ASSERT_EQ(grv.pattern_counters.x_space, space);
      const expected& e = table[k][space - 1];
      for (const int id : {48, 49}) {
        std::filesystem::remove(dic);
        std::filesystem::remove(inp);
        const std::string dialog = id == 48 ? "DICVOL" : "TREOR";
        if (e.itype != 0) {
          answered(id, {"dialog \"Input parameters for " + dialog + "\" ok",
                        "message \"file has been created\" ok"});
          const std::vector<std::string> lines =
              platform::split_lines(read_text(id == 48 ? dic : inp));
          if (id == 48) {
            ASSERT_GE(lines.size(), 4u);
            EXPECT_EQ(std::stoi(lines[3].substr(4, 4)), e.itype) << lines[3];
          } else {
            const std::string choice = "  CHOICE=" + std::to_string(e.choice) + ",";
            EXPECT_NE(std::find(lines.begin(), lines.end(), choice), lines.end());
          }
          continue;
        }
        auto kept = [&] {
          return std::make_tuple(grv.dialog_memory.dicvol.ITYPE, grv.dialog_memory.treor.CHOICE,
                                 grv.longueur_onde[1], grv.last_edited_files.dic_file,
                                 grv.last_edited_files.inp_file);
        };
        const auto before = kept();
        answered(id, {"message \"" + no_type + e.message + "\" ok"});
        EXPECT_FALSE(std::filesystem::exists(dic) || std::filesystem::exists(inp)) << dialog;
        EXPECT_EQ(kept(), before) << dialog;
      }
    }
  }
}

// A fit whose result replaces the pattern while a zoom holds the window: "Display all the X
// data" then shows every curve of the result, the difference curve below the data included, not
// the range of the pattern shown before.
TEST_F(ProfileFitCommands, DisplayAllTheXDataAfterAFitShowsTheCurvesOfTheResult) {
  start_with_pattern();
  answered(41, {"dialog \"\" ok edit 2=0.5 edit 6=0.3", "message \"2 peaks have been found\" ok"});
  // Zoomed on the peaks, with the extrema that a wider pattern shown before left.
  shell::plot_frame_record& f = grv.plot_frame;
  grv.plot_options.zoomed = 1;
  f.window_xmin = 29.9f;
  f.window_xmax = 30.9f;
  f.window_ymin = 500;
  f.window_ymax = 3500;
  grv.file_status.all_xmin = 10;
  grv.file_status.all_xmax = 170;
  answered(69, {"dialog \"Select your diffractometer\" ok check 3=1"});
  ASSERT_EQ(grv.reflection_state.tvx_loaded, 1);
  EXPECT_EQ(grv.plot_options.zoomed, 1) << "the zoom holds the window";

  command(207);
  float xmin = 1e9f, xmax = -1e9f, ymin = 1e9f, ymax = -1e9f, lowest_difference = 1e9f;
  for (int j = 1; j <= grv.pattern_counters.pattern_count; ++j) {
    if (grv.trace_pattern[j] == 0) continue;
    for (int i = 1; i <= grv.nombre_de_points[j]; ++i) {
      xmin = std::min(xmin, grv.X(i, j));
      xmax = std::max(xmax, grv.X(i, j));
      ymin = std::min(ymin, grv.Y(i, j));
      ymax = std::max(ymax, grv.Y(i, j));
      if (grv.Titre_fichier[j] == "Yobs-Ycalc")
        lowest_difference = std::min(lowest_difference, grv.Y(i, j));
    }
  }
  ASSERT_LT(lowest_difference, 500) << "the difference curve lies below the zoomed window";
  EXPECT_FLOAT_EQ(f.window_xmin, xmin);
  EXPECT_FLOAT_EQ(f.window_xmax, xmax);
  EXPECT_FLOAT_EQ(f.window_ymin, ymin);
  EXPECT_FLOAT_EQ(f.window_ymax, ymax);
  EXPECT_LE(f.window_ymin, lowest_difference);
  EXPECT_GT(xmin, 28.9f);
  EXPECT_LT(xmax, 32.1f);
}

// The guide's way to fit the PbSO4 X-ray pattern: the GSAS file saved as X and Y columns, then
// Reset and the saved file opened as format 1; one peak set up with the mouse and fitted. A Cu
// doublet search of 15 to 60 degrees and Reset before the set-up leave nothing in it: the
// fit's listing (every starting value and flag, every cycle) is that of the fit without them.
TEST_F(ProfileFitCommands, AFitSetUpWithTheMouseAfterASearchAndResetIsThatOfAFreshOne) {
  start();
  const std::string gsas = std::string(SUITE_SOURCE_DIR) + "/examples/pbso4/PBSO4.XRA";
  answered(11, {"dialog \"Format of the data file\" ok check 15=1",
                "open \"Select a data file:\" " + gsas, "dialog \"Type of GSAS data\" ok"});
  answered(19, {"save \"Select a file name to save the data:\" " + scratch.path() + "pbso4.xy"});
  for (const char* run : {"fresh", "after"}) {
    std::filesystem::create_directories(scratch.path() + run);
    std::filesystem::copy_file(scratch.path() + "pbso4.xy", scratch.path() + run + "/pbso4.xy");
  }
  auto open_zoomed = [&](const char* run, const char* from, const char* to) {
    command(18);
    answered(11, {"dialog \"Format of the data file\" ok check 3=1",
                  "open \"Select a data file:\" " + scratch.path() + run + "/pbso4.xy"});
    answered(21, {std::string("dialog \"Select X plot extrema\" ok edit 2=") + from + " edit 4=" + to});
  };
  // Background at both ends, the top of the peak at 29.66 and a point at its half height;
  // background, W, Eta0, and the peak's position and intensity refined.
  auto fit_one_peak = [&](const char* run) {
    open_zoomed(run, "29.2", "30.2");
    command(69);
    for (const auto& [X, Y] : std::vector<std::pair<float, float>>{
             {29.3f, 190}, {30.1f, 190}, {29.663f, 15398}, {29.71f, 7800}})
      click(platform::kMouseLeftClick, X, Y);
    platform::queue_script_line(
        "dialog \"Starting parameters for profile fitting\" ok check 14=1 check 17=1 check 32=1 "
        "check 38=1 check 50=1 check 52=1");
    platform::queue_script_line("message \"Convergence Reached\" ok");
    click(platform::kMouseRightClick, 29.7f, 5000);
    EXPECT_EQ(platform::pending_script_entries(), 0u) << run;
    EXPECT_EQ(grv.fit_parameters.value[15], 0) << run << ": the peak's eta shift";
    return read_text(scratch.path() + run + "/pbso4.out");
  };
  const std::string fresh = fit_one_peak("fresh");
  open_zoomed("after", "15", "60");
  answered(41, {"dialog \"\" ok check 8=1", "message \"peaks have been found\" ok"});
  ASSERT_GT(grv.fit_control.Nbac, 5) << "the search's background lies where the peak goes";
  const std::string after = fit_one_peak("after");
  ASSERT_NE(fresh.find("Cycle No.:  1"), std::string::npos);
  EXPECT_EQ(after, fresh);
}

TEST_F(ProfileFitCommands, FitWithPikFitsTheInputFileAndLoadsTheResult) {
  start_with_pattern();
  write_text(scratch.path() + "job.pik", kTwoPeakJob);
  answered(611, {"open \"Select Profile fitting input file\" " + scratch.path() + "job.pik",
                 "open \"Select a data file:\" " + scratch.path() + "pattern.xy",
                 "message \"Convergence Reached\" ok"});
  EXPECT_EQ(grv.reflection_state.tvx_loaded, 1);
  EXPECT_EQ(grv.fit_control.constraint_switch, 1);
  EXPECT_NEAR(grv.fit_parameters.value[16], 30.75, 1e-3);
}

// "Fit with .PIK" of a .new fits from its copy to the .pik that the user agrees to replace: the
// copy is made once the fit runs, after the data file is chosen (a Cancel there leaves the .pik
// as it was, or none where there was none), and it is whole, or, when it fails on the way (as on
// a full disk), the .pik stays as it was, the file is named with the reason and nothing is
// fitted. The .pik used to be left cut short, and made before the data file was chosen.
TEST_F(ProfileFitCommands, FitWithPikOfANewReplacesThePikWholeOrNotAtAll) {
  start_with_pattern();
  const std::string pik = scratch.path() + "job.pik";
  write_text(scratch.path() + "job.new", kTwoPeakJob);
  const std::string chosen =
      "open \"Select Profile fitting input file\" " + scratch.path() + "job.new";
  const std::string replace = "message \"job.pik exists. Replace it with a copy of job.new\" yes";
  const std::string no_data = "open \"Select a data file:\" cancel";
  const std::string data = "open \"Select a data file:\" " + scratch.path() + "pattern.xy";
  answered(611, {chosen, no_data});
  EXPECT_FALSE(std::filesystem::exists(pik)) << "no copy where there was none";
  write_text(pik, "the user's own job\n");
  answered(611, {chosen, replace, no_data});
  EXPECT_EQ(read_text(pik), "the user's own job\n");

  // In a child whose files may not grow beyond 100 bytes (the copy is 189), without the command
  // log, which has outgrown that: the one message is the copy's, with the reason.
  const std::string problem = "message \"Cannot write (" + std::string(std::strerror(EFBIG)) +
                              "): it is left as it was, and nothing is fitted.\" ok";
  const std::optional<std::string> outcome =
      platform::testing::in_child_with_file_size_limit(100, [&] {
        grv.program_paths.log_switch = 0;
        for (const std::string& line : {chosen, replace, data, problem})
          platform::queue_script_line(line);
        command(611);
        return std::to_string(platform::pending_script_entries()) + " answers left, tvx_loaded " +
               std::to_string(grv.reflection_state.tvx_loaded);
      });
  ASSERT_TRUE(outcome.has_value()) << "the child stopped: a question was not the one expected";
  EXPECT_EQ(*outcome, "0 answers left, tvx_loaded 0");
  EXPECT_EQ(read_text(pik), "the user's own job\n");
  EXPECT_FALSE(std::filesystem::exists(pik + ".tmp~"));

  answered(611, {chosen, replace, data, "message \"Convergence Reached\" ok"});
  EXPECT_EQ(read_text(pik), kTwoPeakJob);
  EXPECT_EQ(grv.reflection_state.tvx_loaded, 1);
}

// A fit that fails (its .tvx or .new write-protected, its listing or its .tvx on a full disk, or
// the program ended while the .tvx is written) leaves the session as a fit that was not run: the
// data shown and the search's peaks stay shown, the .new and .tvx of the earlier fit stay byte for
// byte, and the failure is the last word of the fit's window, listing, .SUM and .REF, none of which
// speaks of convergence; the next search and fit fit the data loaded. The listing said
// "Convergence reached!" before the failure, and .SUM and .REF ended with the results.
// The failed fit dropped the peaks curve, so that the next search put its peaks in the data's slot
// and the fit took them as its data ("TITLE: peaks", 2 points); .new was rewritten for the
// write-protected .tvx, and the full disk created .new and .tvx.
TEST_F(ProfileFitCommands, AFailedFitLeavesTheSessionAndTheEarlierResultAsTheyWere) {
  struct failure {
    const char* extension;
    int error;  // of the full disk; 0: write-protected
  };
  const failure failures[] = {{".tvx", 0}, {".new", 0}, {".out", ENOSPC}};
  const std::string base = scratch.path() + "pattern";
  start();
  for (const bool mouse : {false, true})
    for (const failure& f : failures) {
      const std::string file = base + f.extension;
      SCOPED_TRACE(std::string(mouse ? "a fit set up with the mouse" : "the fit of a search") +
                   ", " + file + (f.error != 0 ? " on a full disk" : " write-protected"));
      for (const char* extension : {".new", ".tvx", ".out", ".SUM", ".REF"})
        std::filesystem::remove(base + extension);
      if (f.error == 0) {
        // The earlier fit's result.
        command(18);
        load_two_peak_pattern(grv, base + ".xy");
        ASSERT_NE((mouse ? fit_with_the_mouse() : fit_search_peaks()).find("Convergence Reached"),
                  std::string::npos);
        std::filesystem::permissions(file, std::filesystem::perms::owner_read);
      }
      const std::optional<std::string> earlier_new =
          std::filesystem::exists(base + ".new") ? std::optional(read_text(base + ".new")) : std::nullopt;
      const std::optional<std::string> earlier_tvx =
          std::filesystem::exists(base + ".tvx") ? std::optional(read_text(base + ".tvx")) : std::nullopt;

      // The fit that fails, on data of three times the counts: its files would differ.
      command(18);
      load_pattern_text(grv, base + ".xy", two_peak_pattern_text(1, 3));
      if (!mouse) search_peaks();
      const std::string before = session();
      const char* const job_files[] = {".out", ".SUM", ".REF"};
      std::vector<std::string> job_files_before;
      for (const char* extension : job_files)
        job_files_before.push_back(
            std::filesystem::exists(base + extension) ? read_text(base + extension) : "");
      if (f.error != 0) grv.units.fail_next_write_out_for_testing(file, f.error);
      std::string said;
      if (mouse) {
        said = fit_with_the_mouse();
      } else {
        if (grv.Diffractometer[1] == 0)
          platform::queue_script_line("dialog \"Select your diffractometer\" ok check 3=1");
        said = shell::testing::messages_shown([this] { command(69); });
      }
      const std::string reason = f.error != 0 ? std::strerror(f.error) : "write-protected";
      EXPECT_NE(said.find("Cannot write (" + reason + "): the profile fit has failed."),
                std::string::npos)
          << said;
      EXPECT_EQ(said.find("Convergence Reached"), std::string::npos) << said;
      EXPECT_EQ(session(), before) << "the data shown stay shown";
      EXPECT_EQ(grv.analysis_state.fit_mode, 0) << "a failed fit ends the mouse set-up";
      EXPECT_EQ(std::filesystem::exists(base + ".new") ? std::optional(read_text(base + ".new"))
                                                       : std::nullopt,
                earlier_new);
      EXPECT_EQ(std::filesystem::exists(base + ".tvx") ? std::optional(read_text(base + ".tvx"))
                                                       : std::nullopt,
                earlier_tvx);
      const std::string failed = "the profile fit has failed";
      EXPECT_NE(last_window_line().find(failed), std::string::npos) << last_window_line();
      if (f.error == 0) {
        EXPECT_NE(last_listing_line(base + ".out").find(failed), std::string::npos)
            << last_listing_line(base + ".out");
      }
      // What the failed fit added to its listing, .SUM and .REF ends with the failure (but in the
      // file that failed) and says nothing of convergence.
      for (std::size_t k = 0; k < std::size(job_files); ++k) {
        const std::string added = read_text(base + job_files[k]).substr(job_files_before[k].size());
        EXPECT_EQ(added.find("onvergence"), std::string::npos) << job_files[k] << ":\n" << added;
        if (base + job_files[k] != file) {
          EXPECT_NE(last_fit_line(platform::split_lines(added)).find(failed), std::string::npos)
              << job_files[k] << ":\n" << added;
        }
      }

      // Nothing in the way any more: the next fit fits the data loaded.
      if (f.error == 0)
        std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write);
      if (mouse) {
        EXPECT_NE(fit_with_the_mouse().find("Convergence Reached"), std::string::npos);
        EXPECT_EQ(grv.Titre_fichier[4], "grv_fit.cal");
      } else {
        EXPECT_NE(fit_search_peaks().find("Convergence Reached"), std::string::npos);
        EXPECT_EQ(grv.reflection_state.tvx_loaded, 1);
      }
      const std::vector<std::string> result = platform::split_lines(read_text(base + ".tvx"));
      ASSERT_GE(result.size(), 5u);
      EXPECT_EQ(result[1], " => Data file name: pattern.xy");
      // The points of the pattern from 29 to 32 degrees (those between the background clicks).
      EXPECT_EQ(result[4], " => Numb.of.points: " + common::fmt("(I9)", mouse ? 599 : 601));
    }

  // A .tvx that the disk cannot take whole, in a child whose files may not grow beyond 20000
  // bytes (the .tvx has some 55000, the .new 1500), without the command log: the .new, written
  // before it, is put back as it was.
  for (const char* extension : {".out", ".SUM", ".REF"}) std::filesystem::remove(base + extension);
  command(18);
  load_pattern_text(grv, base + ".xy", two_peak_pattern_text(1, 3));
  search_peaks();
  const std::string before = session();
  const std::string earlier_new = read_text(base + ".new"), earlier_tvx = read_text(base + ".tvx");
  const std::optional<std::string> outcome =
      platform::testing::in_child_with_file_size_limit(20000, [&] {
        grv.program_paths.log_switch = 0;
        platform::queue_script_line("dialog \"Select your diffractometer\" ok check 3=1");
        const std::string said = shell::testing::messages_shown([this] { command(69); });
        const bool failed = said.find("Cannot write (" + std::string(std::strerror(EFBIG)) +
                                      "): the profile fit has failed.") != std::string::npos;
        return std::string(failed ? "failed" : said) + ", .new " +
               (read_text(base + ".new") == earlier_new ? "kept" : "changed") + ", .tvx " +
               (read_text(base + ".tvx") == earlier_tvx ? "kept" : "changed") + ", session " +
               (session() == before ? "kept" : "changed");
      });
  ASSERT_TRUE(outcome.has_value()) << "the child stopped";
  EXPECT_EQ(*outcome, "failed, .new kept, .tvx kept, session kept");

  // The program ended by that limit (SIGXFSZ at its default, as from a shell) while the .tvx is
  // written: the .new and the .tvx are both the earlier ones. The new .new stood beside the
  // earlier .tvx.
  for (const char* extension : {".out", ".SUM", ".REF"}) std::filesystem::remove(base + extension);
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{20000, 20000};
    ::signal(SIGXFSZ, SIG_DFL);
    if (std::freopen("/dev/null", "w", stdout) == nullptr || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
      ::_exit(1);
    grv.program_paths.log_switch = 0;
    platform::queue_script_line("dialog \"Select your diffractometer\" ok check 3=1");
    command(69);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  EXPECT_EQ(read_text(base + ".new"), earlier_new);
  EXPECT_EQ(read_text(base + ".tvx"), earlier_tvx);
}

// The moments of the exchange of a fit's .new and .tvx that the tests below reach through the
// exchange's test seam: both temporary files made, before any rename (`written`), or the .new
// renamed into place and the .tvx not yet (`between_renames`). The job's files without their
// extension are `exchange_base`.
std::string exchange_base;
enum class exchange_moment { first_record, written, between_renames };
bool exchange_at(exchange_moment moment) {
  namespace fs = std::filesystem;
  if (moment == exchange_moment::first_record)
    return fs::exists(exchange_base + ".new.set~") && !fs::exists(exchange_base + ".tvx.set~");
  const bool new_waits = fs::exists(exchange_base + ".new.tmp~");
  const bool tvx_waits = fs::exists(exchange_base + ".tvx.tmp~");
  return tvx_waits && (moment == exchange_moment::written ? new_waits : !new_waits);
}

// What a fit that gives way to another program's replacement of its pair says: the one box of a
// fit that fails, naming the cause, and no other for it (the start of the fit leaving that
// program's record to it said the same in a box of its own).
void expect_giving_way_in_one_box(const std::string& said) {
  const std::string failure = "! Problem !\nCannot write (another program is replacing pattern.new "
                              "and pattern.tvx): the profile fit has failed.";
  std::size_t boxes = 0;
  for (std::size_t at = said.find(failure); at != std::string::npos;
       at = said.find(failure, at + 1))
    ++boxes;
  EXPECT_EQ(boxes, 1u) << said;
  EXPECT_EQ(said.find("is left as it stands: another program is replacing"), std::string::npos)
      << said;
  EXPECT_EQ(said.find("Convergence Reached"), std::string::npos) << said;
}

// Two fits of one pattern take turns with its pair of results. The first is held at each step of
// its .new and .tvx going in place (in a program of its own) while a second fit, of data with other
// counts, runs whole: after both the pair is the first fit's whole pair, or the second's put in
// place after it, and the second, whenever the first one's record stood, failed saying that another
// program is replacing the pair, and loaded nothing. The second put its pair in place while the
// first was held between its renames, and the first then renamed its .tvx over the second's: the
// pair was mixed.
TEST_F(ProfileFitCommands, TwoFitsOfOnePatternTakeTurnsWithItsPair) {
  namespace fs = std::filesystem;
  const std::string base = scratch.path() + "pattern";
  start();
  const auto search = [&](double counts) { search_afresh(base + ".xy", counts); };
  search(1);
  ASSERT_NE(fit_peaks_found().find("Convergence Reached"), std::string::npos);
  const std::string earlier_new = read_text(base + ".new"), earlier_tvx = read_text(base + ".tvx");
  search(3);
  ASSERT_NE(fit_peaks_found().find("Convergence Reached"), std::string::npos);
  const std::string first_new = read_text(base + ".new"), first_tvx = read_text(base + ".tvx");
  ASSERT_NE(first_tvx, earlier_tvx);
  search(2);
  ASSERT_NE(fit_peaks_found().find("Convergence Reached"), std::string::npos);
  const std::string second_new = read_text(base + ".new"), second_tvx = read_text(base + ".tvx");
  int steps = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("the first fit held at its step " + std::to_string(step));
    ASSERT_LT(step, 40);
    write_text(base + ".new", earlier_new);
    write_text(base + ".tvx", earlier_tvx);
    search(3);
    platform::testing::HeldAtStep first(step, [&] {
      grv.program_paths.log_switch = 0;
      return fit_peaks_found().find("Convergence Reached") == std::string::npos ? 1 : 0;
    });
    if (!first.held()) {
      EXPECT_EQ(first.go_on(), 0);
      break;
    }
    steps = step;
    const bool record_stands = fs::exists(base + ".new.set~") || fs::exists(base + ".tvx.set~");
    // The first's pair stands whole (its records going): the second comes after it.
    const bool first_whole =
        read_text(base + ".new") == first_new && read_text(base + ".tvx") == first_tvx;
    search(2);
    const std::string said = fit_peaks_found();
    EXPECT_EQ(first.go_on(), 0);
    const bool fitted = said.find("Convergence Reached") != std::string::npos;
    EXPECT_EQ(fitted, !record_stands) << said;
    if (record_stands) {
      expect_giving_way_in_one_box(said);
      EXPECT_EQ(grv.reflection_state.tvx_loaded, 0);
    }
    const bool second_after = fitted && first_whole;
    EXPECT_EQ(read_text(base + ".new"), second_after ? second_new : first_new);
    EXPECT_EQ(read_text(base + ".tvx"), second_after ? second_tvx : first_tvx);
    for (const fs::directory_entry& e : fs::directory_iterator(scratch.path()))
      EXPECT_FALSE(e.path().string().ends_with("~")) << e.path() << " is left";
  }
  EXPECT_GT(steps, 8) << "every step was reached";
}

// A fit that fails once its pair stands (its last listing line cannot be written) puts back what
// stood at the pair's names when it renamed over them. The first fit is held at each step of its
// pair while a second fit, of data with other counts, runs whole; then the first goes on where its
// listing may not grow past what it holds, and fails (or ends well, held once its last line was
// written). The pair is after both the second's whole pair where the second put it in place, the
// first's where the first ended well, and otherwise what stood before both: no pair, or the
// earlier one. The first, held once its temporary files were written and before its records,
// decided at its start that no pair stood: it replaced the second's pair without keeping it, and
// its put-back removed both files, saying nothing.
TEST_F(ProfileFitCommands, AFailedFitPutsBackThePairThatStoodWhenItReplacedIt) {
  namespace fs = std::filesystem;
  using Held = platform::testing::HeldAtStep;
  const std::string base = scratch.path() + "pattern";
  start();
  const auto search = [&](double counts) { search_afresh(base + ".xy", counts); };
  const auto pair = [&] {
    const auto text = [&](const char* extension) {
      return fs::exists(base + extension) ? read_text(base + extension) : std::string("(none)");
    };
    return text(".new") + text(".tvx");
  };
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "an earlier pair" : "no pair before");
    if (earlier) {
      search(1);
      ASSERT_NE(fit_peaks_found().find("Convergence Reached"), std::string::npos);
    }
    const std::string earlier_new = earlier ? read_text(base + ".new") : "";
    const std::string earlier_tvx = earlier ? read_text(base + ".tvx") : "";
    int steps = 0;
    for (int step = 1; steps == step - 1; ++step) {
      SCOPED_TRACE("the first held at its step " + std::to_string(step));
      ASSERT_LT(step, 40);
      for (const char* extension : {".new", ".tvx", ".out", ".SUM", ".REF"})
        fs::remove(base + extension);
      if (earlier) {
        write_text(base + ".new", earlier_new);
        write_text(base + ".tvx", earlier_tvx);
      }
      const std::string before = pair();
      search(3);
      Held first(step, [&] {
        platform::fail_refused_writes();
        grv.program_paths.log_switch = 0;
        if (grv.Diffractometer[1] == 0)
          platform::queue_script_line("dialog \"Select your diffractometer\" ok check 3=1");
        return shell::testing::messages_shown_through_pipe([&] { command(69); })
                           .find("Convergence Reached") == std::string::npos
                   ? 1
                   : 0;
      });
      if (!first.held()) {
        EXPECT_EQ(first.go_on(), 0);
        break;
      }
      steps = step;
      search(2);
      const bool second_fitted = fit_peaks_found().find("Convergence Reached") != std::string::npos;
      const std::string after_second = pair();
      // No file of the first may grow past what its listing holds now: its last line fails.
      const rlim_t listing = fs::exists(base + ".out") ? fs::file_size(base + ".out") : 0;
      const rlimit limit{listing, listing};
      ASSERT_EQ(::prlimit(first.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
      // Held once its last line was written (its set going), it ends well, with its pair.
      const int status = first.go_on();
      const std::string now = pair();
      const auto named = [&](const std::string& text) -> std::string {
        if (text == before) return "what stood before";
        return text == after_second ? "what stood after the second" : "another pair";
      };
      EXPECT_EQ(named(now), named(status == 0 || second_fitted ? after_second : before))
          << "the first ended " << status << ", the second "
          << (second_fitted ? "fitted" : "gave way");
      for (const fs::directory_entry& e : fs::directory_iterator(scratch.path()))
        EXPECT_FALSE(e.path().string().ends_with("~")) << e.path() << " is left";
    }
    EXPECT_GT(steps, 8) << "every step was reached";
  }
}

// Two fits of one pattern add to its listing. The first, held once it has written its pair beside
// the pattern (before the pair goes in place), fails at its next write to the listing: a file-size
// limit is put on it at the listing's size once the second fit has run whole. The second's
// listing stays whole in pattern.out, with an earlier listing or none, and the first says in its
// one box that the listing is left as it stands since another program has added to it. The first
// cut pattern.out back to where it stood before the first began, the second's listing with it,
// and removed the whole file where none stood.
TEST_F(ProfileFitCommands, AFitThatFailsLeavesWhatAnotherFitAddedToTheListingSince) {
  namespace fs = std::filesystem;
  const std::string base = scratch.path() + "pattern";
  start();
  const auto search = [&](double counts) { search_afresh(base + ".xy", counts); };
  const std::string kept = "Cannot write (" + std::string(std::strerror(EFBIG)) +
                           "): the profile fit has failed; another program has added to the file "
                           "since, so it is left as it stands.";
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier listing" : "no listing before");
    for (const char* extension : {".out", ".SUM", ".REF", ".new", ".tvx"})
      fs::remove(base + extension);
    if (earlier) {
      search(1);
      ASSERT_NE(fit_peaks_found().find("Convergence Reached"), std::string::npos);
    }
    search(3);
    // Held at the second step of its pair: both of its files written, neither in place.
    platform::testing::HeldAtStep first(2, [&] {
      platform::fail_refused_writes();
      grv.program_paths.log_switch = 0;
      const std::string said = fit_peaks_found();
      const bool one_box = said.find("! Problem !") == said.rfind("! Problem !");
      return said.find(kept) != std::string::npos && one_box ? 0 : 1;
    });
    ASSERT_TRUE(first.held());
    search(2);
    ASSERT_NE(fit_peaks_found().find("Convergence Reached"), std::string::npos);
    const std::string listing = read_text(base + ".out");
    const rlimit limit{listing.size(), listing.size()};
    ASSERT_EQ(::prlimit(first.pid(), RLIMIT_FSIZE, &limit, nullptr), 0) << std::strerror(errno);
    EXPECT_EQ(first.go_on(), 0) << "the first fit said why it left the listing as it stands once";
    EXPECT_EQ(read_text(base + ".out"), listing);
  }
}

// Two fits of one pattern (of two data files of its name, pattern.xy and pattern.x2, so that
// neither changes the other's data) add to its listing, summary and reflection list (.out, .SUM,
// .REF), each file opened as the fit starts and written as it goes. The first is held at every
// step of its additions, and then:
// - the second runs whole, and the first goes on where no file may grow, and fails (or ends,
//   held after its last write): the files stay as the second left them, what the first had
//   written before it, then the second's text;
// - the second is held once it has opened its files, before it writes, while the first goes on
//   and fails (or ends, held after its last write); then the second goes on: the files hold the
//   second's whole text (after the first's where the first ended well);
// - the second runs whole where no file may grow, and fails; then the first goes on: the files
//   hold the first's whole text.
// With an earlier text in each file or none. The first, failing, took back a file that it had
// made while the second had it open, and the second then wrote its whole text into the removed
// file, leaving none.
TEST_F(ProfileFitCommands, EachFitsTextLandsInTheFilesAtTheirNamesWhicheverFails) {
  namespace fs = std::filesystem;
  using Held = platform::testing::HeldAtStep;
  const std::string base = scratch.path() + "pattern";
  const std::vector<std::string> files{base + ".SUM", base + ".REF", base + ".out"};
  start();
  const auto texts = [&] {
    std::vector<std::string> held;
    for (const std::string& f : files) held.push_back(fs::exists(f) ? read_text(f) : "");
    return held;
  };
  const auto remove_files = [&] {
    for (const std::string& f : files) fs::remove(f);
    for (const char* extension : {".new", ".tvx"}) fs::remove(base + extension);
  };
  const auto fits = [&](const std::string& said) {
    return said.find("Convergence Reached") != std::string::npos;
  };
  // The first fits pattern.xy, with three times the counts, the second pattern.x2, with twice.
  const auto search = [&](bool first) {
    search_afresh(base + (first ? ".xy" : ".x2"), first ? 3 : 2);
  };
  const auto added_alone = [&](bool first) {
    remove_files();
    search(first);
    EXPECT_TRUE(fits(fit_peaks_found()));
    return texts();
  };
  const std::vector<std::string> first_text = added_alone(true), second_text = added_alone(false);
  // A fit in a program held at its step `step` of its additions.
  const auto held_fit = [&](bool first, int step) {
    search(first);
    return std::make_unique<Held>(
        step,
        [&] {
          platform::fail_refused_writes();
          grv.program_paths.log_switch = 0;
          // Said through a pipe, which a file-size limit does not cut.
          if (grv.Diffractometer[1] == 0)
            platform::queue_script_line("dialog \"Select your diffractometer\" ok check 3=1");
          return fits(shell::testing::messages_shown_through_pipe([&] { command(69); })) ? 0 : 1;
        },
        Held::Steps::of_additions);
  };
  const rlimit none{0, 0};
  const auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    for (std::size_t k = 0; k < a.size(); ++k) a[k] += b[k];
    return a;
  };
  enum class Mode { second_whole, second_held, second_fails };
  for (const bool earlier : {false, true}) {
    for (const Mode mode : {Mode::second_whole, Mode::second_held, Mode::second_fails}) {
      SCOPED_TRACE(std::string(earlier ? "earlier files" : "no files before") + ", the second " +
                   (mode == Mode::second_whole  ? "whole"
                    : mode == Mode::second_held ? "held"
                                                : "failing"));
      int steps = 0;
      for (int step = 1; steps == step - 1; ++step) {
        SCOPED_TRACE("the first held at its step " + std::to_string(step));
        ASSERT_LT(step, 60);
        remove_files();
        std::vector<std::string> before(files.size(), "");
        if (earlier)
          for (std::size_t k = 0; k < files.size(); ++k) {
            before[k] = "an earlier text of " + files[k] + "\n";
            write_text(files[k], before[k]);
          }
        const std::unique_ptr<Held> first = held_fit(true, step);
        if (!first->held()) {
          EXPECT_EQ(first->go_on(), 0);
          break;
        }
        steps = step;
        const std::vector<std::string> at_hold = texts();
        if (mode == Mode::second_whole) {
          // It gives way where the first is putting its pair in place, and ends its files with
          // why.
          search(false);
          const std::string said = fit_peaks_found();
          const std::vector<std::string> after_second = texts();
          if (fits(said)) {
            EXPECT_EQ(after_second, joined(at_hold, second_text));
          } else {
            EXPECT_NE(said.find("another program is replacing"), std::string::npos) << said;
          }
          // Held past its last write, it ends well; otherwise it fails.
          ASSERT_EQ(::prlimit(first->pid(), RLIMIT_FSIZE, &none, nullptr), 0);
          const int first_status = first->go_on();
          EXPECT_TRUE(first_status == 0 || first_status == 1) << first_status;
          EXPECT_EQ(texts(), after_second);
        } else if (mode == Mode::second_held) {
          // Held at its third step: its three files opened, nothing written.
          const std::unique_ptr<Held> second = held_fit(false, 3);
          ASSERT_TRUE(second->held());
          ASSERT_EQ(::prlimit(first->pid(), RLIMIT_FSIZE, &none, nullptr), 0);
          const int first_status = first->go_on();
          EXPECT_EQ(second->go_on(), 0);
          EXPECT_EQ(texts(), first_status == 0
                                 ? joined(joined(before, first_text), second_text)
                                 : joined(before, second_text))
              << "the first ended " << first_status;
        } else {
          search(false);
          const std::optional<std::string> said =
              platform::testing::in_child_with_file_size_limit(0, [&] {
                grv.program_paths.log_switch = 0;
                return fit_peaks_found();
              });
          ASSERT_TRUE(said.has_value());
          EXPECT_FALSE(fits(*said)) << *said;
          EXPECT_EQ(first->go_on(), 0);
          EXPECT_EQ(texts(), joined(before, first_text));
        }
      }
      EXPECT_GT(steps, 8) << "every step was reached";
    }
  }
}

// A fit that gives way to another program's replacement of its pair says so in one box, however
// it is started (each in a session of its own, the pattern loaded afresh): from the search's
// peaks, set up with the mouse, or "Fit with .PIK" of the pair's .new; it writes neither file of
// the pair. Its start named that program's record in a box of its own before.
TEST_F(ProfileFitCommands, AFitThatGivesWayToAnotherProgramSaysSoInOneBox) {
  const std::string base = scratch.path() + "pattern";
  start_with_pattern();
  ASSERT_NE(fit_search_peaks().find("Convergence Reached"), std::string::npos);
  const std::string earlier_new = read_text(base + ".new"), earlier_tvx = read_text(base + ".tvx");
  const struct {
    const char* name;
    std::function<std::string()> fit;
  } fits[] = {
      {"the fit of the search's peaks", [&] { return fit_search_peaks(); }},
      {"the fit set up with the mouse", [&] { return fit_with_the_mouse(); }},
      {"Fit with .PIK of the pair's .new",
       [&] {
         platform::queue_script_line("open \"Select Profile fitting input file\" " + base +
                                     ".new");
         platform::queue_script_line("open \"Select a data file:\" " + base + ".xy");
         return shell::testing::messages_shown([this] { command(611); });
       }},
  };
  for (const auto& f : fits) {
    SCOPED_TRACE(f.name);
    platform::FileSetReplacement another;
    ASSERT_TRUE(another.prepare(
        {{base + ".new", "another input\n"}, {base + ".tvx", "another result\n"}}, nullptr, true));
    const std::optional<std::string> said = platform::testing::in_child_within(20, [&] {
      grv.program_paths.log_switch = 0;
      command(18);
      load_two_peak_pattern(grv, base + ".xy");
      const std::string shown = f.fit();
      return platform::pending_script_entries() == 0 ? shown : "answers left unasked: " + shown;
    });
    ASSERT_TRUE(said.has_value()) << "the fit did not end within 20 s";
    expect_giving_way_in_one_box(*said);
    another.discard();
    EXPECT_EQ(read_text(base + ".new"), earlier_new);
    EXPECT_EQ(read_text(base + ".tvx"), earlier_tvx);
  }
}

// A record that another program holds locked is that program's, whatever a fit found of it
// before. D is the record of a fit killed between its two renames (the .new new, the .tvx not
// yet), Z another program's replacement of the pair, standing. Fit X leaves D to Z and is held
// while it fits; Z ends, putting nothing in place; the load of the .tvx (Y) takes D up and is held
// before it completes it. X then gives way to Y, in one box, and Y completes D, whose whole pair
// the pair then is. X passed over D as a record that its recovery had left, though Y held it: it
// said "Convergence Reached!", and Y's rename then put the dead fit's .tvx beside X's .new.
TEST_F(ProfileFitCommands, AFitGivesWayToARecordThatAnotherProgramHoldsThoughItsStartLeftIt) {
  namespace fs = std::filesystem;
  using platform::testing::HeldAtStep;
  const std::string base = scratch.path() + "pattern";
  exchange_base = base;
  start();
  const auto search = [&](double counts) { search_afresh(base + ".xy", counts); };
  search(1);
  ASSERT_NE(fit_peaks_found().find("Convergence Reached"), std::string::npos);
  const std::string earlier_new = read_text(base + ".new"), earlier_tvx = read_text(base + ".tvx");
  search(2);
  ASSERT_NE(fit_peaks_found().find("Convergence Reached"), std::string::npos);
  const std::string d_new = read_text(base + ".new"), d_tvx = read_text(base + ".tvx");
  ASSERT_NE(d_tvx, earlier_tvx);
  write_text(base + ".new", earlier_new);
  write_text(base + ".tvx", earlier_tvx);
  search(2);
  ASSERT_TRUE(platform::testing::killed_in_child([&] {
    grv.program_paths.log_switch = 0;
    platform::on_file_set_step_for_testing(+[] {
      if (exchange_at(exchange_moment::between_renames)) ::raise(SIGKILL);
    });
    fit_peaks_found();
  }));
  ASSERT_EQ(read_text(base + ".new"), d_new);
  ASSERT_EQ(read_text(base + ".tvx"), earlier_tvx);
  HeldAtStep z(0, [&] {
    platform::FileSetReplacement set;
    if (!set.prepare({{base + ".new", "Z's input\n"}, {base + ".tvx", "Z's result\n"}}, nullptr,
                     true))
      return 1;
    HeldAtStep::hold_here();
    return 0;
  });
  ASSERT_TRUE(z.held());
  // X, held at its first cycle (its start, and its look at the pair's records, done); what it
  // said goes to pattern.said.
  search(3);
  HeldAtStep x(0, [&] {
    grv.program_paths.log_switch = 0;
    platform::testing::OutputThatActsOn slow("=> Cycle No.:", HeldAtStep::hold_here,
                                             std::cout.rdbuf());
    std::streambuf* const output = std::cout.rdbuf(&slow);
    const std::string said = fit_peaks_found();
    std::cout.rdbuf(output);
    write_text(base + ".said", said);
    return said.find("Convergence Reached") == std::string::npos ? 1 : 0;
  });
  ASSERT_TRUE(x.held());
  EXPECT_EQ(z.go_on(), 0);
  HeldAtStep y(1, [&] {
    platform::queue_script_line("dialog \"Format of the data file\" ok check 14=1");
    platform::queue_script_line("open \"Select a data file:\" " + base + ".tvx");
    shell::testing::messages_shown([this] { command(11); });
    return grv.reflection_state.tvx_loaded == 1 ? 0 : 1;
  });
  ASSERT_TRUE(y.held());
  EXPECT_EQ(x.go_on(), 1);
  EXPECT_EQ(y.go_on(), 0);
  expect_giving_way_in_one_box(read_text(base + ".said"));
  fs::remove(base + ".said");
  EXPECT_EQ(read_text(base + ".new"), d_new);
  EXPECT_EQ(read_text(base + ".tvx"), d_tvx);
  for (const fs::directory_entry& e : fs::directory_iterator(scratch.path()))
    EXPECT_FALSE(e.path().string().ends_with("~")) << e.path() << " is left";
}

// A fit whose results cannot go in place says so last, with the cause, and never speaks of
// convergence: its .tvx a link to its .new, a rename that fails, a FIFO at the .tvx whose reader
// leaves, its listing at its file-size limit. The .new and .tvx stay the earlier fit's and the
// session as it was. The listing said "Convergence reached!" and then the failure, and the link
// was "No such file or directory".
TEST_F(ProfileFitCommands, AFitWhoseResultsCannotGoInPlaceSaysWhyAsItsLastWord) {
  namespace fs = std::filesystem;
  const std::string base = scratch.path() + "pattern";
  exchange_base = base;
  start();
  const auto search_again = [&] {
    command(18);
    load_pattern_text(grv, base + ".xy", two_peak_pattern_text(1, 3));
    search_peaks();
  };
  search_again();
  ASSERT_NE(fit_search_peaks().find("Convergence Reached"), std::string::npos);
  const std::string earlier_new = read_text(base + ".new"), earlier_tvx = read_text(base + ".tvx");
  struct case_t {
    const char* name;
    std::function<void()> set_up;
    std::string cause;
    bool tvx_kept;  // the .tvx is still the earlier one's
  };
  platform::testing::FifoReaderThatLeaves* fifo = nullptr;
  const case_t cases[] = {
      {"a .tvx that is a link to the .new",
       [&] {
         fs::remove(base + ".tvx");
         fs::create_symlink("pattern.new", base + ".tvx");
       },
       "it is the same file as " + base + ".new", false},
      {"a rename that fails",
       [&] {
         platform::on_file_set_step_for_testing(+[] {
           if (!exchange_at(exchange_moment::between_renames) ||
               std::filesystem::is_directory(exchange_base + ".tvx"))
             return;
           std::filesystem::remove(exchange_base + ".tvx");
           std::filesystem::create_directory(exchange_base + ".tvx");
         });
       },
       std::strerror(EISDIR), false},
      // The programs ignore SIGPIPE, so that the write fails as a write.
      {"a FIFO whose reader leaves",
       [&] {
         std::signal(SIGPIPE, SIG_IGN);
         fs::remove(base + ".tvx");
         fifo = new platform::testing::FifoReaderThatLeaves(base + ".tvx");
       },
       std::strerror(EPIPE), false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    search_again();
    const std::string before = session();
    const std::string listing_before = read_text(base + ".out");
    c.set_up();
    const std::string said = fit_peaks_found();
    platform::on_file_set_step_for_testing(nullptr);
    EXPECT_EQ(platform::pending_script_entries(), 0u) << said;
    EXPECT_NE(said.find("Cannot write (" + c.cause + "): the profile fit has failed."),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Convergence Reached"), std::string::npos) << said;
    EXPECT_NE(last_window_line().find(c.cause), std::string::npos) << last_window_line();
    const std::string listing = read_text(base + ".out");
    EXPECT_NE(last_listing_line(base + ".out").find(c.cause), std::string::npos);
    EXPECT_EQ(listing.substr(listing_before.size()).find("onvergence"), std::string::npos);
    EXPECT_EQ(session(), before);
    EXPECT_EQ(read_text(base + ".new"), earlier_new);
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(scratch.path()))
      if (e.path().string().ends_with("~")) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "nothing of the exchange is left";
    delete fifo;
    fifo = nullptr;
    std::signal(SIGPIPE, SIG_DFL);
    fs::remove_all(base + ".tvx");
    write_text(base + ".tvx", earlier_tvx);
  }

  // The listing at its file-size limit, which falls within the convergence line: the fit's
  // own lines of the listing are measured by a fit that converges, and the listing is made
  // longer than the .tvx, so that the listing alone meets the limit, in a child process.
  search_again();
  const std::size_t listing_before = read_text(base + ".out").size();
  ASSERT_NE(fit_search_peaks().find("Convergence Reached"), std::string::npos);
  const std::string fit_listing = read_text(base + ".out").substr(listing_before);
  const std::size_t convergence = fit_listing.rfind(analysis::kFitConvergenceLine);
  ASSERT_NE(convergence, std::string::npos);
  write_text(base + ".new", earlier_new);
  write_text(base + ".tvx", earlier_tvx);
  write_text(base + ".out", std::string(100000, '!') + "\n");
  search_again();
  const std::string before = session();
  const rlim_t limit = 100001 + convergence + 10;
  const std::optional<std::string> outcome =
      platform::testing::in_child_with_file_size_limit(limit, [&] {
        grv.program_paths.log_switch = 0;
        // The Reset before closed the window of the earlier fit.
        const platform::Window earlier = grv.plot_options.fit_job_window;
        const std::size_t shown =
            platform::window_is_open(earlier) ? platform::scroll_lines(earlier).size() : 0;
        const std::string said = fit_peaks_found();
        const std::vector<std::string> window =
            platform::scroll_lines(grv.plot_options.fit_job_window);
        const std::string added = read_text(base + ".out").substr(100001);
        std::string text = said.find("Cannot write (" + std::string(std::strerror(EFBIG)) +
                                     "): the profile fit has failed.") != std::string::npos
                               ? "failed"
                               : said;
        text += said.find("Convergence Reached") == std::string::npos ? ", no convergence said"
                                                                        : ", convergence said";
        text += added.find("Conver") == std::string::npos ? ", listing without it"
                                                           : ", listing with it";
        text += std::any_of(window.begin() + static_cast<std::ptrdiff_t>(
                                                 std::min(shown, window.size())),
                            window.end(),
                            [](const std::string& line) {
                              return line.find("Convergence reached") != std::string::npos;
                            })
                    ? ", window with it"
                    : ", window without it";
        text += last_window_line().find("has failed") != std::string::npos
                    ? ", failure last"
                    : ", " + last_window_line();
        text += read_text(base + ".new") == earlier_new && read_text(base + ".tvx") == earlier_tvx
                    ? ", pair kept"
                    : ", pair changed";
        return text + (session() == before ? ", session kept" : ", session changed");
      });
  ASSERT_TRUE(outcome.has_value()) << "the child stopped";
  EXPECT_EQ(*outcome,
            "failed, no convergence said, listing without it, window without it, failure last, "
            "pair kept, session kept");
}

// A fit ended while its .new and .tvx are exchanged (here in a child, killed between the two
// renames, or while the new texts are written) leaves a pair that the next load of the .tvx, or
// the next fit, finds both new or both earlier, and says so, naming what it did to which file:
// the load completes the exchange, the fit clears away the one that had not begun its renames, and
// the load clears one ended before the second file's record was made. The new .new stood beside
// the earlier .tvx, the next fit deleted the leftovers without a word, and the load left the
// record beside the .new as it stood.
TEST_F(ProfileFitCommands, AFitKilledWhileItsResultsGoInPlaceIsFinishedByTheNextUse) {
  namespace fs = std::filesystem;
  const std::string base = scratch.path() + "pattern";
  exchange_base = base;
  start_with_pattern();
  ASSERT_NE(fit_search_peaks().find("Convergence Reached"), std::string::npos);
  const std::string earlier_new = read_text(base + ".new"), earlier_tvx = read_text(base + ".tvx");
  const auto killed_at = [&](void (*step)()) {
    command(18);
    load_pattern_text(grv, base + ".xy", two_peak_pattern_text(1, 3));
    search_peaks();
    return platform::testing::killed_in_child([&] {
      grv.program_paths.log_switch = 0;
      platform::on_file_set_step_for_testing(step);
      fit_peaks_found();
    });
  };
  const auto left = [&] {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(scratch.path()))
      if (e.path().string().ends_with("~")) names.push_back(e.path().filename().string());
    return names;
  };

  ASSERT_TRUE(killed_at(+[] {
    if (exchange_at(exchange_moment::between_renames)) ::raise(SIGKILL);
  }));
  const std::string new_text = read_text(base + ".new");
  ASSERT_NE(new_text, earlier_new) << "the new .new is in place";
  ASSERT_EQ(read_text(base + ".tvx"), earlier_tvx) << "beside the earlier .tvx";
  // The load of the .tvx, which says what it found of the pair and did.
  const auto load_result_saying = [&](const std::string& done) {
    answered(11, {"dialog \"Format of the data file\" ok check 14=1",
                  "open \"Select a data file:\" " + base + ".tvx",
                  "message \"pattern.new and pattern.tvx were being replaced when the program "
                  "stopped: " + done + "\" ok"});
    EXPECT_EQ(grv.reflection_state.tvx_loaded, 1);
  };
  load_result_saying("the replacement has been completed");
  EXPECT_EQ(read_text(base + ".new"), new_text);
  EXPECT_NE(read_text(base + ".tvx"), earlier_tvx) << "the new .tvx beside it";
  EXPECT_EQ(left(), std::vector<std::string>{});
  EXPECT_NE(log().find(" => pattern.new and pattern.tvx were being replaced when the program "
                       "stopped: the replacement has been completed (in " + scratch.path() +
                       ": pattern.tvx.tmp~ renamed pattern.tvx, pattern.new.old~ removed, "
                       "pattern.tvx.old~ removed, pattern.tvx.set~ removed, pattern.new.set~ "
                       "removed), they hold the later fit.\n"),
            std::string::npos)
      << log();

  const std::string later_new = read_text(base + ".new"), later_tvx = read_text(base + ".tvx");
  ASSERT_TRUE(killed_at(+[] {
    if (exchange_at(exchange_moment::written)) ::raise(SIGKILL);
  }));
  EXPECT_EQ(read_text(base + ".new"), later_new);
  EXPECT_EQ(read_text(base + ".tvx"), later_tvx);
  EXPECT_NE(left(), std::vector<std::string>{});
  const std::string said = fit_peaks_found();
  EXPECT_NE(said.find("pattern.new and pattern.tvx were being replaced when the program stopped: "
                      "no file had been replaced yet (in " + scratch.path() +
                      ": pattern.new.tmp~ removed, pattern.tvx.tmp~ removed, pattern.new.set~ "
                      "removed, pattern.tvx.set~ removed), they are as before it."),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("Convergence Reached"), std::string::npos) << said;
  EXPECT_EQ(left(), std::vector<std::string>{});

  // Ended once the first record stands, before the second: the load of the .tvx looks at the
  // records of both files, and clears the one beside the .new. It was left there.
  const std::string last_new = read_text(base + ".new"), last_tvx = read_text(base + ".tvx");
  ASSERT_TRUE(killed_at(+[] {
    if (exchange_at(exchange_moment::first_record)) ::raise(SIGKILL);
  }));
  EXPECT_EQ(left(), std::vector<std::string>{"pattern.new.set~"});
  load_result_saying("no file had been replaced yet");
  EXPECT_EQ(read_text(base + ".new"), last_new);
  EXPECT_EQ(read_text(base + ".tvx"), last_tvx);
  EXPECT_EQ(left(), std::vector<std::string>{});
}

// A fit set up with the mouse whose curve files cannot be written (folders stand at peak2.xy and
// grv_fit.cal) is done all the same, its curves shown: its one last message says so and names the
// files with the reason. It said "Convergence Reached" and then "! Problem !" for each file.
TEST_F(ProfileFitCommands, CurveFilesThatCannotBeWrittenAreNamedInTheFitsLastMessage) {
  start_with_pattern();
  const std::string fit_folder = grv.program_paths.working_folder.empty()
                                 ? platform::current_folder()
                                 : grv.program_paths.working_folder;
  for (const char* name : {"peak2.xy", "grv_fit.cal"})
    std::filesystem::create_directory(fit_folder + name);
  const std::string said = fit_with_the_mouse();
  EXPECT_EQ(said.find("Problem"), std::string::npos) << said;
  const std::size_t done = said.find("Convergence Reached! The fit is done, but " + fit_folder +
                                     "peak2.xy (");
  ASSERT_NE(done, std::string::npos) << said;
  const std::string message = said.substr(done, said.find('\n', done) - done);
  EXPECT_NE(message.find(" and " + fit_folder + "grv_fit.cal ("), std::string::npos) << message;
  EXPECT_NE(message.find(") are not written"), std::string::npos) << message;
  EXPECT_EQ(grv.Titre_fichier[3], "peak2.xy");
  EXPECT_EQ(grv.Titre_fichier[4], "grv_fit.cal");
  EXPECT_TRUE(std::filesystem::is_directory(fit_folder + "grv_fit.cal"));
}

// Every use of a fit's pair (opening the fit result, a fit, Fit with .PIK, and the reload of the
// data behind a fit result) beside each kind of thing that no replacement of the pair made
// (platform::testing::planted_sets, planted beside pattern.tvx with a file of another folder
// listed or linked): the use ends within seconds, names a record left as it stands once in the
// session, with its folder, and changes no file but those the use writes: what was planted and
// the other folder's file stay byte for byte. Such records made Graventa remove or
// replace the outside file at every use, wait for good on a FIFO, and read a 1 GB record whole.
TEST_F(ProfileFitCommands, EveryUseOfTheFitPairLeavesWhatNoReplacementMadeAsItStands) {
  namespace fs = std::filesystem;
  const std::string base = scratch.path() + "pattern";
  start_with_pattern();
  ASSERT_NE(fit_search_peaks().find("Convergence Reached"), std::string::npos);
  const std::string earlier_new = read_text(base + ".new"), earlier_tvx = read_text(base + ".tvx");
  write_text(scratch.path() + "job.new", kTwoPeakJob);
  const auto open_result = [&] {
    platform::queue_script_line("dialog \"Format of the data file\" ok check 14=1");
    platform::queue_script_line("open \"Select a data file:\" " + base + ".tvx");
    return shell::testing::messages_shown([this] { command(11); });
  };
  const struct {
    const char* name;
    std::function<std::string()> use;
  } uses[] = {
      {"opening the fit result", open_result},
      {"a fit",
       [&] {
         command(18);
         load_pattern_text(grv, base + ".xy", two_peak_pattern_text(1, 3));
         search_peaks();
         return fit_peaks_found();
       }},
      {"Fit with .PIK",
       [&] {
         platform::queue_script_line("open \"Select Profile fitting input file\" " +
                                     scratch.path() + "job.new");
         platform::queue_script_line("open \"Select a data file:\" " + base + ".xy");
         return shell::testing::messages_shown([this] { command(611); });
       }},
      {"the reload of the data behind the fit result",
       [&] { return open_result() + shell::testing::messages_shown([this] { command(610); }); }},
  };
  for (const platform::testing::PlantedSet& planted : platform::testing::planted_sets()) {
    if (planted.gives_files_away && ::geteuid() != 0) continue;
    for (const auto& use : uses) {
      SCOPED_TRACE(std::string(planted.what) + ", " + use.name);
      fs::remove_all(scratch.path() + "outside");
      for (const fs::directory_entry& e : fs::directory_iterator(scratch.path()))
        if (e.path().string().ends_with("~")) fs::remove_all(e.path());
      fs::remove(scratch.path() + "job.pik");
      fs::create_directory(scratch.path() + "outside");
      write_text(scratch.path() + "outside/victim.txt", "a file of the user's\n");
      write_text(base + ".new", earlier_new);
      write_text(base + ".tvx", earlier_tvx);
      planted.plant(scratch.path(), "pattern.tvx", "pattern.new",
                    scratch.path() + "outside/victim.txt");
      const auto before = platform::testing::folder_picture(scratch.path());
      const std::optional<std::string> said = platform::testing::in_child_within(20, [&] {
        grv.program_paths.log_switch = 0;
        return use.use();
      });
      ASSERT_TRUE(said.has_value()) << "the use did not end within 20 s";
      const std::string named = base + ".tvx.set~ is left as it stands: ";
      std::size_t times = 0;
      for (std::size_t at = said->find(named); at != std::string::npos;
           at = said->find(named, at + 1))
        ++times;
      EXPECT_EQ(times, planted.named ? 1u : 0u) << *said;
      EXPECT_EQ(said->find("being replaced"), std::string::npos) << *said;
      // Where no set of the pair can be made, a fit fails naming the result and why.
      const bool writes = use.name == std::string("a fit") || use.name == std::string("Fit with .PIK");
      if (planted.fails && writes) {
        EXPECT_NE(said->find(base + ".tvx"), std::string::npos) << *said;
        EXPECT_NE(said->find(planted.fails), std::string::npos) << *said;
      }
      for (const std::string& name : platform::testing::changed_names(
               before, platform::testing::folder_picture(scratch.path())))
        EXPECT_TRUE(!name.ends_with("~") && !name.starts_with("outside")) << name;
    }
  }
}

// Records left beside both files of the pair, ten beside each, every one listing a file of the
// folder with its size: one use of the pair reads that file once and names the twenty records in
// one box; a later use names none again. A record whose reading would take what the session has
// read of records and their files past 1 GiB is named as left unread. One open of the result read
// the file twenty times and showed twenty boxes.
TEST_F(ProfileFitCommands, OneUseOfThePairNamesItsRecordsInOneBoxAndReadsEachFileOnce) {
  namespace fs = std::filesystem;
  const std::string base = scratch.path() + "pattern";
  start_with_pattern();
  ASSERT_NE(fit_search_peaks().find("Convergence Reached"), std::string::npos);
  write_text(scratch.path() + "member.dat", std::string(1 << 20, 'm'));
  const std::map<std::string, std::string> texts{
      {"pattern.new", platform::testing::recorded_text_of(scratch.path(), "pattern.new")},
      {"pattern.tvx", platform::testing::recorded_text_of(scratch.path(), "pattern.tvx")}};
  const auto plant = [&](const std::string& name, int k) {
    const std::string& text = texts.at(name);
    platform::testing::write_planted(
        base + name.substr(name.find('.')) + platform::testing::family_infix(k) + ".set~",
        platform::testing::set_record_text(
            {"1 " + std::to_string(k) + " 0 - " + text + " 9 fedcba9876543210 " + name,
             "0 0 0 - 1048576 0123456789abcdef 0 0000000000000000 member.dat"}));
  };
  for (const char* name : {"pattern.new", "pattern.tvx"})
    for (int k = 0; k < 10; ++k) plant(name, k);
  platform::testing::OpensWatched member(scratch.path() + "member.dat");
  ASSERT_TRUE(member.watching());
  const auto open_result = [&] {
    platform::queue_script_line("dialog \"Format of the data file\" ok check 14=1");
    platform::queue_script_line("open \"Select a data file:\" " + base + ".tvx");
    return shell::testing::messages_shown([this] { command(11); });
  };
  const auto boxes = [](const std::string& said) {
    std::size_t count = 0;
    for (std::size_t at = said.find("[Profile fitting] "); at != std::string::npos;
         at = said.find("[Profile fitting] ", at + 1))
      ++count;
    return count;
  };
  const auto count = [](const std::string& said, const std::string& what) {
    std::size_t times = 0;
    for (std::size_t at = said.find(what); at != std::string::npos; at = said.find(what, at + 1))
      ++times;
    return times;
  };
  // The box names the first records and the last (a box of twenty long lines would stand taller
  // than the screen); the log names them all.
  std::size_t logged = log().size();
  const std::string said = open_result();
  EXPECT_EQ(boxes(said), 1u) << said;
  EXPECT_GE(count(said, ".set~ is left as it stands: "), 4u) << said;
  EXPECT_EQ(count(log().substr(logged), ".set~ is left as it stands: "), 20u);
  EXPECT_EQ(member.opens(), 1) << "member.dat is read once";
  EXPECT_EQ(boxes(open_result()), 0u);

  // A session that has read all but 64 KiB of its bound (member.dat not among what it read), its
  // records not named before: they are named as left unread, and member.dat is not read.
  grv.fit_job.set_reads.bytes = platform::kMaxFileSetText - (1 << 16);
  grv.fit_job.set_reads.sums.clear();
  grv.fit_job.records_named.clear();
  logged = log().size();
  const std::string past = open_result();
  EXPECT_EQ(boxes(past), 1u) << past;
  EXPECT_EQ(count(log().substr(logged),
                  ".set~ is left as it stands: reading it and its files would pass the 1 GiB "
                  "that one run reads of sets; no file was changed"),
            20u);
  EXPECT_EQ(member.opens(), 0) << "member.dat was read past the bound";
}

// A recovery of the pair that could neither complete nor undo it, and changed no file, says so and
// names no file as holding the later fit. It used to end ":  hold the later fit."
TEST_F(ProfileFitCommands, ARecoveryThatChangedNoFileNamesNoneAsHoldingTheLaterFit) {
  start();
  platform::FileSetRecovery recovery;
  recovery.outcome = platform::FileSetRecovery::failed;
  recovery.folder = scratch.path();
  recovery.record = scratch.path() + "pattern.tvx.set~";
  recovery.paths = {scratch.path() + "pattern.new", scratch.path() + "pattern.tvx"};
  recovery.problem = "pattern.tvx: " + std::string(std::strerror(EACCES));
  const std::string said =
      shell::testing::messages_shown([&] { files::tell_fit_results_recoveries(grv, {recovery}); });
  EXPECT_NE(said.find("pattern.new and pattern.tvx were being replaced when the program stopped: "
                      "it could be neither completed nor undone (pattern.tvx: " +
                      std::string(std::strerror(EACCES)) + "); no file was changed, and its "
                      "record " + scratch.path() + "pattern.tvx.set~ is kept.\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("hold"), std::string::npos) << said;
}

// A fit whose job files cannot be opened (a folder at the name of its .SUM, .REF or .out, a
// write-protected one, for the superuser too, or a FIFO that no program reads) did not run, and
// says so in one box: the file named, the reason, and that the fit did not run. That goes for
// every way a fit starts, and for an input file of two jobs too. The files it made before the one
// that failed go again, the one in the way stays as it was, and the session is as it was. A folder
// gave only "! Problem !" under the file's name, and the second job of the input file said it
// again; a write-protected file was added to by the superuser without a word (and three boxes
// said "Cannot write (Permission denied)" to another user), and the FIFOs gave three boxes
// "Cannot write (no program reads the FIFO): the profile fit has failed." after the fit began.
TEST_F(ProfileFitCommands, AFitWhoseFilesCannotBeOpenedSaysWhyAndThatItDidNotRunInOneBox) {
  std::string two_jobs = kTwoPeakJob;
  two_jobs.replace(two_jobs.find("  2  0  0  80."), 14, "  2  1  0  80.");  // Cont 1
  two_jobs += kTwoPeakJob;
  write_text(scratch.path() + "two.pik", two_jobs);
  const std::string data = "open \"Select a data file:\" " + scratch.path() + "pattern.xy";
  struct start_case {
    const char* name;
    std::function<void()> set_up, start_fit;
    std::vector<std::string> answers;
  };
  const start_case starts[] = {
      {"the set-up with the mouse",
       [this] {
         command(69);
         for (const auto& [X, Y] : std::vector<std::pair<float, float>>{
                  {29.0f, 100}, {32.0f, 100}, {30.0f, 1550}, {30.1f, 800}, {30.75f, 3400},
                  {30.86f, 1700}})
           click(platform::kMouseLeftClick, X, Y);
       },
       [this] { click(platform::kMouseRightClick, 31, 500); },
       {"dialog \"Starting parameters for profile fitting\" ok"}},
      {"the peak search's list", [this] { search_peaks(); }, [this] { command(69); },
       {"dialog \"Select your diffractometer\" ok check 3=1"}},
      {"an input file of two jobs", [] {}, [this] { command(611); },
       {"open \"Select Profile fitting input file\" " + scratch.path() + "two.pik", data}},
  };
  const std::string earlier = "an earlier fit's lines\n";
  struct obstacle_case {
    const char* name;
    const char* reason;
    std::function<void(const std::string& path)> make;
  };
  const obstacle_case obstacles[] = {
      {"a folder", "is a folder",
       [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"a write-protected file", "write-protected",
       [&](const std::string& path) {
         write_text(path, earlier);
         std::filesystem::permissions(path, std::filesystem::perms::owner_read);
       }},
      {"a FIFO that no program reads", "no program reads the FIFO",
       [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
  };
  for (const start_case& s : starts) {
    for (const obstacle_case& o : obstacles) {
      for (const char* extension : {".SUM", ".REF", ".out"}) {
        SCOPED_TRACE(std::string(s.name) + ", " + o.name + " named as the " + extension);
        SetUp();
        start_with_pattern();
        s.set_up();
        const std::string in_the_way = scratch.path() + "pattern" + extension;
        o.make(in_the_way);
        const kept_state files_before = kept_files(scratch.path(), {"graventa.log"});
        const std::string before = session();
        const std::string said =
            "Cannot open (" + std::string(o.reason) + "): the profile fit did not run.";
        for (const std::string& line : s.answers) platform::queue_script_line(line);
        platform::queue_script_line("message \"" + said + "\" ok");
        platform::queue_script_line("message \"(no second box)\" ok");
        const std::string shown = shell::testing::messages_shown(s.start_fit);
        EXPECT_EQ(platform::pending_script_entries(), 1u) << "one box, and no other after it";
        platform::kit_script().reset();
        EXPECT_NE(shown.find("[" + in_the_way + "] ! Problem !\n" + said + "\n"),
                  std::string::npos)
            << shown;
        EXPECT_EQ(grv.last_outcome, shell::command_outcome::failed);
        EXPECT_EQ(session(), before);
        for (const char* job_file : {".SUM", ".REF", ".out", ".new", ".tvx"}) {
          if (job_file == std::string(extension)) continue;
          EXPECT_FALSE(std::filesystem::exists(scratch.path() + "pattern" + job_file)) << job_file;
        }
        const kept_state files_after = kept_files(scratch.path(), {"graventa.log"});
        EXPECT_TRUE(files_after == files_before)
            << "the files changed:\n" << difference(files_before, files_after);
        std::filesystem::remove(in_the_way);
        TearDown();
      }
    }
  }
}

// A fit whose .SUM, .REF and .out cannot take its text whole (a file-size limit, as under
// `ulimit -f`, in a child) fails, says so in one box, and leaves each as it stood: none where
// there was none (a limit of 0), an earlier one as it was, however much of the fit's text the
// limit let through. No .new or .tvx is made. The first left three empty files, the second the
// first bytes of the fit's text in each; both said it in three boxes, one for each file.
TEST_F(ProfileFitCommands, AFitWhoseFilesCannotTakeItsTextWholeLeavesThemAsTheyStood) {
  struct limit_case {
    const char* name;
    std::string earlier;  // none when empty
    rlim_t limit;
  };
  const std::string earlier = std::string(1000, 'x') + "\n";
  const std::string base = scratch.path() + "pattern";
  for (const limit_case& c : {limit_case{"no earlier files, a limit of 0", "", 0},
                              limit_case{"earlier files, a limit within the fit's text", earlier,
                                         1010}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    start_with_pattern();
    search_peaks();
    for (const char* extension : {".SUM", ".REF", ".out"})
      if (!c.earlier.empty()) write_text(base + extension, c.earlier);
    const std::optional<std::string> said =
        platform::testing::in_child_with_file_size_limit(c.limit, [&] {
          grv.program_paths.log_switch = 0;  // the log would meet the limit too
          if (grv.Diffractometer[1] == 0)
            platform::queue_script_line("dialog \"Select your diffractometer\" ok check 3=1");
          return shell::testing::messages_shown_through_pipe([this] { command(69); });
        });
    ASSERT_TRUE(said.has_value());
    EXPECT_NE(said->find("Cannot write (" + std::string(std::strerror(EFBIG)) +
                         "): the profile fit has failed."),
              std::string::npos)
        << *said;
    EXPECT_EQ(said->find("Convergence Reached"), std::string::npos) << *said;
    std::size_t boxes = 0;
    for (std::size_t at = said->find("! Problem !"); at != std::string::npos;
         at = said->find("! Problem !", at + 1))
      ++boxes;
    EXPECT_EQ(boxes, 1u) << *said;
    for (const char* extension : {".SUM", ".REF", ".out"}) {
      if (c.earlier.empty()) {
        EXPECT_FALSE(std::filesystem::exists(base + extension)) << extension;
      } else {
        EXPECT_EQ(read_text(base + extension), c.earlier) << extension;
      }
    }
    for (const char* extension : {".new", ".tvx"})
      EXPECT_FALSE(std::filesystem::exists(base + extension)) << extension;
    for (const char* extension : {".SUM", ".REF", ".out"}) std::filesystem::remove(base + extension);
    TearDown();
  }
}

// "Fit with .PIK" cancelled in either of its file dialogs, or failed (its .SUM a folder, its .tvx
// write-protected, too few points in its range, an input file that is no fit's), leaves the
// session as it was: the pattern and
// the search's peaks shown, on the same window, and a peak search then searches it. Cancel used
// to empty the session, and a failed fit to leave the data listed but never drawn (Xmin 1e9,
// Xmax -1e9), or nothing at all.
TEST_F(ProfileFitCommands, FitWithPikCancelledOrFailedLeavesTheSessionAsItWas) {
  const std::string pik = scratch.path() + "job.pik", narrow = scratch.path() + "narrow.pik";
  write_text(pik, kTwoPeakJob);
  std::string few = kTwoPeakJob;
  few.replace(few.find("29.0  32.0"), 10, "30.0  30.005");
  few.replace(few.find("29.0 100 1\n32.0 100 1"), 21, "30.0 100 1\n30.005 100 1");
  write_text(narrow, few);
  const std::string tvx = scratch.path() + "pattern.tvx", sum = scratch.path() + "pattern.SUM";
  const std::string control = scratch.path() + "tof.new";
  const std::string chosen = "open \"Select Profile fitting input file\" ";
  const std::string data = "open \"Select a data file:\" " + scratch.path() + "pattern.xy";
  struct case_t {
    const char* name;
    std::vector<std::string> answers;
    std::function<void()> set_up, tidy;
  };
  const case_t cases[] = {
      {"Cancel of the input file", {chosen + "cancel"}, [] {}, [] {}},
      {"Cancel of the data file", {chosen + pik, "open \"Select a data file:\" cancel"}, [] {}, [] {}},
      {"a folder named as the .SUM",
       {chosen + pik, data,
        "message \"Cannot open (is a folder): the profile fit did not run\" ok"},
       [&] { std::filesystem::create_directory(sum); }, [&] { std::filesystem::remove(sum); }},
      {"a write-protected .tvx",
       {chosen + pik, data, "message \"Cannot write (write-protected)\" ok"},
       [&] {
         write_text(tvx, "an earlier result\n");
         std::filesystem::permissions(tvx, std::filesystem::perms::owner_read);
       },
       [&] { std::filesystem::remove(tvx); }},
      {"too few points", {chosen + narrow, data, "message \"2 points for 10 refined parameters\" ok"},
       [] {}, [] {}},
      // kaltrix's control file of the tof example, as kaltrix's Pcr 2 writes it beside its data:
      // refused at once, before its data file is asked for and before any copy.
      {"kaltrix's control file chosen as the input",
       {chosen + control, "message \"tof.new, line 3: Nbac = 1, at least 2\" ok"},
       [&] {
         write_text(control,
                    read_text(std::string(SUITE_SOURCE_DIR) + "/examples/tof/tof.pcr"));
         write_text(scratch.path() + "tof.xy", two_peak_pattern_text());
       },
       [&] {
         EXPECT_FALSE(std::filesystem::exists(scratch.path() + "tof.pik"));
         EXPECT_EQ(read_text(control),
                   read_text(std::string(SUITE_SOURCE_DIR) + "/examples/tof/tof.pcr"));
         std::filesystem::remove(control);
         std::filesystem::remove(scratch.path() + "tof.xy");
       }},
  };
  start_with_pattern();
  search_peaks();
  const std::string before = session();
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    c.set_up();
    std::vector<std::string> answers = c.answers;
    for (const std::string& line : answers) platform::queue_script_line(line);
    command(611);
    EXPECT_EQ(platform::pending_script_entries(), 0u);
    c.tidy();
    EXPECT_EQ(session(), before);
    search_peaks();
    EXPECT_EQ(session(), before) << "the search searches the pattern again";
  }
}

// A .tvx that a program reads through a FIFO takes the fit's result, and the result is not read
// back from the drained FIFO: the fit is done, and says that its result cannot be shown; its
// values stay those of its .new, the start of the next fit, and the plot shows the data fitted
// with the curve of the peaks searched on it. It said "! ERROR OPENING THE .../pattern.tvx FILE !"
// and dropped every pattern from the plot; then it ended failed, and the set-up went back to the
// values before the fit; then the curve of the peaks was gone.
TEST_F(ProfileFitCommands, AFitResultSentToAFifoIsDoneButNotShown) {
  start_with_pattern();
  search_peaks();
  const std::vector<float> before = x_of(1);
  const std::string shown = session();
  platform::testing::FifoReaderToTheEnd reader(scratch.path() + "pattern.tvx");
  ASSERT_TRUE(reader.ready());
  const std::string said = fit_peaks_found();
  EXPECT_EQ(said.find("ERROR OPENING"), std::string::npos) << said;
  EXPECT_NE(said.find("Convergence Reached"), std::string::npos) << said;
  EXPECT_NE(said.find("The fit is done, but its result pattern.tvx cannot be shown: it is not a "
                      "regular file"),
            std::string::npos)
      << said;
  EXPECT_NE(last_window_line().find("cannot be shown"), std::string::npos) << last_window_line();
  const std::vector<std::string> result = platform::split_lines(reader.text());
  ASSERT_GE(result.size(), 5u);
  EXPECT_EQ(result[1], " => Data file name: pattern.xy");
  EXPECT_EQ(grv.Nom_fichier[1], scratch.path() + "pattern.xy");
  EXPECT_EQ(x_of(1), before) << "the data fitted are shown";
  EXPECT_EQ(session(), shown) << "the data and the peaks searched on them";
  expect_the_values_of_the_new();
}

// The kit of the tests, but a message box whose text holds `trigger` runs `then` before it is
// answered, and each message is noted in `shown` as the kit shows it: so a test acts between two
// steps of a command.
class KitActingAtAMessage : public platform::Backend {
 public:
  KitActingAtAMessage(std::string trigger, std::function<void()> then, std::string& shown)
      : inner_(headless()), trigger_(std::move(trigger)), then_(std::move(then)), shown_(shown) {}

  int message_box(const std::string& text, const std::string& title, int style) override {
    shown_ += "[" + title + "] " + text + "\n";
    if (text.find(trigger_) != std::string::npos) then_();
    return inner_->message_box(text, title, style);
  }
  void window_created(platform::Window w) override { inner_->window_created(w); }
  void window_destroyed(platform::Window w) override { inner_->window_destroyed(w); }
  void window_changed(platform::Window w) override { inner_->window_changed(w); }
  void scroll_line(platform::Window w, const std::string& text, bool end) override {
    inner_->scroll_line(w, text, end);
  }
  platform::TypedLine read_scroll_line(platform::Window w) override {
    return inner_->read_scroll_line(w);
  }
  int dialog_box(platform::Dialog& d, const std::string& title, platform::Window owner, int width,
                 int height) override {
    return inner_->dialog_box(d, title, owner, width, height);
  }
  std::optional<std::string> open_file(const std::string& title, const std::string& folder,
                                       const std::vector<platform::FileFilter>& filters,
                                       const std::string& name) override {
    return inner_->open_file(title, folder, filters, name);
  }
  std::optional<std::string> save_file(const std::string& title, const std::string& folder,
                                       const std::string& name,
                                       const std::vector<platform::FileFilter>& filters,
                                       bool ask) override {
    return inner_->save_file(title, folder, name, filters, ask);
  }
  int choose_colour(const std::string& title, int initial) override {
    return inner_->choose_colour(title, initial);
  }
  void run_event_loop(platform::Window main_window) override { inner_->run_event_loop(main_window); }

 private:
  static std::unique_ptr<platform::Backend> headless() {
    platform::set_environment("KIT_HEADLESS", "1");
    std::unique_ptr<platform::Backend> kit = platform::make_default_backend();
    platform::unset_environment("KIT_HEADLESS");
    return kit;
  }
  std::unique_ptr<platform::Backend> inner_;
  std::string trigger_;
  std::function<void()> then_;
  std::string& shown_;
};

// A way in which a fit's result cannot be shown.
struct unshown_result {
  const char* name;
  int slots;        // Max_Patterns in graventa.set
  bool spoilt;      // the .tvx spoilt after it was written, before it is read back
  bool input_file;  // Fit with .PIK, else the fit of the search's peaks
  const char* why;
};
void PrintTo(const unshown_result& r, std::ostream* os) { *os << r.name; }

class FitResultNotShown : public ProfileFitCommands,
                          public ::testing::WithParamInterface<unshown_result> {};

// A fit whose result cannot be shown is done: it says so once, with why, and the patterns, the
// curve of the peaks searched, the File infos window and the fitted values stay as the fit left
// them, for the fit of the search's peaks and for Fit with .PIK. Five slots that Max_Patterns = 4
// does not give are known before anything is cleared; a result that cannot be read back puts
// back what was cleared for it. With Max_Patterns = 4 every pattern was gone, an empty plot and
// an empty File infos, after a box "!! Max_Patterns =   4 in Graventa.set !!"; a .PIK's result
// that could not be read left the session reset.
TEST_P(FitResultNotShown, TheFitIsDoneAndThePatternsAndPeaksStay) {
  const unshown_result& way = GetParam();
  const std::string tvx = scratch.path() + "pattern.tvx";
  std::string said;
  platform::use_backend(std::make_unique<KitActingAtAMessage>(
      "Convergence Reached",
      [&] {
        if (way.spoilt)
          write_text(tvx, " A fit\n\n\n\n => Numb.of.points: some\n => Numb.of.peaks : 2\n\n");
      },
      said));
  start("! DIMENSIONS OF ARRAYS:\n Max_Patterns = " + std::to_string(way.slots) +
        "\n Max_Points   = 15000\n Max_Refl     =  6000\n");
  load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
  search_peaks();
  command(17);
  const std::string before = session();
  if (way.input_file) {
    write_text(scratch.path() + "job.pik", kTwoPeakJob);
    answered(611, {"open \"Select Profile fitting input file\" " + scratch.path() + "job.pik",
                   "open \"Select a data file:\" " + scratch.path() + "pattern.xy"});
  } else {
    answered(69, {"dialog \"Select your diffractometer\" ok check 3=1"});
  }
  EXPECT_NE(said.find("Convergence Reached"), std::string::npos) << said;
  const std::string not_shown =
      "The fit is done, but its result pattern.tvx cannot be shown: " + std::string(way.why) + " !";
  EXPECT_NE(said.find(not_shown), std::string::npos) << said;
  EXPECT_EQ(said.find("Max_Patterns ="), std::string::npos) << said;
  EXPECT_EQ(grv.reflection_state.tvx_loaded, 0);
  EXPECT_EQ(session(), before);
  EXPECT_TRUE(platform::window_is_open(grv.text_windows.file_info_window));
  EXPECT_EQ(platform::scroll_lines(grv.text_windows.file_info_window).size(), 4u)
      << "the header, a blank line, the pattern and the peaks";
  if (way.input_file) {
    EXPECT_NEAR(grv.fit_parameters.value[16], 30.75, 1e-3);
  } else {
    expect_the_values_of_the_new();
  }
}

const unshown_result kUnshownResults[] = {
    {"five curves and four slots", 4, false, false,
     "its 5 curves need as many slots, and Max_Patterns is 4 in graventa.set"},
    {"five curves and four slots, Fit with PIK", 4, false, true,
     "its 5 curves need as many slots, and Max_Patterns is 4 in graventa.set"},
    {"a result spoilt before it is read back", 15, true, false, "it cannot be read back"},
    {"a result spoilt before it is read back, Fit with PIK", 15, true, true,
     "it cannot be read back"},
};

std::string unshown_name(const ::testing::TestParamInfo<unshown_result>& info) {
  return test_name_of(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Ways, FitResultNotShown, ::testing::ValuesIn(kUnshownResults),
                         unshown_name);

}  // namespace
}  // namespace plotter::app
