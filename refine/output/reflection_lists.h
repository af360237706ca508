// Reflection files and listing tables of the end of a run: the Fourier reflection file (".fou"),
// the reflection list (".hkl"), the phase reflection file, the saved-intensities file (".sav")
// and the reflection table of each phase in the listing.
#pragma once

#include "refine/output/phase_intensities.h"
#include "refine/records/job_records.h"

namespace refine::output {

inline constexpr int fourier_file_unit = 9;
inline constexpr int reflection_list_unit = 10;
inline constexpr int saved_intensities_unit = 11;
inline constexpr int phase_reflection_unit = 16;

// What the reflection records of one phase remember between reflections.
struct phase_list_state {
  float fourier_key = -1.0f;  // key of the last Fourier record
  int fourier_h = 0, fourier_k = 0, fourier_l = 0;
  bool fourier_written = false;
  int listed = 0;             // rows of the listing table so far
};

// Opens the pattern's Fourier file, reflection list and saved-intensities file as the flags
// select, and writes the saved-intensities header.
void open_reflection_files(records::refinement_job& job, int pattern);

// Before a phase's reflections: the phase reflection file's header (|Jbt| 2) and the listing
// header of the phase.
void write_phase_headers(records::refinement_job& job, int pattern, int phase);
// The headers of the phase in the Fourier file and the reflection list.
void write_list_headers(records::refinement_job& job, int pattern, int phase);

// Every record of one reflection: Fourier file, reflection list, phase reflection file,
// saved-intensities file and listing row.
void write_reflection_records(records::refinement_job& job, int pattern, int phase,
                              const reflection_values& v, float window_low, float window_high,
                              phase_list_state& state);

// After the phase's reflections: the closing line of an Hkl 1 list.
void end_phase_lists(records::refinement_job& job, int pattern);

// Closes the pattern's block of the saved-intensities file.
void end_saved_intensities(records::refinement_job& job);

}  // namespace refine::output
