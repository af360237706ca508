// The reading of one intensity data file (see data_reading.h).
#include "common/formats/data_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/field_conversion.h"
#include "common/free_format.h"

namespace formats {

data_lines::data_lines(std::string_view text, const read_settings& settings,
                       std::vector<report_line>& report)
    : lines_(text), settings_(settings), report_(report) {}

// Copies the view into the caller's string; the string_view overload hands back the view without
// copying.
bool data_lines::next_line(std::string& line) {
  std::string_view next;
  if (!lines_.next(next)) return false;
  line = next;
  return true;
}

bool data_lines::next_line(std::string_view& line) { return lines_.next(line); }

common::line_source data_lines::lines() {
  // The source captures this, so it must not be used after this data_lines is gone; it reads
  // through the copying overload.
  return [this](std::string& line) { return next_line(line); };
}

// Every stop of the reading ends here: the failure records the file name from the settings and the
// number of the last line read, then leaves by throwing reading_stopped.
void data_lines::fail(read_stop stop, std::string message, int count) {
  read_failure f;
  f.stop = stop;
  f.message = std::move(message);
  f.file = settings_.file_name;
  f.line = lines_read();
  f.count = count;
  throw reading_stopped{std::move(f)};
}

void data_lines::stop_read_error() {
  fail(read_stop::data_error, "  Error on Intensity file, check your instr parameter! ");
}

void data_lines::stop_end_of_file() { fail(read_stop::end_of_file, " End of file *.DAT "); }

void data_lines::stop_unreadable(std::string error) {
  fail(read_stop::unreadable, std::move(error));
}

void data_lines::check_point_limit(int count) {
  // A count equal to the capacity passes; the count is also stored in the failure, so the caller
  // learns how many points the file asked for.
  if (count > capacity())
    fail(read_stop::too_many_points,
         " Too many points: " + std::to_string(count) + " where " +
             std::to_string(capacity()) + " can be read",
         count);
}

namespace {

std::size_t column_length(const read_settings& settings) {
  // Capacity plus column_margin floats; a capacity of 5000 gives 5012 per column.
  return static_cast<std::size_t>(settings.capacity + data_reading::column_margin);
}

}  // namespace

// Maps one zeroed block with room for all five columns, then delegates so that every column
// allocates from it.
data_reading::data_reading(std::string_view text, const read_settings& settings,
                           read_result& result)
    : data_reading(text, settings, result,
                   std::make_shared<common::zeroed_block>(
                       5 * common::zeroed_block::room_for(column_length(settings) * sizeof(float)))) {}

// counters starts at 1 in every slot, unlike the zeroed float columns; conditions binds to the
// settings' conditions when given, otherwise to this object's own.
data_reading::data_reading(std::string_view text, const read_settings& settings,
                           read_result& result,
                           const std::shared_ptr<common::zeroed_block>& columns)
    : data_lines(text, settings, result.report),
      x(column_length(settings), common::zeroed_allocator<float>(columns)),
      y(column_length(settings), common::zeroed_allocator<float>(columns)),
      variance(column_length(settings), common::zeroed_allocator<float>(columns)),
      background(column_length(settings), common::zeroed_allocator<float>(columns)),
      ycalc(column_length(settings), common::zeroed_allocator<float>(columns)),
      counters(settings.capacity + column_margin, 1),
      thmin(settings.thmin),
      step(settings.step),
      thmax(settings.thmax),
      tsample(settings.tsample),
      numor(settings.numor),
      data_set_number(settings.data_set_number),
      conditions(settings.conditions != nullptr ? *settings.conditions : own_conditions_) {}

void data_reading::require_points(int count) {
  // A zero or negative count stops with read_stop::stop naming the file.
  if (count < 1)
    fail(read_stop::stop, " => No data points in the intensity file " + settings().file_name);
}

void data_reading::write_datt_record() {
  // The run number is kept as a real: one read near the end of the int range rounds past it.
  const long long run =
      std::isfinite(numor) && std::fabs(numor) < 1e18f ? static_cast<long long>(numor) : 0;
  // The literal is followed by the run number as I8, the data-set number as I4 and the temperature
  // as F12.2.
  accumulation(common::fmt("(A,I8,I4,F12.2)", "DATT ", run, data_set_number, tsample));
}

void data_reading::write_multiset_datt_record(int set_numor, int set_integer,
                                              std::span<const float, 7> values,
                                              std::span<const float, 5> angles) {
  accumulation(common::fmt("(A,I8,I4,F12.2,7F8.3,5F8.4)", "DATT ", set_numor, set_integer, tsample,
                           values, angles));
}

void data_reading::set_constant_step_abscissae(int count) {
  // Fills indices 1..count only; thmin 10 and step 0.5 give x[1] = 10 and x[3] = 11, and index 0
  // is left as it was.
  for (int i = 1; i <= count; ++i) x[i] = thmin + static_cast<float>(i - 1) * step;
}

namespace {

// Carries out the action for a fault; returns only where the fault ends the data.
void on_fault(data_lines& r, read_fault_action action, bool end_of_file, std::string error) {
  // Every stop is [[noreturn]], so no case runs into the next: message_stop picks the end-of-file
  // or the data-error message, untested_stop carries the error text, and only end_data returns.
  switch (action) {
    case read_fault_action::message_stop:
      if (end_of_file) r.stop_end_of_file();
      r.stop_read_error();
    case read_fault_action::untested_stop: r.stop_unreadable(std::move(error));
    case read_fault_action::end_data: return;
  }
}

std::string at_line(const common::field_error& e, const data_lines& r) {
  // Appends the number of the last line read to the field's message.
  return e.what() + std::string(" at line ") + std::to_string(r.lines_read());
}

}  // namespace

bool read_data_line(data_lines& r, data_read_checks checks, std::string& line,
                    std::size_t length) {
  // At the end of the file this returns false only when the checks let the end end the data;
  // otherwise on_fault throws.
  if (!r.next_line(line)) {
    on_fault(r, checks.end_of_file, true, "end of file");
    return false;
  }
  // Cuts the line to length; the default npos keeps it whole.
  if (line.size() > length) line.resize(length);
  return true;
}

bool read_data_items(data_lines& r, std::string_view layout, data_read_checks checks,
                     std::span<const common::in_arg> targets) {
  return read_data_items(r, common::as_layout(layout), checks, targets);
}

namespace {

// The items of a line read by the layout, with the checks of a bad value.
inline bool line_items(data_lines& r, std::string_view line, const common::layout& layout,
                       data_read_checks checks, std::span<const common::in_arg> targets) {
  try {
    // Only common::field_error becomes a fault here; any other exception leaves unchanged.
    common::read_items(layout, line, targets);
  } catch (const common::field_error& e) {
    on_fault(r, checks.bad_value, false, at_line(e, r));
    return false;
  }
  return true;
}

}  // namespace

bool read_data_items(data_lines& r, const common::layout& layout, data_read_checks checks,
                     std::span<const common::in_arg> targets) {
  std::string_view line;
  // Takes the line as a view, with no copy.
  if (!r.next_line(line)) {
    on_fault(r, checks.end_of_file, true, "end of file");
    return false;
  }
  return line_items(r, line, layout, checks, targets);
}

bool read_line_items(data_lines& r, std::string_view line, const common::layout& layout,
                     data_read_checks checks, std::span<const common::in_arg> targets) {
  return line_items(r, line, layout, checks, targets);
}

bool read_free_data(data_lines& r, data_read_checks checks,
                    std::span<const common::in_arg> targets) {
  try {
    // Values may run over several lines through lines(); a false result from read_free_items is
    // handled as the end of the file.
    if (common::read_free_items(r.lines(), targets)) return true;
  } catch (const common::field_error& e) {
    on_fault(r, checks.bad_value, false, at_line(e, r));
    return false;
  }
  on_fault(r, checks.end_of_file, true, "end of file");
  return false;
}

std::size_t free_values::read(std::span<float> targets) {
  return read_values<false, false>(targets);
}

std::size_t free_values::read(std::span<float> targets, std::size_t count) {
  // A count within the targets reads just the first count of them; a larger one is stored in
  // past_count_ for read_values.
  if (count <= targets.size()) return read_values<false, false>(targets.first(count));
  past_count_ = count;
  return read_values<false, true>(targets);
}

std::size_t free_values::read_record(std::span<float> targets) {
  return read_values<true, false>(targets);
}

std::size_t free_values::read_record(std::span<float> targets, std::size_t count) {
  if (count <= targets.size()) return read_values<true, false>(targets.first(count));
  past_count_ = count;
  return read_values<true, true>(targets);
}

// The target of value n: past the targets (kPast), a value that is not kept.
template <bool kPast>
float& kept_or_passed(std::span<float> targets, std::size_t n, float& passed) {
  // Only the kPast forms test the index; every value past the targets goes to the one scratch
  // float, which keeps the last of them.
  if constexpr (kPast)
    if (n >= targets.size()) return passed;
  return targets[n];
}

// kPast: past_count_ values are read, and those past the targets are not kept.
template <bool kRecord, bool kPast>
std::size_t free_values::read_values(std::span<float> targets) {
  // When reading past, e.g. 3 targets and count 5, five values are read and the fourth and fifth
  // land in past_value_.
  const std::size_t count = kPast ? past_count_ : targets.size();
  std::size_t n = 0;
  std::string_view line;
  // Cleared first, so passed_over reports nothing when a record ends before its count.
  if constexpr (kRecord) rest_ = {};
  while (n < count) {
    if (!lines_.next_line(line)) {
      if constexpr (kRecord)
        if (n == 0) first_line_ = 0;
      return n;
    }
    if constexpr (kRecord)
      if (n == 0) first_line_ = lines_.lines_read();
    std::size_t i = 0;
    if (pass_comments_) {
      const std::size_t first = line.find_first_not_of(" \t");
      // A comment line is skipped whole and gives no values.
      if (first != std::string_view::npos && (line[first] == '!' || line[first] == '#')) continue;
    }
    // Reset on each line, so a comma at the start of a line, or a second comma with only blanks
    // before it, is refused.
    bool after_value = false;
    while (n < count) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      // When a line runs out before the count, the read goes on in the next line.
      if (i == line.size()) break;
      // stop_unreadable throws, so bad never returns; the message gives the value's number from 1,
      // its text and the line.
      const auto bad = [&](std::string_view text, const std::string& reason) {
        lines_.stop_unreadable("value " + std::to_string(n + 1) + " \"" + std::string(text) +
                               "\" at line " + std::to_string(lines_.lines_read()) + ": " +
                               reason);
      };
      if (line[i] == ',') {
        if (!after_value) bad(",", "empty value between commas");
        after_value = false;
        ++i;
        continue;
      }
      const std::size_t first = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',') ++i;
      const std::string_view word = line.substr(first, i - first);
      // Plain numbers at once; the field rules (a D exponent, a sign for the exponent letter)
      // otherwise.
      const char lead = word[0] == '-' && word.size() > 1 ? word[1] : word[0];
      // A word led by a digit or '.', after an optional '-', goes to std::from_chars; "+5" is not
      // plain and "1.0D2" parses only partly, so both go to convert_field.
      const bool plain = (lead >= '0' && lead <= '9') || lead == '.';
      const auto [end, ec] = plain ? std::from_chars(word.data(), word.data() + word.size(),
                                                     kept_or_passed<kPast>(targets, n, past_value_))
                                   : std::from_chars_result{word.data(), std::errc::invalid_argument};
      // A partial parse also counts as a failure, so the whole word goes to convert_field, which
      // writes the same target.
      if (ec != std::errc() || end != word.data() + word.size()) {
        std::string reason;
        if (!common::convert_field(word, common::in_arg::target::f32,
                                   &kept_or_passed<kPast>(targets, n, past_value_), 0, reason))
          bad(word, reason);
      }
      ++n;
      after_value = true;
    }
    if constexpr (kRecord)
      if (n == count) rest_ = line.substr(i);
  }
  return n;
}

bool free_values::passed_over() const {
  // Blanks, tabs and commas alone do not count as more.
  return rest_.find_first_not_of(" \t,") != std::string_view::npos;
}

std::span<float> point_span(point_column& column, int count) {
  // Skips the unused index 0; a negative count gives an empty span.
  return std::span<float>(column).subspan(1, static_cast<std::size_t>(std::max(count, 0)));
}

int range_point_count(float thmin, float step, float thmax, float offset) {
  // All in single precision; thmin 10, step 0.5, thmax 20 and offset 1 give 21.
  const float points = (thmax - thmin) / step + offset;
  constexpr float beyond_tables = 1.0e9f;
  // A zero step gives an infinity or NaN, which maps to 1e9; large finite counts are clamped to
  // 1e9 and very negative ones to -1e9, so the int cast stays in range.
  if (!std::isfinite(points) || points > beyond_tables) return static_cast<int>(beyond_tables);
  if (points < -beyond_tables) return -static_cast<int>(beyond_tables);
  // Truncates toward zero: 20.9 gives 20 and -0.5 gives 0.
  return static_cast<int>(points);
}

}  // namespace formats
