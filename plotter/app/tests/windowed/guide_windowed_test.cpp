// The guides that Help Files shows beside the program's dialogs, in the windowed kit (Qt
// offscreen): each can be scrolled while its dialog is open, as a user's click on its scroll bar
// comes through the window system. With KIT_SCREENSHOT_DIR set, the screen with the guide beside
// each dialog is saved there.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/kit.h"
#include "platform/qt/kit_qt.h"
#include "plotter/analysis/indexing_input.h"
#include "plotter/analysis/tests/windowed/modal_answers.h"
#include "plotter/app/tests/app_testing.h"
#include "plotter/plot/analysis_dialogs.h"
#include "plotter/plot/format_dialogs.h"

namespace plotter::app {
namespace {

using GuidesQt = analysis::testing::WindowedTest<testing::ProgramTest>;

// The data-format and peak-search dialogs with their sections of graventa.ins, DICVOL's with its
// guide; a click near the lower end of the guide's scroll bar while the dialog is open.
TEST_F(GuidesQt, TheGuideShownWithADialogScrollsWhileTheDialogIsOpen) {
  start();
  std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR) + "/plotter/app/graventa.ins",
                             folder + "graventa.ins");
  std::ofstream dicvol(folder + "dicvol.ins");
  for (int line = 1; line <= 150; ++line) dicvol << " DICVOL guide, line " << line << "\n";
  dicvol.close();
  grv.pattern_counters.help_switch = 1;
  grv.peak_position = {0, 10.5f, 21.25f, 30.125f};
  grv.peak_intensity = {0, 1000, 500.5f, 250.25f};
  grv.peak_background = {0, 10, 12, 14};
  grv.analysis_state.nb_peaks = 3;
  const struct {
    const char* dialog;
    platform::Window shell::text_windows_record::*guide;
    std::function<void()> run;
  } cases[] = {
      {"data format", &shell::text_windows_record::guide_window,
       [&] {
         platform::FileFilter filter;
         plot::choose_data_format(grv, filter);
       }},
      {"peak search", &shell::text_windows_record::guide_window, [&] { plot::set_peak_search_options(grv); }},
      {"DICVOL", &shell::text_windows_record::dicvol_guide_window, [&] { analysis::write_dicvol_input(grv); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    int moved = -1;
    answers->add([&](QWidget* box) {
      const platform::Window guide = grv.text_windows.*c.guide;
      ASSERT_TRUE(platform::window_is_open(guide));
      QWidget* top = platform::qt_widget(guide);
      QScrollBar* bar = top->findChild<QPlainTextEdit*>()->verticalScrollBar();
      ASSERT_GT(bar->maximum(), bar->value()) << "the guide is longer than its window";
      const int before = bar->value();
      QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                        bar->mapTo(top, QPoint(bar->width() / 2, bar->height() - 3)));
      moved = bar->value() - before;
      if (const auto dir = platform::get_environment("KIT_SCREENSHOT_DIR")) {
        // The screen as it shows the main window, the guide and the dialog over them.
        QImage screen(QGuiApplication::primaryScreen()->size(), QImage::Format_RGB32);
        screen.fill(Qt::darkGray);
        QPainter painter(&screen);
        for (QWidget* window : {platform::qt_widget(grv.main_window.window), top, box})
          painter.drawPixmap(window->mapToGlobal(QPoint(0, 0)), window->grab());
        painter.end();
        screen.save(QString::fromStdString(*dir + "/guide beside the " + c.dialog + " dialog.png"));
      }
      static_cast<QDialog*>(box)->reject();
    });
    c.run();
    EXPECT_TRUE(answers->done());
    EXPECT_GT(moved, 0);
  }
}

}  // namespace
}  // namespace plotter::app
