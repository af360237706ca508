// The UXD keyword layout of the intensity data file (instrument code 9): keyword and comment
// lines give the scan and the experimental conditions, a counts line is followed by the counts.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "common/fixed_format.h"
#include "common/formats/data_reading.h"
#include "common/text_helpers.h"

namespace formats {
namespace {

using common::fmt;

constexpr std::size_t uxd_line_length = 129;  // the kind character and 128 more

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
void read_value(data_reading& r, const std::string& line, const char* layout, float& value) {
  try {
    common::read_record(layout, line, value);
  } catch (const common::field_error& e) {
    r.stop_unreadable(e.what() + std::string(" at line ") + std::to_string(r.lines_read()));
  }
}

// Keywords whose value only goes to the listed conditions: the keyword (columns 2 to 4), the
// value's columns as a layout, and the field that receives it.
struct listed_value {
  std::string_view key;
  const char* layout;
  float uxd_conditions::*field;
};
constexpr listed_value listed_values[] = {
    {"RUN", "(T10,F8.0)", &uxd_conditions::run_time},
    {"WL1", "(T6,F8.0)", &uxd_conditions::Wav1},
    {"WL2", "(T6,F8.0)", &uxd_conditions::Wav2},
    {"WL3", "(T6,F8.0)", &uxd_conditions::Wav3},
    {"WLR", "(T10,F8.0)", &uxd_conditions::wave_ratio},
    {"THE", "(T8,F8.0)", &uxd_conditions::omega},
    {"KHI", "(T6,F8.0)", &uxd_conditions::chi},
    {"PHI", "(T6,F8.0)", &uxd_conditions::phi},
    {"X= ", "(T4,F8.0)", &uxd_conditions::tr1},
    {"Y= ", "(T4,F8.0)", &uxd_conditions::tr2},
    {"KV=", "(T5,F3.0)", &uxd_conditions::KV},
    {"MA=", "(T5,F3.0)", &uxd_conditions::MA},
    {"HV=", "(T5,F4.0)", &uxd_conditions::HV},
    {"GAI", "(T7,F3.0)", &uxd_conditions::gain},
    {"LLD", "(T6,F5.0)", &uxd_conditions::LLD},
    {"ULD", "(T6,F5.0)", &uxd_conditions::ULD},
};

enum class header_end { counts_line, without_counts };

// Reads the header lines up to the counts line; fills the conditions and the pattern's fields.
header_end read_uxd_header(data_reading& r, bool& count_given) {
  uxd_conditions& uc = r.conditions;
  std::string line;
  for (;;) {
    read_data_line(r, untested, line, uxd_line_length);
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
      read_value(r, line, listed->layout, uc.*listed->field);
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
        read_value(r, line, "(T11,F5.0)", uc.counting_time);
      } else if (word == "STEPSIZE") {
        read_value(r, line, "(T11,F8.0)", r.step);
      } else if (word == "STEPMODE") {
        uc.scan_text = line[10] == 'C' ? "continuous scan" : "step scan";
      } else if (word == "STEPCOUN") {
        try {
          common::read_record("(T12,I5)", line, r.point_count);
        } catch (const common::field_error& e) {
          r.stop_unreadable(e.what());
        }
        count_given = true;
      }
    } else if (key == "2TH") {
      read_value(r, line, "(T9,F8.0)", r.thmin);
    } else if (key == "ROT") {
      uc.sample_rotation = std::string(common::trim_right(columns(line, 11, 11)));
    } else if (key == "COU") {
      if (columns(line, 2, 7) == "COUNTS") return header_end::counts_line;
    } else if (key == "TEM") {
      // An unreadable temperature leaves the pattern's temperature as it was.
      float temperature = 0;
      try {
        common::read_record("(T14,F3.0)", line, temperature);
        r.tsample = temperature;
      } catch (const common::field_error&) {
      }
    }
  }
}

void write_conditions(data_reading& r, report_to where) {
  const uxd_conditions& uc = r.conditions;
  const auto out = [&](std::string text) {
    if (where == report_to::listing) r.listing(std::move(text));
    else r.summary(std::move(text));
  };
  out(" => Experimental conditions:");
  out(fmt("(A,A20)", "    Date of experiment: ", uc.date));
  out(fmt("(A,A8)", "    Data from file:  ", uc.file_name));
  out(fmt("(A,A80)", "    Data identifier: ", uc.identifier));
  out(fmt("(A,F8.1,A,I5,A,F6.3)", "    Run time: ", uc.run_time, " for ", r.point_count,
          " points   Step size = ", r.step));
  out(fmt("(A,A8,A,A15,A,F5.1,A,A1)", "    Scan mode: ", uc.scan_mode, "/", uc.scan_text,
          " Counting time:", uc.counting_time, " secs/step  Sample rotation: ", uc.sample_rotation));
  out(fmt("(A,F8.3,A,F8.3,A,F8.3,A,F8.3)", "    Angles: 2-theta= ", r.thmin, "  omega= ", uc.omega,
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

void read_uxd_data(data_reading& r) {
  bool count_given = false;
  // A header that ends without a counts line would leave the pattern without counts.
  if (read_uxd_header(r, count_given) == header_end::without_counts)
    r.fail(read_stop::stop, " => No _COUNTS line in the UXD file " + r.settings().file_name);
  if (!count_given)
    r.fail(read_stop::stop, " => No _STEPCOUNT line before the counts in the UXD file " +
                                r.settings().file_name);
  const int count = r.point_count;
  r.check_point_limit(count);
  r.require_points(count);
  r.thmax = r.thmin + static_cast<float>(count - 1) * r.step;
  // The counts end at the end of the file or at a line that cannot be read; the rest stay 0.
  std::fill_n(r.y.begin() + 1, count, 0.0f);
  read_point_lines(r, "(8F8.0)", 8, count, ends_data, point_span(r.y, count));
  write_conditions(r, report_to::listing);
  write_conditions(r, report_to::summary);
  for (int i = 1; i <= count; ++i) {
    float& y = r.y[i];
    if (y <= 1.0e-5f) y = 1.0f;
    r.counters[i] = 1;
    r.variance[i] = y;
  }
  r.title = r.conditions.identifier;
  r.set_constant_step_abscissae(count);
}

}  // namespace formats
