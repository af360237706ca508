// The profile-file reader (see profile_file_reader.h).
#include "plotter/files/profile_file_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "plotter/files/file_problems.h"
#include "plotter/files/pattern_reading.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/plotter_routines.h"
#include "plotter/shell/utilities.h"

namespace plotter::files {

using shell::grv_def;

namespace {

constexpr int kObserved = 1, kCalculated = 2, kDifference = 3, kTicks = 4;
constexpr int kProfileSlots = 4;
constexpr int kReflectionSpace = 4;  // sin(theta)/lambda, the reflection layout's own abscissa
constexpr std::size_t kTitleLength = 70;
constexpr std::size_t kLineLength = 132;
constexpr std::size_t kVectorLength = 30;  // characters of a propagation-vector line kept
constexpr std::size_t kPositionsPerLine = 10;
constexpr float kLevelTolerance = 0.1f;     // a tick belongs to the phase of a level this near
constexpr float kDistinctLevel = 1e-6f;     // levels further apart than this are distinct

enum class layout_kind { compact, columns, reflections };
enum class abscissa_kind { none, two_theta, time_of_flight, energy };

// Why a file is refused. `read` is a field or line that cannot be read (the "! Problem !" box),
// `refused` a count beyond what the program holds, `no_profile_file` a file that is empty or
// whose second line is of no profile layout (the text says why), `silent` a refusal whose message
// was shown already.
class prf_error : public std::runtime_error {
 public:
  enum class kind { read, refused, no_profile_file, silent };
  prf_error(kind what, const std::string& text) : std::runtime_error(text), kind_(what) {}
  kind what_kind() const { return kind_; }

 private:
  kind kind_;
};

[[noreturn]] void read_problem(const std::string& text) { throw prf_error(prf_error::kind::read, text); }
[[noreturn]] void refuse(const std::string& text) { throw prf_error(prf_error::kind::refused, text); }

// Everything the file holds, read before anything is stored.
struct prf_contents {
  layout_kind layout = layout_kind::columns;
  std::string title;
  int phases = 0, points = 0;
  float lambda1 = 0, lambda2 = 0, zero = 0, coef1 = 0, coef2 = 0;
  float header_end = 0, header_start = 0, header_step = 0;  // compact layout
  int abscissa = -1;    // the abscissa kind written in the file, -1 when it gives none
  int kind_items = 0;   // column layout: items of line 2 (7 without the abscissa kind)
  std::vector<float> x, yobs, ycalc;  // x: column and reflection layouts (raw)
  int reflections = 0;
  std::vector<int> codes;              // compact layout
  std::vector<float> positions, levels;  // levels: column layout
  std::vector<int> h, k, l, vector_index, phase, wavelength;
  std::vector<std::pair<float, float>> regions;
  std::vector<std::vector<std::string>> vectors;  // per phase, "[" + 30 characters + "]"
  long long point_limit = 0;  // the most points the program can hold in every slot
};

// The lines of the data unit with their numbers in the file.
class prf_lines {
 public:
  explicit prf_lines(grv_def& grv) : grv_(grv), line_(grv.units.lines_read(shell::kDataUnit)) {}

  bool next(std::string& text) {
    if (!grv_.units.read_line(shell::kDataUnit, text)) return false;
    ++line_;
    return true;
  }
  // The next line; a file that ends first is refused, naming what was expected.
  std::string require(const std::string& what) {
    std::string text;
    if (!next(text)) ends_before(what);
    return text;
  }
  [[noreturn]] void ends_before(const std::string& what) const {
    if (line_ == 0) throw prf_error(prf_error::kind::no_profile_file, "it is empty");
    read_problem("The file ends after line " + std::to_string(line_) + ", before " + what + ".");
  }
  int line() const { return line_; }  // the number of the last line read
  common::line_source source() {
    return [this](std::string& text) { return next(text); };
  }

 private:
  grv_def& grv_;
  int line_;
};

std::string field_problem(int line, const std::string& what, const common::field_error& e) {
  return "Line " + std::to_string(line) + " (" + what + "), " + e.what() + ".";
}

// Reads one line by the columns of its layout.
template <class... T>
void read_columns(const prf_lines& in, const char* layout, const std::string& text,
                  const std::string& what, T&&... targets) {
  try {
    common::read_record(layout, text, std::forward<T>(targets)...);
  } catch (const common::field_error& e) {
    read_problem(field_problem(in.line(), what, e));
  }
}

// Reads a list of values over as many lines as its layout needs (none for an empty list).
template <class V>
void read_list(prf_lines& in, const char* layout, std::vector<V>& values, const std::string& what) {
  if (values.empty()) return;
  const int first = in.line() + 1;
  try {
    if (!common::read_record_from(layout, in.source(), values)) in.ends_before("the end of " + what);
  } catch (const common::field_error& e) {
    read_problem(field_problem(first + e.record(), what, e));
  }
}

// The numbers of a line separated by blanks, when it holds from min_count to max_count of them
// and nothing else. The refinement program writes a value too wide for its fixed field in a
// wider one with a blank before it, so such lines are read by their blanks; a line that does not
// split so is read by its columns.
bool numbers_by_blanks(std::string_view line, std::size_t min_count, std::size_t max_count,
                       std::vector<double>& numbers) {
  numbers.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    std::string_view token = line.substr(i, end - i);
    if (token.front() == '+') token.remove_prefix(1);
    double value = 0;
    const auto [stop, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || stop != token.data() + token.size() || !std::isfinite(value))
      return false;
    numbers.push_back(value);
    if (numbers.size() > max_count) return false;
    i = end;
  }
  return numbers.size() >= min_count;
}

bool whole(double v) { return v == std::trunc(v) && std::fabs(v) < 2e9; }

void refuse_points(long long count, long long limit) {
  refuse("The profile file holds " + std::to_string(count) +
         " points or reflections: at most " + std::to_string(limit) +
         " can be held with the number of patterns of the settings.");
}

// The header values read by blanks: phases, points, the two wavelengths, the zero and the two
// instrument coefficients.
void take_header_values(prf_contents& f, const std::vector<double>& numbers) {
  f.phases = static_cast<int>(numbers[0]);
  f.points = static_cast<int>(numbers[1]);
  f.lambda1 = static_cast<float>(numbers[2]);
  f.lambda2 = static_cast<float>(numbers[3]);
  f.zero = static_cast<float>(numbers[4]);
  f.coef1 = static_cast<float>(numbers[5]);
  f.coef2 = static_cast<float>(numbers[6]);
}

void check_counts(const prf_lines& in, const prf_contents& f) {
  const int phases = f.phases, points = f.points;
  if (points < 0 || phases < 0)
    read_problem("Line " + std::to_string(in.line()) + ": a negative number of phases or points.");
  if (points > f.point_limit) refuse_points(points, f.point_limit);
  if (phases > shell::kMaxVectorPhases)
    refuse("The profile file holds " + std::to_string(phases) + " phases: at most " +
           std::to_string(shell::kMaxVectorPhases) + " can be shown.");
}

// The reflection and propagation-vector counts of the phases (in one record, the items taking
// the edit descriptors in order), and the number of excluded regions when the layout has it.
void read_phase_counts(prf_lines& in, prf_contents& f, bool with_regions) {
  const std::string text = in.require("the reflection counts of the phases");
  std::vector<int> counts(static_cast<std::size_t>(2 * f.phases), 0);
  int regions = 0;
  if (with_regions)
    read_columns(in, "(8I5,8I3,I3)", text, "reflection, vector and region counts", counts, regions);
  else
    read_columns(in, "(8I5,8I3)", text, "reflection and vector counts", counts);
  f.reflections = 0;
  for (int ph = 0; ph < f.phases; ++ph) {
    const int n = counts[static_cast<std::size_t>(ph)];
    const int v = counts[static_cast<std::size_t>(f.phases + ph)];
    if (n < 0 || v < 0)
      read_problem("Line " + std::to_string(in.line()) + ": a negative count of phase " +
                   std::to_string(ph + 1) + ".");
    if (v > shell::kMaxVectorsPerPhase)
      refuse("Phase " + std::to_string(ph + 1) + " of the profile file has " + std::to_string(v) +
             " propagation vectors: at most " + std::to_string(shell::kMaxVectorsPerPhase) +
             " can be shown.");
    f.reflections += n;
    f.vectors.emplace_back(static_cast<std::size_t>(v));
  }
  if (with_regions) f.regions.resize(static_cast<std::size_t>(std::max(regions, 0)));
  if (regions < 0)
    read_problem("Line " + std::to_string(in.line()) + ": a negative number of excluded regions.");
}

void check_regions(int count) {
  if (count > shell::kMaxExcludedRegions)
    refuse("The profile file has " + std::to_string(count) + " excluded regions: at most " +
           std::to_string(shell::kMaxExcludedRegions) + " can be shown.");
}

// One excluded region a line: two limits, by blanks or by the columns of the layout.
void read_regions(prf_lines& in, prf_contents& f, const char* layout) {
  std::vector<double> numbers;
  for (auto& [low, high] : f.regions) {
    const std::string text = in.require("the excluded regions");
    if (numbers_by_blanks(text, 2, 2, numbers)) {
      low = static_cast<float>(numbers[0]);
      high = static_cast<float>(numbers[1]);
    } else {
      read_columns(in, layout, text, "an excluded region", low, high);
    }
  }
}

// One line per propagation vector, phase by phase: its first 30 characters between brackets.
void read_vectors(prf_lines& in, prf_contents& f) {
  for (std::vector<std::string>& phase : f.vectors)
    for (std::string& vector : phase) {
      std::string text = in.require("the propagation vectors");
      text.resize(kVectorLength, ' ');
      vector = "[" + text + "]";
    }
}

int vector_total(const prf_contents& f) {
  int total = 0;
  for (const std::vector<std::string>& phase : f.vectors) total += static_cast<int>(phase.size());
  return total;
}

void decode_codes(const prf_lines& in, prf_contents& f) {
  const std::size_t n = f.codes.size();
  f.phase.resize(n);
  f.wavelength.resize(n);
  f.h.resize(n);
  f.k.resize(n);
  f.l.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int code = f.codes[i];
    if (code < 0 || code / (1 << 27) > shell::kMaxVectorPhases)
      read_problem("Reflection " + std::to_string(i + 1) + " has the code " + std::to_string(code) +
                   ", which names no phase from 1 to 8 (read up to line " +
                   std::to_string(in.line()) + ").");
    f.phase[i] = code / (1 << 27);
    f.wavelength[i] = (code / (1 << 24)) % 8;
    f.h[i] = (code / 65536) % 256 - 128;
    f.k[i] = (code / 256) % 256 - 128;
    f.l[i] = code % 256 - 128;
  }
}

// Compact layout, from line 3.
void parse_compact(prf_lines& in, prf_contents& f) {
  f.layout = layout_kind::compact;
  std::vector<double> numbers;
  const std::string line3 = in.require("the abscissa range (line 3)");
  if (numbers_by_blanks(line3, 3, 5, numbers)) {
    f.header_end = static_cast<float>(numbers[0]);
    f.header_start = static_cast<float>(numbers[1]);
    f.header_step = static_cast<float>(numbers[2]);
    if (numbers.size() == 5 && whole(numbers[4])) f.abscissa = static_cast<int>(numbers[4]);
  } else {
    int unused = 0;
    read_columns(in, "(2F8.3,F8.5,I8)", line3, "the abscissa range", f.header_end, f.header_start,
                 f.header_step, unused);
    try {
      int kind = -1;
      common::read_record("(32X,I8)", line3, kind);
      if (line3.size() > 32) f.abscissa = kind;
    } catch (const common::field_error&) {
      f.abscissa = -1;  // an unreadable kind counts as none given
    }
  }

  const std::string line4 = in.require("the header values (line 4)");
  if (numbers_by_blanks(line4, 7, 7, numbers) && whole(numbers[0]) && whole(numbers[1])) {
    take_header_values(f, numbers);
  } else {
    read_columns(in, "(I3,I7,5F10.5)", line4, "the header values", f.phases, f.points, f.lambda1,
                 f.lambda2, f.zero, f.coef1, f.coef2);
  }
  check_counts(in, f);
  read_phase_counts(in, f, false);

  f.yobs.assign(static_cast<std::size_t>(f.points), 0.0f);
  f.ycalc.assign(static_cast<std::size_t>(f.points), 0.0f);
  read_list(in, "(8(F7.0,1X))", f.yobs, "the observed intensities");
  read_list(in, "(8(F7.0,1X))", f.ycalc, "the calculated intensities");

  f.codes.assign(static_cast<std::size_t>(f.reflections), 0);
  read_list(in, "(8I10)", f.codes, "the reflection codes");
  decode_codes(in, f);

  f.positions.assign(static_cast<std::size_t>(f.reflections), 0.0f);
  for (std::size_t done = 0; done < f.positions.size();) {
    const std::size_t n = std::min(kPositionsPerLine, f.positions.size() - done);
    const std::string text = in.require("the end of the reflection positions");
    if (numbers_by_blanks(text, n, n, numbers)) {
      for (std::size_t i = 0; i < n; ++i) f.positions[done + i] = static_cast<float>(numbers[i]);
    } else {
      read_columns(in, "(10F8.3)", text, "the reflection positions",
                   std::span<float>(f.positions.data() + done, n));
    }
    done += n;
  }

  int regions = 0;
  read_columns(in, "(I8)", in.require("the number of excluded regions"),
               "the number of excluded regions", regions);
  if (regions < 0)
    read_problem("Line " + std::to_string(in.line()) + ": a negative number of excluded regions.");
  check_regions(regions);
  f.regions.resize(static_cast<std::size_t>(regions));
  read_regions(in, f, "(2F8.2)");

  f.vector_index.assign(static_cast<std::size_t>(f.reflections), 0);
  if (vector_total(f) != 0) {
    read_vectors(in, f);
    read_list(in, "(24I3)", f.vector_index, "the propagation-vector numbers");
  }
}

// The phase of each reflection of the column layout, from the tick level that the refinement
// program gives each phase: phase 1 at 0, each further phase lower by the same step.
void phases_from_levels(prf_contents& f) {
  const std::size_t n = f.levels.size();
  f.phase.assign(n, 1);
  if (n == 0 || f.phases < 1) return;
  std::vector<float> levels;  // distinct, in the order met, at most one per possible phase
  for (float v : f.levels) {
    const bool known = std::any_of(levels.begin(), levels.end(),
                                   [&](float w) { return std::fabs(v - w) <= kDistinctLevel; });
    if (!known && levels.size() < static_cast<std::size_t>(shell::kMaxVectorPhases))
      levels.push_back(v);
  }

  // Fewer levels than phases (a phase without reflections): the step between phases is the
  // sixteenth of the largest intensity, which the file gives; when every level is a whole number
  // of steps below 0, that number tells the phase.
  if (levels.size() < static_cast<std::size_t>(f.phases)) {
    float largest = 0;
    for (float y : f.yobs) largest = std::max(largest, y);
    for (float y : f.ycalc) largest = std::max(largest, y);
    const float step = std::floor(largest / 16.0f);
    auto rows_below = [&](float v) { return std::round(-v / step); };
    const bool fits =
        step >= 1.0f && std::all_of(levels.begin(), levels.end(), [&](float v) {
          const float k = rows_below(v);
          return k >= 0 && k < static_cast<float>(f.phases) && std::fabs(v + k * step) < 0.5f;
        });
    if (fits) {
      for (std::size_t i = 0; i < n; ++i) f.phase[i] = 1 + static_cast<int>(rows_below(f.levels[i]));
      return;
    }
  }

  // Otherwise the highest level is phase 1, the next phase 2, and so on.
  const std::size_t ranked = std::min(levels.size(), static_cast<std::size_t>(f.phases));
  std::vector<float> candidates(levels.begin(), levels.begin() + static_cast<long>(ranked));
  std::vector<float> phase_level(ranked);
  for (std::size_t p = 0; p < ranked; ++p) {
    const auto top = std::max_element(candidates.begin(), candidates.end());
    phase_level[p] = *top;
    *top = -1e32f;
  }
  for (std::size_t i = 0; i < n; ++i) {
    int best = 0;
    for (std::size_t p = 0; p < ranked; ++p)
      if (std::fabs(f.levels[i] - phase_level[p]) <= kLevelTolerance) best = static_cast<int>(p) + 1;
    if (best == 0) {  // a level beyond the ranked ones: the phase of the nearest level
      float nearest = 0;
      for (std::size_t p = 0; p < ranked; ++p) {
        const float distance = std::fabs(f.levels[i] - phase_level[p]);
        if (best == 0 || distance < nearest) {
          best = static_cast<int>(p) + 1;
          nearest = distance;
        }
      }
    }
    f.phase[i] = std::max(best, 1);
  }
}

void add_reflection(prf_contents& f, float position, float level, int h, int k, int l, int vk) {
  f.positions.push_back(position);
  f.levels.push_back(level);
  f.h.push_back(h);
  f.k.push_back(k);
  f.l.push_back(l);
  f.vector_index.push_back(vk);
}

// Column layout, from line 2 (already read).
void parse_columns(prf_lines& in, const std::string& line2, prf_contents& f) {
  f.layout = layout_kind::columns;
  std::string items = line2;
  f.kind_items = shell::count_items(items);
  if (f.kind_items != 7 && f.kind_items != 8)
    throw prf_error(prf_error::kind::no_profile_file,
                    "its line 2 is of no profile layout (\"3111\", \" Sinthet/lamb\" or the 7 or "
                    "8 values of the header)");
  std::vector<double> numbers;
  const std::size_t n = static_cast<std::size_t>(f.kind_items);
  if (numbers_by_blanks(line2, n, n, numbers) && whole(numbers[0]) && whole(numbers[1]) &&
      (n == 7 || whole(numbers[7]))) {
    take_header_values(f, numbers);
    if (n == 8) f.abscissa = static_cast<int>(numbers[7]);
  } else if (n == 7) {
    read_columns(in, "(I3,I7,5F12.5)", line2, "the header values", f.phases, f.points, f.lambda1,
                 f.lambda2, f.zero, f.coef1, f.coef2);
  } else {
    read_columns(in, "(I3,I7,5F12.5,I5)", line2, "the header values", f.phases, f.points,
                 f.lambda1, f.lambda2, f.zero, f.coef1, f.coef2, f.abscissa);
  }
  check_counts(in, f);
  read_phase_counts(in, f, true);
  check_regions(static_cast<int>(f.regions.size()));
  read_vectors(in, f);
  read_regions(in, f, "(2F14.5)");

  const std::string header = in.require("the column header");
  const std::size_t length = common::trimmed_length(header);
  if (length != 46 && length != 52)
    read_problem("The column header at line " + std::to_string(in.line()) + " has " +
                 std::to_string(length) + " characters: 46 or 52 were expected.");
  const bool merged = length == 52;

  f.x.assign(static_cast<std::size_t>(f.points), 0.0f);
  f.yobs.assign(static_cast<std::size_t>(f.points), 0.0f);
  f.ycalc.assign(static_cast<std::size_t>(f.points), 0.0f);
  std::string s1, s2, s3, s4, s5, s6, s7, s8;
  float difference = 0, background = 0, position = 0, level = 0;
  int h = 0, k = 0, l = 0, vk = 0;
  const int with_reflections = merged ? std::min(f.points, f.reflections) : 0;
  for (int i = 0; i < f.points; ++i) {
    const std::string text = in.require("the end of the point lines");
    const std::size_t at = static_cast<std::size_t>(i);
    if (i < with_reflections) {
      read_columns(in, "(F12.4,4(A1,F8.0),A1,F12.4,A1,F8.0,A1,A1,3I3,A1,A1,I3)", text,
                   "a point line with a reflection", f.x[at], s1, f.yobs[at], s2, f.ycalc[at], s3,
                   difference, s4, background, s5, position, s6, level, s7, s8, h, k, l, s1, s2,
                   vk);
      add_reflection(f, position, level, h, k, l, vk);
    } else {
      read_columns(in, "(F12.4,4(A1,F8.0))", text, "a point line", f.x[at], s1, f.yobs[at], s2,
                   f.ycalc[at], s3, difference, s4, background);
    }
  }
  if (!merged) {
    for (int j = 0; j < f.reflections; ++j) {
      read_columns(in, "(F12.4,37X,F8.0,A1,A1,3I3,A1,A1,I3)",
                   in.require("the end of the reflection lines"), "a reflection line", position,
                   level, s1, s2, h, k, l, s3, s4, vk);
      add_reflection(f, position, level, h, k, l, vk);
    }
  } else {
    // Reflections beyond the last point stand on lines of their own with the point fields
    // blank; a file without them holds only as many reflections as points.
    std::string text;
    for (int j = with_reflections; j < f.reflections && in.next(text); ++j) {
      if (common::trim(text).empty()) break;
      float x = 0, yobs = 0, ycalc = 0;
      read_columns(in, "(F12.4,4(A1,F8.0),A1,F12.4,A1,F8.0,A1,A1,3I3,A1,A1,I3)", text,
                   "a reflection line", x, s1, yobs, s2, ycalc, s3, difference, s4, background, s5,
                   position, s6, level, s7, s8, h, k, l, s1, s2, vk);
      add_reflection(f, position, level, h, k, l, vk);
    }
    f.reflections = static_cast<int>(f.positions.size());
  }
  phases_from_levels(f);
}

// Reflection layout of integrated-intensity data, from line 3: one reflection a line to the end.
void parse_reflections(prf_lines& in, prf_contents& f) {
  f.layout = layout_kind::reflections;
  f.phases = 1;
  std::vector<std::pair<std::string, int>> lines;
  std::string text;
  while (in.next(text)) lines.emplace_back(text, in.line());
  while (!lines.empty() && common::trim(lines.back().first).empty()) lines.pop_back();
  for (const auto& [line, number] : lines) {
    float stl = 0, gobs = 0, gcal = 0, dif_sigma = 0, dif = 0;
    int h = 0, k = 0, l = 0;
    try {
      common::read_record("(F12.5,4F12.2,3I4)", line, stl, gobs, gcal, dif_sigma, dif, h, k, l);
    } catch (const common::field_error& e) {
      read_problem(field_problem(number, "a reflection", e));
    }
    f.x.push_back(stl);
    f.yobs.push_back(gobs);
    f.ycalc.push_back(gcal);
    f.h.push_back(h);
    f.k.push_back(k);
    f.l.push_back(l);
  }
  f.points = f.reflections = static_cast<int>(f.x.size());
  f.phase.assign(f.x.size(), 1);
  f.vector_index.assign(f.x.size(), 0);
}

// ---- Storing what was read

// The reader's own messages: a box titled with the file name and the same text in the log.
void show_refusal(grv_def& grv, const std::string& text) {
  grv.analysis_state.message_answer = platform::message_box(text, grv.file_names.current_file);
  shell::log_message(grv, text);
}

void allocation_failure(grv_def& grv, const std::string& text, const std::string& log_text) {
  grv.file_status.io_status = 1;  // the file failed to load, it was not refused
  grv.analysis_state.message_answer = platform::message_box(text, "");
  shell::append_to_log(grv, {log_text, " "});
  throw prf_error(prf_error::kind::silent, text);
}

long long point_limit(const grv_def& grv) {
  return shell::kLargestPointStore / std::max(grv.program_paths.Max_Patterns, 1);
}

template <class T>
void grow_table(shell::point_table<T>& table, shell::point_table<T>& bigger, int points) {
  bigger.allocate(points, table.slots());
  for (int p = 1; p <= table.slots(); ++p)
    std::copy(table.slot(p).begin(), table.slot(p).end(), bigger.slot(p).begin());
}

// Room for the points (and for the reflections, whose positions and levels live in slot 4): a
// file with more than Max_Points raises it; the patterns already loaded, their raw abscissae and
// their standard deviations stay.
void ensure_point_capacity(grv_def& grv, int needed, bool compact) {
  shell::program_paths_record& paths = grv.program_paths;
  if (needed <= paths.Max_Points && needed <= grv.X.points()) return;
  const long long limit = point_limit(grv);
  if (needed > limit) refuse_points(needed, limit);
  shell::point_table<float> x, x_raw, y, sig;
  try {
    grow_table(grv.X, x, needed);
    grow_table(grv.X_raw, x_raw, needed);
    grow_table(grv.Y, y, needed);
    grow_table(grv.sig, sig, needed);
  } catch (const std::bad_alloc&) {
    allocation_failure(grv, " ! Error allocating X and Y arrays ! ",
                       compact ? " => ! Error allocating X and Y arrays ! "
                               : " => ! Error allocating X and Y arrays !");
  } catch (const std::length_error&) {
    allocation_failure(grv, " ! Error allocating X and Y arrays ! ",
                       compact ? " => ! Error allocating X and Y arrays ! "
                               : " => ! Error allocating X and Y arrays !");
  }
  grv.X = std::move(x);
  grv.X_raw = std::move(x_raw);
  grv.Y = std::move(y);
  grv.sig = std::move(sig);
  paths.Max_Points = needed;
}

void ensure_reflection_capacity(grv_def& grv, int needed, bool compact) {
  shell::program_paths_record& paths = grv.program_paths;
  if (needed <= paths.Max_Refl && static_cast<int>(grv.hkl.size()) > needed) return;
  const int size = std::max(needed, paths.Max_Refl);
  try {
    std::vector<int> codes(static_cast<std::size_t>(size) + 1), vk(codes.size()), phase(codes.size()),
        lamda(codes.size());
    std::vector<std::string> hkl(codes.size());
    grv.codage_reflexion = std::move(codes);
    grv.indice_Vk = std::move(vk);
    grv.num_phase = std::move(phase);
    grv.hkl = std::move(hkl);
    grv.num_lamda = std::move(lamda);
  } catch (const std::bad_alloc&) {
    allocation_failure(grv, " ! Error allocating arrays ! ",
                       compact ? " => ! Error allocating arrays ! " : " => ! Error allocating arrays !");
  }
  paths.Max_Refl = size;
}

std::string hkl_text(int h, int k, int l) { return common::fmt("(A,3I3,A)", "(", h, k, l, ")"); }

abscissa_kind data_kind(const shell::reflection_state_record& s) {
  if (s.cw_data != 0) return abscissa_kind::two_theta;
  if (s.tof_data != 0) return abscissa_kind::time_of_flight;
  if (s.energy_data != 0) return abscissa_kind::energy;
  return abscissa_kind::none;
}

float corrected(const grv_def& grv, abscissa_kind kind, float v) {
  switch (kind) {
    case abscissa_kind::two_theta: {
      float shift = 0;
      calc_2theta_shift(grv, v, shift);
      return v - shift;
    }
    case abscissa_kind::time_of_flight: {
      float x = 0, d = 0;
      calc_d_from_tof(grv, v, x, d);
      return x;
    }
    case abscissa_kind::energy: return v - grv.analysis_state.prf_zero;
    case abscissa_kind::none: break;
  }
  return v;
}

// Sets the data-kind flags from the abscissa kind, the file's own: its flag set and the other two
// cleared, also for the 2theta of the compact layout and the guess of a column file without the
// kind, so that no kind kept for the file (a buffer file's) stays beside it.
void set_data_kind(shell::reflection_state_record& s, const prf_contents& f) {
  int kind = f.abscissa;
  const bool given = f.layout == layout_kind::columns ? f.kind_items == 8 : kind == 1 || kind == 2;
  if (!given) kind = f.layout == layout_kind::columns && f.coef1 > 10.0f ? 1 : 0;
  if (kind < 0 || kind > 2) return;  // another kind changes no flag
  s.cw_data = kind == 0 ? 1 : 0;
  s.tof_data = kind == 1 ? 1 : 0;
  s.energy_data = kind == 2 ? 1 : 0;
}

// Stores what the file gives; returns the wavelength or p1 it gives its observed pattern.
std::optional<prf_coefficient> store(grv_def& grv, prf_contents& f) {
  const bool compact = f.layout == layout_kind::compact;
  ensure_point_capacity(grv, std::max(f.points, f.reflections), compact);
  ensure_reflection_capacity(grv, f.reflections, compact);

  shell::analysis_state_record& a = grv.analysis_state;
  a.prf_phase_count = f.phases;
  a.prf_zero = f.zero;
  a.prf_coef1 = f.coef1;
  a.prf_coef2 = f.coef2;
  shell::program_paths_record& paths = grv.program_paths;
  paths.header_point_count = f.points;
  if (compact) {
    paths.header_end = f.header_end;
    paths.header_start = f.header_start;
    paths.header_step = f.header_step;
  }

  abscissa_kind kind = abscissa_kind::none;
  std::optional<prf_coefficient> given;
  if (f.layout != layout_kind::reflections) {
    set_data_kind(grv.reflection_state, f);
    kind = data_kind(grv.reflection_state);
    // The observed pattern's, which the loader gives it once its slots are filled.
    if (kind == abscissa_kind::two_theta) {
      given = prf_coefficient{shell::coefficient::wavelength, f.lambda1};
      grv.plot_options.wavelength_given = 1;
    } else if (kind != abscissa_kind::none) {
      given = prf_coefficient{shell::coefficient::p1, f.coef1};
      grv.plot_options.p1_given = 1;
    }
  }

  a.nb_excluded = static_cast<int>(f.regions.size());
  for (std::size_t r = 0; r < f.regions.size(); ++r) {
    grv.angle_min_zone_exclue[r + 1] = corrected(grv, kind, f.regions[r].first);
    grv.angle_max_zone_exclue[r + 1] = corrected(grv, kind, f.regions[r].second);
  }
  for (std::size_t ph = 0; ph < f.vectors.size(); ++ph)
    for (std::size_t v = 0; v < f.vectors[ph].size(); ++v) grv.vecteur_k[ph + 1][v + 1] = f.vectors[ph][v];

  for (int i = 1; i <= f.points; ++i) {
    const std::size_t at = static_cast<std::size_t>(i - 1);
    float x = 0;
    if (compact)
      x = corrected(grv, kind, f.header_start + static_cast<float>(i - 1) * f.header_step);
    else
      x = corrected(grv, kind, f.x[at]);
    grv.X(i, kObserved) = grv.X(i, kCalculated) = grv.X(i, kDifference) = x;
    grv.Y(i, kObserved) = f.yobs[at];
    grv.Y(i, kCalculated) = f.ycalc[at];
    if (f.layout == layout_kind::reflections) grv.X(i, kTicks) = x;
  }
  for (int r = 1; r <= f.reflections; ++r) {
    const std::size_t at = static_cast<std::size_t>(r - 1);
    if (f.layout != layout_kind::reflections) {
      // Positions of the compact layout stand as written; the column layout's are corrected.
      grv.X(r, kTicks) = compact ? f.positions[at] : corrected(grv, kind, f.positions[at]);
      if (f.layout == layout_kind::columns) grv.Y(r, kTicks) = f.levels[at];
    }
    grv.num_phase[r] = f.phase[at];
    grv.hkl[r] = hkl_text(f.h[at], f.k[at], f.l[at]);
    grv.indice_Vk[r] = f.vector_index[at];
    if (compact) {
      grv.codage_reflexion[r] = f.codes[at];
      grv.num_lamda[r] = f.wavelength[at];
    }
  }
  for (int j = 1; j <= 3; ++j) grv.nombre_de_points[j] = f.points;
  grv.nombre_de_points[kTicks] = f.reflections;
  std::string title = f.title.substr(0, std::min(f.title.size(), kTitleLength));
  grv.plot_legends.main_title = std::string(common::trim_right(title));
  return given;
}

// A file read into the slots of the profile file shown (`place`) is refused before anything is
// stored where the loader would refuse it after, so that the file shown stays: fewer than two
// points. With curves after those slots it must take the place of the file shown without moving
// them: fill as many slots, hold data of the same kind, and come out in the X space shown, for
// which a file of 2theta, time of flight or energy gives its wavelength or p1 and a file of the
// reflection layout stays in its own sin(theta)/lambda.
void check_in_place(grv_def& grv, const prf_contents& f, const std::optional<prf_place>& place) {
  const shell::reflection_state_record& r = grv.reflection_state;
  if (!place) return;
  const std::string file(common::trim_right(grv.file_names.current_file));
  if (f.points < 2) {
    grv.analysis_state.message_answer = platform::message_box(point_count_text(f.points), file);
    shell::append_to_log(grv, {point_count_log(f.points), " "});
    throw prf_error(prf_error::kind::silent, point_count_text(f.points));
  }
  if (!place->curves_after) return;
  std::string name, folder;
  common::split_path(file, name, folder);
  const auto refuse_in_place = [&](const std::string& why) {
    refuse("! " + name + why + ". Nothing is read: the curves after the profile file shown stay !");
  };
  const bool reflections = f.layout == layout_kind::reflections;
  if ((reflections ? 3 : kProfileSlots) != place->slots)
    refuse_in_place(" is of another layout than the profile file shown");
  const int x_space = grv.pattern_counters.x_space;
  if (reflections) {
    if (x_space != kReflectionSpace) refuse_in_place(" can only be shown in sin Theta / lambda");
    return;
  }
  shell::reflection_state_record after = r;
  set_data_kind(after, f);
  const abscissa_kind kind = data_kind(after);
  if (kind != data_kind(r)) refuse_in_place(" holds another kind of data than the patterns shown");
  if (x_space == 1 || kind == abscissa_kind::none) return;
  if (kind == abscissa_kind::two_theta) {
    if (!shell::known_coefficient(shell::coefficient::wavelength, f.lambda1))
      refuse_in_place(" gives no wavelength for the X space shown");
  } else if (!shell::known_coefficient(shell::coefficient::p1, f.coef1)) {
    refuse_in_place(" gives no p1 for the X space shown");
  }
}

void report(grv_def& grv, const prf_error& e, layout_kind layout) {
  grv.file_status.read_ok = 0;
  switch (e.what_kind()) {
    case prf_error::kind::read:
      grv.file_status.io_status = 1;
      if (layout != layout_kind::reflections) {
        report_file_problem(grv, grv.file_names.current_file, e.what());
      } else {
        grv.analysis_state.message_answer = platform::message_box(
            std::string("! Problem !\n") + e.what(), grv.file_names.current_file);
        shell::append_to_log(grv, {" => Problem to read PRF file for single crystal data",
                                   " => " + std::string(e.what()), " "});
      }
      break;
    case prf_error::kind::refused: show_refusal(grv, e.what()); break;
    case prf_error::kind::no_profile_file: {
      std::string name, folder;
      common::split_path(std::string(common::trim_right(grv.file_names.current_file)), name,
                         folder);
      show_refusal(grv, "! " + name + " is no profile file: " + e.what() + " !");
      break;
    }
    case prf_error::kind::silent: break;
  }
}

}  // namespace

void calc_2theta_shift(const grv_def& grv, float x, float& shift) {
  const shell::analysis_state_record& a = grv.analysis_state;
  shift = a.prf_zero + a.prf_coef1 * std::cos(a.pi * x / 360.0f) +
          a.prf_coef2 * std::sin(a.pi * x / 180.0f);
}

void calc_d_from_tof(const grv_def& grv, float t, float& x, float& d) {
  const shell::analysis_state_record& s = grv.analysis_state;
  if (t < 0.1f) {
    x = d = 0.0f;
    return;
  }
  const float c = s.prf_zero - t;
  if (s.prf_coef1 == 0.0f) {  // no d-spacing scale: only the zero can be taken off
    x = t - s.prf_zero;
    d = 0.0f;
    return;
  }
  const float a = s.prf_coef2 / (s.prf_coef1 * s.prf_coef1);
  if (std::fabs(a) <= 1e-4f) {
    x = t - s.prf_zero;
  } else {
    const float discriminant = 1.0f - 4.0f * a * c;
    if (discriminant < 0.0f) {
      x = -1.0f / (2.0f * a);  // no real root: the extremum, where the curve comes nearest to t
    } else {
      const float root = std::sqrt(discriminant);
      float x1 = (-1.0f + root) / (2.0f * a);
      float x2 = (-1.0f - root) / (2.0f * a);
      // The root of smaller magnitude again from the other, which keeps its digits.
      if (std::fabs(x1) <= std::fabs(x2))
        x1 = c / (a * x2);
      else
        x2 = c / (a * x1);
      x = x1 > 0.0f ? x1 : x2;
    }
  }
  d = x / s.prf_coef1;
}

std::optional<prf_coefficient> read_prf_file(grv_def& grv, const std::optional<prf_place>& place) {
  grv.file_status.read_ok = 0;
  if (grv.program_paths.Max_Patterns < kProfileSlots) {
    const std::string text = "!! Max_Patterns has to be greater than 4 in Graventa.set !!";
    grv.analysis_state.message_answer = platform::message_box(text, "Warning!");
    shell::log_message(grv, text);
    return std::nullopt;
  }
  prf_lines in(grv);
  prf_contents f;
  f.point_limit = point_limit(grv);
  std::optional<prf_coefficient> given;
  try {
    f.title = in.require("the title");
    std::string line2 = in.require("line 2");
    if (line2.size() > kLineLength) line2.resize(kLineLength);
    if (line2.starts_with("3111"))
      parse_compact(in, f);
    else if (line2.starts_with(" Sinthet/lamb"))
      parse_reflections(in, f);
    else
      parse_columns(in, line2, f);
    check_in_place(grv, f, place);
    given = store(grv, f);
  } catch (const prf_error& e) {
    report(grv, e, f.layout);
    return std::nullopt;
  }
  grv.file_status.io_status = 0;
  grv.file_status.read_ok = 1;
  if (f.layout == layout_kind::reflections) grv.reflection_state.prf_single_crystal = 1;

  const bool keep_window = grv.plot_options.prf_reload != 0 ||
                           grv.analysis_state.list_loading != 0 ||
                           grv.reflection_state.prf_index >= 1;
  const int n = grv.nombre_de_points[kObserved];
  if (!keep_window && n >= 1) {
    grv.plot_frame.window_xmin = grv.X(1, kObserved);
    grv.plot_frame.window_xmax = grv.X(n, kObserved);
  }
  grv.routines.calc_y_extrema_with_margins(grv);
  return given;
}

}  // namespace plotter::files
