// Tests of the object form factors: known amplitudes and limits, symmetry of axial objects,
// derivatives against finite differences, the listing block and the refusals.
#include "refine/crystal/object_form_factors.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fatal.h"

namespace {

// Used to turn indices into the scattering vector, Q = 2 pi |H| / 10 in the 10 A cubic cell, and
// to build the expected volumes.
constexpr double kPi = 3.14159265358979323846;

// One object atom in a cubic cell of edge 10 A; the object's code is species slot 1.
struct object_fixture {
  // A single record; Refusals grows it to 101 records to go past the object limit.
  std::vector<refine::crystal::atom_record> atoms{1};
  refine::crystal::species_tables species;
  refine::crystal::form_factor_objects objects;
  // The diagonal 0.1 matrix is the inverse Cartesian matrix of a cubic cell with 10 A edges.
  refine::records::matrix3 inverse_cartesian{{0.1f, 0, 0, 0, 0.1f, 0, 0, 0, 0.1f}};
  std::ostringstream listing, screen;
  // Declared last because it is built from references to the members above, and members are
  // initialised in declaration order.
  refine::crystal::object_form_factor_context context{objects, atoms, species, inverse_cartesian,
                                                      1,       true,  listing, screen};

  // The object's code goes into the first species entry, and each listed parameter is set by its
  // 1-based slot number.
  object_fixture(const char* code, std::initializer_list<std::pair<int, float>> slots) {
    species.scattering_species[0] = code;
    for (const auto& [slot, value] : slots) param(slot) = value;
    // Slots 19 to 31, which the tests vary and whose derivatives they read, each get a parameter
    // number equal to the slot itself.
    for (int j = 19; j <= 31; ++j) atoms[0].parameter_numbers[j - 1] = j;
  }
  // Slots are 1-based, as in the test tables, so slot 19 is parameters[18].
  float& param(int slot) { return atoms[0].parameters[slot - 1]; }
  // F at H (reflection of the cubic cell), in a fresh cycle so that changed parameters count.
  float amplitude(const std::array<float, 3>& h, refine::crystal::atom_slot_values* d = nullptr) {
    // The cycle is advanced first; SetUpOncePerCycle shows that within one cycle a changed
    // parameter does not reach the amplitude.
    ++context.cycle;
    // (sin theta / lambda)^2 = (|H| / 20)^2 for a 10 A cube, since d = 10 / |H|; for example, H =
    // (1, 0, 0) gives 0.0025.
    const float s2 = (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / 400.0f;
    refine::crystal::atom_slot_values local{};
    // fim starts at 1 so that the check below proves the call writes an imaginary part of exactly
    // zero.
    float f = 0.0f, fim = 1.0f;
    // Derivatives go into the caller's array when one is given, otherwise into a local that is
    // discarded.
    refine::crystal::calc_object_form_factor(context, -1, 1, s2, h, f, fim, d ? *d : local);
    EXPECT_EQ(fim, 0.0f);
    return f;
  }
};

// j0 is even and j1 odd, so the reference evaluates the library at |x| and restores the sign of j1
// for negative x.
TEST(ObjectFormFactor, BesselFunctionsMatchTheLibrary) {
  for (double x : {0.0, 0.3, 1.7, 4.2, 7.9, 8.1, 15.5, 40.0, -2.5, -11.0}) {
    const double j0 = std::cyl_bessel_j(0.0, std::abs(x));
    const double j1 = (x < 0 ? -1 : 1) * std::cyl_bessel_j(1.0, std::abs(x));
    EXPECT_NEAR(refine::crystal::calc_bessel_j0(static_cast<float>(x)), j0, 2e-7) << x;
    EXPECT_NEAR(refine::crystal::calc_bessel_j1(static_cast<float>(x)), j1, 2e-7) << x;
  }
}

// The amplitude of an ellipsoid of revolution: G(x) = 3 (sin x - x cos x) / x^3 at
// x = Q R sqrt(sin^2 theta + e^2 cos^2 theta), 1 at x = 0 (a sphere for e = 1, the polar radius
// e R along theta = 0), and its derivatives against central differences.
TEST(ObjectFormFactor, EllipsoidOfRevolutionAmplitude) {
  // The closed form divides by zero at x = 0, so that case is checked directly as exactly 1.
  auto g_of = [](double x) { return 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x); };
  float g = 0;
  std::array<float, 3> d{};
  // With e = 1 the angle drops out and x = Q R = 1.2 * 2 = 2.4; false leaves the derivative array
  // untouched at zero.
  refine::crystal::calc_sphere_amplitude(2.0f, 1.2f, 1.0f, 0.7f, g, d, false);
  EXPECT_NEAR(g, g_of(2.4), 1e-6);
  EXPECT_EQ(d, (std::array<float, 3>{}));
  // At theta = 0 only the e^2 term remains, so x = Q R e = 1.2 * 2 * 0.5 = 1.2.
  refine::crystal::calc_sphere_amplitude(2.0f, 1.2f, 0.5f, 0.0f, g, d, false);
  EXPECT_NEAR(g, g_of(1.2), 1e-6) << "along the polar axis";
  // Q = 0 gives x = 0: the amplitude is exactly 1 and every derivative is zero even though
  // derivatives are requested.
  refine::crystal::calc_sphere_amplitude(2.0f, 0.0f, 0.5f, 0.3f, g, d, true);
  EXPECT_EQ(g, 1.0f);
  EXPECT_EQ(d, (std::array<float, 3>{}));

  const float r = 3.0f, q = 0.9f, e = 1.6f, theta = 0.8f;
  refine::crystal::calc_sphere_amplitude(r, q, e, theta, g, d, true);
  const float s = std::sqrt(std::sin(theta) * std::sin(theta) + e * e * std::cos(theta) * std::cos(theta));
  EXPECT_NEAR(g, g_of(q * r * s), 1e-6);
  const double h = 1e-3;
  auto at = [&](float qq, float ee, float tt) {
    float value = 0;
    std::array<float, 3> unused{};
    refine::crystal::calc_sphere_amplitude(r, qq, ee, tt, value, unused, false);
    return static_cast<double>(value);
  };
  // Central differences in Q, e and theta, with step 1e-3, are compared with d[0], d[1] and d[2]
  // in that order.
  const float hf = static_cast<float>(h);
  EXPECT_NEAR(d[0], (at(q + hf, e, theta) - at(q - hf, e, theta)) / (2 * h), 2e-3);
  EXPECT_NEAR(d[1], (at(q, e + hf, theta) - at(q, e - hf, theta)) / (2 * h), 2e-3);
  EXPECT_NEAR(d[2], (at(q, e, theta + hf) - at(q, e, theta - hf)) / (2 * h), 2e-3);
}

TEST(ObjectFormFactor, Spheres) {
  // Q R = 2.513 with R = 2: |H| = Q d-ish; choose H along a so that Q = 2 pi |H| / 10.
  const float h = static_cast<float>(2.513 / 2.0 * 10.0 / (2.0 * kPi));
  // Slot 20 is the amplitude's value as H tends to 0; 0.7431 is what slot 21 = 1 gives at Q R =
  // 2.513.
  object_fixture sphere("SPHE", {{19, 2.0f}, {20, 1.5f}, {21, 1.0f}});
  EXPECT_NEAR(sphere.amplitude({h, 0, 0}), 0.7431, 1e-4);
  // With slot 21 set to 3, the amplitude at the same H is exactly 1.
  sphere.param(21) = 3.0f;
  EXPECT_EQ(sphere.amplitude({h, 0, 0}), 1.0f);
  sphere.param(21) = 2.0f;
  EXPECT_NEAR(sphere.amplitude({1e-4f, 0, 0}), 1.5, 1e-5);  // G2 tends to 1
  object_fixture shell("SPHS", {{19, 2.0f}, {20, 1.5f}});
  // The shell's amplitude is slot 20 times sin(QR)/(QR) at the same Q R = 2.513.
  EXPECT_NEAR(shell.amplitude({h, 0, 0}), 1.5 * std::sin(2.513) / 2.513, 1e-5);
}

TEST(ObjectFormFactor, CylinderLimits) {
  object_fixture cyl("CYLI", {{19, 1.0f}, {20, 2.0f}, {21, 3.0f}, {29, 0.5f}, {30, 2.0f}});
  // With all angles zero, H = (0, 0, 1) lies along the cylinder axis, and the amplitude is exactly
  // 0.
  EXPECT_EQ(cyl.amplitude({0, 0, 1}), 0.0f);  // q along the axis
  // Near H = 0 the amplitude tends to pi * 3 * (0.5 * 1^2 + 2 * 2^2) = pi * 3 * 8.5, about 80.1.
  EXPECT_NEAR(cyl.amplitude({1e-3f, 0, 1e-3f}) / (kPi * 3.0 * (0.5 * 1.0 + 2.0 * 4.0)), 1.0, 1e-3);
  // With slot 19 at zero, slot 29 no longer affects the amplitude, and every derivative written
  // into d by that call is expected to be zero.
  cyl.param(19) = 0.0f;
  refine::crystal::atom_slot_values d{};
  const float outer = cyl.amplitude({0.5f, 0.3f, 0.7f}, &d);
  cyl.param(29) = 0.0f;
  EXPECT_FLOAT_EQ(cyl.amplitude({0.5f, 0.3f, 0.7f}), outer);
  for (float v : d) EXPECT_EQ(v, 0.0f);
}

TEST(ObjectFormFactor, BoxLimits) {
  object_fixture box("PARA", {{19, 1.0f}, {20, 1.5f}, {21, 2.0f}, {29, 0.5f}, {30, 3.0f}});
  box.param(26) = 0.3f;
  box.param(27) = 0.4f;
  const float one_box = box.amplitude({0.3f, 0.2f, 0.4f});
  EXPECT_NE(one_box, 0.0f);
  // Moving slot 29 from 0.5 to 1 shows that the amplitude is slot 29 times B plus slot 30 times 1,
  // so subtracting 3 leaves B.
  box.param(29) = 1.0f;
  const float b1 = box.amplitude({0.3f, 0.2f, 0.4f}) - 3.0f;  // the empty box counts 1
  EXPECT_NEAR(one_box, 0.5f * b1 + 3.0f, 1e-5);
  box.param(26) = box.param(27) = 0.0f;
  // With the angles zero and H along c, the box term is exactly 1, so the total is 1 + 3.
  EXPECT_FLOAT_EQ(box.amplitude({0, 0, 1}), 1.0f + 3.0f);  // q along an object axis
  box.param(22) = 0.5f, box.param(23) = 0.5f, box.param(24) = 0.5f;
  box.param(26) = 0.3f;
  box.param(27) = 0.4f;
  // Near H = 0 each box tends to 8 times its three slot values: 1 * 8 * 1 * 1.5 * 2 = 24, plus 3 *
  // 8 * 0.5^3 = 3, about 27.
  EXPECT_NEAR(box.amplitude({0.01f, 0.01f, 0.01f}), 1.0 * 8 * 3.0 + 3.0 * 8 * 0.125, 0.05);
}

TEST(ObjectFormFactor, EllipsoidAtZeroIsSumOfVolumes) {
  object_fixture elli("ELLI", {{19, 1.0f}, {20, 2.0f}, {21, 3.0f}, {22, 1.5f}, {29, 1.0f},
                               {30, -0.5f}, {31, 0.25f}});
  const double v = 4.0 * kPi / 3.0 * 1.5;
  // The volumes weighted by slots 29 to 31 scale with the cubes of slots 19 to 21, giving v * (1 -
  // 4 + 6.75) = 3.75 v.
  EXPECT_NEAR(elli.amplitude({0, 0, 0}), v * (1.0 - 0.5 * 8.0 + 0.25 * 27.0), 1e-3);
}

TEST(ObjectFormFactor, AxialObjectsIgnoreChi) {
  for (const char* code : {"CYLI", "ELLI"}) {
    object_fixture o(code, {{19, 1.0f}, {20, 2.0f}, {21, 3.0f}, {22, 1.2f}, {26, 0.4f},
                            {27, 0.7f}, {29, 1.0f}, {30, 0.5f}, {31, 0.2f}});
    refine::crystal::atom_slot_values d{};
    const float f0 = o.amplitude({0.4f, 0.3f, 0.2f}, &d);
    // Slot 28 acts as the angle chi of these objects: its derivative d[27] vanishes, and changing
    // it moves F by no more than 1e-5 relative.
    EXPECT_NEAR(d[27], 0.0f, 1e-5) << code;
    o.param(28) = 1.1f;
    EXPECT_NEAR(o.amplitude({0.4f, 0.3f, 0.2f}), f0, 1e-5 * std::abs(f0)) << code;
  }
}

TEST(ObjectFormFactor, DerivativesMatchFiniteDifferences) {
  const std::array<float, 3> h{0.45f, -0.3f, 0.25f};
  const struct {
    const char* code;
    std::initializer_list<std::pair<int, float>> slots;
    std::vector<int> checked;
  } cases[] = {
      {"SPHS", {{19, 3.0f}, {20, 1.5f}}, {19, 20}},
      {"SPHE", {{19, 3.0f}, {20, 1.5f}, {21, 1.0f}}, {19, 20}},
      {"SPHE", {{19, 3.0f}, {20, 1.5f}, {21, 2.0f}}, {19, 20}},
      {"CYLI",
       {{19, 1.0f}, {20, 2.0f}, {21, 3.0f}, {26, 0.4f}, {27, 0.7f}, {28, 0.2f}, {29, 1.0f}, {30, 0.5f}},
       {19, 20, 21, 26, 27, 28, 29, 30}},
      {"PARA",
       {{19, 1.0f}, {20, 1.5f}, {21, 2.0f}, {22, 0.7f}, {23, 0.8f}, {24, 0.9f}, {26, 0.4f},
        {27, 0.7f}, {28, 0.2f}, {29, 1.0f}, {30, 0.5f}},
       {19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30}},
      {"ELLI",
       {{19, 1.0f}, {20, 2.0f}, {21, 3.0f}, {22, 1.3f}, {26, 0.4f}, {27, 0.7f}, {28, 0.2f},
        {29, 1.0f}, {30, 0.5f}, {31, 0.2f}},
       {19, 20, 21, 22, 26, 27, 28, 29, 30, 31}},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh fixture, so slots set by an earlier case cannot leak into a later
    // one.
    object_fixture o(c.code, c.slots);
    refine::crystal::atom_slot_values d{};
    const float f = o.amplitude(h, &d);
    for (int slot : c.checked) {
      const float step = 1e-3f;
      const float keep = o.param(slot);
      o.param(slot) = keep + step;
      const float up = o.amplitude(h);
      o.param(slot) = keep - step;
      const float down = o.amplitude(h);
      // The slot is restored before the next one is varied, so each difference changes only one
      // parameter.
      o.param(slot) = keep;
      const double numeric = (up - down) / (2.0 * step);
      // The tolerance scales with the sizes of F and of the difference, and a small absolute term
      // covers float rounding of up minus down.
      EXPECT_NEAR(d[slot - 1], numeric, 2e-3 * (std::abs(f) + std::abs(numeric)) + 1e-4)
          << c.code << " slot " << slot;
    }
  }
}

TEST(ObjectFormFactor, ListingBlockAndAngleReduction) {
  object_fixture cyl("CYLI", {{19, 1.0f}, {20, 2.0f}, {21, 3.0f}, {26, 4.0f}, {29, 1.0f}, {30, 0.5f}});
  cyl.atoms[0].parameters[0] = 0.25f;
  cyl.amplitude({0.3f, 0.2f, 0.1f});
  // Slot 26 (Phi) is rewritten by 2 pi: 4 - 6.283 = -2.283, the value the listing shows.
  EXPECT_NEAR(cyl.param(26), 4.0 - 2.0 * kPi, 1e-6);
  const std::string text = cyl.listing.str();
  EXPECT_NE(text.find("                                 Form factor option\n"), std::string::npos);
  EXPECT_NE(text.find("\n ==> CYLI     0.25000 0.00000 0.00000\n"
                      "       Rint.=  1.000   Rext.=  2.000   Height=  3.000\n"
                      "       Th.= 0.000   Phi=-2.283   Chi= 0.000\n"
                      "       D.Sh1=   1.000   D.sh2=   0.500\n"),
            std::string::npos)
      << text;
}

TEST(ObjectFormFactor, SetUpOncePerCycle) {
  object_fixture cyl("CYLI", {{19, 1.0f}, {20, 2.0f}, {21, 3.0f}, {29, 1.0f}, {30, 0.5f}});
  refine::crystal::atom_slot_values d{};
  float f = 0, fim = 0;
  // A direct call leaves the cycle unchanged, so the second call below runs in the same cycle.
  refine::crystal::calc_object_form_factor(cyl.context, -1, 1, 0.01f, {0.3f, 0.2f, 0.1f}, f, fim,
                                           d);
  cyl.param(21) = 5.0f;  // a shift reaches the amplitude only in the next cycle
  float same = 0;
  refine::crystal::calc_object_form_factor(cyl.context, -1, 1, 0.01f, {0.3f, 0.2f, 0.1f}, same, fim,
                                           d);
  EXPECT_EQ(same, f);
  // amplitude() advances the cycle, so the shifted slot 21 now changes F.
  EXPECT_NE(cyl.amplitude({0.3f, 0.2f, 0.1f}), f);
}

TEST(ObjectFormFactor, Refusals) {
  object_fixture many("CYLI", {{19, 1.0f}});
  many.atoms.resize(101);
  refine::crystal::atom_slot_values d{};
  float f = 0, fim = 0;
  // 101 objects exceed the maximum of 100 shown on the screen stream, and the call throws
  // FatalStop.
  EXPECT_THROW(
      refine::crystal::calc_object_form_factor(many.context, -1, 101, 0.01f, {1, 0, 0}, f, fim, d),
      platform::FatalStop);
  EXPECT_NE(many.screen.str().find(" => Number of objects greater than the maximum:100"),
            std::string::npos) << many.screen.str();
  object_fixture torus("TORE", {{19, 1.0f}});
  // "TORE" is not among the object codes exercised above, and asking for its amplitude stops the
  // run.
  EXPECT_THROW(torus.amplitude({1, 0, 0}), platform::FatalStop);
}

}  // namespace
