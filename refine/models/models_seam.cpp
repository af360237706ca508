// STUB: stands in for the rigid bodies until they are built. Replace this file with them.
#include "refine/models/model_services.h"

namespace refine::models {

using namespace refine::records;

void print_rigid_body_header(refinement_job&, int) {}

}  // namespace refine::models
