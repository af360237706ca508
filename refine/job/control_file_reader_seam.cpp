// STUB: stands in for the control-file reader until it is built; the job records keep their
// defaults. Replace this file with the reader.
#include "refine/job/control_file_reader.h"

#include "refine/job/messages.h"

namespace refine {

void read_control_file(refinement_job& job) {
  write_message(job, " => read_control_file is not built yet: the job keeps its default records");
}

}  // namespace refine
