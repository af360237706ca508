// The parts of the control-file writer: the file being written and the phase, profile and
// closing sections that follow the global section.
#pragma once

#include <string_view>

#include "refine/job/pcr_line.h"
#include "refine/records/job_records.h"

namespace refine::job {

// The control file being written: its file number and the job it is written from.
struct pcr_output {
  records::refinement_job& job;
  int unit;
  void put(std::string_view text) { job.units.write_line(unit, text); }
  void put(const pcr_line& line) { job.units.write_line(unit, line.str()); }
};

// The propagation-vector count written in the phase flags: a phase whose vector list the reader
// doubled with the opposite vectors is written with minus the count it was given.
int written_vector_count(const records::refinement_job& job, int phase);

// Phase header, symmetry and atoms of one phase.
void write_phase_head(pcr_output& out, int phase);
// The profile blocks of every pattern to which the phase contributes.
void write_profile_blocks(pcr_output& out, int phase);
// Soft constraints of the phase and its atoms file.
void write_phase_tail(pcr_output& out, int phase, int atom_offset);
// Hard limits, search line and the lines read back by the end-of-run output.
void write_closing_lines(pcr_output& out, int Iscale, int Idif, float two_theta_1,
                         float two_theta_2);

}  // namespace refine::job
