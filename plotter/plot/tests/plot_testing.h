// Test support of the plot: a shared state with the settings' defaults, a main window of a known
// size on the headless kit, patterns put straight into their slots, and a display list read back
// as calls with their numbers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/start_up.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::plot::testing {

using shell::grv_def;

// The state at the program's start (no settings file: the defaults), with a main window whose
// client area is width x height pixels on the headless kit's screen of 1280 x 1024.
inline void start_with_window(grv_def& grv, int width = 800, int height = 600) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  shell::testing::start_up(grv);
  platform::WindowOptions o;
  o.title = "Graventa";
  o.width = width / 1280.0;
  o.height = height / 1024.0;
  grv.main_window.window = platform::create_window(o);
}

// Puts a pattern into the next slot: its points, title and drawing options, plotted.
struct pattern {
  std::vector<float> x, y;
  std::string title;
  int color = 0, marker = 0;
  float size = 0;
  int style = 1, pen_width = 1;
};

inline int add_pattern(grv_def& grv, const pattern& p) {
  const int j = ++grv.pattern_counters.pattern_count;
  grv.pattern_counters.files_read = j;
  grv.nombre_de_points[j] = static_cast<int>(p.x.size());
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    grv.X(static_cast<int>(i) + 1, j) = p.x[i];
    grv.Y(static_cast<int>(i) + 1, j) = p.y[i];
  }
  grv.Titre_fichier[j] = p.title;
  grv.trace_pattern[j] = 1;
  grv.pattern_color[j] = p.color;
  grv.marker_type[j] = p.marker;
  grv.marker_size[j] = p.size;
  grv.pattern_style[j] = p.style;
  grv.pattern_pen_width[j] = p.pen_width;
  return j;
}

// One recorded call: its name (pen, brush, font, text, line, circle, rectangle, polygon), its
// numbers and its text.
struct call {
  std::string op;
  std::vector<double> values;
  std::string text;
};

inline const char* op_name(platform::DrawCommand::Op op) {
  switch (op) {
    case platform::DrawCommand::kPen:
      return "pen";
    case platform::DrawCommand::kBrush:
      return "brush";
    case platform::DrawCommand::kFont:
      return "font";
    case platform::DrawCommand::kText:
      return "text";
    case platform::DrawCommand::kLine:
      return "line";
    case platform::DrawCommand::kCircle:
      return "circle";
    case platform::DrawCommand::kRectangle:
      return "rectangle";
    case platform::DrawCommand::kPolygon:
      return "polygon";
  }
  return "?";
}

inline std::vector<call> calls_of(const platform::DisplayList& list) {
  std::vector<call> out;
  for (const platform::DrawCommand& c : list) out.push_back({op_name(c.op), c.values, c.text});
  return out;
}

inline std::vector<call> calls_of(platform::Window window) {
  return calls_of(platform::display_list(window));
}

// The calls of one kind.
inline std::vector<call> only(const std::vector<call>& calls, const std::string& op) {
  std::vector<call> out;
  for (const call& c : calls)
    if (c.op == op) out.push_back(c);
  return out;
}

// Calls written one a line as "op v1 v2 ... "text"" (blank lines and lines from "#" left out).
inline std::vector<call> parse_calls(const std::string& text) {
  std::vector<call> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    call c;
    const std::size_t quote = line.find('"');
    if (quote != std::string::npos) {
      c.text = line.substr(quote + 1, line.rfind('"') - quote - 1);
      line = line.substr(0, quote);
    }
    std::istringstream fields(line);
    fields >> c.op;
    for (double v; fields >> v;) c.values.push_back(v);
    out.push_back(c);
  }
  return out;
}

inline std::string describe(const call& c) {
  std::ostringstream out;
  out << c.op;
  for (double v : c.values) out << ' ' << v;
  if (!c.text.empty()) out << " \"" << c.text << '"';
  return out.str();
}

// A fresh state with its main window for each test; `record` gives what a routine draws into a
// fresh recording of the window.
class PlotTest : public ::testing::Test {
 protected:
  void SetUp() override { start_with_window(grv); }
  void TearDown() override { platform::use_headless_backend(); }

  template <class F>
  std::vector<call> record(F&& draw) {
    const platform::Paint p = platform::START_AUTOPAINT(grv.main_window.window);
    draw(p);
    platform::END_AUTOPAINT(p);
    return calls_of(grv.main_window.window);
  }

  grv_def grv;
};

// Stands in for the analysis's layout of a loaded profile file (calc_y_extrema_with_margins,
// which lies above the plot): from the smallest and largest Y, m and M, of the observed and
// calculated curves strictly inside the X window, the zero of the difference curve at
// m - (0.15 phases + 1) (M - m) 0.2, the difference curve there, and the ticks of phase p at
// m - p (M - m) 0.05.
inline void lay_out_profile_curves(grv_def& grv) {
  float m = 1e9f, M = -1e9f;
  const int n = grv.nombre_de_points[1];
  for (int slot : {1, 2})
    for (int i = 1; i <= n; ++i) {
      const float x = grv.X(i, slot);
      if (!(grv.plot_frame.window_xmin < x && x < grv.plot_frame.window_xmax)) continue;
      m = std::min(m, grv.Y(i, slot));
      M = std::max(M, grv.Y(i, slot));
    }
  const float range = M - m;
  const float zero =
      m - (0.15f * static_cast<float>(grv.analysis_state.prf_phase_count) + 1.0f) * range * 0.2f;
  grv.analysis_state.zero_line_level = zero;
  for (int i = 1; i <= n; ++i) grv.Y(i, 3) = grv.Y(i, 1) - grv.Y(i, 2) + zero;
  if (grv.reflection_state.prf_single_crystal != 0) return;
  for (int r = 1; r <= grv.nombre_de_points[4]; ++r)
    grv.Y(r, 4) = m - static_cast<float>(grv.num_phase[r]) * range * 0.05f;
}

// Compares two lists of calls, numbers within the tolerance; names the first difference.
inline ::testing::AssertionResult same_calls(const std::vector<call>& expected,
                                             const std::vector<call>& actual,
                                             double tolerance = 2e-6) {
  const std::size_t n = std::min(expected.size(), actual.size());
  for (std::size_t k = 0; k < n; ++k) {
    const call& e = expected[k];
    const call& a = actual[k];
    bool same = e.op == a.op && e.text == a.text && e.values.size() == a.values.size();
    for (std::size_t v = 0; same && v < e.values.size(); ++v)
      same = std::fabs(e.values[v] - a.values[v]) <= tolerance;
    if (!same)
      return ::testing::AssertionFailure() << "call " << k + 1 << ": expected [" << describe(e)
                                           << "], drawn [" << describe(a) << "]";
  }
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure()
           << expected.size() << " calls expected, " << actual.size() << " drawn; first extra: ["
           << describe(expected.size() > n ? expected[n] : actual[n]) << "]";
  return ::testing::AssertionSuccess();
}

}  // namespace plotter::plot::testing
