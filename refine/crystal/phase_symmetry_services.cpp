// The symmetry routines on the job's records: their listing and window lines go to the job's
// units line by line as they are written, and the set-up reads its operator lines from the open
// control file, which is left on the line after the last one it read.
#include "refine/crystal/phase_symmetry_services.h"

#include <cstdlib>
#include <optional>
#include <ostream>

#include "common/line_cursor.h"
#include "refine/crystal/conical_structure_factor.h"
#include "refine/records/messages.h"
#include "refine/records/unit_stream.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

constexpr int symmetry_file_unit = 3;

}  // namespace

void parse_space_group_symbol(refinement_job& job, const std::string& symbol, int flag) {
  unit_stream listing(job, listing_unit), window(job, main_window_unit);
  parse_space_group_symbol(job.symmetry_work, symbol, flag, listing.out, window.out);
}

void decode_generators(refinement_job& job) { decode_generators(job.symmetry_work); }

void setup_phase_symmetry(refinement_job& job, int pattern, int phase, const std::string& symbol,
                          int capacity) {
  phase_control_record& control = job.phase_control[phase];
  const phase_symmetry_input input{symbol,
                                   control.Isy,
                                   control.Jbt,
                                   job.phase_pattern_control[phase].Irf[pattern],
                                   control.magnetic_symmetry,
                                   job.run_control.Sym};
  // The rest of the control file, read where it lies.
  const std::size_t first = static_cast<std::size_t>(job.units.lines_read(control_file_unit));
  common::line_cursor rest(job.units.read_remaining_lines(control_file_unit));
  control_file_lines lines{rest, job.units.file_name(control_file_unit),
                           job.line_reader.line_count};

  unit_stream listing(job, listing_unit), window(job, main_window_unit);
  std::optional<unit_stream> sym;
  if (job.run_control.Sym == 1 && job.units.is_open(symmetry_file_unit))
    sym.emplace(job, symmetry_file_unit);
  const symmetry_output out{listing.out, window.out, sym ? &sym->out : nullptr};
  setup_phase_symmetry(job.symmetry_work, job.symmetry_parse, job.phase_symmetry[phase], input,
                       lines, out, capacity);

  // The unit goes on from the line after the last one the set-up read.
  job.units.go_to_line(control_file_unit, first + rest.line());
  job.line_reader.line_count = lines.line_number;

  const phase_symmetry& set_up = job.phase_symmetry[phase];
  control.Nsym = set_up.Nsym;
  control.Cen = set_up.Cen;
  control.MagMat = set_up.MagMat;
  control.symmetry_factor = set_up.reduced_set_factor;
  if (control.Isy != 0) control.Laue = set_up.Laue;
}

void constrain_cell_by_laue_class(refinement_job& job) {
  unit_stream listing(job, listing_unit);
  constrain_cell_by_laue_class(job.symmetry_work, listing.out);
}

void write_magnetic_model_comments(refinement_job& job, int phase) {
  unit_stream listing(job, listing_unit);
  write_magnetic_model_comments(listing.out, phase);
}

}  // namespace refine::crystal
