// The automatic peak and background search (see peak_search.h).
#include "plotter/analysis/peak_search.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/system.h"
#include "plotter/analysis/curve_math.h"
#include "plotter/analysis/fit_model.h"
#include "plotter/analysis/fit_output.h"
#include "plotter/analysis/slots.h"
#include "plotter/plot/analysis_dialogs.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/shown_slots.h"

namespace plotter::analysis {

using common::fmt;
using common::fmt_kept_apart;
using common::fmt_widened;
using shell::grv_def;

namespace {

constexpr int kSmoothingPasses = 3;
constexpr int kLeastWindowPoints = 4;
constexpr int kFewBackgroundPoints = 10;
constexpr int kBackgroundGroup = 5;
constexpr int kGreen = 32768;
constexpr int kRed = 255;
const char* const kPeakResultsTitle = "Automatic peaks search results:";

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Element i (from 1) of an array whose element 0 is point 1.
template <class T>
auto& el(T& a, int i) {
  return a[at(i - 1)];
}

// The current pattern's slot when it lies in 1..X.slots() and inside nombre_de_points, else 0. A 0
// leaves run_peak_search with an empty window, so it gives up with its message.
int current_slot(const grv_def& grv) {
  const int c = grv.pattern_counters.current_pattern;
  return c >= 1 && c <= grv.X.slots() && c < static_cast<int>(grv.nombre_de_points.size()) ? c : 0;
}

// Trimmed file title of the slot. It is written after "! " as the first line of backgrd.xy and
// peak.aps, and is empty for slot 0.
std::string current_title(const grv_def& grv, int slot) {
  return slot == 0 ? std::string() : std::string(common::trim(grv.Titre_fichier[at(slot)]));
}

// Copies the values behind a leading 0, so that element k of the grv list is point k: {5, 7}
// becomes {0, 5, 7}.
std::vector<float> list_of(const std::vector<float>& values) {
  std::vector<float> list{0.0f};
  list.insert(list.end(), values.begin(), values.end());
  return list;
}

// Returns the open window in handle. With replace false, an open window is reused and new lines go
// below the earlier ones. With replace true, it is destroyed and a new one is made. A closed
// window is created afresh either way, and handle is updated so the next call finds it.
platform::Window results_window(platform::Window& handle, const std::string& title, bool replace) {
  if (handle != 0 && platform::window_is_open(handle)) {
    if (!replace) return handle;
    platform::destroy_window(handle);
  }
  platform::WindowOptions options;
  options.title = title;
  options.icon = platform::load_icon("graventa_icon");
  options.x = 0.6;
  options.y = 0.05;
  options.width = 0.4;
  options.height = 0.3;
  options.scroll_text = true;
  handle = platform::create_window(options);
  return handle;
}

// Appends the points as the extra pattern after the loaded ones; it shares the wavelength and p1
// of the current pattern, which it was found on.
void append_extra_pattern(grv_def& grv, const std::vector<float>& x, const std::vector<float>& y,
                          const std::string& title, const curve_display& display, bool peaks) {
  // The new pattern takes the slot after the last loaded one. When no slot is left it is not
  // added, with no message, while the files and the grv lists still hold the results.
  shell::pattern_counters_record& c = grv.pattern_counters;
  const int slot = c.pattern_count + 1;
  if (slot > grv.X.slots() || slot >= static_cast<int>(grv.nombre_de_points.size())) return;
  // The slot is cleared, filled with the points and linked to the current pattern, in this order.
  // pattern_count then grows by one and extra_curves goes back to 0.
  shell::start_slot_afresh(grv, slot);
  put_curve(grv, slot, title, x, y, display);
  shell::link_curve(grv, slot, c.current_pattern);
  if (peaks) {
    grv.Nom_fichier[at(slot)] = "peak.aps";
    grv.Format_fichier[at(slot)] = shell::kFormatXY;
  }
  c.pattern_count = slot;
  c.extra_curves = 0;
}

// The profile-fit set-up from the peaks kept and the background points found.
void set_up_fit_from_peaks(grv_def& grv, const std::vector<float>& window_x,
                           const found_peaks& peaks, const background_points& background) {
  shell::fit_control_record& c = grv.fit_control;
  shell::fit_parameters_record& p = grv.fit_parameters;
  shell::analysis_state_record& a = grv.analysis_state;
  // The fit range runs from the first to the last window point, and the points were taken in index
  // order from the current pattern.
  c.Ang_init = window_x.front();
  c.Ang_fin = window_x.back();

  const background_points chosen_points = choose_fit_background(background);
  std::vector<std::pair<float, float>> chosen;
  for (std::size_t k = 0; k < chosen_points.position.size(); ++k)
    chosen.emplace_back(chosen_points.position[k], chosen_points.value[k]);
  // Background positions go to background_positions[1..Nbac]. Their values go to the parameters
  // from kFitFirstBackground on, each fixed (flag 0).
  c.Nbac = static_cast<int>(chosen.size());
  for (int b = 1; b <= c.Nbac; ++b) {
    c.background_positions[at(b)] = chosen[at(b - 1)].first;
    p.value[at(kFitFirstBackground + b - 1)] = chosen[at(b - 1)].second;
    p.refine_flag[at(kFitFirstBackground + b - 1)] = 0;
  }

  // peak_search_option picks both the start value at kFitRatio (0 for mode 1, 0.5 for any other)
  // and, through doublet_of_mode, the wavelength set-up at the end.
  const int mode = grv.analysis_state.peak_search_option;
  // The first kFitGlobals parameters start at these values, and all of them are fixed.
  static constexpr float kGlobals[kFitGlobals] = {0, 0, 0, 0.2f, -0.1f, 0.2f, 0, 0.1f, 0};
  for (int k = 1; k <= kFitGlobals; ++k) {
    p.value[at(k)] = kGlobals[k - 1];
    p.refine_flag[at(k)] = 0;
  }
  p.value[kFitRatio] = mode == 1 ? 0.0f : 0.5f;

  // At most the peaks that the fit holds.
  const int found = static_cast<int>(peaks.position.size());
  // At most shell::kFitPeaks peaks enter the fit. As the list is sorted by position, the peaks
  // kept are those of lowest position, and the overflow is both shown and logged.
  const int fitted = std::min(found, shell::kFitPeaks);
  if (fitted < found) {
    platform::message_box(" ! " + std::to_string(found) +
                              " peaks found: the profile fit takes the first 100 !",
                          kPeakResultsTitle, platform::kStyleExclamation);
    shell::log_warning(grv, std::to_string(found) + " peaks found: the profile fit takes the first 100");
  }
  for (int n = 1; n <= fitted; ++n) {
    // k is the first of the four parameters of peak n, after the Nbac background ones. Only the
    // net height is refined; the position is fixed, and the next two start at 0 and are fixed.
    // Example: a peak of intensity 120 over a background of 20 starts at height 100.
    const int k = fit_peak_parameter(c.Nbac, n);
    p.value[at(k)] = el(peaks.position, n);
    p.value[at(k + 1)] = el(peaks.intensity, n) - el(peaks.background, n);
    p.value[at(k + 2)] = 0;
    p.value[at(k + 3)] = 0;
    p.refine_flag[at(k)] = 0;
    p.refine_flag[at(k + 1)] = 1;
    p.refine_flag[at(k + 2)] = 0;
    p.refine_flag[at(k + 3)] = 0;
  }
  c.Ncyc = 10;
  c.Npeak = fitted;
  a.nb_fit_peaks = fitted;
  c.Inte = c.Weight = c.Cont = 0;
  // A mode with a doublet gives Jobt 1 and the wavelength ratio lambda2/lambda1. Any other mode
  // gives Jobt 2 and a ratio of 1.
  if (const plot::kalpha_doublet* doublet = plot::doublet_of_mode(mode)) {
    c.Jobt = 1;
    c.lambda1 = doublet->lambda1;
    c.lambda2 = doublet->lambda2;
    c.wavelength_ratio = c.lambda2 / c.lambda1;
  } else {
    c.Jobt = 2;
    c.wavelength_ratio = 1.0f;
  }
}

}  // namespace

// With fewer than 2 points nothing is chosen. Example with 13 points: groups start at 1 and 6,
// since 11 would pass nb - 4 = 9. So the lowest of points 1-5 and of 6-10 are taken, and 11-13 are
// left out. Grouping also stops once kFitBackgroundPoints are chosen. If grouping yields fewer
// than 2 points, the first and last point are taken instead.
background_points choose_fit_background(const background_points& found) {
  const int nb = static_cast<int>(found.position.size());
  background_points chosen;
  auto take = [&](int k) {
    chosen.position.push_back(el(found.position, k));
    chosen.value.push_back(el(found.value, k));
  };
  if (nb < 2) return chosen;
  if (nb > kFewBackgroundPoints) {
    for (int start = 1; start <= nb - 4 &&
                        static_cast<int>(chosen.position.size()) < shell::kFitBackgroundPoints;
         start += kBackgroundGroup) {
      int lowest = start;
      // The strict < keeps the first of equal lowest values in the group.
      for (int k = start + 1; k < start + kBackgroundGroup; ++k)
        if (el(found.value, k) < el(found.value, lowest)) lowest = k;
      // A point repeated by an empty grid interval stands once.
      if (!chosen.position.empty() && el(found.position, lowest) <= chosen.position.back()) continue;
      take(lowest);
    }
    if (chosen.position.size() >= 2) return chosen;
    chosen = background_points{};
  }
  take(1);
  take(nb);
  return chosen;
}

background_points find_background_points(std::span<const float> x, std::span<const float> y,
                                         int n, std::span<const float> d, int m, int capacity,
                                         float threshold) {
  background_points found;
  // dmax is the largest change of the derivative over two resampled steps, |d(i-1) - d(i+1)|. A
  // candidate is kept only when its local derivative spread stays below threshold times this.
  double dmax = -1e30;
  for (int i = 2; i <= m - 1; ++i) dmax = std::max(dmax, static_cast<double>(std::fabs(el(d, i - 1) - el(d, i + 1))));
  const int nb = capacity;
  int next = 2;
  int candidate = 0;
  // The grid splits [x(1), x(n)] into capacity intervals: x from 10 to 30 with capacity 4 gives
  // limits 15, 20, 25 and 30. Each interval yields at most one point, the one with the lowest y
  // among its points.
  for (int k = 1; k <= nb; ++k) {
    const float limit = el(x, 1) + static_cast<float>(k) * (el(x, n) - el(x, 1)) / static_cast<float>(nb);
    float best = 1e30f;
    // The scan resumes where the previous interval stopped and never reaches point 1 or point n.
    // So the average of y(j-1), y(j) and y(j+1) below stays inside the window.
    int i = next;
    for (; i <= n - 1 && el(x, i) < limit; ++i)
      if (el(y, i) < best) {
        best = el(y, i);
        candidate = i;
      }
    next = i;
    // candidate is not reset between intervals. An interval with no point keeps the previous
    // candidate, which is tested and pushed again. This is the repeated position that
    // choose_fit_background and calc_search_background skip.
    if (candidate == 0) continue;
    const int j = candidate;
    // Derivative points 2j-2 to 2j surround resampled point 2j-1. Because the resampling halves
    // the spacing, that point sits at window point j on an evenly spaced window.
    const float d1 = el(d, 2 * j - 2), d2 = el(d, 2 * j - 1), d3 = el(d, 2 * j);
    const float spread = std::max({d1, d2, d3}) - std::min({d1, d2, d3});
    if (spread < dmax * threshold) {
      found.position.push_back(el(x, j));
      found.value.push_back((el(y, j - 1) + el(y, j) + el(y, j + 1)) / 3.0f);
    }
  }
  return found;
}

found_peaks find_peaks(std::span<const float> xr, std::span<const float> yr,
                       std::span<const float> d, int m, const background_points& background,
                       float peak_threshold, float shoulder_threshold) {
  auto D = [&](int i) { return el(d, i); };
  auto X = [&](int i) { return el(xr, i); };
  auto Y = [&](int i) { return el(yr, i); };
  // 1.-2. The maxima and their swings.
  std::vector<int> maxima;
  std::vector<double> swings;
  double hmax = -1e30;
  for (int i = 2; i <= m - 2; ++i) {
    // A maximum lies between i and i+1, where the derivative changes from positive to negative.
    if (!(D(i) > 0 && D(i + 1) < 0)) continue;
    // From there, j walks left while the derivative keeps rising, to the top a of the rising
    // flank. It then walks right while it keeps falling, to the bottom b. The swing a - b measures
    // how steep the peak is, and hmax is the largest swing.
    int j = i;
    while (j - 1 >= 2 && D(j - 1) > D(j)) --j;
    const double a = D(j);
    j = i + 1;
    while (j + 1 < m && D(j + 1) < D(j)) ++j;
    const double b = D(j);
    maxima.push_back(i);
    swings.push_back(a - b);
    hmax = std::max(hmax, a - b);
  }
  found_peaks peaks;
  // 3. Main peaks.
  for (std::size_t k = 0; k < maxima.size(); ++k) {
    // Only maxima whose swing exceeds peak_threshold times the largest swing become main peaks.
    if (!(swings[k] > hmax * peak_threshold)) continue;
    const int i = maxima[k];
    // The position is the linear zero of the derivative between i and i+1: X 10 and 10.1 with D 2
    // and -2 give 10.05. The intensity is y interpolated linearly at that position.
    const float position = X(i) - D(i) * (X(i + 1) - X(i)) / (D(i + 1) - D(i));
    const float intensity = Y(i) + (Y(i + 1) - Y(i)) * (position - X(i)) / (X(i + 1) - X(i));
    peaks.position.push_back(position);
    peaks.intensity.push_back(intensity);
  }
  // 4. The noise of the derivative at the background points.
  double noise = -1e30;
  // For each background position, i is the first resampled point after it within 4..m-3, or m-3
  // when there is none. This keeps D(i-3)..D(i+3) in range. The noise is the largest derivative
  // spread over those seven points; run_peak_search always passes at least two background points.
  for (float p : background.position) {
    int i = m - 3;
    for (int j = 4; j <= m - 3; ++j)
      if (X(j) > p) {
        i = j;
        break;
      }
    float high = D(i - 2), low = D(i - 2);
    for (int j = i - 3; j <= i + 3; ++j) {
      high = std::max(high, D(j));
      low = std::min(low, D(j));
    }
    noise = std::max(noise, static_cast<double>(high - low));
  }
  // 5. Shoulders, falling side then rising side.
  for (int side = 0; side < 2; ++side)
    for (int i = 4; i <= m - 3; ++i) {
      // Side 0 looks for a local maximum of a negative derivative over seven points, strictly
      // rising then falling: a hump on a falling flank where the derivative never reaches zero.
      // Side 1 is the mirror case, a local minimum of a positive derivative on a rising flank.
      const bool shoulder =
          side == 0 ? D(i) < 0 && D(i - 3) < D(i - 2) && D(i - 2) < D(i - 1) && D(i - 1) < D(i) &&
                          D(i) > D(i + 1) && D(i + 1) > D(i + 2) && D(i + 2) > D(i + 3)
                    : D(i) > 0 && D(i - 3) > D(i - 2) && D(i - 2) > D(i - 1) && D(i - 1) > D(i) &&
                          D(i) < D(i + 1) && D(i + 1) < D(i + 2) && D(i + 2) < D(i + 3);
      if (!shoulder) continue;
      // The larger drop over three steps on either side must exceed shoulder_threshold times the
      // noise. A shoulder keeps its grid point's x and y as they are, with no interpolation.
      const double delta = std::max(std::fabs(D(i - 3) - D(i)), std::fabs(D(i) - D(i + 3)));
      if (delta > noise * shoulder_threshold) {
        peaks.position.push_back(X(i));
        peaks.intensity.push_back(Y(i));
      }
    }
  // 6. By position.
  sort_with_companions(peaks.position, peaks.intensity, static_cast<int>(peaks.position.size()));
  return peaks;
}

void calc_search_background(found_peaks& peaks, const background_points& background) {
  // The spline goes through each position once (an empty grid interval repeats a point).
  std::vector<float> x, y;
  for (std::size_t k = 0; k < background.position.size(); ++k) {
    if (!x.empty() && background.position[k] <= x.back()) continue;
    x.push_back(background.position[k]);
    y.push_back(background.value[k]);
  }
  const int n = static_cast<int>(x.size());
  std::vector<float> y2(x.size());
  setup_curve_spline(x, y, n, y2);
  // With one point, every peak gets its value; with none, every background is 0. From two points
  // on, the spline through them is evaluated at each peak position.
  peaks.background.assign(peaks.position.size(), n == 1 ? y.front() : 0.0f);
  if (n < 2) return;
  for (std::size_t k = 0; k < peaks.position.size(); ++k)
    evaluate_curve_spline(x, y, n, y2, peaks.position[k], peaks.background[k]);
}

void filter_found_peaks(std::span<const float> xr, std::span<const float> yr, int m,
                        found_peaks& peaks, float peak_threshold) {
  found_peaks kept;
  for (std::size_t k = 0; k < peaks.position.size(); ++k) {
    // For each peak, j is the first resampled point after it within 4..m-2, or m-1 when there is
    // none. The five points j-3..j+1 must each exceed (1 + peak_threshold) times the peak's
    // background. With threshold 0.1 and background 50, all five must be above 55. Kept peaks stay
    // in order.
    int j = m - 1;
    for (int i = 4; i <= m - 2; ++i)
      if (el(xr, i) > peaks.position[k]) {
        j = i;
        break;
      }
    const float level = (1.0f + peak_threshold) * peaks.background[k];
    bool above = true;
    for (int i = j - 3; i <= j + 1; ++i) above = above && el(yr, i) > level;
    if (!above) continue;
    kept.position.push_back(peaks.position[k]);
    kept.intensity.push_back(peaks.intensity[k]);
    kept.background.push_back(peaks.background[k]);
  }
  peaks = kept;
}

void remove_kalpha2_peaks(found_peaks& peaks, int doublet_mode) {
  static constexpr float kRatios[3] = {1.0025f, 1.0060f, 1.0022f};
  // A mode outside 2..4, or an empty list, leaves the peaks as they are.
  if (doublet_mode < 2 || doublet_mode > 4 || peaks.position.empty()) return;
  const float ratio = kRatios[doublet_mode - 2];
  const float pi = 3.1415927f;
  found_peaks kept;
  for (std::size_t i = 0; i < peaks.position.size(); ++i) {
    bool partner = false;
    if (i > 0) {
      // q compares the sine of half the position, in degrees, with that of the peak before. The
      // peak is dropped as a partner when q is within 0.005 of the mode's ratio and its net height
      // is between 0.4 and 0.6 times the previous one. Example: net heights 100 and 52 give 0.52,
      // a partner. The previous peak of the input list is used whether or not it was dropped.
      const float q = std::sin(pi * peaks.position[i] / 360.0f) /
                      std::sin(pi * peaks.position[i - 1] / 360.0f);
      if (std::fabs(q - ratio) < 0.005f) {
        const float t = (peaks.intensity[i] - peaks.background[i]) /
                        (peaks.intensity[i - 1] - peaks.background[i - 1]);
        partner = std::fabs(t - 0.5f) < 0.1f;
      }
    }
    if (partner) continue;
    kept.position.push_back(peaks.position[i]);
    kept.intensity.push_back(peaks.intensity[i]);
    kept.background.push_back(peaks.background[i]);
  }
  peaks = kept;
}

shell::command_outcome run_peak_search(grv_def& grv) {
  using shell::command_outcome;
  shell::analysis_state_record& a = grv.analysis_state;
  // There are three runs. nb_peaks set gives the peak search. Otherwise, nb_background_found set
  // gives the background search with its extra pattern. With neither set, only backgrd.xy and the
  // background window are produced.
  const bool peak_search = a.nb_peaks != 0;
  const bool background_search = !peak_search && a.nb_background_found != 0;

  // 1. The lists of the previous call go.
  grv.peak_position.clear();
  // The lists are cleared first, so a run that ends early leaves none of the previous results.
  grv.peak_intensity.clear();
  grv.peak_background.clear();
  grv.background_point_x.clear();
  grv.background_point_y.clear();

  // 2. The window curve.
  const int slot = current_slot(grv);
  std::vector<float> xw, yw;
  // The window holds the current pattern's points whose X lies in [x_first, x_last], bounds
  // included, in point order.
  if (slot != 0) {
    const float low = grv.plot_frame.x_first, high = grv.plot_frame.x_last;
    for (int i = 1; i <= point_count(grv, slot); ++i)
      if (low <= grv.X(i, slot) && grv.X(i, slot) <= high) {
        xw.push_back(grv.X(i, slot));
        yw.push_back(grv.Y(i, slot));
      }
  }
  const int n = static_cast<int>(xw.size());
  const char* const procedure = peak_search ? "Peak search procedure:" : "Background points search procedure";
  // Too few points for the search, or for a background: nothing is left of either list.
  auto give_up = [&]() {
    a.message_answer = platform::message_box(
        "! Not enough data points to determine correctly background points !", procedure);
    a.nb_peaks = 0;
    a.nb_background_found = 0;
  };
  if (n < kLeastWindowPoints) {
    give_up();
    return command_outcome::failed;
  }

  // 3.-6. The resampled curve and its smoothed derivative.
  const int capacity = static_cast<int>(std::sqrt(static_cast<double>(n)));
  std::vector<float> y2w(at(n));
  setup_curve_spline(xw, yw, n, y2w);
  // The window is resampled on 2n - 1 points at half its mean spacing: 5 points from 10 to 14 give
  // h = 0.5 and xr = 10, 10.5, ..., 14. The last point is copied from the window rather than
  // computed, so float rounding cannot move the end.
  const int m = 2 * n - 1;
  const float h = 0.5f * (xw.back() - xw.front()) / static_cast<float>(n - 1);
  std::vector<float> xr(at(m)), yr(at(m)), y2r(at(m)), d(at(m));
  for (int i = 1; i <= m - 1; ++i) {
    el(xr, i) = xw.front() + static_cast<float>(i - 1) * h;
    el(yr, i) = 0;
    evaluate_curve_spline(xw, yw, n, y2w, el(xr, i), el(yr, i));
  }
  el(xr, m) = xw.back();
  el(yr, m) = yw.back();
  // A spline through the resampled curve gives its derivative d, which is smoothed before any
  // search step reads it.
  setup_curve_spline(xr, yr, m, y2r);
  differentiate_curve_spline(xr, yr, m, d, y2r);
  smooth_points(d, m, kSmoothingPasses);

  // 7. Background points.
  const background_points background =
      find_background_points(xw, yw, n, d, m, capacity, a.background_threshold);
  const int nb = static_cast<int>(background.position.size());
  // Fewer than two background points leave nothing to draw or fit, so the search ends as it does
  // with too few points.
  if (nb < 2) {
    give_up();
    return command_outcome::failed;
  }
  // The lists are stored 1-based in grv; a successful peak run clears them again at its end.
  grv.background_point_x = list_of(background.position);
  grv.background_point_y = list_of(background.value);

  // 8. "backgrd.xy". A file that cannot be written is named in the search's last message, which
  // says what the search found: it has done its work, without that file.
  const std::string title = current_title(grv, slot);
  std::vector<std::string> lines{"! " + title, "! position      background_value"};
  for (int k = 0; k < nb; ++k)
    lines.push_back(fmt_kept_apart("(2F15.5)", background.position[at(k)], background.value[at(k)]));
  std::vector<unwritten_file> unwritten;
  // backgrd.xy is written in every run, in the current folder. A failure is only collected and
  // named in the last message.
  if (auto failed = write_lines_file(platform::current_folder() + "backgrd.xy", lines))
    unwritten.push_back(std::move(*failed));

  // 9.-10. The background search ends here.
  if (!peak_search) {
    // This window is created afresh each time, so it shows this run's points alone.
    // nb_background_points is set in both background runs.
    const platform::Window window = results_window(grv.text_windows.background_search_window,
                                                   "Automatic search of background points:", true);
    platform::WRITE_SCROLL_LINE(window, " ");
    platform::WRITE_SCROLL_LINE(window, "!         background_position   background_value");
    for (int k = 0; k < nb; ++k)
      platform::WRITE_SCROLL_LINE(window, fmt_widened("(2X,I3,2(2X,F12.5))", k + 1,
                                                      background.position[at(k)],
                                                      background.value[at(k)]));
    a.nb_background_points = nb;
  }
  if (background_search) {
    // The background points become an extra pattern linked to the current one. A message appears
    // here only when a file could not be written.
    append_extra_pattern(grv, background.position, background.value,
                         shell::kBackgroundSearchTitle,
                         {5, 3.0f, 2, kGreen}, false);
    a.nb_background_found = nb;
    if (!unwritten.empty()) {
      const std::string text =
          fmt("(I3)", nb) + " background points have been found, " + unwritten_files_note(unwritten);
      a.message_answer = platform::message_box(text, procedure, platform::kStyleExclamation);
      shell::log_warning(grv, text);
    }
    return command_outcome::done;
  }
  // With neither count set, the run ends after the window and backgrd.xy.
  if (!peak_search) return command_outcome::done;

  // 11.-12. Peaks, their background, the filter and the Kalpha2 lines.
  found_peaks peaks = find_peaks(xr, yr, d, m, background, a.detection_threshold_1,
                                 a.detection_threshold_2);
  // Each step keeps position order and keeps the three lists the same length. The Kalpha2 removal
  // compares net heights, so it needs the backgrounds from calc_search_background.
  if (!peaks.position.empty()) {
    calc_search_background(peaks, background);
    filter_found_peaks(xr, yr, m, peaks, a.detection_threshold_1);
    remove_kalpha2_peaks(peaks, a.peak_search_option);
  }
  // A list left empty by the filters counts as a failure. Both the peak and the background lists
  // in grv are then empty.
  if (peaks.position.empty()) {
    // 15.
    const std::string text = unwritten.empty()
                                 ? std::string(" ! No peak detected !")
                                 : " ! No peak detected, " + unwritten_files_note(unwritten) + " !";
    a.message_answer = platform::message_box(text, kPeakResultsTitle);
    if (!unwritten.empty()) shell::log_warning(grv, text);
    a.nb_peaks = 0;
    grv.pattern_counters.extra_curves = 0;
    grv.background_point_x.clear();
    grv.background_point_y.clear();
    return command_outcome::failed;
  }

  // 13. "peak.aps", the extra pattern, the results window and the count.
  const int npk = static_cast<int>(peaks.position.size());
  grv.peak_position = list_of(peaks.position);
  grv.peak_intensity = list_of(peaks.intensity);
  grv.peak_background = list_of(peaks.background);
  a.nb_peaks = npk;
  lines = {"! " + title, "! peak_position   peak_intensity   background"};
  for (int k = 0; k < npk; ++k)
    lines.push_back(fmt_kept_apart("(3F15.5)", peaks.position[at(k)], peaks.intensity[at(k)],
                                   peaks.background[at(k)]));
  if (auto failed = write_lines_file(platform::current_folder() + "peak.aps", lines))
    unwritten.push_back(std::move(*failed));
  append_extra_pattern(grv, peaks.position, peaks.intensity, shell::kPeakSearchTitle,
                       {1, 0.0f, 4, kRed}, true);
  const platform::Window window =
      results_window(grv.text_windows.peak_search_window, kPeakResultsTitle, false);
  platform::WRITE_SCROLL_LINE(window, " ");
  platform::WRITE_SCROLL_LINE(window, "! peak    peak_position   peak_intensity   background");
  for (int k = 0; k < npk; ++k)
    platform::WRITE_SCROLL_LINE(window, fmt_widened("(2X,I3,3(2X,F12.5))", k + 1,
                                                    peaks.position[at(k)], peaks.intensity[at(k)],
                                                    peaks.background[at(k)]));
  if (unwritten.empty()) {
    a.message_answer =
        platform::message_box(fmt("(I3)", npk) + " peaks have been found", kPeakResultsTitle);
  } else {
    const std::string text =
        fmt("(I3)", npk) + " peaks have been found, " + unwritten_files_note(unwritten);
    a.message_answer = platform::message_box(text, kPeakResultsTitle, platform::kStyleExclamation);
    shell::log_warning(grv, text);
  }

  // 14. The profile-fit set-up; 17. the background lists go.
  set_up_fit_from_peaks(grv, xw, peaks, background);
  grv.background_point_x.clear();
  grv.background_point_y.clear();
  return command_outcome::done;
}

}  // namespace plotter::analysis
