// Bank-layout data files: heading and "BANK" line, the STD, ESD and ALT point layouts, the
// variable-bin time-of-flight conversion, listing lines and stops; the measured PbSO4 files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "refine/job/tests/data_format_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

using testing::field;

class GsasDataTest : public testing::DataFormatTest {
 protected:
  void read_gsas(const std::string& text) { read(text, layout(12)); }
  std::string stop_gsas(const std::string& text) { return stop_reading(text, layout(12)); }
};

// STD records: (counters, intensity) in 10(I2,F6.0).
std::string std_records(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += field(i == 3 ? 0 : 2, 2) + field(i == 2 ? 0.0 : 100.0 + i, 6, 0);
    if (i % 10 == 0 || i == count) text += "\n";
  }
  return text;
}

TEST_F(GsasDataTest, StandardRecordsAfterSixHeadingLines) {
  std::string text;
  for (int k = 1; k <= 6; ++k) text += "heading " + std::to_string(k) + "\n";
  read_gsas(text + "BANK 1 25 3 CONST 1000 5 0 0\n" + std_records(25));
  ASSERT_EQ(count(), 25);
  EXPECT_EQ(pc().constant_step, 1);
  EXPECT_FLOAT_EQ(pc().Thmin, 10.0f);
  EXPECT_FLOAT_EQ(pc().Step, 0.05f);
  EXPECT_NEAR(pc().Thmax, 11.2f, 1e-5);
  EXPECT_NEAR(x(25), 11.2f, 1e-5);
  EXPECT_FLOAT_EQ(y(1), 101.0f);
  EXPECT_FLOAT_EQ(v(1), 50.5f);
  // A zero intensity becomes 1 with variance 1/n; a counter of 0 counts as 1.
  EXPECT_FLOAT_EQ(y(2), 1.0f);
  EXPECT_FLOAT_EQ(v(2), 0.5f);
  EXPECT_FLOAT_EQ(counters(3), 1.0f);
  EXPECT_FLOAT_EQ(v(3), 103.0f);
  EXPECT_FLOAT_EQ(pc().Cnorm, 1.0f);
  const auto out = listing();
  EXPECT_TRUE(contains(out, " => Heading of GSAS file:"));
  EXPECT_TRUE(contains(out, "    heading 6"));
  EXPECT_TRUE(contains(out, " => Number of items read in BANK line:  8"));
  EXPECT_TRUE(contains(out, " -> IBANK,NCHAN,NREC:     1   25    3"));
  EXPECT_TRUE(contains(out, " -> BINTYP          : CONST"));
  EXPECT_TRUE(contains(out, " -> COEFFS          :       1000.000         5.000         0.000"
                            "         0.000"));
  EXPECT_TRUE(contains(out, " -> DATTYP          : STD"));
}

TEST_F(GsasDataTest, TimeOfFlightKeepsTheCoefficients) {
  job.pattern_control[1].Job = -1;
  read_gsas("BANK 1 5 1 CONST 1000 5 0 0 STD\n" + std_records(5));
  EXPECT_FLOAT_EQ(pc().Thmin, 1000.0f);
  EXPECT_FLOAT_EQ(pc().Step, 5.0f);
  EXPECT_FLOAT_EQ(x(5), 1020.0f);
}

TEST_F(GsasDataTest, EsdRecordsKeepTheirIntensities) {
  // (intensity, sigma) in 10F8.0, five points a line.
  read_gsas("title\nBANK 2 6 2 CONST 2000 10 0 0 ESD\n" + field(100.0, 8, 1) + field(5.0, 8, 1) +
            field(-4.0, 8, 1) + field(2.0, 8, 1) + field(0.0, 8, 1) + field(1.0, 8, 1) +
            field(50.0, 8, 1) + field(5.0, 8, 1) + field(25.0, 8, 1) + field(5.0, 8, 1) + "\n" +
            field(400.0, 8, 1) + field(20.0, 8, 1) + "\n");
  ASSERT_EQ(count(), 6);
  EXPECT_FLOAT_EQ(y(2), -4.0f);
  EXPECT_FLOAT_EQ(y(3), 0.0f);
  EXPECT_FLOAT_EQ(v(6), 400.0f);
  EXPECT_FLOAT_EQ(x(6), 20.5f);
  // Cnorm floors the intensities at 0.001: (0.25 + 4000 + 1000 + 0.5 + 1 + 1) / 6.
  EXPECT_NEAR(pc().Cnorm, (0.25 + 4000 + 1000 + 0.5 + 1 + 1) / 6, 1e-2);
}

// ALT records: (TOF x 32, intensity, sigma) in 4(F8.0,F7.4,F5.4).
std::string alt_records(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += field(32.0 * (1000 + 10 * (i - 1)), 8, 0) + field(5.0, 7, 3) + field(1.0, 5, 2);
    if (i % 4 == 0 || i == count) text += "\n";
  }
  return text;
}

TEST_F(GsasDataTest, RatioBinsLoseTheirLastChannel) {
  job.pattern_control[1].Job = -1;
  read_gsas("BANK 1 100 25 RALF 32000 320 0 0 ALT\n" + alt_records(100));
  ASSERT_EQ(count(), 99);
  EXPECT_EQ(pc().constant_step, 0);
  EXPECT_FLOAT_EQ(x(1), 1000.0f);
  EXPECT_FLOAT_EQ(x(99), 1980.0f);
  EXPECT_FLOAT_EQ(pc().Thmax, 1980.0f);
  EXPECT_FLOAT_EQ(pc().Thmin, 1000.0f);
  EXPECT_FLOAT_EQ(pc().Step, 10.0f);
  // Bin width 10: intensity 1000 * 5 / 10, sigma 1000 * 1 / 10.
  EXPECT_FLOAT_EQ(y(1), 500.0f);
  EXPECT_FLOAT_EQ(v(99), 10000.0f);
  EXPECT_NEAR(pc().Cnorm, 99 * 20.0 / 100, 1e-4);
  EXPECT_TRUE(contains(listing(), "          Ycorr(i)=1000*Yread(i)/(TOF(i+1)-TOF(i))"));

  read_gsas("BANK 1 8 2 CONST 32000 320 0 0 ALT\n" + alt_records(8));
  ASSERT_EQ(count(), 8);
  EXPECT_EQ(pc().constant_step, 1);
  EXPECT_FLOAT_EQ(pc().Thmin, 32000.0f);
  EXPECT_FLOAT_EQ(pc().Thmax, 1070.0f);
  EXPECT_FLOAT_EQ(v(8), 1.0f);
  EXPECT_FLOAT_EQ(pc().Cnorm, 0.2f);
}

TEST_F(GsasDataTest, Stops) {
  struct Case {
    std::string text, stop;
  };
  std::string seven;
  for (int k = 1; k <= 6; ++k) seven += "heading\n";
  const Case cases[] = {
      {seven + "bank 1 5 1 CONST 1000 5 0 0\n", " => Error in the input GSAS-file: BANK not found!"},
      {"BANK 1 5 1 RALF 1000 5 0 0 STD\n", " => Only BINTYP=CONST is allowed for standard data"},
      {"BANK 1 5 1 RALF 1000 5 0 0 ESD\n", " => Only BINTYP=CONST is allowed for ESD data"},
      {"BANK 1 5 1 LOG6 1000 5 0 0 ALT\n", " => Only BINTYP=RALF or CONST is allowed for ALT data"},
      // Mended: an unknown data type, a bank larger than the tables, a bank with no channels.
      {"BANK 1 5 1 CONST 1000 5 0 0 FXYE\n", " => Only DATTYP=STD, ESD or ALT is allowed in a GSAS-file"},
      {"BANK 1 20001 1 CONST 1000 5 0 0\n", " Too many points"},
      {"BANK 1 0 1 CONST 1000 5 0 0\n",
       " => Error in the input GSAS-file: too few channels (NCHAN) in the BANK line"},
      {"BANK 1 2 1 RALF 1000 5 0 0 ALT\n" + field(3200.0, 8, 0) + field(5.0, 7, 3) + field(1.0, 5, 2) +
           field(3200.0, 8, 0) + field(5.0, 7, 3) + field(1.0, 5, 2) + "\n",
       " => Error in the input GSAS-file: equal TOF at points 1 and 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(stop_gsas(c.text), c.stop) << c.text;
  // Unchecked reads: the end of the file and an item of the wrong type.
  EXPECT_NE(stop_gsas("BANK 1 25 3 CONST 1000 5 0 0\n" + std_records(12)).find("end of file"),
            std::string::npos);
  EXPECT_NE(stop_gsas("BANK 1 x25 3 CONST 1000 5 0 0\n").find("x25"), std::string::npos);
}

// The measured PbSO4 patterns (neutron and X-ray) in the bank layout with STD records.
TEST_F(GsasDataTest, MeasuredPbso4Patterns) {
  const std::filesystem::path folder = std::filesystem::path(SUITE_SOURCE_DIR) / "examples" / "pbso4";
  struct Case {
    const char* file;
    int points;
    float first, last, step, first_count;
  };
  const Case cases[] = {{"PBSO4.CWN", 2919, 10.0f, 155.9f, 0.05f, 220.0f},
                        // 6001 bins of 0.025 from 10 end at 160, whatever the title line says.
                        {"PBSO4.XRA", 6001, 10.0f, 160.0f, 0.025f, 179.0f}};
  for (const Case& c : cases) {
    job.units.open_or_stop(data_file_unit, (folder / c.file).string(), platform::FileStatus::old_file);
    job::read_data_layout(job, 1, 12);
    job.units.close(data_file_unit);
    EXPECT_EQ(count(), c.points) << c.file;
    EXPECT_FLOAT_EQ(x(1), c.first) << c.file;
    EXPECT_NEAR(x(c.points), c.last, 1e-3) << c.file;
    EXPECT_FLOAT_EQ(pc().Step, c.step) << c.file;
    EXPECT_FLOAT_EQ(y(1), c.first_count) << c.file;
  }
  // The neutron pattern: point 42 is the mean of two cells, its variance half its intensity.
  job.units.open_or_stop(data_file_unit, (folder / "PBSO4.CWN").string(), platform::FileStatus::old_file);
  job::read_data_layout(job, 1, 12);
  EXPECT_FLOAT_EQ(counters(42), 2.0f);
  EXPECT_FLOAT_EQ(y(42), 211.0f);
  EXPECT_FLOAT_EQ(v(42), 105.5f);
}

}  // namespace
}  // namespace refine::job
