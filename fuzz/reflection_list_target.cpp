// A phase's reflection-list file (".hkl") read into a tetragonal phase of a 2theta pattern: the
// first byte of the input picks the record layout (Irf), the propagation vector and the phase
// kind, the rest is the file.
#include <memory>
#include <sstream>

#include "fuzz/fuzz_target.h"
#include "platform/fatal.h"
#include "platform/kit.h"
#include "refine/crystal/equivalent_reflections.h"
#include "refine/crystal/phase_symmetry.h"
#include "refine/engine/reflection_generation.h"
#include "refine/records/job_records.h"
#include "refine/records/messages.h"

using namespace refine::records;

namespace {

// Builds a job with one 2theta pattern and one phase: both wavelengths are 1.5406, the range runs
// from 5 to 100 in steps of 0.02, and phase 1 is P 42/m n m with its operators generated and its
// cell constrained by the Laue class.
std::unique_ptr<refinement_job> reflection_job(std::uint8_t choice) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  auto job = std::make_unique<refinement_job>();
  open_main_window(*job);
  job->units.open(listing_unit, "fuzz.out", platform::FileStatus::replace);
  job->job_code = "fuzz";
  pattern_control_record& pc = job->pattern_control[1];
  pc.lambda1 = pc.Lambda2 = 1.5406f;
  pc.wavelength_ratios = {0, 1, 0.5f};
  pc.Thmin = 5;
  pc.Thmax = 100;
  pc.Step = 0.02f;
  pc.current_w = {0, 0.01f, 0.01f};
  job->phase_pattern_control[1].Npr[1] = 6;
  job->profile_parameters[1][1][1] = 1;
  symmetry_work& work = job->symmetry_work;
  std::ostringstream listing, window;
  refine::crystal::parse_space_group_symbol(work, "P 42/m n m", 0, listing, window);
  refine::crystal::decode_generators(work);
  refine::crystal::generate_symmetry_operators(work);
  // The cell is set before constrain_cell_by_laue_class, which adjusts it using the Laue class
  // found when the symbol was parsed.
  work.cell = {4.59f, 4.59f, 2.96f, 90, 90, 90};
  refine::crystal::constrain_cell_by_laue_class(work, listing);
  work.multiplicity_factor = refine::crystal::multiplicity_factor_of_laue_class(work.laue_class);
  job->space_group_symbols[1] = "P 42/m n m";
  // Bits of the first byte: the low two give Irf 1 to 4, bit 2 gives Sol, bit 3 adds one
  // propagation vector, and bits 4 to 6 index the eight Jbt kinds; bit 7 is unused. Example: 0x2D
  // gives Irf 2, Sol 1, Nvk 1 and Jbt kinds[2] = -2.
  job->phase_pattern_control[1].Irf[1] = 1 + choice % 4;  // 4: no layout
  job->phase_control[1].Sol = (choice >> 2) & 1;
  if ((choice >> 3) & 1) {
    job->phase_control[1].Nvk = 1;
    job->propagation_vectors[1].components[1] = {0, 0, 0, 0.5f};
  }
  static const int kinds[] = {0, 2, -2, 3, -3, 1, 4, -1};
  job->phase_control[1].Jbt = kinds[(choice >> 4) & 7];
  return job;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no layout byte and is skipped; otherwise the file is everything after the
  // first byte, which may be nothing.
  if (size == 0) return 0;
  fuzzing::enter_scratch_folder();
  fuzzing::write_input_file("fuzz1.hkl", fuzzing::input_text(data + 1, size - 1));
  auto job = reflection_job(data[0]);
  try {
    // A fatal stop from the reader ends the run normally, so only crashes and sanitizer reports
    // count as findings.
    refine::engine::read_reflection_list(*job, 1, IRS, 1, 0.01f, 0.02f, 0.03f);
  } catch (const platform::FatalStop&) {
  }
  return 0;
}
