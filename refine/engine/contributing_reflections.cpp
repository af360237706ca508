// The contributing-reflection range of every point of a pattern, with the reflection and point
// listings and the checks of overlap, empty ranges and invalid asymmetry and orientation use.
#include "refine/engine/contributing_reflections.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/fixed_format.h"
#include "refine/crystal/reflection_sort.h"
#include "refine/engine/background.h"
#include "refine/engine/cycle_shares.h"
#include "refine/records/messages.h"

namespace refine::engine {

using namespace refine::records;
using namespace refine::crystal;

namespace {

constexpr double kRadiansPerDegree = 0.0174532868;
constexpr double kTwoLn2 = 1.38629436;
// A reflection's window costs about as much as this many point-reflection pairs; a stretch of
// windows for a thread holds this many reflections at the least.
constexpr long long kWindowPairs = 2;
constexpr int kReflectionsPerStretch = 128;

int reflection_count(const refinement_job& job, int p) {
  int n = 0;
  for (int ph = 1; ph <= job.run_control.Nph; ++ph) n += job.phase_pattern_control[ph].phase_reflection_count[p];
  return n;
}

void list_reflections(refinement_job& job, int p, int n) {
  const reflection_table& table = job.reflections[p];
  for (int j = 1; j <= n; ++j) {
    const reflection_code_fields f = unpack_reflection_code(table.reflection_code[j - 1]);
    const bool with_vectors = f.phase >= 1 && f.phase <= NPHT && job.phase_control[f.phase].Nvk != 0;
    if ((j - 1) % 60 == 0) {
      job.units.write_line(listing_unit, with_vectors
          ? "1No.  Code    H   K   L  IVK   Phase  Hw       2THETA            "
          : "1No.  Code    H   K   L  Phase  Hw       2THETA            ");
      job.units.write_line(listing_unit, "");
    }
    const auto& peak = table.reflection_peak[j - 1];
    if (with_vectors) {
      job.units.write_line(listing_unit, common::fmt("(1X,2I4,3X,4I4,I8,2F8.3)", j, f.wavelength,
                                                     f.h, f.k, f.l, table.reflection_kvector[j - 1],
                                                     f.phase, peak[0], peak[1]));
    } else {
      job.units.write_line(listing_unit, common::fmt("(1X,2I4,3X,3I4,I6,2F8.3)", j, f.wavelength,
                                                     f.h, f.k, f.l, f.phase, peak[0], peak[1]));
    }
  }
}

void list_points(refinement_job& job, int p, int npts) {
  static constexpr const char* kLabels[] = {"  2theta  ", " T.O.F. us", "Energy Kev", "  Q-value ",
                                            "  S-value "};
  const pattern_control_record& c = job.pattern_control[p];
  const std::string label = c.Uni >= 0 && c.Uni <= 4 ? kLabels[c.Uni] : "          ";
  const std::string title =
      c.constant_step != 0
          ? common::fmt("(/,A,F12.3,A,F12.3,A,F8.3,A,A10)", " Pattern from ", c.Thmin, " to",
                        c.Thmax, " in steps of ", c.Step, " ", label)
          : common::fmt("(/,A,F12.3,A,F12.3,A,1X,A10)", "Pattern from ", c.Thmin, " to ", c.Thmax,
                        " in", label);
  std::size_t start = 0;
  for (std::size_t end; (end = title.find('\n', start)) != std::string::npos; start = end + 1) {
    job.units.write_line(listing_unit, title.substr(start, end - start));
  }
  job.units.write_line(listing_unit, title.substr(start));
  job.units.write_line(listing_unit, common::fmt("(A,A10,A,A)", "   ", label,
                                                 "       Ytotal         Backg",
                                                 "         Ynet      Variance  K11  K21"));
  const auto& pts = job.points;
  for (int i = 1; i <= npts; ++i) {
    const float b = get_background_at_point(job, i, p);
    const auto& range = pts.point_reflection_range[p][i];
    job.units.write_line(listing_unit,
                         common::fmt("(1X,F12.3,3F14.2,F12.3,2I5)", pts.point_x[p][i],
                                     pts.point_yobs[p][i], b, pts.point_yobs[p][i] - b,
                                     pts.point_variance[p][i], range[0], range[1]));
  }
}

[[noreturn]] void stop_overlap(refinement_job& job, int point, int count, float wdt) {
  write_message(job, " Excessive peak overlap! (see *.OUT)");
  auto line = [&job](const std::string& text) { job.units.write_line(listing_unit, text); };
  line(" => Excessive peak overlap");
  line(common::fmt("(A,I5,A,I5,A)", "    at the ", point, "th step there are ", count,
                   " reflections"));
  line(" => Solutions: ");
  line(common::fmt("(A,F8.3)", "    Decrease the value of *WDT* which is now ", wdt));
  line("    Perhaps the U,V,W parameters give too broad peaks");
  line("    Change the starting values of U,V,W!");
  line("    The maximun allowed number of reflections contributing");
  line(common::fmt("(A,I5)", "    to a single point is: ", NOV));
  stop_program(job, " Excessive peak overlap");
}

[[noreturn]] void stop_invalid_use(refinement_job& job, const std::string& what) {
  job.units.write_line(listing_unit, " => " + what + " usage invalid !!");
  write_message(job, " " + what + " usage invalid !!");
  stop_program(job, " " + what + " usage invalid !!");
}

}  // namespace

void fill_contributing_ranges(std::span<const std::array<int, 2>> windows, int npts,
                              std::span<std::array<int, 2>> ranges) {
  if (npts <= 0) return;
  const int n = static_cast<int>(windows.size());
  // The reflections listed by the first point they reach (each list in increasing order), the
  // last point each reaches, and the points where a window begins or the one after it ends: the
  // range stays the same from one such point to the next.
  std::vector<int> starting(static_cast<std::size_t>(npts) + 2, 0), next(n + 1, 0), high(n + 1, 0);
  std::vector<char> change(static_cast<std::size_t>(npts) + 2, 0);
  change[1] = change[npts + 1] = 1;
  for (int j = n; j >= 1; --j) {
    const int lo = std::max(windows[j - 1][0], 1);
    high[j] = std::min(windows[j - 1][1], npts);
    if (lo > high[j]) continue;
    next[j] = starting[lo];
    starting[lo] = j;
    change[lo] = change[high[j] + 1] = 1;
  }
  // Sweeping the points where the range may change with the reflections whose windows have
  // begun: the lowest and the highest of those not yet ended, a reflection whose window has ended
  // dropped once it comes to the top. Each reflection enters and leaves each heap once.
  std::vector<int> lowest, highest;  // heaps of reflection numbers
  const auto above = [](int a, int b) { return a > b; };
  for (int i = 1; i <= npts;) {
    for (int j = starting[i]; j != 0; j = next[j]) {
      lowest.push_back(j);
      std::push_heap(lowest.begin(), lowest.end(), above);
      highest.push_back(j);
      std::push_heap(highest.begin(), highest.end());
    }
    while (!highest.empty() && high[highest.front()] < i) {
      std::pop_heap(highest.begin(), highest.end());
      highest.pop_back();
    }
    std::array<int, 2> range{0, 0};
    if (highest.empty()) {
      lowest.clear();  // every window begun has ended
    } else {
      while (high[lowest.front()] < i) {
        std::pop_heap(lowest.begin(), lowest.end(), above);
        lowest.pop_back();
      }
      range = {lowest.front(), highest.front()};
    }
    const char* found = static_cast<const char*>(
        std::memchr(change.data() + i + 1, 1, static_cast<std::size_t>(npts + 1 - i)));
    const int until = static_cast<int>(found - change.data());
    std::fill(ranges.begin() + i, ranges.begin() + until, range);
    i = until;
  }
}

void order_contributing_reflections(refinement_job& job, int p, int npts) {
  // A pattern without points (no data read) has nothing to order.
  if (npts <= 0) return;
  const pattern_control_record& c = job.pattern_control[p];
  const int n = reflection_count(job, p);
  if (job.run_control.Nph > 1) sort_reflections(job, p, IRS, sort_all_phases);
  auto& ranges = job.points.point_reflection_range[p];
  if (c.Ls3 != 0) list_reflections(job, p, n);

  const reflection_table& table = job.reflections[p];
  const auto& g = job.global_parameters;
  const float zero = g[1][p];
  // The points reached by each reflection; a reflection of no valid phase reaches none.
  std::vector<std::array<int, 2>> windows(n, std::array<int, 2>{1, 0});
  auto reach = [&](int j) {
    const int ph = unpack_reflection_code(table.reflection_code[j - 1]).phase;
    if (ph < 1 || ph > NPHT) return;
    const auto& pp = job.profile_parameters[ph];
    const float h = table.reflection_peak[j - 1][0];
    const float x = table.reflection_peak[j - 1][1];
    double lo = c.Wdt * h;
    double hi = lo;
    if (job.phase_pattern_control[ph].Npr[p] == 12) hi = c.Wdt * table.reflection_hwl[j - 1];
    float delta = 0.0f;  // the shift term (kinds 3 and 4 have none)
    if (c.Uni == 0) {
      delta = static_cast<float>(g[8][p] * std::cos(x / 2.0 * kRadiansPerDegree) +
                                 g[9][p] * std::sin(x * kRadiansPerDegree));
    } else if (c.Uni == 1) {
      const double d = x / c.Dtt1;
      delta = static_cast<float>(c.Dtt2 * d * d);
      const double alpha = pp[14][p] + pp[36][p] / d;
      const double beta = pp[35][p] + pp[37][p] / (d * d * d * d);
      lo = c.Wdt * (h + kTwoLn2 / alpha);
      hi = c.Wdt * (h + kTwoLn2 / beta);
    } else if (c.Uni == 2) {
      const double s = x / c.Dtt1;
      delta = static_cast<float>(c.Dtt2 * s * s);
    }
    const float xlo = static_cast<float>(x + zero + delta - lo);
    const float xhi = static_cast<float>(x + zero + delta + hi);
    // A window wholly above the last point reaches no point (it is not drawn onto the last).
    windows[j - 1] = {std::max(point_index_of(job, p, xlo), 1),
                      std::min(point_index_of(job, p, xhi), npts)};
  };
  // Each window its own reflection's: in stretches on the cycle's threads where they are many.
  const int stretches = std::max(n / kReflectionsPerStretch, 1);
  const int threads = cycle_threads_for_sums(job, static_cast<long long>(n) * kWindowPairs);
  run_cycle_chunks(job, cycle_run::windows, threads, stretches, [&](int t) {
    const int end = static_cast<int>(static_cast<long long>(n) * (t + 1) / stretches);
    for (int j = 1 + static_cast<int>(static_cast<long long>(n) * t / stretches); j <= end; ++j)
      reach(j);
  });
  fill_contributing_ranges(windows, npts, std::span(ranges.data(), npts + 1));

  const auto& regions = job.excluded_regions[p];
  for (int r = 1; r <= c.Nex; ++r) {
    if (!(regions.high[r] > c.Thmin)) continue;
    const int ilo = std::max(point_index_of(job, p, regions.low[r]), 1);
    const int ihi = std::min(point_index_of(job, p, regions.high[r]), npts);
    for (int i = ilo; i <= ihi; ++i) ranges[i] = {0, 1};
    if (ihi == npts) break;
  }

  if (c.Ls2 == 1) list_points(job, p, npts);
  for (int i = 1; i <= npts; ++i) {
    const int count = ranges[i][1] - ranges[i][0] + 1;
    if (count > NOV) stop_overlap(job, i, count, c.Wdt);
  }
  int first_point = 0;
  for (int i = 1; i <= npts && first_point == 0; ++i) {
    if (ranges[i][0] != 0 || ranges[i][1] != 0) {
      if (!(ranges[i][0] == 0 && ranges[i][1] == 1)) first_point = i;
    }
  }
  if (first_point == 0) stop_program(job, " NO REFLECTIONS FOUND -> Check your input data");

  const int f = ranges[first_point][0];
  if (f >= 1 && c.AsyLim <= table.reflection_peak[f - 1][1] &&
      job.profile_parameter_numbers[1][14][p] != 0 && c.Uni == 0) {
    stop_invalid_use(job, "Asymmetry parameters");
  }
  for (int ph = 1; ph <= job.run_control.Nph; ++ph) {
    const auto& pp = job.profile_parameters[ph];
    if (pp[12][p] == 0.0f && pp[13][p] == 0.0f && job.profile_parameter_numbers[ph][13][p] != 0) {
      stop_invalid_use(job, "Preferred orientation");
    }
  }
}

}  // namespace refine::engine
