// The search input file: derived values, optional and comment lines, and the messages of bad input.
#include "rurivaded/input_reader.h"

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "rurivaded/tests/cobrante_testing.h"

namespace rurivaded {
namespace {

using namespace rurivaded::testing;

// The third input line in every case here: a 4 x 4 x 8 A cell with right angles, then the
// wavelength 1.5406 A.
const char* const kCell = "4.0 4.0 8.0 90.0 90.0 90.0 1.5406\n";

TEST(SearchInput, TwoThetaLinesFollowBraggsLaw) {
  // d = lambda / (2 sin 15 deg) = 2.97621 A for 2theta = 30 deg with Cu K-alpha1.
  platform::testing::ScratchFolder scratch;
  cobrante_job job;
  read_job_input(job, std::string("Bragg\n1 0.05 1 1 3 0\n") + kCell + "30.0\n1 1 1\n");
  EXPECT_NEAR(job.input.obs_dstar[0], 1.0 / 2.97621, 5e-6);
  EXPECT_NEAR(job.input.obs_tolerance[0], 0.000547, 5e-7);  // 0.05 deg in radians * cos(15)/lambda
  EXPECT_NEAR(job.input.obs_2theta[0], 30.0, 1e-6);
  // The limit is the largest d* plus ten tolerances: 0.33600 + 10 x 0.000547 = 0.34147.
  EXPECT_FLOAT_EQ(job.input.dstar_limit, job.input.obs_dstar[0] + 10 * job.input.obs_tolerance[0]);
  const std::vector<std::string> lines = result_lines(job);
  // The echo rounds d* to 0.3360 and the 0.000547 tolerance to 0.0005.
  EXPECT_TRUE(has_line(lines, "      30.00     0.3360     0.0005    1"));
  EXPECT_TRUE(has_line(lines, " => Angular tolerance (degrees 2theta):  0.0500"));
}

TEST(SearchInput, CommentBlankAndOptionalLines) {
  platform::testing::ScratchFolder scratch;
  // trials is the NTRIALS each case expects, and deviations whether the deviation line was read
  // and cell bounds set.
  struct Case {
    const char* name;
    std::string text;
    int trials;
    bool deviations;
  } cases[] = {
      {"title beginning with ! and a blank line as the NTRIALS line",
       std::string("! a title\n! a comment\n2 0.002 1 2 3 0\n") + kCell +
           "0.2\n   ! indented comment\n0.1\n1 1 2\n\n0.1 0.1 0.2 0 0 0\n", 1, true},
      {"NTRIALS line with one number", std::string("T\n2 0.002 1 2 3 0\n") + kCell + "0.1\n0.2\n1 1 2\n5\n0.1 0.1 0.2 0 0 0\n", 1, true},
      {"file ending after the IaMax line", std::string("T\n2 0.002 1 2 3 0\n") + kCell + "0.1\n0.2\n1 1 2\n", 1, false},
      {"trials with deviations", std::string("T\n2 0.002 1 2 3 0\n") + kCell + "0.1,0.5\n0.2\n1,1,2\n3 6\n0.1 0.1 0.2 0 0 0\n", 3, true},
  };
  for (const Case& c : cases) {
    cobrante_job job;
    read_job_input(job, c.text);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(job.input.NOBS, 2);
    // Only the first case begins with '!', so it alone expects the title '! a title': the first
    // line is the title even when it starts with the comment mark.
    EXPECT_EQ(job.input.title, c.trials == 1 && c.deviations && c.text[0] == '!' ? "! a title" : "T");
    EXPECT_EQ(job.input.IcMax, 2);
    EXPECT_EQ(job.input.NTRIALS, c.trials);
    // The limit is taken over every line, whatever their order.
    EXPECT_FLOAT_EQ(job.input.dstar_limit, 0.2f + 10 * 0.002f);
    // With Idat 2 the tolerance is kept as given, in 1/A.
    EXPECT_FLOAT_EQ(job.input.obs_tolerance[1], 0.002f);
    // The deviation 0.2 on c gives bounds 8 - 0.2 = 7.8 and 8 + 0.2 = 8.2; with no deviation line
    // both stay 0.
    EXPECT_FLOAT_EQ(job.input.cell_lower[2], c.deviations ? 7.8f : 0.0f);
    EXPECT_FLOAT_EQ(job.input.cell_upper[2], c.deviations ? 8.2f : 0.0f);
    const std::vector<std::string> lines = result_lines(job);
    EXPECT_TRUE(has_line(lines, " => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms):0.002000"));
    EXPECT_TRUE(has_line(lines, " => Maximum cell: 1a x 1b x 2c"));
  }
}

// Kvt 1 adds the propagation block: '4 2' gives ILAT 4 and N_harmonic 2, and the conditions line
// ending in 0 asks for the automatic grid, so no range or division lines follow and 12.5 is read
// as R_admis.
TEST(SearchInput, PropagationBlockWithAutomaticGridTakesNextLineAsRmax) {
  platform::testing::ScratchFolder scratch;
  cobrante_job job;
  read_job_input(job, std::string("T\n1 0.002 1 2 3 1\n") + kCell + "0.1\n4 2\n1 0 0 0 0 0 0 0\n12.5\n");
  EXPECT_EQ(job.input.ILAT, 4);
  EXPECT_EQ(job.input.N_harmonic, 2);
  EXPECT_FLOAT_EQ(job.input.R_admis, 12.5f);
  // Kx_min 0 and Kz_max 1 show the automatic grid spanning 0 to 1.
  EXPECT_FLOAT_EQ(job.input.Kx_min, 0.0f);
  EXPECT_FLOAT_EQ(job.input.Kz_max, 1.0f);
  const std::vector<std::string> lines = result_lines(job);
  EXPECT_TRUE(has_line(lines, " => Lattice =  4 => Harmonic index =  2"));
  // ILAT 4 is echoed as I-centring, and the conditions line starting with 1 as a vector along a*.
  EXPECT_TRUE(has_line(lines, " => I-Centered lattice"));
  EXPECT_TRUE(has_line(lines, " => Propagation vector : // A*"));
  EXPECT_FALSE(has_line(lines, " => Propagation vector to be searched between:"));
}

TEST(SearchInput, ToleranceAndWavelengthAtTheEndsOfTheirRanges) {
  platform::testing::ScratchFolder scratch;
  for (const char* lines : {"179.9 1 1 3 0\n4 4 8 90 90 90 0.001\n30.0\n", "0 1 2 3 0\n4 4 8 90 90 90 1000\n0.1\n",
                            "9.999 1 2 3 0\n4 4 8 90 90 90 1.5406\n0.1\n"}) {
    SCOPED_TRACE(lines);
    cobrante_job job;
    read_job_input(job, std::string("T\n1 ") + lines + "1 1 1\n");
    EXPECT_EQ(job.input.NOBS, 1);
  }
}

// 40 is the largest NOBS accepted; 41 stops in the bad-input cases below.
TEST(SearchInput, FortyLinesAreAccepted) {
  platform::testing::ScratchFolder scratch;
  std::string text = std::string("T\n40 0.002 1 2 3 0\n") + kCell;
  // std::to_string writes 0.010000 up to 0.400000, so with Idat 2 the fortieth value is d* = 0.4.
  for (int i = 1; i <= 40; ++i) text += std::to_string(0.01 * i) + "\n";
  cobrante_job job;
  read_job_input(job, text + "1 1 1\n");
  EXPECT_EQ(job.input.NOBS, 40);
  EXPECT_FLOAT_EQ(job.input.obs_dstar[39], 0.4f);
}

TEST(SearchInput, BadInputStopsWithMessageNamingFileAndLine) {
  platform::testing::ScratchFolder scratch;
  const std::string head = std::string("T\n1 0.002 1 2 3 0\n") + kCell + "0.1\n";
  const std::string pv = std::string("T\n1 0.002 1 2 3 1\n") + kCell + "0.1\n1 0\n";
  // where is text the stop message must contain: the input name and line number, then '(end of
  // file)' when the input ran out, or a colon otherwise.
  struct Case {
    std::string text;
    const char* message;
    const char* where;
  } cases[] = {
      {"", " => Error reading the title", "t.sat, line 1 (end of file)"},
      {"T\n", " => Error reading NOBS, Nsol, Idat, Ind & Kvt", "t.sat, line 2 (end of file)"},
      {"T\n\x01\xff garbage\n", " => The kind of observed values must be 1 (2theta) or 2 (d*)", "t.sat, line 2:"},
      {std::string("T\n41 0.002 1 2 3 0\n") + kCell, " => Too many lines!, the maximum is: 40", "t.sat, line 2:"},
      {std::string("T\n-1 0.002 1 2 3 0\n") + kCell, " => The number of lines must not be negative", "t.sat, line 2:"},
      {std::string("T\n1 0.002 6001 2 3 0\n") + kCell, " => Too many solutions!, the maximum is: 6000", "t.sat, line 2:"},
      {std::string("T\n1 0.002 1 3 3 0\n") + kCell, " => The kind of observed values must be 1 (2theta) or 2 (d*)", "t.sat, line 2:"},
      // A tolerance or wavelength that the echo cannot show and the searches cannot use: 1E7
      // made every solution's R exceed the start of the best R, 1E-38 overflowed the index bounds.
      {std::string("T\n1 1E7 1 1 4 0\n") + kCell, " => The tolerance must lie from 0 up to below 180 degrees 2theta", "t.sat, line 2:"},
      {std::string("T\n1 -0.001 1 2 3 0\n") + kCell, " => The tolerance must lie from 0 up to below 10 1/angstroms", "t.sat, line 2:"},
      {std::string("T\n1 10 1 2 3 0\n") + kCell, " => The tolerance must lie from 0 up to below 10 1/angstroms", "t.sat, line 2:"},
      {"T\n1 0.002 1 1 3 1\n4 4 8 90 90 90 1E-38\n", " => The wavelength must be at least 0.001 angstrom", "t.sat, line 3:"},
      {"T\n1 0.002 1 2 3 0\n4 4 8 90 90 90 0.0009\n", " => The wavelength must be at least 0.001 angstrom", "t.sat, line 3:"},
      {"T\n1 0.002 1 2 3 0\n", " => Error reading cell parameters & Wavelength", "t.sat, line 3 (end of file)"},
      {"T\n1 0.002 1 2 3 0\n4 4 8 90 90 90 0\n", " => Invalid cell parameters or wavelength", "t.sat, line 3:"},
      {"T\n1 0.002 1 2 3 0\n4 4 8 90 90 180 1.5\n", " => Invalid cell parameters or wavelength", "t.sat, line 3:"},
      {std::string("T\n1 0.002 1 2 3 0\n") + kCell + "! comment\nabc\n", " => Invalid observed value (2theta/ d*)", "t.sat, line 5:"},
      {std::string("T\n1 0.05 1 1 3 0\n") + kCell + "0\n", " => Invalid observed value (2theta/ d*)", "t.sat, line 4:"},
      {std::string("T\n2 0.002 1 2 3 0\n") + kCell + "0.1\n", " => Error reading list of input data (2theta/ d*)", "t.sat, line 5 (end of file)"},
      {head, " => IaMax, IbMax & IcMax", "t.sat, line 5 (end of file)"},
      {std::string("T\n1 0.002 1 2 3 1\n") + kCell + "0.1\n1\n", " => Error reading lattice and harmonic index", "t.sat, line 5:"},
      {pv + "0 0 0\n", " => Error reading conditions on k-vector search", "t.sat, line 6:"},
      {pv + "0 0 0 0 0 0 0 1\n0 1 0 1\n", " => Error reading k-vector ranges", "t.sat, line 7:"},
      {pv + "0 0 0 0 0 0 0 1\n0 1 0 1 0 1\n", " => Error reading number of divisions of k-vector ranges", "t.sat, line 8 (end of file)"},
      {pv + "0 0 0 0 0 0 0 1\n0 1 0 1 0 1\n4 0 4\n", " => The numbers of divisions of k-vector ranges must be positive", "t.sat, line 8:"},
      {pv + "0 0 0 0 0 0 0 1\n0 1 0 1 0 1\n2147483647 1 1\n", " => Too many points in the grid of k-vectors: above 100000000", "t.sat, line 8:"},
      {pv + "0 0 0 0 0 0 0 1\n0 1 0 1 0 1\n1000 1000 1000\n", " => Too many points in the grid of k-vectors: above 100000000", "t.sat, line 8:"},
      {head + "2147483647 1 1\n", " => Too many trial cells: NTRIALS x IaMax x IbMax x IcMax is above 10000000", "t.sat, line 5:"},
      {head + "1 1 0\n2147483647 1\n0.1 0.1 0.1 0 0 0\n", " => Too many trial cells: NTRIALS x IaMax x IbMax x IcMax is above 10000000", "t.sat, line 7:"},
      {head + "100 100 100\n100 1\n0.1 0.1 0.1 0 0 0\n", " => Too many trial cells: NTRIALS x IaMax x IbMax x IcMax is above 10000000", "t.sat, line 7:"},
      {pv + "0 0 0 0 0 0 0 0\n", " => Error reading R-max to output solutions", "t.sat, line 7 (end of file)"},
      {pv + "0 0 0 0 0 0 0 0\nfive\n", " => Error reading R-max to output solutions", "t.sat, line 7:"},
      // A line no input line comes near (a file without line ends) stops the reading at once.
      {std::string(1 << 20, '\0'), " => The line is longer than 16384 characters", "t.sat, line 1:"},
      {head + std::string(16385, '1'), " => The line is longer than 16384 characters", "t.sat, line 5:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    cobrante_job job;
    // start_job rather than read_job_input, so the reading runs inside the try and its FatalStop
    // is caught here.
    start_job(job, c.text);
    try {
      read_search_input(job);
      ADD_FAILURE() << "no stop";
    } catch (const platform::FatalStop& stop) {
      EXPECT_NE(std::string(stop.what()).find(c.where), std::string::npos) << stop.what();
    }
    // The message is matched as a whole window line, apart from the file and line that the stop
    // text carries.
    const std::vector<std::string>& window = platform::scroll_lines(job.window);
    EXPECT_TRUE(has_line(window, c.message));
  }
}

}  // namespace
}  // namespace rurivaded
