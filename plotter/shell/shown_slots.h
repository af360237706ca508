// The slots of the shared state and what each holds: the slots that the X-space conversions walk
// (the loaded patterns and the extra curve after them), the curves that the searches and the
// mouse modes leave in them, and the values a slot owns, which a slot filled anew starts without.
//
// The values converted with a slot go with its wavelength or p1: the limits of the excluded
// regions with slot 1's, the plot's X window out of 2theta (and between t.o.f. and d) with the
// first plotted slot's. The conversions and the routine that gives a pattern a new coefficient
// (pattern_coefficients.h) both go by these, so that a new value moves the limits and the window
// as a conversion would.
#pragma once

#include <algorithm>
#include <string_view>

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// The last slot of the loaded patterns and the extra curve (n + e), within the allocated slots.
inline int last_slot(const grv_def& grv) {
  const int last = grv.pattern_counters.pattern_count + grv.pattern_counters.extra_curves;
  return std::min(last, static_cast<int>(grv.trace_pattern.size()) - 1);
}

inline bool plotted(const grv_def& grv, int j) {
  return grv.trace_pattern[static_cast<std::size_t>(j)] != 0;
}

// The points of slot j, at most the points the arrays hold.
inline int point_count(const grv_def& grv, int j) {
  return std::clamp(grv.nombre_de_points[static_cast<std::size_t>(j)], 0, grv.X.points());
}

// The lowest and highest of the finite values of slot j of a point table (X or Y), 0 among them:
// the values that a factor or an increment makes largest (a point without abscissa, a no-number
// mark, is passed over).
struct finite_span {
  float low = 0, high = 0;
};
finite_span finite_span_of(const grv_def& grv, const point_table<float>& values, int j);

// The slot whose coefficient converts the limits of the excluded regions.
inline constexpr int kExcludedRegionsSlot = 1;

// The slot whose coefficient converts the plot's X window out of 2theta and between t.o.f. and d:
// the first plotted one, slot 1 when none is.
inline int window_slot(const grv_def& grv) {
  for (int j = 1; j <= last_slot(grv); ++j)
    if (plotted(grv, j)) return j;
  return 1;
}

// The excluded regions, at most those the arrays hold.
inline int excluded_region_count(const grv_def& grv) {
  const int count = std::min(grv.analysis_state.nb_excluded, kMaxExcludedRegions);
  return std::clamp(count, 0, static_cast<int>(grv.angle_min_zone_exclue.size()) - 1);
}

// ---- The current pattern

// Whether slot j, among the loaded patterns and the extra curve after them, is shown and holds a
// pattern of counts: a file's data, or a curve calculated from them (a sum, difference or
// average, a derivative or smoothed curve, the curves of a profile file or of a fit). Marks are
// no such pattern: the lists of the searches (their peaks or background points), points picked
// with the mouse (background or selected points, integration limits, reflections, the points of
// a list being edited), the peak positions of a fit, and the reflections and background points of
// a profile file or a fit result. The one routine that says what the current pattern may be.
bool shown_pattern_of_counts(const grv_def& grv, int j);

// The number of patterns shown, as the commands count them (the one pattern that the searches,
// the derivative and the smoothing act on, the two of the difference): the loaded patterns shown
// that hold counts (a peak list or other marks are none), or, while none of them is shown, the
// calculated curve after them shown alone, which is then the current pattern. A calculated curve
// shown beside a loaded pattern is the extra curve, whose place the next curve made takes, and no
// pattern of its own. Select files counts the patterns chosen (files_read) so.
int shown_patterns(const grv_def& grv);

// The current pattern, which the commands of one pattern act on, is a shown pattern of counts:
// when it is not (a file opened while every pattern was hidden took another slot, a command hid
// it), the first shown pattern of counts becomes the current one, as the first one ticked in
// Select files does. Nothing changes while none is shown. The dispatcher calls it after every
// command that finished.
void keep_current_pattern_shown(grv_def& grv);

// Whether the current pattern is a shown pattern of counts: after every command that finished it
// is, unless none is shown (keep_current_pattern_shown). The dispatcher runs a command that acts
// on the current pattern only then; while none is shown it refuses every such command alike, with
// kNoPatternShown, before the command asks or changes anything (a peak list or other marks may be
// shown, no pattern of counts).
bool current_pattern_shown(const grv_def& grv);
inline constexpr const char* kNoPatternShown =
    "! No pattern is shown: open a file, or tick one in Select files !";

// A command of the current pattern that puts a curve of its own after the loaded patterns (a
// search's curve, points picked, integration limits, a derivative or smoothed curve) while the
// current pattern is the calculated curve there (slot n + 1, shown alone): the calculated curve
// first joins the loaded patterns (n + 1 of them, no extra curve), so that the new curve comes
// after it and does not take its place. A slot is left for the new curve while Max_Patterns
// allows one.
void put_current_curve_among_patterns(grv_def& grv);

// The file that slot j's data were read from: by the whole path that the loader read it at
// (loaded_from), so that a name given from the folder current then names it still once another
// folder is current; by its name for a slot that no file filled. Every command that reads a
// loaded file again reads it here.
const std::string& loaded_file(const grv_def& grv, int j);

// ---- A slot filled anew

// Slot j takes a new file or a new curve: it starts without the values of what stood there, its
// wavelength and p1, the pattern its curve was made on, the mark of points changed, its
// instrument code, standard deviations flag, diffractometer, monitor and extrema, the file that
// the loader read into it (loaded_from), and shown (a pattern hidden there does not hide what
// takes its place). Its file name, title, format, points and drawing options are the filler's to
// set. Every loader and every
// command that puts a new file or curve into a slot calls it, before it gives the slot values of
// its own (a link, a wavelength, a mark); a slot beyond the arrays is passed over.
void start_slot_afresh(grv_def& grv, int j);

// ---- The curves of the searches and the mouse modes

// The slot of the curve that shows the automatic peak list: the last loaded pattern while the
// list is valid and that slot holds the search's curve; 0 otherwise.
int found_peaks_curve(const grv_def& grv);

// The slot of the curve of the last background search: the last loaded pattern while it holds
// that curve; 0 otherwise (picked points and calculated curves set the flag too, after the
// loaded patterns).
int found_background_curve(const grv_def& grv);

// The titles of the curves of a peak search and of a background search.
inline constexpr const char* kPeakSearchTitle = "peaks";
inline constexpr const char* kBackgroundSearchTitle = "background";
// The titles of the curves that the mouse modes make in the slot after the loaded patterns.
inline constexpr const char* kBackgroundPointsTitle = "background_points";
inline constexpr const char* kSelectedPointsTitle = "selected_points";
inline constexpr const char* kIntegrationLimitsTitle = "integration_limits";
// The title of the points added to or removed from a list, shown after the loaded patterns while
// Add or Remove peaks edits it.
inline constexpr const char* kEditedPointsTitle = "_";
// The title of the peak positions among the curves of a fit's result.
inline constexpr const char* kFitPeakPositionsTitle = "peaks positions";
// The titles of the reflections of a profile file or a fit result, and of a fit result's
// background points.
inline constexpr const char* kBraggPositionTitle = "Bragg_position";
inline constexpr const char* kFitBackgroundPointsTitle = "Background_points";

// The slot after the loaded patterns while it is shown and holds the curve titled `title` that a
// mouse mode made there (background or selected points, integration limits); 0 once another
// curve took the slot (a calculated curve, a search's curve, a loaded pattern, other picks) or
// while it is not shown.
int picked_curve(const grv_def& grv, std::string_view title);

// The slot of the background points pending a save: those picked with the mouse, else those of the
// last background search; 0 when none is pending or they are no longer there.
int pending_background_curve(const grv_def& grv);

// The slot of the selected points pending a save (those picked in the selected-points mode); 0
// when none is pending or they are no longer there.
int pending_points_curve(const grv_def& grv);

}  // namespace plotter::shell
