// The propagation-vector search: automatic grid and its tolerance dialogue, ties, R limits,
// harmonics and the parent capacity.
#include "rurivaded/propagation_search.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/testing.h"
#include "rurivaded/input_reader.h"
#include "rurivaded/tests/cobrante_testing.h"

namespace rurivaded {
namespace {

using namespace rurivaded::testing;

// Reads the input, queues each typed answer behind the 'line ' prefix of scripted lines, then
// searches; answers must be queued before the search, which reads them in its tolerance dialogue,
// and result_lines closes the result file, so call this once per job.
std::vector<std::string> run_search(cobrante_job& job, const std::string& text,
                                    const std::vector<std::string>& typed = {}) {
  read_job_input(job, text);
  for (const std::string& line : typed) platform::queue_script_line("line " + line);
  search_propagation_vector(job);
  return result_lines(job);
}

TEST(PropagationSearch, AutomaticGridAlongAStarWithToleranceChanged) {
  // Cubic 5 A cell, tolerance 0.002: 101 divisions along a*, halved for a primitive lattice.
  platform::testing::ScratchFolder scratch;
  cobrante_job job;
  // NOBS 1, tolerance 0.002 1/A, Nsol 2, Kvt 1; '1 0' is a primitive lattice without harmonics,
  // the conditions ask for a vector along a* on the automatic grid, and 5.0 is R-max.
  const std::string text =
      "Along a*\n1 0.002 2 2 3 1\n5 5 5 90 90 90 1.5406\n0.05\n1 0\n1 0 0 0 0 0 0 0\n5.0\n";
  // Typed: y to change the tolerance, 0.004 as the new one, then no; the search then runs with TOL
  // 0.004.
  const std::vector<std::string> lines = run_search(job, text, {"y", "0.004", "no"});
  const std::vector<std::string>& window = platform::scroll_lines(job.window);
  EXPECT_TRUE(has_line(window, " => The number of points is         52 for tolerance 0.0020"));
  EXPECT_TRUE(has_line(window, " => The number of points is         27 for tolerance 0.0040"));
  EXPECT_FLOAT_EQ(job.input.TOL, 0.004f);
  EXPECT_TRUE(has_line(lines, " => Brillouin Zone divided in       51 steps along a*"));
  EXPECT_TRUE(has_line(lines, "     I from    0 to   26  for (Kxmin, Kxmax) = (  0.0000  1.0000)"));
  EXPECT_TRUE(has_line(lines, "     J from    0 to    0  for (Kymin, Kymax) = (  0.0000  1.0000)"));
  // The line is |k| for k = (1/4, 0, 0); on a grid of 51 steps only 13/51 is within tolerance.
  EXPECT_NEAR(job.propagation.best_solutions[0].k[0], 13.0f / 51, 1e-6);
  EXPECT_EQ(job.propagation.best_solutions[0].k[1], 0.0f);
  EXPECT_EQ(job.propagation.best_solutions[0].k[2], 0.0f);
}

// A tolerance so fine that the automatic grid could never be searched asks for another one.
TEST(PropagationSearch, AutomaticGridTooFineToSearchAsksForAnotherTolerance) {
  platform::testing::ScratchFolder scratch;
  cobrante_job job;
  // Tolerance 1e-9 makes a grid above 100000000 points, so the dialogue asks at once for a new
  // tolerance, with no y first; 0.02 gives 0.2 / 0.02 + 1 = 11 steps.
  const std::string text =
      "Fine\n1 1e-9 2 2 3 1\n5 5 5 90 90 90 1.5406\n0.05\n1 0\n0 0 0 0 0 0 0 0\n5.0\n";
  const std::vector<std::string> lines = run_search(job, text, {"0.02", "no"});
  const std::vector<std::string>& window = platform::scroll_lines(job.window);
  EXPECT_TRUE(has_line(window, " => Too many points in the grid for tolerance  0.0000000: above  100000000"));
  EXPECT_FLOAT_EQ(job.input.TOL, 0.02f);
  EXPECT_TRUE(has_line(lines, " => Brillouin Zone divided in       11 steps along a*"));
}

TEST(PropagationSearch, UnreadableTypedToleranceStops) {
  platform::testing::ScratchFolder scratch;
  cobrante_job job;
  // An upper-case Y is taken as yes; abc as the new tolerance then stops the run and leaves its
  // message in the window.
  EXPECT_THROW(run_search(job, "T\n1 0.002 2 2 3 1\n5 5 5 90 90 90 1.5406\n0.05\n1 0\n1 0 0 0 0 0 0 0\n5.0\n",
                          {"Y", "abc"}),
               platform::FatalStop);
  EXPECT_TRUE(has_line(platform::scroll_lines(job.window), " => Invalid tolerance: abc"));
}

TEST(PropagationSearch, TiesPutTheLaterVectorFirstAndUnfilledRowsRead30) {
  // Without observed lines every grid vector indexes everything with R = 0.
  platform::testing::ScratchFolder scratch;
  cobrante_job job;
  // No observed lines, Nsol 5; the ranges line gives Kx 0 to 1, Ky 0 to 0 and Kz 0.5 to 0.5, and
  // divisions 2 1 1 make the three vectors Kx = 0, 0.5 and 1.
  const std::string text =
      "Ties\n0 0.002 5 2 3 1\n5 5 5 90 90 90 1.5406\n1 0\n0 0 0 0 0 0 0 1\n0 1 0 0 0.5 0.5\n2 1 1\n5.0\n";
  const std::vector<std::string> lines = run_search(job, text);
  EXPECT_TRUE(has_line(lines, " =>  Total number of points in the grid :       3"));
  const std::vector<std::string> rows = {"    1.0000    0.0000    0.5000      0.0000",
                                         "    0.5000    0.0000    0.5000      0.0000",
                                         "    0.0000    0.0000    0.5000      0.0000",
                                         "    0.0000    0.0000    0.0000     30.0000"};
  const auto first = std::find(lines.begin(), lines.end(), rows[0]);
  ASSERT_NE(first, lines.end());
  // Nsol 5 gives five rows: the three vectors with the later one first, then two unfilled rows,
  // both matched against rows[3].
  for (std::size_t r = 0; r < 5; ++r) EXPECT_EQ(*(first + static_cast<long>(r)), rows[std::min<std::size_t>(r, 3)]);
}

TEST(PropagationSearch, RLimitsOfReportingAndRanking) {
  // One line at 0.15 with tolerance 0.06: only the satellites (+-1, 0, 0) of k = 0 index it,
  // with R = 100 * 0.05 / 0.15 = 33.33 per cent.
  platform::testing::ScratchFolder scratch;
  // A 10 x 1 x 1 A cell; zero ranges with divisions 1 1 1 leave k = 0 as the only vector, and each
  // block appends its own R-max line.
  const std::string head = "Limits\n1 0.06 2 2 3 1\n10 1 1 90 90 90 1.5406\n0.15\n1 0\n0 0 0 0 0 0 0 1\n0 0 0 0 0 0\n1 1 1\n";
  {
    cobrante_job job;
    // R-max 50 lets the 33.33 per cent solution into the report, yet the best list keeps its
    // unfilled row with R 30.0000.
    const std::vector<std::string> lines = run_search(job, head + "50\n");
    EXPECT_TRUE(has_line(lines, "  Solution:     1   k =( 0.0000 0.0000 0.0000)    R-Factor:  33.3333"));
    EXPECT_TRUE(has_line(lines, "    0.0000    0.0000    0.0000     30.0000"));
    // No vector reached the best list: no satellites are listed for it.
    EXPECT_FALSE(has_line(lines, " => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:"));
  }
  {
    cobrante_job job;
    // R-max 20 is below 33.33, so nothing is reported; the closing message, with TOL in five
    // decimals, ends the result file and is also in the window.
    const std::vector<std::string> lines = run_search(job, head + "20\n");
    const std::string message = " => No solution found within the given tolerance: Error < 0.06000";
    EXPECT_EQ(lines.back(), message);
    EXPECT_TRUE(has_line(platform::scroll_lines(job.window), message));
  }
}

TEST(PropagationSearch, HarmonicSatellitesListedWithTheirOrder) {
  // k = (0, 0, 1/4) in a 5 x 6 x 7 A cell: first-order satellites of (0,0,0) and (1,0,0), and
  // second-order satellites of (0,0,0) and (0,1,0).
  platform::testing::ScratchFolder scratch;
  auto dstar = [](double x, double y, double z) { return std::sqrt(x * x / 25 + y * y / 36 + z * z / 49); };
  const double lines[] = {dstar(0, 0, 0.25), dstar(1, 0, -0.25), dstar(0, 0, 0.5), dstar(0, 1, -0.5)};
  // NOBS 4, tolerance 0.0003 1/A, N_harmonic 2; Kz from 0 to 0.5 in 4 divisions steps by 0.125, so
  // 0.25 lies on the grid.
  std::string text = "Harmonic\n4 0.0003 2 2 3 1\n5 6 7 90 90 90 1.5406\n";
  for (double d : lines) text += std::to_string(d) + "\n";
  text += "1 2\n0 0 0 0 0 0 0 1\n0 0 0 0 0 0.5\n1 1 4\n10\n";
  cobrante_job job;
  const std::vector<std::string> result = run_search(job, text);
  EXPECT_EQ(job.propagation.best_solutions[0].k[2], 0.25f);
  EXPECT_LT(job.propagation.R_best, 0.01f);
  int harmonic_rows = 0;
  // best_snapshot holds one entry per observed line here; the third line, d* of (0,0,1/2), is a
  // second-order satellite.
  for (int i = 0; i < 4; ++i) harmonic_rows += job.propagation.best_snapshot[i].order == 2;
  EXPECT_EQ(harmonic_rows, 2);
  EXPECT_EQ(job.propagation.best_snapshot[2].order, 2);
  EXPECT_TRUE(has_line(result, "     and its harmonic of order  2, kn = (  0.0000  0.0000  0.5000) "));
}

TEST(PropagationSearch, HarmonicLimitsParentsToHalfTheSatelliteList) {
  platform::testing::ScratchFolder scratch;
  const std::string cell = "\n1 0.001 1 2 3 1\n40 40 40 90 90 90 1.5406\n0.5\n";
  const std::string grid = "\n0 0 0 0 0 0 0 1\n0 0 0 0 0 0\n1 1 1\n10\n";
  {
    cobrante_job job;
    const std::vector<std::string> lines = run_search(job, "Big" + cell + "1 2" + grid);
    // With N_harmonic 2 the parents stop at kMaxParents / 2 = 25000.
    EXPECT_EQ(job.propagation.parent_reflections.size(), static_cast<std::size_t>(kMaxParents / 2));
    EXPECT_TRUE(has_line(lines, " => Parent reflections limited to 25000 to leave room for the harmonic satellites"));
  }
  {
    cobrante_job job;
    const std::vector<std::string> lines = run_search(job, "Big" + cell + "1 0" + grid);
    EXPECT_EQ(job.propagation.parent_reflections.size(), static_cast<std::size_t>(kMaxParents));
    EXPECT_TRUE(has_line(lines, " => Total number of generated parent reflections: 50000"));
  }
}

TEST(PropagationSearch, CentringConditionsOfParents) {
  platform::testing::ScratchFolder scratch;
  // Indexed directly by ILAT, from 2 to 5, as is expected below.
  const char* const checks[] = {"", "", "rhombohedral", "F", "I", "C"};
  for (int ilat = 2; ilat <= 5; ++ilat) {
    cobrante_job job;
    run_search(job, "Centring\n1 0.001 1 2 3 1\n5 5 5 90 90 90 1.5406\n0.9\n" + std::to_string(ilat) +
                        " 0\n0 0 0 0 0 0 0 1\n0 0 0 0 0 0\n1 1 1\n10\n");
    for (const auto& p : job.propagation.parent_reflections) {
      const int h = p[0], k = p[1], l = p[2];
      // C++ % gives a negative remainder for a negative sum, but a multiple still gives 0, so
      // these tests hold for negative indices too.
      const bool allowed = ilat == 2   ? (-h + k + l) % 3 == 0
                           : ilat == 3 ? (h + k) % 2 == 0 && (k + l) % 2 == 0
                           : ilat == 4 ? (h + k + l) % 2 == 0
                                       : (h + k) % 2 == 0;
      EXPECT_TRUE(allowed) << checks[ilat] << " " << h << k << l;
    }
    // Of the 9 x 9 x 9 indices from -4 to 4: a third (R), the 5^3 + 4^3 of equal parity (F),
    // those of even sum (I), those with h + k even (C).
    const std::size_t expected[] = {0, 0, 243, 189, 365, 369};
    EXPECT_EQ(job.propagation.parent_reflections.size(), expected[ilat]) << checks[ilat];
  }
}

}  // namespace
}  // namespace rurivaded
