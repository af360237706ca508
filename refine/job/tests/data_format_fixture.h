// Test support for the data-file layouts: a data file written from a text, opened on file number 4
// as the frame leaves it (constant step, Cnorm 1, counters 1) and read by one layout reader, in a
// fresh job with its listing and summary on files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "refine/job/data_file_reader.h"
#include "refine/job/tests/phase_block_fixture.h"

namespace refine::testing {

class DataFormatTest : public PhaseBlockTest {
 protected:
  using reader = std::function<void(records::refinement_job&, int)>;

  // The program's reader of the layout with the instrument code.
  static reader layout(int ins) {
    return [ins](records::refinement_job& j, int n) { job::read_data_layout(j, n, ins); };
  }

  // Writes the data file and reads it into pattern 1.
  void read(const std::string& text, const reader& layout) {
    write_text_file("data.dat", text);
    job.units.open_or_stop(job::data_file_unit, "data.dat", platform::FileStatus::old_file);
    job.pattern_control[1].constant_step = 1;
    job.pattern_control[1].Cnorm = 1.0f;
    std::fill(job.points.point_counters[1].begin() + 1, job.points.point_counters[1].end(), 1.0f);
    layout(job, 1);
    job.units.close(job::data_file_unit);
  }

  // Reads the file, which must end the program; returns the stop text.
  std::string stop_reading(const std::string& text, const reader& layout) {
    const std::string stop = stop_text([&] { read(text, layout); });
    job.units.close(job::data_file_unit);
    return stop;
  }

  // Opens the run-accumulation file for "DATT " records; accumulated() closes it and reads it.
  void open_accumulation() {
    job.run_control.Rpa = 1;
    job.units.open_or_stop(job::accumulation_unit, "job.rpa", platform::FileStatus::replace);
  }
  std::vector<std::string> accumulated() {
    job.units.close(job::accumulation_unit);
    job.run_control.Rpa = 0;
    return file_lines("job.rpa");
  }

  // Lines of the listing or summary so far, trailing blanks removed.
  std::vector<std::string> listing() { return trimmed(PhaseBlockTest::listing()); }
  std::vector<std::string> summary() { return trimmed(PhaseBlockTest::summary()); }

  const records::point_tables& pt() const { return job.points; }
  const records::pattern_control_record& pc() const { return job.pattern_control[1]; }
  float x(int i) const { return job.points.point_x[1][i]; }
  float y(int i) const { return job.points.point_yobs[1][i]; }
  float v(int i) const { return job.points.point_variance[1][i]; }
  float counters(int i) const { return job.points.point_counters[1][i]; }
  int count() const { return job.points.point_count[1]; }

 private:
  static std::vector<std::string> trimmed(std::vector<std::string> lines) {
    for (auto& line : lines) line = std::string(common::trim_right(line));
    return lines;
  }
};

// Fixed-width fields: the value right-justified in `width` columns.
inline std::string field(const std::string& value, int width) {
  return std::string(std::max(0, width - static_cast<int>(value.size())), ' ') + value;
}
inline std::string field(double value, int width, int decimals = 1) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(decimals);
  out << value;
  return field(out.str(), width);
}
inline std::string field(int value, int width) { return field(std::to_string(value), width); }

}  // namespace refine::testing
