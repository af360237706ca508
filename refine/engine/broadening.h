// hkl-dependent broadening and shift of a reflection: the strain term added to U, the size term
// added to the Lorentzian width and the position shift, with their parameter derivatives, and
// the listing descriptions of each phase's models.
#pragma once

#include <array>
#include <iosfwd>

#include "refine/engine/reciprocal_metric.h"

namespace refine::engine {

inline constexpr int kMaxReflections = 6000;  // IRS

enum class abscissa_kind { two_theta, time_of_flight, energy };

// Factor c of the strain term Sigma = c G^2: 2theta ((180/pi) sqrt(8 ln2) 1E-3)^2; time of
// flight Dtt1^2 1E-6; energy StE1 1E-6 (global parameter 8 of the pattern in both).
double strain_unit_factor(abscissa_kind kind, float global_parameter_8);

// An axis of phase_axis_vectors: direction and its squared length in the reciprocal metric.
struct phase_axis {
  std::array<double, 3> direction{};
  double length2 = 1.0;
};

// The phase's model switches (phase_control), axes and direct cell of the pattern.
struct broadening_model {
  int str = 0;           // Str
  int strain_model = 0;  // Strain-Model
  int size_model = 0;    // Size-Model (signed)
  int shift_model = 0;   // ModS (signed)
  int laue_class = 1;
  phase_axis shift_axis;
  phase_axis size_axis;
  phase_axis strain_axis;
  std::array<float, 6> cell{};  // a b c (angstrom) alpha beta gamma (degrees)
};

// Profile-parameter slots of (phase, pattern): slot n at index n - 1.
using profile_slots = std::array<float, 150>;

struct broadening_reflection {
  int index = 1;                  // number in the pattern's reflection table
  std::array<int, 3> hkl{};       // integer indices
  std::array<double, 3> h{};      // indices as reals (satellites include their vector)
  bool satellite = false;
  double q = 0.0;                 // 1/d^2
  float wavelength = 0.0f;        // of the reflection
  float file_value = 0.0f;        // reflection_file_value (shift model 2)
};

// Derivative entries, cleared by each routine: strain entries 1..10 for slots 18..27; size
// entries for slots 29.. (or 51.. for the spherical harmonics); shift entries for slots 39, 40.
using broadening_derivatives = std::array<float, 21>;

double calc_strain_broadening(const broadening_model& model, const profile_slots& slots,
                              const broadening_reflection& reflection,
                              const reciprocal_metric& g, double unit_factor,
                              broadening_derivatives* derivatives = nullptr);
double calc_size_broadening(const broadening_model& model, const profile_slots& slots,
                            const broadening_reflection& reflection, const reciprocal_metric& g,
                            broadening_derivatives* derivatives = nullptr);
// Shift in degrees.
double calc_hkl_shift(const broadening_model& model, const profile_slots& slots,
                      const broadening_reflection& reflection, const reciprocal_metric& g,
                      broadening_derivatives* derivatives = nullptr);

void write_size_model_description(int model, std::ostream& listing);
void write_strain_model_description(int model, std::ostream& listing);
void write_shift_model_description(int model, std::ostream& listing);
void write_asymmetry_model_description(int model, std::ostream& listing);

}  // namespace refine::engine
