// Tests of the phase reflection file: clusters of coinciding equivalent reflections and RF2
// against a file written by hand, propagation vectors, an empty phase, and the profile-matching
// file of the same name that is kept.
#include "refine/output/phase_reflection_file.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "refine/engine/reflection_generation.h"
#include "refine/engine/tests/reflection_job_support.h"
#include "refine/output/tests/structure_files_fixture.h"

namespace refine::output {

using namespace refine::records;
using namespace refine::engine;

namespace {

using refine::testing::file_lines;
using refine::testing::joined;
using refine::testing::structure_job;
using refine::testing::write_text_file;

struct reflection {
  std::array<int, 3> hkl;
  int phase;
  float position, f2cal, f2obs;
  int multiplicity;
  int kvector = 0;
};

// Pattern 1 of a job with the reflections in table order; returns their number.
int fill_pattern(refinement_job& job, std::initializer_list<reflection> list) {
  reflection_table& t = job.reflections[1];
  int r = 0;
  for (const reflection& x : list) {
    t.reflection_code[r] = pack_reflection_code(x.hkl[0], x.hkl[1], x.hkl[2], x.phase, 1);
    t.reflection_peak[r][1] = x.position;
    t.reflection_f2[r] = x.f2cal;
    t.reflection_sigma[r] = x.f2obs;
    t.reflection_multiplicity[r] = x.multiplicity;
    t.reflection_kvector[r] = x.kvector;
    ++r;
  }
  job.pattern_control[1].Numor = 1234;
  job.phase_names[1] = "Garnet";
  return r;
}

TEST(PhaseReflectionFile, ClustersAndAgreementFactor) {
  platform::testing::ScratchFolder scratch;
  auto job = structure_job();
  const int ntot = fill_pattern(*job, {
      {{1, 0, 0}, 1, 10.0f, 100.0f, 90.0f, 6},
      {{0, 1, 0}, 1, 10.0f, 100.05f, 95.0f, 6},  // within 0.1 percent: one cluster
      {{1, 1, 0}, 2, 11.0f, 50.0f, 50.0f, 12},   // another phase
      {{1, 1, 0}, 1, 12.0f, 100.0f, 100.0f, 12},
      {{2, 0, 0}, 1, 12.0005f, 100.2f, 80.0f, 6},  // 0.2 percent apart: a cluster of its own
      {{1, 1, 1}, 1, 13.0f, 0.0005f, 7.0f, 8},     // too weak to be written or counted
  });
  write_phase_hkl_file(*job, 1, ntot, 1);
  // RF2 = 100 (|200.05 - 185| + |100.2 - 80| + 0) / (185 + 80 + 100) = 9.66
  EXPECT_EQ(joined(file_lines("abc1.hkl")),
            " Phase No:   1 Garnet" + std::string(24, ' ') + "\n"
            "       3    1234  293.00 RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} =   9.66\n"
            "   1   0   0   12       200.050       185.000\n"
            "   2   0   0    6       100.200        80.000\n"
            "   1   1   0   12       100.000       100.000\n");
}

TEST(PhaseReflectionFile, PropagationVectorsAndScatteringVectors) {
  platform::testing::ScratchFolder scratch;
  auto job = structure_job();
  job->phase_control[1].Nvk = 1;
  job->propagation_vectors[1].components[1] = {0, 0.5f, 0, 0.25f};
  const int ntot = fill_pattern(*job, {
      {{1, 0, 0}, 1, 10.0f, 10.0f, 10.0f, 2},
      {{0, 1, 1}, 1, 11.0f, 20.0f, 10.0f, 4, 1},
  });
  write_phase_hkl_file(*job, 1, ntot, 1);
  const auto lines = file_lines("abc1.hkl");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], " Number of propagation vectors:  1");
  EXPECT_EQ(lines[3], "  1     0.50000   0.00000   0.25000");
  EXPECT_EQ(lines[4], "   1   0   0   0    2        10.000        10.000    1.0000  0.0000  0.0000");
  EXPECT_EQ(lines[5], "   0   1   1   1    4        20.000        10.000    0.5000  1.0000  1.2500");

  job->phase_control[1].Nvk = -1;  // written as it stands, with no vector lines
  write_phase_hkl_file(*job, 1, ntot, 1);
  const auto negative = file_lines("abc1.hkl");
  ASSERT_EQ(negative.size(), 5u);
  EXPECT_EQ(negative[2], " Number of propagation vectors: -1");
}

TEST(PhaseReflectionFile, PhaseWithoutReflections) {
  platform::testing::ScratchFolder scratch;
  auto job = structure_job();
  const int ntot = fill_pattern(*job, {{{1, 0, 0}, 2, 10.0f, 10.0f, 10.0f, 2}});
  write_phase_hkl_file(*job, 1, ntot, 1);
  const auto lines = file_lines("abc1.hkl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "       0    1234  293.00 RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} =   0.00");
}

TEST(PhaseReflectionFile, ProfileMatchingIntensitiesOfTheSameNameAreKept) {
  platform::testing::ScratchFolder scratch;
  auto job = structure_job();
  const int ntot = fill_pattern(*job, {{{1, 0, 0}, 1, 10.0f, 10.0f, 10.0f, 2}});
  job->phase_control[1].Jbt = -2;
  job->phase_pattern_control[1].contribution[1] = 1;
  write_text_file("abc1.hkl", " Pattern#  1 Phase No:   1 intensities\n");
  write_phase_hkl_file(*job, 1, ntot, 1);
  job->units.close(listing_unit);
  EXPECT_EQ(joined(file_lines("abc1.hkl")), " Pattern#  1 Phase No:   1 intensities\n");
  EXPECT_EQ(joined(file_lines("abc.out")),
            " => Phase reflection file of phase 1 not written: abc1.hkl keeps the "
            "profile-matching intensities of the phase\n");

  job->phase_pattern_control[1].contribution[1] = 0;  // no intensities written this pattern
  write_phase_hkl_file(*job, 1, ntot, 1);
  EXPECT_EQ(file_lines("abc1.hkl").size(), 3u);
}

// The phase reflection file of a P m m m phase whose reflection r carries F2cal f2cal(r) and
// F2obs f2obs(r), written and read back as a list of partial structure factors (Irf 3).
struct read_back {
  std::unique_ptr<refinement_job> written, read;
  int ntot = 0;
};
read_back write_and_read(const std::function<float(int)>& f2cal,
                         const std::function<float(int)>& f2obs) {
  const std::array<float, 6> cell{4.1f, 5.2f, 6.3f, 90, 90, 90};
  read_back files;
  files.written = refine::testing::fresh_reflection_job();
  refinement_job& written = *files.written;
  written.job_code = "abc";
  refine::testing::set_phase(written, 1, "P m m m", cell);
  generate_reflections(written, 1, IRS, 1, 0, 0, 0, 0);
  files.ntot = written.phase_pattern_control[1].phase_reflection_count[1];
  reflection_table& t = written.reflections[1];
  for (int r = 0; r < files.ntot; ++r) {
    t.reflection_f2[r] = f2cal(r);
    t.reflection_sigma[r] = f2obs(r);
  }
  write_phase_hkl_file(written, 1, files.ntot, 1);

  files.read = refine::testing::fresh_reflection_job();
  files.read->job_code = "abc";
  refine::testing::set_phase(*files.read, 1, "P m m m", cell);
  files.read->phase_pattern_control[1].Irf[1] = 3;
  read_reflection_list(*files.read, 1, IRS, 1, 0, 0, 0);
  return files;
}

// Read back as a list of partial structure factors, every value comes back: small ones, squared
// structure factors of ten digits that fill their F14.3 fields, each of which stands apart by a
// blank before it (the line one column longer for each), and ones too wide for them (a runaway
// scale, a calculated pattern of scale 9.9E+29), written wider behind a blank.
TEST(PhaseReflectionFile, ReadsBackAsStructureFactorList) {
  struct Case {
    std::function<float(int)> f2cal, f2obs;
    std::string first_values;  // of the first record, after h, k, l and the multiplicity
  } cases[] = {
      {[](int r) { return 10.0f + static_cast<float>(r); },
       [](int r) { return 0.5f * static_cast<float>(r); }, "        10.000         0.000"},
      {[](int r) { return 1.0e9f + 65536.0f * static_cast<float>(r); },
       [](int r) { return 2.0e9f - 4096.0f * static_cast<float>(r); },
       " 1000000000.000 2000000000.000"},
      {[](int r) { return 9.9e29f / static_cast<float>(r + 1); },
       [](int r) { return r % 2 == 0 ? 1.0e10f * static_cast<float>(r + 1) : 0.25f; },
       " 990000007341205185086489624576.000 10000000000.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_values);
    platform::testing::ScratchFolder scratch;
    const read_back files = write_and_read(c.f2cal, c.f2obs);
    const int ntot = files.ntot;
    ASSERT_GT(ntot, 20);
    const std::vector<std::string> lines = file_lines("abc1.hkl");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(ntot) + 2);
    EXPECT_EQ(lines[2].substr(17), c.first_values);
    const reflection_table& t = files.written->reflections[1];
    ASSERT_EQ(files.read->phase_pattern_control[1].phase_reflection_count[1], ntot);
    const reflection_table& back = files.read->reflections[1];
    for (int r = 0; r < ntot; ++r) {
      EXPECT_EQ(back.reflection_code[r], t.reflection_code[r]) << "reflection " << r;
      EXPECT_EQ(back.reflection_multiplicity[r], t.reflection_multiplicity[r]);
      EXPECT_FLOAT_EQ(back.reflection_iobs[r], t.reflection_f2[r]);
      EXPECT_FLOAT_EQ(back.reflection_sigma[r], t.reflection_sigma[r]);
    }
  }
}

// Indices of -100 and below, as a cell of 150 to 170 A has at 1 A, stand apart from the index
// before them and read back through the reflection-list reader.
TEST(PhaseReflectionFile, IndicesOfAHundredAndBeyondReadBack) {
  platform::testing::ScratchFolder scratch;
  auto job = structure_job();
  const int ntot = fill_pattern(*job, {
      {{1, 10, -100}, 1, 40.0f, 100.0f, 90.0f, 8},
      {{-100, 0, -100}, 1, 60.0f, 50.0f, 40.0f, 4},
      {{-100, -100, 0}, 1, 80.0f, 20.0f, 10.0f, 4},
  });
  write_phase_hkl_file(*job, 1, ntot, 1);
  const std::vector<std::string> lines = file_lines("abc1.hkl");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "   1  10 -100    8       100.000        90.000");
  EXPECT_EQ(lines[3], "-100   0 -100    4        50.000        40.000");
  EXPECT_EQ(lines[4], "-100 -100   0    4        20.000        10.000");

  auto read = refine::testing::fresh_reflection_job();
  read->job_code = "abc";
  refine::testing::set_phase(*read, 1, "P m m m", {150, 160, 170, 90, 90, 90});
  read->phase_pattern_control[1].Irf[1] = 3;
  read_reflection_list(*read, 1, IRS, 1, 0, 0, 0);
  ASSERT_EQ(read->phase_pattern_control[1].phase_reflection_count[1], 3);
  std::set<std::array<int, 3>> indices;
  for (int r = 0; r < 3; ++r) {
    const reflection_code_fields f =
        unpack_reflection_code(read->reflections[1].reflection_code[r]);
    indices.insert({f.h, f.k, f.l});
  }
  EXPECT_EQ(indices,
            (std::set<std::array<int, 3>>{{1, 10, -100}, {-100, 0, -100}, {-100, -100, 0}}));
}

}  // namespace
}  // namespace refine::output
