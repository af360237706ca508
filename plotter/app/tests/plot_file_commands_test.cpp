// The plot file through the program's commands: two data files loaded, shifted and dressed, the
// plot saved (command 111), something else loaded, and the plot file opened again (command 13),
// which loads the listed files with the loader and draws the same display list, call for call.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "platform/kit_script.h"
#include "plotter/app/tests/app_testing.h"
#include "plotter/files/data_loader.h"
#include "plotter/files/tests/prf_testing.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/tests/plot_testing.h"

namespace plotter::app::testing {
namespace {

class PlotFileCommands : public ProgramTest {
 protected:
  void load(const std::string& path) {
    grv.file_names.current_file = path;
    grv.format_codes.current_format = shell::kFormatXY;
    files::load_data_file(grv);
    ASSERT_EQ(grv.file_status.read_ok, 1) << path;
  }
  void click(int kind, float X, float Y) { click_at(grv, kind, X, Y); }

  // The multicolumn file of every column of every plotted slot.
  std::string multicolumn_text(const std::string& name) {
    const std::string path = scratch.path() + name;
    answered(110, {"dialog \"Select X and Y columns to save:\" ok", "save \"*\" " + path,
                   "message \"The multicolumns\" ok"});
    return read_text(path);
  }
  // The questions for a wavelength that going to d asks, each answered; back to 2theta after.
  int wavelength_questions_in_d() {
    constexpr int kAnswers = 12;
    for (int k = 0; k < kAnswers; ++k)
      platform::queue_script_line("dialog \"Enter wavelength\" ok edit 2=1.5406");
    command(53);
    const int asked = kAnswers - static_cast<int>(platform::pending_script_entries());
    platform::kit_script().reset();
    EXPECT_EQ(grv.pattern_counters.x_space, 3);
    command(51);
    return asked;
  }
  // What a session shows of each slot: title, points, extrema and drawing options.
  std::vector<std::string> slots_shown() {
    std::vector<std::string> slots;
    const shell::pattern_counters_record& c = grv.pattern_counters;
    for (int j = 1; j <= c.pattern_count + c.extra_curves; ++j) {
      const bool prf = grv.reflection_state.prf_loaded != 0 && j <= shell::kPrfCurves;
      const bool tvx = !prf && grv.reflection_state.tvx_loaded != 0 && j <= shell::kTvxCurves;
      std::ostringstream v;
      v << grv.Titre_fichier[j] << " | extrema " << grv.Xmin[j] << ' ' << grv.Xmax[j] << ' '
        << grv.Ymin[j] << ' ' << grv.Ymax[j] << " | options "
        << (prf ? grv.PRF_pattern_color[j] : tvx ? grv.TVX_pattern_color[j] : grv.pattern_color[j])
        << ' ' << (prf ? grv.PRF_marker_type[j] : tvx ? grv.TVX_marker_type[j] : grv.marker_type[j])
        << ' ' << (prf ? grv.PRF_marker_size[j] : tvx ? grv.TVX_marker_size[j] : grv.marker_size[j])
        << ' ' << grv.trace_pattern[j] << " | " << grv.nombre_de_points[j] << " points:";
      for (int i = 1; i <= grv.nombre_de_points[j]; ++i) v << ' ' << grv.X(i, j) << ',' << grv.Y(i, j);
      slots.push_back(v.str().substr(0, 400));
    }
    return slots;
  }
  // The name of the file of the first pattern.
  std::string first_file() {
    return std::filesystem::path(grv.Nom_fichier[1]).filename().string();
  }
};

TEST_F(PlotFileCommands, APlotSavedAndOpenedAgainDrawsTheSameDisplayList) {
  start();
  const std::string data = scratch.path() + "data/", plots = scratch.path() + "plots/";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(plots);
  write_text(data + "ni.xy", "10 100\n20 400\n30 250\n40 800\n50 300\n");
  write_text(data + "cu long name.xy", "15 50\n25 150\n35 600\n45 200\n");
  load(data + "ni.xy");
  load(data + "cu long name.xy");
  plot::redraw_plot(grv);
  answered(23, {"dialog \"Enter X and Y shift values:\" ok edit 2=0 edit 4=120"});
  answered(24, {"dialog \"Enter X and Y offset values:\" ok edit 2=0.5 edit 4=0"});
  grv.plot_legends.main_title = "Two patterns";
  grv.main_window.plot_background_color = 15790320;
  grv.marker_type[2] = 5;
  grv.marker_size[2] = 1.5f;
  grv.plot_frame.grid_y = 1;
  plot::redraw_plot(grv);
  const std::vector<plot::testing::call> before = plot::testing::calls_of(grv.main_window.window);
  ASSERT_GT(before.size(), 50u);
  EXPECT_EQ(grv.Y(1, 2), 170.0f) << "shifted by 120";
  EXPECT_EQ(grv.X(1, 1), 10.5f) << "offset by 0.5";

  answered(111, {"save \"Select a file name to save the plot:\" " + plots + "both.grv"});
  const std::string saved = read_text(plots + "both.grv");
  EXPECT_NE(saved.find("  ../data/ni.xy     1"), std::string::npos) << saved;
  EXPECT_NE(saved.find("  \"../data/cu long name.xy\"  1"), std::string::npos) << saved;
  EXPECT_EQ(grv.program_paths.working_folder, plots);

  // Something else on the screen, then the plot file again.
  load(data + "ni.xy");
  grv.main_window.plot_background_color = 0;
  plot::redraw_plot(grv);
  answered(13, {"open \"Select a template file:\" " + plots + "both.grv"});
  EXPECT_EQ(grv.pattern_counters.pattern_count, 2);
  EXPECT_EQ(grv.Y(1, 2), 170.0f) << "the shift of the plot file applied again";
  EXPECT_EQ(grv.main_window.plot_background_color, 15790320);
  EXPECT_TRUE(plot::testing::same_calls(before, plot::testing::calls_of(grv.main_window.window), 0));
}


// The points of every loaded slot.
std::vector<std::vector<std::pair<float, float>>> loaded_patterns(const shell::grv_def& grv) {
  std::vector<std::vector<std::pair<float, float>>> patterns;
  for (int j = 1; j <= grv.pattern_counters.pattern_count; ++j) {
    std::vector<std::pair<float, float>>& points = patterns.emplace_back();
    for (int i = 1; i <= grv.nombre_de_points[static_cast<std::size_t>(j)]; ++i)
      points.emplace_back(grv.X(i, j), grv.Y(i, j));
  }
  return patterns;
}

// Each kind of loaded pattern (times of flight from t = 0, a multi-column data file, a profile
// file, a fit result, a GSAS bank, a counter file) saved in a plot file and opened again gives
// back the same patterns, slot for slot, in the same data kind.
TEST_F(PlotFileCommands, EveryKindOfLoadedPatternComesBackFromItsPlotFile) {
  start();
  grv.routines.select_files_to_plot = [](shell::grv_def&) {};
  grv.routines.choose_gsas_data_kind = [](shell::grv_def& g) { g.reflection_state.cw_data = 1; };
  const auto fixture = [](const char* name) {
    return read_text(std::string(SUITE_SOURCE_DIR) + "/plotter/files/tests/fixtures/" + name);
  };
  struct kind {
    const char* name;
    int format;
    std::string text;
    int slots;
    bool time_of_flight = false;  // taken as times of flight in the X space dialog
  };
  const kind kinds[] = {
      // Times of flight from t = 0, which the file does not tell from 2theta: the plot file names
      // the data kind. The file was refused as constant wavelength data beside times of
      // flight.
      {"tof.xy", shell::kFormatXY, "0 50\n1000 60\n2000 70\n3000 65\n", 1, true},
      {"columns.dat", shell::kFormatXY, "10 100 200 300\n20 400 500 600\n30 250 260 270\n", 3},
      {"job.prf", shell::kFormatProfileFile, files::testing::compact_profile_file(), 4},
      {"fit.tvx", shell::kFormatFitResult, fixture("format12.tvx"), 5},
      {"bank.gsa", shell::kFormatGsas, fixture("format13.gsa"), 1},
      {"counters.mcd", shell::kFormatCounterFile, fixture("format14.mcd"), 70},
  };
  for (const kind& k : kinds) {
    SCOPED_TRACE(k.name);
    shell::reset_session(grv);
    write_text(scratch.path() + k.name, k.text);
    grv.file_names.current_file = scratch.path() + k.name;
    grv.format_codes.current_format = k.format;
    files::load_data_file(grv);
    ASSERT_EQ(grv.file_status.read_ok, 1);
    plot::redraw_plot(grv);
    if (k.time_of_flight) answered(51, {"dialog \"Select the X data space:\" ok check 2=1"});
    const auto before = loaded_patterns(grv);
    const shell::reflection_state_record kind_before = grv.reflection_state;
    ASSERT_EQ(before.size(), static_cast<std::size_t>(k.slots));
    const std::string plot = scratch.path() + k.name + ".grv";
    answered(111, {"save \"Select a file name to save the plot:\" " + plot});
    shell::reset_session(grv);
    answered(13, {"open \"Select a template file:\" " + plot});
    EXPECT_EQ(loaded_patterns(grv), before) << read_text(plot);
    EXPECT_EQ(grv.reflection_state.tof_data, kind_before.tof_data);
  }
}

// A plot saved (111) and opened again (13) shows what was saved: the same slots, points, extrema
// and options, the same multicolumn file, the same questions for a wavelength in d, and saved
// again the same plot file. After a fit set up with the mouse the plot file named four unrelated
// files, and opening it said "! Erroneous format: NPTS = 1 !" (its one peak) and drew nothing; a
// sum or a derivative was listed as "" of format 0 ("! Unknown data format: 0 !"); the peaks of
// the automatic search came back as a pattern of their own from "peak.aps", so that d asked for a
// wavelength twice. The fits of the peak list and of a .PIK file and a profile file came back
// right already. A pattern that a command changed in place came back as its file gives it: the
// counts multiplied by 2 as read (Ymax 7239.6 back to 3619.8), a fitted peak removed there again,
// a pattern left out of an offset or loaded after one moved by it, a profile file shifted in d
// shifted again in 2theta, and a profile file's difference curve and ticks laid out for the
// window saved instead of the one they were drawn for (after a zoom, a focus or a reload); such
// a pattern stays the pattern of its file, with the curves made on it.
TEST_F(PlotFileCommands, APlotFileOpensWithWhatWasSaved) {
  struct session {
    const char* name;
    std::function<void()> make;
  };
  const session sessions[] = {
      {"a fit set up with the mouse",
       [&] {
         fit_one_peak_with_the_mouse();
         ASSERT_EQ(grv.analysis_state.fit_started, 1);
       }},
      {"a sum", [&] {
         load_pattern_text(grv, scratch.path() + "second.xy", two_peak_pattern_text(1, 0.5));
         command(61);
         ASSERT_EQ(grv.pattern_counters.extra_curves, 1);
       }},
      {"a derivative", [&] {
         command(65);
         ASSERT_EQ(grv.pattern_counters.extra_curves, 1);
       }},
      {"the search's peaks", [&] { search_two_peaks(); }},
      {"background points and the search's peaks", [&] {
         answered(43, {"dialog \"\" ok"});
         search_two_peaks();
         ASSERT_EQ(grv.pattern_counters.pattern_count, 3);
       }},
      {"points picked", [&] {
         command(46);
         for (const float X : {30.0f, 30.75f}) click(platform::kMouseLeftClick, X, 1000);
         click(platform::kMouseRightClick, 31, 500);
         ASSERT_EQ(grv.pattern_counters.extra_curves, 1);
       }},
      {"a fit of the search's peaks", [&] {
         search_two_peaks();
         answered(69, {"dialog \"Select your diffractometer\" ok check 3=1"});
         ASSERT_EQ(grv.reflection_state.tvx_loaded, 1);
       }},
      {"a profile file", [&] {
         write_text(scratch.path() + "job.prf", files::testing::compact_profile_file());
         answered(11, {"dialog \"Format of the data file\" ok check 13=1",
                       "open \"Select a data file:\" " + scratch.path() + "job.prf"});
         ASSERT_EQ(grv.reflection_state.prf_loaded, 1);
       }},
      {"a pattern multiplied", [&] {
         answered(64, {"dialog \"X multiplying\" ok edit 2=1 edit 4=2"});
         ASSERT_GT(grv.Ymax[1], 6000);
       }},
      {"the search's peaks with their pattern multiplied", [&] {
         search_two_peaks();
         answered(64, {"dialog \"X multiplying\" ok edit 2=1.01 edit 4=2",
                       "dialog \"X multiplying\" ok edit 2=1.01 edit 4=2"});
       }},
      {"a peak of a fit removed", [&] {
         search_two_peaks();
         answered(69, {"dialog \"Select your diffractometer\" ok check 3=1"});
         ASSERT_EQ(grv.nombre_de_points[5], 2);
         command(412);
         click(platform::kMouseLeftClick, grv.X(1, 5), 1000);
         click(platform::kMouseRightClick, 31, 500);
         ASSERT_EQ(grv.nombre_de_points[5], 1);
       }},
      {"an offset while the second pattern was hidden", [&] {
         load_pattern_text(grv, scratch.path() + "second.xy", two_peak_pattern_text(1, 0.5));
         answered(14, {"dialog \"Select files to plot\" ok check 2=0"});
         answered(24, {"dialog \"Enter X and Y offset values:\" ok edit 2=0 edit 4=50"});
         answered(14, {"dialog \"Select files to plot\" ok check 2=1"});
       }},
      {"a pattern loaded after an offset", [&] {
         answered(24, {"dialog \"Enter X and Y offset values:\" ok edit 2=0.1 edit 4=50"});
         load_pattern_text(grv, scratch.path() + "second.xy", two_peak_pattern_text(1, 0.5));
       }},
      {"a profile file shifted in d", [&] {
         write_text(scratch.path() + "job.prf", files::testing::compact_profile_file());
         answered(11, {"dialog \"Format of the data file\" ok check 13=1",
                       "open \"Select a data file:\" " + scratch.path() + "job.prf"});
         command(53);
         answered(23, {"dialog \"Enter X and Y shift values:\" ok edit 2=0.001 edit 4=0"});
         command(51);
       }},
      {"a profile file shifted and focused", [&] {
         write_text(scratch.path() + "job.prf", files::testing::compact_profile_file());
         answered(11, {"dialog \"Format of the data file\" ok check 13=1",
                       "open \"Select a data file:\" " + scratch.path() + "job.prf"});
         answered(23, {"dialog \"Enter X and Y shift values:\" ok edit 2=0 edit 4=100"});
         answered(21, {"dialog \"Select X plot extrema:\" ok edit 2=20.0 edit 4=20.3"});
       }},
      {"a profile file zoomed", [&] {
         write_text(scratch.path() + "job.prf", files::testing::compact_profile_file());
         answered(11, {"dialog \"Format of the data file\" ok check 13=1",
                       "open \"Select a data file:\" " + scratch.path() + "job.prf"});
         answered(22, {"dialog \"Select plot extrema:\" ok edit 2=20.15 edit 4=20.45"});
       }},
      {"a profile file reloaded after a shift", [&] {
         write_text(scratch.path() + "job.prf", files::testing::compact_profile_file());
         answered(11, {"dialog \"Format of the data file\" ok check 13=1",
                       "open \"Select a data file:\" " + scratch.path() + "job.prf"});
         answered(23, {"dialog \"Enter X and Y shift values:\" ok edit 2=0 edit 4=100"});
         command(73);
       }},
      {"a pattern multiplied, then a fit that found no point", [&] {
         // The fit reads the file again, whose abscissae lie below the range picked.
         answered(64, {"dialog \"X multiplying\" ok edit 2=2 edit 4=1"});
         plot::redraw_plot(grv);
         command(69);
         for (const auto& [X, Y] : {std::pair{60.8f, 100.0f}, std::pair{62.2f, 100.0f},
                                    std::pair{61.5f, 3400.0f}, std::pair{61.72f, 1700.0f}})
           click(platform::kMouseLeftClick, X, Y);
         platform::queue_script_line(
             "dialog \"Starting parameters for profile fitting\" ok check 14=1 check 17=1");
         platform::queue_script_line("message \"No data point in the range\" ok");
         click(platform::kMouseRightClick, 62, 500);
         EXPECT_EQ(platform::pending_script_entries(), 0u);
         ASSERT_EQ(grv.X(1, 1), 58.0f);
       }},
  };
  start();
  for (const session& s : sessions) {
    SCOPED_TRACE(s.name);
    command(18);
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
    s.make();
    plot::redraw_plot(grv);
    const std::string plot = scratch.path() + "plots/saved.grv";
    std::filesystem::create_directories(scratch.path() + "plots");
    answered(111, {"save \"Select a file name to save the plot:\" " + plot});
    const std::string saved = read_text(plot);
    const std::vector<std::string> before = slots_shown();
    const std::string file = first_file();
    const std::string columns = multicolumn_text("before.xyn");
    const int questions = wavelength_questions_in_d();

    command(18);
    answered(13, {"open \"Select a template file:\" " + plot});
    EXPECT_EQ(slots_shown(), before) << saved;
    EXPECT_EQ(first_file(), file);
    EXPECT_TRUE(multicolumn_text("after.xyn") == columns) << "the multicolumn file differs";
    answered(111, {"save \"Select a file name to save the plot:\" " + scratch.path() +
                   "plots/again.grv"});
    EXPECT_EQ(read_text(scratch.path() + "plots/again.grv"), saved);
    EXPECT_EQ(wavelength_questions_in_d(), questions);
  }
}

// What a plot file keeps of a slot is told by what the slot holds: a data file as read is
// loaded again, whatever its name; a curve made in the session keeps its points, made on its
// pattern's row; a data file changed in place is loaded and keeps its points, made on its own
// row. Opened again, each slot shows what was saved and, saved again, gives the same file. A
// user's data file named peaks.xy (the name of a fit's peak positions) was kept as a curve, its
// points stored in place of its name; a peak added to a fit result's fitted peaks was lost (3
// points saved, 2 reopened) while a removed one was kept.
TEST_F(PlotFileCommands, APlotFileKeepsWhatEachSlotHolds) {
  struct row {
    const char* name;
    const char* file;  // the data file loaded first
    std::function<void()> make;
    std::vector<std::string> kept;  // "row made on row" of each curve stored with its points
  };
  const row rows[] = {
      {"a data file as read", "pattern.xy", [] {}, {}},
      {"a data file named peaks.xy", "peaks.xy", [] {}, {}},
      {"a curve made in the session", "pattern.xy",
       [&] {
         command(65);
         ASSERT_EQ(grv.pattern_counters.extra_curves, 1);
       },
       {"2 made on 1"}},
      {"a data file changed in place", "pattern.xy",
       [&] { answered(64, {"dialog \"X multiplying\" ok edit 2=1 edit 4=2"}); },
       {"1 made on 1"}},
      {"a peak added to a fit result's peaks", "pattern.xy",
       [&] {
         write_text(scratch.path() + "fit.tvx",
                    read_text(std::string(SUITE_SOURCE_DIR) +
                              "/plotter/files/tests/fixtures/format12.tvx"));
         answered(11, {"dialog \"Format of the data file\" ok check 14=1",
                       "open \"Select a data file:\" " + scratch.path() + "fit.tvx"});
         ASSERT_EQ(grv.reflection_state.tvx_loaded, 1);
         ASSERT_EQ(grv.nombre_de_points[5], 2);
         command(411);
         click(platform::kMouseLeftClick, 20.2f, 200);
         click(platform::kMouseRightClick, 20.2f, 200);
         ASSERT_EQ(grv.nombre_de_points[5], 3);
       },
       {"5 made on 5"}},
  };
  const auto kept_in = [](const std::string& text) {
    std::vector<std::string> kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with(" Curve (row, made on row, points):")) continue;
      std::istringstream values(line.substr(line.find(':') + 1));
      int row = 0, made_on = 0;
      values >> row >> made_on;
      kept.push_back(std::to_string(row) + " made on " + std::to_string(made_on));
    }
    return kept;
  };
  start();
  std::filesystem::create_directories(scratch.path() + "plots");
  const std::string plot = scratch.path() + "plots/kept.grv";
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    command(18);
    load_two_peak_pattern(grv, scratch.path() + r.file);
    r.make();
    plot::redraw_plot(grv);
    answered(111, {"save \"Select a file name to save the plot:\" " + plot});
    const std::string saved = read_text(plot);
    EXPECT_EQ(kept_in(saved), r.kept) << saved;
    const std::vector<std::string> before = slots_shown();
    const std::string file = first_file();

    command(18);
    answered(13, {"open \"Select a template file:\" " + plot});
    EXPECT_EQ(first_file(), file);
    EXPECT_EQ(slots_shown(), before) << saved;
    answered(111, {"save \"Select a file name to save the plot:\" " + plot});
    EXPECT_EQ(read_text(plot), saved);
  }
}

// A plot drawn in the reverse order lists its patterns last to first, and opened again each
// takes the slot of its row. The shifts are applied again by slot: each pattern is kept with the
// points it showed. Opened again, the second pattern came back in slot 1 without its shift, and
// the first one in slot 2 shifted by it.
TEST_F(PlotFileCommands, APatternKeepsItsShiftWhenThePlotOrderIsReversed) {
  start();
  load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
  load_pattern_text(grv, scratch.path() + "second.xy", two_peak_pattern_text(1, 0.5));
  command(27);
  answered(23, {"dialog \"Enter X and Y shift values:\" ok edit 2=0 edit 4=500"});
  ASSERT_EQ(grv.plot_options.order_step, -1);
  const auto points_by_file = [&] {
    std::map<std::string, std::vector<std::pair<float, float>>> points;
    const std::vector<std::vector<std::pair<float, float>>> patterns = loaded_patterns(grv);
    for (std::size_t j = 1; j <= patterns.size(); ++j)
      points[std::filesystem::path(grv.Nom_fichier[j]).filename().string()] = patterns[j - 1];
    return points;
  };
  const auto before = points_by_file();
  ASSERT_EQ(before.size(), 2u);
  answered(111,
           {"save \"Select a file name to save the plot:\" " + scratch.path() + "reversed.grv"});
  command(18);
  answered(13, {"open \"Select a template file:\" " + scratch.path() + "reversed.grv"});
  EXPECT_EQ(std::filesystem::path(grv.Nom_fichier[1]).filename(), "second.xy");
  EXPECT_TRUE(points_by_file() == before);
}

// A buffer file (12) loads every file it lists, each with every slot it fills; formats whose
// file fills the first slots (a profile file, a fit result, a counter file) may be listed alone,
// and a file of several columns too: otherwise the format or the file is refused and the session
// stays. Two profile files loaded the second into the first one's slots and showed its
// calculated curve under the second file's name; one profile file showed its observed curve
// alone.
TEST_F(PlotFileCommands, ABufferFileLoadsEveryFileItListsWithItsCurves) {
  const auto fixture = [](const char* name) {
    return read_text(std::string(SUITE_SOURCE_DIR) + "/plotter/files/tests/fixtures/" + name);
  };
  struct buffer {
    const char* name;
    std::vector<std::string> files;
    int format_item;  // of the format dialog
    std::vector<std::string> titles;  // of the slots
    std::string refusal;
  };
  const std::vector<std::string> kept = {"shown.xy"};  // the session before
  const buffer buffers[] = {
      {"two patterns", {"pattern.xy", "second.xy"}, 3, {"pattern.xy", "second.xy"}, ""},
      {"a profile file", {"job.prf"}, 13, {"Yobs", "Ycalc", "Yobs-Ycalc", "Bragg_position"}, ""},
      {"a fit result",
       {"fit.tvx"},
       14,
       {"Yobs", "Ycalc", "Yobs-Ycalc", "Background_points", "Bragg_position"},
       ""},
      {"a file of three columns", {"columns.dat"}, 3, {"column  2", "column  3", "column  4"}, ""},
      {"two profile files", {"job.prf", "job2.prf"}, 13, kept,
       "! A buffer file can list one file only of the format PRF files !"},
      {"two fit results", {"fit.tvx", "fit2.tvx"}, 14, kept,
       "! A buffer file can list one file only of the format TAVEX files !"},
      // Known once it is read, after the reset: the loading stops there, as at any file that
      // fails, and the session shown before stays.
      {"a pattern and a file of three columns", {"pattern.xy", "columns.dat"}, 3, {"shown.xy"},
       "columns.dat holds several intensity columns: a buffer file can list it alone !"},
  };
  start();
  grv.routines.select_files_to_plot = [](shell::grv_def&) {};
  write_text(scratch.path() + "pattern.xy", two_peak_pattern_text());
  write_text(scratch.path() + "second.xy", two_peak_pattern_text(1, 0.5));
  write_text(scratch.path() + "job.prf", files::testing::compact_profile_file());
  write_text(scratch.path() + "job2.prf", files::testing::compact_profile_file());
  write_text(scratch.path() + "fit.tvx", fixture("format12.tvx"));
  write_text(scratch.path() + "fit2.tvx", fixture("format12.tvx"));
  write_text(scratch.path() + "columns.dat", "10 100 200 300\n20 400 500 600\n30 250 260 270\n");
  for (const buffer& b : buffers) {
    SCOPED_TRACE(b.name);
    command(18);
    load_two_peak_pattern(grv, scratch.path() + "shown.xy");
    std::string list;
    for (const std::string& file : b.files) list += file + "\n";
    write_text(scratch.path() + "list.buf", list);
    std::vector<std::string> answers = {
        "open \"Select a buffer file:\" " + scratch.path() + "list.buf",
        "dialog \"Format of the data file\" ok check " + std::to_string(b.format_item) + "=1"};
    if (!b.refusal.empty()) answers.push_back("message \"" + b.refusal + "\" ok");
    for (const std::string& line : answers) platform::queue_script_line(line);
    command(12);
    EXPECT_EQ(platform::pending_script_entries(), 0u);
    const shell::pattern_counters_record& c = grv.pattern_counters;
    std::vector<std::string> titles;
    for (int j = 1; j <= c.pattern_count; ++j) titles.push_back(grv.Titre_fichier[j]);
    EXPECT_EQ(titles, b.titles);
    if (!titles.empty()) {
      EXPECT_EQ(c.current_pattern, 1);
    }
    for (int j = 1; j <= c.pattern_count; ++j)
      EXPECT_GT(grv.Xmax[j], grv.Xmin[j]) << "slot " << j << " drawn";
  }
}

// After a buffer file or a plot file the first pattern is the current one, as when the files
// are opened one by one: DICVOL in d writes the input file of that pattern with its wavelength.
// It wrote a file named ".dic" for no pattern ("! DATA FILE: " blank, "INSTRM: 0") with the
// default wavelength over d of the wavelength given.
TEST_F(PlotFileCommands, DicvolAfterABufferOrAPlotFileWritesTheFileOfTheFirstPattern) {
  start();
  write_text(scratch.path() + "pattern.xy", two_peak_pattern_text());
  write_text(scratch.path() + "second.xy", two_peak_pattern_text(1, 0.5));
  write_text(scratch.path() + "both.buf", "pattern.xy\nsecond.xy\n");
  for (const std::string opened : {"a buffer file", "a plot file"}) {
    SCOPED_TRACE(opened);
    command(18);
    std::filesystem::remove(scratch.path() + "pattern.dic");
    if (opened == "a buffer file") {
      answered(12, {"open \"Select a buffer file:\" " + scratch.path() + "both.buf",
                    "dialog \"Format of the data file\" ok"});
    } else {
      load(scratch.path() + "pattern.xy");
      load(scratch.path() + "second.xy");
      plot::redraw_plot(grv);
      answered(111, {"save \"*\" " + scratch.path() + "both.grv"});
      command(18);
      answered(13, {"open \"*\" " + scratch.path() + "both.grv"});
    }
    ASSERT_EQ(grv.pattern_counters.pattern_count, 2);
    answered(53, {"dialog \"Enter wavelength\" ok edit 2=1.5406",
                  "dialog \"Enter wavelength\" ok edit 2=1.5406"});
    ASSERT_EQ(grv.pattern_counters.x_space, 3);
    command(46);
    const float d = grv.X(300, 1);  // about 30.5 degrees
    const float y = (grv.plot_frame.y_first + grv.plot_frame.y_last) / 2;
    click(platform::kMouseLeftClick, d, y);
    click(platform::kMouseRightClick, d, y);
    answered(48, {"dialog \"Input parameters for DICVOL\" ok",
                  "message \"pattern.dic file has been created\" ok"});
    const std::vector<std::string> lines =
        platform::split_lines(read_text(scratch.path() + "pattern.dic"));
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "! DATA FILE: pattern.xy");
    EXPECT_EQ(lines[1], "! INSTRM: 10");
    EXPECT_EQ(lines[5].substr(0, 9), "  1.54060");
    EXPECT_FALSE(std::filesystem::exists(scratch.path() + ".dic"));
  }
}

}  // namespace
}  // namespace plotter::app::testing
