// The parts of the PostScript writer (write_postscript, plot_writers.h): each appends its lines
// to the text of the page being written. Coordinates are PostScript points (1/72 inch) on a page
// of 612 by 792 points; the page geometry of the frame is kept in the ps_frame_ fields of
// plot_options.
#pragma once

#include <string>
#include <string_view>

#include "platform/system.h"
#include "plotter/plot/page_points.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

// The PostScript text being written and the mapping of data into the page's frame.
struct ps_page {
  std::string text;
  detail::page_frame frame;
  float frame_height = 0;
};

// The whole PostScript file of the current plot, dated `now`.
std::string postscript_text(shell::grv_def& grv, const platform::DateTime& now);

// The header comments, with the bounding box in its 32-character field and the date and time of
// `now`.
void write_ps_header(ps_page& page, std::string_view bounding_box, const platform::DateTime& now);
// The prolog that re-encodes the Times fonts so that they show Å, é, è and à at the octal codes
// 301 to 304.
void write_ps_prolog(ps_page& page);
// The frame, its ticks or grid lines and the graduation numbers.
void write_ps_frame(shell::grv_def& grv, ps_page& page);
// The markers, lines, hidden-part fills and error bars of the plotted patterns.
void write_ps_curves(shell::grv_def& grv, ps_page& page);
// One marker (type 1 to 8; others nothing) of size `size` points at (x, y).
void write_ps_marker(ps_page& page, int type, float size, float x, float y);
// The fill in the plot background under the slot's curve, down to the frame's bottom edge.
void write_ps_filled_area(shell::grv_def& grv, ps_page& page, int slot);
// The X legend (with Greek letters for the usual abscissae), the Y legend, the main title and the
// file names.
void write_ps_axis_legends(shell::grv_def& grv, ps_page& page);

void write_ps_moveto(ps_page& page, float x, float y);
void write_ps_lineto(ps_page& page, float x, float y);
// The font line: the name without blanks and the size times the scale.
void write_ps_setfont(ps_page& page, std::string_view font, float size, float scale);
// The "show" line of a text up to its last non-blank character. Å, é, è, à and the degree sign
// (Windows Western bytes) become the re-encoded fonts' octal codes, blanks and parentheses octal
// escapes; a backslash is escaped too unless the text is one of the writer's own pieces that
// carry escape sequences (`escapes_given`).
void write_ps_text(ps_page& page, std::string_view text, bool escapes_given = false);
// The colour line: the red, green and blue fractions of the colour (bytes above the lowest three
// ignored).
void write_ps_color(ps_page& page, int color);

}  // namespace plotter::plot
