// Test support of the input files of the indexing and search programs: one pattern loaded, a
// peak list or selected points, the written files and the golden files.
#pragma once

#include <string>
#include <vector>

#include "platform/system.h"
#include "plotter/analysis/tests/analysis_testing.h"

namespace plotter::analysis::testing {

// One constant-wavelength pattern "sample.dat.bak" (1.5406 angstroms) in 2theta, current and
// plotted, under the plot title "Test peaks"; the scratch folder is the current folder.
class IndexingTest : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    put_pattern(grv, 1, grid(10, 0.5f, 100), std::vector<float>(100, 1.0f), "sample.dat.bak");
    grv.longueur_onde[1] = 1.5406f;
    grv.Instrm_fichier[1] = 0;
    shell::pattern_counters_record& c = grv.pattern_counters;
    c.current_pattern = c.files_read = 1;
    c.x_space = 1;
    grv.reflection_state.cw_data = 1;
    grv.plot_options.plot_order = 1;
    grv.plot_legends.main_title = "Test peaks";
  }

  // The automatic peak list of a search: five peaks.
  void set_peak_list() {
    grv.peak_position = {0, 10.5f, 21.25f, 30.125f, 44.0f, 50.75f};
    grv.peak_intensity = {0, 1000, 500.5f, 250.25f, 125, 62.5f};
    grv.peak_background = {0, 10, 12, 14, 16, 18};
    grv.analysis_state.nb_peaks = 5;
  }

  // Points picked in the point-selection mode: the slot after the loaded patterns.
  void select_points(const std::vector<float>& x) {
    const int slot = grv.pattern_counters.pattern_count + 1;
    for (std::size_t i = 0; i < x.size(); ++i) grv.X(static_cast<int>(i) + 1, slot) = x[i];
    grv.nombre_de_points[static_cast<std::size_t>(slot)] = static_cast<int>(x.size());
    grv.trace_pattern[static_cast<std::size_t>(slot)] = 1;
    grv.Titre_fichier[static_cast<std::size_t>(slot)] = "selected_points";
    grv.pattern_counters.extra_curves = 1;
    grv.analysis_state.nb_selected_points = static_cast<int>(x.size());
  }

  static std::string file_text(const std::string& path) {
    std::string text;
    EXPECT_TRUE(platform::read_whole_file(path, text)) << path;
    return text;
  }
  static std::vector<std::string> file_lines(const std::string& path) {
    return platform::split_lines(file_text(path));
  }
  static std::string golden(const std::string& name) {
    return file_text(std::string(SUITE_SOURCE_DIR) + "/plotter/analysis/tests/golden/" + name);
  }
};

}  // namespace plotter::analysis::testing
