// A plot saved in a plot file and read back into a fresh program draws the same picture: the
// same display list, call for call. The data files are loaded as the open command loads them,
// into the slots that the file lists, here by a stand-in that gives each slot the points of the
// file it names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/testing.h"
#include "plotter/files/plot_file.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/tests/plot_testing.h"
#include "plotter/shell/start_up.h"

namespace plotter::plot {
namespace {

using namespace plotter::plot::testing;

struct data_file {
  std::vector<float> x, y;
};

class PlotFileRoundTrip : public PlotTest {
 protected:
  // A pattern of a data file in the scratch folder, with its options.
  void add_file(const std::string& name, const pattern& p) {
    const int j = add_pattern(grv, p);
    grv.Nom_fichier[j] = scratch.path() + name;
    grv.Format_fichier[j] = shell::kFormatXY;
    files[scratch.path() + name] = {p.x, p.y};
  }

  // What the open command does with a plot file, the loading of each listed file done by the
  // stand-in: a fresh program's state, the file read, the slots filled, the main title, the
  // redraw.
  void open_in_fresh_program(grv_def& fresh, const std::string& path) {
    shell::testing::start_up(fresh);
    platform::WindowOptions o;
    o.title = "Graventa reloaded";
    o.width = 800 / 1280.0;
    o.height = 600 / 1024.0;
    fresh.main_window.window = platform::create_window(o);
    fresh.file_names.current_file = path;
    files::read_plot_file(fresh);
    ASSERT_EQ(fresh.file_status.read_ok, 1);
    fresh.analysis_state.extrema_flag = 1;
    for (int k = 1; k <= fresh.pattern_counters.files_read; ++k) {
      const auto it = files.find(fresh.Nom_fichier[k]);
      ASSERT_NE(it, files.end()) << "slot " << k << " names " << fresh.Nom_fichier[k];
      ASSERT_EQ(fresh.Format_fichier[k], shell::kFormatXY);
      fresh.nombre_de_points[k] = static_cast<int>(it->second.x.size());
      for (std::size_t i = 0; i < it->second.x.size(); ++i) {
        fresh.X(static_cast<int>(i) + 1, k) = it->second.x[i];
        fresh.Y(static_cast<int>(i) + 1, k) = it->second.y[i];
      }
      fresh.trace_pattern[k] = 1;
    }
    fresh.pattern_counters.pattern_count = fresh.pattern_counters.files_read;
    fresh.pattern_counters.current_pattern = 1;
    if (!fresh.plot_legends.held_main_title.empty())
      fresh.plot_legends.main_title = fresh.plot_legends.held_main_title;
    fresh.analysis_state.extrema_flag = 0;
    redraw_plot(fresh);
  }

  platform::testing::ScratchFolder scratch;
  std::map<std::string, data_file> files;
};

TEST_F(PlotFileRoundTrip, TheReloadedPlotDrawsTheSameDisplayList) {
  // A plot with every option that the file carries away from its defaults.
  grv.reflection_state.cw_data = 1;
  grv.pattern_counters.x_space = 1;
  grv.plot_legends.main_title = "Nickel and copper";
  grv.plot_legends.x_legend = "2 Theta (deg.)";
  grv.plot_legends.y_legend = "Counts";
  add_file("ni.dat", {{10, 20, 30, 40, 50}, {100, 400, 250, 800, 300}, "ni.dat", 255, 1, 2.5f, 1, 2});
  add_file("cu.dat", {{15, 25, 35, 45}, {50, 150, 600, 200}, "cu.dat", 16711680, 5, 1, 4, 1});
  grv.plot_frame.grid_x = 1;
  grv.plot_frame.x_graduations_auto = 0;
  grv.plot_frame.nb_x_graduations = 8;
  grv.plot_options.write_negative_graduations = 0;
  grv.plot_options.hidden_parts_shown = 0;
  grv.plot_frame.frame_width = 0.6f;
  grv.plot_frame.frame_left = 0.5f - 0.6f / 2;  // as the frame-width dialog sets it
  grv.plot_frame.frame_right = 0.5f + 0.6f / 2;
  grv.main_window.plot_background_color = 15790320;
  grv.main_window.frame_color = 8421504;
  for (int k = 1; k <= 5; ++k) grv.plot_options.text_colors[k] = 40000 * k;
  redraw_plot(grv);
  const std::vector<call> before = calls_of(grv.main_window.window);

  platform::queue_script_line("save \"*\" " + scratch.path() + "plot.grv");
  files::write_plot_file(grv);
  ASSERT_TRUE(platform::file_exists(scratch.path() + "plot.grv"));

  grv_def fresh;
  open_in_fresh_program(fresh, scratch.path() + "plot.grv");
  EXPECT_TRUE(same_calls(before, calls_of(fresh.main_window.window), 0));
}

}  // namespace
}  // namespace plotter::plot
