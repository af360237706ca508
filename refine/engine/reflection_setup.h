// The per-reflection set-up shared by reflection generation and the reflection-file reader:
// range of the pattern in (sin theta / lambda)^2, position of a reflection, and its Lorentz
// factor, instrumental widths, strain and size terms, widths and mixing.
#pragma once

#include <array>

#include "refine/records/job_records.h"

namespace refine::engine {

// Limits and densities of one (phase, pattern) call.
struct reflection_range {
  float s2_min = 0, s2_max = 0;  // (sin theta / lambda)^2 = 1/(4 d^2)
  float d_min = 0, d_max = 0;
  float density = 0;             // expected reflections per step, before the angle factor
  int wavelengths = 1;           // 1 or 2
  double cell_volume = 0;
};

// Range for generation (true: the upper 2theta widened by the width margin) or for the reader.
reflection_range calc_reflection_range(records::refinement_job& job, int pattern, int phase,
                                       bool generation);
// 1 when the second wavelength is absent or equal to the first, else 2.
int count_wavelengths(const records::pattern_control_record& pc);

// One reflection as the set-up sees it.
struct reflection_candidate {
  std::array<int, 3> hkl{};     // integer indices (of the fundamental for a satellite)
  std::array<float, 3> h{};     // reflection vector H' (satellites include their vector)
  int kvector = 0;              // 0 fundamental, j satellite of vector j
  float q = 0;                  // 1/d^2
  float file_value = 0;         // value carried by a reflection file (shift model 2)
};

// Where a reflection of wavelength w falls.
struct reflection_place {
  float x = 0;          // position without Zero and displacement terms, shift included
  float t = 0;          // Zero + x + displacement: the observed position
  float d = 0;
  float sin2 = 0, cos_theta = 0, tan_theta = 0, tan2 = 0;
  float local_density = 1;  // expected reflections per step at this reflection
};

// The displacements of the call: Zero and the two coefficients of the pattern's kind.
struct pattern_offsets {
  float zero = 0, sycos = 0, sysin = 0;
};

// Position of the candidate for wavelength w (1 or 2); false when the wavelength gives no entry
// (sin^2 theta outside [1e-10, 1) or the position outside [Thmin, Thmax]). An abscissa kind
// without positions stops the program when the range is computed.
bool place_reflection(records::refinement_job& job, int pattern, int phase, int w,
                      const reflection_candidate& c, const reflection_range& range,
                      const pattern_offsets& offsets, reflection_place& place);

// 1/d^2 of a reflection vector in the phase's reciprocal metric A..F.
float calc_reflection_q(const std::array<float, 6>& metric, const std::array<float, 3>& h);

// Starts entry n (from 1): its packed code (indices outside -128..127 stop the program),
// multiplicity, vector index and file value; F^2 and the other values are cleared (the
// correction product to 1).
void start_reflection_entry(records::refinement_job& job, int pattern, int n,
                            const std::array<int, 3>& code_hkl, int phase, int w, int multiplicity,
                            int kvector, float file_value);

// Lorentz factor, instrumental widths, strain and size terms, widths, mixing and columns 1-3 of
// reflection_peak of entry n; a width that is negative (or a squared width that is not positive)
// stops the program (from_file: the reader's messages, which also name the pattern).
void setup_reflection_entry(records::refinement_job& job, int pattern, int phase, int n, int w,
                            const reflection_candidate& c, const reflection_place& place,
                            bool from_file);

// The intensity corrections of a profile-matching phase (reflection_po_factor of entry n).
void set_profile_matching_corrections(records::refinement_job& job, int pattern, int phase, int n,
                                      int w, const reflection_candidate& c,
                                      const reflection_place& place);

// |Yobs - background| at the point nearest the observed position t.
float observed_net_intensity(const records::refinement_job& job, int pattern, float t);

// " Too many reflections": the capacity in the listing (when asked), the window (with the
// pattern when asked) and the stop box.
[[noreturn]] void stop_too_many_reflections(records::refinement_job& job, int pattern, bool listing,
                                            bool pattern_line);

}  // namespace refine::engine
