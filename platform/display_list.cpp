// The recorded drawing of a window as text (one call per line) and as an SVG picture.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/kit.h"

namespace platform {
namespace {

// Gives the word that opens each command's line in the dump, or "?" for a value outside the listed
// ops.
const char* op_name(DrawCommand::Op op) {
  switch (op) {
    case DrawCommand::kPen: return "pen";
    case DrawCommand::kBrush: return "brush";
    case DrawCommand::kFont: return "font";
    case DrawCommand::kText: return "text";
    case DrawCommand::kLine: return "line";
    case DrawCommand::kCircle: return "circle";
    case DrawCommand::kRectangle: return "rectangle";
    case DrawCommand::kPolygon: return "polygon";
  }
  return "?";
}

// A negative colour means none. Otherwise the rounded value holds red in its low byte, then green,
// then blue: 255 gives "#ff0000" and 65280 gives "#00ff00". The masks keep each part to two
// digits, so eight bytes always fit.
std::string colour_text(double value) {
  if (value < 0) return "none";
  const long c = std::lround(value);
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02lx%02lx%02lx", c & 255, (c >> 8) & 255, (c >> 16) & 255);
  return buffer;
}

// Escapes the characters that could end the text or a double-quoted attribute.
std::string escape_xml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// Writes one line per command: the op's word, its values separated by blanks, then its text in
// quotes, unescaped, when it has any.
std::string dump_display_list(Window window) {
  std::ostringstream out;
  for (const DrawCommand& c : display_list(window)) {
    out << op_name(c.op);
    for (double v : c.values) out << ' ' << v;
    if (!c.text.empty()) out << " \"" << c.text << '"';
    out << '\n';
  }
  return out.str();
}

// Coordinates in the list are fractions of the window and are scaled here by the pixel width or
// height. The pen, brush and font state carries from command to command, starting as a black pen 1
// pixel wide, no fill and size 10.
std::string display_list_svg(const DisplayList& list, int width_pixels, int height_pixels) {
  const double w = width_pixels, h = height_pixels;
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width_pixels << "\" height=\""
      << height_pixels << "\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  std::string pen = "#000000", brush = "none";
  double pen_width = 1, font_size = 10;
  for (const DrawCommand& c : list) {
    const auto& v = c.values;
    switch (c.op) {
      case DrawCommand::kPen:
        pen = colour_text(v[0]);
        // A width strictly between 0 and 1 is a fraction of the window width, so 0.01 at 400
        // pixels gives 4. Any other width is in pixels, at least 1.
        pen_width = v[2] > 0 && v[2] < 1 ? v[2] * w : std::max(1.0, v[2]);
        break;
      case DrawCommand::kBrush: brush = colour_text(v[0]); break;
      case DrawCommand::kFont: font_size = v[0]; break;
      case DrawCommand::kText:
        // The font size in points becomes pixels at 96/72, so 10 gives about 13.33. The baseline
        // moves down by that amount, so v[1] is the top of the text.
        svg << "<text x=\"" << v[0] * w << "\" y=\"" << v[1] * h + font_size * 96 / 72
            << "\" font-family=\"monospace\" font-size=\"" << font_size * 96 / 72 << "\" fill=\""
            << colour_text(v[2]) << '"';
        // The angle is negated and turns about the unshifted anchor point.
        if (v[4] != 0)
          svg << " transform=\"rotate(" << -v[4] << ' ' << v[0] * w << ' ' << v[1] * h << ")\"";
        svg << '>' << escape_xml(c.text) << "</text>\n";
        break;
      case DrawCommand::kLine:
        svg << "<line x1=\"" << v[0] * w << "\" y1=\"" << v[1] * h << "\" x2=\"" << v[2] * w
            << "\" y2=\"" << v[3] * h << "\" stroke=\"" << pen << "\" stroke-width=\"" << pen_width
            << "\"/>\n";
        break;
      case DrawCommand::kCircle:
        // The radius scales by the width alone, so the circle stays round when width and height
        // differ.
        svg << "<circle cx=\"" << v[0] * w << "\" cy=\"" << v[1] * h << "\" r=\"" << v[2] * w
            << "\" stroke=\"" << pen << "\" fill=\"" << brush << "\"/>\n";
        break;
      case DrawCommand::kRectangle:
        // The two corners give the size; a second corner left of or above the first gives a
        // negative width or height.
        svg << "<rect x=\"" << v[0] * w << "\" y=\"" << v[1] * h << "\" width=\"" << (v[2] - v[0]) * w
            << "\" height=\"" << (v[3] - v[1]) * h << "\" stroke=\"" << pen << "\" fill=\"" << brush
            << "\"/>\n";
        break;
      case DrawCommand::kPolygon: {
        svg << "<polygon points=\"";
        // Values are read as x,y pairs; an odd last value is dropped.
        for (std::size_t i = 0; i + 1 < v.size(); i += 2) svg << v[i] * w << ',' << v[i + 1] * h << ' ';
        svg << "\" stroke=\"" << pen << "\" fill=\"" << brush << "\"/>\n";
        break;
      }
    }
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace platform
