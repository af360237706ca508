#include "plotter/shell/utilities.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "common/fixed_format.h"
#include "common/text_helpers.h"

namespace plotter::shell {

namespace {

constexpr std::size_t kNumberTextLength = 16;
constexpr const char* kExponentLayout = "(E16.7)";
// Fields this wide keep their width whatever the value: one too wide for its fixed form is
// written with fewer decimals, or in E form, in the same field.
constexpr int kSmallestKeptField = 10;

// The fraction of |x| in hundred-thousandths, rounded: 100000 when it rounds up to a whole one.
long hundred_thousandths(float x) {
  const float ax = std::fabs(x);
  return std::lround(100000.0f * (ax - std::trunc(ax)));
}

// The whole number that x shows without decimals, as text, or nothing when its text would be
// longer than a number field.
bool integer_part_text(float x, std::string& text) {
  if (!std::isfinite(x)) return false;
  const double whole = whole_number(x);
  if (std::fabs(whole) >= 1e15) return false;
  text = std::to_string(static_cast<long long>(whole));
  return text.size() <= kNumberTextLength;
}

std::string left_adjusted(const std::string& text) { return std::string(common::trim(text)); }

// The current pattern and its number of points, or slot 0 when there is none.
std::pair<int, int> current_points(const grv_def& grv) {
  const int c = grv.pattern_counters.current_pattern;
  if (c < 1 || c > grv.X.slots() || c >= static_cast<int>(grv.nombre_de_points.size()))
    return {0, 0};
  return {c, std::min(grv.nombre_de_points[static_cast<std::size_t>(c)], grv.X.points())};
}

}  // namespace

int count_items(std::string& line) {
  line.erase(0, line.size() - common::trim_left(line).size());
  const std::size_t last = common::trimmed_length(line);
  int n = 1;
  for (std::size_t i = 1; i < last; ++i)
    if (line[i] != ' ' && line[i - 1] == ' ') ++n;
  return n;
}

int count_decimals(float x) {
  if (!std::isfinite(x)) return 0;
  const long m = hundred_thousandths(x);
  if (m == 0 || m >= 100000) return 0;
  int zeros = 0;
  for (long v = m; v % 10 == 0; v /= 10) ++zeros;
  return 5 - zeros;
}

double whole_number(float x) {
  const double whole = std::trunc(static_cast<double>(x));
  return std::isfinite(x) && hundred_thousandths(x) >= 100000 ? whole + std::copysign(1.0, x)
                                                              : whole;
}

std::string make_real_format(float x, int ndec) {
  if (ndec <= 0) {
    std::string text;
    if (!integer_part_text(x, text)) return kExponentLayout;
    return "(I" + std::to_string(text.size()) + ")";
  }
  if (!std::isfinite(x)) return kExponentLayout;
  const std::string layout = "(F16." + std::to_string(ndec) + ")";
  const std::string text = left_adjusted(common::fmt(layout, x));
  if (text.find('*') != std::string::npos) return kExponentLayout;
  return "(F" + std::to_string(text.size()) + "." + std::to_string(ndec) + ")";
}

std::string format_number_text(float x) {
  const int ndec = count_decimals(x);
  const std::string layout = make_real_format(x, ndec);
  if (layout[1] == 'I') {
    std::string text;
    integer_part_text(x, text);
    return text;
  }
  return left_adjusted(common::fmt(layout, x));
}

void find_min_max(const grv_def& grv, float& xmin, float& xmax, float& ymin, float& ymax) {
  const float tiny = grv.analysis_state.tiny;
  auto check_axis = [tiny](float& low, float& high, float all_low, float all_high) {
    if ((low < all_low && high < all_low) || (low > all_high && high > all_high)) {
      low = all_low;
      high = all_high;
    }
    if (std::fabs(high - low) < tiny) {
      low -= 1.0f;
      high += 1.0f;
    }
  };
  check_axis(xmin, xmax, grv.file_status.all_xmin, grv.file_status.all_xmax);
  check_axis(ymin, ymax, grv.file_status.all_ymin, grv.file_status.all_ymax);
}

bool abscissae_fall(const grv_def& grv, int j, int n) {
  // By the steps from point to point, so that data in two branches (2theta through 0 shown in d:
  // from -88 down to -8800, then from 8800 down to 8.8) fall as each branch does. A point with no
  // value passes no comparison: the step across it, between the branches, counts neither way.
  const std::span<const float> xs =
      grv.X.slot(j).first(static_cast<std::size_t>(std::clamp(n, 0, grv.X.points())));
  const std::size_t m = xs.size();
  // Data that rise or fall throughout, as nearly all do, tell it at their ends: the first and
  // the last of the points whose X tells the order, and the first and the last step.
  std::size_t first = 0, last = m;
  while (first < m && !abscissa_tells_order(xs[first])) ++first;
  while (last > first + 1 && !abscissa_tells_order(xs[last - 1])) --last;
  if (last <= first + 1) return false;
  const bool ends_fall = xs[last - 1] < xs[first];
  std::size_t a = 1, b = m - 1;
  while (a < m && !(xs[a] < xs[a - 1] || xs[a] > xs[a - 1])) ++a;
  while (b > a && !(xs[b] < xs[b - 1] || xs[b] > xs[b - 1])) --b;
  if (a < m && (xs[a] < xs[a - 1]) == ends_fall && (xs[b] < xs[b - 1]) == ends_fall)
    return ends_fall;
  int falls = 0, rises = 0;
  for (std::size_t i = 1; i < m; ++i) {
    falls += xs[i] < xs[i - 1] ? 1 : 0;
    rises += xs[i] > xs[i - 1] ? 1 : 0;
  }
  return falls > rises;
}

bool current_abscissae_fall(const grv_def& grv) {
  const auto [c, n] = current_points(grv);
  return c != 0 && abscissae_fall(grv, c, n);
}

bool point_tells_order(const grv_def& grv, int j, int n, int i, bool falling) {
  const float x = grv.X(i, j);
  if (x != 0.0f) return std::isfinite(x);
  // The nearest neighbours whose abscissae tell the order: before 0 in the order of the data
  // below it where the data rise (above where they fall), after it above (below).
  int before = i - 1, after = i + 1;
  while (before >= 1 && !abscissa_tells_order(grv.X(before, j))) --before;
  while (after <= n && !abscissa_tells_order(grv.X(after, j))) ++after;
  const auto on_the_side = [&](int k, bool below) {
    return (grv.X(k, j) < 0.0f) == below;
  };
  const bool before_in_order = before < 1 || on_the_side(before, !falling);
  const bool after_in_order = after > n || on_the_side(after, falling);
  return before_in_order && after_in_order;
}

void find_point_index(const grv_def& grv, float x, int& index) {
  const auto [c, n] = current_points(grv);
  const bool falling = current_abscissae_fall(grv);
  const auto past = [&](int i) {
    const float X = grv.X(i, c);
    return falling ? X < x : X > x;
  };
  // The first point past x (a point with no value is past nothing; one at 0 counts where it
  // stands in the order), which is where the data cross x when a point before it stands in the
  // order.
  int i = 1;
  for (; i <= n; ++i) {
    const float X = grv.X(i, c);
    if (falling ? X < x : X > x) [[unlikely]] {
      if (point_tells_order(grv, c, n, i, falling)) break;
    }
  }
  if (i > n) return;
  index = i;
  int before = i - 1;
  while (before >= 1 && !point_tells_order(grv, c, n, before, falling)) --before;
  if (before >= 1) return;
  // The data start past x: they cross it further on only where they run in two branches (2theta
  // through 0 in d, with x on the second branch), at the first point past x after one that is not.
  bool behind = false;
  for (int k = i + 1; k <= n; ++k) {
    if (!point_tells_order(grv, c, n, k, falling)) continue;
    if (!past(k)) {
      behind = true;
    } else if (behind) {
      index = k;
      return;
    }
  }
}

int point_before(const grv_def& grv, int i) {
  const auto [c, n] = current_points(grv);
  const bool falling = current_abscissae_fall(grv);
  for (int k = std::min(i, n + 1) - 1; k >= 1; --k)
    if (point_tells_order(grv, c, n, k, falling)) return k;
  return 0;
}

void remove_character(std::string& text, char ch) {
  if (ch == ' ') return;
  std::erase(text, ch);
}

std::string readable_real(double x, int width, int decimals, char before) {
  std::string fixed;
  common::append_fixed_field(fixed, x, width, decimals);
  if (fixed.find('*') != std::string::npos && width >= kSmallestKeptField)
    return common::number_in_width('F', x, width, decimals, before);
  fixed = common::number_kept_apart('F', x, width, decimals, before);
  if (fixed.find('*') == std::string::npos) return fixed;
  return common::number_kept_apart('E', x, 16, 9, before);
}

std::string file_named_after(std::string_view title, std::string_view extension) {
  std::string name, folder;
  common::split_path(std::string(common::trim_right(title)), name, folder);
  return name.substr(0, name.find('.')) + std::string(extension);
}

}  // namespace plotter::shell
