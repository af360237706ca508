// The main window in the windowed kit (Qt offscreen): its ten menus, the toolbar with its groups
// hidden and shown, the status bar, and a screenshot to look at; the colour choosers of the
// patterns' colours.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/kit_qt.h"
#include "platform/system.h"
#include "plotter/app/command_dispatcher.h"
#include "platform/testing.h"
#include "plotter/app/main_window.h"
#include "plotter/app/plotting_program.h"
#include "plotter/files/data_loader.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/menu_state.h"
#include "plotter/shell/start_up.h"

namespace plotter::app {
namespace {

class MainWindowQt : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_backend(platform::make_qt_backend());
    std::ofstream(scratch.path() + "graventa.set")
        << "! MAIN WINDOW POSITION AND SIZE:\n 0.1 0.1 0.7 0.6\n"
        << "! RUN PROGRAMS:\n  Veltrane = kaltrix ! refinement ! Windows version\n";
    platform::set_environment("GRAVENTA", scratch.path());
    shell::start_up_shared_state(grv);
    platform::unset_environment("GRAVENTA");
    create_main_window(grv);
  }
  void TearDown() override {
    grv.units.close_all();
    platform::use_headless_backend();
  }
  // Saves the window as it shows now (in KIT_SCREENSHOT_DIR when set, else the scratch folder).
  QImage screenshot(const std::string& name) {
    QCoreApplication::processEvents();  // the layout follows the buttons shown or hidden
    const QPixmap picture = platform::qt_widget(grv.main_window.window)->grab();
    const std::string dir =
        platform::get_environment("KIT_SCREENSHOT_DIR").value_or(scratch.path() + "screenshots");
    std::filesystem::create_directories(dir);
    picture.save(QString::fromStdString(dir + "/" + name + ".png"));
    return picture.toImage();
  }
  platform::testing::ScratchFolder scratch;
  shell::grv_def grv;
};

TEST_F(MainWindowQt, ShowsItsMenusToolbarAndStatusBar) {
  auto* top = qobject_cast<QMainWindow*>(platform::qt_widget(grv.main_window.window));
  ASSERT_NE(top, nullptr);
  QStringList menus;
  for (QAction* action : top->menuBar()->actions()) menus << action->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&Plot", "&Options", "Points &Selection", "&X space",
                                "&Calculations", "&PRF options", "&Text", "&External applications",
                                "&Help"}));
  QMenu* x_space = top->menuBar()->actions()[4]->menu();
  ASSERT_NE(x_space, nullptr);
  EXPECT_EQ(x_space->actions()[1]->text(), QString::fromUtf8("&Q (\u00c5-1)"))
      << "the Windows Western byte of \u00c5 shows as \u00c5";

  auto visible = [&](int button) {
    QAction* action = platform::qt_toolbar_action(grv.main_window.window, button);
    return action != nullptr && action->isVisible();
  };
  for (const int button : {1, 2, 4, 6, 7, 8, 9, 25, 26, 28}) EXPECT_TRUE(visible(button)) << button;
  for (const int button : {10, 21, 23, 30, 31, 33, 34}) EXPECT_FALSE(visible(button)) << button;
  EXPECT_TRUE(platform::qt_toolbar_action(grv.main_window.window, 1)->isEnabled())
      << "a button does not follow the greyed menu item";
  EXPECT_EQ(platform::qt_toolbar_action(grv.main_window.window, 26)->toolTip(),
            "Run kaltrix Rietveld program");
  // The offscreen platform cannot tell the lock keys: their items show nothing.
  EXPECT_EQ(platform::qt_status_label(grv.main_window.window, 3)->text(), "");
  EXPECT_EQ(platform::qt_status_label(grv.main_window.window, 4)->text(), "");

  const QImage start = screenshot("graventa main window");
  ASSERT_FALSE(start.isNull());
  // The title page's background: red 166, green 202, blue 240 (settings default).
  const QColor middle = start.pixelColor(start.width() / 10, start.height() / 2);
  EXPECT_EQ(middle, QColor(166, 202, 240));

  // As after loading one pattern: the navigation group and the profile-fit button appear.
  grv.pattern_counters.pattern_count = grv.pattern_counters.files_read = 1;
  grv.analysis_state.data_loaded = 1;
  shell::update_menu_state(grv);
  shell::toggle_navigation_buttons(grv);
  for (const int button : {10, 15, 21, 23}) EXPECT_TRUE(visible(button)) << button;
  EXPECT_TRUE(top->menuBar()->actions()[1]->menu()->actions()[0]->isEnabled()) << "Focus";
  screenshot("graventa main window after a load");
}

TEST_F(MainWindowQt, WhatsNewShowsTheSuitesNewsInItsWindow) {
  std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR) + "/plotter/app/graventa.new",
                             scratch.path() + "graventa.new");
  handle_menu_command(grv, 106, grv.main_window.window);
  const platform::Window news = grv.text_windows.whats_new_window;
  ASSERT_TRUE(platform::window_is_open(news));
  auto* text = platform::qt_widget(news)->findChild<QPlainTextEdit*>();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->toPlainText().contains("What's new in Graventa")) << text->toPlainText().toStdString();
}

// Options > Patterns Colors on a profile file: each curve's chooser opens at that curve's colour
// (the observed points red, the calculated curve black, the difference blue, the ticks green),
// so OK without a pick keeps every colour; the chooser for all curves opens at the first curve's.
TEST_F(MainWindowQt, PatternColoursOpenAtEachCurvesColour) {
  std::ofstream(scratch.path() + "job.prf") << " Two phases, compact layout\n"
                                               "3111   1.0000   0.0500\n"
                                               "  20.500  20.000 0.10000       8       0\n"
                                               "  2      6   1.54060   1.54440   0.05000   0.00000   0.00000\n"
                                               "    3    2    0    0\n"
                                               "   100.    120.    300.    180.    110.    105. \n"
                                               "    98.    125.    290.    185.    108.    104. \n"
                                               " 159482240 293699459 176259456 159547520 293634178\n"
                                               "  20.100  20.200  20.200  20.300  20.450\n"
                                               "       1\n"
                                               "   20.25   20.35\n";
  install_plotter_routines(grv);
  grv.file_names.current_file = scratch.path() + "job.prf";
  grv.format_codes.current_format = shell::kFormatProfileFile;
  files::load_data_file(grv);
  ASSERT_EQ(grv.file_status.read_ok, 1);
  ASSERT_EQ(grv.pattern_counters.pattern_count, 4);
  const std::vector<int> before(grv.PRF_pattern_color.begin() + 1, grv.PRF_pattern_color.begin() + 5);
  ASSERT_EQ(before, (std::vector<int>{platform::kRed, platform::kBlack, platform::kBlue, platform::kGreen}));

  // Answers every colour chooser that opens with OK, noting the colour it opened at.
  std::vector<QColor> opened_at;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    if (!chooser || chooser->property("answered").toBool()) return;
    chooser->setProperty("answered", true);
    opened_at.push_back(chooser->currentColor());
    chooser->accept();
  });
  answerer.start(5);
  platform::queue_script_line(R"(dialog "Select color" ok check 2=1)");  // one file, one color
  handle_menu_command(grv, 33, grv.main_window.window);
  EXPECT_EQ(opened_at, (std::vector<QColor>{Qt::red, Qt::black, Qt::blue, QColor(0, 128, 0)}));
  const std::vector<int> after(grv.PRF_pattern_color.begin() + 1, grv.PRF_pattern_color.begin() + 5);
  EXPECT_EQ(after, before) << "OK without a pick keeps each curve's colour";

  opened_at.clear();
  platform::queue_script_line(R"(dialog "Select color" ok)");  // the same color for all files
  handle_menu_command(grv, 33, grv.main_window.window);
  EXPECT_EQ(opened_at, std::vector<QColor>{Qt::red});
}

}  // namespace
}  // namespace plotter::app
