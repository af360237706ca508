// STUB: stands in for the template writer until it is built; "starting.pcr" stays as opened.
// Replace this file with the writer.
#include "refine/job/template_pcr.h"

#include "refine/job/messages.h"

namespace refine {

void create_template_pcr(refinement_job& job) {
  write_message(job, " => create_template_pcr is not built yet: no template written");
}

}  // namespace refine
