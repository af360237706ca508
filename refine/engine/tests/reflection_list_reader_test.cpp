// The reflection-list reader: a written ".hkl" reads back into the generated table, the values
// that records carry, the range and wavelength rules, and the stops.
#include "refine/engine/reflection_generation.h"

#include <gtest/gtest.h>

#include <set>

#include "common/fixed_format.h"
#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/engine/reflection_list_reader.h"
#include "refine/engine/tests/reflection_job_support.h"

namespace refine::engine {

using namespace refine::records;

namespace {

using testing::fresh_reflection_job;
using testing::set_phase;

// Names are relative, so every test creates its ScratchFolder before writing; read_reflection_list
// reads list1.hkl for phase 1 and list2.hkl for phase 2.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// The file of phase 1 as the reflection-list writers lay it out, from the generated table.
std::string hkl_file_of(const refinement_job& job, int pattern) {
  // The reader skips two leading lines (a title and a header) before the first record, so they are
  // written before any reflection.
  std::string text = "Reflections of phase 1\n Header line\n";
  const reflection_table& t = job.reflections[pattern];
  std::set<std::array<int, 3>> written;
  // When Lambda2 differs from lambda1, the generated table holds one entry per wavelength for the
  // same h k l. The set keeps only the first, and the reader must rebuild the second entry itself.
  for (int i = 0; i < job.phase_pattern_control[1].phase_reflection_count[pattern]; ++i) {
    const reflection_code_fields f = unpack_reflection_code(t.reflection_code[i]);
    if (!written.insert({f.h, f.k, f.l}).second) continue;  // one record for both wavelengths
    // Each record is h, k and l in 4 columns each, the multiplicity in 5, and two reals. The reals
    // are fixed because the round trip compares only codes, multiplicities, k-vector indices and
    // peak columns.
    text += common::fmt("(3I4,I5,2F14.3)", f.h, f.k, f.l, t.reflection_multiplicity[i], 12.5f,
                        0.0f) + "\n";
  }
  return text;
}

// The generated job and the read job are both built here, so their metric and Laue class agree and
// peak positions can be compared exactly.
std::unique_ptr<refinement_job> job_for(const char* symbol, const std::array<float, 6>& cell) {
  auto job = fresh_reflection_job();
  job->job_code = "list";
  set_phase(*job, 1, symbol, cell);
  return job;
}

TEST(ReadReflectionList, WrittenListReadsBackIntoTheGeneratedTable) {
  platform::testing::ScratchFolder scratch;
  struct round_trip_case {
    const char* symbol;
    std::array<float, 6> cell;
    float lambda2;
  };
  // The first case is a body-centred tetragonal cell with one wavelength. The second is a
  // monoclinic cell whose Lambda2 differs, so each h k l gives two table entries.
  const round_trip_case cases[] = {
      {"I 41/a m d", {3.78f, 3.78f, 9.51f, 90, 90, 90}, 1.5406f},
      {"P 21/c", {5.31f, 6.72f, 8.13f, 90, 104.3f, 90}, 1.5444f},  // two wavelengths
  };
  for (const round_trip_case& c : cases) {
    auto generated = job_for(c.symbol, c.cell);
    // The second wavelength must be set before generation, because it creates the extra entries
    // and their peak positions.
    generated->pattern_control[1].Lambda2 = c.lambda2;
    generate_reflections(*generated, 1, IRS, 1, 0.01f, 0.02f, 0.03f, 0);
    write_file("list1.hkl", hkl_file_of(*generated, 1));

    // The read job starts fresh so that nothing from the generated table carries over.
    auto read = job_for(c.symbol, c.cell);
    read->pattern_control[1].Lambda2 = c.lambda2;
    // Irf 1 tells the reader that pattern 1's reflections come from the file, in the layout
    // hkl_file_of writes.
    read->phase_pattern_control[1].Irf[1] = 1;
    read_reflection_list(*read, 1, IRS, 1, 0.01f, 0.02f, 0.03f);

    const int count = generated->phase_pattern_control[1].phase_reflection_count[1];
    // More than 20 entries ensures that the equality checks below cover a real list, not an empty
    // one.
    ASSERT_GT(count, 20) << c.symbol;
    ASSERT_EQ(read->phase_pattern_control[1].phase_reflection_count[1], count) << c.symbol;
    const reflection_table& g = generated->reflections[1];
    const reflection_table& r = read->reflections[1];
    for (int i = 0; i < count; ++i) {
      // Entries are compared by index, so the reader must produce the same order as generation,
      // including the second-wavelength entries.
      EXPECT_EQ(r.reflection_code[i], g.reflection_code[i]) << c.symbol << " entry " << i;
      EXPECT_EQ(r.reflection_multiplicity[i], g.reflection_multiplicity[i]);
      // No propagation vectors are set, so every entry carries k-vector index 0.
      EXPECT_EQ(r.reflection_kvector[i], 0);
      for (int col = 0; col < 3; ++col)
        EXPECT_FLOAT_EQ(r.reflection_peak[i][col], g.reflection_peak[i][col]) << c.symbol;
    }
  }
}

TEST(ReadReflectionList, ValuesCarriedByRecords) {
  platform::testing::ScratchFolder scratch;
  struct value_case {
    int jbt, irf, sol;
    float f2_times_smlpp;  // expected F^2 times scale, multiplicity, LP and P; < 0: F^2 itself
    float f2, iobs, sigma, file_value;
  };
  // The same record (1 1 0, multiplicity 4, reals 3.0 and 4.0) is read under each Jbt/Irf/Sol mix.
  // The case values record where 3.0 and 4.0 end up: as F^2, an intensity, the iobs and sigma
  // pair, or the file value.
  const value_case cases[] = {
      {-2, 2, 0, -1, 9, 0, 0, 0},   // a structure-factor modulus 3
      {2, 2, 0, 3, 0, 0, 0, 0},     // an intensity 3
      {3, 2, 0, 3, 0, 0, 0, 0},
      {-3, 2, 0, -1, 9, 0, 0, 0},
      {0, 3, 0, -1, 0, 3, 4, 0},    // a partial structure factor 3 + 4i
      {0, 1, 1, -1, 0, 0, 0, 3},    // a per-reflection value
  };
  for (const value_case& c : cases) {
    auto job = job_for("P m m m", {4.1f, 5.2f, 6.3f, 90, 90, 90});
    job->phase_control[1].Jbt = c.jbt;
    job->phase_control[1].Sol = c.sol;
    job->phase_pattern_control[1].Irf[1] = c.irf;
    // A scale of 2 enters the intensity cases as a divisor. With multiplicity 4 and LP times P
    // equal to 1, an intensity of 3 would give F^2 = 3/8.
    job->profile_parameters[1][1][1] = 2;  // scale
    write_file("list1.hkl", "title\nheader\n   1   1   0    4  3.0  4.0\n");
    read_reflection_list(*job, 1, IRS, 1, 0, 0, 0);
    ASSERT_EQ(job->phase_pattern_control[1].phase_reflection_count[1], 1);
    const reflection_table& t = job->reflections[1];
    // For intensity records, F^2 is the file value divided by scale times multiplicity times LP
    // times P. LP is taken from peak column 2 of the entry just read.
    if (c.f2_times_smlpp > 0) {
      const float lp = t.reflection_peak[0][2];
      EXPECT_FLOAT_EQ(t.reflection_f2[0], c.f2_times_smlpp / (2 * 4 * lp * t.reflection_po_factor[0]))
          << c.jbt;
    } else {
      EXPECT_FLOAT_EQ(t.reflection_f2[0], c.f2) << c.jbt << " " << c.irf;
    }
    EXPECT_EQ(t.reflection_iobs[0], c.iobs);
    EXPECT_EQ(t.reflection_sigma[0], c.sigma);
    EXPECT_EQ(t.reflection_file_value[0], c.file_value);
    EXPECT_EQ(t.reflection_multiplicity[0], 4);
  }
}

TEST(ReadReflectionList, RangeSatellitesAndPhaseBlocks) {
  platform::testing::ScratchFolder scratch;
  auto job = job_for("P m m m", {4.1f, 5.2f, 6.3f, 90, 90, 90});
  job->run_control.pattern_count = 2;
  // The phase carries one k-vector, (0 0 1/2). The file states 0.50002, within the tolerance that
  // only warns.
  job->phase_control[1].Nvk = 1;
  job->propagation_vectors[1].components[1] = {0, 0, 0, 0.5f};
  job->phase_pattern_control[1].Irf[1] = 1;
  // The k-vector differs by 2e-5 from the control file's: a warning only. (20 0 0) lies beyond
  // 100 degrees and is skipped.
  write_file("list1.hkl",
             "title\nheader\n Number of propagation vectors:  1\n 1 0.0 0.0 0.50002\n"
             "   1   0   0   0    2\n   0   0   1   1    1\n  20   0   0   0    2\n");
  read_reflection_list(*job, 1, IRS, 1, 0, 0, 0);
  ASSERT_EQ(job->phase_pattern_control[1].phase_reflection_count[1], 2);
  const reflection_table& t = job->reflections[1];
  // (0 0 1) with k = (0 0 1/2) gives l = 1.5, so q = (1.5/6.3)^2 ≈ 0.0567 and 2theta ≈ 21.13
  // degrees. (1 0 0) sits at about 21.66 degrees. (20 0 0) has sin(theta) ≈ 3.76, so it is out of
  // reach.
  const double q = 1 / (6.3 * 6.3) * 1.5 * 1.5;  // (0 0 1) + (0 0 1/2)
  const double tt = testing::bragg_two_theta(q, 1.5406);
  const int satellite = t.reflection_kvector[0] == 1 ? 0 : 1;
  EXPECT_NEAR(t.reflection_peak[satellite][1], tt, 1e-6 * tt);
  EXPECT_LT(t.reflection_peak[0][1], t.reflection_peak[1][1]);

  // An empty list of phase 2 in pattern 1 counts 0 and its block starts after phase 1's.
  job->phase_control[2].Nvk = 0;
  job->phase_pattern_control[2].Irf[1] = 1;
  write_file("list2.hkl", "title\nheader\n");
  read_reflection_list(*job, 1, IRS, 2, 0, 0, 0);
  EXPECT_EQ(job->phase_pattern_control[2].phase_reflection_count[1], 0);
  EXPECT_EQ(job->phase_pattern_control[1].phase_reflection_count[1], 2);
}

TEST(ReadReflectionList, StopsOnBadFiles) {
  platform::testing::ScratchFolder scratch;
  struct stop_case {
    const char* label;
    int irf, nvk;
    const char* text;
    const char* stop_start;
  };
  // Each file must end in a FatalStop whose message starts with stop_start. The messages go on
  // with the file name, so only the prefix is compared.
  const stop_case cases[] = {
      {"wrong k-vector count", 1, 1, "t\nh\n Number of propagation vectors:  2\n",
       " Wrong number of k-vectors!!"},
      {"layout not defined for Irf -2", -2, 0, "t\nh\n   1   0   0    2  5.0\n",
       " => No reflection record layout is defined for IRF = -2 in file "},
      {"vector index beyond the phase's vectors", 1, 1,
       "t\nh\n Number of propagation vectors:  1\n 1 0 0 0.5\n   1   0   0   2    2\n",
       " => Propagation-vector index 2 out of range in file "},
      {"bad number", 1, 0, "t\nh\n   1   0   x    2\n", " => Bad reflection record"},
  };
  for (const stop_case& c : cases) {
    auto job = job_for("P m m m", {4.1f, 5.2f, 6.3f, 90, 90, 90});
    job->phase_control[1].Nvk = c.nvk;
    // The k-vector is set in every case; it only matters where nvk is 1.
    job->propagation_vectors[1].components[1] = {0, 0, 0, 0.5f};
    job->phase_pattern_control[1].Irf[1] = c.irf;
    write_file("list1.hkl", c.text);
    try {
      read_reflection_list(*job, 1, IRS, 1, 0, 0, 0);
      // Returning normally from the reader is itself a failure.
      ADD_FAILURE() << c.label << ": no stop";
    } catch (const platform::FatalStop& stop) {
      // rfind with position 0 returns 0 only when the message begins with the prefix.
      EXPECT_EQ(std::string(stop.what()).rfind(c.stop_start, 0), 0u) << c.label << ": " << stop.what();
    }
  }
}

// In the calls shown, Irf 1 and 3 give a layout and Irf -3 and 4 do not. The second and third
// arguments change how many reals a record has and whether it carries a k-vector index.
TEST(ReflectionRecordLayout, DefinedOnlyForIrfOneToThree) {
  reflection_record_layout layout;
  EXPECT_TRUE(select_record_layout(1, 0, 1, layout));
  EXPECT_EQ(layout.reals, 1);
  EXPECT_TRUE(select_record_layout(1, 2, 0, layout));
  EXPECT_EQ(layout.reals, 0);
  EXPECT_TRUE(layout.has_kvector);
  EXPECT_TRUE(select_record_layout(3, 0, 0, layout));
  EXPECT_EQ(layout.reals, 2);
  EXPECT_FALSE(select_record_layout(-3, 0, 0, layout));
  EXPECT_FALSE(select_record_layout(4, 0, 0, layout));
}

}  // namespace
}  // namespace refine::engine
