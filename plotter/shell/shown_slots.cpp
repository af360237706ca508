// The slots and what each holds (see shown_slots.h).
#include "plotter/shell/shown_slots.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>

#include "plotter/shell/data_formats.h"
#include "plotter/shell/text_windows.h"

namespace plotter::shell {

namespace {

// The empty extrema start inverted, minimum high and maximum low, so the first real value compared
// replaces both.
constexpr float kEmptyMinimum = 1e9f;
constexpr float kEmptyMaximum = -1e9f;

// A negative j turns into a huge index here, which is why has_values and linked test j >= 1 before
// using it.
std::size_t at(int j) { return static_cast<std::size_t>(j); }

// Whether slot j lies within the per-slot arrays of its values.
bool has_values(const grv_def& grv, int j) {
  // Taking the smallest size over every array that start_slot_afresh writes keeps each of its
  // writes in range, even if one array was allocated shorter.
  const std::size_t n = std::min({grv.longueur_onde.size(), grv.p1.size(), grv.search_pattern.size(),
                                  grv.slot_origin.size(), grv.Instrm_fichier.size(),
                                  grv.sigma_pat.size(), grv.Diffractometer.size(),
                                  grv.Moniteur.size(), grv.Xmin.size(), grv.Xmax.size(),
                                  grv.Ymin.size(), grv.Ymax.size(), grv.trace_pattern.size(),
                                  grv.loaded_from.size()});
  return j >= 1 && at(j) < n;
}

bool titled(const grv_def& grv, int j, std::string_view title) {
  // A slot past the title array counts as untitled rather than being read.
  return at(j) < grv.Titre_fichier.size() && grv.Titre_fichier[at(j)] == title;
}

bool linked(const grv_def& grv, int j) {
  return j >= 1 && at(j) < grv.search_pattern.size() && grv.search_pattern[at(j)] != 0;
}

}  // namespace

bool shown_pattern_of_counts(const grv_def& grv, int j) {
  // Any slot outside 1..last_slot, hidden, or past the title, origin or format arrays is no
  // pattern of counts.
  if (j < 1 || j > last_slot(grv) || !plotted(grv, j) || at(j) >= grv.Titre_fichier.size() ||
      at(j) >= grv.slot_origin.size() || at(j) >= grv.Format_fichier.size())
    return false;
  const auto titled_one_of = [&](std::initializer_list<std::string_view> titles) {
    return std::ranges::find(titles, std::string_view(grv.Titre_fichier[at(j)])) != titles.end();
  };
  // The marks that the session makes are curves of its own, told by their titles; a file of the
  // same name holds counts.
  if (grv.slot_origin[at(j)] == kMadeInSession)
    return !titled_one_of({kPeakSearchTitle, kBackgroundSearchTitle, kBackgroundPointsTitle,
                           kSelectedPointsTitle, kIntegrationLimitsTitle, kSelectedHklTitle,
                           kEditedPointsTitle, kFitPeakPositionsTitle});
  // Only profile files and fit results hold reflections and background points among their curves,
  // so a file of any other format counts whatever its title.
  const int format = grv.Format_fichier[at(j)];
  return (format != kFormatProfileFile && format != kFormatFitResult) ||
         !titled_one_of({kBraggPositionTitle, kFitBackgroundPointsTitle});
}

int shown_patterns(const grv_def& grv) {
  const pattern_counters_record& c = grv.pattern_counters;
  int count = 0;
  // Example: with pattern_count 2 and both slots shown counts, the result is 2; with neither
  // shown, extra_curves 1, and slot 3 shown counts, the result is 1.
  for (int j = 1; j <= std::min(c.pattern_count, last_slot(grv)); ++j)
    count += shown_pattern_of_counts(grv, j) ? 1 : 0;
  if (count == 0 && c.extra_curves == 1 && shown_pattern_of_counts(grv, c.pattern_count + 1))
    count = 1;
  return count;
}

bool current_pattern_shown(const grv_def& grv) {
  return shown_pattern_of_counts(grv, grv.pattern_counters.current_pattern);
}

void keep_current_pattern_shown(grv_def& grv) {
  if (current_pattern_shown(grv)) return;
  // The search starts at slot 1, so the lowest shown pattern of counts becomes current; with none
  // shown the loop ends and current_pattern stays as it was.
  for (int j = 1; j <= last_slot(grv); ++j) {
    if (!shown_pattern_of_counts(grv, j)) continue;
    grv.pattern_counters.current_pattern = j;
    return;
  }
}

void put_current_curve_among_patterns(grv_def& grv) {
  pattern_counters_record& c = grv.pattern_counters;
  if (c.extra_curves != 1 || c.current_pattern != c.pattern_count + 1 ||
      !current_pattern_shown(grv))
    return;
  c.pattern_count += 1;
  c.extra_curves = 0;
  // Example: pattern_count becomes 4; with Max_Patterns 10, 5 < 10 leaves a free slot (1), while
  // with Max_Patterns 5 it gives 0.
  c.free_slot = c.pattern_count + 1 < grv.program_paths.Max_Patterns ? 1 : 0;
}

finite_span finite_span_of(const grv_def& grv, const point_table<float>& values, int j) {
  // Only the slot's first point_count values are scanned; the span starts at {0, 0}, so 0 is
  // always inside it.
  const std::span<const float> slot = values.slot(j).first(at(point_count(grv, j)));
  // A comparison with a no-number mark is false, so the mark takes no part; written as plain
  // comparisons, the loop runs over several values at once.
  finite_span span;
  for (const float v : slot) {
    span.low = v < span.low ? v : span.low;
    span.high = v > span.high ? v : span.high;
  }
  // An infinite value wins one of the plain comparisons, so a non-finite bound shows one is
  // present; for example, {2, inf, -1} gives high = inf here, and the second pass gives low -1 and
  // high 2.
  if (std::isfinite(span.low) && std::isfinite(span.high)) return span;
  // An infinite value, which no reader gives, is passed over as well.
  span = {};
  for (const float v : slot) {
    if (!std::isfinite(v)) continue;
    span.low = std::min(span.low, v);
    span.high = std::max(span.high, v);
  }
  return span;
}

const std::string& loaded_file(const grv_def& grv, int j) {
  const std::size_t s = static_cast<std::size_t>(j);
  const std::string& loaded = grv.loaded_from[s];
  // A slot without a recorded load path falls back to its file name.
  return loaded.empty() ? grv.Nom_fichier[s] : loaded;
}

void start_slot_afresh(grv_def& grv, int j) {
  // A slot outside the arrays is left untouched.
  if (!has_values(grv, j)) return;
  const std::size_t s = at(j);
  grv.longueur_onde[s] = 0;
  grv.p1[s] = 0;
  grv.search_pattern[s] = 0;
  grv.slot_origin[s] = kFileAsRead;
  grv.loaded_from[s].clear();
  grv.Instrm_fichier[s] = kNoInstrumentCode;
  grv.sigma_pat[s] = 0;
  grv.Diffractometer[s] = 0;
  grv.Moniteur[s] = 0;
  // The inverted extrema let the next extremum scan take the slot's first values.
  grv.Xmin[s] = grv.Ymin[s] = kEmptyMinimum;
  grv.Xmax[s] = grv.Ymax[s] = kEmptyMaximum;
  grv.trace_pattern[s] = 1;
}

int found_peaks_curve(const grv_def& grv) {
  const int n = grv.pattern_counters.pattern_count;
  // With no patterns loaded, n is 0 and linked rejects it, so the result is 0.
  return grv.analysis_state.nb_peaks > 0 && linked(grv, n) ? n : 0;
}

int found_background_curve(const grv_def& grv) {
  const int n = grv.pattern_counters.pattern_count;
  return grv.analysis_state.nb_background_found > 0 && linked(grv, n) &&
                 titled(grv, n, kBackgroundSearchTitle)
             ? n
             : 0;
}

int picked_curve(const grv_def& grv, std::string_view title) {
  const pattern_counters_record& c = grv.pattern_counters;
  const int e = c.pattern_count + 1;
  // The slot after the loaded patterns counts only while it is the extra curve, lies within the
  // arrays and still carries the mouse mode's title.
  return c.extra_curves == 1 && e >= 1 && at(e) < grv.search_pattern.size() && titled(grv, e, title)
             ? e
             : 0;
}

int pending_background_curve(const grv_def& grv) {
  if (grv.analysis_state.nb_background_points <= 0) return 0;
  const int picked = picked_curve(grv, kBackgroundPointsTitle);
  // Points picked with the mouse take precedence over those of the last background search.
  return picked != 0 ? picked : found_background_curve(grv);
}

int pending_points_curve(const grv_def& grv) {
  return grv.analysis_state.nb_selected_points > 0 ? picked_curve(grv, kSelectedPointsTitle) : 0;
}

}  // namespace plotter::shell
