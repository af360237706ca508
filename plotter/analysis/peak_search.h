// The automatic peak and background search on the current pattern, within the X range of the
// drawn axis: background points on a grid, then (peak search) the peaks and shoulders of the
// smoothed derivative, their background, and the Kalpha2 partners of Kalpha1/Kalpha2 doublets
// removed. It writes "backgrd.xy" and "peak.aps", shows its results windows, appends its points
// as an extra pattern, and leaves a profile-fit set-up from which the fit can start.
#pragma once

#include <span>
#include <vector>

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// The peak search when nb_peaks is set on entry, else the background search (nb_background_found
// set on entry).
shell::command_outcome run_peak_search(shell::grv_def& grv);

// The steps of the search on plain arrays (element 0 is point 1). x, y: the window curve of n
// points; xr, yr, d: the resampled curve (m = 2n - 1 points) and its smoothed derivative.

// Background points: at most `capacity` (one per interval of a grid over the window); the
// positions and values found.
struct background_points {
  std::vector<float> position, value;
};
background_points find_background_points(std::span<const float> x, std::span<const float> y,
                                         int n, std::span<const float> d, int m, int capacity,
                                         float threshold);

// The background points of the profile-fit set-up: the first and the last found when 10 or
// fewer were found; else the lowest of each whole group of five consecutive points (at most 30;
// a point that repeats the one before stands once).
background_points choose_fit_background(const background_points& found);

// Peaks (main maxima, then shoulders on the falling and rising sides), sorted by position, with
// the curve's height there.
struct found_peaks {
  std::vector<float> position, intensity, background;
};
found_peaks find_peaks(std::span<const float> xr, std::span<const float> yr,
                       std::span<const float> d, int m, const background_points& background,
                       float peak_threshold, float shoulder_threshold);

// The background under each peak from a spline through the background points.
void calc_search_background(found_peaks& peaks, const background_points& background);

// Keeps the peaks above (1 + threshold) times their background over five resampled points.
void filter_found_peaks(std::span<const float> xr, std::span<const float> yr, int m,
                        found_peaks& peaks, float peak_threshold);

// Removes the Kalpha2 partner of each Kalpha1 line (doublet mode 2 Cu, 3 Mo, 4 Co).
void remove_kalpha2_peaks(found_peaks& peaks, int doublet_mode);

}  // namespace plotter::analysis
