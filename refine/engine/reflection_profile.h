// The profile of one reflection at one point, as the point routines of the three abscissa kinds
// evaluate it, and the reflection's place on the abscissa (corrected position, tan(theta) and
// tan(2theta)) from the overlap store during a cycle or from the reflection table after it.
#pragma once

#include "refine/engine/peak_shapes.h"
#include "refine/records/job_records.h"
#include "refine/records/overlap_store.h"

namespace refine::engine {

struct reflection_place {
  double corrected_position = 0.0;  // position with Zero and the displacement or Dtt2 terms
  double tan_theta = 0.0;           // 2theta only
  double tan_2theta = 0.0;          // 2theta only
};

// The place the reflection routine of the cycle left in the reflection's overlap slot.
reflection_place place_of_overlap_slot(const records::overlap_slot& store);
// The place of reflection k (from 1) of pattern p from its stored position, for callers after
// the cycles, when the overlap slot may hold another reflection.
reflection_place place_of_reflection(const records::refinement_job& job, int p, int k);

// The place of a 2theta reflection from its position and tan(theta): Zero, Sycos and Sysin added;
// tan(2theta) is 1e38 at 90 degrees.
reflection_place place_2theta(const records::refinement_job& job, int p, double two_theta,
                              double tan_theta);
// The corrected position of a time-of-flight or energy reflection: Zero + Dtt2 ratio^2 added,
// ratio being the position (without the hkl shift) over Dtt1.
double corrected_position_dispersive(const records::refinement_job& job, int p, float position,
                                     double ratio);

// What the 2theta point routine reads of the reflection in hand at the point.
struct point_profile {
  int code = 0;
  double x = 0;         // (delta / H)^2 with the H of the side in use
  double h = 0;         // FWHM of the side in use
  double h_total = 0;   // FWHM of the reflection
  double hg = 0;        // Gaussian FWHM (code 8)
  double omega = 0;     // profile value
  double a = 1;         // asymmetry factor
  double s = 0;         // logarithmic slope
  double g = 0;         // width factor
  double tau = 0;       // position term of the asymmetry factor: H dln(a)/dT / 2
  double asymmetry_sum = 0;  // S
  double position_slope = 0;  // -dln(shape)/dx x delta summed over the peak's components
  double delta = 0;
  double corrected = 0;  // corrected position T
  double fa = 0, fb = 0;
  bool asymmetric = false;
  bool alternative_asymmetry = false;  // Asym 1: the five-point asymmetric profile
  bool high_side = false;
  double split_area = 0;   // N of code 12
  double phi_left = 0, phi_right = 0;  // code 12: dlnOmega/d(H^2) of each side
  double h_left = 0, h_right = 0;
  float eta = 0, eta_right = 0;
  double tan_theta = 0;
  double tan_2theta = 0;
};

// Area constants of the split pseudo-Voigt (code 12): N = (H_L (a + b eta_L) + H_R (a + b eta_R))/4.
inline constexpr double kSplitArea = 2.12893391;
inline constexpr double kSplitAreaEta = 1.0126586;

// 2theta: the shape set-up of the reflection's phase, its widths, asymmetry factor A and profile
// Omega at x (in f); false when the reflection has no width this cycle or x lies beyond the
// window. Writes the peak work record and the shape values of the phase.
bool eval_profile_2theta(records::refinement_job& job, int p, int k, float x,
                         const reflection_place& place, records::shape_values& shape,
                         records::peak_work& work, const profile_tables& tables, point_profile& f);
// Time of flight: the shape block of the reflection in work.tof and its profile at x (with the
// shape's derivatives when asked).
double eval_profile_tof(const records::refinement_job& job, int p, int k, float x,
                        const reflection_place& place, bool derivatives, records::peak_work& work);
// Energy: the profile Omega at x and x2 = (delta / H)^2; false when the profile code has no shape
// in an energy pattern or x lies beyond the window.
bool eval_profile_energy(const records::refinement_job& job, int p, int k, float x,
                         const reflection_place& place, records::shape_values& shape,
                         records::peak_work& work, float& omega, float& x2);

// The profile value A x Omega of reflection k of pattern p at x by the pattern's abscissa kind;
// 0 where the point routine gives the reflection nothing at x.
double calc_reflection_profile_value(records::refinement_job& job, int p, int k, float x,
                                     const reflection_place& place, records::shape_values& shape,
                                     records::peak_work& work, const profile_tables& tables);

}  // namespace refine::engine
