// The PostScript writer (see plot_writers.h and postscript_writer.h): the plot that draw_plot
// draws on the screen, on a PostScript page with its own geometry, fonts and line forms. Points
// in excluded regions are left out of the curves, markers and error bars whenever excluded
// regions exist; dashed and dotted patterns get markers only; the hidden-part fill closes along
// the frame's bottom edge; the pattern legend rows carry no sample of marker or line.
#include <array>
#include <string>
#include <string_view>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "plotter/plot/drawing.h"
#include "plotter/plot/plot_writers.h"
#include "plotter/plot/postscript_writer.h"
#include "plotter/shell/command_log.h"

namespace plotter::plot {

namespace {

using common::kept_apart;
using shell::grv_def;

// The prolog's PostScript: ReEncodeSmall copies a base font's dictionary, leaving out FID and
// copying the Encoding array so it can be changed, then puts each code and glyph name pair of
// symbolvec into it and defines the result under the new name. The four Times fonts re-encoded
// here are the names kRoman, kBold and kBoldItalic refer to; Symbol keeps its own encoding.
constexpr std::array<const char*, 41> kProlog = {
    " /reencsmalldict 12 dict def",
    " /ReEncodeSmall",
    "  { reencsmalldict begin",
    "    /newcodesandnames exch def",
    "    /newfontname exch def",
    "    /basefontname exch def",
    "    /basefontdict basefontname findfont def",
    "    /newfont basefontdict maxlength dict def",
    "    basefontdict",
    "     { exch dup /FID ne",
    "        {dup /Encoding eq",
    "         { exch dup length array copy",
    "            newfont 3 1 roll put}",
    "         {exch newfont 3 1 roll put}",
    "         ifelse",
    "        }",
    "        {pop pop}",
    "        ifelse",
    "     } forall",
    "    newfont /Fontname newfontname put",
    "    newcodesandnames aload pop",
    "    newcodesandnames length 2 idiv",
    "     { newfont /Encoding get 3 1 roll put}",
    "     repeat",
    "    newfontname newfont definefont pop",
    "    end",
    "  } def",
    " /symbolvec [",
    "  8#301 /Aring",
    "  8#302 /eacute",
    "  8#303 /egrave",
    "  8#304 /agrave",
    " ] def",
    " /Times-Roman /Times-Roman-Symbol symbolvec",
    "  ReEncodeSmall",
    " /Times-Roman-Bold /Times-Roman-Symbol-Bold symbolvec",
    "  ReEncodeSmall",
    " /Times-Roman-Italic /Times-Roman-Symbol-Italic symbolvec",
    "  ReEncodeSmall",
    " /Times-Roman-BoldItalic /Times-Roman-Symbol-BoldItalic symbolvec",
    "  ReEncodeSmall"};

// Each of these font names must be one the prolog defines, or is a standard font, because
// write_ps_setfont writes it as given to findfont.
constexpr const char* kRoman = "Times-Roman-Symbol";
constexpr const char* kBold = "Times-Roman-Symbol-Bold";
constexpr const char* kBoldItalic = "Times-Roman-Symbol-BoldItalic";
constexpr const char* kSymbol = "Symbol";
// The base size in points; every setfont call multiplies it by its own scale, such as 1.25 for the
// graduation numbers and 1.5 for the legends.
constexpr float kFontSize = 10.0f;

// The page of each orientation: bounding box, drawing area (x0, y0) to (x1, y1), width, height.
struct page_setup {
  // Written into the header comment, padded to a 32-character field.
  const char* bounding_box;
  float x0, y0, x1, y1, width, height;
};
// Portrait uses the upper half of the 612 by 792 sheet, with y running from 396 to 792.
constexpr page_setup kPortrait = {"0. 396. 612. 792.", 0, 396, 612, 792, 612, 396};
// Landscape uses the whole sheet with x running to 792, which fits only because postscript_text
// rotates the coordinates first.
constexpr page_setup kLandscape = {"0. 0. 612. 792.", 0, 0, 792, 612, 792, 612};

// Every PostScript line is appended with its own newline, so each helper writes complete lines.
void put(ps_page& page, std::string_view line) { page.text.append(line).push_back('\n'); }

// Each coordinate takes one blank and an eight-wide field with two decimals: (130, 456) gives "
// 130.00   456.00".
std::string point_text(float x, float y) {
  return common::fmt("(2(1X,F8.2))", kept_apart(x), kept_apart(y));
}

// With fill set, the move also fills the path built so far; filled_box and the page background end
// with that form.
void rlineto(ps_page& page, float dx, float dy, bool fill = false) {
  put(page, point_text(dx, dy) + (fill ? " rlineto fill" : " rlineto"));
}

void segment(ps_page& page, float x1, float y1, float x2, float y2) {
  write_ps_moveto(page, x1, y1);
  write_ps_lineto(page, x2, y2);
}

void stroked_segment(ps_page& page, float x1, float y1, float x2, float y2) {
  segment(page, x1, y1, x2, y2);
  put(page, "stroke");
}

// Half a point per pen unit: pen width 3 gives "1.5 setlinewidth".
void line_width(ps_page& page, int pen_width) {
  put(page, common::fmt("(F3.1)", kept_apart(static_cast<float>(pen_width) * 0.5f)) +
                " setlinewidth");
}

// v + 0.5 cut to an integer.
float rounded(float v) { return static_cast<float>(static_cast<int>(v + 0.5f)); }

// A rectangle from (x, y) by the four relative moves, the last one filling it.
void filled_box(ps_page& page, float x, float y, float width, float height) {
  write_ps_moveto(page, x, y);
  rlineto(page, 0, height);
  rlineto(page, width, 0);
  rlineto(page, 0, -height);
  // The last move closes the rectangle back at (x, y) and fills it, so no separate stroke is
  // written.
  rlineto(page, -width, 0, true);
}

// The frame on the page and the mapping into it; the edges go to plot_options.
ps_page set_up_page(grv_def& grv, const page_setup& s) {
  const shell::plot_frame_record& f = grv.plot_frame;
  // When Y graduation numbers are written, 50 more points are kept left of the frame for them.
  const float g = f.write_y_graduations != 0 ? 1.0f : 0.0f;
  // Portrait example with frame_width 0.7: rounded(428.4) is 428, and 428 times 0.7 times 10/7
  // leaves 428 points of frame width.
  const float frame = rounded(0.7f * s.width) * f.frame_width * 10.0f / 7.0f;
  // The margin splits what is left of the page width on both sides: (612 - (25 + 50 + 428)) / 2 is
  // 54.5, rounded to 55.
  const float margin = rounded((s.width - (25.0f + 50.0f * g + frame)) / 2.0f);
  const float frame_height = rounded(0.7f * s.height);
  // Portrait: the frame height rounded(277.2) is 277, and the vertical margin rounded(59.5) is 60.
  const float vertical = rounded((s.height - frame_height) / 2.0f);
  ps_page page;
  detail::page_frame& p = page.frame;
  // Traced on, this gives left 130 and right 557, bottom 456 and top 732 in portrait.
  p.left = s.x0 + margin + 50.0f * g + 25.0f;
  p.right = s.x1 - margin;
  p.bottom = s.y0 + vertical;
  p.top = s.y1 - vertical;
  p.x_first = f.x_first;
  p.y_first = f.y_first;
  // Points per data unit; the curves, graduations and markers all map data through these scales
  // and the first values.
  p.x_scale = (p.right - p.left) / (f.x_last - f.x_first);
  p.y_scale = frame_height / (f.y_last - f.y_first);
  page.frame_height = frame_height;
  shell::plot_options_record& o = grv.plot_options;
  // These fields are overwritten on every call, so they describe the page last written.
  o.ps_frame_height = frame_height;
  o.ps_frame_width = p.right - p.left;
  o.ps_frame_top = p.top;
  o.ps_frame_bottom = p.bottom;
  o.ps_frame_right = p.right;
  o.ps_frame_left = p.left;
  return page;
}

std::string two_digits(int v) {
  // Only the last two decimal digits are kept, and a negative value is folded into 0 to 99 first:
  // 123 gives "23", 7 gives "07".
  const int d = ((v % 100) + 100) % 100;
  return {static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10)};
}

}  // namespace

void write_ps_moveto(ps_page& page, float x, float y) { put(page, point_text(x, y) + " moveto"); }
void write_ps_lineto(ps_page& page, float x, float y) { put(page, point_text(x, y) + " lineto"); }

// Blanks are removed from the font name so that findfont gets one PostScript name.
void write_ps_setfont(ps_page& page, std::string_view font, float size, float scale) {
  std::string name;
  for (const char c : font)
    if (c != ' ') name += c;
  put(page, "/" + name + " findfont " + common::fmt("(F5.2)", kept_apart(size * scale)) +
                " scalefont setfont");
}

void write_ps_text(ps_page& page, std::string_view text, bool escapes_given) {
  std::string shown;
  // Trailing blanks are cut before the mapping, so they never reach the page.
  for (const char c : common::trim_right(text)) {
    switch (static_cast<unsigned char>(c)) {
      case 0xC5: shown += "\\301"; break;
      case 0xE9: shown += "\\302"; break;
      case 0xE8: shown += "\\303"; break;
      case 0xE0: shown += "\\304"; break;
      case 0xB0: shown += "\\353"; break;
      case ' ': shown += "\\040"; break;
      case '(': shown += "\\050"; break;
      case ')': shown += "\\051"; break;
      // In the writer's own pieces the backslash already starts an octal escape such as \353 or
      // \50 and is passed on untouched; in any other text it is written as \134 and shows as a
      // backslash.
      case '\\': shown += escapes_given ? "\\" : "\\134"; break;
      default: shown += c; break;
    }
  }
  // The blank after the opening parenthesis is part of the PostScript string, so every text shown
  // starts with one blank.
  put(page, "( " + shown + ")  show");
}

void write_ps_color(ps_page& page, int color) {
  // The lowest byte is red: 0x0080FF gives red 1.00, green about 0.50 and blue 0.00.
  const unsigned value = static_cast<unsigned>(color) & 0xFFFFFFu;
  const float red = static_cast<float>(value & 0xFFu) / 255.0f;
  const float green = static_cast<float>((value >> 8) & 0xFFu) / 255.0f;
  const float blue = static_cast<float>((value >> 16) & 0xFFu) / 255.0f;
  put(page, shell::padded(common::fmt("(3F5.2)", red, green, blue), 16) + " setrgbcolor");
}

void write_ps_header(ps_page& page, std::string_view bounding_box, const platform::DateTime& t) {
  put(page, "%!PS-Adobe-1.0");
  put(page, "%%Title: Plot file from Graventa (K.V. QMR / 98)");
  // Day, month, hour, minute and second each come through two_digits; the year is written in full.
  put(page, "%%CreationDate: " + two_digits(t.day) + "-" + two_digits(t.month) + "-" +
                std::to_string(t.year) + "  at " + two_digits(t.hour) + ":" + two_digits(t.minute) +
                ":" + two_digits(t.second));
  put(page, "%%Pages: (atend)");
  put(page, "%%DocumentFonts: (atend)");
  put(page, "%%BoundingBox: " + shell::padded(bounding_box, 32));
  put(page, "%%EndComments");
  put(page, "%%EndProlog");
  put(page, "%%Pageresources: (atend)");
}

void write_ps_prolog(ps_page& page) {
  for (const char* line : kProlog) put(page, line);
}

void write_ps_frame(grv_def& grv, ps_page& page) {
  const shell::plot_frame_record& f = grv.plot_frame;
  const detail::page_frame& p = page.frame;
  const int frame_color = grv.main_window.frame_color;
  const auto& text_colors = grv.plot_options.text_colors;
  // The frame's outline is drawn in the frame colour, with a two-point line.
  write_ps_color(page, frame_color);
  put(page, "2 setlinewidth");
  write_ps_moveto(page, p.left, p.bottom);
  write_ps_lineto(page, p.left, p.top);
  write_ps_lineto(page, p.right, p.top);
  write_ps_lineto(page, p.right, p.bottom);
  write_ps_lineto(page, p.left, p.bottom);
  put(page, "closepath");
  put(page, "stroke");
  // The graduation numbers use the roman font at 12.5 points.
  write_ps_setfont(page, kRoman, kFontSize, 1.25f);
  put(page, "newpath");

  // X axis: ticks of 10 points inward at both edges, or grid lines, between the ends.
  const int nx = f.nb_x_graduations;
  // The callback gets the graduation's index, its page position, its value and its text; the ticks
  // skip index 0 and nx because those fall on the frame's own edges.
  detail::for_each_graduation(
      f.x_first, f.x_step, nx, 0, p.left, p.right - p.left,
      [&](int k, float x, float, const std::string& text) {
        if (k > 0 && k < nx) {
          write_ps_color(page, frame_color);
          if (f.grid_x == 0) {
            put(page, "2 setlinewidth");
            segment(page, x, p.bottom, x, p.bottom + 10.0f);
            segment(page, x, p.top, x, p.top - 10.0f);
          } else {
            put(page, "1 setlinewidth");
            segment(page, x, p.bottom, x, p.top);
          }
        }
        // A stroke is written for every graduation, including the end ones that draw no tick.
        put(page, "stroke");
        if (f.write_x_graduations == 0) return;
        // About five points per character puts the number roughly centred under its tick, 20
        // points below the frame.
        write_ps_moveto(page, x - 5.0f * static_cast<float>(text.size()), p.bottom - 20.0f);
        write_ps_color(page, text_colors[shell::kXGraduations]);
        write_ps_text(page, text);
      });
  put(page, "stroke");

  // Y axis: the same at the left and right edges; numbers below zero only when asked for.
  const int ny = f.nb_y_graduations;
  detail::for_each_graduation(
      f.y_first, f.y_step, ny, 0, p.bottom, page.frame_height,
      [&](int k, float y, float value, const std::string& text) {
        if (k > 0 && k < ny) {
          write_ps_color(page, frame_color);
          if (f.grid_y == 0) {
            put(page, "2 setlinewidth");
            segment(page, p.left, y, p.left + 10.0f, y);
            segment(page, p.right, y, p.right - 10.0f, y);
          } else {
            put(page, "1 setlinewidth");
            segment(page, p.left, y, p.right, y);
          }
        }
        put(page, "stroke");
        // A negative graduation keeps its tick but loses its number unless
        // write_negative_graduations is set.
        if (f.write_y_graduations == 0 ||
            (value < 0 && grv.plot_options.write_negative_graduations == 0))
          return;
        // Numbers end about 20 points left of the frame; one that would start left of the page
        // edge starts at x 10 instead.
        float x = p.left - 20.0f - 5.0f * static_cast<float>(text.size());
        if (x < 0) x = 10.0f;
        write_ps_moveto(page, x, y - 5.0f);
        write_ps_color(page, text_colors[shell::kYGraduations]);
        write_ps_text(page, text);
      });
  put(page, "stroke");
}

void write_ps_marker(ps_page& page, int type, float s, float x, float y) {
  // When draw_segment_marker handles the type with line segments, each segment is stroked on its
  // own and the types below are not tried.
  if (detail::draw_segment_marker(type, x, y, s, [&](float x1, float y1, float x2, float y2) {
        stroked_segment(page, x1, y1, x2, y2);
      }))
    return;
  // A full circle of radius s about (x, y), either stroked or filled.
  const auto circle = [&](const char* how) {
    put(page, common::fmt("(3(1X,F8.2))", kept_apart(x), kept_apart(y), kept_apart(s)) +
                  " 0.00 360.00  arc " + how);
  };
  // A square of side 2s centred on (x, y); the filled form needs no stroke because its last move
  // fills.
  const auto square = [&](bool fill) {
    write_ps_moveto(page, x - s, y - s);
    rlineto(page, 0, 2 * s);
    rlineto(page, 2 * s, 0);
    rlineto(page, 0, -2 * s);
    rlineto(page, -2 * s, 0, fill);
    if (!fill) put(page, "stroke");
  };
  switch (type) {
    case 4: circle("stroke"); break;
    case 5: circle("fill"); break;
    case 6: square(false); break;
    case 7: square(true); break;
    default: break;
  }
}

// The fill is written in the plot background colour, so it hides whatever was drawn earlier in the
// area under this slot's curve.
void write_ps_filled_area(grv_def& grv, ps_page& page, int slot) {
  const detail::page_frame& p = page.frame;
  bool any = false;
  float first_x = 0, first_y = 0;
  detail::for_each_page_point(grv, slot, detail::exclusion(grv), p, [&](int, float x, float y) {
    if (!any) {
      write_ps_color(page, grv.main_window.plot_background_color);
      write_ps_moveto(page, x, y);
      first_x = x;
      first_y = y;
      any = true;
    } else {
      write_ps_lineto(page, x, y);
    }
  });
  // With no point to draw, nothing is written, not even the colour line.
  if (!any) return;
  // From the curve's last point the path runs to the frame's bottom-right and bottom-left corners
  // and back to its first point before filling.
  write_ps_lineto(page, p.right, p.bottom);
  write_ps_lineto(page, p.left, p.bottom);
  put(page, point_text(first_x, first_y) + " lineto fill");
  put(page, "stroke");
}

void write_ps_curves(grv_def& grv, ps_page& page) {
  const detail::page_frame& p = page.frame;
  const detail::exclusion ex = detail::every_excluded_region(grv);
  detail::for_each_slot(grv, [&](int j) {
    if (!detail::plotted(grv, j)) return;
    // The fill comes before this slot's own markers and lines, so it covers only what earlier
    // slots drew.
    if (grv.plot_options.hidden_parts_shown == 0) write_ps_filled_area(grv, page, j);
    const curve_options o = options_of_slot(grv, j);
    line_width(page, o.pen_width);
    write_ps_color(page, o.color);
    // A marker size of zero draws no markers at all.
    if (o.size != 0) {
      put(page, "newpath");
      detail::for_each_page_point(grv, j, ex, p, [&](int, float x, float y) {
        write_ps_marker(page, o.marker, o.size, x, y);
      });
      put(page, "stroke");
    }
    // Style 1 joins the points by a traced line; style 4 drops a vertical stick from each point to
    // the frame's bottom edge.
    if (o.style == 1) {
      detail::trace_page_line(
          grv, j, ex, p, [&](float x, float y) { write_ps_moveto(page, x, y); },
          [&](float x, float y) { write_ps_lineto(page, x, y); });
      put(page, "stroke");
    } else if (o.style == 4) {
      detail::for_each_page_point(grv, j, ex, p, [&](int, float x, float y) {
        segment(page, x, y, x, p.bottom);
      });
      put(page, "stroke");
    }
  });

  if (grv.format_codes.error_bars_on == 0) return;
  // The first callback sets the pen width of each slot before its bars; the second draws each bar,
  // and one stroke at the end paints them all.
  detail::for_each_error_bar(
      grv, p,
      [&](int j) { line_width(page, grv.pattern_pen_width[static_cast<std::size_t>(j)]); },
      [&](float x, float y, float s) {
        detail::draw_error_bar(x, y, s, 2.0f, [&](float x1, float y1, float x2, float y2) {
          segment(page, x1, y1, x2, y2);
        });
      });
  put(page, "stroke");
}

void write_ps_axis_legends(grv_def& grv, ps_page& page) {
  const detail::page_frame& p = page.frame;
  const shell::plot_legends_record& l = grv.plot_legends;
  const auto& text_colors = grv.plot_options.text_colors;
  const float width = p.right - p.left;

  // X legend, in pieces with the Greek letters of the usual abscissae.
  write_ps_color(page, text_colors[shell::kXLegend]);
  write_ps_moveto(page, p.left + 0.5f * width, p.bottom - 50.0f);
  struct piece {
    const char* font;
    const char* text;
  };
  const auto show = [&](std::initializer_list<piece> pieces) {
    for (const piece& q : pieces) {
      write_ps_setfont(page, q.font, kFontSize, 1.5f);
      write_ps_text(page, q.text, true);
    }
  };
  const std::string_view x_legend = common::trim_right(l.x_legend);
  // Only these exact legends, after trailing blanks are cut, are split into pieces; any other X
  // legend is shown whole in bold italic.
  if (x_legend == "2 Theta (deg.)") {
    // In the Symbol font the letters q, m and l show as the Greek theta, mu and lambda; \50 and
    // \51 are octal escapes for parentheses.
    show({{kBoldItalic, "2"}, {kSymbol, "q"}, {kRoman, " (\\353)"}});
  } else if (x_legend == "t.o.f. (microsec.)") {
    show({{kBoldItalic, "t.o.f. \\50"}, {kSymbol, "m"}, {kBoldItalic, "sec.\\51"}});
  } else if (x_legend == "sin Theta / lambda (\xC5-1)") {
    show({{kBoldItalic, "sin"}, {kSymbol, "q"}, {kBoldItalic, " / "}, {kSymbol, "l"},
          {kBoldItalic, " (\xC5-1)"}});
  } else {
    write_ps_setfont(page, kBoldItalic, kFontSize, 1.5f);
    write_ps_text(page, x_legend);
  }

  // Y legend, turned by 90 degrees.
  const std::string_view y_legend = common::trim_right(l.y_legend);
  write_ps_color(page, text_colors[shell::kYLegend]);
  write_ps_setfont(page, kBoldItalic, kFontSize, 1.5f);
  // The Y legend starts 75 points left of the frame when write_x_graduations is set, else 25.
  const float y_left = grv.plot_frame.write_x_graduations != 0 ? p.left - 75.0f : p.left - 25.0f;
  // Five points per character lowers the start, so a longer legend begins lower on the frame.
  write_ps_moveto(page, y_left,
                  p.bottom + 0.9f * page.frame_height - 5.0f * static_cast<float>(y_legend.size()));
  // The rotation turns the coordinate system, so the text runs upward from the current point; the
  // second rotation undoes it for what follows.
  put(page, "90 rotate");
  write_ps_text(page, y_legend);
  put(page, "-90 rotate");

  // Main title, centred over the frame.
  const std::string_view title = common::trim_right(l.main_title);
  write_ps_color(page, text_colors[shell::kMainTitle]);
  write_ps_setfont(page, kBold, kFontSize, 1.5f);
  // Roughly centred at 3.75 points per character, and raised 7.5 per cent of the frame height
  // above the top edge.
  write_ps_moveto(page, p.left + 0.5f * width - 3.75f * static_cast<float>(title.size()),
                  p.top + 0.075f * page.frame_height);
  write_ps_text(page, title);

  // File names: the profile or fit-result file, then one row per plotted pattern.
  if (grv.plot_options.write_section_legends == 0) return;
  write_ps_setfont(page, kRoman, kFontSize, 1.1f);
  const shell::reflection_state_record& r = grv.reflection_state;
  if (r.prf_loaded != 0 || r.tvx_loaded != 0) {
    write_ps_color(page, platform::kBlack);
    // The profile file name starts 110 points left of the right edge, the data file name 150.
    write_ps_moveto(page, p.right - (r.prf_loaded != 0 ? 110.0f : 150.0f), p.top - 25.0f);
    const std::string& name =
        r.prf_loaded != 0 ? grv.file_names.prf_file_name : grv.file_names.data_file_name;
    write_ps_text(page, std::string(common::trim_right(name)) + ":");
  }
  int rows = 0;
  detail::for_each_slot(grv, [&](int j) {
    if (!detail::plotted(grv, j)) return;
    write_ps_color(page, options_of_slot(grv, j).color);
    // Rows are 10 points apart, the first 40 points below the top: row 0 at top - 40, row 1 at top
    // - 50.
    write_ps_moveto(page, p.right - 100.0f, p.top - 30.0f - (10.0f * static_cast<float>(rows) + 10.0f));
    write_ps_text(page, grv.Titre_fichier[static_cast<std::size_t>(j)]);
    ++rows;
  });
}

std::string postscript_text(grv_def& grv, const platform::DateTime& now) {
  // Only page_flag 1 gives landscape; any other value gives portrait.
  const bool landscape = grv.analysis_state.page_flag == 1;
  const page_setup& s = landscape ? kLandscape : kPortrait;
  ps_page page = set_up_page(grv, s);
  write_ps_header(page, s.bounding_box, now);
  // After "90 rotate" and the translation by -612, a user point (x, y) lands on the sheet at (612
  // - y, x), so the 792 by 612 landscape area covers the portrait sheet.
  if (landscape) {
    put(page, "%%landscape orientation");
    put(page, "90 rotate");
    put(page, "0.00 -612.00 translate");
  } else {
    put(page, "%%portrait orientation");
  }
  // The prolog must come before any drawing, because every setfont that follows names one of its
  // re-encoded fonts.
  write_ps_prolog(page);
  // The page's background, then the frame's.
  write_ps_color(page, grv.main_window.screen_background_color);
  write_ps_moveto(page, s.x0, s.y0);
  rlineto(page, 0, s.y1);
  rlineto(page, s.x1, 0);
  rlineto(page, 0, -s.y1);
  rlineto(page, -s.x1, 0, true);
  write_ps_color(page, grv.main_window.plot_background_color);
  const detail::page_frame& p = page.frame;
  filled_box(page, p.left, p.bottom, p.right - p.left, p.top - p.bottom);
  // Curves come before the frame, so the frame outline, ticks and grid lines are drawn over the
  // fills and markers.
  write_ps_curves(grv, page);
  write_ps_frame(grv, page);
  write_ps_axis_legends(grv, page);
  // The page is shown only once, after every part has been written.
  put(page, "showpage");
  put(page, "%%EOF");
  return page.text;
}

shell::command_outcome write_postscript(grv_def& grv) {
  static constexpr detail::page_file_kind kPostScript = {
      "Select a file name to save as PostScript file:", "PostScript file", "*.PS;*.EPS", "EPS",
      "PostScript", " > Save current plot as a PostScript file: "};
  // The text is built inside the lambda, so the date in its header is read when the lambda runs;
  // the chosen name goes to ps_file_name.
  return detail::save_page_file(grv, kPostScript, grv.file_names.ps_file_name,
                                [&] { return postscript_text(grv, platform::now()); });
}

}  // namespace plotter::plot
