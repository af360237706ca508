/*
 * Checks how a headless scrolling window stores written lines: trailing blanks are dropped,
 * leading blanks are kept, and an empty or all-blank line is stored as two blanks.
 */
#include "platform/window_line.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowLine, TrailingBlanksDroppedLeadingKeptEmptyAsTwoBlanksLongLinesCut) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  platform::WindowOptions options;
  options.scroll_text = true;
  const platform::Window w = platform::create_window(options);
  platform::write_window_line(w, "   Total CPU-Time    ");
  platform::write_window_line(w, "");
  platform::write_window_line(w, "     ");
  // A 140-character line is cut to its first 132 characters, and the other 8 are lost.
  platform::write_window_line(w, std::string(140, 'x'));
  // write_long_line carries on what is cut off: 140 y's and three blanks give 132 y's, then 8 y's
  // without the blanks.
  platform::write_long_line(w, std::string(140, 'y') + "   ");
  EXPECT_EQ(platform::scroll_lines(w), (std::vector<std::string>{"   Total CPU-Time", "  ", "  ", std::string(132, 'x'),
                                                             std::string(132, 'y'), std::string(8, 'y')}));
}

}  // namespace
