// The automatic peak and background search: every peak of a simulated pattern above 3 sigma is
// found and nothing in pure noise (fixed seeds), the background grid, the Kalpha2 partners, the
// fit set-up it leaves, its files, windows and extra pattern, and what it does with too little.
#include "plotter/analysis/peak_search.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/analysis/fit_model.h"
#include "plotter/analysis/tests/analysis_testing.h"
#include "plotter/analysis/tests/fit_testing.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::analysis {
namespace {

using testing::grid;
using testing::put_pattern;

std::vector<std::string> file_lines(const std::string& path) {
  std::string text;
  platform::read_whole_file(path, text);
  return platform::split_lines(text);
}

class PeakSearch : public testing::AnalysisTest {
 protected:
  // The pattern as the current pattern, its whole range drawn.
  void show(const std::vector<float>& x, const std::vector<float>& y) {
    put_pattern(grv, 1, x, y, "scan.dat");
    grv.pattern_counters.current_pattern = 1;
    grv.plot_frame.x_first = x.front();
    grv.plot_frame.x_last = x.back();
  }

  // The peak search as the dispatcher starts it (automatic-peak-list flag set).
  void search_peaks(int doublet_mode = 1) {
    grv.analysis_state.peak_search_option = doublet_mode;
    grv.analysis_state.nb_peaks = 1;
    grv.analysis_state.nb_background_found = 0;
    run_peak_search(grv);
  }

  std::vector<float> found() const {
    std::vector<float> positions;
    for (int i = 1; i <= grv.analysis_state.nb_peaks; ++i) positions.push_back(grv.peak_position[static_cast<std::size_t>(i)]);
    return positions;
  }
};

// Gaussian peaks (position, height in sigma of the background, FWHM) on a flat background of
// 22,500 counts (sigma 150) with counting noise.
std::vector<float> simulated(const std::vector<float>& x, const std::vector<std::array<double, 3>>& peaks,
                             unsigned seed) {
  const double background = 22500, sigma = 150;
  std::mt19937 generator(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<float> y;
  for (float xi : x) {
    double v = background;
    for (const auto& [position, height, fwhm] : peaks) {
      const double t = (xi - position) / fwhm;
      v += height * sigma * std::exp(-4 * std::log(2.0) * t * t);
    }
    y.push_back(static_cast<float>(v + std::sqrt(v) * normal(generator)));
  }
  return y;
}

TEST_F(PeakSearch, FindsEveryPeakAbove3SigmaAndNothingInPureNoise) {
  // The detection level 3 sigma above the background: the search keeps a peak whose curve lies
  // above (1 + peak threshold) times the background it estimates, a mean of three points around
  // the lowest of each grid interval, some 0.75 sigma low: (3 + 0.75) 150 / 22500 = 0.025. With
  // counting noise the smoothed derivative's spread at the grid minima is a sizeable share of the
  // strongest peak's: a background threshold of 0.3 lets enough of them be background points.
  // The search is sensitive to the noise (the background is a spline through noisy minima,
  // extrapolated by its end cubics): the seeds are fixed.
  grv.analysis_state.detection_threshold_1 = 0.025f;
  grv.analysis_state.background_threshold = 0.3f;
  const std::vector<float> x = grid(20.0f, 0.01f, 1501);
  const std::vector<std::array<double, 3>> peaks = {
      {22.0, 6, 0.3}, {24.5, 8, 0.25}, {27.0, 15, 0.3}, {29.5, 40, 0.25}, {32.0, 6, 0.3}};
  for (unsigned seed : {2u, 3u, 10u}) {
    SCOPED_TRACE("noise seed " + std::to_string(seed));
    show(x, simulated(x, peaks, seed));
    platform::queue_script_line("message \"peaks have been found\" ok");
    search_peaks();
    const std::vector<float> positions = found();
    for (const auto& [position, height, fwhm] : peaks) {
      bool hit = false;
      for (float p : positions) hit = hit || std::fabs(p - position) < 0.3 * fwhm;
      EXPECT_TRUE(hit) << "the peak at " << position << " of " << height << " sigma";
    }
    for (float p : positions) {
      bool near = false;
      for (const auto& [position, height, fwhm] : peaks) near = near || std::fabs(p - position) < fwhm;
      EXPECT_TRUE(near) << "a peak found at " << p << " where there is none";
    }
    grv.pattern_counters.pattern_count = 0;
    // Pure noise: the search says that it found nothing.
    grv.pattern_counters.pattern_count = 0;
    show(x, simulated(x, {}, seed + 100));
    platform::queue_script_line("message \"No peak detected\" ok");
    search_peaks();
    EXPECT_EQ(grv.analysis_state.nb_peaks, 0) << "noise seed " << seed + 100;
    grv.pattern_counters.pattern_count = 0;
  }
}

TEST_F(PeakSearch, LeavesItsFilesWindowExtraPatternAndAFitSetUp) {
  const std::vector<float> x = grid(20.0f, 0.01f, 1001);
  show(x, simulated(x, {{23.0, 30, 0.15}, {26.0, 60, 0.2}}, 7));
  platform::queue_script_line("message \"2 peaks have been found\" ok");
  search_peaks();
  ASSERT_EQ(grv.analysis_state.nb_peaks, 2);
  // "peak.aps" and "backgrd.xy".
  const std::vector<std::string> aps = file_lines(scratch.path() + "peak.aps");
  ASSERT_EQ(aps.size(), 4u);
  EXPECT_EQ(aps[0], "! scan.dat");
  EXPECT_EQ(aps[1], "! peak_position   peak_intensity   background");
  EXPECT_EQ(aps[2].size(), 45u) << "3F15.5";
  EXPECT_NEAR(std::stod(aps[2].substr(0, 15)), 23.0, 0.01);
  const std::vector<std::string> background = file_lines(scratch.path() + "backgrd.xy");
  EXPECT_EQ(background[1], "! position      background_value");
  EXPECT_LE(background.size(), 2u + 31u) << "at most INT(SQRT(1001)) points";
  // The extra pattern of the peaks: red sticks.
  EXPECT_EQ(grv.pattern_counters.pattern_count, 2);
  EXPECT_EQ(grv.Titre_fichier[2], "peaks");
  EXPECT_EQ(grv.Nom_fichier[2], "peak.aps");
  EXPECT_EQ(grv.pattern_style[2], 4);
  EXPECT_EQ(grv.pattern_color[2], 255);
  EXPECT_EQ(grv.marker_type[2], 1);
  // The results window, kept and added to by the next search.
  const platform::Window window = grv.text_windows.peak_search_window;
  ASSERT_TRUE(platform::window_is_open(window));
  EXPECT_EQ(platform::window_title(window), "Automatic peaks search results:");
  const std::size_t lines = platform::scroll_lines(window).size();
  EXPECT_EQ(platform::scroll_lines(window)[1], "! peak    peak_position   peak_intensity   background");
  grv.pattern_counters.pattern_count = 1;
  platform::queue_script_line("message \"peaks have been found\" ok");
  search_peaks();
  EXPECT_EQ(grv.text_windows.peak_search_window, window);
  EXPECT_EQ(platform::scroll_lines(window).size(), 2 * lines);
  // The fit set-up: single lines, peak intensities above the background refined.
  const shell::fit_control_record& c = grv.fit_control;
  const shell::fit_parameters_record& p = grv.fit_parameters;
  EXPECT_EQ(c.Jobt, 2);
  EXPECT_EQ(c.Ncyc, 10);
  EXPECT_EQ(c.Ang_init, 20.0f);
  EXPECT_FLOAT_EQ(c.Ang_fin, 30.0f);
  EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 2);
  EXPECT_EQ(p.value[kFitU], 0.2f);
  EXPECT_EQ(p.value[kFitV], -0.1f);
  EXPECT_EQ(p.value[kFitEta0], 0.1f);
  const int first = fit_peak_parameter(c.Nbac, 1);
  EXPECT_NEAR(p.value[first], 23.0, 0.01);
  EXPECT_NEAR(p.value[first + 1], 30 * 150, 0.1 * 30 * 150) << "the net height";
  EXPECT_EQ(p.refine_flag[first], 0);
  EXPECT_EQ(p.refine_flag[first + 1], 1);
  for (int k = 1; k < first; ++k) EXPECT_EQ(p.refine_flag[k], 0) << k;
  // Cu doublets: the wavelengths of Cu and a ratio of 0.5.
  grv.pattern_counters.pattern_count = 1;
  platform::queue_script_line("message \"peaks have been found\" ok");
  search_peaks(2);
  EXPECT_EQ(c.Jobt, 1);
  EXPECT_EQ(c.lambda1, 1.540598f);
  EXPECT_EQ(c.lambda2, 1.54439f);
  EXPECT_FLOAT_EQ(c.wavelength_ratio, 1.54439f / 1.540598f);
  EXPECT_EQ(p.value[kFitRatio], 0.5f);
}

TEST_F(PeakSearch, TheBackgroundSearchShowsItsPointsInGreen) {
  const std::vector<float> x = grid(20.0f, 0.01f, 121);
  show(x, simulated(x, {{20.6, 30, 0.1}}, 4));
  grv.analysis_state.background_threshold = 1.0f;  // every grid candidate is a background point
  grv.analysis_state.nb_peaks = 0;
  grv.analysis_state.nb_background_found = 1;
  run_peak_search(grv);
  // 121 points: a grid of INT(SQRT(121)) = 11 intervals.
  EXPECT_EQ(grv.analysis_state.nb_background_found, 11);
  EXPECT_EQ(grv.analysis_state.nb_background_points, 11) << "offered for saving";
  EXPECT_EQ(file_lines(scratch.path() + "backgrd.xy").size(), 13u);
  EXPECT_EQ(grv.Titre_fichier[2], "background");
  EXPECT_EQ(grv.pattern_color[2], 32768);
  EXPECT_EQ(grv.marker_type[2], 5);
  EXPECT_EQ(platform::window_title(grv.text_windows.background_search_window),
            "Automatic search of background points:");
  // 120 points: 10 intervals; the earlier window is replaced.
  const platform::Window first_window = grv.text_windows.background_search_window;
  grv.pattern_counters.pattern_count = 0;
  show(grid(20.0f, 0.01f, 120), simulated(grid(20.0f, 0.01f, 120), {}, 5));
  grv.analysis_state.nb_background_found = 1;
  run_peak_search(grv);
  EXPECT_EQ(grv.analysis_state.nb_background_found, 10);
  EXPECT_FALSE(platform::window_is_open(first_window));
}

// A search whose "backgrd.xy" or "peak.aps" cannot be written (a folder stands at its name) has
// done its work, its lists and curve stand: its one last message says what it found and which of
// its files are not written, with the reason. It said "! Problem !" for each file, and then "2
// peaks have been found".
TEST_F(PeakSearch, FilesThatCannotBeWrittenAreNamedInTheSearchsLastMessage) {
  const std::vector<float> x = grid(20.0f, 0.01f, 1001);
  show(x, simulated(x, {{23.0, 30, 0.15}, {26.0, 60, 0.2}}, 7));
  const std::string background = scratch.path() + "backgrd.xy", peaks = scratch.path() + "peak.aps";
  std::filesystem::create_directory(background);
  std::filesystem::create_directory(peaks);
  const std::string said = shell::testing::messages_shown([&] { search_peaks(); });
  EXPECT_EQ(said.find("Problem"), std::string::npos) << said;
  EXPECT_NE(said.find("[Automatic peaks search results:]   2 peaks have been found, but " +
                      background + " ("),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(") and " + peaks + " ("), std::string::npos) << said;
  EXPECT_NE(said.find(") are not written\n"), std::string::npos) << said;
  EXPECT_EQ(grv.analysis_state.nb_peaks, 2);
  EXPECT_EQ(grv.Titre_fichier[2], "peaks");

  // The background search: its points found, one message for its file.
  grv.pattern_counters.pattern_count = 1;
  grv.analysis_state.nb_peaks = 0;
  grv.analysis_state.nb_background_found = 1;
  const std::string said_too = shell::testing::messages_shown([&] { run_peak_search(grv); });
  EXPECT_NE(said_too.find(" background points have been found, but " + background + " ("),
            std::string::npos)
      << said_too;
  EXPECT_NE(said_too.find(") is not written\n"), std::string::npos) << said_too;
  EXPECT_EQ(grv.Titre_fichier[2], "background");
  EXPECT_TRUE(std::filesystem::is_directory(background));
}

TEST_F(PeakSearch, TooFewPointsOrBackgroundPointsGiveAMessageAndNoLists) {
  show({20.0f, 20.1f, 20.2f}, {1, 2, 3});
  platform::queue_script_line("message \"Not enough data points\" ok");
  search_peaks();
  EXPECT_EQ(grv.analysis_state.nb_peaks, 0);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 1) << "no extra pattern";
  // A background threshold of 0 accepts no background point.
  show(grid(20.0f, 0.01f, 200), simulated(grid(20.0f, 0.01f, 200), {{21.0, 20, 0.2}}, 6));
  grv.analysis_state.background_threshold = 0;
  platform::queue_script_line("message \"Not enough data points\" ok");
  search_peaks();
  EXPECT_EQ(grv.analysis_state.nb_peaks, 0);
  EXPECT_FALSE(platform::file_exists(scratch.path() + "backgrd.xy"));
}

TEST(PeakSearchSteps, AnEmptyGridIntervalRepeatsTheCandidateBefore) {
  // Points 20.0 to 20.4 and 21.5 to 22.0: intervals in the gap have no point.
  std::vector<float> x, y;
  for (float v : {20.0f, 20.1f, 20.2f, 20.3f, 20.4f, 21.5f, 21.6f, 21.7f, 21.8f, 21.9f, 22.0f}) {
    x.push_back(v);
    y.push_back(100 + 10 * (v - 21));
  }
  const int n = static_cast<int>(x.size()), m = 2 * n - 1;
  const std::vector<float> d(static_cast<std::size_t>(m), 0.0f);  // a flat derivative
  const background_points b = find_background_points(x, y, n, d, m, 8, 0.05f);
  // dmax is 0: no spread is below 0 times the threshold.
  EXPECT_TRUE(b.position.empty());
  std::vector<float> slope(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) slope[static_cast<std::size_t>(i)] = i % 7 == 0 ? 1.0f : 0.0f;
  // A threshold of 2: every candidate's spread (at most 1) is below dmax (1) times 2.
  const background_points c = find_background_points(x, y, n, slope, m, 8, 2.0f);
  EXPECT_EQ(c.position.size(), 8u) << "one per interval";
  ASSERT_GE(c.position.size(), 3u);
  int repeats = 0;
  for (std::size_t k = 1; k < c.position.size(); ++k) repeats += c.position[k] == c.position[k - 1] ? 1 : 0;
  EXPECT_GT(repeats, 0) << "an interval without points repeats the point before";
  // Never the first or the last point; the value is the mean of the point and its neighbours.
  for (std::size_t k = 0; k < c.position.size(); ++k) {
    EXPECT_GT(c.position[k], 20.0f);
    EXPECT_LT(c.position[k], 22.0f);
  }
  EXPECT_FLOAT_EQ(c.value[0], y[1]) << "the mean of three points on a line";
}

TEST(PeakSearchSteps, Kalpha2PartnersGoWhenTheirRatioAndPlaceFit) {
  struct pair_case {
    float second_position, second_net;
    bool removed;
  };
  for (const pair_case& p : std::vector<pair_case>{{30.074f, 50, true}, {30.074f, 80, false},
                                                    {30.200f, 50, true}, {30.500f, 50, false}}) {
    found_peaks peaks;
    peaks.position = {30.0f, p.second_position};
    peaks.background = {10.0f, 10.0f};
    peaks.intensity = {110.0f, 10.0f + p.second_net};
    remove_kalpha2_peaks(peaks, 2);
    EXPECT_EQ(peaks.position.size(), p.removed ? 1u : 2u) << p.second_position << " " << p.second_net;
  }
  // Each peak is compared with the one just before it, removed or not.
  found_peaks three;
  three.position = {30.0f, 30.074f, 30.148f};
  three.background = {0, 0, 0};
  three.intensity = {100, 50, 25};
  remove_kalpha2_peaks(three, 2);
  EXPECT_EQ(three.position.size(), 1u);
}

TEST(PeakSearchSteps, TheFitSetUpTakesTheLowestPointOfEachGroupOfFive) {
  auto points = [](int count) {
    background_points b;
    for (int k = 1; k <= count; ++k) {
      b.position.push_back(20.0f + static_cast<float>(k));
      b.value.push_back(k % 5 == 3 ? 1.0f : 10.0f + static_cast<float>(k));
    }
    return b;
  };
  const background_points ten = choose_fit_background(points(10));
  EXPECT_EQ(ten.position, (std::vector<float>{21.0f, 30.0f})) << "the first and the last";
  EXPECT_EQ(choose_fit_background(points(15)).position, (std::vector<float>{23.0f, 28.0f, 33.0f}));
  EXPECT_EQ(choose_fit_background(points(14)).position, (std::vector<float>{23.0f, 28.0f}))
      << "points 11 to 14 make no whole group";
  EXPECT_EQ(choose_fit_background(points(200)).position.size(), 30u);
}

TEST_F(PeakSearch, TheFitSetUpHoldsAtMost100Peaks) {
  // 120 narrow peaks.
  const std::vector<float> x = grid(10.0f, 0.005f, 12001);
  std::vector<std::array<double, 3>> peaks;
  for (int k = 0; k < 120; ++k) peaks.push_back({10.25 + 0.5 * k, 40, 0.05});
  show(x, simulated(x, peaks, 9));
  platform::queue_script_line("message \"peaks have been found\" ok");
  platform::queue_script_line("message \"the profile fit takes the first 100\" ok");
  search_peaks();
  EXPECT_GE(grv.analysis_state.nb_peaks, 120);
  EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 100);
  EXPECT_EQ(grv.fit_control.Npeak, 100);
  EXPECT_LE(fit_parameter_count(grv.fit_control), shell::kFitParameters);
}

}  // namespace
}  // namespace plotter::analysis
