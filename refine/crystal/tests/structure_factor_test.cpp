// Tests of the nuclear and X-ray structure factor: known structures (Pm-3m, CsCl, NaCl,
// silicon), derivatives against finite differences, operator ranges, phase angles and tables.
#include "refine/crystal/structure_factor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "refine/crystal/phase_symmetry.h"
#include "refine/crystal/scattering_factors.h"

namespace {

// A phase set up from its space-group symbol, as the control-file reader sets it up.
struct phase_from_symbol {
  // Parsing, generator decoding and phase setup run in the reader's order; decode_generators and
  // setup_phase_symmetry work on what the parse leaves in work. The empty line cursor gives setup
  // no control-file lines to read.
  refine::records::symmetry_work work;
  refine::records::space_group_parse parse;
  refine::records::phase_symmetry symmetry;

  explicit phase_from_symbol(const char* symbol) {
    std::ostringstream listing, window;
    refine::crystal::phase_symmetry_input input;
    input.symbol = symbol;
    refine::crystal::parse_space_group_symbol(work, input.symbol, 0, listing, window);
    refine::crystal::decode_generators(work);
    common::line_cursor no_lines;
    refine::crystal::control_file_lines lines{no_lines, "job.pcr", 0};
    refine::crystal::setup_phase_symmetry(work, parse, symmetry, input, lines,
                                          {listing, window, nullptr});
  }
  // Cen times the number of centring translations: the factor between the amplitude over the
  // listed operators and over the whole group.
  float amplitude_factor() const {
    return static_cast<float>(symmetry.Cen * symmetry.centring_count);
  }
  float general_multiplicity() const { return static_cast<float>(work.general_multiplicity); }
};

// One listed operator x, y, z with the given Cen.
refine::records::phase_symmetry identity_phase(int cen) {
  refine::records::phase_symmetry symmetry;
  symmetry.Nsym = 1;
  symmetry.Cen = cen;
  symmetry.operator_rotation_index[0] = 1;
  return symmetry;
}

// A job of one pattern with the element tables loaded.
struct sf_fixture {
  refine::crystal::element_tables tables;
  refine::crystal::species_tables species;
  std::vector<refine::crystal::atom_record> atoms;
  // Sized to 64 entries, more than the 37 parameters the acentric fixture numbers.
  std::vector<float> derivatives = std::vector<float>(64, 0.0f);
  refine::crystal::form_factor_objects objects;
  refine::records::matrix3 inverse_cartesian{};
  std::ostringstream listing, screen;
  refine::crystal::object_form_factor_context object_context{
      objects, atoms, species, inverse_cartesian, 1, true, listing, screen};
  refine::crystal::structure_factor_context context{atoms, species, derivatives};
  refine::records::reflection_table table;  // reflection 1 is the one computed

  sf_fixture() {
    refine::crystal::init_neutron_scattering_lengths(tables);
    refine::crystal::init_anomalous_dispersion_table(tables);
    refine::crystal::init_xray_ion_table(tables);
    refine::crystal::init_magnetic_form_factor_table(tables);
    // Links the structure-factor context to the object context, so the object atoms' form factors
    // can be computed.
    context.objects = &object_context;
  }
  // emplace_back may move existing elements, so the returned reference is good only until the next
  // add_atom. Slot constants are 1-based, hence kSlotOcc - 1.
  refine::crystal::atom_record& add_atom(const char* type, std::array<float, 3> xyz, float occ) {
    refine::crystal::atom_record& a = atoms.emplace_back();
    a.type = std::string(type);
    for (int i = 0; i < 3; ++i) a.parameters[i] = xyz[i];
    a.parameters[refine::crystal::kSlotOcc - 1] = occ;
    return a;
  }
  // Looks up the species of all atoms: radiation 0 X-rays (no anomalous terms unless an anode
  // is given), 1 neutrons.
  void look_up(int radiation, int anode = 6) {
    refine::crystal::phase_atoms_in_pattern phase;
    phase.n_atoms = static_cast<int>(atoms.size());
    refine::crystal::list_scattering_coefficients(tables, species, atoms, phase, 0, anode,
                                                  radiation, listing, screen);
  }
  float f2(const refine::records::phase_symmetry& symmetry, std::array<float, 3> hkl, float a) {
    const refine::crystal::structure_factor_phase phase{symmetry, static_cast<int>(atoms.size()),
                                                        0};
    // For a cubic cell of edge a, s2 is (sin θ/λ)^2 = (h² + k² + l²)/(4a²). For example, hkl 100
    // with a = 5 gives 1/100.
    const float s2 = (hkl[0] * hkl[0] + hkl[1] * hkl[1] + hkl[2] * hkl[2]) / (4.0f * a * a);
    return refine::crystal::calc_structure_factor(context, phase, table, 1, hkl, s2);
  }
  // The signed amplitude of a centric phase over the whole group.
  float signed_amplitude(const phase_from_symbol& g, std::array<float, 3> hkl, float a) {
    // For a centric phase, reflection_iobs[0] holds the real amplitude over the listed operators,
    // and its square must match the returned F². Scaling by amplitude_factor gives the whole-group
    // amplitude.
    const float value = f2(g.symmetry, hkl, a);
    const float real_part = table.reflection_iobs[0];
    EXPECT_NEAR(real_part * real_part, value, 1e-4f * (1.0f + value));
    return real_part * g.amplitude_factor();
  }
  float form_factor(const char* symbol, std::array<float, 3> hkl, float a) const {
    // find_symbol_row returns a 1-based row.
    const int row = refine::crystal::find_symbol_row(tables.xray_symbols, symbol);
    const float s2 = (hkl[0] * hkl[0] + hkl[1] * hkl[1] + hkl[2] * hkl[2]) / (4.0f * a * a);
    return refine::crystal::xray_form_factor(tables.xray_coefficients[row - 1].data(), s2);
  }
};

TEST(StructureFactorKnownAnswers, OneAtomAtTheOriginOfPm3m) {
  const phase_from_symbol pm3m("P m 3 m");
  sf_fixture f;
  // Occupancy 1/general multiplicity counts the atom at the origin once over all positions, so the
  // amplitude is f(Fe) itself at every hkl.
  f.add_atom("Fe", {0, 0, 0}, 1.0f / pm3m.general_multiplicity());
  f.look_up(0);
  for (std::array<float, 3> hkl : {std::array<float, 3>{1, 0, 0}, {1, 1, 0}, {1, 2, 3}})
    EXPECT_NEAR(f.signed_amplitude(pm3m, hkl, 4.0f), f.form_factor("fe", hkl, 4.0f), 1e-4);
}

TEST(StructureFactorKnownAnswers, CsClAndNaCl) {
  const phase_from_symbol pm3m("P m 3 m"), fm3m("F m 3 m");
  // F = n (f(cation) + sign f(anion)), ions at (0,0,0) and (1/2,1/2,1/2).
  const struct {
    const phase_from_symbol& group;
    const char *cation, *anion;
    float a;
    std::array<float, 3> hkl;
    float n, sign;
  } cases[] = {
      {pm3m, "cs+1", "cl-1", 4.123f, {1, 0, 0}, 1, -1}, {pm3m, "cs+1", "cl-1", 4.123f, {1, 1, 0}, 1, 1},
      {fm3m, "na+1", "cl-1", 5.6402f, {1, 1, 1}, 4, -1}, {fm3m, "na+1", "cl-1", 5.6402f, {2, 0, 0}, 4, 1},
  };
  for (const auto& c : cases) {
    sf_fixture f;
    // Occupancy centring_count/general multiplicity puts one ion at each lattice point. n is then
    // 1 for P and 4 for F, and the sign is -1 where h + k + l is odd.
    const float occ = static_cast<float>(c.group.symmetry.centring_count) / c.group.general_multiplicity();
    f.add_atom(c.cation, {0, 0, 0}, occ);
    f.add_atom(c.anion, {0.5f, 0.5f, 0.5f}, occ);
    f.look_up(0);
    const float expected =
        c.n * (f.form_factor(c.cation, c.hkl, c.a) + c.sign * f.form_factor(c.anion, c.hkl, c.a));
    EXPECT_NEAR(f.signed_amplitude(c.group, c.hkl, c.a), expected, 2e-3)
        << c.cation << ' ' << c.hkl[0] << c.hkl[1] << c.hkl[2];
  }
}

TEST(StructureFactorKnownAnswers, Silicon) {
  const phase_from_symbol fd3m("F d 3 m");
  // Cen 2 confirms that the symbol is read with the centre of symmetry at the origin. The atom at
  // 1/8,1/8,1/8 relies on that setting.
  ASSERT_EQ(fd3m.symmetry.Cen, 2) << "origin choice 2: centre of symmetry at the origin";
  const float a = 5.431144f;
  const struct {
    int radiation;
    std::array<float, 3> hkl;
    double modulus, tolerance;
  } cases[] = {
      {1, {1, 1, 1}, 2.347, 0.001}, {1, {2, 2, 0}, 3.319, 0.001}, {1, {2, 0, 0}, 0.0, 1e-5},
      {0, {1, 1, 1}, 59.60, 0.298}, {0, {4, 0, 0}, 60.10, 0.3},   {0, {2, 2, 2}, 0.0, 1e-4},
  };
  for (const auto& c : cases) {
    sf_fixture si;
    si.add_atom(c.radiation == 1 ? "SI" : "Si", {0.125f, 0.125f, 0.125f},
                8.0f / fd3m.general_multiplicity());
    si.look_up(c.radiation);
    EXPECT_NEAR(std::abs(si.signed_amplitude(fd3m, c.hkl, a)), c.modulus, c.tolerance)
        << (c.radiation ? "neutrons " : "X-rays ") << c.hkl[0] << c.hkl[1] << c.hkl[2];
  }
}

// An acentric phase (P2_1 2_1 2_1) with an anomalous scatterer, an anisotropic atom and objects.
struct acentric_fixture : sf_fixture {
  phase_from_symbol group{"P 21 21 21"};
  std::vector<std::pair<int, int>> refined;  // (atom, slot) of parameter n = index + 1

  acentric_fixture() {
    // A diagonal inverse matrix, as for an orthogonal cell with edges 7, 8 and 9.
    inverse_cartesian(0, 0) = 1 / 7.0f;
    inverse_cartesian(1, 1) = 1 / 8.0f;
    inverse_cartesian(2, 2) = 1 / 9.0f;
    auto& fe = add_atom("Fe", {0.11f, 0.23f, 0.37f}, 0.9f);
    fe.parameters[refine::crystal::kSlotBiso - 1] = 0.6f;
    auto& o = add_atom("O", {0.31f, 0.07f, 0.52f}, 1.0f);
    o.attributes[0] = 2;
    const float betas[6] = {0.004f, 0.003f, 0.005f, 0.001f, -0.0007f, 0.0005f};
    for (int k = 0; k < 6; ++k) o.parameters[refine::crystal::kSlotBeta11 - 1 + k] = betas[k];
    auto& sphere = add_atom("SPHE", {0.2f, 0.6f, 0.1f}, 0.5f);
    sphere.attributes[0] = 2;
    // Parameter indices 18 to 20 are slots 19 to 21.
    sphere.parameters[18] = 1.7f, sphere.parameters[19] = 1.5f, sphere.parameters[20] = 1.0f;
    auto& cyl = add_atom("CYLI", {0.7f, 0.4f, 0.8f}, 0.3f);
    cyl.attributes[0] = 2;
    const float cyl_values[][2] = {{19, 1.0f}, {20, 2.0f}, {21, 3.0f}, {26, 0.4f},
                                   {27, 0.7f}, {28, 0.2f}, {29, 1.0f}, {30, 0.5f}};
    for (const auto& [slot, value] : cyl_values) cyl.parameters[static_cast<int>(slot) - 1] = value;
    // Anode 3 gives Fe a nonzero Dfpp, so the acentric case has an anomalous part.
    look_up(0, 3);
    const std::vector<int> common = {1, 2, 3, 4, 5};
    for (int atom = 0; atom < 4; ++atom) {
      std::vector<int> slots = common;
      if (atom == 1) slots.insert(slots.end(), {13, 14, 15, 16, 17, 18});
      if (atom == 2) slots.insert(slots.end(), {19, 20});
      if (atom == 3) slots.insert(slots.end(), {19, 20, 21, 26, 27, 28, 29, 30});
      for (int slot : slots) {
        refined.push_back({atom, slot});
        // Each refined (atom, slot) gets the next parameter number, starting at 1, so
        // derivatives[n] belongs to refined[n].
        atoms[atom].parameter_numbers[slot - 1] = static_cast<int>(refined.size());
        // Every third parameter gets multiplier -0.5 and the rest 2.0, so a wrong sign or a
        // missing scale would show in the comparison.
        atoms[atom].codes[slot - 1] = (refined.size() % 3 == 0) ? -0.5f : 2.0f;
      }
    }
    context.refined_parameters = static_cast<int>(refined.size());
  }
  float evaluate(std::array<float, 3> hkl) {
    // Each evaluation advances the object context's cycle before computing.
    ++object_context.cycle;
    return f2(group.symmetry, hkl, 1.0f);
  }
};

void expect_derivatives_match(acentric_fixture& f, std::array<float, 3> hkl, const char* what) {
  std::fill(f.derivatives.begin(), f.derivatives.end(), 0.0f);
  const float value = f.evaluate(hkl);
  // The analytic derivatives are copied before the finite-difference evaluations run on the same
  // context.
  const std::vector<float> analytic = f.derivatives;
  for (std::size_t n = 0; n < f.refined.size(); ++n) {
    const auto [atom, slot] = f.refined[n];
    float& p = f.atoms[atom].parameters[slot - 1];
    const float keep = p;
    // The six slots 13 to 18 take a smaller step than the others.
    const float step = slot >= 13 && slot <= 18 ? 5e-4f : 2e-3f;
    p = keep + step;
    const float up = f.evaluate(hkl);
    p = keep - step;
    const float down = f.evaluate(hkl);
    p = keep;
    // A central difference times the multiplier codes. For example, a step of 2e-3 with up - down
    // = 0.01 and code 2.0 gives 2 × 0.01 / 0.004 = 5.
    const double numeric = f.atoms[atom].codes[slot - 1] * (up - down) / (2.0 * step);
    // The tolerance has a part relative to the derivative and a part scaled by F² itself.
    EXPECT_NEAR(analytic[n], numeric, 3e-3 * std::abs(numeric) + 3e-4 * value)
        << what << ": atom " << atom + 1 << " slot " << slot;
  }
}

TEST(StructureFactorDerivatives, MatchFiniteDifferencesTimesTheMultiplier) {
  acentric_fixture f;
  ASSERT_NE(f.species.Dfpp[0], 0.0f);  // Fe at Cu K-alpha
  for (std::array<float, 3> hkl : {std::array<float, 3>{1, 2, 3}, {2, -1, 1}, {3, 1, 0}})
    expect_derivatives_match(f, hkl, "plain");
}

TEST(StructureFactorDerivatives, FriedelFlagOnIntegratedSingleCrystalData) {
  acentric_fixture f;
  // irf 4 with jtyp 0 and intensity_data_type 1 sets the Friedel case.
  f.context.irf = 4;
  f.context.jtyp = 0;
  f.context.intensity_data_type = 1;
  expect_derivatives_match(f, {1, 2, 3}, "Friedel");
  // Without the flag Friedel mates scatter alike; with it they differ by 4 (A''B - B''A).
  const float plus = f.evaluate({1, 2, 3}), minus = f.evaluate({-1, -2, -3});
  EXPECT_GT(std::abs(plus - minus), 1e-3f * plus);
  f.context.irf = 0;
  // Clearing irf again makes the Friedel mates agree within 1e-4 of F².
  EXPECT_NEAR(f.evaluate({1, 2, 3}), f.evaluate({-1, -2, -3}), 1e-4f * plus);
}

TEST(StructureFactorDerivatives, UntouchedWithoutRefinementOrInSearchMode) {
  acentric_fixture f;
  // Both zero refined parameters and cry 2 must leave every derivative at zero.
  for (auto [refined, cry] : {std::pair{0, 0}, std::pair{5, 2}}) {
    f.context.refined_parameters = refined;
    f.context.cry = cry;
    std::fill(f.derivatives.begin(), f.derivatives.end(), 0.0f);
    f.evaluate({1, 2, 3});
    for (float d : f.derivatives) EXPECT_EQ(d, 0.0f);
  }
}

TEST(StructureFactorRules, OperatorRangeOfAnAtom) {
  acentric_fixture f;
  f.atoms.resize(1);  // Fe alone
  auto& fe = f.atoms[0];
  // Biso 0 removes the temperature factor, so the expected value needs only the form factor.
  fe.parameters[refine::crystal::kSlotBiso - 1] = 0.0f;
  // The 14/4 is s2 for hkl 123 at a = 1: (1 + 4 + 9)/4 = 3.5.
  const float s = f.species.Dfp[0] +
                  refine::crystal::xray_form_factor(f.species.table_values[0].data(), 14 / 4.0f);
  const std::array<float, 3> hkl{1, 2, 3};
  // Sums exp(2πi h·(R x + t)) over the given 1-based operators. With real f' and f'', the result
  // is occ²(s² + f''²)|Σ|².
  const auto partial_amplitude = [&](std::initializer_list<int> ops) {
    double re = 0, im = 0;
    for (int m : ops) {
      const auto rotation =
          refine::crystal::signed_table_rotation(f.group.symmetry.operator_rotation_index[m - 1]);
      double phase = 0;
      for (int i = 0; i < 3; ++i) {
        double x = f.group.symmetry.operator_translation[m - 1][i];
        for (int j = 0; j < 3; ++j) x += rotation[i][j] * fe.parameters[j];
        phase += hkl[i] * x;
      }
      re += std::cos(2 * M_PI * phase);
      im += std::sin(2 * M_PI * phase);
    }
    const double occ = fe.parameters[refine::crystal::kSlotOcc - 1];
    const double fpp = f.species.Dfpp[0];
    return occ * occ * (s * s + fpp * fpp) * (re * re + im * im);
  };
  const struct {
    int in, fin;
    std::initializer_list<int> visited;
  } cases[] = {{0, 0, {1, 2, 3, 4}}, {3, 4, {1, 3, 4}}, {1, 2, {1, 2}}, {2, 0, {1, 2, 3, 4}}};
  for (const auto& c : cases) {
    fe.attributes[1] = c.in;
    fe.attributes[2] = c.fin;
    EXPECT_NEAR(f.f2(f.group.symmetry, hkl, 1.0f), partial_amplitude(c.visited), 1e-3)
        << c.in << ' ' << c.fin;
  }
  fe.attributes[1] = 4;
  fe.attributes[2] = 3;
  // With attributes[1] = 4 above attributes[2] = 3, the atom contributes nothing.
  EXPECT_EQ(f.f2(f.group.symmetry, hkl, 1.0f), 0.0f);
}

TEST(StructureFactorRules, PartialStructureFactorAndPhaseAngle) {
  sf_fixture f;
  const refine::records::phase_symmetry acentric = identity_phase(1), centric = identity_phase(2);
  f.context.irf = 3;
  f.table.reflection_iobs[0] = 3.0f;
  f.table.reflection_sigma[0] = 4.0f;
  // With no atoms, irf 3 takes the stored 3 and 4 as the partial structure factor: 3² + 4² = 25.
  EXPECT_FLOAT_EQ(f.f2(acentric, {1, 0, 0}, 5.0f), 25.0f);  // no atoms: the partial part
  EXPECT_EQ(f.table.reflection_iobs[0], 3.0f);

  f.context.irf = 0;
  f.context.fou = 1;
  f.add_atom("SI", {0.1f, 0.0f, 0.0f}, 1.0f);
  f.look_up(1);
  f.f2(acentric, {1, 0, 0}, 5.0f);
  // With fou set, the phase angle goes into reflection_file_value. At x = 0.6 it is 2π × 0.6 ≈
  // 3.77, not reduced into -π..π.
  EXPECT_NEAR(f.table.reflection_file_value[0], 2 * M_PI * 0.1, 1e-5);  // phase of b exp(2 pi i h x)
  f.atoms[0].parameters[0] = 0.6f;
  f.f2(acentric, {1, 0, 0}, 5.0f);
  EXPECT_NEAR(f.table.reflection_file_value[0], 2 * M_PI * 0.6, 1e-5);
  f.f2(centric, {1, 0, 0}, 5.0f);  // centric: 0 or pi
  EXPECT_FLOAT_EQ(f.table.reflection_file_value[0], 3.14159274f);
}

TEST(StructureFactorRules, UserTableOfANegativeNscPattern) {
  sf_fixture f;
  f.context.nsc = -1;
  f.species.scattering_species[0] = "usr ";
  f.species.table_length[0] = 2;
  f.species.table_abscissa[0] = {0.0f, 400.0f};
  f.species.table_values[0] = {10.0f, 6.0f};
  f.species.Dfp[0] = 0.5f;
  // Without a lookup, the slot is set directly to the user table in species slot 1.
  f.add_atom("usr", {0, 0, 0}, 1.0f).pattern_scattering[0][0] = 1;
  // 1/d = 0.2: R* = 200, between the two points.
  EXPECT_NEAR(f.f2(identity_phase(2), {1, 0, 0}, 5.0f), 8.5f * 8.5f, 1e-3);
}

}  // namespace
