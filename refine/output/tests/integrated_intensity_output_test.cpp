// The integrated-intensity file of a profile-matching phase: the header, the grouping of
// overlapping reflections by either condition with their sums, the sigma of a zero intensity,
// and the files of one reflection, of none and of a phase with propagation vectors.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "platform/testing.h"
#include "refine/output/final_output_services.h"
#include "refine/records/job_files.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::output {
namespace {

using namespace refine::records;
using refine::testing::file_lines;

struct listed {
  std::array<int, 3> hkl;
  float position, fwhm, io, sigma;
  int kvector = 0, multiplicity = 0;
};

class IntensityOutput : public ::testing::Test {
 protected:
  IntensityOutput() : job(refine::testing::fresh_job_with_window()) {
    job->job_code = "job";
    job->phase_names[1] = "PbSO4 extracted";
    job->pattern_control[1].lambda1 = 1.5406f;
    job->pattern_control[1].Cthm = 0.8f;
    job->pattern_control[1].Rpolarz = 0.5f;
    job->units.open_or_stop(listing_unit, "job.out", platform::FileStatus::replace);
  }
  // The listed reflections handed over in ascending position; their table entries from 11 on.
  std::vector<std::string> write(const std::vector<listed>& list) {
    reflection_table& t = job->reflections[1];
    for (std::size_t n = 0; n < list.size(); ++n) {
      const int r = 11 + static_cast<int>(n);
      const listed& x = list[n];
      t.reflection_code[r - 1] = pack_reflection_code(x.hkl[0], x.hkl[1], x.hkl[2], 1, 1);
      t.reflection_peak[r - 1] = {x.fwhm, x.position, 1.0f};
      t.reflection_kvector[r - 1] = x.kvector;
      t.reflection_multiplicity[r - 1] = x.multiplicity;
      t.reflection_iobs[n] = x.io;
      t.reflection_sigma[n] = x.sigma;
      t.reflection_file_value[n] = static_cast<float>(r);
    }
    write_integrated_intensity_file(*job, static_cast<int>(list.size()), 1, 1);
    return file_lines("job1.int");
  }

  platform::testing::ScratchFolder scratch;
  std::unique_ptr<refinement_job> job;
};

// Cw 0.5, Ci 0.2: two reflections 0.01 apart group by a; 0.08 apart with FWHM 0.1 fail a and
// group by b (30 < 0.2 x 200); a zero intensity with zero sigma gets sigma 1.
TEST_F(IntensityOutput, OverlapsAreRegrouped) {
  job->phase_pattern_control[1].RMub[1] = 0.5f;
  const auto lines = write({{{1, 0, 0}, 20.00f, 0.1f, 100.0f, 3.0f},
                            {{1, 1, 0}, 20.01f, 0.1f, 50.0f, 4.0f},
                            {{1, 1, 1}, 25.00f, 0.1f, 200.0f, 8.0f},
                            {{2, 0, 0}, 25.08f, 0.1f, 30.0f, 6.0f},
                            {{2, 1, 0}, 30.00f, 0.1f, 0.0005f, 0.0f},
                            {{2, 1, 1}, 40.00f, 0.1f, 77.0f, 2.5f}});
  const std::vector<std::string> expected = {
      " Phase No:   1 PbSO4 extracted                 Overlaped Reflections Re-grouped ",
      "(3i4,2f12.2,i4,3f8.0)         ",
      "  1.5406   0   2",
      "    0.8000    0.5000",
      "   1   0   0       -1.00        3.00",
      "   1   1   0      150.00        5.00",
      "   1   1   1       -1.00        8.00",
      "   2   0   0      230.00       10.00",
      "   2   1   0        0.00        1.00",
      "   2   1   1       77.00        2.50"};
  EXPECT_EQ(lines, expected);
  job->units.close(listing_unit);
  const auto listing = file_lines("job.out");
  const std::vector<std::string> conditions = {
      "", " ==> Conditions (\"a\" or \"b\") to group peaks in CODFILn.INT:", "",
      "   a) TwTh(i+1)-TwTh(i) < (Fwhm(i)+Fwhm(i+1))*Cw/2  Cw =  0.50",
      "   b) TwTh(i+1)-TwTh(i) < (Fwhm(i)+Fwhm(i+1))/2 and Io(i+1)<Isum*Ci  Ci =  0.20"};
  ASSERT_GE(listing.size(), conditions.size());
  EXPECT_EQ(std::vector<std::string>(listing.begin(), listing.begin() + 5), conditions);
}

// RMub and RMuc of 0 give Cw 1 and Ci 0.2; neutrons have no X-ray line; a group that runs up
// to the last reflection ends in its record; one reflection is written with its |sigma|; none
// leaves the header alone.
TEST_F(IntensityOutput, SmallFiles) {
  job->phase_pattern_control[1].Jtyp[1] = 1;
  auto lines =
      write({{{1, 0, 0}, 20.00f, 0.1f, 10.0f, 3.0f}, {{1, 1, 0}, 20.09f, 0.1f, 20.0f, 4.0f}});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "   1   0   0       -1.00        3.00");
  EXPECT_EQ(lines[4], "   1   1   0       30.00        5.00");
  lines = write({{{1, 0, 0}, 20.00f, 0.1f, 10.0f, -3.0f}});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "   1   0   0       10.00        3.00");
  lines = write({});
  EXPECT_EQ(lines.size(), 3u);
  job->units.close(listing_unit);
  EXPECT_EQ(file_lines("job.out")[3],
            "   a) TwTh(i+1)-TwTh(i) < (Fwhm(i)+Fwhm(i+1))*Cw/2  Cw =  1.00");
}

// An intensity that fills its F12.2 field right after the indices gives up a decimal for the
// blank before it, one too wide for any decimal form stands in E form in the same width: the
// record reads back by the file's own format line and by blanks, with every digit written.
TEST_F(IntensityOutput, IntensitiesFillingTheirFieldStandApart) {
  job->phase_pattern_control[1].Jtyp[1] = 1;
  const auto lines = write({{{1, 0, 0}, 20.00f, 0.1f, 159005123.0f, 11111.11f},
                            {{-1, 1, 0}, 30.00f, 0.1f, 9.9e14f, 3.0e7f}});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "   1   0   0 159005120.0    11111.11");
  EXPECT_EQ(lines[4], "  -1   1   0 .990000E+15 30000000.00");
  const float written[2][2] = {{159005123.0f, 11111.11f}, {9.9e14f, 3.0e7f}};
  for (int n = 0; n < 2; ++n) {
    const std::string& line = lines[3 + static_cast<std::size_t>(n)];
    int h = 0, k = 0, l = 0, code = 0;
    float io = 0, sigma = 0;
    std::array<float, 3> r{};
    common::read_record(lines[1].substr(0, lines[1].find(')') + 1), line, h, k, l, io, sigma, code,
                        r);
    EXPECT_EQ(io, written[n][0]) << line;
    EXPECT_EQ(sigma, written[n][1]) << line;
    double values[5] = {};
    common::read_free(line, std::span<double>(values));
    EXPECT_EQ(static_cast<float>(values[3]), written[n][0]) << line;
  }
}

TEST_F(IntensityOutput, PropagationVectors) {
  job->phase_pattern_control[1].Jtyp[1] = 1;
  job->phase_control[1].Nvk = 1;
  job->propagation_vectors[1].components[1] = {0, 0.5f, 0, 0.25f};
  const auto lines = write({{{1, 0, 0}, 20.00f, 0.1f, 10.0f, 3.0f, 1, 4}});
  const std::vector<std::string> expected = {
      " Phase No:   1 PbSO4 extracted                 Overlaped Reflections Re-grouped ",
      "(4i4,2f12.2,i4,3f8.0)         ",
      "  1.5406   0   2",
      "   1",
      "  1   0.50000   0.00000   0.25000",
      "   1   0   0   1       10.00        3.00   4"};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace refine::output
