// What the PostScript and HP-GL writers share: a page frame in the page's own units (y growing
// upwards), the points of a slot that the page draws, the error bars of the plotted slots, the
// graduation values of an axis, and the naming of the file. The counting, the excluded regions
// and the walk over the slots are the screen's (plot_points.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plotter/files/output_files.h"
#include "plotter/plot/drawing.h"
#include "plotter/plot/plot_points.h"
#include "plotter/shell/command_outcome.h"
#include "plotter/shell/utilities.h"

namespace plotter::plot::detail {

// The frame on a page and the mapping of data values into it.
struct page_frame {
  float left = 0, right = 0, bottom = 0, top = 0;
  float x_first = 0, y_first = 0, x_scale = 0, y_scale = 0;

  float x(float value) const { return left + (value - x_first) * x_scale; }
  float y(float value) const { return bottom + (value - y_first) * y_scale; }
  bool inside(float px) const { return px >= left && px <= right; }
  float clamp_y(float py) const { return std::clamp(py, bottom, top); }
};

// The excluded regions as the pages leave them out: every region whenever there are any, even
// where the screen draws the points of excluded regions.
inline exclusion every_excluded_region(const grv_def& grv) {
  exclusion ex(grv);
  if (ex.count > 0) return ex;
  const int usable = std::min(static_cast<int>(grv.angle_min_zone_exclue.size()),
                              static_cast<int>(grv.angle_max_zone_exclue.size())) - 1;
  ex.count = std::clamp(grv.analysis_state.nb_excluded, 0, std::max(0, usable));
  if (ex.count > 0) {
    ex.low = grv.angle_min_zone_exclue.data();
    ex.high = grv.angle_max_zone_exclue.data();
  }
  return ex;
}

// Calls f(i, x, y) for every point i of slot j that the page draws: it counts (finite, in no
// region of ex) and its x lies inside the frame; y is held to the frame.
template <class F>
void for_each_page_point(const grv_def& grv, int j, const exclusion& ex, const page_frame& page,
                         F&& f) {
  const int n = point_count(grv, j);
  for (int i = 1; i <= n; ++i) {
    const float x = grv.X(i, j), y = grv.Y(i, j);
    if (!counts(ex, x, y)) continue;
    const float px = page.x(x);
    if (!page.inside(px)) continue;
    f(i, px, page.clamp_y(page.y(y)));
  }
}

// The line through the points of slot j that the page draws: move(x, y) to the first, draw(x, y)
// to each of the others.
template <class Move, class Draw>
void trace_page_line(const grv_def& grv, int j, const exclusion& ex, const page_frame& page,
                     Move&& move, Draw&& draw) {
  bool first = true;
  for_each_page_point(grv, j, ex, page, [&](int, float x, float y) {
    if (first)
      move(x, y);
    else
      draw(x, y);
    first = false;
  });
}

// The markers made of segments(x1, y1, x2, y2), of half-size r at (x, y): 1 plus, 2 cross, 3
// both, 8 a vertical bar of length 4 r. False for the other types, which each page draws its own
// way.
template <class Segment>
bool draw_segment_marker(int type, float x, float y, float r, Segment&& segment) {
  const auto plus = [&] {
    segment(x - r, y, x + r, y);
    segment(x, y - r, x, y + r);
  };
  const auto cross = [&] {
    segment(x - r, y - r, x + r, y + r);
    segment(x - r, y + r, x + r, y - r);
  };
  switch (type) {
    case 1: plus(); return true;
    case 2: cross(); return true;
    case 3:
      plus();
      cross();
      return true;
    case 8: segment(x, y - 2 * r, x, y + 2 * r); return true;
    default: return false;
  }
}

// One error bar of half-length s at (x, y) as three segments(x1, y1, x2, y2): the bar and its
// caps, which reach `cap` to either side.
template <class Segment>
void draw_error_bar(float x, float y, float s, float cap, Segment&& segment) {
  segment(x, y - s, x, y + s);
  segment(x - cap, y + s, x + cap, y + s);
  segment(x - cap, y - s, x + cap, y - s);
}

// The error bars of the page: the slots from order_first with a sigma column per slot, else the
// last slot of the plot order alone, each when plotted with usable standard deviations. Calls
// start(j) once per slot, then bar(x, y, s) per drawn point, s being the half-length in page
// units (the bars are not held to the frame).
template <class Start, class Bar>
void for_each_error_bar(const grv_def& grv, const page_frame& page, Start&& start, Bar&& bar) {
  const exclusion ex = every_excluded_region(grv);
  const auto bars = [&](int j) {
    if (!plotted(grv, j) || grv.sigma_pat[static_cast<std::size_t>(j)] == 0) return;
    start(j);
    const int column = grv.format_codes.sigma_arrays != 0 && j <= grv.sig.slots() ? j : 1;
    const int n = std::min(point_count(grv, j), grv.sig.points());
    for_each_page_point(grv, j, ex, page, [&](int i, float x, float y) {
      if (i > n) return;
      const float sigma = grv.sig(i, column);
      if (std::isfinite(sigma)) bar(x, y, page.y_scale * sigma);
    });
  };
  if (grv.format_codes.sigma_arrays != 0) {
    for_each_slot(grv, bars);
  } else {
    const int last = grv.plot_options.order_last;
    if (last >= 1 && last <= allocated_slots(grv)) bars(last);
  }
}

// The graduations of an axis: for k = 0 to count, the position first_position + k x length /
// count and the text of the value first + k x step with the decimals that the values from
// `from` to count need. A count below 0 gives none; a count of 0 the first graduation alone;
// a count above kMaxGraduations is taken as that.
template <class F>
void for_each_graduation(float first, float step, int count, int from, float first_position,
                         float length, F&& f) {
  count = std::min(count, shell::kMaxGraduations);  // a bounded loop whatever the count
  int decimals = 0;
  for (int k = from; k <= count; ++k)
    decimals = std::max(decimals, shell::count_decimals(first + static_cast<float>(k) * step));
  for (int k = 0; k <= count; ++k) {
    const float position =
        count == 0 ? first_position
                   : first_position + static_cast<float>(k) * length / static_cast<float>(count);
    const float value = first + static_cast<float>(k) * step;
    f(k, position, value, graduation_text(value, decimals));
  }
}

// The filter pattern of the save dialog: `all`, or when one data file was read the current
// pattern's title up to and including its first "." followed by `extension` (the extension alone
// for a title without ".").
std::string page_file_pattern(const grv_def& grv, std::string_view all, std::string_view extension);

// What the save command of a page file shows and writes.
struct page_file_kind {
  const char* dialog_title;
  const char* description;  // of the filter
  const char* all_files;    // the filter's pattern unless one data file was read
  const char* extension;    // without the dot
  const char* kind;         // in the message of a file written: "PostScript", "HPGL"
  const char* log_line;     // the command-log line before the name
};

// The save command of a page file: the save dialog (Cancel ends it), the extension appended to a
// name without "." (a dot in the name of a folder does not count), asking before an existing
// file of the completed name is replaced; its folder becomes the working folder and its name
// last_name (current_file, the file the loader opens next, stays); the text written through a
// temporary file, then the message and the log line. A file that cannot be opened or written is
// named with the reason, whether it failed at the opening or at the writing ("Cannot open
// (write-protected)", "Cannot write (No space left on device)"), and left as it was; the outcome
// is then failed. A Cancel gives cancelled.
shell::command_outcome save_page_file(grv_def& grv, const page_file_kind& kind,
                                      std::string& last_name,
                                      const std::function<std::string()>& text);

}  // namespace plotter::plot::detail
