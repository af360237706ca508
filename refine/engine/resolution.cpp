// Instrumental resolution function: reading and listing the resolution file, and the
// instrumental widths of one reflection.
#include "refine/engine/resolution.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "platform/fatal.h"
#include "platform/system.h"

namespace refine::engine {

using namespace refine::records;

namespace {

// A value in the fixed form Fw.d of the listing; asterisks when it does not fit.
std::string fixed(double value, int width, int decimals) {
  char buffer[64];
  // snprintf prints a wider value in full, which the length test then catches: 123456.0 in F10.5
  // needs 12 characters and becomes ten asterisks.
  std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
  std::string text = buffer;
  if (static_cast<int>(text.size()) > width) return std::string(width, '*');
  return text;
}

// A count as read, without a fraction when it has none.
std::string word_of(double value) {
  char buffer[32];
  // %g prints 3 as 3 and 2.5 as 2.5, so the message shows the count as it was given.
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string padded(const std::string& text, std::size_t width) {
  // Longer text is cut to width and shorter text is filled with blanks.
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// List-directed reading of numbers from a text file: each read starts on a new line and takes
// values separated by blanks or commas, continuing over lines until it has enough; what is left
// on its last line is skipped. Bad input stops with the file and line.
class free_format_reader {
 public:
  free_format_reader(std::istream& in, const std::string& file_name) : name_(file_name), in_(in) {}

  std::string read_line() {
    std::string line;
    // At the end of the file the count is not advanced; fail then adds 1 because the stream is no
    // longer good, so the message names the line after the last one read.
    const platform::LineRead read = platform::read_bounded_line(in_, line);
    if (read == platform::LineRead::end) fail("the file ends early");
    ++line_number_;
    if (read == platform::LineRead::too_long)
      fail("the line is longer than " + std::to_string(platform::kMaxLineLength) + " characters");
    return line;
  }

  std::vector<double> read_values(std::size_t count) {
    std::vector<double> values;
    // A blank line supplies no values and the loop moves on to the next line.
    while (values.size() < count) {
      std::string line = read_line();
      for (char& ch : line) {
        // Commas and tabs become blanks so the stream split sees only blank-separated words; an
        // empty field between two commas therefore yields no value.
        if (ch == ',' || ch == '\t') ch = ' ';
      }
      std::istringstream words(line);
      std::string word;
      while (values.size() < count && words >> word) values.push_back(parse(word));
    }
    return values;
  }

  [[noreturn]] void fail(const std::string& reason) const {
    platform::fatal_stop(" => Error in the instrumental resolution file " + name_ +
                         " at line " + std::to_string(line_number_ + (in_ ? 0 : 1)) + ": " +
                         reason);
  }

 private:
  double parse(std::string word) const {
    for (char& ch : word) {
      if (ch == 'd' || ch == 'D') ch = 'E';  // double-precision exponent letter
    }
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // The whole word must convert: "1.5x" or "abc" stops the program.
    if (end == word.c_str() || *end != '\0') fail("\"" + word + "\" is not a number");
    return value;
  }

  std::string name_;
  std::istream& in_;
  int line_number_ = 0;
};

void read_resolution_data(instrumental_resolution& resolution, pattern_resolution& data,
                          std::istream& in, std::ostream& listing) {
  free_format_reader reader(in, data.file_name);
  // The first line is the title, cut or padded to 40 characters.
  resolution.title = padded(reader.read_line(), 40);
  listing << " => Instrumental Resolution read from file: " << padded(data.file_name, 20) << '\n';
  listing << " => Title of data: " << resolution.title << "\n\n";
  char kind[8];
  std::snprintf(kind, sizeof kind, "%4d", data.res_kind);
  listing << " => The resolution function is IRESOL:" << kind << '\n';
  listing << "    Input resolution parameters:\n";
  // Every kind but 4 reads six coefficients U, V, W, X, Y, Z for each wavelength set, each set
  // starting on a new line.
  if (data.res_kind != 4) {
    for (auto& wavelength : data.coefficients) {
      const std::vector<double> values = reader.read_values(6);
      for (int i = 0; i < 6; ++i) wavelength[i] = static_cast<float>(values[i]);
    }
    listing << "\n   U-inst    V-inst     W-inst     X-inst     Y-inst     Z-inst\n";
    for (const auto& wavelength : data.coefficients) {
      for (float value : wavelength) listing << fixed(value, 10, 5) << ' ';
      listing << '\n';
    }
    listing << '\n';
    return;
  }
  const double count = reader.read_values(1)[0];
  // The count must be a whole number from 1 to kResolutionTablePoints: 2.5, 0 or a value above the
  // limit stops the program.
  if (count != static_cast<int>(count) || count < 1 || count > kResolutionTablePoints) {
    reader.fail("the number of table points must be 1 to " +
                std::to_string(kResolutionTablePoints) + ", not " + word_of(count));
  }
  data.table_points = static_cast<int>(count);
  // The points follow as triples of 2theta, Gaussian and Lorentzian half width, in any line
  // layout.
  const std::vector<double> values = reader.read_values(3 * data.table_points);
  for (int i = 0; i < data.table_points; ++i) {
    data.table_two_theta[i] = static_cast<float>(values[3 * i]);
    data.table_hg[i] = static_cast<float>(values[3 * i + 1]);
    data.table_hl[i] = static_cast<float>(values[3 * i + 2]);
  }
  listing << "\n    2-Theta    Gaussian-HW   Lorentzian-HW\n\n";
  for (int i = 0; i < data.table_points; ++i) {
    listing << fixed(data.table_two_theta[i], 12, 4) << "  " << fixed(data.table_hg[i], 12, 6)
            << "   " << fixed(data.table_hl[i], 12, 6) << '\n';
  }
  listing << " \n";
}

void calc_table_widths(const pattern_resolution& data, float x, float& hg2, float& hl) {
  const int n = data.table_points;
  const auto& t = data.table_two_theta;
  // An empty table leaves hg2 and hl as the caller passed them.
  if (n < 1) return;
  // Intervals are half-open: x equal to an abscissa takes the interval starting there, and x at
  // the last abscissa falls to the clamp below.
  for (int i = 0; i + 1 < n; ++i) {
    if (t[i] <= x && x < t[i + 1]) {
      // Example: abscissae 10 and 20 with Gaussian widths 0.1 and 0.3 give, at x = 15, fraction
      // 0.5, hg 0.2 and hg2 0.04; the width is interpolated before squaring.
      const float fraction = (x - t[i]) / (t[i + 1] - t[i]);
      const float hg = data.table_hg[i] + fraction * (data.table_hg[i + 1] - data.table_hg[i]);
      hg2 = hg * hg;
      hl = data.table_hl[i] + fraction * (data.table_hl[i + 1] - data.table_hl[i]);
      return;
    }
  }
  // Outside the table the end values are held, the Gaussian one squared.
  if (x < t[0]) {
    hg2 = data.table_hg[0] * data.table_hg[0];
    hl = data.table_hl[0];
  } else if (x >= t[n - 1]) {
    hg2 = data.table_hg[n - 1] * data.table_hg[n - 1];
    hl = data.table_hl[n - 1];
  }
  // A table whose abscissae are not ascending can leave x without an interval: nothing written.
}

}  // namespace

void check_resolution_pattern(int pattern) {
  if (pattern < 1 || pattern > kResolutionPatterns)
    platform::fatal_stop(kResolutionPatternLimit);
}

void read_resolution_file(instrumental_resolution& resolution, int pattern, std::istream& in,
                          std::ostream& listing) {
  check_resolution_pattern(pattern);
  read_resolution_data(resolution, resolution.patterns[pattern - 1], in, listing);
}

void eval_resolution_function(instrumental_resolution& resolution, int pattern, int mode,
                              int wavelength, float x, float s2, float s1, float& hg2, float& hl,
                              std::ostream& listing) {
  check_resolution_pattern(pattern);
  pattern_resolution& data = resolution.patterns[pattern - 1];
  // Mode 1 reopens the pattern's file by name and rereads it, replacing the stored coefficients or
  // table; mode 2 evaluates the widths; any other mode does nothing.
  if (mode == 1) {
    std::ifstream in(data.file_name);
    if (!in) platform::fatal_stop(" => Error opening the instrumental resolution file: " + data.file_name);
    read_resolution_data(resolution, data, in, listing);
    return;
  }
  if (mode != 2) return;
  // Wavelength 2 takes the second coefficient set; every other value takes the first.
  const auto& c = data.coefficients[wavelength == 2 ? 1 : 0];
  const float u = c[0], v = c[1], w = c[2], xx = c[3], y = c[4], z = c[5];
  switch (data.res_kind) {
    case 1:
      // Kinds 1 and 2 share this Gaussian part built from s2 and s1; the Lorentzian part of kind 1
      // uses X and Z only, so Y has no effect there.
      hg2 = u * s2 + v * s1 + w;
      hl = xx * s1 + z;
      break;
    case 2:
      hg2 = u * s2 + v * s1 + w;
      hl = xx * x * x + y * x + z;
      break;
    case 3:
      // Kind 3 writes both widths as quadratics in x.
      hg2 = u * x * x + v * x + w;
      hl = xx * x * x + y * x + z;
      break;
    case 4:
      calc_table_widths(data, x, hg2, hl);
      break;
    // An unknown kind writes neither width, leaving the caller's values.
    default:
      break;
  }
}

}  // namespace refine::engine
