// The commensurate search's progress lines and its closing listing: the best solution by
// R-factor and by figure of merit, and all solutions ranked both ways.
#pragma once

#include "rurivaded/cobrante_job.h"

namespace rurivaded {

// The progress line of a new best R-factor or new best F.O.M. for solution n (1-based), written
// to the window and to the result file.
void write_best_r_progress(cobrante_job& job, int n);
void write_best_fom_progress(cobrante_job& job, int n);

// The listing after the search loops. False when there was nothing to list (no solution, or
// Nsol of 0): the program has then waited for a typed line and the run ends.
bool write_rurivaded_listing(cobrante_job& job);

}  // namespace rurivaded
