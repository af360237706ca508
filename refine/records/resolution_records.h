// The instrumental resolution of a job's patterns as read from their resolution files: the
// quadratic width laws of each wavelength or the table of widths against 2theta.
#pragma once

#include <array>
#include <string>

#include "refine/records/capacities.h"

namespace refine::records {

inline constexpr int kResolutionPatterns = NPATT;
inline constexpr int kResolutionTablePoints = 30;  // points of a width table per pattern

// One pattern's resolution data, kept from reading to the end of the job.
struct pattern_resolution {
  int res_kind = 0;       // IRESOL, the pattern's Res (1 to 4)
  std::string file_name;  // the pattern's entry of resolution_file_names
  std::array<std::array<float, 6>, 2> coefficients{};  // U V W X Y Z per wavelength (kinds 1-3)
  int table_points = 0;                                 // kind 4
  std::array<float, kResolutionTablePoints> table_two_theta{};
  std::array<float, kResolutionTablePoints> table_hg{};
  std::array<float, kResolutionTablePoints> table_hl{};
};

struct instrumental_resolution {
  std::string title;  // 40 characters, overwritten by each pattern's file
  std::array<pattern_resolution, kResolutionPatterns> patterns;
};

}  // namespace refine::records
