// The inside of the plot: every plotted pattern as markers, lines, sticks and error bars, the
// hiding of what lies under a curve, the 3D lines across the stack of patterns, the frame with
// its graduations and numbers, the zero line of a profile file's difference curve, and the grey
// area of an integration. Everything draws into the record it is given, so the screen and the
// printer get the same plot.
//
// A point counts when its X and Y are finite numbers and it lies in no excluded region (or the
// points of excluded regions are drawn); a counting point is drawable when its x lies inside the
// frame, and its y is then held to the frame.
//
// A pattern with more points than the window has pixel columns is drawn through a reduction per
// pixel column that keeps what can be seen: of each run of points in one column, a line keeps the
// first, the lowest, the highest and the last; a stick (histogram) keeps the highest; markers
// keep one per pixel.
#pragma once

#include "platform/kit.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

using shell::grv_def;

// Drawing options of one curve: colour, marker type and size, line style, pen width.
struct curve_options {
  int color = 0;
  int marker = 0;
  float size = 0;
  int style = 0;
  int pen_width = 0;
};

// The options of slot j by the option source rule: the profile-file curves (slots 1 to 4) while a
// profile file is loaded, else the fit-result curves (1 to 5) while a fit-result file is loaded,
// else the slot's own. `prf_allowed` false takes the slot's own options for the profile and
// fit-result curves too (the curves in a descending plot order).
curve_options options_of_slot(const grv_def& grv, int j, bool prf_allowed = true);

// The option arrays' entries of slot j by the option source rule, for the dialogs and the mouse
// modes that change them.
struct curve_option_refs {
  int& color;
  int& marker;
  float& size;
  int& style;
  int& pen_width;
};
curve_option_refs option_refs_of_slot(grv_def& grv, int j);

void draw_curves(grv_def& grv, platform::Paint record);
void draw_axes(grv_def& grv, platform::Paint record);
// A marker of the type (1 plus, 2 cross, 3 star, 4 circle, 5 filled circle, 6 square, 7 filled
// square, 8 vertical bar; others nothing) and size (half-size 0.002 x size) at (pen_x, pen_y).
// Circles and squares of types 4 and 6 show the plot background inside.
void draw_marker(grv_def& grv, platform::Paint record, int type, float size, int color);
// A vertical bar of that half-length with caps, at (pen_x, pen_y).
void draw_error_bar(grv_def& grv, platform::Paint record, float half_length);
void draw_hidden_part(grv_def& grv, platform::Paint record, int slot);
// The polygon under the drawable points of the slot (m of them), in the plot background colour.
void fill_under_curve(grv_def& grv, platform::Paint record, int m, int slot);
// The grey area between points i1 and i2 of the slot and the background line through points 2
// and 1 of slot pattern_count + 1, on top of the main window's picture. Points outside the frame
// are left out of the outline.
void shade_integration_area(grv_def& grv, int slot, int n, int i1, int i2);
void draw_3d_lines(grv_def& grv, platform::Paint record);
// Sets result to 1 when X(i, j) lies in an excluded region, else 0; with no region the result is
// left as it was.
void is_in_excluded_region(const grv_def& grv, int i, int j, int& result);
void draw_zero_difference_line(grv_def& grv, platform::Paint record);

// The text of a graduation value with d decimals (0 to 5): the integer part for 0, else the
// value rounded to d decimals, without leading blanks.
std::string graduation_text(float value, int decimals);

}  // namespace plotter::plot
