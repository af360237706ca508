// Jobs on integrated intensities, run whole: a refinement against intensities simulated from a
// known structure, the ".int" file of a profile-matching phase read back as observations, the
// solution files of a seeded Monte Carlo search read back as phase blocks, a grid-search job
// whose rewritten control file reads back unchanged, and a profile pattern refined together with
// an integrated-intensity phase.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "refine/crystal/symmetry_operator.h"
#include "refine/job/job_driver.h"
#include "refine/job/tests/control_file_round_trip.h"
#include "refine/models/configuration_search.h"
#include "refine/models/integrated_intensities.h"
#include "refine/output/final_output_services.h"

namespace refine::job {
namespace {

using namespace refine::records;
using testing::file_lines;
using testing::text_of;
using testing::write_text_file;

struct atom {
  const char* label;
  const char* type;
  double b;  // neutron scattering length (Sears), 10^-12 cm
  std::array<double, 3> xyz;
  double biso;
};

// Fe and two O in P 21 21 21, a = 5, b = 6, c = 7.
const std::vector<atom> structure = {{"Fe1", "FE", 0.945, {0.10, 0.20, 0.30}, 0.5},
                                     {"O1", "O", 0.5803, {0.35, 0.05, 0.60}, 0.7},
                                     {"O2", "O", 0.5803, {0.70, 0.40, 0.15}, 0.8}};
const double cell[3] = {5.0, 6.0, 7.0};

double s2_of(int h, int k, int l) {
  return 0.25 *
         (h * h / (cell[0] * cell[0]) + k * k / (cell[1] * cell[1]) + l * l / (cell[2] * cell[2]));
}

// |F|^2 summed over the four positions of every atom of P 21 21 21.
double direct_f2(int h, int k, int l) {
  std::complex<double> f = 0.0;
  for (const atom& a : structure) {
    const double x = a.xyz[0], y = a.xyz[1], z = a.xyz[2];
    const double positions[4][3] = {
        {x, y, z}, {0.5 - x, -y, 0.5 + z}, {-x, 0.5 + y, 0.5 - z}, {0.5 + x, 0.5 - y, -z}};
    for (const auto& p : positions)
      f += a.b * std::exp(-a.biso * s2_of(h, k, l)) *
           std::polar(1.0, 2 * M_PI * (h * p[0] + k * p[1] + l * p[2]));
  }
  return std::norm(f);
}

struct simulated {
  std::array<int, 3> hkl;
  double intensity;
};

// The unique reflections of P 21 21 21 up to sin(theta)/lambda = limit, with scale x |F|^2.
std::vector<simulated> simulate(double scale, double limit) {
  std::vector<simulated> list;
  for (int h = 0; h <= 8; ++h)
    for (int k = 0; k <= 9; ++k)
      for (int l = 0; l <= 10; ++l) {
        if (h + k + l == 0 || std::sqrt(s2_of(h, k, l)) > limit) continue;
        if ((h == 0 && k == 0 && l % 2) || (k == 0 && l == 0 && h % 2) ||
            (h == 0 && l == 0 && k % 2))
          continue;
        list.push_back({{h, k, l}, scale * direct_f2(h, k, l)});
      }
  return list;
}

std::string intensity_file(const std::vector<simulated>& list, std::mt19937* noise) {
  std::ostringstream s;
  s << "Simulated intensities\n(3i4,2f12.2,i4,3f8.0)\n1.5 0 0\n";
  for (const simulated& r : list) {
    const double sigma = 0.03 * r.intensity + 0.05;
    const double value =
        noise ? r.intensity + std::normal_distribution<double>(0.0, sigma)(*noise) : r.intensity;
    s << common::fmt("(3I4,2F12.2)", r.hkl, value, sigma) << "\n";
  }
  return s.str();
}

// A single-crystal job (Cry 1, 15 cycles) or a search (Cry 2 or -2) of the structure, with the
// atoms' values and codewords as given and the tail lines (limits, search line) after the phase.
std::string control_file(int cry, int nre, int refined, const std::vector<std::string>& atom_lines,
                         const std::string& scale_line, const std::string& tail) {
  std::ostringstream s;
  s << "COMM Integrated intensities of Fe and O in P 21 21 21\n"
    << "! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor\n"
    << "1 0 1 0 0 0 0 0 0 0 0 0 0 " << nre << " " << cry << " 0 0\n"
    << "! Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
    << "0 0 1 0 1 0 0 0 0 1 0 0 0 0 1 0 0\n"
    << "! NCY Eps R_at R_an R_pr R_gl Thmin Step Thmax PSD Sent0\n"
    << 15 << " 0.1 1.0 1.0 1.0 1.0 0 0 0 0 0\n"
    << "! Number of refined parameters\n"
    << refined << "\n"
    << "Fe and O\n"
    << "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More\n"
    << "3 0 0 0.0 0.0 0.0 0 4 0 0 0 0.0 0 0 0\n"
    << "P 21 21 21\n";
  for (const std::string& line : atom_lines) s << line << "\n";
  s << "! Scale factors\n"
    << scale_line << "\n"
    << "! Extinction\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n"
    << "5.0 6.0 7.0 90 90 90\n0 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n"
    << tail;
  return s.str();
}

// Runs the job `code` whole, as the program does.
std::unique_ptr<refinement_job> run_whole_job(const std::string& code) {
  auto job = testing::fresh_job_with_window();
  job->job_code = code;
  job->data_file_names[1] = code;
  run_job(*job);
  job->units.close_all();
  return job;
}

class IntegratedJobs : public ::testing::Test {
 protected:
  platform::testing::ScratchFolder scratch;
};

// Thirteen parameters (x, y, z, B of three atoms and the scale) refined from displaced values
// against intensities with 3% noise end within three standard deviations of the structure.
TEST_F(IntegratedJobs, RefinementRecoversTheStructure) {
  write_text_file("xtal.pcr",
                  control_file(1, 0, 13,
                               {"Fe1 FE 0.105 0.195 0.305 0.6 1.0 0 0 0", " 21 31 41 111 0",
                                "O1 O 0.345 0.055 0.594 0.6 1.0 0 0 0", " 51 61 71 121 0",
                                "O2 O 0.706 0.395 0.155 0.6 1.0 0 0 0", " 81 91 101 131 0"},
                               "8.0 0 0 0 0 0\n11 0 0 0 0 0", ""));
  std::mt19937 noise(20261213);
  write_text_file("xtal1.hkl", intensity_file(simulate(10.0, 0.55), &noise));
  const auto job = run_whole_job("xtal");

  // The program's scattering lengths are the ones simulated with.
  for (int a = 1; a <= 3; ++a)
    EXPECT_NEAR(job->scattering_factors.delta_f1[job->atom_pattern_scattering[a][1][0]][1],
                structure[a - 1].b, 1e-3);
  auto sigma = [&](int n) { return std::sqrt(std::abs(job->normal_matrix[normal_index(n, n)])); };
  for (int a = 1; a <= 3; ++a)
    for (int slot = 1; slot <= 4; ++slot) {
      const int n = job->atom_parameter_numbers[a][slot];
      const double truth = slot <= 3 ? structure[a - 1].xyz[slot - 1] : structure[a - 1].biso;
      EXPECT_LT(std::abs(job->atom_parameters[a][slot] - truth), 3 * sigma(n))
          << "atom " << a << " slot " << slot << ": " << job->atom_parameters[a][slot] << " +- "
          << sigma(n);
      EXPECT_GT(sigma(n), 0.0);
    }
  EXPECT_LT(std::abs(job->profile_parameters[1][1][1] - 10.0), 3 * sigma(1));
  EXPECT_LT(job->phase_pattern_control[1].R_Bragg[1], 4.0f);  // RF2 of 3% noise
  EXPECT_NEAR(job->intensity_chi2[1], 1.0, 0.3);
  // The listing of every reflection and the profile file's reflection layout.
  EXPECT_EQ(file_lines("xtal.prf")[1],
            " Sinthet/lamb       Gobs        Gcal    DIF/Sigma       DIF    h   k   l");
  EXPECT_EQ(file_lines("xtal.prf").size(), simulate(10.0, 0.55).size() + 2);
}

// A profile-matching phase's intensities written at the end of a run (grouped clusters) read
// back as the powder observations of a rutile phase: members -1, carriers with the sums, the
// multiplicities of 4/mmm.
TEST_F(IntegratedJobs, IntensityFileReadsBack) {
  auto writer = testing::fresh_job_with_window();
  writer->job_code = "pm";
  writer->phase_names[1] = "Rutile extracted";
  writer->pattern_control[1].lambda1 = 1.5406f;
  writer->phase_pattern_control[1].Jtyp[1] = 1;
  writer->units.open_or_stop(listing_unit, "pm.out", platform::FileStatus::replace);
  struct listed {
    std::array<int, 3> hkl;
    float position, io, sigma;
  };
  const std::vector<listed> list = {
      {{1, 1, 0}, 27.45f, 100.0f, 3.0f}, {{1, 0, 1}, 36.09f, 50.0f, 2.0f},
      {{2, 0, 0}, 39.20f, 8.0f, 1.0f},   {{1, 1, 1}, 41.24f, 20.0f, 1.0f},
      {{2, 1, 0}, 44.05f, 6.0f, 1.0f},   {{2, 1, 1}, 44.10f, 60.0f, 2.0f}};
  reflection_table& t = writer->reflections[1];
  for (std::size_t n = 0; n < list.size(); ++n) {
    const int r = static_cast<int>(n) + 11;
    t.reflection_code[r - 1] =
        pack_reflection_code(list[n].hkl[0], list[n].hkl[1], list[n].hkl[2], 1, 1);
    t.reflection_peak[r - 1] = {0.1f, list[n].position, 1.0f};
    t.reflection_iobs[n] = list[n].io;
    t.reflection_sigma[n] = list[n].sigma;
    t.reflection_file_value[n] = static_cast<float>(r);
  }
  output::write_integrated_intensity_file(*writer, static_cast<int>(list.size()), 1, 1);
  writer->units.close_all();
  std::filesystem::copy_file("pm1.int", "rt1.hkl");

  write_text_file("rt.pcr",
                  "COMM Rutile on extracted intensities\n"
                  "1 0 1 0 0 0 0 0 0 0 0 0 0 0 1 0 0\n"
                  "0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                  "1 0.1 1.0 1.0 1.0 1.0 0 0 0 0 0\n"
                  "1\n"
                  "Rutile\n"
                  "2 0 0 0.0 0.0 0.0 0 4 0 0 0 0.0 0 0 0\n"
                  "P 42/m n m\n"
                  "Ti TI 0.0 0.0 0.0 0.4 0.125 0 0 0\n 0 0 0 0 0\n"
                  "O O 0.3048 0.3048 0.0 0.7 0.25 0 0 0\n 0 0 0 0 0\n"
                  "1.0 0 0 0 0 0\n11 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n"
                  "4.5937 4.5937 2.9587 90 90 90\n0 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n");
  const auto job = testing::read_whole_control_file("rt", {"rt"});
  const phase_control_record& c = job->phase_control[1];
  EXPECT_EQ(c.integrated_data_kind, 2);
  ASSERT_EQ(c.integrated_reflection_count, 6);
  // 110 and 101 are 8.64 degrees apart: no group; 210 and 211 0.05 apart: one group.
  const float values[] = {100, 50, 8, 20, -1, 66}, sigmas[] = {3, 2, 1, 1, 1, std::sqrt(5.0f)};
  const int multiplicities[] = {4, 8, 4, 8, 8, 16};
  const reflection_table& r = job->reflections[1];
  for (int n = 0; n < 6; ++n) {
    EXPECT_FLOAT_EQ(r.integrated_value[IRS - n - 1], values[n]) << n;
    EXPECT_NEAR(r.integrated_sigma[IRS - n - 1], sigmas[n], 0.005) << n;
    EXPECT_EQ(r.reflection_multiplicity[IRS - n - 1], multiplicities[n]) << n;
  }
  EXPECT_EQ(c.integrated_observed_count, 5);
  EXPECT_FLOAT_EQ(job->integrated_sum_f2[1], 244.0f);
}

// A seeded Monte Carlo search over two coordinates of O1: the solution files put in a control
// file in place of the phase's block read back with the atoms of their configurations.
TEST_F(IntegratedJobs, SolutionFilesReadBackAsPhaseBlocks) {
  const std::vector<std::string> atoms = {"Fe1 FE 0.1 0.2 0.3 0.5 1.0 0 0 0", " 0 0 0 0 0",
                                          "O1 O 0.3 0.1 0.6 0.7 1.0 0 0 0",   " 11 21 0 0 0",
                                          "O2 O 0.7 0.4 0.15 0.8 1.0 0 0 0",  " 0 0 0 0 0"};
  const std::string search_tail =
      "! limits\n1 0.25 0.45\n2 -0.05 0.15\n! Nconfg Nsolu Num_Ref Nscalef\n300 3 0 0\n";
  write_text_file("mc.pcr",
                  control_file(2, 2, 2, atoms, "10.0 0 0 0 0 0\n0 0 0 0 0 0", search_tail));
  write_text_file("mc1.hkl", intensity_file(simulate(10.0, 0.45), nullptr));
  auto job = testing::read_whole_control_file("mc", {"mc"});
  platform::seed_random(5);
  models::search_configurations(*job, 1);
  job->units.close_all();
  EXPECT_NEAR(job->search_solutions[1].values[1], 0.35, 0.02);
  EXPECT_NEAR(job->search_solutions[1].values[2], 0.05, 0.02);

  // The control file with the solution's phase block: its head, the block, the phase's profile
  // lines and the tail.
  const auto lines = file_lines("mc.pcr");
  std::string head, profile;
  std::size_t n = 0;
  for (; lines[n] != "Fe and O"; ++n) head += lines[n] + "\n";
  while (lines[n] != "! Scale factors") ++n;
  for (; lines[n] != "! limits"; ++n) profile += lines[n] + "\n";
  for (int solution : {1, 3}) {
    SCOPED_TRACE("solution " + std::to_string(solution));
    write_text_file("so.pcr",
                    head + text_of("mc.so" + std::to_string(solution)) + profile + search_tail);
    write_text_file("so1.hkl", text_of("mc1.hkl"));
    const auto back = testing::read_whole_control_file("so", {"so"});
    const search_solution& entry = job->search_solutions[solution];
    EXPECT_NEAR(back->atom_parameters[2][1], entry.values[1], 5e-6);
    EXPECT_NEAR(back->atom_parameters[2][2], entry.values[2], 5e-6);
    EXPECT_EQ(back->atom_parameter_numbers[2][1], 1);
    EXPECT_EQ(back->atom_parameter_numbers[2][2], 2);
    EXPECT_EQ(back->atom_codes[2][1], 1.0f);
    EXPECT_EQ(back->atom_parameters[3], job->atom_parameters[3]);
    EXPECT_EQ(back->phase_control[1].Nat, 3);
  }
  // The job run whole rewrites its control file with the best configuration (unseeded) and the
  // codewords that the solution files made, once.
  run_whole_job("mc");
  const std::string rewritten = text_of("mc.pcr");
  EXPECT_NE(rewritten.find("               11.00    21.00     0.00"), std::string::npos)
      << rewritten;
  testing::read_whole_control_file("mc", {"mc"})->units.close_all();
}

// A grid search tests no configuration: its rewritten control file keeps every value and
// codeword, so that it reads back as the file it came from, and a second run rewrites it alike.
TEST_F(IntegratedJobs, GridSearchRewritesItsControlFileUnchanged) {
  const std::vector<std::string> atoms = {"Fe1 FE 0.1 0.2 0.3 0.5 1.0 0 0 0", " 0 0 0 0 0",
                                          "O1 O 0.3 0.1 0.6 0.7 1.0 0 0 0",   " 11 21 -31 0 0",
                                          "O2 O 0.7 0.4 0.15 0.8 1.0 0 0 0",  " 0 0 -32.5 0 0"};
  write_text_file("grid.pcr", control_file(-2, 3, 3, atoms, "10.0 0 0 0 0 0\n0 0 0 0 0 0",
                                           "! limits\n1 0.25 0.45\n2 -0.05 0.15\n3 0.5 0.7\n"));
  write_text_file("grid1.hkl", intensity_file(simulate(10.0, 0.45), nullptr));
  const auto original = testing::read_whole_control_file("grid", {"grid"});
  original->units.close_all();
  const auto job = run_whole_job("grid");
  const std::string first = text_of("grid.pcr");
  EXPECT_NE(first.find("               11.00    21.00   -31.00"), std::string::npos) << first;
  EXPECT_NE(first.find("                0.00     0.00   -32.50"), std::string::npos) << first;
  const auto back = testing::read_whole_control_file("grid", {"grid"});
  back->units.close_all();
  testing::expect_same_control_records(*original, *back);
  run_whole_job("grid");
  EXPECT_EQ(text_of("grid.pcr"), first);
  EXPECT_FALSE(std::filesystem::exists("grid.so1"));
  const auto window = platform::scroll_lines(job->main_window);
  for (const char* line : {" => **** GRID SEARCH FOR STARTING CONFIGURATION ****",
                           " =>     => BEST STARTING CONFIGURATIONS FOR PHASE:       1"})
    EXPECT_NE(std::find(window.begin(), window.end(), line), window.end()) << line;
}

// The rutile pattern refined with a second phase observed only through integrated intensities
// (simulated with the program's own structure factor and a scale of 2.5): both enter every
// cycle; the phase's scale comes back.
TEST_F(IntegratedJobs, ProfileAndIntegratedIntensitiesInOneJob) {
  std::ifstream data(std::string(SUITE_SOURCE_DIR) + "/examples/rutile/rutile.dat");
  std::ostringstream copy;
  copy << data.rdbuf();
  write_text_file("mix.dat", copy.str());
  std::string pcr = text_of(std::string(SUITE_SOURCE_DIR) + "/examples/rutile/rutile.pcr");
  auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = pcr.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    pcr.replace(at, from.size(), to);
  };
  replace("   0   5   1   0", "   0   5   2   0");
  replace("\n  13\n", "\n  14\n");
  pcr +=
      "Fe and O\n3 0 0 0.0 0.0 0.0 0 4 0 0 0 0.0 0 0 0\nP 21 21 21\n"
      "Fe1 FE 0.1 0.2 0.3 0.5 1.0 0 0 0\n 0 0 0 0 0\n"
      "O1 O 0.35 0.05 0.6 0.7 1.0 0 0 0\n 0 0 0 0 0\n"
      "O2 O 0.7 0.4 0.15 0.8 1.0 0 0 0\n 0 0 0 0 0\n"
      "1.0 0 0 0 0 0\n141 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n"
      "5.0 6.0 7.0 90 90 90\n0 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n";
  write_text_file("mix.pcr", pcr);
  const std::vector<simulated> reflections = simulate(1.0, 0.4);
  write_text_file("mix2.hkl", intensity_file(reflections, nullptr));

  // Our own simulation: the calculated intensities of the phase at scale 1, times 2.5.
  {
    auto reader = testing::read_whole_control_file("mix", {"mix"});
    reader->units.close_all();
    models::calc_integrated_intensities(*reader, 1, 0);
    std::ostringstream s;
    s << "Simulated X-ray intensities\n(3i4,2f12.2,i4,3f8.0)\n1.5406 0 0\n";
    for (std::size_t n = 0; n < reflections.size(); ++n) {
      const float f2 = reader->reflections[1].reflection_f2[IRS - 1 - n];
      s << common::fmt("(3I4,2F12.2)", reflections[n].hkl, 2.5f * f2, 0.01f * 2.5f * f2 + 0.01f)
        << "\n";
    }
    write_text_file("mix2.hkl", s.str());
  }
  const auto job = run_whole_job("mix");
  EXPECT_NEAR(job->profile_parameters[2][1][1], 2.5f, 0.01f);
  EXPECT_LT(job->phase_pattern_control[2].R_Bragg[1], 1.0f);
  // The rutile phase refined on the profile as in the example (its true oxygen x is 0.3048).
  EXPECT_NEAR(job->atom_parameters[2][1], 0.3048f, 0.003f);
}

}  // namespace
}  // namespace refine::job
