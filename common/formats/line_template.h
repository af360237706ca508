// The free-format line template: the blank-separated values of a line checked against a
// template of kinds (I integer, F real, digit k a text of up to k characters) and the fixed-column
// layout with which the values are then read.
#pragma once

#include <string>

namespace formats {

inline constexpr int template_line_length = 132;  // a line and its layout
inline constexpr int template_length = 80;
// Error codes besides 0 (the line fits): 1 to 12 below, -1 the end of the file and
// -100 - status a read failure of the file layer.
inline constexpr int template_end_of_file = -1;
inline constexpr int template_empty_field = 8;

struct template_fit {
  std::string layout;  // "(F5.0,1x,A3,...)" for the line
  int error = 0;       // 0, or the code of the fault
  int column = 0;      // the column up to which the line was scanned, or of the fault
  // An empty numeric field (error 8): no fault of the line's form; it shows when the values are
  // read.
  bool empty_numeric_field = false;
};

// Checks the line against the template (upper case, not empty); the line's tabs that separate
// values become blanks. Items past the line's end read one column each (zero or blank). A field
// that does not fit its kind gives the code of the fault (8 for an empty text field), an empty
// numeric field error 8 with empty_numeric_field set.
template_fit fit_line_template(std::string& line, const std::string& line_template);

// The text of an error code (empty for 0 and -1).
std::string template_error_text(int error);

}  // namespace formats
