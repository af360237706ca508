// The contributing-reflection range of every point of a pattern, with the reflection and point
// listings and the checks of overlap, empty ranges and invalid asymmetry and orientation use.
#include "refine/engine/contributing_reflections.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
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
// A reflection's window costs about as much as this many point-reflection pairs, the ranges of
// this many points about one pair. A block of windows for a thread holds this many reflections,
// a stretch of ranges this many points at the least.
constexpr long long kWindowPairs = 2;
constexpr int kPointsPerPair = 4;
constexpr int kReflectionsPerBlock = 128;
constexpr int kPointsPerStretch = 1250;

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
      job.units.write_line(
          listing_unit,
          common::fmt_widened("(1X,2I4,3X,4I4,I8,2F8.3)", j, f.wavelength, f.h, f.k, f.l,
                              table.reflection_kvector[j - 1], f.phase, peak[0], peak[1]));
    } else {
      job.units.write_line(
          listing_unit, common::fmt_widened("(1X,2I4,3X,3I4,I6,2F8.3)", j, f.wavelength, f.h, f.k,
                                            f.l, f.phase, peak[0], peak[1]));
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
          ? common::fmt_widened("(/,A,F12.3,A,F12.3,A,F8.3,A,A10)", " Pattern from ", c.Thmin,
                                " to", c.Thmax, " in steps of ", c.Step, " ", label)
          : common::fmt_widened("(/,A,F12.3,A,F12.3,A,1X,A10)", "Pattern from ", c.Thmin, " to ",
                                c.Thmax, " in", label);
  std::size_t start = 0;
  for (std::size_t end; (end = title.find('\n', start)) != std::string::npos; start = end + 1) {
    job.units.write_line(listing_unit, title.substr(start, end - start));
  }
  job.units.write_line(listing_unit, title.substr(start));
  job.units.write_line(
      listing_unit, common::fmt_widened("(A,A10,A,A)", "   ", label, "       Ytotal         Backg",
                                        "         Ynet      Variance  K11  K21"));
  const auto& pts = job.points;
  for (int i = 1; i <= npts; ++i) {
    const float b = get_background_at_point(job, i, p);
    const auto& range = pts.point_reflection_range[p][i];
    job.units.write_line(listing_unit,
                         common::fmt_widened("(1X,F12.3,3F14.2,F12.3,2I5)", pts.point_x[p][i],
                                             pts.point_yobs[p][i], b, pts.point_yobs[p][i] - b,
                                             pts.point_variance[p][i], range[0], range[1]));
  }
}

[[noreturn]] void stop_overlap(refinement_job& job, int point, int count, float wdt) {
  write_message(job, " Excessive peak overlap! (see *.OUT)");
  auto line = [&job](const std::string& text) { job.units.write_line(listing_unit, text); };
  line(" => Excessive peak overlap");
  line(common::fmt_widened("(A,I5,A,I5,A)", "    at the ", point, "th step there are ", count,
                           " reflections"));
  line(" => Solutions: ");
  line(common::fmt_widened("(A,F8.3)", "    Decrease the value of *WDT* which is now ", wdt));
  line("    Perhaps the U,V,W parameters give too broad peaks");
  line("    Change the starting values of U,V,W!");
  line("    The maximun allowed number of reflections contributing");
  line(common::fmt_widened("(A,I5)", "    to a single point is: ", NOV));
  stop_program(job, " Excessive peak overlap");
}

// A set of reflection numbers 0..n: a bit of a word of 64 for each, and a bit for each word that
// is not empty, so that the lowest and the highest member are found in a few steps.
class reflection_set {
 public:
  explicit reflection_set(int n)
      : words_(static_cast<std::size_t>(n >> 6) + 1, 0), marks_((words_.size() + 63) >> 6, 0) {}
  void insert(int j) {
    words_[j >> 6] |= bit(j);
    marks_[j >> 12] |= bit(j >> 6);
  }
  void erase(int j) {
    std::uint64_t& word = words_[j >> 6];
    word &= ~bit(j);
    if (word == 0) marks_[j >> 12] &= ~bit(j >> 6);
  }
  // The lowest and the highest member, -1 for an empty set.
  int lowest() const {
    for (std::size_t m = 0; m < marks_.size(); ++m) {
      if (marks_[m] == 0) continue;
      const std::size_t w = (m << 6) + static_cast<std::size_t>(std::countr_zero(marks_[m]));
      return static_cast<int>((w << 6) + static_cast<std::size_t>(std::countr_zero(words_[w])));
    }
    return -1;
  }
  int highest() const {
    for (std::size_t m = marks_.size(); m-- > 0;) {
      if (marks_[m] == 0) continue;
      const std::size_t w = (m << 6) + 63 - static_cast<std::size_t>(std::countl_zero(marks_[m]));
      return static_cast<int>((w << 6) + 63 - static_cast<std::size_t>(std::countl_zero(words_[w])));
    }
    return -1;
  }

 private:
  static std::uint64_t bit(int k) { return std::uint64_t{1} << (k & 63); }
  std::vector<std::uint64_t> words_, marks_;
};

[[noreturn]] void stop_invalid_use(refinement_job& job, const std::string& what) {
  job.units.write_line(listing_unit, " => " + what + " usage invalid !!");
  write_message(job, " " + what + " usage invalid !!");
  stop_program(job, " " + what + " usage invalid !!");
}

}  // namespace

contributing_range_marks fill_contributing_ranges(std::span<const std::array<int, 2>> windows,
                                                  int npts, std::span<std::array<int, 2>> ranges,
                                                  int span_limit, int first, int last,
                                                  std::span<const std::array<int, 2>> block_reach,
                                                  int block) {
  contributing_range_marks marks;
  first = std::max(first, 1);
  last = std::min(last, npts);
  if (first > last) return marks;
  const int n = static_cast<int>(windows.size());
  const std::size_t length = static_cast<std::size_t>(last - first) + 1;
  // Of the stretch's points (at index i - first): the reflections listed by the point after the
  // first where they begin, and the points where a window begins or the one after it ends: the
  // range stays the same from one such point to the next. The last point each reflection reaches
  // (set for the reflections that reach the stretch alone).
  std::vector<int> starting(length + 1, 0);
  const auto next = std::make_unique_for_overwrite<int[]>(static_cast<std::size_t>(n) + 1);
  const auto high = std::make_unique_for_overwrite<int[]>(static_cast<std::size_t>(n) + 1);
  std::vector<char> change(length + 1, 0);
  change[0] = change[length] = 1;
  reflection_set begun(n);  // the reflections whose windows have begun
  const int blocks = block_reach.empty() ? 1 : static_cast<int>(block_reach.size());
  if (block_reach.empty()) block = n;
  for (int b = blocks - 1; b >= 0; --b) {
    if (!block_reach.empty() && (block_reach[b][1] < first || block_reach[b][0] > last))
      continue;  // no window of the block reaches the stretch
    for (int j = std::min((b + 1) * block, n); j > b * block; --j) {
      const int lo = std::max(windows[j - 1][0], 1);
      const int hi = std::min(windows[j - 1][1], npts);
      if (lo > hi || hi < first || lo > last) continue;
      high[j] = hi;
      if (lo <= first) {
        begun.insert(j);
      } else {
        next[j] = starting[lo - first];
        starting[lo - first] = j;
        change[lo - first] = 1;
      }
      if (hi < last) change[hi + 1 - first] = 1;
    }
  }
  // Sweeping the points where the range may change with the reflections whose windows have
  // begun: the lowest and the highest of those not yet ended, a reflection whose window has ended
  // dropped once it is the lowest or the highest. Each reflection enters and leaves once.
  for (int i = first; i <= last;) {
    for (int j = starting[i - first]; j != 0; j = next[j]) begun.insert(j);
    int top = begun.highest();
    for (; top >= 0 && high[top] < i; top = begun.highest()) begun.erase(top);
    std::array<int, 2> range{0, 0};
    if (top >= 0) {
      int bottom = begun.lowest();
      for (; high[bottom] < i; bottom = begun.lowest()) begun.erase(bottom);
      range = {bottom, top};
      if (marks.first_reached == 0) marks.first_reached = i;
      if (marks.first_over_limit == 0 && range[1] - range[0] + 1 > span_limit)
        marks.first_over_limit = i;
    }
    const char* found = static_cast<const char*>(std::memchr(
        change.data() + (i - first) + 1, 1, static_cast<std::size_t>(last + 1 - i)));
    const int until = first + static_cast<int>(found - change.data());
    std::fill(ranges.begin() + i, ranges.begin() + until, range);
    i = until;
  }
  return marks;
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
  // Each window its own reflection's, in blocks of reflections, with the points each block
  // reaches; then the ranges in stretches of points, each from the windows of the blocks that
  // reach it, with the first point of each stretch that a window reaches and the first that too
  // many reach (both before any exclusion): on the cycle's threads where they are many, in one
  // run. The ranges are the same in any stretches.
  const int blocks = std::max((n + kReflectionsPerBlock - 1) / kReflectionsPerBlock, 1);
  const long long pairs = static_cast<long long>(n) * kWindowPairs + npts / kPointsPerPair;
  const common::run_ticket threads = cycle_ticket_for_sums(job, pairs);
  const int stretches =
      threads.threads() <= 1
          ? 1
          : std::clamp(npts / kPointsPerStretch, 1, shares_per_thread * threads.threads());
  std::vector<std::array<int, 2>> block_reach(blocks, {1, 0});
  std::vector<contributing_range_marks> marks(stretches);
  const std::span<std::array<int, 2>> all_ranges(ranges.data(), npts + 1);
  cycle_pool(job).run_chunks_in_stages(threads, blocks, blocks + stretches, [&](int t) {
    if (t < blocks) {
      std::array<int, 2> reached{1, 0};
      const int end = std::min((t + 1) * kReflectionsPerBlock, n);
      for (int j = t * kReflectionsPerBlock + 1; j <= end; ++j) {
        reach(j);
        const std::array<int, 2>& w = windows[j - 1];
        if (stretches == 1 || w[0] > w[1]) continue;
        reached = reached[0] > reached[1] ? w
                                          : std::array<int, 2>{std::min(reached[0], w[0]),
                                                               std::max(reached[1], w[1])};
      }
      block_reach[t] = reached;
      return;
    }
    const int s = t - blocks;
    if (stretches == 1) {
      marks[s] = fill_contributing_ranges(windows, npts, all_ranges, NOV);
      return;
    }
    const int first = 1 + static_cast<int>(static_cast<long long>(npts) * s / stretches);
    const int last = static_cast<int>(static_cast<long long>(npts) * (s + 1) / stretches);
    marks[s] = fill_contributing_ranges(windows, npts, all_ranges, NOV, first, last, block_reach,
                                        kReflectionsPerBlock);
  });

  const auto& regions = job.excluded_regions[p];
  for (int r = 1; r <= c.Nex; ++r) {
    if (!(regions.high[r] > c.Thmin)) continue;
    const int ilo = std::max(point_index_of(job, p, regions.low[r]), 1);
    const int ihi = std::min(point_index_of(job, p, regions.high[r]), npts);
    for (int i = ilo; i <= ihi; ++i) ranges[i] = {0, 1};
    if (ihi == npts) break;
  }

  if (c.Ls2 == 1) list_points(job, p, npts);
  // No point before the first that too many windows reach, or before the first that any reaches,
  // needs a look (an excluded point's range spans two).
  const auto first_marked = [&](int contributing_range_marks::*mark) {
    for (const contributing_range_marks& m : marks)
      if (m.*mark != 0) return m.*mark;
    return npts + 1;
  };
  for (int i = first_marked(&contributing_range_marks::first_over_limit); i <= npts; ++i) {
    const int count = ranges[i][1] - ranges[i][0] + 1;
    if (count > NOV) stop_overlap(job, i, count, c.Wdt);
  }
  int first_point = 0;
  const int first_reached = first_marked(&contributing_range_marks::first_reached);
  for (int i = first_reached; i <= npts && first_point == 0; ++i) {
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
