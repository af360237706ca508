// Energy-dispersive reflections and points: positions, widths, every derivative against finite
// differences for the pseudo-Voigt and Thompson-Cox-Hastings codes, the width stop, and a
// simulated pattern refined back to its values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/crystal/atom_record.h"
#include "refine/crystal/magnetic_structure_factor.h"
#include "refine/engine/peak_shapes.h"
#include "refine/engine/point_calculation.h"
#include "refine/engine/tests/dispersive_fixture.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::engine {

using namespace refine::records;
using namespace refine::crystal;

namespace {

using testing::dispersive_job;
using testing::parameter_ref;

// StE1 and StE2 are global slots 8 and 9, so set() also copies them into Dtt1 and Dtt2.
const parameter_ref kZero{"Zero", true, 1}, kStE1{"StE1", true, 8}, kStE2{"StE2", true, 9};
const parameter_ref kScale{"Scale", false, 1}, kBov{"Bov", false, 2};
const parameter_ref kU{"U", false, 3}, kV{"V", false, 4}, kW{"W", false, 5};
const parameter_ref kA11{"A11", false, 6}, kX{"X", false, 15}, kY{"Y", false, 16};
const parameter_ref kEta0{"eta0", false, 17}, kIG{"IG", false, 28};

// Cubic a = 4 with 200, 210 and 211 between 35 and 44 keV.
struct energy_job : dispersive_job {
  // Kind 2 is energy, and the code given here becomes the phase's profile code.
  explicit energy_job(int code) : dispersive_job(2, 4.0f) {
    job->phase_pattern_control[1].Npr[1] = code;
    set(kStE1, 71.0f);
    set(kStE2, 0.5f);
    set(kZero, 0.05f);
    for (const auto& [p, v] : std::vector<std::pair<parameter_ref, float>>{
             {kScale, 2.0f}, {kU, 1e-4f}, {kV, 1e-3f}, {kW, 0.01f}, {kEta0, 0.3f},
             {kX, 0.005f}, {kY, 0.05f}}) {
      set(p, v);
    }
    // For a = 4, d is 2, 1.789 and 1.633. With StE1 71, StE2 0.5 and Zero 0.05, the peaks fall
    // near 35.68, 39.9 and 43.71. The last argument is stored as reflection_peak[r][2].
    add_reflection(2, 0, 0, 100.0f, 4.0f);
    add_reflection(2, 1, 0, 60.0f, 5.0f);
    add_reflection(2, 1, 1, 80.0f, 6.0f);
  }
};

TEST(EnergyCalculation, PositionIsStE1OverDPlusStE2OverDSquaredPlusZero) {
  platform::testing::ScratchFolder scratch;
  energy_job t(6);
  t.set_points(35.6f, 0.1f, 1);
  const float y = t.calc_point(1);
  const reflection_table& table = t.job->reflections[1];
  // reflection_peak[r][1] holds StE1/d alone, here 71/2, without the Zero and StE2 terms; the
  // overlap slot keeps the same value.
  EXPECT_FLOAT_EQ(table.reflection_peak[0][1], 35.5f);  // StE1/d, d = 2
  EXPECT_FLOAT_EQ(t.job->overlap_store[overlap_slot_index(1)].tan_theta, 35.5f);
  double expected = 0.0;
  for (int r = 0; r < 3; ++r) {
    // This recovers 1/d from the stored StE1/d, for example 35.5 / 71 = 0.5 for 200.
    const double s = table.reflection_peak[r][1] / 71.0;  // 1/d
    const double e = 0.05 + 71.0 * s + 0.5 * s * s;
    // The width is H^2 = U (StE1/d)^2 + V StE1/d + W. For 200 that gives 1e-4 * 1260.25 + 0.0355 +
    // 0.01, so H is about 0.414.
    const double h = std::sqrt(1e-4 * 71.0 * 71.0 * s * s + 1e-3 * 71.0 * s + 0.01);
    EXPECT_NEAR(table.reflection_peak[r][0], h, 1e-6);
    // eta grows linearly in StE1/d with slope X: 0.3 + 0.005 * 35.5 for 200.
    const double eta = 0.3 + 0.005 * 71.0 * s;
    const double x = (35.6 - e) * (35.6 - e) / (h * h);
    // Each reflection adds shape / H times its stored factor, the scale 2 and its F^2.
    expected += eval_pseudo_voigt(eta, x) / h * table.reflection_peak[r][2] * 2.0 *
                table.reflection_f2[r];
  }
  EXPECT_GT(expected, 1.0);
  EXPECT_NEAR(y, expected, 1e-5 * expected);
}

// A central difference. It uses set() so StE1 and StE2 also move Dtt1 and Dtt2, and calc_point
// recomputes the reflections so the shift takes effect. The stored value is put back afterwards.
double finite_difference(dispersive_job& t, const parameter_ref& p, int point, double step) {
  const float v = t.value(p);
  t.set(p, v + static_cast<float>(step));
  const double up = t.calc_point(point);
  t.set(p, v - static_cast<float>(step));
  const double down = t.calc_point(point);
  t.set(p, v);
  return (up - down) / (2.0 * step);
}

struct derivative_case {
  int code;
  std::vector<parameter_ref> parameters;
  std::vector<double> steps;
};

// Code 6 refines eta0 and X, and code 8 refines X and Y. Each step is matched to its parameter's
// size, and the tolerance is 2% of the difference plus 1e-3.
TEST(EnergyCalculation, EveryDerivativeMatchesFiniteDifferences) {
  const derivative_case cases[] = {
      {6,
       {kScale, kBov, kU, kV, kW, kIG, kEta0, kX, kA11, kZero, kStE1, kStE2},
       {1e-3, 1e-2, 1e-6, 1e-5, 1e-4, 1e-4, 1e-3, 1e-4, 1e-6, 1e-3, 1e-2, 1e-2}},
      {8,
       {kScale, kBov, kU, kV, kW, kIG, kX, kY, kA11, kZero, kStE1, kStE2},
       {1e-3, 1e-2, 1e-6, 1e-5, 1e-4, 1e-4, 1e-4, 1e-3, 1e-6, 1e-3, 1e-2, 1e-2}}};
  for (const derivative_case& c : cases) {
    platform::testing::ScratchFolder scratch;
    energy_job t(c.code);
    t.set(kBov, 0.5f);
    // The points run from 35.0 to 36.05, so they cross the 200 peak at about 35.68.
    t.set_points(35.0f, 0.15f, 8);  // across 200
    t.refine(c.parameters);
    // The analytic derivatives are copied first, because each calc_point inside finite_difference
    // overwrites derivative_vector.
    for (int point : {2, 4, 5, 7}) {
      EXPECT_GT(t.calc_point(point), 0.01f);
      std::vector<double> analytic;
      for (std::size_t i = 0; i < c.parameters.size(); ++i) {
        analytic.push_back(t.job->derivative_vector[static_cast<int>(i) + 1]);
      }
      for (std::size_t i = 0; i < c.parameters.size(); ++i) {
        const double fd = finite_difference(t, c.parameters[i], point, c.steps[i]);
        EXPECT_NEAR(analytic[i], fd, 0.02 * std::fabs(fd) + 1e-3)
            << "code " << c.code << " " << c.parameters[i].name << " at point " << point;
      }
    }
  }
}

// With contribution 0 nothing is computed for the phase, so the point is 0 and reflection 1's
// position and width keep their zeros.
TEST(EnergyCalculation, NonContributingPhaseLeavesItsReflectionsAlone) {
  platform::testing::ScratchFolder scratch;
  energy_job t(6);
  t.job->phase_pattern_control[1].contribution[1] = 0;
  t.set_points(35.5f, 0.1f, 1);
  EXPECT_EQ(t.calc_point(1), 0.0f);
  EXPECT_EQ(t.job->reflections[1].reflection_peak[0][1], 0.0f);
  EXPECT_EQ(t.job->reflections[1].reflection_hwg[0], 0.0f);
}

// With U, V, X and Y at 0, H^2 = W = 0.01, so H is 0.1. The Lorentzian width is exactly 0 and eta
// is held at 1e-6.
TEST(EnergyCalculation, ThompsonCoxHastingsWithoutLorentzianWidthIsGaussian) {
  platform::testing::ScratchFolder scratch;
  energy_job t(8);
  t.set(kX, 0.0f);
  t.set(kY, 0.0f);
  t.set(kU, 0.0f);
  t.set(kV, 0.0f);
  t.set_points(35.5f, 0.1f, 1);
  t.calc_point(1);
  const reflection_table& table = t.job->reflections[1];
  EXPECT_EQ(table.reflection_hwl[0], 0.0f);
  EXPECT_FLOAT_EQ(table.reflection_eta[0], 1e-6f);
  EXPECT_FLOAT_EQ(table.reflection_peak[0][0], std::sqrt(0.01f));  // H = HG = sqrt(W)
}

// W = -1 gives H^2 = 0.126 + 0.0355 - 1 = -0.84 for reflection 200, so the reflection routine
// throws FatalStop. The unit is closed before the listing is read, so its last line holds the
// message.
TEST(EnergyCalculation, NonPositiveSquaredWidthStops) {
  platform::testing::ScratchFolder scratch;
  energy_job t(6);
  t.set(kW, -1.0f);
  t.set_points(35.5f, 0.1f, 1);
  try {
    calc_reflection_energy(*t.job, 1, 1);
    ADD_FAILURE() << "no stop";
  } catch (const platform::FatalStop& stop) {
    EXPECT_NE(std::string(stop.what()).find("Square of FWHM <0"), std::string::npos);
  }
  t.job->units.close(listing_unit);
  const auto lines = testing::file_lines("disp.out");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), " => Square of FWHM <0 at position   35.500 for phase no.    1");
}

TEST(EnergyCalculation, MagneticPhaseHasTheStructureFactorOfAConstantWavelengthPattern) {
  // One moment of 2 Bohr magnetons along a at the origin of P1 (form factor 1): the moment is
  // perpendicular to Q of 001, so the magnetic F^2 = (2 p)^2 in the energy pattern as in a 2theta
  // pattern, for the magnetic, conical and nuclear plus magnetic kinds.
  platform::testing::ScratchFolder scratch;
  energy_job t(6);
  refinement_job& j = *t.job;
  // Reflection 4 (index 3) is 001 with zero stored F^2. The loop fills its magnetic structure
  // factor.
  t.add_reflection(0, 0, 1, 0.0f, 1.0f);
  for (int kind : {1, 5, 10}) {
    SCOPED_TRACE(kind);
    // Pattern 2 is a constant-wavelength pattern (Uni 0, lambda 1.5), computed next to the energy
    // pattern for comparison.
    j.run_control.pattern_count = 2;
    j.phase_control[1].Jbt = kind;
    j.phase_control[1].Nat = 1;
    j.phase_control[1].MagMat = 1;
    phase_symmetry& symmetry = j.phase_symmetry[1];
    symmetry.Nsym = 1;
    symmetry.Cen = 1;
    symmetry.MagMat = 1;
    symmetry.operator_rotation_index[0] = 1;
    symmetry.magnetic_rotation_index[0][0] = 1;
    j.atom_parameters[1][kSlotOcc] = 1.0f;
    j.atom_parameters[1][kSlotMomentReal] = 2.0f;
    j.atom_attributes[1][attribute_N_t] = 1;
    j.atom_attributes[1][attribute_Mag] = 1;
    pattern_control_record& cw = j.pattern_control[2];
    cw.Uni = 0;
    cw.lambda1 = 1.5f;
    j.phase_pattern_control[1].contribution[2] = 1;
    j.phase_pattern_control[1].Npr[2] = 6;
    for (int p = 1; p <= 2; ++p) {
      j.atom_pattern_scattering[1][p] = {1, 1};
      j.scattering_factors.scattering_species[1][p] = "MFE3";
      j.scattering_factors.table_values[1][p][1] = 1.0f;  // j0 = 1
    }
    // Pattern 2 gets pattern 1's profile slots, cell and reflection table, so both routines work
    // from the same reflection 4.
    for (int slot : {1, 5, 6, 7, 8}) j.profile_parameters[1][slot][2] = j.profile_parameters[1][slot][1];
    j.phase_cell[1][2] = j.phase_cell[1][1];
    j.reflections[2] = j.reflections[1];
    calc_reflection_energy(j, 4, 1);
    calc_reflection_2theta(j, 4, 2);
    // The expected value is (2 p)^2, with p being kMagneticLength.
    const float expected = 4.0f * kMagneticLength * kMagneticLength;
    const reflection_table& energy = j.reflections[1];
    // Nuclear plus magnetic keeps its magnetic share apart.
    EXPECT_NEAR(kind == 10 ? energy.reflection_magnetic_f2[3] : energy.reflection_f2[3], expected,
                1e-4f);
    // The energy pattern's F^2 must equal the constant-wavelength one for every kind.
    EXPECT_FLOAT_EQ(energy.reflection_f2[3], j.reflections[2].reflection_f2[3]);
  }
}

TEST(EnergyCalculation, SimulatedPatternRefinesBackToItsValues) {
  platform::testing::ScratchFolder scratch;
  energy_job t(8);
  t.set_points(33.0f, 0.02f, 600);  // 200, 210 and 211
  // The pattern is simulated from the true values. Observed counts are 20 times ycalc, and the
  // variance is y + 50.
  t.calc_all_points();
  for (int i = 1; i <= 600; ++i) {
    const float y = t.job->points.point_ycalc[1][i] * 20.0f;
    t.job->points.point_yobs[1][i] = y;
    t.job->points.point_variance[1][i] = y + 50.0f;
  }
  const std::vector<parameter_ref> ps = {kScale, kA11, kZero, kU, kW, kY};
  std::vector<float> truth;
  for (const auto& p : ps) truth.push_back(t.value(p));
  // Scaling the counts by 20 makes the true scale 2 * 20 = 40, while the refinement starts from
  // 36.
  truth[0] *= 20.0f;
  t.set(kScale, 36.0f);
  t.set(kA11, t.value(kA11) * 1.0005f);
  t.set(kZero, 0.0f);
  t.set(kU, 1.5e-4f);
  t.set(kW, 0.015f);
  t.set(kY, 0.03f);
  // The numbers follow ps, the same list run_cycles applies its shifts by.
  t.refine(ps);
  // Twelve cycles must end with stop flag 0 and each value within its tolerance of the truth.
  EXPECT_EQ(testing::run_cycles(t, ps, 12), 0);
  const std::vector<float> tolerance = {1e-3f, 1e-7f, 1e-4f, 1e-7f, 1e-5f, 1e-4f};
  for (std::size_t i = 0; i < ps.size(); ++i) {
    EXPECT_NEAR(t.value(ps[i]), truth[i], tolerance[i]) << ps[i].name;
  }
}

}  // namespace
}  // namespace refine::engine
