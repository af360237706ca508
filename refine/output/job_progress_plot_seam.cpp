// STUB: stands in for the progress plot of a job until the plot is joined to the job records:
// nothing is plotted and nothing is asked.
#include "refine/output/job_progress_plot.h"

namespace refine {

void plot_refinement_progress(refinement_job&, int) {}

}  // namespace refine
