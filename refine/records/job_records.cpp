// Defaults of the job records: init_control_variables puts every record of a job back to them.
#include "refine/records/job_records.h"

#include <algorithm>

namespace refine::records {

point_tables::point_tables() {
  // One block for every column of every pattern: six of 4 bytes and the ranges of 8, each with
  // room for IDSZ + 2 points.
  const std::size_t column = zeroed_block::room_for((IDSZ + 2) * 4);
  const auto block = std::make_shared<zeroed_block>(
      NPATT * (6 * column + zeroed_block::room_for((IDSZ + 1) * 8)));
  for (int p = 1; p <= NPATT; ++p) {
    point_x[p] = make_zeroed_column<float>(IDSZ + 2, block);
    point_yobs[p] = make_zeroed_column<float>(IDSZ + 1, block);
    point_variance[p] = make_zeroed_column<float>(IDSZ + 1, block);
    point_ycalc[p] = make_zeroed_column<float>(IDSZ + 1, block);
    point_background[p] = make_zeroed_column<float>(IDSZ + 1, block);
    point_counters[p] = make_zeroed_column<int>(IDSZ + 1, block);
    point_reflection_range[p] = make_zeroed_column<std::array<int, 2>>(IDSZ + 1, block);
  }
}

// Fresh zeroed columns in place of the old: only the pages a job writes are ever touched.
void point_tables::clear() { *this = point_tables(); }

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
