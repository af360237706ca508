// UXD keyword files: scan range and count from keyword lines, counts after the counts line,
// variances, the experimental conditions in the listing and summary, and the stops.
#include <gtest/gtest.h>

#include <string>

#include "refine/job/tests/data_format_fixture.h"

namespace refine::job {
namespace {

using testing::field;

class UxdDataTest : public testing::DataFormatTest {};

const std::string uxd_header =
    "; PbSO4.raw - measured on the lab diffractometer\n"
    "_FILEVERSION=1\n"
    "_SAMPLE='PbSO4 test'\n"
    "_DATEMEASURED='12-Dec-2026 10:00:00'\n"
    "_WL1=1.540560\n"
    "_ANODE=Cu\n"
    "_WLRATIO=0.500000\n"
    "_WL2=1.544390\n"
    "_WL3=1.392220\n"
    "_DRIVE='COUPLED'\n"
    "_STEPTIME=2.0\n"
    "_stepsize=0.02\n"  // keywords are upper-cased before they are compared
    "_STEPMODE=C\n"
    "_STEPCOUNT=100\n"
    "_2THETA=10.000\n"
    "_THETA=5.0\n"
    "_KHI=0.0\n"
    "_PHI=0.0\n"
    "_X= 1.5\n"
    "_KV=40\n"
    "_MA=30\n"
    "_HV=900\n"
    "_GAIN=16\n"
    "_LLD=0.5\n"
    "_ULD=2.5\n"
    "_ROTATION=Y\n"
    "_TEMPERATURE=300\n"
    "_RUNTIME=120\n"
    "+ an ignored line\n"
    "; RANGE  1\n";

std::string counts(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += field(i == 5 ? 0.0 : 10.0 * i, 8, 0);
    if (i % 8 == 0 || i == count) text += "\n";
  }
  return text;
}

TEST_F(UxdDataTest, KeywordsCountsAndConditions) {
  read(uxd_header + "_COUNTS\n" + counts(100), layout(9));
  ASSERT_EQ(count(), 100);
  EXPECT_FLOAT_EQ(pc().Thmin, 10.0f);
  EXPECT_FLOAT_EQ(pc().Step, 0.02f);
  EXPECT_NEAR(pc().Thmax, 11.98f, 1e-5);
  EXPECT_FLOAT_EQ(pc().Tsample, 300.0f);
  EXPECT_FLOAT_EQ(y(100), 1000.0f);
  EXPECT_FLOAT_EQ(v(100), 1000.0f);
  EXPECT_FLOAT_EQ(counters(100), 1.0f);
  // A zero count becomes 1 with variance 1.
  EXPECT_FLOAT_EQ(y(5), 1.0f);
  EXPECT_FLOAT_EQ(v(5), 1.0f);
  const std::vector<std::string> block = {
      " => Experimental conditions:",
      "    Date of experiment: 12-DEC-2026 10:00:00",
      "    Data from file:  PBSO4",
      "    Data identifier: PBSO4 TEST",
      "    Run time:    120.0 for   100 points   Step size =  0.020",
      "    Scan mode: COUPLED /continuous scan Counting time:  2.0 secs/step  Sample rotation: Y",
      "    Angles: 2-theta=   10.000  omega=    5.000  chi=    0.000  phi=    0.000",
      "                tr1=    1.500    tr2=    0.000",
      "    Generator settings:",
      "       KV=  40. kV MA=  30. mA  HV= 900.  Gain=  16.  LLD=  0.500 V  ULD=  2.500 V",
      "    Wavelengths:",
      "        Anode=CU  Wav1=  1.54056  Wav2=  1.54439  Wav3=  1.39222  WaveRatio=  0.50000"};
  EXPECT_EQ(listing(), block);
  EXPECT_EQ(summary(), block);
}

TEST_F(UxdDataTest, ShortCountsAndKeptValues) {
  // The counts end with the file: the rest read 0 and become 1. An unreadable temperature and a
  // step mode other than "C" keep the temperature and give a step scan.
  read("_STEPCOUNT=20\n_STEPSIZE=0.05\n_2THETA=20\n_STEPMODE=S\n_TEMPERATURE=abc\n_COUNTS\n" +
           counts(12),
       layout(9));
  ASSERT_EQ(count(), 20);
  EXPECT_FLOAT_EQ(y(12), 120.0f);
  EXPECT_FLOAT_EQ(y(13), 1.0f);
  EXPECT_FLOAT_EQ(v(20), 1.0f);
  EXPECT_FLOAT_EQ(pc().Tsample, 293.0f);
  const auto out = listing();
  EXPECT_TRUE(contains(out, "    Scan mode:         /step scan       Counting time:  0.0 secs/step"
                            "  Sample rotation:"));
}

TEST_F(UxdDataTest, Stops) {
  struct Case {
    std::string text, stop;
  };
  const Case cases[] = {
      // Mended: a header that ends without counts, counts without a point count, too many points.
      {"_STEPCOUNT=10\n; RANGE  2\n_COUNTS\n" + counts(10), " => No _COUNTS line in the UXD file"},
      {"_STEPSIZE=0.02\n_COUNTS\n" + counts(10), " => No _STEPCOUNT line before the counts"},
      {"_STEPCOUNT=20001\n_COUNTS\n", " Too many points"},
      // Unchecked reads: the end of the file in the header, a numeric value that cannot be read.
      {"_STEPCOUNT=10\n", "I/O error: end of file"},
      {"_STEPSIZE=0.0x\n", "I/O error"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stop_reading(c.text, layout(9)).find(c.stop), 0u) << c.text;
}

}  // namespace
}  // namespace refine::job
