// The engine's services to the job readers: each pattern's instrumental resolution (its file and
// the widths it gives a reflection) and the description lines of a phase's models in the listing.
#include "refine/engine/engine_services.h"

#include <sstream>
#include <string>

#include "common/text_helpers.h"
#include "refine/engine/broadening.h"
#include "refine/engine/resolution.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"
#include "refine/records/unit_stream.h"

namespace refine::engine {

using namespace refine::records;

namespace {

// This option number makes open_job_file open the pattern's resolution file.
constexpr int resolution_file_option = 13;

}  // namespace

// Mode 1 stores the pattern's Res kind and trimmed file name, reads the whole file into memory,
// closes the file, and parses it into job.resolution while listing. Mode 2 computes the widths.
// Any other mode returns without effect.
void eval_resolution_function(refinement_job& job, int pattern, int mode,
                              resolution_widths& widths) {
  // Patterns outside 1..kResolutionPatterns stop the run before the table is indexed.
  if (pattern < 1 || pattern > kResolutionPatterns) stop_program(job, kResolutionPatternLimit);
  pattern_resolution& data = job.resolution.patterns[pattern - 1];
  if (mode == 1) {
    data.res_kind = job.pattern_control[pattern].Res;
    data.file_name = std::string(common::trim(job.resolution_file_names[pattern]));
    open_job_file(job, resolution_file_option, pattern, 0);
    const int unit = job.job_files.job_file_number;
    std::string text;
    // The newline removed by read_line is put back, so the parser sees the file's original line
    // breaks.
    for (std::string line; job.units.read_line(unit, line);) text.append(line).append(1, '\n');
    job.units.close(unit);
    std::istringstream in(text);
    unit_stream listing(job, listing_unit);
    read_resolution_file(job.resolution, pattern, in, listing.out);
    return;
  }
  if (mode != 2) return;
  // In mode 2 the parser's text output is discarded.
  std::ostringstream unused;
  const float s1 = widths.tan_theta;
  // The value passed in as tan_theta is given both squared and plain.
  eval_resolution_function(job.resolution, pattern, 2, widths.wavelength, widths.position, s1 * s1,
                           s1, widths.gaussian, widths.lorentzian, unused);
}

// Each description writer wraps the listing unit in a stream and passes it to the model's
// description routine.
void write_size_model_description(refinement_job& job, int size_model) {
  unit_stream listing(job, listing_unit);
  write_size_model_description(size_model, listing.out);
}

void write_strain_model_description(refinement_job& job, int strain_model) {
  unit_stream listing(job, listing_unit);
  write_strain_model_description(strain_model, listing.out);
}

void write_shift_model_description(refinement_job& job, int shift_model) {
  unit_stream listing(job, listing_unit);
  write_shift_model_description(shift_model, listing.out);
}

void write_asymmetry_model_description(refinement_job& job, int asymmetry_model) {
  unit_stream listing(job, listing_unit);
  write_asymmetry_model_description(asymmetry_model, listing.out);
}

}  // namespace refine::engine
