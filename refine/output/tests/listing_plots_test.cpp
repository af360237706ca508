// The profile table and the line-printer plot of the listing, and the plot files: page and column
// layouts, marker columns, excluded regions and file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "refine/output/plot_files.h"
#include "refine/output/printer_plot.h"
#include "refine/output/profile_file.h"
#include "refine/output/tests/point_files_fixture.h"

namespace refine::output {

using namespace refine::records;

namespace {

using testing::file_lines;

class ListingPlotTest : public testing::PointFilesTest {
 protected:
  std::vector<std::string> listing() {
    job.units.close(listing_unit);
    return file_lines("abc.out");
  }
  // Number of 32-character groups on a line of the table.
  static int groups(const std::string& line) { return static_cast<int>(line.size()) / 32; }
};

TEST_F(ListingPlotTest, ProfileTablePagesReadColumnByColumn) {
  const struct {
    int npts;
    int lines;           // lines written
    int first_partial;   // groups on the first line of the partial page (-1: none)
    int last_partial;    // groups on its 60th line
  } cases[] = {{240, 62, -1, -1}, {300, 124, 1, 1}, {270, 124, 1, 0}, {250, 124, 1, 0}, {25, 62, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.npts);
    job.units.open_or_stop(listing_unit, "abc.out", platform::FileStatus::replace);
    set_points(1, 10.0f, 0.1f, c.npts);
    write_profile_table(job, 1);
    const std::vector<std::string> lines = listing();
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
    // A table of less than a page begins with the partial page's empty line.
    EXPECT_EQ(lines[c.npts >= 240 ? 0 : 1].substr(0, 34), "1 2THETA   YOBS    YCALC VARIANCE ");
    if (c.npts >= 240) {
      // Line j of a full page: the points j, j + 60, j + 120, j + 180.
      EXPECT_EQ(lines[1], "  10.000    110.    100.    110.  16.000    710.    700.    710."
                          "  22.000   1310.   1300.   1310.  28.000   1910.   1900.   1910.");
      EXPECT_EQ(lines[61], "");
    }
    if (c.first_partial < 0) continue;
    const int start = c.npts >= 240 ? 62 : 0;
    EXPECT_EQ(lines[start], "");
    EXPECT_EQ(lines[start + 1].substr(0, 2), "1 ");
    EXPECT_EQ(groups(lines[start + 2]), c.first_partial);
    EXPECT_EQ(groups(lines[start + 61]), c.last_partial);
  }
}

TEST_F(ListingPlotTest, EnergyTableHeader) {
  job.pattern_control[1].Uni = 2;
  write_profile_table(job, 1);
  EXPECT_EQ(listing()[1].substr(0, 34), "1 Energy   YOBS    YCALC VARIANCE ");
}

TEST_F(ListingPlotTest, PrinterPlotMarkersAndScales) {
  set_points(1, 10.0f, 0.1f, 3);
  auto& pt = job.points;
  pt.point_yobs[1][1] = 15000.0f;  // beyond the last column
  pt.point_ycalc[1][1] = 15000.0f;
  pt.point_yobs[1][2] = -5.0f;     // below the first column
  pt.point_ycalc[1][2] = -5.0f;
  pt.point_yobs[1][3] = 1000.0f;
  pt.point_ycalc[1][3] = 500.0f;
  int iscale = 100, idif = 0;
  write_printer_plot(job, 1, iscale, idif);
  EXPECT_EQ(idif, 50);
  const std::vector<std::string> lines = listing();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "1" + std::string(30, ' ') + "Two-phase test" + std::string(56, ' '));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2].substr(0, 21), "       1000      2000");
  EXPECT_EQ(lines[3].substr(0, 21), "      -2500     -2000");
  // Point 1 (a tenth line): "+" covered by "-" in column 120 is cut by the abscissa field.
  EXPECT_EQ(lines[4].substr(0, 1), " ");
  EXPECT_EQ(lines[4].substr(114, 6), " 10.00");
  EXPECT_EQ(lines[4].size(), 121u);
  EXPECT_EQ(lines[4][120], '-');
  // Point 2: "0" in 1 and 3, "-" over "+" in 2, "*" at 61 (difference 0).
  const std::string p2 = lines[5].substr(1);
  EXPECT_EQ(p2.substr(0, 3), "0-0");
  EXPECT_EQ(p2[60], '*');
  EXPECT_EQ(p2[119], '.');
  // Point 3: observed column 12, calculated 7, difference 500 / 50 + 61 = 71.
  const std::string p3 = lines[6].substr(1);
  EXPECT_EQ(p3.substr(10, 3), "0+0");
  EXPECT_EQ(p3[6], '-');
  EXPECT_EQ(p3[70], '*');
  EXPECT_EQ(p3[0], '.');
  EXPECT_EQ(p3[60], '.');
}

class PlotFilesTest : public testing::PointFilesTest {};

TEST_F(PlotFilesTest, FileNamesCarryThePatternOnlyInMultiPatternJobs) {
  EXPECT_EQ(plot_file_name(job, 1, ".pl1"), "abc.pl1");
  job.run_control.pattern_count = 3;
  EXPECT_EQ(plot_file_name(job, 3, ".pl2"), "abc_3.pl2");
}

TEST_F(PlotFilesTest, FreeFormatClearsExcludedPointsInTheFilesOnly) {
  // Data of step 0.05 from 5.00, a region 10.00 to 12.00: points 101 to 141 are cleared.
  set_points(1, 5.0f, 0.05f, 200);
  job.pattern_control[1].Nex = 1;
  job.excluded_regions[1].low[1] = 10.0f;
  job.excluded_regions[1].high[1] = 12.0f;
  job.reflections[1].reflection_peak[1][1] = 11.0f;  // inside: no record
  job.reflections[1].reflection_peak[0][1] = 10.0f;  // at the low limit: kept
  const auto yobs = job.points.point_yobs[1];
  write_pl_files_listdirected(job, 1, 3, 20.0f, 2200.0f);
  EXPECT_EQ(job.points.point_yobs[1], yobs);

  const std::vector<std::string> pl1 = file_lines("abc.pl1");
  auto values = [](const std::string& line) {
    std::vector<float> v;
    std::istringstream in(line);
    for (float f; in >> f;) v.push_back(f);
    return v;
  };
  int zero_records = 0, cleared = 0;
  for (const std::string& line : pl1) {
    const std::vector<float> v = values(line);
    ASSERT_EQ(v.size(), 4u) << line;
    if (v[1] == 0 && v[2] == 0) ++cleared;
    if (std::fabs(v[0] - 9.95f) < 1e-4f || std::fabs(v[0] - 12.05f) < 1e-4f) ++zero_records;
  }
  // The zero records follow the points in the tenth of 9.95 (9.90 .. 9.95) and of 12.00
  // (12.00 .. 12.05), beside the points at 9.95 and 12.05 themselves.
  EXPECT_EQ(zero_records, 2 + 2 + 2);
  EXPECT_EQ(cleared, 41 + 4);
  const std::vector<std::string> pl2 = file_lines("abc.pl2");
  ASSERT_EQ(pl2.size(), 2u);
  EXPECT_EQ(values(pl2[0]), (std::vector<float>{10.0f, 9.0f, 0.8f}));
  EXPECT_EQ(values(pl2[1]), (std::vector<float>{12.0f, 9.0f, 0.8f}));
}

TEST_F(PlotFilesTest, FreeFormatWritesNothingForAFlatPattern) {
  write_pl_files_listdirected(job, 1, 3, 50.0f, 50.0f);
  EXPECT_FALSE(std::filesystem::exists("abc.pl1"));
  EXPECT_FALSE(std::filesystem::exists("abc.pl2"));
}

// Counts beyond the int range (3.0E+09 overflowed an int in every integer column: undefined
// behaviour) keep their columns in E form, as any value too wide for its field, in the column
// profile file and the plot files, and read back by the columns that the plotting program reads;
// the line-printer plot puts them at the edge of its columns.
TEST_F(PlotFilesTest, CountsBeyondTheIntRangeKeepTheirColumnsInEForm) {
  set_points(1, 10.0f, 0.1f, 3);
  auto& pt = job.points;
  pt.point_yobs[1][2] = 3.0e9f;
  pt.point_ycalc[1][2] = -3.0e9f;
  job.pattern_control[1].Prf = 3;
  job.units.open_or_stop(profile_file_unit, "abc.prf", platform::FileStatus::replace);
  write_prf_columns(job, 1, nref(1), 0, -1.0e10f, 3.0e9f);  // Dref 7.5E+08, Bref -2.5E+09
  job.units.close(profile_file_unit);
  const std::vector<std::string> prf = file_lines("abc.prf");
  const auto header = std::find_if(prf.begin(), prf.end(), [](const std::string& l) {
    return l.rfind(" 2Theta\tYobs", 0) == 0;
  });
  ASSERT_NE(header, prf.end());
  ASSERT_GE(prf.end() - header, 4);
  // Yobs, Ycal, Yobs-Ycal - Dref and the background - Bref of points 1 and 2, as the plotting
  // program reads them, to the three digits that an 8-column E form holds.
  auto expect_fields = [](const std::string& line, const char* layout,
                          const std::vector<double>& expected) {
    SCOPED_TRACE(line);
    EXPECT_EQ(line.find('*'), std::string::npos);
    double x = 0;
    std::vector<double> values(4);
    std::string s1, s2, s3, s4;
    if (std::string(layout).find("A1") != std::string::npos)
      common::read_record(layout, line, x, s1, values[0], s2, values[1], s3, values[2], s4,
                          values[3]);
    else
      common::read_record(layout, line, x, values);
    for (std::size_t k = 0; k < expected.size(); ++k)
      EXPECT_NEAR(values[k], expected[k], 5e-3 * std::fabs(expected[k])) << "field " << k + 2;
  };
  const char* const point_columns = "(F12.4,4(A1,F8.0))";
  expect_fields(header[1], point_columns, {110, 100, 10 - 7.5e8});
  expect_fields(header[2], point_columns, {3.0e9, -3.0e9, 6.0e9 - 7.5e8, 2.5e9});
  EXPECT_EQ(header[1].substr(0, 39), "     10.0000\t     110\t     100\t-.75E+09");

  write_pl_files_formatted(job, 1, nref(1), -1.0e10f, 3.0e9f);
  const std::vector<std::string> pl1 = file_lines("abc.pl1");
  ASSERT_EQ(pl1.size(), 3u);
  expect_fields(pl1[1], "(F14.4,4(1X,F8.0))", {3.0e9, -3.0e9, 6.0e9 - 7.5e8, 20 + 2.5e9});
  // The tick row of phase 2, -INT(3.0E+09 / 16), right after the position; phase 1 ticks at 0.
  const std::vector<std::string> pl2 = file_lines("abc.pl2");
  ASSERT_EQ(pl2.size(), 3u);
  EXPECT_EQ(pl2[1].substr(14, 8), " -.2E+09");
  EXPECT_EQ(pl2[0].substr(14, 8), "       0");

  int iscale = -1, idif = 1;
  write_printer_plot(job, 1, iscale, idif);
  job.units.close(listing_unit);
  const std::vector<std::string> lines = file_lines("abc.out");
  ASSERT_EQ(lines.size(), 7u);
  // Point 2: 3.0E+09 / -1 falls before the first column; -3.0E+09 / -1 and the difference
  // 6.0E+09 beyond the last, where the difference covers the calculated value.
  EXPECT_EQ(lines[5].substr(1, 3), "0+0");
  EXPECT_EQ(lines[5].back(), '*');
}

// The column profile file: an abscissa too wide for its field keeps its width, not starred, and the
// reflection lines carry the tick row of their phase and their indices; the merged layout puts
// a reflection after each point.
TEST_F(PlotFilesTest, ColumnProfileLinesAgainstHandWrittenLines) {
  set_points(1, 10.0f, 0.1f, 3);
  job.points.point_x[1][1] = 12345678.0f;
  for (const int prf : {3, -3}) {
    SCOPED_TRACE(prf);
    job.pattern_control[1].Prf = prf;
    job.units.open_or_stop(profile_file_unit, "abc.prf", platform::FileStatus::replace);
    write_prf_columns(job, 1, nref(1), 0, -9.5f, 400.0f);  // Dref 100, Tref 25, Bref -2
    job.units.close(profile_file_unit);
    const std::vector<std::string> prf_lines = file_lines("abc.prf");
    const auto header = std::find_if(prf_lines.begin(), prf_lines.end(), [](const std::string& l) {
      return l.rfind(" 2Theta\tYobs", 0) == 0;
    });
    ASSERT_EQ(prf_lines.end() - header, prf == 3 ? 7 : 4);
    const std::string first_point = "12345678.000\t     110\t     100\t     -90\t";
    const std::string second_point = "     10.1000\t     120\t     110\t     -90\t";
    EXPECT_EQ(header[1].substr(0, first_point.size()), first_point);
    EXPECT_EQ(header[2].substr(0, second_point.size()), second_point);
    const std::string first_reflection = "     10.5000\t       0\t(  1  0  0)\t  0";
    const std::string second_reflection = "     11.0000\t     -25\t(  1  1  0)\t  0";
    if (prf == 3) {
      const std::string gap = "\t        \t        \t        \t        \t";
      EXPECT_EQ(header[4], "     10.5000" + gap + "       0\t(  1  0  0)\t  0");
      EXPECT_EQ(header[5], "     11.0000" + gap + "     -25\t(  1  1  0)\t  0");
    } else {
      EXPECT_EQ(header[1].substr(header[1].size() - first_reflection.size()), first_reflection);
      EXPECT_EQ(header[2].substr(header[2].size() - second_reflection.size()), second_reflection);
    }
  }
}

TEST_F(PlotFilesTest, FormattedColumnsAgainstHandWrittenLines) {
  // ymax 400: Dref 100, Tref 25; bmin -9.5: Bref -2. Zero 0.1 and Sycos 0.2 move the ticks.
  job.global_parameters[1][1] = 0.1f;
  job.global_parameters[8][1] = 0.2f;
  job.pattern_control[1].Nex = 1;
  job.excluded_regions[1].low[1] = 10.1f;
  job.excluded_regions[1].high[1] = 10.2f;
  job.reflections[1].reflection_kvector[1] = 1;
  write_pl_files_formatted(job, 1, 3, -9.5f, 400.0f);
  const std::vector<std::string> pl1 = file_lines("abc.pl1");
  ASSERT_EQ(pl1.size(), 25u);
  EXPECT_EQ(pl1[0], "       10.0000      110      100      -90       22");
  EXPECT_EQ(pl1[1], "       10.1000      120      110     -100       23");  // at the low limit
  EXPECT_EQ(pl1[3], "       10.3000      140      130      -90       24");
  // 10.5 + 0.1 + 0.2 cos(5.25 degrees) = 10.79916; 12.1 + 0.2 cos(6 degrees) = 12.29890.
  const std::vector<std::string> expected = {"       10.7992       0 (  1  0  0)   0",
                                             "       11.2991     -25 (  1  1  0)   1",
                                             "       12.2989       0 (  2  0  0)   0"};
  EXPECT_EQ(file_lines("abc.pl2"), expected);
}

// The free-format plot file gives back every value as the float it is: with 7 significant digits
// where they do, with the 8 or 9 that a float needs elsewhere, and with 8 where 7 fall halfway
// between two floats (1.234568e+09 between 1234567936 and 1234568064).
TEST_F(PlotFilesTest, FreeFormatValuesReadBackAsTheirFloats) {
  set_points(1, 10.0f, 0.1f, 3);
  auto& pt = job.points;
  pt.point_x[1][2] = 20.000002f;
  pt.point_yobs[1][2] = 1234567936.0f;
  pt.point_ycalc[1][2] = 1.0f / 3.0f;
  write_pl_files_listdirected(job, 1, nref(1), 20.0f, 2.0e9f);
  const std::vector<std::string> pl1 = file_lines("abc.pl1");
  ASSERT_EQ(pl1.size(), 3u);
  EXPECT_EQ(pl1[0], " 10 110 100 10");
  EXPECT_EQ(pl1[1], " 20.000002 1.2345679e+09 0.33333334 1.2345679e+09");
  EXPECT_EQ(pl1[2], " 10.2 130 120 10");
  for (int i = 1; i <= 3; ++i) {
    std::istringstream in(pl1[static_cast<std::size_t>(i - 1)]);
    std::vector<float> back;
    for (float f; in >> f;) back.push_back(f);
    const float yobs = pt.point_yobs[1][i], ycalc = pt.point_ycalc[1][i];
    EXPECT_EQ(back, (std::vector<float>{pt.point_x[1][i], yobs, ycalc, yobs - ycalc}))
        << pl1[static_cast<std::size_t>(i - 1)];
  }
}

}  // namespace
}  // namespace refine::output
