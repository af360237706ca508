// Defaults of the job records: init_control_variables puts every record of a job back to them.
#include "refine/records/job_records.h"

#include <algorithm>

namespace refine::records {

point_tables::point_tables() {
  for (int p = 1; p <= NPATT; ++p) {
    point_x[p].assign(IDSZ + 2, 0.0f);
    point_yobs[p].assign(IDSZ + 1, 0.0f);
    point_variance[p].assign(IDSZ + 1, 0.0f);
    point_ycalc[p].assign(IDSZ + 1, 0.0f);
    point_background[p].assign(IDSZ + 1, 0.0f);
    point_counters[p].assign(IDSZ + 1, 0);
    point_reflection_range[p].assign(IDSZ + 1, {0, 0});
  }
}

void point_tables::clear() {
  for (int p = 1; p <= NPATT; ++p) {
    for (auto* column : {&point_x[p], &point_yobs[p], &point_variance[p], &point_ycalc[p],
                         &point_background[p]})
      std::fill(column->begin(), column->end(), 0.0f);
    std::fill(point_counters[p].begin(), point_counters[p].end(), 0);
    std::fill(point_reflection_range[p].begin(), point_reflection_range[p].end(),
              std::array<int, 2>{0, 0});
  }
  point_count.fill(0);
}

void init_control_variables(refinement_job& job) {
  const run_control_record kept = job.run_control;
  // The defaults are the records' member initialisers; the fresh copy lives on the heap.
  auto fresh = std::make_unique<job_control_records>();
  static_cast<job_control_records&>(job) = std::move(*fresh);
  job.run_control.pattern_count = kept.pattern_count;
  job.run_control.cyclic_mode = kept.cyclic_mode;
  job.run_control.message_file_number = kept.message_file_number;
  job.run_control.alternative_hkl_input = kept.alternative_hkl_input;
  job.points.clear();
}

}  // namespace refine::records
