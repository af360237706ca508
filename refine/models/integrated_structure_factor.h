// The squared structure factor of an integrated-intensity reflection by its phase's kind, for the
// refinement against integrated intensities and the configuration search: the phase's atoms and
// the pattern's species are taken once, so that one structure factor after another (and one
// configuration after another) costs no allocation.
#pragma once

#include <array>
#include <vector>

#include "refine/crystal/atom_record.h"
#include "refine/crystal/scattering_species.h"
#include "refine/crystal/structure_factor.h"
#include "refine/records/job_records.h"

namespace refine::models {

// Which magnetic part a fundamental reflection of a crystal and magnetic phase (kind 10) gets:
// the cycles add it when the phase has magnetic matrices and no propagation vector; the search
// asks in addition for symmetry operators given in the control file (Isy not 0).
enum class kind10_magnetic_rule { cycles, search };

class integrated_structure_factor {
 public:
  integrated_structure_factor(records::refinement_job& job, int pattern, int phase,
                              kind10_magnetic_rule rule);
  integrated_structure_factor(const integrated_structure_factor&) = delete;
  integrated_structure_factor& operator=(const integrated_structure_factor&) = delete;

  // Takes the phase's atom parameters again from the job's atom tables (after a draw of the
  // search or the shifts of a cycle).
  void refresh_atoms();

  // F^2 of reflection `reflection` (table index from 1) with integer indices hkl, scattering
  // vector h (the propagation vector added for a satellite) and s2 = (sin(theta)/lambda)^2.
  // Adds the derivatives of F^2 to job.derivative_vector, stores the magnetic part in
  // reflection_magnetic_f2 where the phase's kind has one, and F^2 in reflection_f2. A phase
  // kind without a structure factor here gets 0.
  float f2(int reflection, const std::array<int, 3>& hkl, const std::array<float, 3>& h, float s2);

 private:
  float nuclear(int reflection, const std::array<float, 3>& h, float s2);
  float magnetic(int reflection, const std::array<float, 3>& h, float s2);
  float conical(int reflection, const std::array<int, 3>& hkl, const std::array<float, 3>& h,
                float s2);
  // The derivatives left by the crystallographic routines, into the job's store.
  void pass_derivatives();
  // The refined magnetic phases that the magnetic routines reduce, back into the atom tables.
  void return_atoms();

  records::refinement_job& job_;
  int pattern_, phase_, atom_offset_;
  kind10_magnetic_rule rule_;
  std::vector<crystal::atom_record> atoms_;
  crystal::species_tables species_;
  std::vector<float> derivatives_;
  crystal::structure_factor_context context_;
};

// The scale slot of profile_parameters that an integrated intensity's scale code selects: codes 1
// to 5 slots 1 to 5, code 6 slot 12 (a code outside 1..6 takes slot 1).
int scale_slot_of_code(int code);

// (H, K, L) of an integrated-intensity reflection: its indices plus propagation vector ivk of
// the phase for a satellite (ivk not 0).
std::array<float, 3> scattering_vector(const records::refinement_job& job, int phase,
                                       const std::array<int, 3>& hkl, int ivk);

// (sin(theta)/lambda)^2 = (A H^2 + B K^2 + C L^2 + D K L + E H L + F H K) / 4 with the
// reciprocal-metric coefficients A to F.
float sin_theta_over_lambda_squared(const std::array<float, 6>& metric,
                                    const std::array<float, 3>& h);

// The reciprocal-metric coefficients of the phase in the pattern (profile slots 6 to 11).
std::array<float, 6> phase_reciprocal_metric(const records::refinement_job& job, int phase,
                                             int pattern);

// The table index of the first integrated reflection of the phase (the highest index of its
// block) and the number of its reflections: the blocks of the phases lie at the top of the
// table, phase after phase downwards.
int integrated_block_top(const records::refinement_job& job, int phase);

}  // namespace refine::models
