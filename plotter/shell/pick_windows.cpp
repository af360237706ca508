/*
 * Opens a text window on the first line written to it and appends each later line to it, cut to
 * 128 characters, then brings it to the front. A window's title is set only when it is created, so
 * the reflection window keeps the header of the X space it was opened in until it is closed and
 * opened again.
 */
#include "plotter/shell/pick_windows.h"

#include "platform/kit.h"

namespace plotter::shell {

namespace {

constexpr std::size_t kLineLength = 128;

void append_line(platform::Window& window, const std::string& title, const std::string& line) {
  if (!platform::window_is_open(window)) {
    platform::WindowOptions o;
    o.title = title;
    o.x = 0.4;
    o.y = 0;
    o.width = 0.6;
    o.height = 0.15;
    o.scroll_text = true;
    o.font = platform::create_font("Courier", 8);
    o.icon = platform::load_icon("graventa_icon");
    window = platform::create_window(o);
  }
  platform::WRITE_SCROLL_LINE(window, line.substr(0, kLineLength));
  platform::activate_window(window);
}

}  // namespace

// Spaces 2 to 5 name Q, d, sin(theta)/lambda and 1/d; 1 and any other number fall to the
// Bragg-position header.
std::string reflection_header(int x_space) {
  switch (x_space) {
    case 2:
      return " number  Q (\xC5-1)            ( h k l)             phase    kx  ky  kz";
    case 3:
      return " number  d (\xC5)              ( h k l)             phase    kx  ky  kz";
    case 4:
      return " number  sinTheta/lambda    ( h k l)             phase    kx  ky  kz";
    case 5:
      return " number  1/d (\xC5-1)          ( h k l)             phase    kx  ky  kz";
    default:
      return " number  Bragg position     ( h k l)             phase    kx  ky  kz";
  }
}

void open_reflection_window(grv_def& grv, const std::string& line) {
  append_line(grv.text_windows.hkl_window, reflection_header(grv.pattern_counters.x_space), line);
}

void open_fitted_peak_window(grv_def& grv, const std::string& line) {
  append_line(grv.text_windows.fitted_peaks_window, kFittedPeakHeader, line);
}

}  // namespace plotter::shell
