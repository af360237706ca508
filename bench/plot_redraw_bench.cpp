// The plotting program's redraw of five patterns of 200,000 points each: building the main
// window's recorded picture (screen, and paper at its finer resolution), and the windowed backend
// painting that picture offscreen. Items processed are the points of the five patterns.
//
// Patterns with more points than the frame has pixel columns are drawn through a reduction per
// pixel column (plotter/plot/drawing.h), so the recorded picture holds a few thousand calls per
// pattern whatever the number of points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/kit.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/start_up.h"

#ifdef SUITE_HAVE_QT
#include <QImage>
#include <QPainter>

#include "platform/qt/kit_qt.h"
#endif

namespace {

using plotter::shell::grv_def;

constexpr int kPatterns = 5;
constexpr int kPoints = 200000;

// Five powder patterns from 5 to 125 degrees: background, a comb of peaks, some noise, each
// pattern shifted up from the one before; the settings' default options (circles and lines).
std::unique_ptr<grv_def> five_patterns() {
  auto grv = std::make_unique<grv_def>();
  plotter::shell::start_up_shared_state(*grv);
  plotter::shell::redimension_arrays(*grv, 15, kPoints);
  for (int j = 1; j <= kPatterns; ++j) {
    for (int i = 1; i <= kPoints; ++i) {
      const float x = 5.0f + 120.0f * float(i - 1) / float(kPoints - 1);
      const float peak = std::fmod(x * 3.7f, 11.0f) - 5.5f;
      const float noise = float((i * 7919 + j * 104729) % 1000) * 0.05f;
      grv->X(i, j) = x;
      grv->Y(i, j) = 200.0f + 3000.0f * std::exp(-peak * peak * 8.0f) + noise + 500.0f * float(j);
    }
    grv->nombre_de_points[j] = kPoints;
    grv->trace_pattern[j] = 1;
    grv->Titre_fichier[j] = "pattern " + std::to_string(j);
  }
  grv->pattern_counters.pattern_count = kPatterns;
  grv->pattern_counters.files_read = kPatterns;
  grv->plot_legends.x_legend = "2 Theta (deg.)";
  grv->plot_legends.y_legend = "Intensity";
  return grv;
}

platform::Window main_window() {
  platform::WindowOptions o;
  o.title = "Graventa";
  o.width = 1000.0 / 1280.0;  // 1000 x 700 pixels on the headless screen
  o.height = 700.0 / 1024.0;
  return platform::create_window(o);
}

void BM_RedrawFivePatternsScreen(benchmark::State& state) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  const auto grv = five_patterns();
  grv->main_window.window = main_window();
  for (auto _ : state) {
    plotter::plot::redraw_plot(*grv);
    benchmark::DoNotOptimize(platform::display_list(grv->main_window.window).data());
  }
  state.SetItemsProcessed(state.iterations() * kPatterns * kPoints);
  state.counters["calls"] = double(platform::display_list(grv->main_window.window).size());
}
BENCHMARK(BM_RedrawFivePatternsScreen)->Unit(benchmark::kMillisecond);

// The same plot drawn for paper (eight times finer columns), as the print command draws it.
void BM_DrawFivePatternsPaper(benchmark::State& state) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  const auto grv = five_patterns();
  grv->main_window.window = main_window();
  plotter::plot::redraw_plot(*grv);
  const platform::Window window = grv->main_window.window;
  grv->analysis_state.axes_flag = 1;
  for (auto _ : state) {
    const platform::Paint record = platform::START_AUTOPAINT(window);
    plotter::plot::draw_plot(*grv, record);
    platform::END_AUTOPAINT(record);
  }
  state.SetItemsProcessed(state.iterations() * kPatterns * kPoints);
  state.counters["calls"] = double(platform::display_list(window).size());
}
BENCHMARK(BM_DrawFivePatternsPaper)->Unit(benchmark::kMillisecond);

#ifdef SUITE_HAVE_QT
// The windowed backend painting the recorded picture of the screen redraw into an offscreen
// image of the window's size, as it paints the window.
void BM_PaintFivePatternsOffscreen(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::use_backend(platform::make_qt_backend());
  const auto grv = five_patterns();
  grv->main_window.window = main_window();
  plotter::plot::redraw_plot(*grv);
  const platform::Rect client = platform::GET_RECT(grv->main_window.window);
  const QSize size(client.right, client.bottom);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    platform::render_display_list(painter, platform::display_list(grv->main_window.window), size);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kPatterns * kPoints);
  state.counters["pixels"] = double(size.width() * size.height());
  platform::use_headless_backend();
}
BENCHMARK(BM_PaintFivePatternsOffscreen)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
