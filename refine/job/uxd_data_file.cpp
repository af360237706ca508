// The UXD keyword reader.
#include "refine/job/uxd_data_file.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "refine/job/data_file_reader.h"
#include "refine/job/data_format_input.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

using common::fmt;

constexpr std::size_t uxd_line_length = 129;  // the kind character and 128 more
constexpr int unit = data_file_unit;

// Columns first..last (from 1) of a line padded to its full length.
std::string_view columns(const std::string& line, std::size_t first, std::size_t last) {
  return std::string_view(line).substr(first - 1, last - first + 1);
}

// The text from column `first` up to the character before the first "'" in columns first..last,
// at most `length` characters; without a quote, the columns up to `length` characters.
std::string quoted_text(const std::string& line, std::size_t first, std::size_t last,
                        std::size_t length) {
  const std::string_view field = columns(line, first, last);
  const std::size_t quote = field.find('\'');
  const std::string_view text = field.substr(0, std::min(quote, length));
  return std::string(common::trim_right(text));
}

// A numeric keyword value read from its columns by the field's layout; a value that cannot be
// read ends the program as an unchecked read.
void read_value(refinement_job& job, const std::string& line, const char* layout, float& value) {
  try {
    common::read_record(layout, line, value);
  } catch (const common::field_error& e) {
    stop_input_failure(job, unit, e.what() + std::string(" at line ") +
                                      std::to_string(job.units.lines_read(unit)));
  }
}

// Keywords whose value only goes to the listed conditions: the keyword (columns 2 to 4), the
// value's columns as a layout, and the field that receives it.
struct listed_value {
  std::string_view key;
  const char* layout;
  float uxd_conditions_record::*field;
};
constexpr listed_value listed_values[] = {
    {"RUN", "(T10,F8.0)", &uxd_conditions_record::run_time},
    {"WL1", "(T6,F8.0)", &uxd_conditions_record::Wav1},
    {"WL2", "(T6,F8.0)", &uxd_conditions_record::Wav2},
    {"WL3", "(T6,F8.0)", &uxd_conditions_record::Wav3},
    {"WLR", "(T10,F8.0)", &uxd_conditions_record::wave_ratio},
    {"THE", "(T8,F8.0)", &uxd_conditions_record::omega},
    {"KHI", "(T6,F8.0)", &uxd_conditions_record::chi},
    {"PHI", "(T6,F8.0)", &uxd_conditions_record::phi},
    {"X= ", "(T4,F8.0)", &uxd_conditions_record::tr1},
    {"Y= ", "(T4,F8.0)", &uxd_conditions_record::tr2},
    {"KV=", "(T5,F3.0)", &uxd_conditions_record::KV},
    {"MA=", "(T5,F3.0)", &uxd_conditions_record::MA},
    {"HV=", "(T5,F4.0)", &uxd_conditions_record::HV},
    {"GAI", "(T7,F3.0)", &uxd_conditions_record::gain},
    {"LLD", "(T6,F5.0)", &uxd_conditions_record::LLD},
    {"ULD", "(T6,F5.0)", &uxd_conditions_record::ULD},
};

enum class header_end { counts_line, without_counts };

// Reads the header lines up to the counts line; fills the conditions and the pattern's fields.
header_end read_uxd_header(refinement_job& job, int n, bool& count_given) {
  pattern_control_record& pc = job.pattern_control[n];
  uxd_conditions_record& uc = job.uxd_conditions;
  std::string line;
  for (;;) {
    read_data_line(job, unit, untested, line, uxd_line_length);
    line.resize(uxd_line_length, ' ');
    std::string upper = line.substr(1);
    common::to_upper_case(upper);
    line.replace(1, std::string::npos, upper);
    const char kind = line[0];
    if (kind == ';' || kind == '*' || kind == '/') {
      if (columns(line, 3, 7) == "RANGE") {
        if (line[9] == '1') continue;
        return header_end::without_counts;
      }
      const std::size_t dot = columns(line, 3, 21).find('.');
      uc.file_name = std::string(common::trim_right(line.substr(2, std::min<std::size_t>(dot, 8))));
      continue;
    }
    if (kind != '_') continue;
    const std::string_view key = columns(line, 2, 4);
    const auto listed = std::find_if(std::begin(listed_values), std::end(listed_values),
                                     [&](const listed_value& k) { return key == k.key; });
    if (listed != std::end(listed_values)) {
      read_value(job, line, listed->layout, uc.*listed->field);
    } else if (key == "SAM") {
      uc.identifier = quoted_text(line, 10, 121, 80);
    } else if (key == "DAT") {
      uc.date = std::string(common::trim_right(columns(line, 16, 35)));
    } else if (key == "ANO") {
      uc.anode = std::string(common::trim_right(columns(line, 8, 9)));
    } else if (key == "DRI") {
      uc.scan_mode = quoted_text(line, 9, 16, 8);
    } else if (key == "STE") {
      const std::string_view word = columns(line, 2, 9);
      if (word == "STEPTIME") {
        read_value(job, line, "(T11,F5.0)", uc.counting_time);
      } else if (word == "STEPSIZE") {
        read_value(job, line, "(T11,F8.0)", pc.Step);
      } else if (word == "STEPMODE") {
        uc.scan_text = line[10] == 'C' ? "continuous scan" : "step scan";
      } else if (word == "STEPCOUN") {
        try {
          common::read_record("(T12,I5)", line, job.points.point_count[n]);
        } catch (const common::field_error& e) {
          stop_input_failure(job, unit, e.what());
        }
        count_given = true;
      }
    } else if (key == "2TH") {
      read_value(job, line, "(T9,F8.0)", pc.Thmin);
    } else if (key == "ROT") {
      uc.sample_rotation = std::string(common::trim_right(columns(line, 11, 11)));
    } else if (key == "COU") {
      if (columns(line, 2, 7) == "COUNTS") return header_end::counts_line;
    } else if (key == "TEM") {
      // An unreadable temperature leaves the pattern's temperature as it was.
      float temperature = 0;
      try {
        common::read_record("(T14,F3.0)", line, temperature);
        pc.Tsample = temperature;
      } catch (const common::field_error&) {
      }
    }
  }
}

void write_conditions(refinement_job& job, int n, int unit_number) {
  const pattern_control_record& pc = job.pattern_control[n];
  const uxd_conditions_record& uc = job.uxd_conditions;
  const auto out = [&](const std::string& text) { job.units.write_line(unit_number, text); };
  out(" => Experimental conditions:");
  out(fmt("(A,A20)", "    Date of experiment: ", uc.date));
  out(fmt("(A,A8)", "    Data from file:  ", uc.file_name));
  out(fmt("(A,A80)", "    Data identifier: ", uc.identifier));
  out(fmt("(A,F8.1,A,I5,A,F6.3)", "    Run time: ", uc.run_time, " for ", job.points.point_count[n],
          " points   Step size = ", pc.Step));
  out(fmt("(A,A8,A,A15,A,F5.1,A,A1)", "    Scan mode: ", uc.scan_mode, "/", uc.scan_text,
          " Counting time:", uc.counting_time, " secs/step  Sample rotation: ", uc.sample_rotation));
  out(fmt("(A,F8.3,A,F8.3,A,F8.3,A,F8.3)", "    Angles: 2-theta= ", pc.Thmin, "  omega= ", uc.omega,
          "  chi= ", uc.chi, "  phi= ", uc.phi));
  out(fmt("(A,F8.3,A,F8.3)", "                tr1= ", uc.tr1, "    tr2= ", uc.tr2));
  out("    Generator settings:");
  out(fmt("(A,F4.0,A,F4.0,A,F4.0,A,F4.0,A,F6.3,A,F6.3,A)", "       KV= ", uc.KV, " kV MA= ", uc.MA,
          " mA  HV= ", uc.HV, "  Gain= ", uc.gain, "  LLD= ", uc.LLD, " V  ULD= ", uc.ULD, " V"));
  out("    Wavelengths:");
  out(fmt("(A,A2,A,F8.5,A,F8.5,A,F8.5,A,F8.5)", "        Anode=", uc.anode, "  Wav1= ", uc.Wav1,
          "  Wav2= ", uc.Wav2, "  Wav3= ", uc.Wav3, "  WaveRatio= ", uc.wave_ratio));
}

}  // namespace

void read_uxd_data(refinement_job& job, int n) {
  pattern_control_record& pc = job.pattern_control[n];
  point_tables& pt = job.points;
  bool count_given = false;
  // A header that ends without a counts line would leave the pattern without counts.
  if (read_uxd_header(job, n, count_given) == header_end::without_counts)
    stop_program(job, " => No _COUNTS line in the UXD file " + job.units.file_name(unit));
  if (!count_given)
    stop_program(job, " => No _STEPCOUNT line before the counts in the UXD file " +
                          job.units.file_name(unit));
  int& count = pt.point_count[n];
  check_point_limit(job, count);
  require_points(job, unit, count);
  pc.Thmax = pc.Thmin + static_cast<float>(count - 1) * pc.Step;
  // The counts end at the end of the file or at a line that cannot be read; the rest stay 0.
  std::fill_n(pt.point_yobs[n].begin() + 1, count, 0.0f);
  read_point_lines(job, unit, "(8F8.0)", 8, count, ends_data, point_span(pt.point_yobs[n], count));
  write_conditions(job, n, listing_unit);
  write_conditions(job, n, summary_unit);
  for (int i = 1; i <= count; ++i) {
    float& y = pt.point_yobs[n][i];
    if (y <= 1.0e-5f) y = 1.0f;
    pt.point_counters[n][i] = 1.0f;
    pt.point_variance[n][i] = y;
  }
}

}  // namespace refine::job
