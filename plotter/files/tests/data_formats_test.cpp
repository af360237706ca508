// One small file of every data format, written by hand in its layout, loaded into the slots and
// compared with its expected dump (tests/golden); the titles, legends and messages of the loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "plotter/files/tests/loader_testing.h"

namespace plotter::files::testing {
namespace {

struct format_case {
  friend void PrintTo(const format_case& c, std::ostream* os) {
    *os << "format " << c.format << ", " << c.fixture;
  }
  int format;
  const char* fixture;
  int first_slot, last_slot;  // slots dumped
};

std::string golden_path(int format) {
  char name[32];
  std::snprintf(name, sizeof name, "format%02d.txt", format);
  return std::string(SUITE_SOURCE_DIR) + "/plotter/files/tests/golden/" + name;
}

class DataFormats : public LoaderTest, public ::testing::WithParamInterface<format_case> {};

TEST_P(DataFormats, FixtureLoadsWithItsExpectedSlots) {
  const format_case& c = GetParam();
  const std::string said = load(fixture_path(c.fixture), c.format);
  ASSERT_EQ(grv.file_status.read_ok, 1) << said;
  const std::string dumped = dump(c.first_slot, c.last_slot);
  // SUITE_WRITE_GOLDEN=1 writes the dumps (to be checked by hand before they are kept).
  if (std::getenv("SUITE_WRITE_GOLDEN") != nullptr) write_text(golden_path(c.format), dumped);
  EXPECT_EQ(dumped, read_text(golden_path(c.format))) << c.fixture;
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormat, DataFormats,
    ::testing::Values(format_case{1, "format01.xy", 1, 1}, format_case{2, "format02.dat", 1, 1},
                      format_case{3, "format03.dat", 1, 1}, format_case{4, "format04.dat", 1, 1},
                      format_case{5, "format05.dat", 1, 1}, format_case{6, "format06.dat", 1, 1},
                      format_case{7, "format07.dat", 1, 1}, format_case{8, "format08.dat", 1, 1},
                      format_case{9, "format09.uxd", 1, 1}, format_case{10, "format10.dat", 1, 1},
                      format_case{12, "format12.tvx", 1, 5}, format_case{13, "format13.gsa", 1, 1},
                      format_case{14, "format14.mcd", 1, 11}, format_case{15, "format15.k5a", 1, 1},
                      format_case{16, "format16.00", 1, 1}),
    [](const ::testing::TestParamInfo<format_case>& param) {
      return "Format" + std::to_string(param.param.format);
    });


// ---- Files that end before their announced points (formats that read counts, then sigmas)

// A file of the format announcing 20 points (10 to 19.5 by 0.5, counts 101 to 120, standard
// deviations 2.1 to 4.0), holding `counts` of its counts and `sigmas` of its standard deviations,
// cut at a line end or within a line of fixed fields.
std::string short_file(int format, int counts, int sigmas) {
  std::string text;
  char field[32];
  const auto count_of = [](int i) { return 101 + i; };
  const auto sigma_of = [](int i) { return 2.1 + 0.1 * i; };
  const auto free_counts = [&](int n) {
    for (int i = 0; i < n; ++i) text += std::to_string(count_of(i)) + (i % 10 == 9 ? "\n" : " ");
    if (n % 10 != 0) text += "\n";
  };
  const auto fixed = [&](const char* layout, double v) {
    std::snprintf(field, sizeof field, layout, v);
    text += field;
  };
  // Lines of `per_line` points of fixed fields; the last line ends after its last point.
  const auto fixed_points = [&](int n, int per_line, const auto& point) {
    for (int i = 0; i < n; ++i) {
      point(i);
      if (i % per_line == per_line - 1 || i == n - 1) text += "\n";
    }
  };
  switch (format) {
    case 2:
      text = "10.0 0.5 19.5\n";
      free_counts(counts);
      break;
    case 3:  // lines of ten pairs: counters, count
      text = "10.0 0.5 19.5\n";
      fixed_points(counts, 10, [&](int i) {
        text += " 1";
        fixed("%6.0f", count_of(i));
      });
      break;
    case 4:  // a heading, the count, lines of ten pairs: counter, count
      text = "  1\nD20  2024-01-01 run 1          short scan\n  1234\n"
             "0.0 0.0 10.0 0 0 0 0 0 0.5 0 0 300\n  20\n";
      fixed_points(counts, 10, [&](int i) {
        text += " 1";
        fixed("%8.0f", count_of(i));
      });
      break;
    case 5:  // blocks: ten counts, their ten standard deviations
      text = "10.0 0.5 19.5\n";
      for (int b = 0; b < 2; ++b) {
        for (int i = 10 * b; i < std::min(counts, 10 * b + 10); ++i) fixed("%8.0f", count_of(i));
        if (10 * b < counts) text += "\n";
        for (int i = 10 * b; i < std::min(sigmas, 10 * b + 10); ++i) fixed("%8.1f", sigma_of(i));
        if (10 * b < sigmas) text += "\n";
      }
      break;
    case 6:
      // No monitor counts: the standard deviations that the file lacks are sqrt(count).
      text = "title\nline 2\nline 3\n    20    300.000   300.000    1       0.0       0.0\n"
             "10.0 0.5 19.5\n";
      free_counts(counts);
      fixed_points(sigmas, 10, [&](int i) { fixed("%8.2f", sigma_of(i)); });
      break;
    case 8:
      text = "title\nline 2\n10.0 0.5 19.5\n";
      free_counts(counts);
      for (int i = 0; i < sigmas; ++i) {
        fixed("%.1f", sigma_of(i));
        text += i % 10 == 9 ? "\n" : " ";
      }
      break;
    case 9:
      text = "_2THETA=10.0\n_STEPSIZE=0.5\n_STEPCOUNT=20\n_COUNTS\n";
      free_counts(counts);
      break;
    case 10:  // lines of five pairs: time, count
      text = "line 1\nline 2\nline 3\nline 4\n10.0 0.5 19.5\n";
      fixed_points(counts, 5, [&](int i) {
        fixed("%6.0f", 1.0);
        fixed("%10.0f", count_of(i));
      });
      break;
    case 12:  // the fit result: a point a line, X and the four curves (no peak)
      text = " short fit\n => Data file name: data.xy\n => Instrm        :    1\n"
             " => Lambda(1&2)   :  1.54056  1.54439\n => Numb.of.points:       20\n"
             " => Numb.of.peaks :        0\n    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg\n";
      for (int i = 0; i < counts; ++i) {
        fixed("%10.4f", 10.0 + 0.5 * i);
        for (int k = 0; k < 4; ++k) fixed("%10.2f", count_of(i));
        text += "\n";
      }
      break;
    case 13:  // a GSAS bank of standard data, lines of ten pairs: counter, count
      text = "GSAS data, short\nBANK 1 20 2 CONST 1000 50 0 0 STD\n";
      fixed_points(counts, 10, [&](int i) {
        text += " 1";
        fixed("%6.0f", count_of(i));
      });
      break;
  }
  return text;
}

struct short_case {
  const char* name;
  int format;
  int counts, sigmas;       // held by the file
  int points;               // loaded
  int sigmas_from_file;     // of these, with the standard deviation of the file
  const char* said;         // the message, empty for none
};

void PrintTo(const short_case& c, std::ostream* os) { *os << c.name; }

class ShortDataFiles : public LoaderTest, public ::testing::WithParamInterface<short_case> {};

TEST_P(ShortDataFiles, KeepEveryCountAndSayWhatIsMissing) {
  const short_case& c = GetParam();
  instrm11_answer = 0;  // format 10: counts as they stand
  const std::string said = load_text(short_file(c.format, c.counts, c.sigmas), c.format);
  ASSERT_EQ(grv.file_status.read_ok, 1) << said;
  ASSERT_EQ(grv.nombre_de_points[1], c.points) << said;
  for (int i = 1; i <= c.points; ++i) {
    ASSERT_FLOAT_EQ(grv.Y(i, 1), static_cast<float>(100 + i)) << "point " << i;
    ASSERT_FLOAT_EQ(grv.X(i, 1), 10.0f + 0.5f * static_cast<float>(i - 1)) << "point " << i;
  }
  for (int i = 1; i <= c.sigmas_from_file; ++i)
    EXPECT_NEAR(grv.sig(i, 1), 2.0 + 0.1 * i, 1e-4) << "point " << i;
  // Standard deviations that the file does not hold come from the counts.
  if (c.sigmas_from_file > 0 && c.sigmas_from_file < c.points) {
    EXPECT_FLOAT_EQ(grv.sig(c.points, 1), std::sqrt(static_cast<float>(100 + c.points)));
  }
  if (*c.said == '\0') {
    EXPECT_EQ(said.find("ends early"), std::string::npos) << said;
  } else {
    EXPECT_NE(said.find(std::string("data.dat ends early: ") + c.said), std::string::npos)
        << said;
    EXPECT_NE(log().find(c.said), std::string::npos) << log();
  }
}

INSTANTIATE_TEST_SUITE_P(
    CountsThenSigmas, ShortDataFiles,
    ::testing::Values(
        short_case{"Format2Whole", 2, 20, 0, 20, 0, ""},
        short_case{"Format2Short", 2, 13, 0, 13, 0, "20 points announced, 13 read !"},
        short_case{"Format3Whole", 3, 20, 0, 20, 0, ""},
        short_case{"Format3Short", 3, 10, 0, 10, 0, "20 points announced, 10 read !"},
        short_case{"Format3EndsInALine", 3, 13, 0, 13, 0, "20 points announced, 13 read !"},
        short_case{"Format4Whole", 4, 20, 0, 20, 0, ""},
        short_case{"Format4Short", 4, 10, 0, 10, 0, "20 points announced, 10 read !"},
        short_case{"Format4EndsInALine", 4, 13, 0, 13, 0, "20 points announced, 13 read !"},
        short_case{"Format5Whole", 5, 20, 20, 20, 20, ""},
        short_case{"Format5LastSigmasMissing", 5, 20, 10, 20, 10,
                   "20 points announced, 20 read, 10 with their standard deviation"},
        short_case{"Format5Short", 5, 10, 10, 10, 10, "20 points announced, 10 read !"},
        short_case{"Format5EndsInALineOfCounts", 5, 13, 10, 13, 10,
                   "20 points announced, 13 read, 10 with their standard deviation"},
        short_case{"Format5EndsInALineOfSigmas", 5, 20, 13, 20, 13,
                   "20 points announced, 20 read, 13 with their standard deviation"},
        short_case{"Format6Whole", 6, 20, 20, 20, 20, ""},
        short_case{"Format6LastSigmasMissing", 6, 20, 10, 20, 10,
                   "20 points announced, 20 read, 10 with their standard deviation"},
        short_case{"Format6Short", 6, 13, 0, 13, 0,
                   "20 points announced, 13 read, 0 with their standard deviation"},
        short_case{"Format6EndsInALineOfSigmas", 6, 20, 13, 20, 13,
                   "20 points announced, 20 read, 13 with their standard deviation"},
        short_case{"Format8Whole", 8, 20, 20, 20, 20, ""},
        short_case{"Format8LastSigmasMissing", 8, 20, 10, 20, 10,
                   "20 points announced, 20 read, 10 with their standard deviation"},
        short_case{"Format8Short", 8, 13, 0, 13, 0,
                   "20 points announced, 13 read, 0 with their standard deviation"},
        short_case{"Format9Whole", 9, 20, 0, 20, 0, ""},
        short_case{"Format9Short", 9, 13, 0, 13, 0, "20 points announced, 13 read !"},
        short_case{"Format10Whole", 10, 20, 0, 20, 0, ""},
        short_case{"Format10Short", 10, 10, 0, 10, 0, "20 points announced, 10 read !"},
        short_case{"Format10EndsInALine", 10, 13, 0, 13, 0, "20 points announced, 13 read !"},
        short_case{"Format12Whole", 12, 20, 0, 20, 0, ""},
        short_case{"Format12Short", 12, 13, 0, 13, 0, "20 points announced, 13 read !"},
        short_case{"Format13Whole", 13, 20, 0, 20, 0, ""},
        short_case{"Format13Short", 13, 10, 0, 10, 0, "20 points announced, 10 read !"},
        short_case{"Format13EndsInALine", 13, 13, 0, 13, 0, "20 points announced, 13 read !"}),
    [](const ::testing::TestParamInfo<short_case>& param) { return param.param.name; });

// The same files cut in the middle of a line, with no line end after it (a copy broken off, a
// disk full): the last value read may be a part of one, so the file is refused, named with that
// line, whatever the format. They loaded what they held with the part of a value among it and
// said only that the file ends early.
TEST_F(LoaderTest, AShortFileCutInTheMiddleOfALineIsRefused) {
  instrm11_answer = 0;
  for (const auto& [format, counts, sigmas] :
       {std::array{2, 13, 0}, std::array{3, 13, 0}, std::array{4, 13, 0}, std::array{5, 13, 10},
        std::array{6, 13, 0}, std::array{8, 20, 13}, std::array{9, 13, 0}, std::array{10, 13, 0},
        std::array{12, 13, 0}, std::array{13, 13, 0}}) {
    SCOPED_TRACE("format " + std::to_string(format));
    std::string text = short_file(format, counts, sigmas);
    text.pop_back();
    const std::size_t start = text.rfind('\n') + 1;
    text.resize(start + (text.size() - start) / 2);
    const int line = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    const std::string said = load_text(text, format);
    EXPECT_EQ(grv.file_status.read_ok, 0) << said;
    const std::string refusal =
        "! data.dat is cut: it ends in the middle of its line " + std::to_string(line) + " !";
    EXPECT_NE(said.find(refusal), std::string::npos) << said;
    EXPECT_NE(log().find(" => " + refusal), std::string::npos);
  }
}

}  // namespace
}  // namespace plotter::files::testing
