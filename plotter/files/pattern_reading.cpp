// What the data-format readers share (see pattern_reading.h).
#include "plotter/files/pattern_reading.h"

#include <algorithm>
#include <cmath>

#include "common/text_helpers.h"
#include "platform/kit.h"
#include "plotter/files/file_problems.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/utilities.h"

namespace plotter::files {

namespace {

// Reader settings built from the current file name, with Max_Points as capacity; settings_ is
// declared before lines_, so it is filled by the time lines_ is constructed from it.
formats::read_settings reader_settings(const shell::grv_def& grv) {
  formats::read_settings settings;
  settings.file_name = grv.file_names.current_file;
  settings.capacity = grv.program_paths.Max_Points;
  return settings;
}

}  // namespace

// The slot is fixed at construction from pattern_count, so a reader fills the slot that was
// current when it started, whatever pattern_count becomes later.
pattern_reading::pattern_reading(shell::grv_def& g)
    : grv(g),
      slot(g.pattern_counters.pattern_count),
      settings_(reader_settings(g)),
      lines_(g.units.text(shell::kDataUnit), settings_, report_) {
  // Skips the lines the loader has already consumed on the data unit, such as the leading comment
  // lines, so the reader starts at its first data line.
  lines_.go_to_line(g.units.lines_read(shell::kDataUnit));
}

void pattern_reading::go_to_line(int line) { lines_.go_to_line(line); }

bool pattern_reading::read_line(std::string& line, std::size_t length) {
  return formats::read_data_line(lines_, kReaderChecks, line, length);
}

// Never returns: the throw is caught in run, which shows text in a box titled with the file name
// and logs log_line.
void pattern_reading::refuse(std::string text, std::string log_line) {
  throw reader_refusal{std::move(text), file_name(), std::move(log_line)};
}

// The same words go to the box and, after " => ", to the log.
void pattern_reading::refuse_as_no(std::string_view kind, std::string_view why) {
  const std::string text = no_kind_text(file_name(), kind, why);
  refuse(text, " => " + text);
}

// With Max_Points 4000, a count of 5000 warns once and gives 4000; a count of 4000 or less comes
// back unchanged without a warning.
int pattern_reading::limit_points(int count) {
  if (count <= max_points()) return count;
  warn_max_points(grv);
  return max_points();
}

// A refusal leaves io_status untouched and sets read_ok to 0; a stopped read sets io_status to 1
// and only reports the problem.
void pattern_reading::run(const std::function<void()>& body) {
  try {
    body();
    grv.file_status.io_status = 0;
    grv.file_status.read_ok = 1;
  } catch (const reader_refusal& refusal) {
    grv.file_status.read_ok = 0;
    // A refusal without text was already told (by a dialog).
    if (!refusal.text.empty())
      grv.analysis_state.message_answer = platform::message_box(refusal.text, refusal.title);
    if (!refusal.log_line.empty()) shell::append_to_log(grv, {refusal.log_line, " "});
  } catch (const formats::reading_stopped& stopped) {
    grv.file_status.io_status = 1;
    std::string detail = stopped.failure.message;
    if (detail.find(" at line ") == std::string::npos && stopped.failure.line > 0)
      detail += " at line " + std::to_string(stopped.failure.line);
    report_file_problem(grv, file_name(), std::string(common::trim(detail)));
  }
}

std::string no_kind_text(const std::string& path, std::string_view kind, std::string_view why) {
  return "! " + name_without_folder(path) + " is no " + std::string(kind) + ": " +
         std::string(why) + " !";
}

std::string name_without_folder(const std::string& path) {
  std::string name, folder;
  common::split_path(path, name, folder);
  return name;
}

// Every kind other than time of flight and energy is worded as constant wavelength data.
std::string mixed_kinds_text(std::string_view what, shell::data_kind its, shell::data_kind other) {
  const auto words = [](shell::data_kind kind) {
    switch (kind) {
      case shell::data_kind::time_of_flight: return "time of flight data";
      case shell::data_kind::energy: return "energy data";
      default: return "constant wavelength data";
    }
  };
  return "! " + std::string(what) + " is " + words(its) + ": it can not be mixed with " +
         words(other) + " !";
}

// A negative count reads nothing. The span is cut to the room it has, but the reader is asked for
// all wanted values: with count 5000 and 4000 places, 4000 are kept and the rest are read and
// dropped.
int read_free_values(pattern_reading& c, std::span<float> values, int count) {
  formats::free_values reader(c.lines());
  const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
  return static_cast<int>(reader.read(values.first(std::min(wanted, values.size())), wanted));
}

std::string point_count_text(int count) {
  return "! Erroneous format: NPTS = " + std::to_string(count) + " ! ";
}

std::string point_count_log(int count) {
  return " => ! Erroneous format: NPTS = " + std::to_string(count) + " !";
}

// The 1.5 offset rounds the interval count and adds the end point: from 10 to 20 in steps of 0.5,
// 20 + 1.5 gives 21 points.
int grid_point_count(float thmin, float step, float thmax) {
  return formats::range_point_count(thmin, step, thmax, 1.5f);
}

// With 5000 announced and room for 4000, all 5000 are read only when the file ends in the middle
// of a line; otherwise 4000 are read.
int points_to_read(pattern_reading& c, int announced, int room) {
  return announced <= room || cut_line(c) == 0 ? std::min(announced, room) : announced;
}

// The number of the last line is the count of line ends plus one: "a\nb" gives 2. A file that ends
// with a line end, or whose last piece holds only blanks, gives 0.
int cut_line(pattern_reading& c) {
  const std::string_view text = c.grv.units.text(shell::kDataUnit);
  if (text.empty() || text.back() == '\n') return 0;
  const std::size_t last_end = text.rfind('\n');
  const std::size_t start = last_end == std::string_view::npos ? 0 : last_end + 1;
  if (common::trim(text.substr(start)).empty()) return 0;
  return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

void tell_short_file(pattern_reading& c, int announced, int counts, int sigmas) {
  const auto whole = [&] { return counts >= announced && (sigmas < 0 || sigmas >= counts); };
  if (whole()) return;
  // The cut is checked on the full counts, before clamping, so points past the slot's room can
  // still show that a file was cut.
  if (const int line = cut_line(c); line > 0) {
    std::string name, folder;
    common::split_path(c.file_name(), name, folder);
    const std::string text =
        "! " + name + " is cut: it ends in the middle of its line " + std::to_string(line) + " !";
    c.refuse(text, " => " + text);
  }
  // Told of what the slot takes: the points past its room are not loaded (warn_max_points said
  // so), and a file that holds the points the slot takes is whole for it.
  announced = std::min(announced, c.max_points());
  counts = std::min(counts, c.max_points());
  if (sigmas >= 0) sigmas = std::min(sigmas, c.max_points());
  // whole reads the variables by reference, so it judges the clamped values: 5000 announced and
  // 4500 read, with Max_Points 4000, is whole and is not reported.
  if (whole()) return;
  std::string text = "! " + c.file_name() + " ends early: " + std::to_string(announced) +
                     " points announced, " + std::to_string(counts) + " read";
  if (sigmas >= 0 && sigmas < counts)
    text += ", " + std::to_string(sigmas) +
            " with their standard deviation (the others from the count)";
  text += " !";
  c.grv.analysis_state.message_answer = platform::message_box(text, c.file_name());
  shell::log_message(c.grv, text);
}

// Looks ahead past blank lines and then restores the position; a file that ends right there also
// counts as the end of the data.
bool data_end_here(pattern_reading& c) {
  formats::data_lines& lines = c.lines();
  const int after = lines.lines_read();
  std::string_view line;
  bool blank = true;
  while (blank && lines.next_line(line)) blank = common::trim(line).empty();
  lines.go_to_line(after);
  return blank;
}

int points_on_line(pattern_reading& c, int number, int point_width) {
  formats::data_lines& lines = c.lines();
  const int after = lines.lines_read();
  // go_to_line(n) places the reader after line n, so number - 1 makes the next read return line
  // number itself.
  lines.go_to_line(number - 1);
  std::string_view line;
  const std::size_t length = lines.next_line(line) ? common::trimmed_length(line) : 0;
  lines.go_to_line(after);
  const std::size_t width = static_cast<std::size_t>(std::max(point_width, 1));
  // Ceiling division: 25 characters at width 8 reach 4 points; a width below 1 counts as 1.
  return static_cast<int>((length + width - 1) / width);
}

int points_held(pattern_reading& c, int count, int per_line, int point_width) {
  if (count <= 0 || !data_end_here(c)) return count;
  // The points expected on the last line: 23 points at 10 a line gives 23 - 20 = 3; if that line
  // reaches only 2, the result is 22.
  const int on_last_line = count - per_line * ((count - 1) / per_line);
  const int held = std::min(points_on_line(c, c.lines().lines_read(), point_width), on_last_line);
  return count - (on_last_line - held);
}

void check_data_kind(pattern_reading& c, std::span<const float> x, bool from_first) {
  // The kind loaded so far is read before take_data_kind, so a refusal names the earlier kind
  // beside the new one.
  const bool joins = !from_first && c.slot != 1;
  const shell::data_kind kind = shell::data_kind_shown(c.grv, x);
  const shell::data_kind loaded = shell::raw_data_kind(c.grv);
  if (!shell::take_data_kind(c.grv, kind, joins)) {
    const std::string text = mixed_kinds_text(name_without_folder(c.file_name()), kind, loaded);
    c.refuse(text, " => " + text);
  }
}

void take_angles(pattern_reading& c, std::string_view kind, std::span<const float> x,
                 bool from_first) {
  // Written as a negated <= so that NaN also counts as no angle; the first such value is named,
  // and the refusal stops the read before check_data_kind runs.
  const auto no_angle = [](float v) { return !(std::fabs(v) <= shell::kLargestAngle); };
  if (const auto at = std::find_if(x.begin(), x.end(), no_angle); at != x.end())
    c.refuse_as_no(kind, "its abscissa " + shell::format_number_text(*at) + " is no 2theta");
  check_data_kind(c, x, from_first);
}

}  // namespace plotter::files
