// The profile-file reader on fixtures written by hand in the layouts of the refinement program:
// what each layout leaves in the slots and reflection arrays, the choice of the layout, the
// corrections of the abscissae, the growth of the arrays, and the refusals that change nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "plotter/files/profile_file_reader.h"
#include "plotter/files/tests/prf_testing.h"
#include "plotter/shell/module_arrays.h"
#include "plotter/shell/start_up.h"

namespace plotter::files::testing {
namespace {

using common::fmt;
using common::kept_apart;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::HasSubstr;
using ::testing::Pointwise;

// Forty-six characters: the header of the column layout that puts each reflection on a line of its
// own. The reader tells the two column layouts apart by the header's length alone, so one
// character more gets the file refused, as the last refusal case shows.
constexpr const char* kColumnHeader46 = " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK";
// Fifty-two characters: the extra Bragg column, six characters with its tab, is where reflections
// written on the point lines keep their positions.
constexpr const char* kColumnHeader52 = " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK";

// Two phases (3 and 2 reflections), zero 0.05, six points from 20.0 in steps of 0.1, one excluded
// region, no propagation vector. Reflections 2 and 3 share a position (phase 2, and the second
// wavelength of phase 1).
std::vector<std::string> compact_two_phases() {
  return {" Two phases, compact layout",
          "3111   1.0000   0.0500",
          fmt("(2F8.3,F8.5,2I8)", 20.5, 20.0, 0.1, 8, 0),
          fmt("(I3,I7,5F10.5)", 2, 6, 1.5406, 1.5444, 0.05, 0.0, 0.0),
          fmt("(8I5,8I3)", std::vector<int>{3, 2}, std::vector<int>{0, 0}),
          fmt("(8(F7.0,1X))", std::vector<float>{100, 120, 300, 180, 110, 105}),
          fmt("(8(F7.0,1X))", std::vector<float>{98, 125, 290, 185, 108, 104}),
          fmt("(8I10)", std::vector<int>{packed_code(1, 1, 1, 1, 0), packed_code(2, 1, 1, -1, 3),
                                         packed_code(1, 2, 1, 1, 0), packed_code(1, 1, 2, 0, 0),
                                         packed_code(2, 1, 0, 0, 2)}),
          fmt("(10F8.3)", std::vector<float>{20.1f, 20.2f, 20.2f, 20.3f, 20.45f}),
          fmt("(I8)", 1),
          fmt("(2F8.2)", 20.25, 20.35)};
}

// Three points and three reflections of two phases (ticks at 0 and -250, phase 2 first), zero
// 0.1, one excluded region; reflections on lines of their own or on the point lines.
std::vector<std::string> column_head(int points, int reflections, int kind = 0) {
  return {" Two phases, column layout",
          fmt("(I3,I7,5F12.5,I5)", 2, points, 1.5406, 1.5444, 0.1, 0.0, 0.0, kind),
          fmt("(8I5,8I3,I3)", std::vector<int>{reflections - 1, 1}, std::vector<int>{0, 0}, 1),
          fmt("(2F14.5)", 20.2, 20.3)};
}

// The difference column is written 75 below Yobs minus Ycal and the background is a constant 40;
// the tests check only the abscissa and the first two intensities.
std::string point_line(float x, int yobs, int ycalc) {
  return fmt("(F12.4,4(A,I8))", x, "\t", yobs, "\t", ycalc, "\t", yobs - ycalc - 75, "\t", 40);
}

// One reflection: its position, its tick level (the row the reader turns into a phase), its
// indices, and its vector number, which goes under K.
struct tick {
  float position;
  int level, h, k, l, vector;
};

// The reflection's fields as they follow a point's fields on one line of the 52-character layout:
// the position under Bragg, the level under Posr, then (hkl) and K.
std::string reflection_fields(const tick& t) {
  return fmt("(F12.4,A,I8,A,3I3,A,I3)", t.position, "\t", t.level, "\t(", t.h, t.k, t.l, ")\t",
             t.vector);
}

// A reflection on a line of its own: the position under 2Theta, then four empty eight-character
// fields under the intensity columns, so that the level falls under Posr as in the 46-character
// header.
std::string reflection_line(const tick& t) {
  const std::string blank = "\t        ";
  return fmt("(F12.4,A,I8,A,3I3,A,I3)", t.position, blank + blank + blank + blank + "\t", t.level,
             "\t(", t.h, t.k, t.l, ")\t", t.vector);
}

// The first two share 20.15 and come out at 20.05 after the zero 0.1; levels 0 and -250 give
// phases 1 and 2, so the three read as phases 2, 1, 2.
const std::vector<tick> kTicks = {
    {20.15f, -250, 1, 0, 0, 0}, {20.15f, 0, 1, 1, 1, 0}, {20.25f, -250, 2, 0, 0, 0}};

// Three points, the 46-character header, then the three reflections of kTicks on lines of their
// own after every point line.
std::vector<std::string> column_46() {
  std::vector<std::string> text = column_head(3, 3);
  text.push_back(kColumnHeader46);
  text.push_back(point_line(20.0f, 100, 98));
  text.push_back(point_line(20.1f, 250, 240));
  text.push_back(point_line(20.2f, 130, 135));
  for (const tick& t : kTicks) text.push_back(reflection_line(t));
  return text;
}

class ProfileFileReader : public ProfileFileTest {};

TEST_F(ProfileFileReader, CompactLayoutGivesCorrectedPointsRawPositionsCodesAndRegions) {
  // Starts at 0 so that the checks below show the reader raising it; load_text returns what the
  // reader said, and an empty string means the load passed without a message.
  grv.plot_options.wavelength_given = 0;
  EXPECT_EQ(load_text(lines(compact_two_phases())), "");
  ASSERT_EQ(grv.file_status.read_ok, 1);
  // Slots 1 to 3 hold the six points, slot 4 the five reflections.
  EXPECT_THAT(counts(), ElementsAre(6, 6, 6, 5));
  EXPECT_EQ(grv.pattern_counters.pattern_count, 4);
  // Every abscissa lowered by the zero 0.05 (both coefficients 0); slots 2 and 3 copy slot 1.
  const std::vector<float> x = {19.95f, 20.05f, 20.15f, 20.25f, 20.35f, 20.45f};
  // The zero comes off 20.0 + 0.1 i: 20.0 becomes 19.95 and 20.5 becomes 20.45.
  for (int slot = 1; slot <= 3; ++slot) EXPECT_THAT(slot_x(slot), Pointwise(FloatNear(1e-5), x));
  EXPECT_THAT(slot_y(1), ElementsAre(100, 120, 300, 180, 110, 105));
  EXPECT_THAT(slot_y(2), ElementsAre(98, 125, 290, 185, 108, 104));
  // Positions as written; phase, wavelength and indices from the codes.
  EXPECT_THAT(slot_x(4), Pointwise(FloatNear(1e-5), std::vector<float>{20.1f, 20.2f, 20.2f, 20.3f, 20.45f}));
  EXPECT_THAT(hkl_list(), ElementsAre("(  1  1  0)", "(  1 -1  3)", "(  1  1  0)", "(  2  0  0)",
                                      "(  0  0  2)"));
  EXPECT_THAT(phase_list(), ElementsAre(1, 2, 1, 1, 2));
  EXPECT_THAT(std::vector<int>(grv.num_lamda.begin() + 1, grv.num_lamda.begin() + 6),
              ElementsAre(1, 1, 2, 1, 1));
  // The packed code is kept whole beside what was unpacked from it: phase 2, wavelength 1, indices
  // 1 -1 3.
  EXPECT_EQ(grv.codage_reflexion[2], packed_code(2, 1, 1, -1, 3));
  EXPECT_THAT(std::vector<int>(grv.indice_Vk.begin() + 1, grv.indice_Vk.begin() + 6),
              ElementsAre(0, 0, 0, 0, 0));
  // The region's limits corrected like the points.
  EXPECT_EQ(grv.analysis_state.nb_excluded, 1);
  // The file's limits 20.25 and 20.35, less the zero 0.05.
  EXPECT_NEAR(grv.angle_min_zone_exclue[1], 20.20f, 1e-5);
  EXPECT_NEAR(grv.angle_max_zone_exclue[1], 20.30f, 1e-5);
  // Header values, data kind, wavelength, title, X window, and the curve layout asked for.
  EXPECT_EQ(grv.analysis_state.prf_phase_count, 2);
  EXPECT_FLOAT_EQ(grv.analysis_state.prf_zero, 0.05f);
  EXPECT_EQ(grv.program_paths.header_point_count, 6);
  EXPECT_FLOAT_EQ(grv.program_paths.header_start, 20.0f);
  EXPECT_FLOAT_EQ(grv.program_paths.header_step, 0.1f);
  EXPECT_FLOAT_EQ(grv.program_paths.header_end, 20.5f);
  EXPECT_EQ(grv.reflection_state.cw_data, 1);
  // All four entries take the first wavelength, 1.5406, not the second.
  for (int j = 1; j <= 4; ++j) EXPECT_FLOAT_EQ(grv.longueur_onde[j], 1.5406f);
  EXPECT_EQ(grv.plot_options.wavelength_given, 1);
  EXPECT_EQ(grv.plot_legends.main_title, " Two phases, compact layout");
  // The window spans the first and last corrected points, 19.95 to 20.45; the reloading test shows
  // when it is left alone.
  EXPECT_NEAR(grv.plot_frame.window_xmin, 19.95f, 1e-5);
  EXPECT_NEAR(grv.plot_frame.window_xmax, 20.45f, 1e-5);
  // layouts counts the requests for the curve layout, one per load that passes.
  EXPECT_EQ(layouts, 1);
}

TEST_F(ProfileFileReader, CompactLayoutReadsOneVectorLineBeforeTheVectorNumbers) {
  std::vector<std::string> text = compact_two_phases();
  // Phase 2 now has one propagation vector. The region limits are dropped and the region count is
  // set to 0. After it come the vector's three components and one vector number per reflection.
  text[4] = fmt("(8I5,8I3)", std::vector<int>{3, 2}, std::vector<int>{0, 1});
  text.pop_back();
  text.back() = fmt("(I8)", 0);
  text.push_back(fmt("(3F10.5)", 0.5, 0.0, 0.5));
  text.push_back(fmt("(24I3)", std::vector<int>{0, 1, 0, 0, 1}));
  load_text(lines(text));
  ASSERT_EQ(grv.file_status.read_ok, 1);
  // The vector is stored as text, three F10.5 values in brackets, under its phase and its number
  // within the phase.
  EXPECT_EQ(grv.vecteur_k[2][1], "[   0.50000   0.00000   0.50000]");
  EXPECT_THAT(std::vector<int>(grv.indice_Vk.begin() + 1, grv.indice_Vk.begin() + 6),
              ElementsAre(0, 1, 0, 0, 1));
  EXPECT_EQ(grv.analysis_state.nb_excluded, 0);
}

// t = zero + coef1 d + coef2 d^2 solved for d in double precision.
double d_spacing(double t, double zero, double coef1, double coef2) {
  // The positive root of the quadratic; only for a coef2 other than 0, since it divides by 2
  // coef2.
  return (-coef1 + std::sqrt(coef1 * coef1 + 4 * coef2 * (t - zero))) / (2 * coef2);
}

TEST_F(ProfileFileReader, CompactTimeOfFlightFileWithWideFieldsIsReadByItsBlanks) {
  // As the refinement program writes a time-of-flight pattern: values too wide for their fields
  // in wider ones after a blank; the abscissa kind 1 closes line 3.
  grv.reflection_state.cw_data = 1;
  const std::vector<std::string> text = {
      " Ceria, time of flight",
      "3111   1.0000   4.0000",
      fmt("(2F8.3,F8.5,2I8)", kept_apart(40000.0), kept_apart(5000.0), kept_apart(20.0), 8, 1),
      fmt("(I3,I7,5F10.5)", 1, 4, 1.0, 1.0, kept_apart(4.0), kept_apart(12000.0), kept_apart(-2.0)),
      fmt("(8I5,8I3)", std::vector<int>{4}, std::vector<int>{0}),
      fmt("(8(F7.0,1X))", std::vector<float>{150, 160, 170, 180}),
      fmt("(8(F7.0,1X))", std::vector<float>{151, 161, 171, 181}),
      fmt("(8I10)", std::vector<int>{packed_code(1, 1, 3, 3, 3), packed_code(1, 1, 5, 1, 1),
                                     packed_code(1, 1, 2, 2, 0), packed_code(1, 1, 1, 1, 1)}),
      fmt("(10F8.3)", kept_apart(std::vector<float>{5009.612f, 5009.612f, 12345.678f, 40000.0f})),
      fmt("(I8)", 1),
      fmt("(2F8.2)", kept_apart(38000.0), kept_apart(40000.0))};
  // kept_apart widened each field that its value overflows and put a blank before it, so this line
  // must be split at its blanks rather than at fixed columns.
  ASSERT_EQ(text[2], " 40000.000 5000.000 20.00000       8       1");
  EXPECT_EQ(load_text(lines(text)), "");
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.reflection_state.tof_data, 1);
  EXPECT_EQ(grv.reflection_state.cw_data, 0);
  // p1 takes the first coefficient, 12000, in all four entries.
  for (int j = 1; j <= 4; ++j) EXPECT_FLOAT_EQ(grv.p1[j], 12000.0f);
  EXPECT_EQ(grv.plot_options.p1_given, 1);
  // Every time of flight loses the zero; the quadratic term -2 / 12000^2 is below the smallest
  // one that the correction takes into account.
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(grv.X(i, 1), 5000.0 + 20.0 * (i - 1) - 4.0, 1e-3) << i;
  // Unlike in the column layouts, the compact layout's positions keep their written values,
  // without the zero.
  EXPECT_THAT(slot_x(4), ElementsAre(5009.612f, 5009.612f, 12345.678f, 40000.0f));
  // The region limits 38000 and 40000 lose the zero 4 like the points.
  EXPECT_NEAR(grv.angle_min_zone_exclue[1], 37996.0f, 1e-3);
  EXPECT_NEAR(grv.angle_max_zone_exclue[1], 39996.0f, 1e-3);
  EXPECT_FLOAT_EQ(grv.program_paths.header_end, 40000.0f);
}

TEST_F(ProfileFileReader, ColumnLayoutsFindEachPhaseFromItsTickLevel) {
  for (bool merged : {false, true}) {
    SCOPED_TRACE(merged ? "reflections on the point lines" : "reflections on lines of their own");
    grv.reflection_state.tof_data = 1;  // a kind given as 2theta clears the other flags
    // Merged: each of the three points carries one reflection of kTicks on its own line, under the
    // 52-character header.
    std::vector<std::string> text = merged ? column_head(3, 3) : column_46();
    if (merged) {
      text.push_back(kColumnHeader52);
      const float x[] = {20.0f, 20.1f, 20.2f};
      const int yobs[] = {100, 250, 130}, ycalc[] = {98, 240, 135};
      for (int i = 0; i < 3; ++i)
        text.push_back(point_line(x[i], yobs[i], ycalc[i]) + "\t" + reflection_fields(kTicks[i]));
    }
    // Reset before each load so that it fills slots 1 to 4 again.
    grv.pattern_counters.pattern_count = 0;
    EXPECT_EQ(load_text(lines(text)), "");
    ASSERT_EQ(grv.file_status.read_ok, 1);
    EXPECT_THAT(counts(), ElementsAre(3, 3, 3, 3));
    EXPECT_THAT(slot_x(1), Pointwise(FloatNear(1e-5), std::vector<float>{19.9f, 20.0f, 20.1f}));
    EXPECT_THAT(slot_x(3), Pointwise(FloatNear(1e-5), std::vector<float>{19.9f, 20.0f, 20.1f}));
    EXPECT_THAT(slot_y(1), ElementsAre(100, 250, 130));
    EXPECT_THAT(slot_y(2), ElementsAre(98, 240, 135));
    // Both column layouts correct the tick positions by the zero, so 20.15 becomes 20.05.
    EXPECT_THAT(slot_x(4), Pointwise(FloatNear(1e-5), std::vector<float>{20.05f, 20.05f, 20.15f}));
    // Slot 4 holds each tick's level as its ordinate.
    EXPECT_THAT(slot_y(4), ElementsAre(-250, 0, -250));
    EXPECT_THAT(phase_list(), ElementsAre(2, 1, 2));
    EXPECT_THAT(hkl_list(), ElementsAre("(  1  0  0)", "(  1  1  1)", "(  2  0  0)"));
    EXPECT_NEAR(grv.angle_min_zone_exclue[1], 20.1f, 1e-5);
    EXPECT_NEAR(grv.angle_max_zone_exclue[1], 20.2f, 1e-5);
    EXPECT_EQ(grv.reflection_state.cw_data, 1);
    EXPECT_EQ(grv.reflection_state.tof_data, 0);
  }
}

TEST_F(ProfileFileReader, PhaseWithoutReflectionsLeavesItsTickRowEmpty) {
  // Three phases, the second without reflections: rows at 0 and -2 x 100, the step being the
  // sixteenth of the largest intensity (1600); then the same rows in a file whose intensities do
  // not give that step, where the rows are ranked from the top.
  for (int largest : {1600, 900}) {
    SCOPED_TRACE(largest);
    grv.pattern_counters.pattern_count = 0;
    // The reflection counts 2, 0, 1 give phase 1 two reflections at level 0 and phase 3 one at
    // -200. With 1600 the step of 100 puts -200 in row 2, which is phase 3. With 900 the step of
    // 56.25 does not, and the two levels are ranked 1 and 2.
    load_text(lines({" Three phases",
                     fmt("(I3,I7,5F12.5,I5)", 3, 2, 1.5406, 1.5444, 0.0, 0.0, 0.0, 0),
                     fmt("(8I5,8I3,I3)", std::vector<int>{2, 0, 1}, std::vector<int>{0, 0, 0}, 0),
                     kColumnHeader46, point_line(20.0f, largest, 100), point_line(20.1f, 100, 90),
                     reflection_line({20.0f, -200, 1, 0, 0, 0}), reflection_line({20.05f, 0, 1, 1, 0, 0}),
                     reflection_line({20.1f, 0, 1, 1, 1, 0})}));
    ASSERT_EQ(grv.file_status.read_ok, 1);
    EXPECT_THAT(phase_list(), largest == 1600 ? ElementsAre(3, 1, 1) : ElementsAre(2, 1, 1));
  }
}

TEST_F(ProfileFileReader, MergedColumnLayoutReadsAsManyReflectionsAsItHolds) {
  struct merged_case {
    int points, reflections;
    bool own_lines;  // reflections beyond the last point on lines of their own
    int ticks_read;
  };
  // With as many points as reflections or more, every reflection is read. With more reflections
  // than points, all are read only when the extra ones come on lines of their own; otherwise just
  // the three on the point lines are read.
  for (const merged_case& c : {merged_case{5, 4, false, 4}, merged_case{5, 5, false, 5},
                               merged_case{3, 5, true, 5}, merged_case{3, 5, false, 3}}) {
    SCOPED_TRACE(std::to_string(c.points) + " points, " + std::to_string(c.reflections) +
                 " reflections");
    std::vector<std::string> text = {
        " Merged", fmt("(I3,I7,5F12.5,I5)", 1, c.points, 1.5406, 1.5444, 0.0, 0.0, 0.0, 0),
        fmt("(8I5,8I3,I3)", std::vector<int>{c.reflections}, std::vector<int>{0}, 0),
        kColumnHeader52};
    // Reflection j stands at 30 + j with indices (j 0 0), so the last one read can be checked by
    // its number alone.
    auto refl = [](int j) { return tick{30.0f + static_cast<float>(j), 0, j, 0, 0, 0}; };
    for (int i = 1; i <= c.points; ++i) {
      std::string line = point_line(20.0f + static_cast<float>(i), 100 + i, 100);
      if (i <= c.reflections) line.append("\t").append(reflection_fields(refl(i)));
      text.push_back(line);
    }
    if (c.own_lines)
      for (int j = c.points + 1; j <= c.reflections; ++j)
        text.push_back(std::string(12, ' ') + "\t        \t        \t        \t        \t" +
                       reflection_fields(refl(j)));
    grv.pattern_counters.pattern_count = 0;
    load_text(lines(text));
    ASSERT_EQ(grv.file_status.read_ok, 1);
    EXPECT_THAT(counts(), ElementsAre(c.points, c.points, c.points, c.ticks_read));
    // The zero and coefficients are 0 here, so positions stay at 30 + j.
    EXPECT_FLOAT_EQ(grv.X(c.ticks_read, 4), 30.0f + static_cast<float>(c.ticks_read));
    EXPECT_EQ(grv.hkl[c.ticks_read], fmt("(A,3I3,A)", "(", c.ticks_read, 0, 0, ")"));
    EXPECT_FLOAT_EQ(grv.Y(c.points, 1), 100.0f + static_cast<float>(c.points));
  }
}

TEST_F(ProfileFileReader, ColumnLayoutTakesTheDataKindFromLineTwo) {
  struct kind_case {
    std::string line2;
    int cw, tof, energy;
    float first_x;  // of the point written at 1000
  };
  // Seven items: the kind guessed from the first coefficient; eight: the kind given.
  const std::vector<kind_case> cases = {
      {fmt("(I3,I7,5F12.5)", 1, 1, 1.0, 1.0, 0.0, 10.0, 0.0), 1, 0, 0, 1000.0f - 10.0f * std::cos(1000.0f * 3.14159265f / 360.0f)},
      {fmt("(I3,I7,5F12.5)", 1, 1, 1.0, 1.0, 0.0, 10.01, 0.0), 0, 1, 0, 1000.0f},
      {fmt("(I3,I7,5F12.5,I5)", 1, 1, 1.0, 1.0, 2.5, 7.0, 0.0, 2), 0, 0, 1, 997.5f},
      {fmt("(I3,I7,5F12.5,I5)", 1, 1, 1.0, 1.0, 5.0, 2000.0, 0.0, 1), 0, 1, 0, 995.0f}};
  for (const kind_case& c : cases) {
    SCOPED_TRACE(c.line2);
    // Cleared before each case so that no flag of the previous case stays set.
    grv.reflection_state = {};
    grv.pattern_counters.pattern_count = 0;
    load_text(lines({" Kind", c.line2,
                     fmt("(8I5,8I3,I3)", std::vector<int>{1}, std::vector<int>{0}, 0),
                     kColumnHeader46, point_line(1000.0f, 10, 10),
                     reflection_line({1000.0f, 0, 1, 0, 0, 0})}));
    ASSERT_EQ(grv.file_status.read_ok, 1);
    EXPECT_EQ(grv.reflection_state.cw_data, c.cw);
    EXPECT_EQ(grv.reflection_state.tof_data, c.tof);
    EXPECT_EQ(grv.reflection_state.energy_data, c.energy);
    EXPECT_NEAR(grv.X(1, 1), c.first_x, 2e-3);
    // The tick at 1000 is corrected exactly like the point at 1000.
    EXPECT_NEAR(grv.X(1, 4), c.first_x, 2e-3);
  }
}

TEST_F(ProfileFileReader, ReflectionLayoutFillsThreeSlotsOfSinThetaOverLambda) {
  // The second line starting " Sinthet/lamb", with its leading blank, selects the reflection
  // layout.
  std::vector<std::string> text = {" Integrated intensities",
                                   " Sinthet/lamb       Gobs        Gcal    DIF/Sigma       DIF    h   k   l"};
  // Reflection i: sin(theta)/lambda 0.1 i, Gobs 100 i, Gcal 98 i, indices (i 0 -i).
  for (int i = 1; i <= 10; ++i)
    text.push_back(fmt("(F12.5,4F12.2,3I4)", 0.1 * i, 100.0 * i, 98.0 * i, 0.5, 2.0 * i, i, 0, -i));
  // An empty line follows the last reflection.
  text.push_back("");
  EXPECT_EQ(load_text(lines(text)), "");
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.reflection_state.prf_single_crystal, 1);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 3);
  EXPECT_THAT(counts(), ElementsAre(10, 10, 10, 10));
  // Every slot, the reflection slot included, takes sin(theta)/lambda as its abscissa.
  for (int slot = 1; slot <= 4; ++slot) EXPECT_NEAR(grv.X(7, slot), 0.7f, 1e-6);
  EXPECT_FLOAT_EQ(grv.Y(7, 1), 700.0f);
  // Gcal of reflection 7: 98 x 7 = 686.
  EXPECT_FLOAT_EQ(grv.Y(7, 2), 686.0f);
  EXPECT_EQ(grv.hkl[7], "(  7  0 -7)");
  EXPECT_EQ(grv.num_phase[10], 1);
  EXPECT_EQ(grv.analysis_state.prf_phase_count, 1);
  EXPECT_EQ(layouts, 1);
}

TEST_F(ProfileFileReader, SecondLineChoosesTheLayout) {
  std::vector<std::string> compact = compact_two_phases();
  // Only the first four characters decide; the rest of the line does not keep the file from
  // loading with its five reflections.
  compact[1] = "3111 is all that counts here";
  load_text(lines(compact));
  EXPECT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.nombre_de_points[4], 5);

  // A blank before "3111": the column reader, which finds no layout of its own and says so (it
  // said nothing).
  compact[1] = " 3111   1.0000   0.0500";
  grv.pattern_counters.pattern_count = 0;
  EXPECT_EQ(load_text(lines(compact)),
            "[fixture.prf] ! fixture.prf is no profile file: its line 2 is of no profile layout "
            "(\"3111\", \" Sinthet/lamb\" or the 7 or 8 values of the header) !\n");
  EXPECT_EQ(grv.file_status.read_ok, 0);

  // Without its leading blank " Sinthet/lamb" is no reflection layout either.
  grv.pattern_counters.pattern_count = 0;
  load_text(lines({" Title", "Sinthet/lamb       Gobs        Gcal", fmt("(F12.5,4F12.2,3I4)", 0.1, 1.0, 1.0, 0.0, 0.0, 1, 0, 0)}));
  EXPECT_EQ(grv.file_status.read_ok, 0);
  EXPECT_EQ(grv.reflection_state.prf_single_crystal, 0);
}

// What a refused file must leave as it was.
std::string state_of(const grv_def& grv) {
  // The title, the four slot counts and one value of each kind of state the reader sets, joined in
  // one string so that a single comparison shows any change.
  std::string text = grv.plot_legends.main_title + "|";
  for (int j = 1; j <= 4; ++j) text += std::to_string(grv.nombre_de_points[j]) + " ";
  text += "|" + std::to_string(grv.pattern_counters.pattern_count) + " " +
          std::to_string(grv.X(1, 1)) + " " + std::to_string(grv.X(1, 4)) + " " +
          std::to_string(grv.Y(2, 2)) + " " + grv.hkl[1] + " " +
          std::to_string(grv.plot_frame.window_xmin) + " " +
          std::to_string(grv.analysis_state.nb_excluded) + " " +
          std::to_string(grv.analysis_state.prf_zero) + " " +
          std::to_string(grv.reflection_state.tof_data) + std::to_string(grv.reflection_state.cw_data);
  return text;
}

TEST_F(ProfileFileReader, TruncatedFileGivesAMessageAndLoadsNothing) {
  for (const std::vector<std::string>& whole : {compact_two_phases(), column_46()}) {
    // Every prefix of both fixtures, from empty to all but the last line.
    for (std::size_t keep = 0; keep < whole.size(); ++keep) {
      SCOPED_TRACE(whole[0] + ", lines kept: " + std::to_string(keep));
      grv.pattern_counters.pattern_count = 0;
      // A good file loaded first gives the state that the refused load must leave alone.
      load_text(lines(compact_two_phases()), "good.prf");
      ASSERT_EQ(grv.file_status.read_ok, 1);
      // Reset again so that the refused load aims at the slots the good one filled; any partial
      // write there would show in state_of.
      grv.pattern_counters.pattern_count = 0;
      const std::string before = state_of(grv);
      // Reset so that the check below counts only the refused load.
      layouts = 0;
      const std::string said =
          load_text(lines(std::vector<std::string>(whole.begin(), whole.begin() + static_cast<long>(keep))));
      EXPECT_EQ(grv.file_status.read_ok, 0);
      // An empty file is no profile file; one cut after its first lines, a profile file that
      // does not read.
      if (keep == 0) {
        EXPECT_EQ(said, "[fixture.prf] ! fixture.prf is no profile file: it is empty !\n");
      } else {
        EXPECT_THAT(said, HasSubstr("[fixture.prf] ! Problem !"));
        // The message names the number of lines kept, that is, the last line read.
        EXPECT_THAT(said, HasSubstr("The file ends after line " + std::to_string(keep)));
      }
      EXPECT_EQ(state_of(grv), before);
      EXPECT_EQ(layouts, 0);
    }
  }
}

TEST_F(ProfileFileReader, UnreadableOrOversizedFilesAreRefusedWithTheirReason) {
  struct refusal {
    const char* what;
    int line;  // the fixture line replaced (0-based)
    std::string text;
    std::string said;
  };
  const std::vector<refusal> cases = {
      {"a letter among the intensities", 5, "   100.    abc.", "Line 6 (the observed intensities), field 2"},
      {"an intensity too wide for its field", 6, fmt("(8(F7.0,1X))", std::vector<float>{98, 1.0e6f}),
       "Line 7 (the calculated intensities), field 2"},
      {"nine phases", 3, fmt("(I3,I7,5F10.5)", 9, 6, 1.5406, 1.5444, 0.05, 0.0, 0.0),
       "The profile file holds 9 phases: at most 8 can be shown."},
      {"65 vectors", 4, fmt("(8I5,8I3)", std::vector<int>{3, 2}, std::vector<int>{0, 65}),
       "Phase 2 of the profile file has 65 propagation vectors: at most 64 can be shown."},
      {"31 excluded regions", 9, fmt("(I8)", 31),
       "The profile file has 31 excluded regions: at most 30 can be shown."},
      {"more points than can be held", 3, fmt("(I3,I7,5F10.5)", 2, 2000000, 1.5406, 1.5444, 0.05, 0.0, 0.0),
       "The profile file holds 2000000 points or reflections: at most 1666666 can be held"},
      {"a code of no phase", 7, fmt("(8I10)", std::vector<int>{packed_code(1, 1, 1, 1, 0), packed_code(9, 1, 1, 1, 1)}),
       "Reflection 2 has the code"}};
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    grv.pattern_counters.pattern_count = 0;
    load_text(lines(compact_two_phases()), "good.prf");
    grv.pattern_counters.pattern_count = 0;
    const std::string before = state_of(grv);
    std::vector<std::string> text = compact_two_phases();
    text[static_cast<std::size_t>(c.line)] = c.text;
    const std::string said = load_text(lines(text));
    EXPECT_EQ(grv.file_status.read_ok, 0);
    EXPECT_THAT(said, HasSubstr("[fixture.prf] "));
    EXPECT_THAT(said, HasSubstr(c.said));
    // The refused file leaves even the good file's slots as they were.
    EXPECT_EQ(state_of(grv), before);
  }

  // A column header of another length.
  std::vector<std::string> text = column_46();
  // Five characters more make 51, which is neither layout's length.
  text[4] = " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK    X";
  const std::string said = load_text(lines(text));
  EXPECT_EQ(grv.file_status.read_ok, 0);
  EXPECT_THAT(said, HasSubstr("The column header at line 5 has 51 characters: 46 or 52 were expected."));
}

TEST_F(ProfileFileReader, FewerThanFourPatternSlotsAreRefusedBeforeReading) {
  // Three slots are fewer than the four a profile file fills, so the reader stops before it reads
  // a line.
  grv.program_paths.Max_Patterns = 3;
  grv.program_paths.log_switch = 1;
  // With log_switch 1 the warning also goes to this log, after " => " and followed by a line
  // holding one blank.
  grv.pattern_counters.log_file_name = "graventa.log";
  const std::string said = load_text(lines(compact_two_phases()));
  EXPECT_EQ(said, "[Warning!] !! Max_Patterns has to be greater than 4 in Graventa.set !!\n");
  EXPECT_EQ(grv.file_status.read_ok, 0);
  EXPECT_EQ(read_text("graventa.log"),
            " => !! Max_Patterns has to be greater than 4 in Graventa.set !!\n \n");
}

TEST_F(ProfileFileReader, LargeFileGrowsThePointArraysAndKeepsOtherPatterns) {
  // The point and reflection arrays are set up smaller than this file needs, so the load must grow
  // them.
  shell::redimension_arrays(grv, 15, 10);
  grv.program_paths.Max_Refl = 3;
  shell::allocate_reflection_arrays(grv);
  // A pattern held in slot 6, with its standard deviations in the readers' column.
  grv.nombre_de_points[6] = 10;
  for (int i = 1; i <= 10; ++i) {
    grv.X(i, 6) = static_cast<float>(i);
    grv.Y(i, 6) = 2.0f * static_cast<float>(i);
    grv.sig(i, 1) = 0.5f * static_cast<float>(i);
  }
  // Twelve points and fourteen reflections.
  std::vector<float> yobs(12, 100.0f), positions;
  std::vector<int> codes;
  for (int r = 1; r <= 14; ++r) {
    codes.push_back(packed_code(1, 1, r, 0, 0));
    positions.push_back(20.0f + 0.1f * static_cast<float>(r));
  }
  // The end 21.1 = 20.0 + 11 x 0.1 for twelve points; the fourteenth reflection stands at 21.4.
  load_text(lines({" Large", "3111", fmt("(2F8.3,F8.5,2I8)", 21.1, 20.0, 0.1, 8, 0),
                   fmt("(I3,I7,5F10.5)", 1, 12, 1.5406, 1.5444, 0.0, 0.0, 0.0),
                   fmt("(8I5,8I3)", std::vector<int>{14}, std::vector<int>{0}),
                   fmt("(8(F7.0,1X))", yobs), fmt("(8(F7.0,1X))", yobs), fmt("(8I10)", codes),
                   fmt("(10F8.3)", positions), fmt("(I8)", 0)}));
  ASSERT_EQ(grv.file_status.read_ok, 1);
  // 14 is the larger of the twelve points and the fourteen reflections, so slot 4 fits in the same
  // arrays.
  EXPECT_EQ(grv.program_paths.Max_Points, 14);
  EXPECT_EQ(grv.program_paths.Max_Refl, 14);
  EXPECT_EQ(grv.X.points(), 14);
  EXPECT_EQ(grv.Y.points(), 14);
  EXPECT_EQ(grv.sig.points(), 14);
  EXPECT_THAT(counts(), ElementsAre(12, 12, 12, 14));
  EXPECT_NEAR(grv.X(12, 1), 21.1f, 1e-5);
  EXPECT_NEAR(grv.X(14, 4), 21.4f, 1e-5);
  EXPECT_EQ(grv.hkl[14], "( 14  0  0)");
  // The held pattern and its deviations survive the growth.
  for (int i = 1; i <= 10; ++i) {
    EXPECT_FLOAT_EQ(grv.X(i, 6), static_cast<float>(i));
    EXPECT_FLOAT_EQ(grv.Y(i, 6), 2.0f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(grv.sig(i, 1), 0.5f * static_cast<float>(i));
  }
}

TEST_F(ProfileFileReader, PlotWindowFollowsTheFileUnlessReloadingOrBrowsing) {
  // keep 0 is a fresh load; 1, 2 and 3 in turn set reloading, list loading and browsing by
  // prf_index, each of which keeps the window at 5 to 6.
  for (int keep = 0; keep < 4; ++keep) {
    grv.plot_options.prf_reload = keep == 1;
    grv.analysis_state.list_loading = keep == 2;
    grv.reflection_state.prf_index = keep == 3 ? 2 : 0;
    grv.plot_frame.window_xmin = 5.0f;
    grv.plot_frame.window_xmax = 6.0f;
    grv.pattern_counters.pattern_count = 0;
    load_text(lines(compact_two_phases()));
    ASSERT_EQ(grv.file_status.read_ok, 1);
    EXPECT_NEAR(grv.plot_frame.window_xmin, keep == 0 ? 19.95f : 5.0f, 1e-5) << keep;
    EXPECT_NEAR(grv.plot_frame.window_xmax, keep == 0 ? 20.45f : 6.0f, 1e-5) << keep;
  }
  // The curve layout is still asked for on every load, whether the window was kept or not.
  EXPECT_EQ(layouts, 4);
}

TEST_F(ProfileFileReader, TwoThetaShiftOfTheFileHeader) {
  shell::analysis_state_record& a = grv.analysis_state;
  a.prf_zero = 0.05f;
  // With both coefficients 0 the shift is the zero at any angle.
  a.prf_coef1 = a.prf_coef2 = 0.0f;
  for (float x : {10.0f, 90.0f, 150.0f}) {
    float shift = 0;
    calc_2theta_shift(grv, x, shift);
    EXPECT_FLOAT_EQ(shift, 0.05f) << x;
  }
  // zero + coef1 cos(theta) + coef2 sin(2theta) at 2theta = 60: cos 30 = 0.8660254, sin 60 too.
  a.prf_coef1 = 0.1f;
  a.prf_coef2 = 0.2f;
  float shift = 0;
  calc_2theta_shift(grv, 60.0f, shift);
  // 0.05 + 0.1 x 0.8660254 + 0.2 x 0.8660254.
  EXPECT_NEAR(shift, 0.05 + 0.3 * 0.8660254, 1e-6);
}

TEST_F(ProfileFileReader, DSpacingOfATimeOfFlight) {
  shell::analysis_state_record& a = grv.analysis_state;
  // Sets the three coefficients and returns the corrected abscissa and the d-spacing of time t.
  auto solve = [&](float zero, float coef1, float coef2, float t) {
    a.prf_zero = zero;
    a.prf_coef1 = coef1;
    a.prf_coef2 = coef2;
    std::pair<float, float> xd;
    calc_d_from_tof(grv, t, xd.first, xd.second);
    return xd;
  };
  // Linear law: x is t less the zero, and d = 5000 / 1000.
  EXPECT_EQ(solve(0, 1000, 0, 5000), std::make_pair(5000.0f, 5.0f));
  // A time of 0.05, or a negative one, gives 0 for both values.
  EXPECT_EQ(solve(0, 1000, 0, 0.05f), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(solve(0, 1000, 0, -20), std::make_pair(0.0f, 0.0f));
  // The quadratic law both ways: each d gives back its time of flight's d (double precision).
  for (float coef2 : {-2.0f, 5.0f, 35.0f})
    for (double d : {0.4, 1.0, 2.7, 3.9}) {
      const double t = 4.0 + 100.0 * d + coef2 * d * d;
      // t is built from d by the law itself, so d_found must come back as d.
      const auto [x, d_found] = solve(4.0f, 100.0f, coef2, static_cast<float>(t));
      EXPECT_NEAR(d_found, d_spacing(t, 4.0, 100.0, coef2), 2e-6 * d) << coef2 << " " << d;
      EXPECT_NEAR(x, 100.0 * d, 100.0 * 2e-6 * d) << coef2 << " " << d;
    }
  // A quadratic coefficient of 1e-4 coef1^2 or less counts as none: only the zero comes off.
  EXPECT_EQ(solve(4.0f, 12000.0f, -2.0f, 30004.0f), std::make_pair(30000.0f, 2.5f));
  // No real solution (t beyond the largest time the quadratic reaches, 250): the extremum at
  // d = 0.5, not a NaN.
  const auto [x, d] = solve(0.0f, 1000.0f, -1000.0f, 300.0f);
  EXPECT_FLOAT_EQ(x, 500.0f);
  EXPECT_FLOAT_EQ(d, 0.5f);
}

}  // namespace
}  // namespace plotter::files::testing
