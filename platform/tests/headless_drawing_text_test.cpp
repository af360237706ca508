// The headless backend shows the text of a finished drawing on standard output: texts of one
// height on one line at their horizontal places, once per change of the text.
#include <gtest/gtest.h>

#include <string>

#include "platform/kit.h"

namespace {

class HeadlessDrawingText : public ::testing::Test {
 protected:
  void SetUp() override { kit::use_headless_backend(); }

  static kit::Window window(const std::string& title) {
    kit::WindowOptions options;
    options.title = title;
    return kit::create_window(options);
  }

  // Standard output while `draw` runs.
  template <typename Draw>
  static std::string output_of(Draw draw) {
    ::testing::internal::CaptureStdout();
    draw();
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(HeadlessDrawingText, TextsOfOneHeightShareALineAtTheirColumns) {
  const kit::Window table = window("Table");
  const std::string out = output_of([&] {
    const kit::Paint paint = kit::START_AUTOPAINT(table);
    kit::DRAW_LINE(paint, 1.0, 1.0, std::pair{0.0, 0.0});
    // Written out of order: rows go from the top down, texts from left to right.
    kit::WRITE_TEXT(paint, "He", 0.9, 0.1);
    kit::WRITE_TEXT(paint, "Li", 0.05, 0.2);
    kit::WRITE_TEXT(paint, "H", 0.05, 0.1);
    kit::WRITE_TEXT(paint, "   ", 0.0, 0.15);        // a blank line stays a line
    kit::WRITE_TEXT(paint, "Beryllium", 0.05, 0.2);  // would overlap: follows after one blank
    kit::WRITE_TEXT(paint, "x", 1.5, 0.3);           // outside the window: at the right edge
    kit::END_AUTOPAINT(paint);
  });
  EXPECT_EQ(out, "[Table]\n"
                 "    H" + std::string(67, ' ') + "He\n"
                 "\n"
                 "    Li Beryllium\n" +
                 std::string(80, ' ') + "x\n");
}

TEST_F(HeadlessDrawingText, ShownOncePerChangeAndOnlyForShownWindows) {
  const kit::Window details = window("");
  const auto draw = [&](const std::string& text) {
    const kit::Paint paint = kit::START_AUTOPAINT(details);
    kit::WRITE_TEXT(paint, text, 0.0, 0.0);
    kit::END_AUTOPAINT(paint);
  };
  EXPECT_EQ(output_of([&] { draw("=> Fe"); }), "[window 1]\n=> Fe\n");
  EXPECT_EQ(output_of([&] {
              draw("=> Fe");  // the same text again
              kit::update_status_bar(details, 1, "moved");
              kit::redraw_window(details);
            }),
            "");
  EXPECT_EQ(output_of([&] { draw("=> Co"); }), "[window 1]\n=> Co\n");

  const kit::Window lines_only = window("Plot");
  EXPECT_EQ(output_of([&] {
              const kit::Paint paint = kit::START_AUTOPAINT(lines_only);
              kit::DRAW_RECTANGLE(paint, 0.1, 0.1, 0.9, 0.9);
              kit::END_AUTOPAINT(paint);
              // A print job's page is not a window on the screen.
              kit::queue_script_line("print \"Print\" ok");
              const kit::Paint page = kit::start_print_job("Print");
              kit::WRITE_TEXT(page, "printed", 0.1, 0.1);
              kit::END_PRINT(page);
            }),
            "");

  kit::set_scroll_echo(false);  // tests silence the terminal
  EXPECT_EQ(output_of([&] { draw("=> Ni"); }), "");
}

}  // namespace
