// Principal axes of an atom's anisotropic displacement: the betas turned into the Cartesian
// tensor U, its eigenvalues and eigenvectors, the equivalent isotropic B and, for a positive
// definite U, the r.m.s. displacements with their angles to the crystal axes, in the listing.
#include <cmath>
#include <span>
#include <string>

#include "common/fixed_format.h"
#include "refine/crystal/numeric.h"
#include "refine/engine/cycle_results_services.h"
#include "refine/records/messages.h"

namespace refine::engine {

using namespace refine::records;

using namespace refine::crystal;

namespace {

// Single-precision factors of the conversions: 1 / pi and pi.
constexpr float kInversePi = 0.31830987f;
constexpr float kPi = 3.14159265f;
// The betas arrive multiplied by 10000.
constexpr float kBetaScale = 0.0001f;

std::span<float> flat(matrix3& m) { return m.elements; }

}  // namespace

void print_u_eigen_analysis(refinement_job& job, const vector3& lengths, const vector3& angles,
                            const std::array<float, 6>& betas) {
  auto out = [&](const std::string& text) { job.units.write_line(listing_unit, text); };

  // B of the betas, divided by 2 pi^2.
  matrix3 b;
  b(0, 0) = betas[0];
  b(1, 1) = betas[1];
  b(2, 2) = betas[2];
  b(0, 1) = b(1, 0) = betas[3];
  b(0, 2) = b(2, 0) = betas[4];
  b(1, 2) = b(2, 1) = betas[5];
  for (float& element : b.elements) element = element * 0.5f * kInversePi * kInversePi;

  // M maps fractional to Cartesian coordinates; row j of D is the unit vector along axis j.
  matrix3 m;
  calc_cartesian_matrix(lengths, angles, m);
  matrix3 d;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) d(j, i) = m(i, j) / lengths[j];

  // U = M B M^T.
  matrix3 mt, mb, u;
  transpose_matrix(flat(m), flat(mt), 3);
  multiply_matrices(flat(m), flat(b), flat(mb), 3);
  multiply_matrices(flat(mb), flat(mt), flat(u), 3);
  vector3 lambda;
  matrix3 e;
  if (!diagonalise_jacobi(u, lambda, e)) show_stop_box(job, kJacobiNotConverged, 0);

  out(common::fmt_widened("(/,A)", "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)"));
  for (int k = 0; k < 3; ++k) {
    lambda[k] *= kBetaScale;
    out(common::fmt_widened("((5X,F10.5,A,3(1X,F10.5)))", lambda[k], "          ----", e(0, k),
                            e(1, k), e(2, k)));
  }

  float sum = 0.0f;
  bool positive_definite = true;
  for (int k = 0; k < 3; ++k) {
    sum += lambda[k];
    if (lambda[k] < 0.0f) {
      out(common::fmt_widened("(/,A)", "   -> Matrix U non-positive definite! "));
      positive_definite = false;
    } else {
      lambda[k] = std::sqrt(lambda[k]);  // the r.m.s. displacement along e(k)
    }
  }
  const float b_iso = sum * (1.0f / 3.0f) * 8.0f * kPi * kPi;
  out(common::fmt_widened("(/,A,F8.4,/)", "    Isotropic temperature factor B(A**2): ", b_iso));
  if (!positive_definite) return;

  // T(j, k): cosine of the angle between crystal axis j and e(k).
  matrix3 t;
  multiply_matrices(flat(d), flat(e), flat(t), 3);
  out("     R.M.S. in ANGSTROMS ------       Angles with A, B, C");
  for (int k = 0; k < 3; ++k) {
    vector3 angle;
    for (int j = 0; j < 3; ++j) angle[j] = acosd(std::fmax(-1.0f, std::fmin(1.0f, t(j, k))));
    out(common::fmt_widened("((5X,F10.5,A,3(1X,F10.3)))", lambda[k], "          ----", angle));
  }
  out(" ");
}

}  // namespace refine::engine
