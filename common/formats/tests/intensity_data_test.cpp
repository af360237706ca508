// The intensity data layouts read without the refinement program: a small file of each kind of
// layout into its record, the measured round-robin patterns in the bank layout, and every way a
// file can fail, each returned as a value with its message, file and line.
#include "common/formats/intensity_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fixed_format.h"

namespace {

using formats::read_stop;

// Reads the text as if it came from pattern.dat. The default capacity of 20000 points is the limit
// that the "Too many points" case exceeds.
formats::read_result read_text(int ins, const std::string& text, int capacity = 20000) {
  formats::read_settings settings;
  settings.file_name = "pattern.dat";
  settings.capacity = capacity;
  return formats::read_intensity_data(ins, text, settings);
}

// Reads the whole file in binary, so its line ends reach the reader as written. A failed open is
// recorded but the read still goes on, with empty text.
formats::read_result read_file(int ins, const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  formats::read_settings settings;
  settings.file_name = path.string();
  return formats::read_intensity_data(ins, text, settings);
}

// Fixed-width fields of the layouts.
std::string field(double value, int width, int decimals) {
  // Builds a fixed-width edit descriptor: width 7 with 2 decimals gives "(F7.2)", which writes 5.0
  // as "   5.00".
  return common::fmt("(F" + std::to_string(width) + "." + std::to_string(decimals) + ")", value);
}

// Collects, in order, the report lines sent to one destination.
std::vector<std::string> texts(const formats::read_result& r, formats::report_to where) {
  std::vector<std::string> lines;
  for (const auto& line : r.report)
    if (line.where == where) lines.push_back(line.text);
  return lines;
}

TEST(IntensityData, FreeFormatTitleRangeAndCounts) {
  // Title, then start, step and end: (22.0 - 20.0) / 0.5 + 1 gives 5 points, whose counts may run
  // across lines.
  const auto r = read_text(0, "Rutile at 300 K\n20.0 0.5 22.0\n10 20 30\n40 50\n");
  ASSERT_TRUE(r.ok()) << r.failure->message;
  const auto& d = r.data;
  EXPECT_EQ(d.title, "Rutile at 300 K");
  EXPECT_EQ(d.point_count, 5);
  EXPECT_EQ(d.x, (std::vector<float>{20.0f, 20.5f, 21.0f, 21.5f, 22.0f}));
  EXPECT_EQ(d.y, (std::vector<float>{10, 20, 30, 40, 50}));
  EXPECT_EQ(d.variance, d.y);  // counting statistics
  EXPECT_EQ(d.counters, (std::vector<int>(5, 1)));
  EXPECT_TRUE(d.constant_step);
  // cnorm matches the mean of variance over count, which is 1 for every point here.
  EXPECT_FLOAT_EQ(d.cnorm, 1.0f);
  // The "DATT " record carries the run number, the set number and the temperature it was given.
  EXPECT_EQ(texts(r, formats::report_to::accumulation),
            (std::vector<std::string>{"DATT        0   0      293.00"}));
}

TEST(IntensityData, XyDataWithAndWithoutSigmas) {
  const std::string heading = "XYDATA\nTitle of the scan\nline 3\nline 4\nline 5\nline 6\n";
  {
    // The "!" line is skipped and does not count as a point.
    const auto r = read_text(10, heading + "10.0 100\n10.1 121\n! a comment\n10.3 144\n");
    ASSERT_TRUE(r.ok()) << r.failure->message;
    EXPECT_EQ(r.data.title, "Title of the scan");
    EXPECT_EQ(r.data.point_count, 3);
    EXPECT_EQ(r.data.y, (std::vector<float>{100, 121, 144}));
    EXPECT_EQ(r.data.variance, r.data.y);  // no sigma anywhere: counting statistics
    EXPECT_FALSE(r.data.constant_step);
    EXPECT_NEAR(r.data.step, 0.15f, 1e-6f);  // the mean step
    // The end of the file ends the data; the refinement program says so in its window.
    EXPECT_EQ(texts(r, formats::report_to::window),
              (std::vector<std::string>{" => Not FATAL End of file !,  logical unit:    4"}));
  }
  {
    // Sigmas 5 and 11 square to the variances 25 and 121. The 10.2 point after the zeros line is
    // never read.
    const auto r = read_text(10, heading + "10.0 100 5\n10.1 121 11\n0 0 0\n10.2 1 1\n");
    ASSERT_TRUE(r.ok()) << r.failure->message;
    EXPECT_EQ(r.data.point_count, 2);  // a line of zeros ends the data
    EXPECT_EQ(r.data.variance, (std::vector<float>{25, 121}));
    // 25 / 100 = 0.25 and 121 / 121 = 1.
    EXPECT_FLOAT_EQ(r.data.cnorm, (0.25f + 1.0f) / 2);
  }
}

TEST(IntensityData, LayoutsWithCountersAndSigmas) {
  // D4/D20L (7): abscissa, intensity and sigma triplets.
  {
    // The header holds the point count (3), the sample temperature (300) and the title.
    std::string text = "    3   300 D4 liquid\n";
    // Each triplet is F7.2, a space, F8.1, a space and F5.1, and all three are on one line.
    text += field(5.0, 7, 2) + " " + field(100, 8, 1) + " " + field(10, 5, 1);
    text += field(5.5, 7, 2) + " " + field(400, 8, 1) + " " + field(20, 5, 1);
    text += field(6.5, 7, 2) + " " + field(900, 8, 1) + " " + field(30, 5, 1) + "\n";
    const auto r = read_text(7, text);
    ASSERT_TRUE(r.ok()) << r.failure->message;
    EXPECT_EQ(r.data.title, "D4 liquid");
    EXPECT_EQ(r.data.x, (std::vector<float>{5.0f, 5.5f, 6.5f}));
    // Each variance is the sigma squared: 10, 20 and 30 give 100, 400 and 900.
    EXPECT_EQ(r.data.variance, (std::vector<float>{100, 400, 900}));
    EXPECT_FLOAT_EQ(r.data.tsample, 300.0f);
    EXPECT_FALSE(r.data.constant_step);
  }
  // D1A/D2B (1): intensities averaged over the counters in 10(I2,F6.0).
  {
    // From 30.0 to 30.3 in steps of 0.1 gives 4 points. The variances are 200/2, 400/4 and 50/1,
    // and the zero counter is read as 1, giving 80.
    const auto r = read_text(1, "30.0 0.1 30.3\n 2   200 4   400 1    50 0    80\n");
    ASSERT_TRUE(r.ok()) << r.failure->message;
    EXPECT_EQ(r.data.counters, (std::vector<int>{2, 4, 1, 1}));
    EXPECT_EQ(r.data.variance, (std::vector<float>{100, 100, 50, 80}));
  }
}

TEST(IntensityData, MeasuredBankLayoutPatterns) {
  // Both measured files are read with code 12, the bank layout.
  const std::filesystem::path folder = std::filesystem::path(SUITE_SOURCE_DIR) / "examples" / "pbso4";
  const auto neutron = read_file(12, folder / "PBSO4.CWN");
  ASSERT_TRUE(neutron.ok()) << neutron.failure->message;
  EXPECT_EQ(neutron.data.point_count, 2919);
  EXPECT_FLOAT_EQ(neutron.data.thmin, 10.0f);
  EXPECT_FLOAT_EQ(neutron.data.step, 0.05f);
  // 10.0 + 2918 × 0.05 = 155.9.
  EXPECT_NEAR(neutron.data.thmax, 155.9f, 1e-3f);
  EXPECT_EQ(neutron.data.y[0], 220.0f);
  EXPECT_EQ(neutron.data.y[1], 214.0f);
  EXPECT_EQ(neutron.data.counters[0], 1);
  EXPECT_NE(neutron.data.title.find("PbSO4 1.909A neutron data"), std::string::npos);

  const auto xray = read_file(12, folder / "PBSO4.XRA");
  ASSERT_TRUE(xray.ok()) << xray.failure->message;
  EXPECT_EQ(xray.data.point_count, 6001);
  EXPECT_FLOAT_EQ(xray.data.step, 0.025f);
  EXPECT_EQ(xray.data.y[0], 179.0f);
}

TEST(IntensityData, MalformedFilesFailWithMessageFileAndLine) {
  struct Case {
    const char* what;
    int ins;
    std::string text;
    read_stop stop;
    std::string message;
    // The expected line of the failure, or 0 where the failure is tied to no line.
    int line;
  };
  const std::string xy_heading = "XYDATA\nT\n3\n4\n5\n6\n";
  const Case cases[] = {
      {"a count that is not a number", 0, "10 1 15\n1 2 x 4 5 6\n", read_stop::data_error,
       "  Error on Intensity file, check your instr parameter! ", 2},
      {"the counts end early", 0, "10 1 15\n1 2 3\n", read_stop::end_of_file,
       " End of file *.DAT ", 2},
      {"no range in seven lines", 0, "a\nb\nc\nd\ne\nf\ng\n", read_stop::data_error,
       "  Error on Intensity file, check your instr parameter! ", 7},
      {"more points than the tables hold", 0, "0 0.001 30\n", read_stop::too_many_points,
       " Too many points: 30001 where 20000 can be read", 1},
      {"an X-Y file without its heading", 10, "", read_stop::unreadable, "end of file", 0},
      {"an X-Y line with a letter", 10, xy_heading + "1.0 2x 3\n", read_stop::template_error,
       "FindFMT: invalid character in a numeric field !", 7},
      {"a GSAS file without its BANK line", 12, "a\nb\nc\nd\ne\nf\ng\n", read_stop::stop,
       " => Error in the input GSAS-file: BANK not found!", 7},
      {"a code without a layout", 13, "1 2 3\n", read_stop::stop, " Invalid INSTR parameter ",
       0},
      {"counts that no detector gives", 0, "20 0.5 22\n10 20 1e38 40 50\n", read_stop::stop,
       " => Intensity or abscissa out of range at point 3 of pattern.dat (no detector counts "
       "beyond 1.0E+15)", 0},
      {"an X-Y count that no detector gives", 10, xy_heading + "1.0 2e20\n1.1 3\n",
       read_stop::stop, " => Intensity or abscissa out of range at point 1 of pattern.dat (no "
       "detector counts beyond 1.0E+15)", 0},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's description.
    SCOPED_TRACE(c.what);
    const auto r = read_text(c.ins, c.text);
    // Stops this test before failure is dereferenced on an unexpected success.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure->stop, c.stop);
    EXPECT_EQ(r.failure->message, c.message);
    EXPECT_EQ(r.failure->file, "pattern.dat");
    EXPECT_EQ(r.failure->line, c.line);
  }
  // The X-Y line at fault comes back with where the line reader stopped on it.
  const auto r = read_text(10, xy_heading + "1.0 2x 3\n");
  EXPECT_EQ(r.failure->line_text, "1.0 2x 3");
  // In "1.0 2x 3" the field "2x" starts at column 5, and the x that stops the read is at column 6.
  EXPECT_EQ(r.failure->column, 6);

}

}  // namespace
