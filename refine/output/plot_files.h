// The plot files of a pattern (".pl1" one record a point, ".pl2" one record a reflection),
// written instead of a profile file: free-format records (Prf 4) or fixed columns (Prf 5).
#pragma once

#include <string>

#include "refine/records/job_records.h"

namespace refine::output {

// The file name: the job code, "_" and the pattern number in a job of several patterns, and the
// extension (".pl1" or ".pl2").
std::string plot_file_name(const records::refinement_job& job, int p, const std::string& extension);

// Prf 4: x, Yobs, Ycalc, Yobs - Ycalc a point (zero inside the excluded regions, with a zero
// record beside each region), and the corrected position, 10 - phase and 0.8 a reflection outside
// the excluded regions. Nothing is written when ymax - bmin <= 0. The pattern's tables are left
// as they are: the zeros of the excluded regions are in the files only.
void write_pl_files_listdirected(records::refinement_job& job, int p, int nref, float bmin,
                                 float ymax);

// Prf 5: the columns of the profile file's column layout without separators.
void write_pl_files_formatted(records::refinement_job& job, int p, int nref, float bmin,
                              float ymax);

}  // namespace refine::output
