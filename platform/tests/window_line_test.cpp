#include "platform/window_line.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowLine, TrailingBlanksDroppedLeadingKeptEmptyAsTwoBlanksLongLinesCut) {
  kit::use_headless_backend();
  kit::set_scroll_echo(false);
  kit::WindowOptions options;
  options.scroll_text = true;
  const kit::Window w = kit::create_window(options);
  platform::write_window_line(w, "   Total CPU-Time    ");
  platform::write_window_line(w, "");
  platform::write_window_line(w, "     ");
  platform::write_window_line(w, std::string(140, 'x'));
  platform::write_long_line(w, std::string(140, 'y') + "   ");
  EXPECT_EQ(kit::scroll_lines(w), (std::vector<std::string>{"   Total CPU-Time", "  ", "  ", std::string(132, 'x'),
                                                             std::string(132, 'y'), std::string(8, 'y')}));
}

}  // namespace
