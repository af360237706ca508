// The structure factor of a rigid-body phase (kind 4), built with the rigid-body models.
#pragma once

#include <array>

#include "refine/records/job_records.h"

namespace refine::crystal {

// F^2 of reflection `reflection` of the pattern for a phase of kind 4, with h the indices and
// s2 = (sin(theta)/lambda)^2; adds dF^2/dp to the job's derivative_vector (unless nothing is
// refined or Cry is 2). Rebuilds the phase's groups at its first reflection of every cycle.
float calc_rigid_body_structure_factor(records::refinement_job& job, int pattern, int reflection,
                                       int phase, const std::array<float, 3>& h, float s2);

// -dE/dp for the 21 TLS parameters p (T11 T22 T33 T12 T13 T23, L11 L22 L33 L12 L13 L23, S11 S22
// S33 S12 S13 S23 S21 S31 S32) of the exponent E = 2 pi^2 q^T U q of a TLS displacement, with
// q = N h' (N upper triangular, the transposed inverse of the orthogonalisation matrix) and
// (x, y, z) the atom's Cartesian position from the group's centre.
void calc_tls_terms(const std::array<float, 3>& h, const records::matrix3& n, float x, float y,
                    float z, std::array<float, records::kTlsParameterCount>& out);

}  // namespace refine::crystal
