/*
 * Builds the twelve text lines that describe one element and paints them into a details window.
 * element_detail_lines reads the element's entry from the state, formats its numbers in
 * fixed-width fields, stores the coherent cross-section back into the state, and pads every line
 * to 80 characters. show_element_details replaces any open details window and writes those lines
 * between START_AUTOPAINT and END_AUTOPAINT.
 */
#include "periodic/element_details.h"

#include <cstdio>

#include "common/text_helpers.h"
#include "platform/kit.h"

namespace periodic {
namespace {

const std::string kIndent(10, ' ');
const std::string kSourceLine = "Neutron data: (Sears, Neutron News, Vol.3, No.3, 1992, pp.26-37)";

// A real right-aligned in `width` columns with `decimals` decimals; asterisks when too wide.
std::string fixed_field(double value, int width, int decimals) {
  char buffer[64];
  // snprintf returns the full length even when the buffer cuts the output, so any overlong value
  // yields asterisks. For example, 12345.6789 with width 8 and 4 decimals needs 10 characters and
  // gives "********".
  const int n = std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
  if (n < 0 || n > width) return std::string(static_cast<std::size_t>(width), '*');
  return buffer;
}

std::string integer_field(int value, int width) {
  char buffer[32];
  // Width 3 holds any index up to 201; a four-digit value would give "***".
  const int n = std::snprintf(buffer, sizeof buffer, "%*d", width, value);
  if (n < 0 || n > width) return std::string(static_cast<std::size_t>(width), '*');
  return buffer;
}

// Cuts the text to 80 characters and fills it with blanks, so the empty separator lines become 80
// blanks.
std::string line_of(const std::string& text) {
  std::string line = text.substr(0, kDetailsLineLength);
  line.resize(kDetailsLineLength, ' ');
  return line;
}

}  // namespace

std::vector<std::string> element_detail_lines(periodic_table_state& state, int z) {
  const element_entry& e = state.elements[z];
  std::vector<std::string> lines;
  // Symbol and name lose their padding blanks; the configuration below is appended with its
  // 32-character padding, which still fits within 80.
  lines.push_back(kIndent + "=> " + std::string(common::trim_right(e.symbol)) + " " +
                  std::string(common::trim_right(e.name)));
  lines.push_back("");
  lines.push_back(kIndent + "Atomic number:  Z = " + integer_field(z, 3));
  lines.push_back(kIndent + "Atomic weight:  A = " + fixed_field(e.weight, 8, 4) + " g");
  lines.push_back(kIndent + "Atomic density: d = " + fixed_field(e.density, 8, 4) + " g/cm3");
  lines.push_back(kIndent + "Electronic configuration: " + e.configuration);
  lines.push_back("");
  lines.push_back(kIndent + kSourceLine);
  lines.push_back(kIndent + ". coherent scattering length:            " + fixed_field(e.b_coh, 10, 4) +
                  " 10-12 cm");
  // b_coh in 10-12 cm, squared, gives 10-24 cm2, which is barns. For b_coh 0.5 the result is
  // 12.566371 * 0.25 = 3.1416.
  state.coherent_cross_section = kFourPi * e.b_coh * e.b_coh;
  lines.push_back(kIndent + ". coherent scattering cross-section:     " +
                  fixed_field(state.coherent_cross_section, 10, 4) + " barns");
  lines.push_back(kIndent + ". incoherent scattering cross-section:   " +
                  fixed_field(e.sigma_inc, 10, 4) + " barns");
  lines.push_back(kIndent + ". absorption cross-section (v=2200 m/s): " +
                  fixed_field(e.sigma_abs, 10, 4) + " barns");
  for (std::string& line : lines) line = line_of(line);
  return lines;
}

void show_element_details(periodic_table_state& state, int z) {
  // Destroying the previous window first leaves only one details window held in the state.
  if (platform::window_is_open(state.details_window)) platform::destroy_window(state.details_window);
  platform::WindowOptions options;
  options.title = "";
  options.x = 0.2;
  options.y = 0.5;
  options.width = 0.6;
  options.height = 0.4;
  state.details_window = platform::create_window(options);
  const platform::Paint paint = platform::START_AUTOPAINT(state.details_window);
  // Without a position each text stands one line below the one before, from the top-left corner.
  const double line_height = platform::GET_TEXT_EXTENT(paint, "X").second;
  const std::vector<std::string> lines = element_detail_lines(state, z);
  int colour = platform::kRed;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 2) colour = platform::kBlack;  // the first two lines in red, the rest in black
    platform::WRITE_TEXT(paint, lines[i], 0.0, double(i) * line_height, colour);
  }
  // Closes the paint begun above; all twelve WRITE_TEXT calls happen between the two calls.
  platform::END_AUTOPAINT(paint);
}

}  // namespace periodic
