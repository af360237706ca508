// The phase cell set-up against hand computations: reciprocal form, volume, metric tensor,
// Cartesian matrix, the squared lengths of direction vectors and the two stops.
#include "refine/job/phase_metric.h"

#include <cmath>

#include "refine/job/tests/phase_block_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

class PhaseMetric : public testing::PhaseBlockTest {
 protected:
  // Writes the six cell values into slots 6 to 11 of the given pattern, sets the Laue class and
  // unique axis, then runs the volume step before the metric step. The tests later read slots 6 to
  // 11 back as the reciprocal form, so the cell as typed survives only in phase_cell.
  void cell(int pattern, std::array<float, 6> values, int laue, int unique_axis = 0) {
    for (int i = 0; i < 6; ++i) job.profile_parameters[1][6 + i][pattern] = values[i];
    job.symmetry_work.laue_class = laue;
    job.symmetry_work.unique_axis = unique_axis;
    calc_phase_cell_volume(job, 1, pattern);
    setup_phase_metric(job, 1, pattern);
  }
  float slot(int s, int pattern = 1) { return job.profile_parameters[1][s][pattern]; }
  // The volume is kept per pattern, while g() reads the single metric tensor of phase 1, which
  // holds whichever pattern was set up last.
  float volume(int pattern = 1) { return job.phase_metric_tensors[1].cell_values[pattern][1]; }
  const matrix3& g() { return job.phase_metric_tensors[1].metric_tensor; }
};

TEST_F(PhaseMetric, CubicCell) {
  // 5.411 squared is 29.278921, so each diagonal reciprocal term is 1/29.278921 = 0.0341543. The
  // volume is 5.411 cubed = 158.4275, and the cross terms D, E and F are zero.
  cell(1, {5.411f, 5.411f, 5.411f, 90, 90, 90}, 14);
  for (int s : {6, 7, 8}) EXPECT_NEAR(slot(s), 0.0341543f, 1e-7f) << "slot " << s;
  for (int s : {9, 10, 11}) EXPECT_NEAR(slot(s), 0.0f, 1e-8f) << "slot " << s;
  EXPECT_NEAR(volume(), 158.4275f, 1e-3f);
  EXPECT_NEAR(g()(0, 0), 29.278921f, 1e-4f);
}

TEST_F(PhaseMetric, OrthorhombicCell) {
  const float a = 3.754824f, b = 5.733367f, c = 11.27448f;
  // With Laue class 3 and right angles, the volume is simply a*b*c = 3.754824 * 5.733367 *
  // 11.27448, which is about 242.715.
  cell(1, {a, b, c, 90, 90, 90}, 3);
  EXPECT_NEAR(volume(), 242.715f, 1e-3f);
  EXPECT_NEAR(slot(6), 1.0f / (a * a), 1e-7f);
  EXPECT_NEAR(slot(7), 1.0f / (b * b), 1e-7f);
  EXPECT_NEAR(slot(8), 1.0f / (c * c), 1e-7f);
  for (int s : {9, 10, 11}) EXPECT_NEAR(slot(s), 0.0f, 1e-8f);
  EXPECT_NEAR(g()(0, 0), a * a, 1e-3f);
  EXPECT_NEAR(g()(1, 1), b * b, 1e-3f);
  EXPECT_NEAR(g()(2, 2), c * c, 1e-2f);
  EXPECT_NEAR(g()(0, 1), 0.0f, 1e-4f);
  // The cell as read is kept.
  EXPECT_EQ(job.phase_cell[1][1][3], c);
}

TEST_F(PhaseMetric, CubicClassImposedOnTheFormOnly) {
  // Laue class 14 builds all three diagonal terms from a alone: 1/(5.41*5.41), even though b is
  // 5.42. The volume and the Cartesian matrix still use b = 5.42 as read.
  cell(1, {5.41f, 5.42f, 5.41f, 90, 90, 90}, 14);
  for (int s : {6, 7, 8}) EXPECT_NEAR(slot(s), 1.0f / (5.41f * 5.41f), 1e-7f) << "slot " << s;
  EXPECT_EQ(job.phase_cell[1][1][2], 5.42f);
  EXPECT_NEAR(volume(), 5.41f * 5.42f * 5.41f, 1e-3f);
  EXPECT_NEAR(job.phase_metric_tensors[1].cartesian_matrix(1, 1), 5.42f, 1e-5f);
}

TEST_F(PhaseMetric, MonoclinicCell) {
  // Laue class 2 with unique axis 2 and beta = 100 degrees gives G(0,2) = a*c*cos(beta) = 35 *
  // (-0.17365), which is about -6.078. Of the cross terms, only E (slot 10) is nonzero.
  cell(1, {5, 6, 7, 90, 100, 90}, 2, 2);
  EXPECT_NEAR(g()(0, 2), 35.0f * std::cos(100.0f * 0.017453292f), 1e-4f);
  EXPECT_NEAR(g()(0, 2), -6.078f, 1e-3f);
  EXPECT_GT(std::fabs(slot(10)), 1e-3f);  // E
  EXPECT_NEAR(slot(9), 0.0f, 1e-7f);      // D
  EXPECT_NEAR(slot(11), 0.0f, 1e-7f);     // F
  // The columns of M are the cell vectors: M^T M = G.
  const matrix3& m = job.phase_metric_tensors[1].cartesian_matrix;
  // Each entry (i, j) of M^T M is the dot product of columns i and j of M.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float dot = 0;
      for (int k = 0; k < 3; ++k) dot += m(k, i) * m(k, j);
      EXPECT_NEAR(dot, g()(i, j), 1e-3f) << i << "," << j;
    }
  // The stored inverse and its transpose.
  const matrix3& inverse = job.phase_metric_tensors[1].inverse_cartesian;
  const matrix3& transposed = job.phase_metric_tensors[1].inverse_cartesian_transposed;
  // M times the stored inverse must give the identity, and the transposed copy must mirror the
  // inverse entry by entry.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float product = 0;
      for (int k = 0; k < 3; ++k) product += m(i, k) * inverse(k, j);
      EXPECT_NEAR(product, i == j ? 1.0f : 0.0f, 1e-5f);
      EXPECT_EQ(transposed(i, j), inverse(j, i));
    }
}

TEST_F(PhaseMetric, DirectionVectorsGetTheirSquaredReciprocalLength) {
  // Elements 1 to 3 hold the direction and element 4 receives its squared reciprocal length.
  // (0,0,1) with c = 10 gives 1/100, and (1,1,0) with a = 4 and b = 5 gives 1/16 + 1/25. The shift
  // vector is left all zero, so its length stays 0.
  job.phase_pattern_control[1].Pr[1] = {0, 0, 0, 1, 0};
  job.phase_axis_vectors[1][size_axis_vector] = {0, 1, 1, 0, 0};
  cell(1, {4, 5, 10, 90, 90, 90}, 3);
  EXPECT_NEAR(job.phase_pattern_control[1].Pr[1][4], 0.01f, 1e-7f);
  EXPECT_NEAR(job.phase_axis_vectors[1][size_axis_vector][4], 1.0f / 16 + 1.0f / 25, 1e-6f);
  EXPECT_EQ(job.phase_axis_vectors[1][shift_axis_vector][4], 0.0f);
}

TEST_F(PhaseMetric, TwoPatternsKeepTheirFormAndVolume) {
  cell(1, {5, 5, 5, 90, 90, 90}, 14);
  cell(2, {6, 6, 6, 90, 90, 90}, 14);
  // Each pattern keeps its own form and volume, while the phase tensor reflects pattern 2's edge
  // of 6, giving 36.
  EXPECT_NEAR(slot(6, 1), 0.04f, 1e-7f);
  EXPECT_NEAR(slot(6, 2), 1.0f / 36, 1e-7f);
  EXPECT_NEAR(volume(1), 125.0f, 1e-3f);
  EXPECT_NEAR(volume(2), 216.0f, 1e-3f);
  EXPECT_NEAR(g()(0, 0), 36.0f, 1e-3f);
}

TEST_F(PhaseMetric, CellsWithoutAMetricStop) {
  struct Case {
    std::array<float, 6> cell;
    const char* stop;
  };
  // An alpha or gamma of 0 stops as a bad cell. Edges of 1e4 give diagonal reciprocal terms of
  // 1e-8 and stop at the metric check instead.
  const Case cases[] = {
      {{5, 6, 7, 0, 90, 90}, "Bad cell parameters!"},
      {{5, 6, 7, 90, 90, 0}, "Bad cell parameters!"},
      {{1e4f, 1e4f, 1e4f, 90, 90, 90}, "Bad G*-metric tensor!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stop_text([&] { cell(1, c.cell, 1); }), c.stop)
        << c.cell[0] << " " << c.cell[3] << " " << c.cell[5];
}

}  // namespace
}  // namespace refine::job
