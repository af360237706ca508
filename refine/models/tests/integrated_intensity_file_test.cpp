// The integrated-intensity file: F^2 and F data of single crystals, powder clusters with their
// intensity factors, propagation vectors, the end of the records, the table's capacity and the
// messages that name a bad line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/testing.h"
#include "refine/models/model_services.h"
#include "refine/models/tests/integrated_job.h"
#include "refine/records/job_files.h"

namespace refine::models {
namespace {

using namespace refine::records;
using testing::file_lines;
using testing::integrated_job;

// Each test gets a job with one phase in P 21 21 21 (a = 5, b = 6, c = 7, one Fe atom) and an open
// listing. scratch is declared before t, so it is constructed before the job and destroyed after
// it.
class IntensityFile : public ::testing::Test {
 protected:
  IntensityFile() {
    ph = t.add_phase("P 21 21 21", {5.0f, 6.0f, 7.0f}, {{"Fe", 0.945f, {0.1f, 0.2f, 0.3f}, 0.5f}});
    refinement_job& job = *t.job;
    // The job code and the first data file name are both "job", matching the job<phase>.hkl files
    // that read writes and the job1.hkl named in the stop messages checked below.
    job.job_code = "job";
    job.data_file_names[1] = "job";
    // The listing goes to job.out and replaces any earlier file, so listing() reads back only what
    // this test wrote.
    job.units.open_or_stop(listing_unit, "job.out", platform::FileStatus::replace);
    // RMub[1] is the n of the I > n*sigma rule. With 3, a value of 12 with sigma 4 counts as
    // observed (12 >= 12), while 10 with sigma 4 does not.
    job.phase_pattern_control[ph].RMub[1] = 3.0f;
  }
  // Reads `text` as the phase's file.
  void read(const std::string& text, int phase = 1) {
    // The file is written before the reader runs, and a second call for the same phase overwrites
    // it. As PropagationVectors shows, the counts then describe only the new file.
    testing::write_text_file("job" + std::to_string(phase) + ".hkl", text);
    read_integrated_intensities(*t.job, 1, phase);
  }
  std::string listing() {
    // The listing unit is closed first so that everything written reaches job.out. Nothing here
    // reopens it, so each test calls listing() once, after its reads.
    t.job->units.close(listing_unit);
    std::string all;
    for (const std::string& line : file_lines("job.out")) all += line + "\n";
    return all;
  }
  const reflection_table& table() const { return t.job->reflections[1]; }
  // Entry n (from 0) of the phase's block, in file order.
  int index(int n) const { return IRS - n; }

  platform::testing::ScratchFolder scratch;
  integrated_job t;
  int ph = 0;
};

// Six records follow the header, but 0 0 0 ends them, so four are read. The observed ones are 12
// and the two 5s, which pass their thresholds of 0 and -3. That gives 12 + 5 + 5 = 22.
TEST_F(IntensityFile, SingleCrystalSquaredStructureFactors) {
  read(
      "Title of the file\n"
      "(3i4,2f12.2,i4,3f8.0)\n"
      "1.54 0 0\n"
      "   2   1   1       12.00        4.00   7     1.5     2.5     3.5\n"
      "   1   2   1       10.00        4.00   6\n"
      "   0   1   1        5.00        0.00\n"
      "   0   2   1        5.00       -1.00   0\n"
      "   0   0   0\n"
      "   1   1   1        9.00        1.00\n");
  const refinement_job& job = *t.job;
  const phase_control_record& c = job.phase_control[ph];
  EXPECT_EQ(c.integrated_reflection_count, 4);
  EXPECT_EQ(c.integrated_observed_count, 3);  // 10 is below 3 x 4
  EXPECT_EQ(c.integrated_data_kind, 0);
  EXPECT_FLOAT_EQ(job.integrated_wavelength[ph], 1.54f);
  EXPECT_FLOAT_EQ(job.integrated_sum_f2[ph], 22.0f);
  EXPECT_NEAR(job.integrated_sum_f[ph], std::sqrt(12.0) + 2 * std::sqrt(5.0), 1e-4);
  EXPECT_EQ(job.intensity_chi2[ph], 1.0f);
  const int scale_codes[] = {1, 6, 1, 1};
  // Sigmas of 0 and -1 are stored as 0.001. A seventh item of 7 is stored as scale code 1, 6 is
  // kept, and a blank or 0 gives 1.
  const float sigmas[] = {4.0f, 4.0f, 0.001f, 0.001f};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(table().reflection_integrated_data[index(n) - 1], scale_codes[n]) << n;
    EXPECT_EQ(table().integrated_sigma[index(n) - 1], sigmas[n]) << n;
  }
  const reflection_code_fields first =
      unpack_reflection_code(table().reflection_code[index(0) - 1]);
  EXPECT_EQ(first.h, 2);
  EXPECT_EQ(first.phase, ph);
  // The field holds sin(theta)/lambda = 0.5 sqrt(h^2/a^2 + k^2/b^2 + l^2/c^2) for this orthogonal
  // cell. For 2 1 1 that is 0.5 sqrt(4/25 + 1/36 + 1/49).
  EXPECT_NEAR(table().reflection_instrumental_hl[index(0) - 1],
              0.5 * std::sqrt(4.0 / 25 + 1.0 / 36 + 1.0 / 49), 1e-6);
  EXPECT_EQ(table().reflection_peak[index(0) - 1], (std::array<float, 3>{1.5f, 2.5f, 3.5f}));
  // Peak columns missing from a record leave zeros.
  EXPECT_EQ(table().reflection_peak[index(2) - 1], (std::array<float, 3>{0, 0, 0}));
  const std::string out = listing();
  for (const char* line :
       {" => Header of the Integrated Intensity file:\n", " -> Title: Title of the file\n",
        " -> Format of data: (3i4,2f12.2,i4,3f8.0)\n", " -> Wavelength :   1.5400\n",
        " -> Reflections included only when F2> 3.0* sF2\n", " -> Nobserv (I>n*sigma):      3\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
}

// The second item 1 on the wavelength line marks F data. 3 +- 0.5 becomes F^2 9 with sigma 2 x 3 x
// 0.5 = 3, which passes 3 x 3. 2 +- 1 becomes 4 +- 4 and fails 3 x 4, so only the first record
// counts.
TEST_F(IntensityFile, StructureFactorsBecomeSquares) {
  read(
      "F data\n(3i4,2f12.2,i4,3f8.0)\n1.54 1 1\n"
      "   2   1   1        3.00        0.50\n"
      "   1   2   1       -1.00        1.00\n"
      "   0   1   1        2.00        1.00\n");
  const refinement_job& job = *t.job;
  EXPECT_FLOAT_EQ(table().integrated_value[index(0) - 1], 9.0f);
  EXPECT_FLOAT_EQ(table().integrated_sigma[index(0) - 1], 3.0f);
  EXPECT_FLOAT_EQ(table().integrated_value[index(1) - 1], -1.0f);  // a cluster member as read
  EXPECT_FLOAT_EQ(table().integrated_sigma[index(1) - 1], 1.0f);
  EXPECT_FLOAT_EQ(job.integrated_sum_f[ph], 3.0f);   // F of the observations as read
  EXPECT_FLOAT_EQ(job.integrated_sum_f2[ph], 9.0f);  // 4 is below 3 x 4
  EXPECT_EQ(job.phase_control[ph].integrated_observed_count, 1);
  EXPECT_NE(listing().find(" -> Type of data:  F and Sig(F) have been converted to F2, Sig(F2)"),
            std::string::npos);
}

// Powder clusters of X-ray data: F^2 whatever the data type says, the multiplicity of the Laue
// class (mmm: 8 for hkl, 4 for hk0, 2 for h00) and the Lorentz-polarisation factor.
TEST_F(IntensityFile, PowderIntensityFactors) {
  refinement_job& job = *t.job;
  job.phase_pattern_control[ph].Jtyp[1] = 0;
  read(
      "Powder\n(3i4,2f12.2,i4,3f8.0)\n1.54 1 2\n0.8 0.0\n"
      "   2   1   1       12.00        1.00\n"
      "   1   2   0       -1.00        1.00\n"
      "   2   0   0        3.00        1.00\n");
  EXPECT_FLOAT_EQ(table().integrated_value[index(0) - 1], 12.0f);
  EXPECT_EQ(job.phase_control[ph].integrated_data_kind, 2);
  const int expected[] = {8, 4, 2};
  const int hkl[3][3] = {{2, 1, 1}, {1, 2, 0}, {2, 0, 0}};
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(table().reflection_multiplicity[index(n) - 1], expected[n]) << n;
    // Peak slot 0 holds multiplicity x (1 + 0.8 cos^2 2theta) / (2 sin^2 theta cos theta). For 2 0
    // 0, sin^2 theta = 0.04 x 1.54^2 = 0.0949 and the factor is about 8.45, so the slot holds 2 x
    // 8.45 = 16.9.
    const double stl = std::sqrt(t.s2(ph, hkl[n][0], hkl[n][1], hkl[n][2]));
    const double sin2 = stl * stl * 1.54 * 1.54;
    const double cos2theta = 1 - 2 * sin2;
    const double lp = (1 + 0.8 * cos2theta * cos2theta) / (2 * sin2 * std::sqrt(1 - sin2));
    EXPECT_NEAR(table().reflection_peak[index(n) - 1][0], expected[n] * lp, 1e-4 * expected[n] * lp)
        << n;
  }
  const std::string out = listing();
  EXPECT_NE(out.find(" -> X-ray Powder data:\n                     cos2(2theta_monok)=  0.8000\n"),
            std::string::npos);
  EXPECT_NE(out.find(" -> Type of data:  Powder integrated intensities of peak-clusters"),
            std::string::npos);
}

// With propagation vectors: ivk after l, the seventh item the multiplicity of powder data; a
// satellite of the origin is a reflection, 0 0 0 0 ends the records.
TEST_F(IntensityFile, PropagationVectors) {
  refinement_job& job = *t.job;
  // The control gives one vector, (0, 0, 0.5) in slot 1, and the file's vector matches it.
  job.phase_control[ph].Nvk = 1;
  job.propagation_vectors[ph].components[1] = {0, 0, 0, 0.5f};
  const std::string head = "Vectors\n(4i4,2f12.2,i4,3f8.0)\n1.54 0 2\n";
  // Format 4i4 reads ivk after l. 0 0 0 1 is the satellite at (0, 0, 0.5) and counts as a
  // reflection. A record without the seventh item gets multiplicity 1. 0 0 0 0 ends reading, so 2
  // 0 0 0 is never read.
  read(head +
       "1\n1 0.0 0.0 0.5\n"
       "   0   0   0   1       10.00        1.00   4\n"
       "   1   1   0   1       12.00        1.00\n"
       "   1   0   0   0       14.00        1.00   2\n"
       "   0   0   0   0\n"
       "   2   0   0   0       14.00        1.00   2\n");
  EXPECT_EQ(job.phase_control[ph].integrated_reflection_count, 3);
  const int multiplicities[] = {4, 1, 2}, vectors[] = {1, 1, 0};
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(table().reflection_multiplicity[index(n) - 1], multiplicities[n]) << n;
    EXPECT_EQ(table().reflection_kvector[index(n) - 1], vectors[n]) << n;
    EXPECT_EQ(table().reflection_integrated_data[index(n) - 1], 1) << n;
  }
  // sin(theta)/lambda of 0 0 0 + (0, 0, 0.5) is 0.5 x 0.5 / 7.
  EXPECT_NEAR(table().reflection_instrumental_hl[index(0) - 1], 0.5 * 0.5 / 7.0, 1e-6);

  // A vector that differs from the control file's is reported; reading goes on.
  read(head + "1\n1 0.0 0.0 0.4\n   1   0   0   0       14.00        1.00   2\n");
  // The new file replaces the old block, so the count is one, not three.
  EXPECT_EQ(job.phase_control[ph].integrated_reflection_count, 1);
  const auto& window = platform::scroll_lines(job.main_window);
  EXPECT_NE(std::find_if(window.begin(), window.end(),
                         [](const std::string& l) {
                           return l.find("Difference between read and supplied K-vectors:") !=
                                  std::string::npos;
                         }),
            window.end());
  // A file that lists two vectors against the control's one stops the run.
  EXPECT_THROW(read(head + "2\n1 0.0 0.0 0.5\n2 0.0 0.0 -0.5\n"), platform::FatalStop);
}

// The integrated reflections of a later phase meet the ordinary reflections of the phases before
// it: the program stops before an entry of theirs is overwritten.
TEST_F(IntensityFile, TableCapacity) {
  refinement_job& job = *t.job;
  // Phase 1 counts IRS - 2 ordinary reflections, which fill entries 1 to IRS - 2 and leave two
  // free entries above them.
  job.phase_pattern_control[ph].Irf[1] = 0;
  job.phase_pattern_control[ph].phase_reflection_count[1] = IRS - 2;
  const int second =
      t.add_phase("P 21 21 21", {5.0f, 6.0f, 7.0f}, {{"O", 0.58f, {0.1f, 0.2f, 0.3f}, 0.5f}});
  // This marker sits in entry IRS - 2, the last of phase 1's reflections. The second phase's third
  // record would land there, so the marker must survive the stop.
  job.reflections[1].reflection_code[IRS - 3] = 12345;
  try {
    read(
        "Full\n(3i4,2f12.2,i4,3f8.0)\n1.54 0 0\n"
        "   1   0   0        1.00        1.00\n"
        "   0   1   0        1.00        1.00\n"
        "   0   0   1        1.00        1.00\n",
        second);
    FAIL() << "no stop";
  } catch (const platform::FatalStop& stop) {
    EXPECT_NE(std::string(stop.what()).find("Too many reflections"), std::string::npos);
  }
  EXPECT_EQ(job.reflections[1].reflection_code[IRS - 3], 12345);
  EXPECT_NE(listing().find(" -> Too many reflections!!!:6000"), std::string::npos);
}

TEST_F(IntensityFile, BadLinesNameTheFileAndLine) {
  const struct {
    const char* text;
    const char* where;
  } cases[] = {
      {"Bad format\n(3i4,2f12.2\n1.54 0 0\n", "job1.hkl (unit 15) at line 2"},
      {"Bad record\n(3i4,2f12.2,i4,3f8.0)\n1.54 0 0\n   1   0   0       1.00        1.00\n   1   0 "
       "  x\n",
       "job1.hkl (unit 15) at line 5"},
      {"Bad wavelength\n(3i4,2f12.2)\nlambda 0 0\n", "job1.hkl (unit 15) at line 3"},
  };
  for (const auto& c : cases) {
    try {
      read(c.text);
      ADD_FAILURE() << "no stop: " << c.text;
    } catch (const platform::FatalStop& stop) {
      EXPECT_NE(std::string(stop.what()).find(c.where), std::string::npos) << stop.what();
    }
    // The stop interrupts the reader, so unit 15 is closed after each case and the next case opens
    // its file afresh.
    t.job->units.close(15);
  }
}

}  // namespace
}  // namespace refine::models
