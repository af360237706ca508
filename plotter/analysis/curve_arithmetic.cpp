// Curve arithmetic (see curve_arithmetic.h).
#include "plotter/analysis/curve_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "plotter/analysis/curve_math.h"
#include "plotter/analysis/slots.h"
#include "plotter/plot/dialog_support.h"
#include "plotter/shell/changed_points.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/plotter_routines.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/utilities.h"

namespace plotter::analysis {

using shell::command_outcome;

namespace {

constexpr float kSameAbscissa = 0.005f;  // sum and average: points paired when X differ less
constexpr const char* kNotIdentical = "! X values are not identical !";
const std::string kLogIndent(10, ' ');

std::string title_of(const grv_def& grv, int slot) {
  return std::string(common::trim_right(grv.Titre_fichier[slot]));
}

void set_comment(grv_def& grv, const std::string& comment) {
  grv.format_codes.curve_description = comment.substr(0, shell::kCurveDescriptionLength);
}

void log_comment(grv_def& grv) {
  shell::append_to_log(grv, {kLogIndent + grv.format_codes.curve_description});
}

// The refusal of a curve whose X values do not pair.
command_outcome refuse_not_identical(grv_def& grv, const std::string& box_title) {
  platform::message_box(kNotIdentical, box_title, platform::kStyleOk);
  shell::append_to_log(grv, {" => WARNING: X values are not identical !", " "});
  grv.pattern_counters.extra_curves = 0;
  return command_outcome::refused;
}

// The refusal of a curve that cannot be made from what is shown.
command_outcome refuse(grv_def& grv, const std::string& text, const std::string& box_title) {
  platform::message_box(text, box_title, platform::kStyleOk);
  shell::append_to_log(grv, {" => " + text, " "});
  return command_outcome::refused;
}

constexpr const char* kNoCurrentPattern = "! The curve shown is no loaded pattern !";
constexpr const char* kNoFreeSlot = "! No free slot left for a new curve (Max_Patterns) !";

// Puts the points into the extra slot with its title and shows it, a curve of no file. The curve is
// made on the pattern whose abscissae it carries: it takes that pattern's wavelength and p1, and
// whatever the pattern is given later.
void store_curve(grv_def& grv, int slot, const std::vector<float>& x, const std::vector<float>& y,
                 const std::string& title, int pattern) {
  const int count = static_cast<int>(x.size());
  for (int i = 1; i <= count; ++i) {
    grv.X(i, slot) = x[static_cast<std::size_t>(i - 1)];
    grv.Y(i, slot) = y[static_cast<std::size_t>(i - 1)];
  }
  grv.nombre_de_points[slot] = count;
  grv.Titre_fichier[slot] = title;
  grv.Nom_fichier[slot].clear();
  shell::start_slot_afresh(grv, slot);
  shell::link_curve(grv, slot, pattern);
  shell::set_slot_origin(grv, slot, shell::kMadeInSession);
  grv.pattern_counters.extra_curves = 1;
}

// The plotted patterns among slots 1..n, in slot order.
std::vector<int> plotted_patterns(const grv_def& grv) {
  std::vector<int> slots;
  for (int j = 1; j <= std::min(loaded_patterns(grv), last_slot(grv)); ++j)
    if (plotted(grv, j)) slots.push_back(j);
  return slots;
}

// The sum of the sum and average commands: the reference pattern's abscissae and the summed
// intensities, and the patterns counted, the reference first.
struct pattern_sum {
  std::vector<float> x;
  std::vector<double> y;
  std::vector<int> counted;
};

// Whether two abscissae are one point for the sum and the average: within kSameAbscissa, or
// both without abscissa in the X space shown (the raw 0 of both patterns).
bool same_abscissa(float a, float b) {
  return std::fabs(a - b) < kSameAbscissa || (std::isnan(a) && std::isnan(b));
}

pattern_sum add_patterns(const grv_def& grv) {
  pattern_sum sum;
  const std::vector<int> slots = plotted_patterns(grv);
  if (slots.empty()) return sum;
  const int reference = slots.front();
  const int points = point_count(grv, reference);
  sum.y.assign(static_cast<std::size_t>(points), 0.0);
  for (int slot : slots) {
    // A pattern of another length is skipped: no point beyond the shorter one is read.
    if (grv.nombre_de_points[slot] != grv.nombre_de_points[reference]) continue;
    for (int i = 1; i <= points; ++i)
      if (same_abscissa(grv.X(i, slot), grv.X(i, reference)))
        sum.y[static_cast<std::size_t>(i - 1)] += grv.Y(i, slot);
    sum.counted.push_back(slot);
  }
  for (int i = 1; i <= points; ++i) sum.x.push_back(grv.X(i, reference));
  return sum;
}

// A real typed in an edit field; an empty or unreadable field counts as `otherwise`.
float read_field(const std::string& text, float otherwise) {
  if (common::trim(text).empty()) return otherwise;
  float value = otherwise;
  try {
    common::read_free(text, value);
  } catch (const common::field_error&) {
    return otherwise;
  }
  return value;
}

bool strictly_monotonic(const std::vector<float>& x) {
  if (x.size() < 2) return false;
  const bool rising = x[1] > x[0];
  for (std::size_t i = 1; i < x.size(); ++i)
    if (rising ? !(x[i] > x[i - 1]) : !(x[i] < x[i - 1])) return false;
  return true;
}

// The step of slot j at its point i, between the points that have an abscissa in the X space
// shown: from the nearest one before it, or for the first of them to the nearest one after it;
// 0 when there is no other.
float step_at(const grv_def& grv, int j, int n, int i) {
  const float x = grv.X(i, j);
  if (std::isnan(x)) return 0.0f;
  for (int k = i - 1; k >= 1; --k)
    if (!std::isnan(grv.X(k, j))) return x - grv.X(k, j);
  for (int k = i + 1; k <= n; ++k)
    if (!std::isnan(grv.X(k, j))) return grv.X(k, j) - x;
  return 0.0f;
}

// The current pattern, or 0 when it is not a loaded one.
int current_pattern(const grv_def& grv) {
  const int c = grv.pattern_counters.current_pattern;
  return c >= 1 && c <= std::min(loaded_patterns(grv), last_slot(grv)) ? c : 0;
}

}  // namespace

command_outcome sum_y_data(grv_def& grv) {
  const int slot = extra_slot(grv);
  if (slot == 0) return refuse(grv, kNoFreeSlot, "Summed curve");
  const pattern_sum sum = add_patterns(grv);
  if (sum.counted.size() < 2) return refuse_not_identical(grv, "Summed curve");
  store_curve(grv, slot, sum.x, std::vector<float>(sum.y.begin(), sum.y.end()), "summed_curve",
              sum.counted.front());
  return command_outcome::done;
}

command_outcome make_averaged_curve(grv_def& grv) {
  const int slot = extra_slot(grv);
  if (slot == 0) return refuse(grv, kNoFreeSlot, "Averaged curve");
  const pattern_sum sum = add_patterns(grv);
  std::string titles;
  for (int counted : sum.counted) titles += title_of(grv, counted) + " \\ ";
  if (sum.counted.size() < 2) return refuse_not_identical(grv, "Averaged curve");
  const double scale = 1.0 / static_cast<double>(sum.counted.size());
  std::vector<float> y;
  for (double total : sum.y) y.push_back(static_cast<float>(scale * total));
  store_curve(grv, slot, sum.x, y, "averaged_curve", sum.counted.front());
  set_comment(grv, "! Average curve: " + titles);
  log_comment(grv);
  return command_outcome::done;
}

command_outcome make_difference_curve(grv_def& grv) {
  const int slot = extra_slot(grv);
  if (slot == 0) return refuse(grv, kNoFreeSlot, "Difference curve");
  const std::vector<int> slots = plotted_patterns(grv);
  if (slots.size() < 2) {
    grv.pattern_counters.extra_curves = 0;
    return refuse(grv, "! The difference curve needs two patterns shown !", "Difference curve");
  }
  int p1 = slots[0], p2 = slots[1];
  const std::string first = (title_of(grv, p1) + " - " + title_of(grv, p2)).substr(0, 64);
  const std::string second = (title_of(grv, p2) + " - " + title_of(grv, p1)).substr(0, 64);
  platform::Dialog dialog;
  platform::SET_DIALOG_ITEM(dialog, 1, platform::kItemRadio, first, "", 1);
  platform::SET_DIALOG_ITEM(dialog, 2, platform::kItemRadio, second, "", 0);
  platform::SET_DIALOG_ITEM(dialog, 3, platform::kItemOk, "OK");
  platform::SET_DIALOG_ITEM(dialog, 4, platform::kItemCancel, "Cancel");
  if (platform::DIALOG_BOX(dialog, "- Difference curve -") != platform::kItemOk) {
    grv.pattern_counters.extra_curves = 0;
    return command_outcome::cancelled;
  }
  const bool exchanged = dialog[1].state != 0 && dialog[0].state == 0;
  if (exchanged) std::swap(p1, p2);
  set_comment(grv, "! " + (exchanged ? second : first));

  // Points paired by X within a quarter of the first pattern's step, over the points of the
  // shorter pattern; a point without a partner contributes nothing. A point without abscissa in
  // the X space shown (a time of flight of 0 in Q) pairs with the other pattern's point without
  // one, the same raw 0, and keeps its place in the curve.
  const int n1 = point_count(grv, p1), n2 = point_count(grv, p2);
  const int nmin = std::min(n1, n2);
  std::vector<float> x, y;
  for (int i = 1; i <= nmin; ++i) {
    // A single point has no step: it pairs only with the same abscissa.
    const float step = step_at(grv, p1, n1, i);
    const float tolerance = std::fabs(0.25f * step);
    auto pairs = [&](int j) {
      const float a = grv.X(i, p1), b = grv.X(j, p2);
      if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
      const float distance = std::fabs(a - b);
      return step == 0.0f ? distance == 0.0f : distance < tolerance;
    };
    int partner = 0;
    if (pairs(i)) {
      partner = i;
    } else {
      for (int j = static_cast<int>(x.size()) + 1; j <= n2; ++j)
        if (pairs(j)) {
          partner = j;
          break;
        }
    }
    if (partner == 0) continue;
    x.push_back(partner == i ? grv.X(i, p1) : grv.X(partner, p2));
    y.push_back(grv.Y(i, p1) - grv.Y(partner, p2));
  }
  const command_outcome outcome =
      x.empty() ? refuse_not_identical(grv, "Difference curve") : command_outcome::done;
  if (!x.empty()) store_curve(grv, slot, x, y, "difference_curve", p1);
  log_comment(grv);
  return outcome;
}

command_outcome multiply_xy_values(grv_def& grv, int& slot) {
  if (slot < 1 || slot > last_slot(grv)) {
    grv.plot_options.dialog_confirmed = 0;
    return command_outcome::cancelled;
  }
  shell::dialog_memory_record& memory = grv.dialog_memory;
  platform::Dialog dialog;
  platform::SET_DIALOG_ITEM(dialog, 1, platform::kItemLabel, "X multiplying coefficient:");
  platform::SET_DIALOG_ITEM(dialog, 2, platform::kItemEdit, "", shell::format_number_text(memory.x_multiplier));
  platform::SET_DIALOG_ITEM(dialog, 3, platform::kItemLabel, "Y multiplying coefficient:");
  platform::SET_DIALOG_ITEM(dialog, 4, platform::kItemEdit, "", shell::format_number_text(memory.y_multiplier));
  platform::SET_DIALOG_ITEM(dialog, 5, platform::kItemOk, "OK");
  platform::SET_DIALOG_ITEM(dialog, 6, platform::kItemCancel, "Cancel");
  const std::string title = common::fmt("(I2)", slot) + "- " + title_of(grv, slot);
  if (platform::DIALOG_BOX(dialog, title) != platform::kItemOk) {
    grv.plot_options.dialog_confirmed = 0;
    return command_outcome::cancelled;
  }
  // An empty (or unreadable) field counts as 1; a coefficient below 1e-6 is applied as 1. A field
  // left as shown applies the last coefficient as it was taken, not as its text rounds it.
  auto coefficient = [](const std::string& text, float shown) {
    const float value = plot::detail::left_as_shown(text, shown) ? shown : read_field(text, 1.0f);
    return value < 0.000001f ? 1.0f : value;
  };
  const float x_factor = coefficient(dialog[1].text, memory.x_multiplier);
  const float y_factor = coefficient(dialog[3].text, memory.y_multiplier);
  // A factor that makes a value of the slot not finite is refused before anything is scaled: the
  // product grows with the magnitude, so the extreme finite values tell.
  const auto stays_finite = [&](const shell::point_table<float>& values, float factor) {
    const shell::finite_span span = shell::finite_span_of(grv, values, slot);
    return std::isfinite(span.low * factor) && std::isfinite(span.high * factor);
  };
  for (const auto& [values, factor, axis] :
       {std::tuple{&grv.X, x_factor, "X"}, std::tuple{&grv.Y, y_factor, "Y"}})
    if (!stays_finite(*values, factor)) {
      grv.plot_options.dialog_confirmed = 0;
      char typed[32];
      std::snprintf(typed, sizeof typed, "%g", static_cast<double>(factor));
      return refuse(grv,
                    "! The " + std::string(axis) + " multiplying coefficient " + typed +
                        " makes values of " + title_of(grv, slot) +
                        " too large: nothing is multiplied !",
                    title);
    }
  memory.x_multiplier = x_factor;
  memory.y_multiplier = y_factor;
  for (int i = 1; i <= point_count(grv, slot); ++i) {
    grv.X(i, slot) *= memory.x_multiplier;
    grv.Y(i, slot) *= memory.y_multiplier;
  }
  // Scaled in place: no longer what its file gives.
  if (memory.x_multiplier != 1.0f || memory.y_multiplier != 1.0f)
    shell::mark_points_changed(grv, slot);
  shell::append_to_log(
      grv, {common::fmt("(10X,I3,2F8.4)", slot, memory.x_multiplier, memory.y_multiplier)});
  grv.plot_options.dialog_confirmed = 1;
  return command_outcome::done;
}

command_outcome make_derivative_curve(grv_def& grv) {
  const int slot = extra_slot(grv);
  const int p = current_pattern(grv);
  if (slot == 0) return refuse(grv, kNoFreeSlot, "Derivative curve");
  if (p == 0) return refuse(grv, kNoCurrentPattern, "Derivative curve");
  // The points that have an abscissa in the X space shown: one without (a time of flight of 0 in
  // Q) has no slope there, and the curve goes without it.
  std::vector<float> x, y;
  for (int i = 1; i <= point_count(grv, p); ++i) {
    if (std::isnan(grv.X(i, p))) continue;
    x.push_back(grv.X(i, p));
    y.push_back(grv.Y(i, p));
  }
  const int n = static_cast<int>(x.size());
  if (n < 2) return refuse(grv, "! At least 2 points are needed !", "Derivative curve");
  if (!strictly_monotonic(x))
    return refuse(grv, "! X values must rise or fall from point to point !", "Derivative curve");
  // The spline runs over rising abscissae: falling ones (d space) are taken in reverse order;
  // dY/dX is the same either way.
  const bool falling = x[1] < x[0];
  if (falling) {
    std::reverse(x.begin(), x.end());
    std::reverse(y.begin(), y.end());
  }
  std::vector<float> y2(x.size()), slope(x.size());
  setup_curve_spline(x, y, n, y2);
  differentiate_curve_spline(x, y, n, slope, y2);
  if (falling) {
    std::reverse(x.begin(), x.end());
    std::reverse(slope.begin(), slope.end());
  }
  store_curve(grv, slot, x, slope, "derivative_curve", p);
  set_comment(grv, "! " + title_of(grv, p) + " derivative_curve:");
  return command_outcome::done;
}

command_outcome make_smoothed_curve(grv_def& grv) {
  const int slot = extra_slot(grv);
  const int p = current_pattern(grv);
  if (slot == 0) return refuse(grv, kNoFreeSlot, "Smoothed curve");
  if (p == 0) return refuse(grv, kNoCurrentPattern, "Smoothed curve");
  // The points that have an abscissa in the X space shown: one without (a time of flight of 0 in
  // Q) stands nowhere among them, and the curve goes without it, as the derivative does. Too few
  // points are refused before the question.
  const int points = point_count(grv, p);
  std::vector<float> x, y;
  x.reserve(static_cast<std::size_t>(points));
  y.reserve(static_cast<std::size_t>(points));
  for (int i = 1; i <= points; ++i) {
    if (std::isnan(grv.X(i, p))) continue;
    x.push_back(grv.X(i, p));
    y.push_back(grv.Y(i, p));
  }
  const int n = static_cast<int>(x.size());
  if (n < 6) return refuse(grv, "! At least 6 points are needed !", "Smoothed curve");
  int passes = grv.dialog_memory.smoothing_passes;
  grv.plot_options.dialog_confirmed = 0;
  grv.routines.ask_smoothing_iterations(grv, passes);
  if (grv.plot_options.dialog_confirmed == 0) return command_outcome::cancelled;
  grv.dialog_memory.smoothing_passes = passes;
  if (passes < 1) return refuse(grv, "! At least 1 iteration is needed !", "Smoothed curve");
  smooth_points(y, n, passes);
  store_curve(grv, slot, x, y, "smoothed_curve", p);
  set_comment(grv, "! " + title_of(grv, p) + " smoothed_curve with " + common::fmt("(I2)", passes) +
                       " iterations:");
  log_comment(grv);
  return command_outcome::done;
}

}  // namespace plotter::analysis
