// The profile file of a pattern (".prf"): observed and calculated profile, background, difference
// and reflection positions, in the compact layout or the tab-separated column layout.
#pragma once

#include "refine/records/job_records.h"

namespace refine::output {

// Unit of the profile file while it is written.
inline constexpr int profile_file_unit = 17;

// Compact layout (Prf 1) to the open profile file.
void write_prf_compact(records::refinement_job& job, int pattern, int vector_total,
                       int reflection_total, float zero);

// Column layout, reflections on lines of their own (Prf 3) or appended to the point lines
// (Prf -3); any other Prf writes nothing.
void write_prf_columns(records::refinement_job& job, int pattern, int reflection_total,
                       int vector_total, float background_min, float intensity_max);

// Position of a reflection with the zero shift and the displacement terms of the pattern.
float corrected_reflection_position(const records::refinement_job& job, int pattern,
                                    float position);

}  // namespace refine::output
