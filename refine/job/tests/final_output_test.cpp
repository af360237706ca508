// End-of-run output of the rutile example: profile files re-read by a parser of their own,
// observed intensities of a perfect fit, the reflection list read back by the reflection-file
// reader, the Fourier file's repeated records, the correlation matrix and the capacities table.
#include "refine/job/final_output.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "platform/fatal.h"
#include "refine/engine/engine_services.h"
#include "refine/job/tests/final_output_fixture.h"
#include "refine/output/array_dimensions.h"
#include "refine/output/correlation_matrix.h"
#include "refine/output/refinement_analysis.h"
#include "refine/output/reflection_lists.h"
#include "refine/records/job_records.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::engine;
using namespace refine::output;

namespace {

using testing::example_flags;
using testing::file_lines;

// Splits at every tab and keeps empty fields, so a row's field count shows which columns it fills:
// "a\t\tb" gives {"a", "", "b"}. A line without tabs gives one field, and a trailing tab gives an
// empty last field.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

// Values of fixed-width fields across consecutive lines, `per_line` fields of `width` a line.
std::vector<double> fixed_fields(const std::vector<std::string>& lines, std::size_t& at, int count,
                                 int width, int per_line) {
  // Reads `count` numbers starting at line `at` and leaves `at` just past the last line used. A
  // short last line is allowed: 20 values at 8 a line take three lines of 8, 8 and 4.
  std::vector<double> values;
  while (static_cast<int>(values.size()) < count) {
    // lines.at throws std::out_of_range if the file ends before `count` values are read, so a
    // short file fails the test instead of reading past the end.
    const std::string& line = lines.at(at++);
    for (int f = 0; f < per_line && static_cast<int>(values.size()) < count; ++f)
      values.push_back(std::stod(line.substr(static_cast<std::size_t>(f * width), width)));
  }
  return values;
}

class FinalOutput : public testing::ExampleJob {
 protected:
  // Runs the end-of-run output on the job that run_cycles left, with NPHT as it stands.
  void finish() { write_final_output(*job, NPHT); }
  // The reflection count the tests compare the written lists against: phase 1, index 1.
  int reflection_count() const { return job->phase_pattern_control[1].phase_reflection_count[1]; }
  const point_tables& points() const { return job->points; }
  // A calculated pattern of the example (no Fourier file, no intensity corrections), its control
  // file closed, for reflection files written record by record.
  void run_calculated_pattern(const std::string& code) {
    example_flags flags;
    flags.job = 2;
    flags.fou = 0;
    flags.ioc = 0;
    run_cycles(code, flags);
    // Closed here so that later code in the test can open and write the reflection files itself.
    job->units.close(control_file_unit);
  }
};

TEST_F(FinalOutput, CompactProfileFileReadsBack) {
  example_flags flags;
  flags.job = 2;
  flags.prf = 1;
  run_cycles("cmp", flags);
  finish();
  // Job 2 with Prf 1: the compact profile file is parsed field by field below.
  const auto lines = file_lines("cmp.prf");
  const int npts = points().point_count[1];
  const int nref = reflection_count();
  ASSERT_GT(nref, 40);
  EXPECT_EQ(lines[0], std::string(" Rutile test job") + std::string(54, ' '));
  // Second line: a fixed 13-column prefix, then a value that must be near 0.03.
  EXPECT_EQ(lines[1].substr(0, 13), "3111   1.0000");
  EXPECT_NEAR(std::stod(lines[1].substr(13)), 0.03, 1e-4);
  // Columns 4 to 10 of the fourth line hold the number of points.
  EXPECT_EQ(std::stoi(lines[3].substr(3, 7)), npts);
  EXPECT_EQ(std::stoi(lines[4].substr(0, 5)), nref);
  // The data blocks start after five header lines. They come in a fixed order: yobs and ycalc (8
  // columns, 8 a line), reflection codes (10 columns, 8 a line), positions (8 columns, 10 a line).
  std::size_t at = 5;
  const auto yobs = fixed_fields(lines, at, npts, 8, 8);
  const auto ycalc = fixed_fields(lines, at, npts, 8, 8);
  const auto codes = fixed_fields(lines, at, nref, 10, 8);
  const auto positions = fixed_fields(lines, at, nref, 8, 10);
  EXPECT_EQ(std::stoi(lines.at(at++)), 0);  // no excluded region
  EXPECT_EQ(at, lines.size());              // no propagation vectors
  // Samples every 97th point (1, 98, 195, ...) rather than all of them. The 0.5 tolerance allows
  // for the rounding of an 8-column field.
  for (int i = 1; i <= npts; i += 97) {
    EXPECT_NEAR(ycalc[i - 1], points().point_ycalc[1][i], 0.5) << i;
    EXPECT_EQ(yobs[i - 1], ycalc[i - 1]) << "a calculated pattern is its own observation";
  }
  for (int j = 1; j <= nref; ++j) {
    const reflection_code_fields f = unpack_reflection_code(static_cast<int>(codes[j - 1]));
    EXPECT_EQ(f.phase, 1);
    // reflection_peak is indexed from 0 by reflection and from 1 by its second index. The
    // tolerance allows for the printed precision of an 8-column position.
    EXPECT_NEAR(positions[j - 1], job->reflections[1].reflection_peak[j - 1][1], 6e-4);
  }
  // The strongest line of rutile, (1 1 0), comes first.
  const reflection_code_fields first = unpack_reflection_code(static_cast<int>(codes[0]));
  // Packs the indices as decimal digits, so 110 is h=1, k=1, l=0; this is unambiguous only for
  // single-digit, non-negative indices.
  EXPECT_EQ(first.h * 100 + first.k * 10 + first.l, 110);
}

TEST_F(FinalOutput, ColumnProfileFilesReadBack) {
  // Layout 3 and its -3 variant run in turn, each as a fresh job with its own file code.
  for (const int layout : {3, -3}) {
    example_flags flags;
    flags.prf = layout;
    const std::string code = layout == 3 ? "col" : "mrg";
    run_cycles(code, flags);
    // Keep the -3 layout's reflections beyond the points: leave fewer points than reflections.
    if (layout == -3) job->points.point_count[1] = 40;
    finish();
    const auto lines = file_lines(code + ".prf");
    const int npts = points().point_count[1];
    const int nref = reflection_count();
    ASSERT_GT(nref, 40);
    const std::string header = lines.at(3);
    // The heading line's length tells the layouts apart: 46 characters for layout 3, 52 for -3.
    EXPECT_EQ(header.size(), layout == 3 ? 46u : 52u);
    EXPECT_EQ(split_tabs(header)[0], " 2Theta");
    // The difference column is printed shifted down by a quarter of the largest count, observed or
    // calculated. For example, ymax 1000 gives dref 250, and yobs 500 with ycalc 480 prints 20 -
    // 250 = -230.
    float ymax = 0.0f;
    for (int i = 1; i <= npts; ++i)
      ymax = std::max({ymax, points().point_ycalc[1][i], points().point_yobs[1][i]});
    const int dref = static_cast<int>(ymax / 4.0f);
    // Point rows start right after the heading at index 3, one row per point in order.
    std::size_t at = 4;
    int reflections_seen = 0;
    for (int i = 1; i <= npts; ++i, ++at) {
      const auto f = split_tabs(lines.at(at));
      ASSERT_GE(f.size(), 5u);
      EXPECT_NEAR(std::stod(f[0]), points().point_x[1][i], 1e-4);
      EXPECT_EQ(std::stoi(f[1]), static_cast<int>(points().point_yobs[1][i]));
      EXPECT_EQ(std::stoi(f[2]), static_cast<int>(points().point_ycalc[1][i]));
      EXPECT_EQ(std::stoi(f[3]) + dref,
                static_cast<int>(points().point_yobs[1][i] - points().point_ycalc[1][i]));
      // A point row that also carries a reflection has exactly nine fields. The count of these
      // rows is added to the reflection-only rows to check that no reflection is lost.
      if (f.size() > 5) {
        ASSERT_EQ(f.size(), 9u);
        ++reflections_seen;
      }
    }
    // Reflection lines: position, four empty fields (layout 3) or the empty point fields.
    for (; at < lines.size(); ++at) {
      const auto f = split_tabs(lines[at]);
      ASSERT_EQ(f.size(), layout == 3 ? 8u : 9u) << lines[at];
      EXPECT_EQ(f[layout == 3 ? 6 : 7].front(), '(');
      ++reflections_seen;
    }
    EXPECT_EQ(reflections_seen, nref) << "layout " << layout << " keeps every reflection";
  }
}

TEST_F(FinalOutput, PerfectFitGivesObservedEqualToCalculated) {
  example_flags flags;
  run_cycles("fit", flags);
  // Sets each observation to the calculated count plus the background, making the model fit
  // exactly before the final output is written.
  for (int i = 1; i <= points().point_count[1]; ++i)
    job->points.point_yobs[1][i] = points().point_ycalc[1][i] + get_background_at_point(*job, i, 1);
  finish();
  // Closed so the listing is complete on disk before it is read back.
  job->units.close(listing_unit);
  // The only phase is the whole pattern (its ATZ left at 0); the Bragg R-factor is that of the
  // points where the calculated count is not above 1 and counts as 1 in the sharing.
  const auto listing = file_lines("fit.out");
  // rfind with position 0 matches only at the start of the line, so this finds the first line
  // beginning with the R-factor label.
  const auto phase_line = std::find_if(listing.begin(), listing.end(), [](const std::string& line) {
    return line.rfind(" => Bragg R-factor: ", 0) == 0;
  });
  ASSERT_NE(phase_line, listing.end());
  EXPECT_EQ(phase_line->substr(29), "   Vol:   62.435( 0.000)  Fract(%):  100.00( 0.00)");
  // Columns 21 to 29 hold the Bragg R-factor itself.
  EXPECT_LT(std::stod(phase_line->substr(20, 9)), 0.1);
  // Every reflection of the list: Iobs equals Icalc but for the tails of the weakest.
  int rows = 0;
  for (const std::string& line : file_lines("fit.hkl")) {
    // Reflection rows are picked out by their 72-character length. Iobs is in columns 46 to 54 and
    // Icalc in 55 to 63.
    if (line.size() != 72) continue;
    ++rows;
    const double iobs = std::stod(line.substr(45, 9)), icalc = std::stod(line.substr(54, 9));
    // The tolerance is 0.2 % plus 0.1: an Icalc of 500 allows Iobs in 498.9 to 501.1.
    EXPECT_NEAR(iobs, icalc, 0.002 * icalc + 0.1) << line;
  }
  EXPECT_EQ(rows, reflection_count());
}

TEST_F(FinalOutput, ReflectionListReadsBackThroughTheReader) {
  example_flags flags;
  flags.job = 2;
  flags.hkl = 5;
  run_cycles("gen", flags);
  // Codes and multiplicities are copied before finish() and the second run, which replaces the
  // job.
  const std::vector<int> codes(job->reflections[1].reflection_code.begin(),
                               job->reflections[1].reflection_code.begin() + reflection_count());
  const std::vector<int> mults(job->reflections[1].reflection_multiplicity.begin(),
                               job->reflections[1].reflection_multiplicity.begin() + reflection_count());
  finish();
  // With default options copy_file reports an error if rd1.hkl already exists; the scratch folder
  // gives each test a fresh start.
  std::filesystem::copy_file("gen.hkl", "rd1.hkl");
  flags.irf = 1;
  // Irf 1 makes the second job read its reflections from rd1.hkl. Codes and multiplicities must
  // then match the generated list entry by entry.
  run_cycles("rd", flags);
  ASSERT_EQ(reflection_count(), static_cast<int>(codes.size()));
  for (std::size_t j = 0; j < codes.size(); ++j) {
    EXPECT_EQ(job->reflections[1].reflection_code[j], codes[j]) << j;
    EXPECT_EQ(job->reflections[1].reflection_multiplicity[j], mults[j]) << j;
  }
}

TEST_F(FinalOutput, FourierFileWritesARepeatOnlyForAnEquivalentReflection) {
  example_flags flags;
  flags.job = 2;
  run_cycles("fou", flags);
  job->units.close(control_file_unit);
  open_reflection_files(*job, 1);
  // One list state is passed to all five writes, so each record is judged against the ones written
  // before it. The expected three lines depend on this.
  phase_list_state state;
  auto record = [&](int h, int k, int l, float fc) {
    reflection_values v;
    v.h = h;
    v.k = k;
    v.l = l;
    v.fc = v.fo = fc;
    write_reflection_records(*job, 1, 1, v, 0.0f, 0.0f, state);
  };
  record(3, 1, 0, 2.5f);
  record(1, 3, 0, 2.5f);   // equivalent in 4/mmm: written once
  record(5, 0, 0, 2.5f);   // same modulus, another reflection: kept
  record(4, 3, 0, 2.5f);   // same d as (5 0 0), not equivalent: kept
  record(3, 4, 0, 2.5f);   // equivalent to (4 3 0)
  // Closed so the written records can be read back from the file.
  job->units.close(fourier_file_unit);
  const auto lines = file_lines("fou.fou");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "    3    1    0    2.5000    0.0000    2.5000    0.0000");
  EXPECT_EQ(lines[1].substr(0, 15), "    5    0    0");
  EXPECT_EQ(lines[2].substr(0, 15), "    4    3    0");
}

TEST_F(FinalOutput, CorrelationMatrixInBlocksOfNineteen) {
  job = testing::fresh_job_with_window();
  job->units.open_or_stop(listing_unit, "m.out", platform::FileStatus::replace);
  job->run_control.Mat = 1;
  auto& c = job->normal_matrix;
  // A diagonal of 4 makes each correlation c(i,j) divided by 4, so the diagonal prints 100.
  for (int i = 1; i <= 20; ++i) c[normal_index(i, i)] = 4.0;
  c[normal_index(1, 2)] = -3.66;  // -91.5 % truncates to -91
  // The same listing takes one matrix written with one refined parameter and then one with twenty.
  job->run_control.refined_count = 1;
  write_correlation_matrix(*job);
  job->run_control.refined_count = 20;
  write_correlation_matrix(*job);
  job->units.close(listing_unit);
  const auto lines = file_lines("m.out");
  // With twenty parameters the matrix comes in two column blocks, 1 to 19 and 20. Each block has
  // 21 lines: a column line and twenty rows. Three lines precede them, ending in the heading.
  ASSERT_EQ(lines.size(), 3u + 21u + 21u);
  EXPECT_EQ(lines[2], " => Correlation matrix ==>");
  EXPECT_EQ(lines[3].substr(0, 17), "          1     2");
  EXPECT_EQ(lines[4].substr(0, 17), "    1   100   -91");
  EXPECT_EQ(lines[5].substr(0, 17), "    2   -91   100");
  EXPECT_EQ(lines[24], "         20");
  EXPECT_EQ(lines[44], "   20   100");
}

TEST_F(FinalOutput, CapacitiesTableAndPhaseNumberGuard) {
  job = testing::fresh_job_with_window();
  job->units.open_or_stop(listing_unit, "d.out", platform::FileStatus::replace);
  write_array_dimensions(*job, listing_unit);
  job->units.close(listing_unit);
  const auto lines = file_lines("d.out");
  ASSERT_EQ(lines.size(), 6u + 22u);
  EXPECT_EQ(lines[2], " => Dimensions of arrays in this release of Veltrane:");
  EXPECT_EQ(lines[5], " => Approximate array memory:   7928230 bytes");
  EXPECT_EQ(lines[6], "    NPATT =        5 Max.num. of powder diffraction patterns                    ");
  EXPECT_EQ(lines[18].size(), 12u + 8u + 65u);  // NEQV's longer description
  // Phase number 8 passes; 9 must end the program with FatalStop.
  check_phase_number(*job, 8);
  EXPECT_THROW(check_phase_number(*job, 9), platform::FatalStop);
}

}  // namespace
}  // namespace refine::job

namespace refine::job {

using namespace refine::records;
using namespace refine::engine;
using namespace refine::output;

namespace {

class RefinementAnalysis : public testing::ExampleJob {};

TEST_F(RefinementAnalysis, ClassesReflectionsAndAdvice) {
  example_flags flags;
  run_cycles("ana", flags);
  // Gives the job its end-of-run output and leaves the summary free to be reopened for the
  // analysis alone.
  write_final_output(*job, NPHT);  // a run without refined parameters has no analysis
  job->units.open_or_stop(summary_unit, "ana.sum", platform::FileStatus::replace);
  // Zero point and scale; Pref1 (intensity class); an atom's B, whose number the zero point's
  // scale also carries (a correlation of distinct kind).
  job->global_parameter_numbers[1][1] = 1;
  job->profile_parameter_numbers[1][1][1] = 2;
  job->profile_parameter_numbers[1][12][1] = 3;
  job->atom_parameter_numbers[1][4] = 4;
  // Atom 2's B takes the same number, 1, as the zero point. This is why parameter 1 is listed as
  // appearing twice.
  job->atom_parameter_numbers[2][4] = 1;
  per_phase<float> t1{}, t2{}, t3{}, t4{};
  t1[1] = 2.0f;
  t2[1] = 4.0f;
  t3[1] = 3.0f;
  t4[1] = 5.0e4f;
  const int nref = job->phase_pattern_control[1].phase_reflection_count[1];
  // With one phase the weighted average Bragg R-factor is phase 1's own value, and only t2 holds
  // 4.0. The 4 passed here matches the highest parameter number set above.
  write_refinement_analysis(*job, 1, 1, 4, nref, t1, t2, t3, t4);
  job->units.close(summary_unit);
  const auto lines = file_lines("ana.sum");
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  int first_wavelength = 0;
  // Only reflections of the first wavelength count as independent, so the expected totals are
  // counted from the codes.
  for (int r = 0; r < nref; ++r)
    first_wavelength += unpack_reflection_code(job->reflections[1].reflection_code[r]).wavelength == 1;
  EXPECT_TRUE(has(common::fmt("(A,I6)", " => Total number of \"independent\" reflections: ", first_wavelength)));
  EXPECT_TRUE(has(" =>             Number of global  refined parameters:      1"));
  EXPECT_TRUE(has("                Number of profile refined parameters:      1"));
  // Pref1 and atom 4's B both count as intensity-dependent, giving two.
  EXPECT_TRUE(has("    Number of intensity-dependent refined parameters:      2"));
  EXPECT_TRUE(has("  Weighted Average Bragg R-factor:     4.00"));
  EXPECT_TRUE(has("  -> The parameter:    1 appears   2 times"));
  EXPECT_TRUE(has(" => WARNING!!!  Parameter:    1 -> correlation of distinct kind"));
  EXPECT_TRUE(has(" => Please, check carefully what are you doing!"));
  EXPECT_FALSE(has(" => Your refinement seems to be very good!"));
  // Well separated lines: nearly every reflection counts once at p = 0.25.
  const auto at = std::find(lines.begin(), lines.end(), "                      at level p=0.25  :" +
                                                            common::fmt("(F6.1)", 1.0f * first_wavelength));
  EXPECT_NE(at, lines.end());
}

}  // namespace
}  // namespace refine::job

namespace refine::job {

using namespace refine::records;
using namespace refine::engine;
using namespace refine::output;

namespace {

class ControlFileTail : public testing::ExampleJob {};

TEST_F(ControlFileTail, SaveWindowIsReadAndKeptForTheNextJob) {
  example_flags flags;
  flags.rpa = 2;
  // Prf 6 names no layout, so the profile file is created but stays empty.
  flags.prf = 6;  // no layout: the profile file is left empty
  flags.tail = "! 2Th1 2Th2\n  30.0  60.0\n";
  run_cycles("tail", flags);
  write_final_output(*job, NPHT);
  EXPECT_FLOAT_EQ(job->saved_window_low, 30.0f);
  EXPECT_FLOAT_EQ(job->saved_window_high, 60.0f);
  // Reinitialising the control variables keeps the saved window for a later job that lacks the
  // line.
  init_control_variables(*job);
  EXPECT_FLOAT_EQ(job->saved_window_low, 30.0f) << "a job without the line keeps the window";
  // Rutile is no profile-matching phase: the block holds its header lines and the end mark.
  const auto sav = file_lines("tail.sav");
  ASSERT_EQ(sav.size(), 3u);
  EXPECT_EQ(sav[0], " Rutile test job" + std::string(54, ' '));
  EXPECT_EQ(sav[1], "       1       0  293.00");
  // A lone -100 closes the saved block.
  EXPECT_EQ(sav[2], "-100");
  EXPECT_TRUE(std::filesystem::exists("tail.prf"));
  EXPECT_EQ(std::filesystem::file_size("tail.prf"), 0u);
  // The run accumulation file ends with its closing line.
  const auto rpa = file_lines("tail.rpa");
  ASSERT_FALSE(rpa.empty());
  EXPECT_EQ(rpa.back(), std::string(80, '-'));
  EXPECT_EQ(rpa[rpa.size() - 2].substr(0, 5), "BRAG1");
}

}  // namespace
}  // namespace refine::job

namespace refine::job {

using namespace refine::records;
using namespace refine::engine;
using namespace refine::output;

namespace {

class ListingTable : public testing::ExampleJob {};

TEST_F(ListingTable, RowsOfTheSecondWavelengthAndColumnLinesEverySixtyRows) {
  // Ioc 1 lists only first-wavelength reflections; Ioc 2 lists both wavelengths.
  for (const int ioc : {1, 2}) {
    example_flags flags;
    flags.ioc = ioc;
    const std::string code = "ioc" + std::to_string(ioc);
    run_cycles(code, flags);
    write_final_output(*job, NPHT);
    job->units.close(listing_unit);
    const int nref = job->phase_pattern_control[1].phase_reflection_count[1];
    const auto lines = file_lines(code + ".out");
    const std::string column =
        " No.  Code     H   K   L  Mult    Hw     ETA/M   2theta/TOF     Icalc       Iobs      Sigma   Square-StrFactor";
    int columns = 0, rows = 0, second = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == column) {
        ++columns;
        // Each column heading must have a blank line on both sides.
        EXPECT_EQ(lines[i - 1], "");
        EXPECT_EQ(lines[i + 1], "");
        continue;
      }
      // Table rows are the 105-character lines after the first heading, which excludes other
      // listing lines of that length.
      if (columns == 0 || lines[i].size() != 105) continue;
      ++rows;
      EXPECT_EQ(std::stoi(lines[i].substr(1, 4)), rows) << "rows are numbered consecutively";
      // Columns 6 to 9 hold the wavelength number of the reflection; rows with 2 are counted.
      second += std::stoi(lines[i].substr(5, 4)) == 2;
    }
    if (ioc == 2) {
      EXPECT_EQ(rows, nref);
      // Two headings mean the list has between 61 and 120 rows.
      EXPECT_EQ(columns, 2);  // before rows 1 and 61
      EXPECT_GT(second, 0);
    } else {
      int first_wavelength = 0;
      for (int r = 0; r < nref; ++r)
        first_wavelength += unpack_reflection_code(job->reflections[1].reflection_code[r]).wavelength == 1;
      EXPECT_EQ(rows, first_wavelength);
      EXPECT_EQ(second, 0);
      EXPECT_EQ(columns, 1);
    }
  }
}

}  // namespace
}  // namespace refine::job

namespace refine::job {

using namespace refine::records;
using namespace refine::engine;
using namespace refine::output;

namespace {

class ObservedIntensities : public testing::ExampleJob {
 protected:
  // The listing rows of the job's reflection table.
  std::vector<std::string> rows(const std::string& code) {
    // Closed so the whole listing is on disk before it is filtered.
    job->units.close(listing_unit);
    std::vector<std::string> out;
    for (const std::string& line : file_lines(code + ".out"))
      if (line.size() == 105 && line[0] == ' ' && std::isdigit(static_cast<unsigned char>(line[4])))
        out.push_back(line);
    return out;
  }
};

TEST_F(ObservedIntensities, NothingIsReadBeyondTheLastPoint) {
  example_flags flags;
  run_cycles("end1", flags);
  write_final_output(*job, NPHT);
  const auto plain = rows("end1");
  run_cycles("end2", flags);
  const int npts = job->points.point_count[1];
  // A huge abscissa is placed just past the data. If the intensity sharing read point npts+1, the
  // rows of the second run would differ from the first.
  job->points.point_x[1][npts + 1] = 1.0e6f;  // whatever lies after the data
  write_final_output(*job, NPHT);
  const auto garbled = rows("end2");
  ASSERT_FALSE(plain.empty());
  // Columns 47 to 58 of the last row hold its 2theta.
  EXPECT_EQ(plain.back().substr(46, 12), "     119.882") << "the last reflection sits on the last points";
  EXPECT_EQ(plain, garbled);
}

TEST_F(ObservedIntensities, CalculatedPatternShowsNoErrorOfAnotherReflection) {
  example_flags flags;
  flags.job = 2;
  run_cycles("calc", flags);
  write_final_output(*job, NPHT);
  const auto listed = rows("calc");
  ASSERT_FALSE(listed.empty());
  for (const std::string& row : listed) {
    // In a calculated pattern, the Iobs columns (70 to 80) must match the Icalc columns (59 to 69)
    // character for character.
    EXPECT_EQ(row.substr(69, 11), row.substr(58, 11)) << "Iobs equals Icalc: " << row;
    EXPECT_EQ(row.substr(80, 11), "      0.000") << "no sigma: " << row;
  }
}

// Indices of -100 and below or of 1000 (a long cell axis at high resolution) stand apart in every
// reflection list that is read back by blanks, and in the phase reflection file of a
// profile-matching phase: the blank-separated fields give them back.
TEST_F(FinalOutput, ReflectionListIndicesOfAHundredAndBeyondStandApart) {
  run_calculated_pattern("idx");
  job->phase_control[1].Jbt = 2;  // the phase reflection file as well
  // Three-digit negative indices and a four-digit index are the widths that could run into a
  // neighbouring field.
  reflection_values v;
  v.h = -100;
  v.k = 1000;
  v.l = -100;
  v.mult = 16;
  v.position = 40.0f;
  // Pairs of (Job, Hkl) for which each written file must still be readable by blanks.
  const int layouts[][2] = {{0, 1}, {2, 1}, {2, 2}, {2, -2}, {2, 3}, {2, -3}, {2, 5}};
  for (const auto& [job_kind, hkl] : layouts) {
    SCOPED_TRACE("Job " + std::to_string(job_kind) + ", Hkl " + std::to_string(hkl));
    job->pattern_control[1].Job = job_kind;
    job->pattern_control[1].Hkl = hkl;
    // Each pair opens both files, writes their headers and one record, then closes them. The last
    // line read back is therefore this record.
    open_reflection_files(*job, 1);
    write_phase_headers(*job, 1, 1);
    phase_list_state state;
    write_reflection_records(*job, 1, 1, v, 0.0f, 0.0f, state);
    job->units.close(reflection_list_unit);
    job->units.close(phase_reflection_unit);
    for (const char* file : {"idx.hkl", "idx1.hkl"}) {
      const std::string record = file_lines(file).back();
      std::vector<int> expected{-100, 1000, -100, 16};
      // Only idx.hkl of Job 0 with Hkl 1 starts the record with the wavelength.
      if (hkl == 1 && job_kind == 0 && file == std::string("idx.hkl"))
        expected.insert(expected.begin(), 1);  // the wavelength first
      std::vector<int> fields(expected.size());
      // The size of `fields` decides how many blank-separated values are read, so any extra or
      // merged field changes the result.
      common::read_free(record, fields);
      EXPECT_EQ(fields, expected) << file << ": " << record;
    }
  }
}

// The propagation vectors written with the reflections: apart where the file is read by blanks
// (the phase reflection file, Hkl 5), in their columns in the integrated-intensity list (Hkl 4).
TEST_F(FinalOutput, PropagationVectorLinesStandApartWhereReadByBlanks) {
  run_calculated_pattern("vec");
  job->phase_control[1].Jbt = 2;
  job->phase_control[1].Nvk = 1;
  // Elements 1 to 3 hold the vector; the written line starts with the vector number 1 rather than
  // element 0.
  job->propagation_vectors[1].components[1] = {0.0f, -100.5f, 0.5f, -120.25f};
  job->pattern_control[1].Job = 2;
  for (const int hkl : {5, 4}) {
    SCOPED_TRACE("Hkl " + std::to_string(hkl));
    job->pattern_control[1].Hkl = hkl;
    open_reflection_files(*job, 1);
    write_phase_headers(*job, 1, 1);
    write_list_headers(*job, 1, 1);
    job->units.close(reflection_list_unit);
    job->units.close(phase_reflection_unit);
    for (const char* file : {"vec.hkl", "vec1.hkl"}) {
      const std::vector<std::string> lines = file_lines(file);
      ASSERT_FALSE(lines.empty()) << file;
      const std::string& line = lines.back();
      // In F10.5, -100.50000 and -120.25000 fill all ten columns and touch their neighbours. This
      // file is therefore checked by its columns, not by blanks.
      if (hkl == 4 && file == std::string("vec.hkl")) {
        // Read by its columns: the vector keeps them.
        int n = 0;
        float q[3] = {};
        common::read_record("(I3,3F10.5)", line, n, q[0], q[1], q[2]);
        EXPECT_EQ(n, 1) << line;
        EXPECT_EQ(std::vector<float>(q, q + 3), (std::vector<float>{-100.5f, 0.5f, -120.25f}))
            << line;
        continue;
      }
      // The other files must give the vector number and the three components apart when split at
      // blanks.
      std::vector<float> fields(4);
      common::read_free(line, fields);
      EXPECT_EQ(fields, (std::vector<float>{1.0f, -100.5f, 0.5f, -120.25f}))
          << file << ": " << line;
    }
  }
}

}  // namespace
}  // namespace refine::job
