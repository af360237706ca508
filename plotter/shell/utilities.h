// Small text and number routines that many parts of the plotting program share: counting the
// items of a line, the shortest text of a REAL value (the default text of every numeric dialog
// field), a plot window checked against the data, a point found by its abscissa, and removing a
// character from a text.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// Left-adjusts the line in place and returns the number of its items: only blanks separate
// items (a comma does not), and a blank line counts 1.
int count_items(std::string& line);

// The number of decimals, 0 to 5, that the value needs (its fraction rounded to five decimals,
// trailing zeros dropped; a fraction of 0.999995 or more rounds to the next whole number and
// needs none).
int count_decimals(float x);

// The whole number that x shows without decimals: its integer part (truncated toward zero), or
// the next one away from zero when its fraction rounds to 1 at five decimals (6.9999995 shows 7).
double whole_number(float x);

// The layout of the shortest text of x with ndec decimals: "(Iw)" for ndec 0 (w the length of
// the integer part's text, e.g. "(I3)" for -12), "(Fw.d)" otherwise (e.g. "(F5.2)" for 12.25).
// The width takes as many digits as it needs. A whole value whose integer text would not fit in
// 16 characters (and a value that is not finite) gets "(E16.7)".
std::string make_real_format(float x, int ndec);

// The shortest text of x, at most 16 characters, without leading blanks: 3.0 gives "3", -2.5
// "-2.5", 12.25 "12.25", 2.000001 "2"; a value too large for 16 digits is written as E16.7.
std::string format_number_text(float x);

// A REAL value of a file that the program reads back in free format: written as Fw.d kept
// apart (one that fills its field right after the character `before`, when that is not a blank,
// gets a blank before it). A value too wide for its fixed field keeps a field of 10 characters
// or more at its width with as many significant digits as fit, apart from the text before it:
// with fewer decimals, or in E form where no decimal form fits (at most 9 digits, which give back
// every single-precision value); a narrower field, where no E form fits, is widened: the fixed
// form in a wider field with a blank before it, else E16.9.
std::string readable_real(double x, int width, int decimals, char before = ' ');

// Checks a plot window against the overall extrema of the loaded data: per axis, a window that
// lies wholly below or wholly above the data becomes the data range, and a window narrower than
// `tiny` is widened by 1.0 on each side.
void find_min_max(const grv_def& grv, float& xmin, float& xmax, float& ymin, float& ymax);

// True when an abscissa tells, by itself, where a point lies in the order of the data: a finite
// value other than 0. A point with no value in the X space shown (a time of flight of 0 in Q) has
// none; one at 0 tells it only through its neighbours (point_tells_order).
inline bool abscissa_tells_order(float x) { return std::isfinite(x) && x != 0.0f; }

// True when the abscissae of the first n points of slot j fall with the point number (2theta and
// energy data in d, also 2theta data through 0, whose two branches fall; times of flight in Q,
// sin(theta)/lambda or 1/d): when the last of them whose X tells the order (above) lies below the
// first, and the first and the last step fall too, as they do in data that fall throughout; else
// when more of the steps from point to point fall than rise.
bool abscissae_fall(const grv_def& grv, int j, int n);
// The same for the current pattern.
bool current_abscissae_fall(const grv_def& grv);

// True when point i of the first n points of slot j, whose abscissae fall or rise (`falling`),
// stands in the order of the data: its X tells it (above), or it is exactly 0 between neighbours
// on either side of 0 in that order (data that run through 0, or start or end there). A point at
// 0 out of order with its neighbours (an energy of 0 shown in d, which keeps that 0 where the d
// of the other points are large) does not, nor does a point with no value in the X space shown.
bool point_tells_order(const grv_def& grv, int j, int n, int i, bool falling);

// Sets index to the point of the current pattern past x in the direction of its data, of the
// points that stand in the order of the data (point_tells_order): where the abscissae rise with
// the point number, the first whose X is greater than x after one that is not (the point where the
// data cross x), else, when the data start past x, the first point; where they fall, the same with
// less than x. The same place on a pattern finds the same point in every X space, on either
// branch of data through 0 shown in d. Leaves index unchanged when there is none.
void find_point_index(const grv_def& grv, float x, int& index);
// The last point of the current pattern before point i that stands in the order of the data (the
// point before i in that order); 0 when there is none.
int point_before(const grv_def& grv, int i);

// Removes every occurrence of ch from the text (a blank ch changes nothing).
void remove_character(std::string& text, char ch);

// The name of a file that a command writes after a pattern, in the current folder: the last
// component of the pattern's title (blanks after it aside) up to its first "." (the whole of it
// when it holds none), followed by the extension (".INT"). "SAMPLE.DAT" gives SAMPLE.INT, a
// calculated curve "smoothed_curve" smoothed_curve.INT.
std::string file_named_after(std::string_view title, std::string_view extension);

}  // namespace plotter::shell
