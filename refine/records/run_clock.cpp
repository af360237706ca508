// The run clock and the date and time stamps.
#include "refine/records/run_clock.h"

#include "common/fixed_format.h"
#include "refine/records/messages.h"

namespace refine::records {

// Mode 1 stores the start in hundredths since midnight with a rate of 100 per second. Mode 2 gives
// 86400 times the days passed plus the tick difference over the rate. For example, from
// 23:59:59.00 (8639900) to 00:00:01.00 the next day (100): 86400 + (100 - 8639900)/100 = 2
// seconds.
void report_cpu_time(refinement_job& job, int /*flag*/, int mode, const platform::DateTime& now) {
  run_clock_record& clock = job.run_clock;
  if (mode == 1) {
    clock.clock_start = platform::hundredths_since_midnight(now);
    clock.clock_rate = 100;
    clock.clock_start_date = now;
    return;
  }
  if (mode != 2) return;
  const long days = platform::days_between(clock.clock_start_date, now);
  // A rate below 1 is taken as 1, so the division never divides by zero.
  const int rate = clock.clock_rate > 1 ? clock.clock_rate : 1;
  clock.elapsed_seconds = 86400.0f * static_cast<float>(days) +
                          static_cast<float>(platform::hundredths_since_midnight(now) -
                                             clock.clock_start) /
                              static_cast<float>(rate);
  write_message(job, " ");
  write_message(job, " ");
  const std::string seconds_line =
      common::fmt_widened("(10X,A,F10.3,A)", "    CPU Time:", clock.elapsed_seconds, " seconds");
  write_message(job, seconds_line);
  job.units.write_line(listing_unit, "");
  job.units.write_line(listing_unit, " ");
  job.units.write_line(listing_unit, seconds_line);
  // The factor is 1/60.
  clock.elapsed_minutes = clock.elapsed_seconds * 0.016666668f;
  const std::string minutes_line =
      common::fmt_widened("(10X,13X,F10.3,A)", clock.elapsed_minutes, " minutes");
  write_message(job, minutes_line);
  job.units.write_line(listing_unit, minutes_line);
}

std::string date_with_slashes(const std::string& date) {
  // Characters 6-7 are the day, 4-5 the month and 0-3 the year; substr throws if the text has
  // fewer than seven characters.
  return date.substr(6, 2) + "/" + date.substr(4, 2) + "/" + date.substr(0, 4);
}

std::string time_with_colons(const std::string& time) {
  // The last piece is "ss.sss": six characters from position 4.
  return time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 6);
}

void format_date_time(refinement_job& job, std::string& date, std::string& time,
                      const platform::DateTime& now) {
  date = platform::date_yyyymmdd(now);
  time = platform::time_hhmmss_sss(now);
  std::string text = "    Date: " + date_with_slashes(date) + "  Time: " + time_with_colons(time);
  // Pads with blanks or cuts to title_length, so the header's A70 field gets a fixed width.
  text.resize(title_length, ' ');
  job.run_clock.date_time_text = text;
}

}  // namespace refine::records
