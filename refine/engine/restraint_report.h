// The two statements on the soft restraints of a phase after a cycle: the weighted mean square
// deviation with SM = chi2 x N x Q against S2, and the r.m.s. deviation.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "refine/records/job_records.h"

namespace refine::engine {

// kind names the restraints in the title ("dist", "mag"); quantity is the letter of the
// restrained quantity in the formulas ('D' distances, 'M' moments). count restraints applied,
// mean_square = sum w (obs - calc)^2 / count, rms their r.m.s. deviation.
std::array<std::string, 2> restraint_report_lines(const records::refinement_job& job,
                                                  std::string_view kind, char quantity, int count,
                                                  float mean_square, float rms);

}  // namespace refine::engine
