// The headless backend shows the text of a finished drawing on standard output: texts of one
// height on one line at their horizontal places, once per change of the text.
#include <gtest/gtest.h>

#include <string>

#include "platform/kit.h"

namespace {

class HeadlessDrawingText : public ::testing::Test {
 protected:
  void SetUp() override { platform::use_headless_backend(); }

  static platform::Window window(const std::string& title) {
    platform::WindowOptions options;
    options.title = title;
    return platform::create_window(options);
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
  const platform::Window table = window("Table");
  const std::string out = output_of([&] {
    const platform::Paint paint = platform::START_AUTOPAINT(table);
    platform::DRAW_LINE(paint, 1.0, 1.0, std::pair{0.0, 0.0});
    // Written out of order: rows go from the top down, texts from left to right.
    platform::WRITE_TEXT(paint, "He", 0.9, 0.1);
    platform::WRITE_TEXT(paint, "Li", 0.05, 0.2);
    platform::WRITE_TEXT(paint, "H", 0.05, 0.1);
    platform::WRITE_TEXT(paint, "   ", 0.0, 0.15);        // a blank line stays a line
    platform::WRITE_TEXT(paint, "Beryllium", 0.05, 0.2);  // would overlap: follows after one blank
    platform::WRITE_TEXT(paint, "x", 1.5, 0.3);           // outside the window: at the right edge
    platform::END_AUTOPAINT(paint);
  });
  EXPECT_EQ(out, "[Table]\n"
                 "    H" + std::string(67, ' ') + "He\n"
                 "\n"
                 "    Li Beryllium\n" +
                 std::string(80, ' ') + "x\n");
}

TEST_F(HeadlessDrawingText, ShownOncePerChangeAndOnlyForShownWindows) {
  const platform::Window details = window("");
  const auto draw = [&](const std::string& text) {
    const platform::Paint paint = platform::START_AUTOPAINT(details);
    platform::WRITE_TEXT(paint, text, 0.0, 0.0);
    platform::END_AUTOPAINT(paint);
  };
  EXPECT_EQ(output_of([&] { draw("=> Fe"); }), "[platform_tests]\n=> Fe\n") << "an untitled window: the program's name";
  EXPECT_EQ(output_of([&] {
              draw("=> Fe");  // the same text again
              platform::update_status_bar(details, 1, "moved");
              platform::redraw_window(details);
            }),
            "");
  EXPECT_EQ(output_of([&] { draw("=> Co"); }), "[platform_tests]\n=> Co\n");

  const platform::Window lines_only = window("Plot");
  EXPECT_EQ(output_of([&] {
              const platform::Paint paint = platform::START_AUTOPAINT(lines_only);
              platform::DRAW_RECTANGLE(paint, 0.1, 0.1, 0.9, 0.9);
              platform::END_AUTOPAINT(paint);
              // A print job's page is not a window on the screen.
              platform::queue_script_line("print \"Print\" ok");
              const platform::Paint page = platform::start_print_job("Print");
              platform::WRITE_TEXT(page, "printed", 0.1, 0.1);
              platform::END_PRINT(page);
            }),
            "");

  platform::set_scroll_echo(false);  // tests silence the terminal
  EXPECT_EQ(output_of([&] { draw("=> Ni"); }), "");
}

}  // namespace

namespace {

// The terminal shows what the font shows: the Western code page's degree sign (byte 0xB0) as "°"
// and the Symbol face's "q" as "θ", in UTF-8, with columns counted in characters.
TEST_F(HeadlessDrawingText, TextsAreShownAsTheirFontShowsThem) {
  const platform::Window plot = window("Plot");
  const std::string out = output_of([&] {
    const platform::Paint paint = platform::START_AUTOPAINT(plot);
    platform::NEW_FONT(paint, platform::create_font("Arial", 10));
    platform::WRITE_TEXT(paint, "2", 0.5, 0.5);
    platform::NEW_FONT(paint, platform::create_font("Symbol", 10));
    platform::WRITE_TEXT(paint, "q", 0.5125, 0.5);
    platform::NEW_FONT(paint, platform::create_font("Arial", 10));
    platform::WRITE_TEXT(paint, "(\xB0)", 0.55, 0.5);
    platform::WRITE_TEXT(paint, "end", 0.6, 0.5);
    platform::END_AUTOPAINT(paint);
  });
  EXPECT_EQ(out, "[Plot]\n" + std::string(40, ' ') + "2 \xCE\xB8 (\xC2\xB0) end\n");
}

}  // namespace
