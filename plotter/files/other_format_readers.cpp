// The readers of the data formats 9 (keyword file), 12 (result of the profile fit, five curves),
// 13 (GSAS bank file), 14 (70-counter file), 15 (K5A scan) and 16 (T3B/T5B multidetector).
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "common/text_helpers.h"
#include "plotter/files/file_problems.h"
#include "plotter/files/pattern_readers.h"
#include "plotter/files/pattern_reading.h"
#include "plotter/shell/module_arrays.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/plotter_routines.h"

namespace plotter::files {

namespace {

using shell::grv_def;

void keep_range(grv_def& grv, float start, float step, float end) {
  grv.program_paths.header_start = start;
  grv.program_paths.header_step = step;
  grv.program_paths.header_end = end;
}

// x(i) = start + (i - 1) step and sigma = sqrt(|Y|), floored, for the points of the slot.
void set_scan(pattern_reading& c, float start, float step, int count) {
  const std::span<float> x = c.x();
  const std::span<float> y = c.y();
  const std::span<float> sigma = c.sigma();
  for (int i = 0; i < count; ++i) {
    x[i] = start + step * static_cast<float>(i);
    sigma[i] = counting_sigma(y[i]);
  }
  keep_range(c.grv, start, step, start + step * static_cast<float>(std::max(count - 1, 0)));
  c.grv.nombre_de_points[c.slot] = count;
}

// The first and the last abscissa of a scan of `count` points (none, or one, for fewer).
std::vector<float> scan_ends(float start, float step, int count) {
  if (count <= 1) return std::vector<float>(static_cast<std::size_t>(std::max(count, 0)), start);
  return {start, start + step * static_cast<float>(count - 1)};
}

// One value of a keyword line, in free format; a blank text leaves it.
template <class T>
void read_keyword_value(pattern_reading& c, std::string_view text, T& value) {
  if (common::trim(text).empty()) return;
  try {
    common::read_free(text, value);
  } catch (const common::field_error& e) {
    c.lines().stop_unreadable(std::string(e.what()) + " at line " +
                              std::to_string(c.lines().lines_read()));
  }
}

// The text after the first `mark` of the line (empty without one).
std::string_view text_after(const std::string& line, char mark) {
  const std::size_t at = line.find(mark);
  return at == std::string::npos ? std::string_view() : std::string_view(line).substr(at + 1);
}

// ---- Format 9

void read_uxd_body(pattern_reading& c) {
  float start = 0, step = 0;
  int count = 0, announced = 0;
  std::string line;
  for (;;) {
    if (!c.read_line(line)) c.refuse("! Erroneous format !", " => ! Erroneous format !");
    const std::string_view value = text_after(line, '=');
    if (line.starts_with("_SAMPLE=")) {
      c.grv.plot_legends.main_title = std::string(common::trim_right(value));
    } else if (line.starts_with("_2THETA=")) {
      read_keyword_value(c, value, start);
    } else if (line.starts_with("_STEPSIZE=")) {
      read_keyword_value(c, value, step);
    } else if (line.starts_with("_STEPCOUNT=")) {
      read_keyword_value(c, value, announced);
      announced = std::max(announced, 0);
      count = c.limit_points(announced);
      c.grv.program_paths.header_point_count = count;
    } else if (line.starts_with("_COUNTS")) {
      break;
    }
  }
  // The counts; the slot takes those it has room for.
  const int held = read_free_values(c, c.y().first(static_cast<std::size_t>(count)),
                                    points_to_read(c, announced, count));
  set_scan(c, start, step, std::min(held, count));
  take_angles(c, "UXD file", scan_ends(start, step, announced));
  tell_short_file(c, announced, held);
}

// ---- Format 12

// A file that is no fit result (a text, an empty file, the fit's own ".new" beside its ".tvx"):
// refused with its name and why, before anything is taken from it.
[[noreturn]] void refuse_fit_result(pattern_reading& c, const std::string& why) {
  c.refuse_as_no("fit result", why);
}

// The count of the next line, which is line `number` of the file (line 5 of the layout the
// points, line 6 the peaks; a short file names the line where the count belongs).
int read_count_line(pattern_reading& c, int number, const char* what) {
  std::string line;
  const std::optional<int> count =
      c.read_line(line, shell::kNameLength) ? fit_result_count(line) : std::nullopt;
  if (!count)
    refuse_fit_result(c, "its line " + std::to_string(number) + " gives no number of " + what);
  return *count;
}

void read_fit_result_body(pattern_reading& c) {
  grv_def& grv = c.grv;
  // The layout's line 1 is the first after the leading comment lines.
  const int before = c.lines().lines_read();
  std::string title, line;
  if (!c.read_line(title, shell::kNameLength)) refuse_fit_result(c, "it is empty");
  for (int k = 2; k <= 4; ++k) c.read_line(line);
  int points = read_count_line(c, before + 5, "points");
  int peaks = read_count_line(c, before + 6, "peaks");
  c.read_line(line);
  if (points > c.max_points() || peaks > c.max_points()) warn_max_points(grv);
  const int room = c.max_points();
  // The five curves and the peak values, kept until the whole file is read; its lines past the
  // room of the slots are read (and not kept) where it is cut.
  const int to_read = points_to_read(c, points, room);
  std::array<std::vector<float>, 6> x, y;  // curves 1..5
  std::vector<float> intensity, fwhm, eta;
  int read = 0;
  for (int k = 1; k <= to_read; ++k) {
    std::array<float, 5> v{};
    float position = 0, field = 0, area = 0, width = 0, mixing = 0;
    const bool ok = k <= peaks ? formats::read_data_record(
                                     c.lines(), "(F10.4,4F10.2,F10.4,F3.0,1X,F10.2,2F8.4)",
                                     kReaderChecks, v, position, field, area, width, mixing)
                               : formats::read_data_record(c.lines(), "(F10.4,4F10.2)",
                                                           kReaderChecks, v);
    if (!ok) break;
    read = k;
    if (k > room) continue;
    for (int j = 1; j <= 4; ++j) {
      x[j].push_back(v[0]);
      y[j].push_back(v[j]);
    }
    if (k <= peaks) {
      x[5].push_back(position);
      y[5].push_back(field);
      intensity.push_back(area);
      fwhm.push_back(width);
      eta.push_back(mixing);
    }
  }
  if (read == 0) refuse_fit_result(c, "it holds no point");
  const int kept = std::min(read, room);
  // The result is of the kind of the data fitted, which its abscissae show by the one rule.
  check_data_kind(c, x[1], true);
  grv.plot_legends.main_title = std::string(common::trim_right(title));
  // Slot 5 holds the peaks read: at most one per point line.
  const int peaks_read = static_cast<int>(x[5].size());
  for (int j = 1; j <= 5; ++j) {
    std::copy(x[j].begin(), x[j].end(), grv.X.slot(j).begin());
    std::copy(y[j].begin(), y[j].end(), grv.Y.slot(j).begin());
    grv.nombre_de_points[j] = j < 5 ? kept : peaks_read;
  }
  tell_short_file(c, points, read);
  peaks = std::min(peaks, room);
  shell::allocate_list(grv.fit_peak_intensity, peaks);
  shell::allocate_list(grv.fit_peak_fwhm, peaks);
  shell::allocate_list(grv.fit_peak_eta, peaks);
  for (int k = 0; k < peaks_read; ++k) {
    grv.fit_peak_intensity[k + 1] = intensity[k];
    grv.fit_peak_fwhm[k + 1] = fwhm[k];
    grv.fit_peak_eta[k + 1] = eta[k];
  }
}

// ---- Format 13

std::string trimmed(const std::string& text) { return std::string(common::trim(text)); }

// The data-kind dialog of STD and ESD data: false when it refused the choice (it told why).
void ask_gsas_data_kind(pattern_reading& c) {
  grv_def& grv = c.grv;
  grv.file_status.read_ok = 1;
  grv.routines.choose_gsas_data_kind(grv);
  if (grv.file_status.read_ok == 0) c.refuse("", "");
}

void read_gsas_body(pattern_reading& c) {
  grv_def& grv = c.grv;
  std::string line;
  bool found = false;
  for (int k = 1; k <= 7 && !found; ++k)
    if (c.read_line(line, 80)) found = line.starts_with("BANK");
  if (!found)
    c.refuse("=> Error in the input GSAS-file: BANK not found!",
             "=> Problem: Error in the input GSAS-file: BANK not found!");
  const formats::gsas_bank bank = formats::decode_gsas_bank_line(c.lines(), line);
  if (bank.NCHAN < 1)
    c.refuse("=> Error in the input GSAS-file: no points in the BANK line!",
             "=> Problem: Error in the input GSAS-file: no points in the BANK line!");
  const int n = c.limit_points(bank.NCHAN);
  const std::string type = trimmed(bank.DATTYP);
  const std::string bins = trimmed(bank.BINTYP);
  const std::span<float> x = c.x();
  const std::span<float> y = c.y();
  const std::span<float> sigma = c.sigma();
  // The records of the bank (past the room where the file is cut); the slot takes the points it
  // has room for.
  const std::size_t room = static_cast<std::size_t>(n);
  const int to_read = points_to_read(c, bank.NCHAN, n);
  int count = 0, held = 0;
  float start = 0, step = 0, end = 0;
  if (type == "STD" || type == "ESD") {
    if (bins != "CONST") {
      if (type == "STD")
        c.refuse(" => Only BINTYP=CONST is allowed for standard data",
                 " => Problem: Only BINTYP=CONST is allowed for standard data");
      c.refuse("=> Only BINTYP=CONST is allowed for ESD data",
               "=> Problem: only BINTYP=CONST is allowed for ESD data");
    }
    ask_gsas_data_kind(c);
    const float f = grv.reflection_state.tof_data != 0 ? 1.0f : 100.0f;
    start = bank.COEFFS[1] / f;
    step = bank.COEFFS[2] / f;
    end = start + step * static_cast<float>(n - 1);
    if (type == "STD") {
      std::vector<int> counters(static_cast<std::size_t>(n));
      const int read = read_point_lines(c, formats::kGsasStdRecord, formats::kGsasStdPoints,
                                        to_read, std::span<int>(counters), y.first(room));
      held = points_held(c, read, formats::kGsasStdPoints, 8);
      count = std::min(held, n);
      for (int i = 0; i < count; ++i) {
        if (y[i] < 1.0e-5f) y[i] = 1.0f;
        const float counted = counters[i] < 1 ? 1.0f : static_cast<float>(counters[i]);
        sigma[i] = floor_sigma(std::sqrt(std::fabs(y[i] / counted)));
      }
    } else {
      const int read = read_point_lines(c, formats::kGsasEsdRecord, formats::kGsasEsdPoints,
                                        to_read, y.first(room), sigma.first(room));
      held = points_held(c, read, formats::kGsasEsdPoints, 16);
      count = std::min(held, n);
      for (int i = 0; i < count; ++i) sigma[i] = floor_sigma(sigma[i]);
    }
    for (int i = 0; i < count; ++i) x[i] = start + step * static_cast<float>(i);
  } else if (type == "ALT") {
    const bool ralf = bins == "RALF";
    if (!ralf && bins != "CONST")
      c.refuse(" => Only BINTYP=RALF or CONST is allowed for ALT data",
               " => Problem: only BINTYP=RALF or CONST is allowed for ALT data");
    const int read = read_point_lines(c, formats::kGsasAltRecord, formats::kGsasAltPoints,
                                      to_read, x.first(room), y.first(room),
                                      sigma.first(room));
    held = points_held(c, read, formats::kGsasAltPoints, 20);
    count = std::min(held, n);
    for (int i = 0; i < count; ++i) {
      sigma[i] = floor_sigma(sigma[i]);
      x[i] /= 32.0f;
    }
    end = count > 0 ? x[count - 1] : 0.0f;
    if (ralf) {
      // Intensities per unit of time: times 1000 over the width of the channel (the last point
      // takes the last width).
      float width = 0;
      for (int i = 0; i < count; ++i) {
        if (i + 1 < count) width = x[i + 1] - x[i];
        if (width == 0.0f)
          c.refuse("=> Error in the input GSAS-file: equal TOF at points " +
                       std::to_string(i + 1) + " and " + std::to_string(i + 2),
                   "=> Problem: Error in the input GSAS-file: equal TOF");
        y[i] = 1000.0f * y[i] / width;
        if (i + 1 < count) sigma[i] = 1000.0f * sigma[i] / width;
      }
      start = bank.COEFFS[1] / 32.0f;
      step = bank.COEFFS[2] / 32.0f;
      // Bins of times of flight: they do not join patterns of another kind either.
      const shell::data_kind loaded = shell::raw_data_kind(grv);
      if ((start <= shell::kLargestAngle && grv.reflection_state.tof_data == 0) ||
          !shell::take_data_kind(grv, shell::data_kind::time_of_flight, c.slot != 1)) {
        const std::string text = mixed_kinds_text(name_without_folder(c.file_name()),
                                                  shell::data_kind::time_of_flight, loaded);
        c.refuse(text, " => " + text);
      }
    } else {
      start = bank.COEFFS[1];
      step = bank.COEFFS[2];
      // Times of flight (32 times them, as in RALF bins) or 2theta, by the one rule.
      check_data_kind(c, x.first(static_cast<std::size_t>(count)), false);
    }
  } else {
    c.refuse(" => Only DATTYP=STD, ESD or ALT is allowed in a GSAS-file",
             " => Problem: Only DATTYP=STD, ESD or ALT is allowed in a GSAS-file");
  }
  keep_range(grv, start, step, end);
  grv.program_paths.header_point_count = n;
  grv.nombre_de_points[c.slot] = count;
  tell_short_file(c, bank.NCHAN, held);
}

// ---- Format 14

constexpr int kCounters = 70;
constexpr int kBanks = 7;
constexpr int kCountersPerBank = 10;
constexpr float kCounterSpacing = 2.0f;  // degrees between two counters of a bank

// A file that is not of the layout (a file of another format, a counter file cut in the middle):
// refused with its name and why, before any slot is written.
[[noreturn]] void refuse_counter_file(pattern_reading& c, const std::string& why) {
  c.refuse_as_no("M70 counter file", why);
}

void read_format14_body(pattern_reading& c) {
  grv_def& grv = c.grv;
  std::string line;
  for (int k = 1; k <= 7; ++k) c.read_line(line);
  // Records of a line of 9 numbers (the 2theta of the first counter of each bank from the third)
  // and the 70 intensities on the lines after it, kept until the whole file is read. Each ends
  // with its line: a record that goes on along a line, or that the file ends in, is not of the
  // layout (the lines of another format, a file cut).
  // The records past the room of the slots are read to the end of the file, each judged the same,
  // and not kept.
  std::vector<std::array<float, 9>> heads;
  std::vector<float> intensities;
  std::array<float, kCounters> record{};
  formats::free_values reader(c.lines());
  const auto line_text = [](int number) { return "line " + std::to_string(number); };
  int in_file = 0;
  // The least and the greatest abscissa of the counters of every record.
  float lowest = 0, highest = 0;
  try {
    for (;; ++in_file) {
      std::array<float, 9> head{};
      const std::size_t head_read = reader.read_record(head);
      if (head_read == 0) break;
      const int record_line = reader.first_line();
      if (head_read < head.size())
        refuse_counter_file(c, "it ends in the middle of the record of its " +
                                   line_text(record_line));
      if (reader.passed_over())
        refuse_counter_file(c, "its " + line_text(c.lines().lines_read()) +
                                   " holds more than the 9 numbers that begin a record");
      if (head[2] > 360.0f)
        c.refuse("! Erroneous format: 2THETA > 360. !",
                 " => Problem: ! Erroneous format: 2THETA > 360. !");
      if (reader.read_record(record) < record.size())
        refuse_counter_file(c, "it ends in the middle of the record of its " +
                                   line_text(record_line));
      if (reader.passed_over())
        refuse_counter_file(c, "its " + line_text(c.lines().lines_read()) +
                                   " holds more than the 70 counts of the record of " +
                                   line_text(record_line));
      const auto [first, last] = std::minmax_element(head.begin() + 2, head.end());
      lowest = in_file == 0 ? *first : std::min(lowest, *first);
      highest = in_file == 0 ? *last : std::max(highest, *last);
      if (in_file >= c.max_points()) continue;
      heads.push_back(head);
      intensities.insert(intensities.end(), record.begin(), record.end());
    }
  } catch (const formats::reading_stopped& stopped) {
    c.refuse("! Problem !\n" + std::string(common::trim(stopped.failure.message)), " => Problem !");
  }
  const int records = static_cast<int>(heads.size());
  // The 70 slots are written only for a file that loads.
  if (records < 2) c.refuse(point_count_text(records), point_count_log(records));
  const float spread = kCounterSpacing * static_cast<float>(kCountersPerBank - 1);
  const std::array<float, 2> ends{lowest, highest + spread};
  take_angles(c, "M70 counter file", ends, true);
  if (in_file > records) warn_max_points(grv);
  for (int s = 1; s <= kCounters; ++s) {
    const int bank = (s - 1) / kCountersPerBank;
    const int counter = (s - 1) % kCountersPerBank;
    const std::span<float> x = grv.X.slot(s);
    const std::span<float> y = grv.Y.slot(s);
    for (int r = 0; r < records; ++r) {
      x[r] = heads[r][2 + bank] + kCounterSpacing * static_cast<float>(counter);
      y[r] = intensities[static_cast<std::size_t>(r) * kCounters + (s - 1)];
    }
    grv.nombre_de_points[s] = records;
  }
  static_assert(kBanks * kCountersPerBank == kCounters);
  grv.plot_options.write_section_legends = 0;
}

// ---- Format 15

void read_format15_body(pattern_reading& c) {
  std::string line;
  c.read_line(line);
  if (!c.read_line(line) || !line.starts_with("FILE"))
    c.refuse("=> Erroneous format !", " => Erroneous format !");
  for (int k = 3; k <= 9; ++k) c.read_line(line);
  const std::span<float> x = c.x();
  const std::span<float> y = c.y();
  const std::span<float> sigma = c.sigma();
  formats::free_values reader(c.lines());
  // The points to the end of the file, each judged the same; the slot takes those it has room for.
  int count = 0, in_file = 0;
  float lowest = 0, highest = 0;
  for (;; ++in_file) {
    std::array<float, 5> v{};
    const std::size_t read = reader.read_record(v);
    if (read == 0) break;
    // A point that the file ends in before its five numbers: the file was cut.
    if (read < v.size())
      c.refuse_as_no("K5A file", "it ends in the middle of the point of its line " +
                                     std::to_string(reader.first_line()));
    const float angle = v[0] * 0.01f;
    lowest = in_file == 0 ? angle : std::min(lowest, angle);
    highest = in_file == 0 ? angle : std::max(highest, angle);
    if (count >= c.max_points()) continue;
    x[count] = angle;
    y[count] = v[4];
    sigma[count] = counting_sigma(v[4]);
    ++count;
  }
  if (in_file > count) warn_max_points(c.grv);
  const std::array<float, 2> ends{lowest, highest};
  take_angles(c, "K5A file", std::span<const float>(ends).first(std::min(in_file, 2)));
  const float start = count > 0 ? x[0] : 0.0f;
  const float end = count > 0 ? x[count - 1] : 0.0f;
  keep_range(c.grv, start, count > 1 ? (end - start) / static_cast<float>(count - 1) : 0.0f, end);
  c.grv.nombre_de_points[c.slot] = count;
}

// ---- Format 16

void read_format16_body(pattern_reading& c) {
  std::string line;
  if (c.read_line(line, 70)) c.grv.plot_legends.main_title = std::string(common::trim_right(line));
  for (int k = 2; k <= 7; ++k) c.read_line(line);
  // Records of a number and eight intensities up to the end of the file; a blank line is no
  // record (as after the last one).
  const std::span<float> y = c.y();
  int points = 0;
  const common::layout& record = common::as_layout("(I3,8F9.0)");
  for (std::string_view text; c.lines().next_line(text);) {
    if (text.find_first_not_of(" \t") == std::string_view::npos) continue;
    int number = 0;
    std::array<float, 8> v{};
    const std::array<common::in_arg, 2> items{common::in_arg(number), common::in_arg(v)};
    if (!formats::read_line_items(c.lines(), text, record, kReaderChecks, items)) break;
    for (int k = 0; k < 8; ++k)
      if (points + k < c.max_points()) y[points + k] = v[k];
    points += 8;
  }
  // The start from the file's heading, by the number of points.
  float start = 0, step = 0;
  c.go_to_line(0);
  if (points == 400) {
    step = 0.2f;
    for (int k = 1; k <= 7; ++k) c.read_line(line);
    float v = 0;
    if (line.size() > 18) read_keyword_value(c, std::string_view(line).substr(18, 7), v);
    start = (v + 343.0f - 22300.0f) * 0.01f;
  } else if (points == 800) {
    step = 0.1f;
    for (int k = 1; k <= 6; ++k) c.read_line(line);
    const std::size_t at = line.find("DETEC. MOVE");
    if (at == std::string::npos || line.size() <= at + 12)
      c.refuse("! Erroneous format: no DETEC. MOVE on line 6 !",
               " => ! Erroneous format: no DETEC. MOVE on line 6 !");
    float v = 0;
    read_keyword_value(c, std::string_view(line).substr(at + 12, 8), v);
    start = v * 0.01f;
  } else {
    c.refuse("! Erroneous format: NPTS = " + std::to_string(points) + " (400 or 800) !",
             " => ! Erroneous format: NPTS = " + std::to_string(points) + " (400 or 800) !");
  }
  set_scan(c, start, step, c.limit_points(points));
  take_angles(c, "T3B/T5B file", scan_ends(start, step, points));
}

}  // namespace

std::optional<int> fit_result_count(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  int count = -1;
  try {
    common::read_free(line.substr(colon + 1), count);
  } catch (const common::field_error&) {
    return std::nullopt;
  }
  if (count < 0) return std::nullopt;
  return count;
}

void read_uxd_pattern(grv_def& grv) { read_with(grv, read_uxd_body); }
void read_fit_result_file(grv_def& grv) { read_with(grv, read_fit_result_body); }
void read_gsas_pattern(grv_def& grv) { read_with(grv, read_gsas_body); }
void read_format14_file(grv_def& grv) { read_with(grv, read_format14_body); }
void read_format15_file(grv_def& grv) { read_with(grv, read_format15_body); }
void read_format16_file(grv_def& grv) { read_with(grv, read_format16_body); }

}  // namespace plotter::files
