#include "periodic/table_layout.h"

#include <cmath>

namespace periodic {
namespace {

// A pointer closer than this to a hit boundary counts as on it, so that a boundary given in
// decimal fractions (0.02 beside a symbol) is no hit whatever the binary rounding of the
// fractions; it lies far below one pixel.
constexpr double kBoundaryGuard = 1e-6;

}  // namespace

void set_table_layout(table_layout& layout) {
  layout.column_step = 0.05f;
  layout.row_step = 0.1f;
  layout.hit_half_width = 0.02f;
  layout.hit_half_height = 0.03f;
}

double element_x(const element_properties& elements, const table_layout& layout, int z) {
  return elements[z].column * double(layout.column_step);
}

double element_y(const element_properties& elements, const table_layout& layout, int z) {
  return elements[z].row * double(layout.row_step);
}

int element_at(const element_properties& elements, const table_layout& layout, double px,
               double py) {
  for (int z = 1; z <= kElementCount; ++z) {
    const double dx = std::fabs(px - element_x(elements, layout, z));
    const double dy = std::fabs(py - element_y(elements, layout, z));
    if (dx < layout.hit_half_width - kBoundaryGuard && dy < layout.hit_half_height - kBoundaryGuard)
      return z;
  }
  return 0;
}

}  // namespace periodic
