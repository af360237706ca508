// Where the elements stand in the main window and which element the pointer is on: element Z is
// drawn at (column × column_step, row × row_step) and hit within half a box around that point.
#pragma once

#include "periodic/element_properties.h"

namespace periodic {

// Fractions of the main window's client area, set once by set_table_layout.
struct table_layout {
  float column_step = 0;
  float row_step = 0;
  float hit_half_width = 0;
  float hit_half_height = 0;
};

void set_table_layout(table_layout& layout);

// Top-left corner of element Z's symbol, in fractions of the client area.
double element_x(const element_properties& elements, const table_layout& layout, int z);
double element_y(const element_properties& elements, const table_layout& layout, int z);

// The first element 1 to 103 whose drawing point lies strictly within the half-width and
// half-height of (px, py); 0 when none. No two elements share a place and the steps exceed twice
// the half sizes, so at most one element is ever hit.
int element_at(const element_properties& elements, const table_layout& layout, double px,
               double py);

}  // namespace periodic
