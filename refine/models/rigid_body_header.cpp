// The rigid-body header of a phase of kind 4 in the listing, written while its header is read.
#include "common/fixed_format.h"
#include "refine/models/model_services.h"

namespace refine::models {

using namespace refine::records;

void print_rigid_body_header(refinement_job& job, int phase) {
  for (const std::string& line :
       {common::fmt_widened("(/,/,A,I2)", " ==>  Rigid Body constraints for phase ", phase),
        std::string(
            "==> General Rigid-Body-constraints/TLS Subroutine for Rietveld Refinements <=="),
        std::string("                 See Veltrane Manual for more informations"),
        std::string("                      *******************************"), std::string()})
    job.units.write_line(listing_unit, line);
}

}  // namespace refine::models
