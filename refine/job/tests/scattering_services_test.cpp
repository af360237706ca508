// The scattering-factor lookup on jobs read from control files: physical X-ray form factors and
// neutron scattering lengths for the atoms' species, structure factors of NaCl against their
// textbook values, declared and fitted species, and the stops of unknown species.
#include "refine/crystal/scattering_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>

#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/testing.h"
#include "refine/crystal/element_tables.h"
#include "refine/crystal/form_factor_fit.h"
#include "refine/crystal/reflection_structure_factor.h"
#include "refine/job/control_file_reader.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::crystal;

namespace {

using platform::FileStatus;

// A one-pattern, one-phase calculated pattern (Job 2 X-rays, 3 neutrons) of a cubic or
// tetragonal phase; `scattering` holds the lines of the Nsc additional scattering factors.
struct job_text {
  int job = 2;
  float lambda = 1.5406f;
  int nsc = 0;
  std::string scattering;
  std::string symbol = "F m 3 m";
  float a = 5.6402f, c = 5.6402f;
  std::string atoms;  // the atom lines, two per atom
  int n_atoms = 2;
};

std::string control_file(const job_text& t) {
  std::ostringstream s;
  s << "COMM scattering test\n"
    << "! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor\n"
    << "   " << t.job << "   5   1   0   0   " << t.nsc << "   0   0   0   0   0   0   0   0   0   0   0\n"
    << "! Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
    << "   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    << "! lambda1 Lambda2 Ratio Bkpos Wdt Cthm muR AsyLim Rpolarz\n"
    << " " << t.lambda << " " << t.lambda << " 0.0 40.0 8.0 0.0 0.0 0.0 0.0\n"
    << "! NCY Eps R_at R_an R_pr R_gl Thmin Step Thmax PSD Sent0\n"
    << " 1 0.1 1.0 1.0 1.0 1.0 5.0 0.05 100.0 0.0 0.0\n"
    << t.scattering << "! Number of refined parameters\n   0\n"
    << "!  Zero    Code    Sycos    Code   Sysin    Code  Lambda     Code MORE\n"
    << "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0\n"
    << "!   Background coefficients/codes\n  100.0 0.0 0.0 0.0 0.0 0.0\n  0 0 0 0 0 0\n"
    << "Phase\n!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More\n"
    << "   " << t.n_atoms << "   0   0 0.0 0.0 0.0   0   0   0   0   0   0.0   0   5   0\n"
    << t.symbol << "\n!Atom Typ X Y Z Biso Occ In Fin N_t\n" << t.atoms
    << "! Scale Shape1 Bov Str1 Str2 Str3 Strain-Model\n 1.0 0.5 0 0 0 0 0\n 0 0 0 0 0 0\n"
    << "! U V W X Y GauSiz LorSiz Size-Model\n 0.01 -0.005 0.003 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    << "! a b c alpha beta gamma\n " << t.a << " " << t.a << " " << t.c << " 90 90 90\n"
    << " 0 0 0 0 0 0\n"
    << "! Pref1 Pref2 Asy1 Asy2 Asy3 Asy4\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n";
  return s.str();
}

// NaCl: Na on 4a, Cl on 4b (occupancy 4/192 of the general position), no thermal motion.
std::string nacl_atoms(const char* na = "NA", const char* cl = "CL") {
  return std::string("Na ") + na + " 0 0 0 0.0 0.0208333 0 0 0\n 0 0 0 0 0\n" + "Cl " + cl +
         " 0.5 0.5 0.5 0.0 0.0208333 0 0 0\n 0 0 0 0 0\n";
}

// Rutile, TiO2 (P 42/m n m).
job_text rutile(int job) {
  job_text t;
  t.job = job;
  t.symbol = "P 42/m n m";
  t.a = 4.5937f;
  t.c = 2.9587f;
  t.atoms = "Ti TI 0 0 0 0.4 0.125 0 0 0\n 0 0 0 0 0\nO  O  0.3048 0.3048 0 0.7 0.25 0 0 0\n"
            " 0 0 0 0 0\n";
  return t;
}

struct job_reading {
  platform::testing::ScratchFolder scratch;
  std::unique_ptr<refinement_job> job = testing::fresh_job_with_window();

  explicit job_reading(const job_text& t) {
    job->job_code = "job";
    job->data_file_names[1] = "job";
    testing::write_text_file("job.pcr", control_file(t));
    job->units.open_or_stop(control_file_unit, "job.pcr", FileStatus::old_file);
    job->units.open_or_stop(listing_unit, "job.out", FileStatus::replace);
    job->units.open_or_stop(summary_unit, "job.sum", FileStatus::replace);
  }
  void read() {
    read_control_file(*job);
    job->units.close_all();
  }
  // The stop text of a reading that must stop.
  std::string stop() {
    try {
      read();
    } catch (const platform::FatalStop& stop) {
      job->units.close_all();
      return stop.what();
    }
    ADD_FAILURE() << "the reading did not stop";
    return "";
  }
  std::vector<std::string> listing() const { return testing::file_lines("job.out"); }
  const std::string& name(int slot) const { return job->scattering_factors.scattering_species[slot][1]; }
  int slot_of_atom(int atom) const { return job->atom_pattern_scattering[atom][1][0]; }
  float f0(int slot, float s2) const {
    float c[9];
    for (int j = 1; j <= 9; ++j) c[j - 1] = job->scattering_factors.table_values[slot][1][j];
    return xray_form_factor(c, s2);
  }
  // |F| of the phase over the whole group for hkl of a cubic cell a.
  float amplitude(std::array<int, 3> hkl, float a) {
    const std::array<float, 3> h{float(hkl[0]), float(hkl[1]), float(hkl[2])};
    const float s2 = (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / (4 * a * a);
    const float f2 = calc_reflection_f2(*job, 1, 1, 1, hkl, h, s2);
    const phase_symmetry& sym = job->phase_symmetry[1];
    return std::sqrt(f2) * static_cast<float>(sym.Cen * sym.centring_count);
  }
};

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ScatteringLookupOnAJob, RutileGetsPhysicalXrayFormFactorsAndNeutronLengths) {
  {
    job_reading r(rutile(2));  // Cu K-alpha: anode 3
    r.read();
    ASSERT_EQ(r.slot_of_atom(1), 1);
    ASSERT_EQ(r.slot_of_atom(2), 2);
    EXPECT_EQ(r.name(1), "ti  ");
    EXPECT_EQ(r.name(2), "o   ");
    EXPECT_EQ(r.job->species_count[1], 2);
    EXPECT_NEAR(r.f0(1, 0), 22.0f, 0.06f);
    EXPECT_NEAR(r.f0(2, 0), 8.0f, 0.06f);
    // Ti absorbs Cu K-alpha: f'' near 1.8 electrons; O hardly (about 0.03).
    EXPECT_NEAR(r.job->scattering_factors.delta_f2[1][1], 1.8f, 0.2f);
    EXPECT_NEAR(r.job->scattering_factors.delta_f2[2][1], 0.03f, 0.03f);
    EXPECT_TRUE(has_line(r.listing(), " => X-ray scattering coeff. (A1,B1,A2,...C,Dfp,Dfpp)"));
  }
  {
    job_reading r(rutile(3));
    r.read();
    EXPECT_EQ(r.name(1), "TI  ");
    EXPECT_EQ(r.name(2), "O   ");
    EXPECT_FLOAT_EQ(r.job->scattering_factors.delta_f1[r.slot_of_atom(1)][1], -0.3438f);
    EXPECT_FLOAT_EQ(r.job->scattering_factors.delta_f1[r.slot_of_atom(2)][1], 0.5803f);
    EXPECT_TRUE(has_line(r.listing(), " TI    -0.3438"));
  }
}

TEST(ScatteringLookupOnAJob, NaClStructureFactorsFromTheJobsOwnSpecies) {
  const float a = 5.6402f;
  {
    // Neutrons: F(200) = 4 (b_Na + b_Cl), F(111) = 4 |b_Na - b_Cl| with the published lengths.
    job_text t;
    t.job = 3;
    t.atoms = nacl_atoms();
    job_reading r(t);
    r.read();
    EXPECT_NEAR(r.amplitude({2, 0, 0}, a), 4 * (0.363f + 0.9577f), 1e-3f);
    EXPECT_NEAR(r.amplitude({1, 1, 1}, a), 4 * (0.9577f - 0.363f), 1e-3f);
  }
  {
    // X-rays at 0.4 A (no tabulated anode, so no anomalous terms), ions as typed:
    // F(200) = 4 (f_Na+ + f_Cl-), F(111) = 4 |f_Na+ - f_Cl-|.
    job_text t;
    t.lambda = 0.4f;
    t.atoms = nacl_atoms("Na+1", "Cl-1");
    job_reading r(t);
    r.read();
    EXPECT_EQ(r.name(1), "na+1");
    EXPECT_EQ(r.name(2), "cl-1");
    EXPECT_NEAR(r.f0(1, 0), 10.0f, 0.06f);
    EXPECT_NEAR(r.f0(2, 0), 18.0f, 0.06f);
    for (std::array<int, 3> hkl : {std::array<int, 3>{2, 0, 0}, {1, 1, 1}}) {
      const float s2 = float(hkl[0] * hkl[0] + hkl[1] * hkl[1] + hkl[2] * hkl[2]) / (4 * a * a);
      const float expected = 4 * std::fabs(r.f0(1, s2) + (hkl[0] == 2 ? 1 : -1) * r.f0(2, s2));
      EXPECT_NEAR(r.amplitude(hkl, a), expected, 2e-3f * expected) << hkl[0] << hkl[1] << hkl[2];
    }
  }
}

// Refines the listed (atom, slot) parameters as numbers 1, 2, ... with multiplier 1.
void refine_atom_slots(refinement_job& job, std::initializer_list<std::array<int, 2>> slots) {
  int number = 0;
  for (const auto& [atom, slot] : slots) {
    job.atom_parameter_numbers[atom][slot] = ++number;
    job.atom_codes[atom][slot] = 1.0f;
  }
  job.run_control.refined_count = number;
}

TEST(ScatteringLookupOnAJob, StructureFactorsFromThePatternsTablesAreTheJobsOwn) {
  // Rutile with Ti anisotropic (betas, N_t 2) and O on a restricted operator range, some of
  // their parameters refined: F^2 and its derivatives read from the tables built once for the
  // pattern's reflections are those read from the job's atom tables, to the bit.
  job_text t = rutile(2);
  job_reading r(t);
  r.read();
  refinement_job& job = *r.job;
  job.atom_attributes[1][attribute_N_t] = 2;
  const float betas[6] = {0.006f, 0.006f, 0.012f, 0.001f, 0.0f, 0.0f};
  for (int k = 0; k < 6; ++k) job.atom_parameters[1][13 + k] = betas[k];
  job.atom_attributes[2][attribute_In] = 2;
  job.atom_attributes[2][attribute_Fin] = 5;
  refine_atom_slots(job, {{2, 1}, {2, 4}, {1, 5}, {1, 13}, {1, 15}});
  auto f2_and_derivatives = [&](const std::array<int, 3>& hkl) {
    std::vector<float> d(MSZ + 1, 0.0f);
    const std::array<float, 3> h{float(hkl[0]), float(hkl[1]), float(hkl[2])};
    const float s2 = (h[0] * h[0] + h[1] * h[1]) / (4 * t.a * t.a) + h[2] * h[2] / (4 * t.c * t.c);
    d[0] = calc_reflection_f2(job, 1, 1, 1, hkl, h, s2, d.data());
    return d;
  };
  const std::vector<std::array<int, 3>> reflections = {{1, 1, 0}, {1, 0, 1}, {2, 1, 1}, {3, 2, 1}};
  std::vector<std::vector<float>> own;
  for (const auto& hkl : reflections) own.push_back(f2_and_derivatives(hkl));
  {
    structure_factor_tables_scope tables(job, 1);
    ASSERT_NE(job.cycle_work.structure_factor_tables, nullptr);
    for (std::size_t i = 0; i < reflections.size(); ++i) {
      const std::vector<float> d = f2_and_derivatives(reflections[i]);
      EXPECT_GT(d[0], 0.0f);
      for (int v = 0; v <= 5; ++v) EXPECT_EQ(d[v], own[i][v]) << "reflection " << i << ", entry " << v;
    }
  }
  EXPECT_EQ(job.cycle_work.structure_factor_tables, nullptr);
}

TEST(ScatteringLookupOnAJob, ATwinReflectionTakesItsStructureFactorOnlyFromTheSameTables) {
  // Two reflections with the same indices and s2 (the two wavelengths of one reflection): the
  // second takes F^2, its stored parts and derivatives from the first. Tables built after an
  // atom moved give the moved atom's values, never those kept from the earlier tables.
  job_text t = rutile(2);
  job_reading r(t);
  r.read();
  refinement_job& job = *r.job;
  refine_atom_slots(job, {{2, 1}, {1, 4}});
  const std::array<int, 3> hkl{2, 1, 1};
  const std::array<float, 3> h{2.0f, 1.0f, 1.0f};
  const float s2 = 5.0f / (4 * t.a * t.a) + 1.0f / (4 * t.c * t.c);
  const reflection_table& table = job.reflections[1];
  auto f2_and_derivatives = [&](int reflection) {
    std::vector<float> d(MSZ + 1, 0.0f);
    d[0] = calc_reflection_f2(job, reflection, 1, 1, hkl, h, s2, d.data());
    return std::vector<float>(d.begin(), d.begin() + 3);
  };
  std::vector<float> before;
  {
    structure_factor_tables_scope tables(job, 1);
    before = f2_and_derivatives(1);
    EXPECT_EQ(f2_and_derivatives(2), before);
    EXPECT_EQ(table.reflection_iobs[1], table.reflection_iobs[0]);
    EXPECT_EQ(table.reflection_sigma[1], table.reflection_sigma[0]);
  }
  job.atom_parameters[2][1] += 0.01f;
  const std::vector<float> moved = f2_and_derivatives(3);
  EXPECT_NE(moved, before);
  for (int cycle = 0; cycle < 2; ++cycle) {
    structure_factor_tables_scope tables(job, 1);
    EXPECT_EQ(f2_and_derivatives(2), moved) << "cycle " << cycle;
    EXPECT_EQ(table.reflection_iobs[1], table.reflection_iobs[2]);
  }
}

TEST(ScatteringLookupOnAJob, DeclaredAndFittedSpeciesComeFirst) {
  // Entry 1 takes the coefficients of fe+3 from the tables (integer 2); entry 2 is a point
  // table of oxygen fitted by Gaussians. The atoms typed Fe+3 and OX take the declared slots;
  // the atom typed O gets the next slot from the tables.
  const float o[9] = {3.0485f, 13.2771f, 2.2868f, 5.7011f, 1.5463f, 0.3239f, 0.867f, 32.9089f, 0.2508f};
  std::string points;
  form_factor_fit fit;
  for (int i = 0; i < 12; ++i) {
    const float s = 0.1f * static_cast<float>(i);
    const std::string x = std::to_string(s), f = std::to_string(xray_form_factor(o, s * s));
    fit.abscissa[i] = std::stof(x);  // the values as the control file holds them
    fit.value[i] = std::stof(f);
    points += x + " " + f + " 0\n";
  }
  job_text t;
  t.nsc = 2;
  t.scattering = "FE+3 0.0 0.0 2\nox 0.1 0.2 1\n" + points + "-100 0 0\n";
  t.n_atoms = 3;
  t.atoms = "Fe Fe+3 0 0 0 0 0.0208333 0 0 0\n 0 0 0 0 0\nO1 OX 0.5 0.5 0.5 0 0.0208333 0 0 0\n"
            " 0 0 0 0 0\nO2 O 0.25 0.25 0.25 0 0.0416667 0 0 0\n 0 0 0 0 0\n";
  job_reading r(t);
  r.read();
  EXPECT_EQ(r.name(1), "fe+3");
  const float fe3[9] = {11.1764f, 4.6147f, 7.3863f, 0.3005f, 3.3948f, 11.6729f, 0.0724f, 38.5566f, 0.9707f};
  for (int j = 1; j <= 9; ++j) EXPECT_FLOAT_EQ(r.job->scattering_factors.table_values[1][1][j], fe3[j - 1]);
  // The fit as the plain routine makes it from the same points.
  species_tables expected;
  fit_form_factor(fit, expected, 2, 12, 1);
  for (int j = 1; j <= 9; ++j)
    EXPECT_FLOAT_EQ(r.job->scattering_factors.table_values[2][1][j], expected.table_values[1][j - 1]);
  EXPECT_EQ(r.job->run_control.form_factor_fit_count, 12);
  EXPECT_FLOAT_EQ(r.job->scattering_factors.delta_f1[2][1], 0.1f);
  EXPECT_EQ(r.slot_of_atom(1), 1);
  EXPECT_EQ(r.slot_of_atom(2), 2);
  EXPECT_EQ(r.slot_of_atom(3), 3);
  EXPECT_EQ(r.name(3), "o   ");
  EXPECT_EQ(r.job->species_count[1], 3);
}

TEST(ScatteringLookupOnAJob, UnknownSpeciesStopWithTheirMessage) {
  const struct {
    int job, nsc;
    const char* scattering;
    const char* types[2];
    const char* stop;
    const char* listed;
  } cases[] = {
      {2, 0, "", {"Xx", "CL"}, " Some scattering coefficients NOT FOUND",
       " => Scattering coefficients NOT FOUND for *Xx  *"},
      {2, 0, "", {"NA", "Fe3+"}, " Some scattering coefficients NOT FOUND",
       " => Scattering coefficients NOT FOUND for *Fe3+*"},
      {3, 0, "", {"Fe", "CL"}, " Some scattering length NOT FOUND",
       " => scattering length NOT FOUND for *e   *"},
      {2, 1, "QQ 0 0 2\n", {"NA", "CL"}, " Some scattering coefficients NOT FOUND",
       " => Scattering coefficients NOT FOUND for *QQ  *"},
  };
  for (const auto& c : cases) {
    job_text t;
    t.job = c.job;
    t.nsc = c.nsc;
    t.scattering = c.scattering;
    t.atoms = nacl_atoms(c.types[0], c.types[1]);
    job_reading r(t);
    EXPECT_EQ(r.stop(), c.stop) << c.listed;
    EXPECT_TRUE(has_line(r.listing(), c.listed)) << c.listed;
    EXPECT_TRUE(has_line(platform::scroll_lines(r.job->main_window), c.listed)) << c.listed;
  }
}

}  // namespace
}  // namespace refine::job
