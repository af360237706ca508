// Profile files written by our refinement program, in every layout it writes, read back: the
// rutile and time-of-flight examples, the measured PbSO4 pattern, a job of two phases with an
// excluded region, and a job of two patterns. The ticks are checked against Bragg's law with the
// refined cell, the layouts of one job against each other, and the reflection list and the
// navigation on the files read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/files/data_loader.h"
#include "plotter/files/profile_file_reader.h"
#include "plotter/files/tests/prf_testing.h"
#include "plotter/shell/text_windows.h"

namespace plotter::files::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

struct indices {
  int h = 0, k = 0, l = 0;
};

indices indices_of(const std::string& hkl) {
  indices i;
  common::read_record("(1X,3I3)", hkl, i.h, i.k, i.l);
  return i;
}

// 1/d^2 of an orthorhombic (or tetragonal, or cubic) cell.
using inverse_d2 = std::function<double(const indices&)>;
inverse_d2 orthorhombic(double a, double b, double c) {
  return [=](const indices& i) {
    return i.h * i.h / (a * a) + i.k * i.k / (b * b) + i.l * i.l / (c * c);
  };
}

double two_theta(double wavelength, double inverse_d_squared) {
  return 2.0 * std::asin(wavelength * std::sqrt(inverse_d_squared) / 2.0) * kDegrees;
}

// The refined cell edges a, b, c from the summary file.
std::vector<double> refined_cell(const std::string& sum_file) {
  std::istringstream in(read_text(sum_file));
  std::string line;
  while (std::getline(in, line))
    if (line.find("=> Cell parameters") != std::string::npos) {
      std::vector<double> edges;
      for (int i = 0; i < 3 && std::getline(in, line); ++i) edges.push_back(std::stod(line));
      return edges;
    }
  ADD_FAILURE() << "no cell in " << sum_file;
  return {1, 1, 1};
}

class RefinementProfileFiles : public ProfileFileTest {
 protected:
  // Runs an example job with the profile layout; its files are "<job>.*" in the scratch folder.
  void run_example(const std::string& job, int prf) {
    write_text(job + ".dat", example_file(job, job + ".dat"));
    ASSERT_TRUE(run_kaltrix(job, with_profile_layout(example_file(job, job + ".pcr"), prf)));
  }

  // Loads the file into a fresh profile state.
  void load_fresh(const std::string& path) {
    grv.pattern_counters.pattern_count = 0;
    grv.reflection_state = {};
    const std::string said = load(path);
    ASSERT_EQ(grv.file_status.read_ok, 1) << path << ": " << said;
    ASSERT_EQ(said, "") << path;
  }

  // Every tick stands where Bragg's law puts its reflection: at the wavelength of its code
  // (compact layout) or at either wavelength (column layout, which does not say).
  void expect_bragg_positions(const inverse_d2& q2, double lambda1, double lambda2, bool by_code,
                              double tolerance) {
    ASSERT_GT(grv.nombre_de_points[4], 0);
    for (int r = 1; r <= grv.nombre_de_points[4]; ++r) {
      const double s = q2(indices_of(grv.hkl[r]));
      const double x = grv.X(r, 4);
      double off = std::fabs(x - two_theta(lambda1, s));
      if (by_code && grv.num_lamda[r] == 2) off = std::fabs(x - two_theta(lambda2, s));
      if (!by_code) off = std::min(off, std::fabs(x - two_theta(lambda2, s)));
      EXPECT_LT(off, tolerance) << "reflection " << r << " " << grv.hkl[r] << " at " << x;
    }
  }

  struct snapshot {
    std::vector<float> x, yobs, ticks;
    std::vector<std::string> hkl;
    std::vector<int> phases;
  };
  snapshot take() const { return {slot_x(1), slot_y(1), slot_x(4), hkl_list(), phase_list()}; }

  // Two loads of one job in different layouts hold the same profile and reflections.
  static void expect_same_job(const snapshot& a, const snapshot& b, double x_tolerance,
                              double tick_tolerance) {
    ASSERT_EQ(a.x.size(), b.x.size());
    ASSERT_EQ(a.ticks.size(), b.ticks.size());
    EXPECT_EQ(a.hkl, b.hkl);
    EXPECT_EQ(a.phases, b.phases);
    for (std::size_t i = 0; i < a.x.size(); ++i) {
      ASSERT_NEAR(a.x[i], b.x[i], x_tolerance) << "point " << i + 1;
      // Rounded in one layout, truncated in the other.
      ASSERT_NEAR(a.yobs[i], b.yobs[i], 1.0) << "point " << i + 1;
    }
    for (std::size_t r = 0; r < a.ticks.size(); ++r)
      EXPECT_NEAR(a.ticks[r], b.ticks[r], tick_tolerance) << "reflection " << r + 1;
  }
};

TEST_F(RefinementProfileFiles, RutileInItsThreeLayouts) {
  std::vector<snapshot> loaded;
  for (int prf : {1, 3, -3}) {
    SCOPED_TRACE("Prf " + std::to_string(prf));
    run_example("rutile", prf);
    load_fresh("rutile.prf");
    EXPECT_THAT(counts(), ElementsAre(5001, 5001, 5001, 65));
    EXPECT_EQ(grv.plot_legends.main_title,
              " Rutile TiO2, Cu K-alpha X-ray, refined from perturbed values");
    EXPECT_EQ(grv.reflection_state.cw_data, 1);
    EXPECT_FLOAT_EQ(grv.longueur_onde[1], 1.54056f);
    const std::vector<double> cell = refined_cell("rutile.sum");
    expect_bragg_positions(orthorhombic(cell[0], cell[1], cell[2]), 1.54056, 1.54439, prf == 1,
                           2e-3);
    // The zero comes off the abscissae: the first point of the data stands at 20 degrees.
    EXPECT_NEAR(grv.X(1, 1), 20.0f - grv.analysis_state.prf_zero, 1e-4);
    EXPECT_NEAR(grv.analysis_state.prf_zero, 0.0293f, 0.002);
    EXPECT_EQ(layouts, 1);
    layouts = 0;
    loaded.push_back(take());
  }
  expect_same_job(loaded[0], loaded[1], 2e-4, 1.5e-3);
  expect_same_job(loaded[1], loaded[2], 1e-5, 1e-5);

  // The calculated profile peaks under its ticks: the strongest line, (1 1 0) of K-alpha1.
  ASSERT_EQ(grv.hkl[1], "(  1  1  0)");
  const float tick = grv.X(1, 4);
  int top = 0;
  for (int i = 1; i <= grv.nombre_de_points[2]; ++i)
    if (std::fabs(grv.X(i, 2) - tick) < 0.2f && (top == 0 || grv.Y(i, 2) > grv.Y(top, 2))) top = i;
  EXPECT_NEAR(grv.X(top, 2), tick, 0.03);
}

// A calculated pattern of scale 9.9E+29: intensities too wide for every field keep their columns
// in E form, so that each layout loads whole, with the profile of the other layouts to the
// digits that its fields hold and its strongest point under the strongest line; the reflection
// list, read by blanks, holds every intensity with every digit.
TEST_F(RefinementProfileFiles, CalculatedPatternOfHugeScaleLoadsInEveryLayout) {
  std::string pcr = example_file("rutile", "rutile_true.pcr");
  const std::string scale = "\n 0.01 0.45 0 0 0 0 0\n";
  ASSERT_NE(pcr.find(scale), std::string::npos);
  pcr.replace(pcr.find(scale), scale.size(), "\n 9.9E+29 0.45 0 0 0 0 0\n");
  std::vector<std::vector<float>> ycalc;
  for (int prf : {1, 3, -3}) {
    SCOPED_TRACE("Prf " + std::to_string(prf));
    const int hkl = 13;  // the reflection list of a calculated pattern
    ASSERT_TRUE(run_kaltrix("huge", with_output_flag(with_profile_layout(pcr, prf), hkl, 1)));
    for (const char* name : {"huge.prf", "huge.hkl"})
      EXPECT_EQ(read_text(name).find('*'), std::string::npos) << name;
    load_fresh("huge.prf");
    EXPECT_THAT(counts(), ElementsAre(5001, 5001, 5001, 65));
    EXPECT_EQ(slot_y(1), slot_y(2));  // a calculated pattern is its own observation
    const std::vector<float> y = slot_y(2);
    const auto top = std::max_element(y.begin(), y.end()) - y.begin();
    EXPECT_GT(y[static_cast<std::size_t>(top)], 1e33f);
    EXPECT_EQ(grv.hkl[1], "(  1  1  0)");
    EXPECT_NEAR(grv.X(static_cast<int>(top) + 1, 2), grv.X(1, 4), 0.03);
    ycalc.push_back(y);
  }
  for (std::size_t i = 0; i < ycalc[0].size(); ++i) {
    ASSERT_NEAR(ycalc[0][i], ycalc[1][i], 0.05f * ycalc[1][i] + 1.0f) << "point " << i + 1;
    ASSERT_EQ(ycalc[1][i], ycalc[2][i]) << "point " << i + 1;
  }
  // The reflection list of a calculated pattern, one line per reflection of the first wavelength:
  // h, k, l, multiplicity and the intensity, written wider behind a blank.
  std::istringstream list(read_text("huge.hkl"));
  std::string line;
  int listed = 0;
  while (std::getline(list, line)) {
    if (line.size() < 30 || line.find("Phase") != std::string::npos ||
        line.find("Mult") != std::string::npos)
      continue;
    int h = 0, k = 0, l = 0, mult = 0;
    double intensity = 0;
    common::read_free(line, h, k, l, mult, intensity);
    EXPECT_GT(intensity, 1e30) << line;
    EXPECT_EQ(line.find('E'), std::string::npos) << line;
    ++listed;
  }
  EXPECT_EQ(listed, 33);
}

// The rutile example with every count, the starting scale and the background times 1E+06: the
// job runs to its end in every layout that writes counts in columns (Prf 3, -3, 4, 5), its plot
// files hold no asterisks, and its profile files load with the observed counts.
TEST_F(RefinementProfileFiles, CountsOfHundredsOfMillionsRunInEveryColumnLayout) {
  std::istringstream data(example_file("rutile", "rutile.dat"));
  std::string line, scaled;
  std::vector<float> observed;
  for (int n = 0; std::getline(data, line); ++n) {
    if (n < 2) {
      scaled += line + "\n";
      continue;
    }
    std::istringstream values(line);
    for (double v = 0; values >> v;) {
      observed.push_back(static_cast<float>(v * 1e6));
      scaled += common::fmt("(I12)", static_cast<long long>(v) * 1000000);
    }
    scaled += "\n";
  }
  ASSERT_EQ(observed.size(), 5001u);
  std::string pcr = example_file("rutile", "rutile.pcr");
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"\n  140.0 0.0", "\n  1.4E+08 0.0"},
        {"\n 0.009 0.30", "\n 9000.0 0.30"}}) {
    ASSERT_NE(pcr.find(from), std::string::npos) << from;
    pcr.replace(pcr.find(from), from.size(), to);
  }
  for (int prf : {3, -3, 4, 5}) {
    SCOPED_TRACE("Prf " + std::to_string(prf));
    ASSERT_TRUE(run_kaltrix("big", with_profile_layout(pcr, prf), {{"big.dat", scaled}}));
    if (prf >= 4) {
      for (const char* name : {"big.pl1", "big.pl2"})
        EXPECT_EQ(read_text(name).find('*'), std::string::npos) << name;
      continue;
    }
    load_fresh("big.prf");
    EXPECT_THAT(counts(), ElementsAre(5001, 5001, 5001, 65));
    // Each count in its eight columns to the three digits they hold.
    for (int i = 1; i <= 5001; ++i) {
      const float count = observed[static_cast<std::size_t>(i - 1)];
      ASSERT_NEAR(grv.Y(i, 1), count, 6e-3f * count) << i;
    }
  }
}

// A calculated pattern with a background of 1.5E+09 simulated with counting noise (Dum 1): its
// counts of ten digits fill their fields, stand apart and load whole as free-format data.
TEST_F(RefinementProfileFiles, SimulatedCountsOfTenDigitsLoadAsFreeFormatData) {
  std::string pcr = example_file("rutile", "rutile_true.pcr");
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"   2   5   1   0   0   0   0   0   0",
                                            "   2   5   1   0   0   0   0   1   0"},
        {"\n  150.0 -0.4", "\n  1.5E+09 0.0"}}) {
    ASSERT_NE(pcr.find(from), std::string::npos) << from;
    pcr.replace(pcr.find(from), from.size(), to);
  }
  ASSERT_TRUE(run_kaltrix("sim", pcr));
  std::istringstream file(read_text("sim.sim"));
  std::string line;
  std::getline(file, line);
  std::vector<double> written;
  for (double v = 0; file >> v;) written.push_back(v);
  ASSERT_EQ(written.size(), 5001u);
  grv.file_names.current_file = "sim.sim";
  grv.format_codes.current_format = 2;
  ::testing::internal::CaptureStdout();
  load_data_file(grv);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(grv.file_status.read_ok, 1);
  ASSERT_EQ(grv.nombre_de_points[1], 5001);
  EXPECT_FLOAT_EQ(grv.X(5001, 1), 120.0f);
  for (int i = 1; i <= 5001; ++i) {
    ASSERT_GT(written[static_cast<std::size_t>(i - 1)], 1e9) << i;
    ASSERT_FLOAT_EQ(grv.Y(i, 1), static_cast<float>(written[static_cast<std::size_t>(i - 1)])) << i;
  }
}

TEST_F(RefinementProfileFiles, TwoPhasesWithAnExcludedRegion) {
  write_text("two.dat", example_file("rutile", "rutile.dat"));
  const std::string pcr = rutile_with_silicon_pcr();
  std::vector<snapshot> loaded;
  for (int prf : {1, 3, -3}) {
    SCOPED_TRACE("Prf " + std::to_string(prf));
    ASSERT_TRUE(run_kaltrix("two", with_profile_layout(pcr, prf)));
    load_fresh("two.prf");
    EXPECT_EQ(grv.analysis_state.prf_phase_count, 2);
    EXPECT_EQ(grv.analysis_state.nb_excluded, 1);
    const float zero = grv.analysis_state.prf_zero;
    EXPECT_NEAR(grv.angle_min_zone_exclue[1], 60.0f - zero, 1e-4);
    EXPECT_NEAR(grv.angle_max_zone_exclue[1], 64.0f - zero, 1e-4);
    // Each phase's ticks obey its own cell: rutile refined, silicon fixed at 5.431.
    const std::vector<double> cell = refined_cell("two.sum");
    const inverse_d2 rutile = orthorhombic(cell[0], cell[1], cell[2]);
    const inverse_d2 silicon = orthorhombic(5.431, 5.431, 5.431);
    int silicon_ticks = 0;
    for (int r = 1; r <= grv.nombre_de_points[4]; ++r) {
      const inverse_d2& q2 = grv.num_phase[r] == 2 ? silicon : rutile;
      const double s = q2(indices_of(grv.hkl[r]));
      const double off = std::min(std::fabs(grv.X(r, 4) - two_theta(1.54056, s)),
                                  std::fabs(grv.X(r, 4) - two_theta(1.54439, s)));
      EXPECT_LT(off, 2e-3) << r << " " << grv.hkl[r] << " phase " << grv.num_phase[r];
      silicon_ticks += grv.num_phase[r] == 2;
    }
    EXPECT_EQ(silicon_ticks, 24);
    loaded.push_back(take());
  }
  // The phases found from the tick levels are those the compact layout's codes give.
  expect_same_job(loaded[0], loaded[1], 2e-4, 1.5e-3);
  expect_same_job(loaded[1], loaded[2], 1e-5, 1e-5);
}

TEST_F(RefinementProfileFiles, MeasuredPbso4Pattern) {
  std::filesystem::copy_file(std::filesystem::path(SUITE_SOURCE_DIR) / "examples/pbso4/PBSO4.CWN",
                             "pbso4.dat");
  for (int prf : {3, 1}) {
    SCOPED_TRACE("Prf " + std::to_string(prf));
    ASSERT_TRUE(run_kaltrix("pbso4", with_profile_layout(example_file("pbso4", "pbso4.pcr"), prf)));
    load_fresh("pbso4.prf");
    EXPECT_EQ(grv.nombre_de_points[1], 2919);
    EXPECT_THAT(grv.plot_legends.main_title, HasSubstr("PbSO4"));
    const std::vector<double> cell = refined_cell("pbso4.sum");
    expect_bragg_positions(orthorhombic(cell[0], cell[1], cell[2]), 1.909, 1.909, prf == 1, 3e-3);
  }
}

TEST_F(RefinementProfileFiles, TimeOfFlightExample) {
  std::vector<snapshot> loaded;
  for (int prf : {1, 3}) {
    SCOPED_TRACE("Prf " + std::to_string(prf));
    run_example("tof", prf);
    load_fresh("tof.prf");
    EXPECT_EQ(grv.reflection_state.tof_data, 1);
    EXPECT_EQ(grv.reflection_state.cw_data, 0);
    EXPECT_FLOAT_EQ(grv.p1[1], 12000.0f);
    EXPECT_EQ(grv.nombre_de_points[1], 1751);
    EXPECT_EQ(grv.nombre_de_points[4], 84);
    // Points: the time of flight less the zero (the quadratic term -2 d^2 is below what the
    // correction takes into account).
    const float zero = grv.analysis_state.prf_zero;
    EXPECT_NEAR(grv.X(1, 1), 5000.0f - zero, 1e-3);
    EXPECT_NEAR(grv.X(1751, 1), 40000.0f - zero, 1e-3);
    // Ticks at 12000 d (the compact layout) or at the corrected position less the zero, which
    // keeps the quadratic term (the column layout).
    const double a = refined_cell("tof.sum")[0];
    for (int r = 1; r <= grv.nombre_de_points[4]; ++r) {
      const indices i = indices_of(grv.hkl[r]);
      const double d = a / std::sqrt(i.h * i.h + i.k * i.k + i.l * i.l);
      const double expected = 12000.0 * d + (prf == 1 ? 0.0 : -2.0 * d * d);
      EXPECT_NEAR(grv.X(r, 4), expected, 0.02 + 12000.0 * d * 5e-5) << r << " " << grv.hkl[r];
    }
    loaded.push_back(take());
  }
  EXPECT_EQ(loaded[0].hkl, loaded[1].hkl);
}

TEST_F(RefinementProfileFiles, JobOfTwoPatterns) {
  const job_files job = two_pattern_job();
  ASSERT_TRUE(run_kaltrix("multi", job.pcr, job.data_files));

  load_fresh("multi_1.prf");
  EXPECT_THAT(counts(), ElementsAre(41, 41, 41, 2));
  EXPECT_THAT(hkl_list(), ElementsAre("(  1  1  1)", "(  2  0  0)"));
  EXPECT_THAT(phase_list(), ElementsAre(1, 1));
  EXPECT_EQ(grv.analysis_state.prf_phase_count, 2);

  load_fresh("multi_2.prf");
  EXPECT_EQ(grv.nombre_de_points[1], 51);
  EXPECT_EQ(grv.analysis_state.nb_excluded, 1);
  // Silicon (phase 2, two lines at each wavelength) and ceria (phase 1) found from their levels,
  // each tick where its phase's cell puts it.
  const inverse_d2 ceria = orthorhombic(5.411, 5.411, 5.411), silicon = orthorhombic(5.431, 5.431, 5.431);
  EXPECT_THAT(phase_list(), ::testing::Contains(2));
  int silicon_ticks = 0;
  for (int r = 1; r <= grv.nombre_de_points[4]; ++r) {
    const double s = (grv.num_phase[r] == 2 ? silicon : ceria)(indices_of(grv.hkl[r]));
    const double off = std::min(std::fabs(grv.X(r, 4) - two_theta(1.5406, s)),
                                std::fabs(grv.X(r, 4) - two_theta(1.5444, s)));
    EXPECT_LT(off, 2e-3) << r << " " << grv.hkl[r] << " phase " << grv.num_phase[r];
    silicon_ticks += grv.num_phase[r] == 2;
  }
  EXPECT_EQ(silicon_ticks, 4);
}

TEST_F(RefinementProfileFiles, MagneticPhaseWithAPropagationVector) {
  // A calculated neutron pattern of an antiferromagnet on a cubic cell of 4 A with the vector
  // (1/2 0 0): every reflection is a satellite H + k or H - k of vector 1.
  const std::string pcr =
      "COMM magnetic satellites\n"
      "! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor\n"
      "   3   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
      "! Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
      "   0   0   0   0   0   0   0   0   0   3   0   0   0   0   0   0   0\n"
      "! lambda1 Lambda2 Ratio Bkpos Wdt Cthm muR AsyLim Rpolarz\n"
      " 1.50000 1.50000 0.0 40.0 8.0 0.0 0.0 0.0 0.0\n"
      "! NCY Eps R_at R_an R_pr R_gl Thmin Step Thmax PSD Sent0\n"
      " 1 0.1 1.0 1.0 1.0 1.0 10.0 0.05 60.0 0.0 0.0\n"
      "! Number of refined parameters\n"
      "   0\n"
      "!  Zero    Code    Sycos    Code   Sysin    Code  Lambda     Code MORE\n"
      "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0\n"
      "!   Background coefficients/codes\n"
      "  0.0 0.0 0.0 0.0 0.0 0.0\n"
      "  0.0 0.0 0.0 0.0 0.0 0.0\n"
      "!-------------------------------------------------------------------------------\n"
      "Antiferromagnet\n"
      "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More\n"
      "   1   0   0 0.0 0.0 0.0   1  -1  -1   0   0   0.0   1   5   1\n"
      "!Jvi Jdi Hel Sol Mom Ter Brind RMua RMub RMuc Jtyp\n"
      "   0   0   0   0   0   0 1.0 0.0 0.0 0.0 1\n"
      "P 1\n"
      "!Nsym Cen Laue MagMat\n"
      "   1   1   1   1\n"
      "SYMM x,y,z\n"
      "MSYM u,v,w, 0.0\n"
      "!Atom Typ  Mag Vek X   Y   Z   Biso   Occ   Rx   Ry   Rz\n"
      "Fe1 MFE3 1 0 0.0 0.0 0.0 0.0 1.0 0.0 3.0 0.0\n"
      "  0 0 0 0 0 0 0 0\n"
      "  0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
      "  0 0 0 0 0 0 0\n"
      "! Scale Shape1 Bov Str1 Str2 Str3 Strain-Model\n"
      " 1.0 0.0 0.0 0.0 0.0 0.0 0\n"
      " 0.0 0.0 0.0 0.0 0.0 0.0\n"
      "! U V W X Y GauSiz LorSiz Size-Model\n"
      " 0.0 0.0 0.05 0.0 0.0 0.0 0.0 0\n"
      " 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
      "! a b c alpha beta gamma\n 4.0 4.0 4.0 90 90 90\n"
      " 0.0 0.0 0.0 0.0 0.0 0.0\n"
      "! Pref1 Pref2 Asy1 Asy2 Asy3 Asy4\n"
      " 0.0 0.0 0.0 0.0 0.0 0.0\n"
      " 0.0 0.0 0.0 0.0 0.0 0.0\n"
      "! Propagation vector\n 0.50000 0.00000 0.00000\n 0.0 0.0 0.0\n";
  std::vector<snapshot> loaded;
  for (int prf : {3, 1, -3}) {
    SCOPED_TRACE("Prf " + std::to_string(prf));
    ASSERT_TRUE(run_kaltrix("mag", with_profile_layout(pcr, prf)));
    load_fresh("mag.prf");
    EXPECT_EQ(grv.vecteur_k[1][1], "[   0.50000   0.00000   0.00000]");
    ASSERT_GT(grv.nombre_de_points[4], 10);
    for (int r = 1; r <= grv.nombre_de_points[4]; ++r) {
      ASSERT_EQ(grv.indice_Vk[r], 1) << r;
      const indices i = indices_of(grv.hkl[r]);
      const double plus = two_theta(1.5, ((i.h + 0.5) * (i.h + 0.5) + i.k * i.k + i.l * i.l) / 16.0);
      const double minus = two_theta(1.5, ((i.h - 0.5) * (i.h - 0.5) + i.k * i.k + i.l * i.l) / 16.0);
      EXPECT_LT(std::min(std::fabs(grv.X(r, 4) - plus), std::fabs(grv.X(r, 4) - minus)), 2e-3)
          << r << " " << grv.hkl[r];
    }
    loaded.push_back(take());
  }
  expect_same_job(loaded[0], loaded[1], 1e-4, 1.5e-3);
  expect_same_job(loaded[0], loaded[2], 1e-5, 1e-5);

  // The reflection list names the vector of each satellite.
  grv.plot_frame.x_first = 10.0f;
  grv.plot_frame.x_last = 60.0f;
  shell::write_hkl_list(grv);
  const std::vector<std::string> list = platform::split_lines(read_text("bragg.hkl"));
  ASSERT_EQ(static_cast<int>(list.size()), grv.nombre_de_points[4]);
  EXPECT_EQ(list[0], common::fmt("(1X,I4,1X,F12.4,3X,A16,1X,I2,4X,A32)", 1, grv.X(1, 4), grv.hkl[1],
                                 1, "[   0.50000   0.00000   0.00000]"));
}

TEST_F(RefinementProfileFiles, ReflectionListAndNavigationOverEqualPositions) {
  // In a cubic cell reflections of equal h^2 + k^2 + l^2, such as (10 8 0), (12 4 2) and
  // (8 8 6), have one d-spacing: one tick position for the group.
  run_example("tof", 1);
  load_fresh("tof.prf");
  int first = 0, last = 0;
  for (int r = 1; r + 1 <= grv.nombre_de_points[4] && first == 0; ++r)
    if (grv.X(r, 4) == grv.X(r + 1, 4)) first = r;
  ASSERT_GT(first, 1);
  const float position = grv.X(first, 4);
  for (last = first; last + 1 <= grv.nombre_de_points[4] && grv.X(last + 1, 4) == position;) ++last;
  grv.plot_frame.x_first = position - 100.0f;
  grv.plot_frame.x_last = position + 100.0f;

  shell::write_hkl_list(grv);
  const std::string list = read_text("bragg.hkl");
  EXPECT_THAT(list, HasSubstr(common::fmt("(1X,I4,1X,F12.4,3X,A16,1X,I2)", first, position,
                                          grv.hkl[first], 1)));
  EXPECT_THAT(list, HasSubstr(common::fmt("(1X,I4,1X,F12.4,3X,A16,1X,I2)", last, position,
                                          grv.hkl[last], 1)));

  // The marker just before the group: one press of "next" lists all of it and leaves the marker
  // on it; the next press moves past it.
  ASSERT_LT(grv.X(first - 1, 4), position - 0.01f);
  grv.pattern_counters.free_slot = 1;
  grv.nombre_de_points[5] = 1;
  grv.X(1, 5) = position - 0.01f;
  grv.Titre_fichier[5] = shell::kSelectedHklTitle;
  shell::show_next_reflection(grv);
  auto line = [&](int r) {
    return common::fmt("(1X,I4,1X,F12.4,3X,A,1X,I2,4X,A32)", r, grv.X(r, 4), grv.hkl[r], 1, "");
  };
  std::vector<std::string> group;
  for (int r = first; r <= last; ++r) group.push_back(line(r));
  EXPECT_EQ(platform::scroll_lines(grv.text_windows.hkl_window), group);
  EXPECT_FLOAT_EQ(grv.X(1, 5), position);
  shell::show_next_reflection(grv);
  const std::vector<std::string>& seen = platform::scroll_lines(grv.text_windows.hkl_window);
  ASSERT_GT(seen.size(), group.size());
  EXPECT_EQ(seen[group.size()], line(last + 1));
  EXPECT_GT(grv.X(1, 5), position);
}

TEST_F(RefinementProfileFiles, CutFilesOfEveryLayoutAreRefusedWhole) {
  for (int prf : {1, 3, -3}) {
    SCOPED_TRACE("Prf " + std::to_string(prf));
    run_example("rutile", prf);
    const std::vector<std::string> whole = platform::split_lines(read_text("rutile.prf"));
    load_fresh("rutile.prf");
    const snapshot before = take();
    // Cut after a tenth, half, and all but the last line.
    for (std::size_t keep : {whole.size() / 10, whole.size() / 2, whole.size() - 1}) {
      const std::vector<std::string> cut(whole.begin(), whole.begin() + static_cast<long>(keep));
      grv.pattern_counters.pattern_count = 0;
      const std::string said = load_text(lines(cut), "cut.prf");
      EXPECT_EQ(grv.file_status.read_ok, 0) << keep;
      EXPECT_THAT(said, HasSubstr("[cut.prf] ! Problem !")) << keep;
      const snapshot after = take();
      EXPECT_EQ(after.x, before.x);
      EXPECT_EQ(after.ticks, before.ticks);
      EXPECT_EQ(after.hkl, before.hkl);
    }
  }
}

}  // namespace
}  // namespace plotter::files::testing
