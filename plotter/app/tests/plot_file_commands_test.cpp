// The plot file through the program's commands: two data files loaded, shifted and dressed, the
// plot saved (command 111), something else loaded, and the plot file opened again (command 13),
// which loads the listed files with the loader and draws the same display list, call for call.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "common/fixed_format.h"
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

// Each kind of loaded pattern (a multi-column data file, a profile file, a fit result, a GSAS
// bank, a counter file) saved in a plot file and opened again gives back the same patterns,
// slot for slot.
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
  };
  const kind kinds[] = {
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
    const auto before = loaded_patterns(grv);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(k.slots));
    const std::string plot = scratch.path() + k.name + ".grv";
    answered(111, {"save \"Select a file name to save the plot:\" " + plot});
    shell::reset_session(grv);
    answered(13, {"open \"Select a template file:\" " + plot});
    EXPECT_EQ(loaded_patterns(grv), before) << read_text(plot);
  }
}

}  // namespace
}  // namespace plotter::app::testing
