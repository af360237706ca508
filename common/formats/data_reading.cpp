// The reading of one intensity data file (see data_reading.h).
#include "common/formats/data_reading.h"

#include <algorithm>
#include <cmath>

#include "common/free_format.h"

namespace formats {

data_reading::data_reading(const std::vector<std::string>& lines, const read_settings& settings,
                           read_result& result)
    : x(settings.capacity + column_margin, 0.0f),
      y(settings.capacity + column_margin, 0.0f),
      variance(settings.capacity + column_margin, 0.0f),
      background(settings.capacity + column_margin, 0.0f),
      ycalc(settings.capacity + column_margin, 0.0f),
      counters(settings.capacity + column_margin, 1),
      thmin(settings.thmin),
      step(settings.step),
      thmax(settings.thmax),
      tsample(settings.tsample),
      numor(settings.numor),
      data_set_number(settings.data_set_number),
      conditions(settings.conditions != nullptr ? *settings.conditions : own_conditions_),
      lines_(lines),
      settings_(settings),
      result_(result) {}

bool data_reading::next_line(std::string& line) {
  if (next_ >= lines_.size()) return false;
  line = lines_[next_++];
  return true;
}

common::line_source data_reading::lines() {
  return [this](std::string& line) { return next_line(line); };
}

void data_reading::fail(read_stop stop, std::string message, int count) {
  read_failure f;
  f.stop = stop;
  f.message = std::move(message);
  f.file = settings_.file_name;
  f.line = lines_read();
  f.count = count;
  throw reading_stopped{std::move(f)};
}

void data_reading::stop_read_error() {
  fail(read_stop::data_error, "  Error on Intensity file, check your instr parameter! ");
}

void data_reading::stop_end_of_file() { fail(read_stop::end_of_file, " End of file *.DAT "); }

void data_reading::stop_unreadable(std::string error) {
  fail(read_stop::unreadable, std::move(error));
}

void data_reading::check_point_limit(int count) {
  if (count > capacity())
    fail(read_stop::too_many_points,
         " Too many points: " + std::to_string(count) + " where " +
             std::to_string(capacity()) + " can be read",
         count);
}

void data_reading::require_points(int count) {
  if (count < 1)
    fail(read_stop::stop, " => No data points in the intensity file " + settings_.file_name);
}

void data_reading::write_datt_record() {
  accumulation(common::fmt("(A,I8,I4,F12.2)", "DATT ", static_cast<int>(numor), data_set_number,
                           tsample));
}

void data_reading::set_constant_step_abscissae(int count) {
  for (int i = 1; i <= count; ++i) x[i] = thmin + static_cast<float>(i - 1) * step;
}

namespace {

// Carries out the action for a fault; returns only where the fault ends the data.
void on_fault(data_reading& r, read_fault_action action, bool end_of_file, std::string error) {
  switch (action) {
    case read_fault_action::message_stop:
      if (end_of_file) r.stop_end_of_file();
      r.stop_read_error();
    case read_fault_action::untested_stop: r.stop_unreadable(std::move(error));
    case read_fault_action::end_data: return;
  }
}

std::string at_line(const common::field_error& e, const data_reading& r) {
  return e.what() + std::string(" at line ") + std::to_string(r.lines_read());
}

}  // namespace

bool read_data_line(data_reading& r, data_read_checks checks, std::string& line,
                    std::size_t length) {
  if (!r.next_line(line)) {
    on_fault(r, checks.end_of_file, true, "end of file");
    return false;
  }
  if (line.size() > length) line.resize(length);
  return true;
}

bool read_data_items(data_reading& r, std::string_view layout, data_read_checks checks,
                     std::span<const common::in_arg> targets) {
  std::string line;
  if (!read_data_line(r, checks, line)) return false;
  try {
    common::read_items(common::as_layout(layout), line, targets);
  } catch (const common::field_error& e) {
    on_fault(r, checks.bad_value, false, at_line(e, r));
    return false;
  }
  return true;
}

bool read_free_data(data_reading& r, data_read_checks checks,
                    std::span<const common::in_arg> targets) {
  try {
    if (common::read_free_items(r.lines(), targets)) return true;
  } catch (const common::field_error& e) {
    on_fault(r, checks.bad_value, false, at_line(e, r));
    return false;
  }
  on_fault(r, checks.end_of_file, true, "end of file");
  return false;
}

std::span<float> point_span(std::vector<float>& column, int count) {
  return std::span<float>(column).subspan(1, static_cast<std::size_t>(std::max(count, 0)));
}

int range_point_count(float thmin, float step, float thmax, float offset) {
  const float points = (thmax - thmin) / step + offset;
  constexpr float beyond_tables = 1.0e9f;
  if (!std::isfinite(points) || points > beyond_tables) return static_cast<int>(beyond_tables);
  if (points < -beyond_tables) return -static_cast<int>(beyond_tables);
  return static_cast<int>(points);
}

}  // namespace formats
