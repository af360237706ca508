// The peak search and the fit of its peak list through the program's commands in the windowed
// kit (Qt offscreen): the dialogs answered through their widgets, the peaks drawn as red sticks,
// the fit result loaded into the plot, and screenshots of the main window and the results
// windows to look at.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <string>

#include "platform/kit.h"
#include "platform/qt/kit_qt.h"
#include "plotter/analysis/tests/windowed/modal_answers.h"
#include "plotter/app/tests/app_testing.h"

namespace plotter::app {
namespace {

using analysis::testing::expect_message;
using analysis::testing::fill;

class ProfileFitQt : public analysis::testing::WindowedTest<testing::ProgramTest> {
 protected:
  // Saves the window as it shows now (in KIT_SCREENSHOT_DIR when set, else the scratch folder).
  QImage screenshot(platform::Window window, const std::string& name) {
    QCoreApplication::processEvents();
    const QPixmap picture = platform::qt_widget(window)->grab();
    const std::string dir =
        platform::get_environment("KIT_SCREENSHOT_DIR").value_or(scratch.path() + "screenshots");
    std::filesystem::create_directories(dir);
    picture.save(QString::fromStdString(dir + "/" + name + ".png"));
    return picture.toImage();
  }
  // Pixels of a strong red (the lines are smoothed at their edges).
  static int red_pixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        count += c.red() > 200 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
      }
    return count;
  }
};

TEST_F(ProfileFitQt, ThePeakSearchThenTheFitOfItsPeakList) {
  start();
  testing::load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
  const int red_before = red_pixels(screenshot(grv.main_window.window, "fit 1 pattern"));

  answers->add(fill("fit 2 peak search options", {{2, "0.5"}, {6, "0.3"}}));
  answers->add(expect_message("2 peaks have been found"));
  command(41);
  ASSERT_EQ(grv.analysis_state.nb_peaks, 2);
  EXPECT_GT(red_pixels(screenshot(grv.main_window.window, "fit 3 peaks found")), red_before + 200)
      << "the peaks as red sticks";
  ASSERT_NE(grv.text_windows.peak_search_window, 0);
  screenshot(grv.text_windows.peak_search_window, "fit 4 peak search results");

  answers->add(fill("fit 5 diffractometer", {}, {{3, 1}}));  // the synchrotron
  answers->add(expect_message("Convergence Reached"));
  command(69);
  EXPECT_EQ(grv.Diffractometer[1], 2);
  EXPECT_EQ(grv.reflection_state.tvx_loaded, 1);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 5);
  screenshot(grv.main_window.window, "fit 6 result loaded");
  ASSERT_NE(grv.plot_options.fit_job_window, 0);
  screenshot(grv.plot_options.fit_job_window, "fit 7 job window");
}

}  // namespace
}  // namespace plotter::app
