// The intensity data files of the refinement program's instrument codes, as both programs read
// them: a file of one layout becomes a plain record of the pattern (abscissae, intensities,
// variances, counters, range and header values), the report lines the layout writes, and, when
// the file cannot be read, a failure that names the file and the line.
//
// Layouts by instrument code: 0 free format and 10 X-Y data; the multidetector layouts 1, 2, 3,
// 6, 7; the layouts with sigmas, monitors or counting times 4, -4, 5, 8, 11; 9 UXD; 12 GSAS.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace formats {

// The experimental conditions of the last UXD file; a value that a file does not give keeps the
// one an earlier file left.
struct uxd_conditions {
  std::string date;             // 20 characters
  std::string file_name;        // 8 characters, from a comment line
  std::string identifier;       // 80 characters
  std::string scan_mode;        // 8 characters
  std::string scan_text;        // 15 characters: "step scan" or "continuous scan"
  std::string anode;            // 2 characters
  std::string sample_rotation;  // 1 character
  float run_time = 0, counting_time = 0;
  float omega = 0, chi = 0, phi = 0, tr1 = 0, tr2 = 0;
  float KV = 0, MA = 0, HV = 0, gain = 0, LLD = 0, ULD = 0;
  float Wav1 = 0, Wav2 = 0, Wav3 = 0, wave_ratio = 0;
};

// What a read needs beyond the file.
struct read_settings {
  int capacity = 20000;   // points the caller's tables hold
  int job = 0;            // the pattern's job kind: negative for time-of-flight data (GSAS)
  std::string file_name;  // named in the failures
  int file_number = 4;    // the number under which the caller has the file, for its messages
  // The pattern's range as the caller has it: a layout whose file does not give the first
  // abscissa or the step (UXD) keeps it.
  float thmin = 0, step = 0, thmax = 0;
  // Values of the pattern that a layout keeps, or writes in its "DATT " record, when the file
  // gives none: the sample temperature, the run number and the bank or set number of the last
  // file that gave one.
  float tsample = 293.0f;
  float numor = 0;
  int data_set_number = 0;
  uxd_conditions* conditions = nullptr;  // kept from one UXD file to the next (null: none kept)
};

// The pattern as the file gives it. Point i (from 1) is entry i - 1 of each column.
struct pattern_data {
  int point_count = 0;
  std::vector<float> x;
  std::vector<float> y;
  std::vector<float> variance;  // of the intensity; a layout that gives sigmas stores their square
  std::vector<int> counters;    // detector counters averaged into the point (1 where none)
  float thmin = 0, step = 0, thmax = 0;
  bool constant_step = true;  // x(i) = thmin + (i - 1) step exactly
  float cnorm = 1.0f;         // ratio of variance to intensity: 1 for counting statistics
  float tsample = 293.0f;
  float numor = 0;
  int data_set_number = 0;
  std::string title;  // the file's title or sample line, where the layout has one
  // Points 1..n of the caller's background and calculated columns that the layout used as work
  // space: the refinement program leaves them at zero.
  int background_work_points = 0;
  int calculated_work_points = 0;
};

// Where a report line of the reading goes: the listing, the summary, the main window, or the
// run-accumulation file (its "DATT " records).
enum class report_to { listing, summary, window, accumulation };

struct report_line {
  report_to where;
  std::string text;
};

// How a read failed.
enum class read_stop {
  data_error,        // a malformed value where the layout tests its reads
  end_of_file,       // the end of the file where the layout tests it
  unreadable,        // a read the layout does not test failed; the message says how
  too_many_points,   // the point count (count) exceeds the capacity
  too_many_grid_points,  // the X-Y interpolation grid (count) exceeds the capacity
  stop,              // any other stop; the message is the one the refinement program shows
  fatal,             // a stop without the stop box (the spline's)
  template_error,    // an X-Y data line does not fit its template (error, column, line_text)
  template_value,    // a value of an X-Y data line cannot be read (line_text)
};

struct read_failure : common::failure {
  read_stop stop = read_stop::stop;
  int count = 0;
  int template_error = 0;  // the line reader's error code
  int column = 0;          // where the line reader stopped
  std::string line_text;   // the line read
};

struct read_result {
  pattern_data data;
  std::vector<report_line> report;  // in the order the layout writes them
  std::optional<read_failure> failure;
  bool ok() const { return !failure; }
};

// Reads the text of a data file (its lines with their ends) by the layout of instrument code
// `ins`. A code without a layout fails with the stop " Invalid INSTR parameter ".
read_result read_intensity_data(int ins, std::string_view text, const read_settings& settings);

}  // namespace formats
