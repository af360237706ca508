// The plotting program's commands through its dispatcher, on 15 patterns of 14,000 points (every
// slot in use), as a user gives them on the headless window kit: a switch flipped, dialogs
// answered, dialogs cancelled, a change of X space there and back, a multicolumn file of every
// pattern and the centroid of the current one. Each command that can end
// without its work runs on a kept copy of the session, so these measure what that costs beside
// the command's own work (mostly its redraw). The counter peak_rss_mb is the process's peak
// resident memory after the run (run one benchmark a process to read it for that one).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "plotter/app/command_dispatcher.h"
#include "plotter/app/main_window.h"
#include "plotter/app/plotting_program.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/start_up.h"

namespace {

using plotter::shell::grv_def;

constexpr int kPatterns = 15;
constexpr int kPoints = 14000;

// Fifteen 2theta patterns from 5 degrees every 0.01 degree, each a comb of peaks on a background
// with its own offset, of wavelength 1.5406.
std::unique_ptr<grv_def> fifteen_patterns() {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  auto grv = std::make_unique<grv_def>();
  plotter::app::install_plotter_routines(*grv);
  plotter::shell::start_up_shared_state(*grv);
  plotter::shell::redimension_arrays(*grv, kPatterns, 15000);
  plotter::app::create_main_window(*grv);
  for (int j = 1; j <= kPatterns; ++j) {
    for (int i = 1; i <= kPoints; ++i) {
      const float x = 5.0f + 0.01f * float(i - 1);
      const float peak = std::fmod(x * 3.7f, 11.0f) - 5.5f;
      grv->X(i, j) = x;
      grv->Y(i, j) = 200.0f + 3000.0f * std::exp(-peak * peak * 8.0f) + 100.0f * float(j);
      grv->sig(i, 1) = 10.0f;
    }
    grv->nombre_de_points[j] = kPoints;
    grv->trace_pattern[j] = 1;
    grv->Format_fichier[j] = 1;
    grv->longueur_onde[j] = 1.5406f;
    grv->Titre_fichier[j] = "pattern" + std::to_string(j) + ".xy";
    grv->Nom_fichier[j] = grv->Titre_fichier[j];
  }
  plotter::shell::pattern_counters_record& c = grv->pattern_counters;
  c.pattern_count = c.files_read = kPatterns;
  c.current_pattern = 1;
  grv->analysis_state.data_loaded = 1;
  grv->plot_options.wavelength_given = 1;
  grv->plot_legends.x_legend = "2 Theta (deg.)";
  plotter::plot::redraw_plot(*grv);
  return grv;
}

void report_memory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs the command with the answers queued (questions after them are cancelled).
void run(grv_def& grv, int id, const std::vector<std::string>& answers = {}) {
  for (const std::string& line : answers) platform::queue_script_line(line);
  plotter::app::handle_menu_command(grv, id, grv.main_window.window);
}

void BM_FlipHiddenParts(benchmark::State& state) {
  auto grv = fifteen_patterns();
  for (auto _ : state) run(*grv, 25);
  report_memory(state);
}
BENCHMARK(BM_FlipHiddenParts)->Unit(benchmark::kMillisecond);

void BM_FrameWidthAnswered(benchmark::State& state) {
  auto grv = fifteen_patterns();
  for (auto _ : state) run(*grv, 28, {"dialog \"*\" ok edit 2=0.7"});
  report_memory(state);
}
BENCHMARK(BM_FrameWidthAnswered)->Unit(benchmark::kMillisecond);

void BM_FocusCancelled(benchmark::State& state) {
  auto grv = fifteen_patterns();
  for (auto _ : state) run(*grv, 21);
  report_memory(state);
}
BENCHMARK(BM_FocusCancelled)->Unit(benchmark::kMillisecond);

void BM_ExcludedRegionsCancelled(benchmark::State& state) {
  auto grv = fifteen_patterns();
  for (auto _ : state) run(*grv, 212);
  report_memory(state);
}
BENCHMARK(BM_ExcludedRegionsCancelled)->Unit(benchmark::kMillisecond);

// Every pattern multiplied by 1 (its fifteen dialogs answered).
void BM_MultiplyAnswered(benchmark::State& state) {
  auto grv = fifteen_patterns();
  const std::vector<std::string> answers(kPatterns, "dialog \"*\" ok edit 2=1 edit 4=1");
  for (auto _ : state) run(*grv, 64, answers);
  report_memory(state);
}
BENCHMARK(BM_MultiplyAnswered)->Unit(benchmark::kMillisecond);

// Q and back to 2theta: every point converted twice, two redraws.
void BM_QSpaceAndBack(benchmark::State& state) {
  auto grv = fifteen_patterns();
  for (auto _ : state) {
    run(*grv, 52);
    run(*grv, 51);
  }
  report_memory(state);
}
BENCHMARK(BM_QSpaceAndBack)->Unit(benchmark::kMillisecond);

// Every pattern in one multicolumn file, X and Y columns of the fifteen (the dialogs answered):
// each point read for its abscissa, 14,000 lines of 30 columns written.
void BM_MulticolumnFileWritten(benchmark::State& state) {
  auto grv = fifteen_patterns();
  const std::string path = std::filesystem::temp_directory_path() / "plotter_commands_bench.xyn";
  for (auto _ : state)
    run(*grv, 110,
        {"dialog \"*\" ok", "save \"*\" " + path, "message \"The multicolumns\" ok"});
  std::filesystem::remove(path);
  report_memory(state);
}
BENCHMARK(BM_MulticolumnFileWritten)->Unit(benchmark::kMillisecond);

// The centroid of the current pattern, reported by a redraw of the fifteen.
void BM_Centroid(benchmark::State& state) {
  auto grv = fifteen_patterns();
  for (auto _ : state) run(*grv, 67);
  report_memory(state);
}
BENCHMARK(BM_Centroid)->Unit(benchmark::kMillisecond);

}  // namespace
