// Instrumental resolution: the width laws, the table lookup, reading and listing the file, and
// its failures (capacity, bad numbers, missing file, pattern number).
#include "refine/engine/resolution.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/fatal.h"

namespace refine::engine {

using namespace refine::records;

namespace {

// Creates or truncates the named file in the working directory and writes the text exactly as
// given. The stream is closed when the function returns, so the file is complete before the reader
// opens it.
void write_file(const std::string& name, const std::string& text) {
  std::ofstream out(name);
  out << text;
}

// Runs the action and returns the message of the platform::FatalStop it throws, or "no stop" if it
// returns normally. Any other exception propagates to the test.
std::string stop_message(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::FatalStop& stop) {
    return stop.what();
  }
  return "no stop";
}

// Reads the file as pattern p's resolution of the given kind (mode 1).
instrumental_resolution read_as(int pattern, int kind, const std::string& name,
                                std::ostream& listing) {
  instrumental_resolution r;
  // The patterns array is indexed from zero while pattern numbers start at 1, so pattern 3 is
  // stored in patterns[2].
  r.patterns[pattern - 1].res_kind = kind;
  r.patterns[pattern - 1].file_name = name;
  float hg2 = 0, hl = 0;
  // Mode 1 reads the file named in the pattern slot and writes to the listing. The position and
  // the two width arguments are zeros, and the returned widths are thrown away.
  eval_resolution_function(r, pattern, 1, 1, 0, 0, 0, hg2, hl, listing);
  return r;
}

// Holds the outputs of one evaluation. hg2 is compared below with the square of the tabulated
// Gaussian width, and hl with the Lorentzian width unsquared. Both start at zero, so a kind that
// writes nothing can be seen to leave them unchanged.
struct widths {
  float hg2 = 0.0f;
  float hl = 0.0f;
};

widths widths_at(instrumental_resolution& r, int pattern, int wavelength, float x, float s2,
                 float s1) {
  widths w;
  std::ostringstream listing;
  // Mode 2 evaluates the widths at x, s2 and s1 for the chosen wavelength. The listing goes to a
  // local stream that is discarded.
  eval_resolution_function(r, pattern, 2, wavelength, x, s2, s1, w.hg2, w.hl, listing);
  return w;
}

TEST(Resolution, QuadraticLawsByKind) {
  instrumental_resolution r;
  // Row 0 holds the six coefficients of the first wavelength and row 1 those of the second, in the
  // U, V, W, X, Y, Z order of the listing header. Pattern 2 uses slot 1.
  r.patterns[1].coefficients[0] = {0.01f, -0.02f, 0.03f, 0.04f, 0.05f, 0.06f};
  r.patterns[1].coefficients[1] = {1, 2, 3, 4, 5, 6};
  const float x = 40.0f, s2 = 0.134f, s1 = 0.366f;
  const struct {
    int kind;
    float hg2, hl;
  } cases[] = {
      {1, 0.01f * s2 - 0.02f * s1 + 0.03f, 0.04f * s1 + 0.06f},                 // Y unused
      {2, 0.01f * s2 - 0.02f * s1 + 0.03f, 0.04f * x * x + 0.05f * x + 0.06f},  // x only in HL
      {3, 0.01f * x * x - 0.02f * x + 0.03f, 0.04f * x * x + 0.05f * x + 0.06f},
  };
  for (const auto& c : cases) {
    r.patterns[1].res_kind = c.kind;
    const widths w = widths_at(r, 2, 1, x, s2, s1);
    EXPECT_FLOAT_EQ(w.hg2, c.hg2) << c.kind;
    EXPECT_FLOAT_EQ(w.hl, c.hl) << c.kind;
  }
  r.patterns[1].res_kind = 3;
  // With x = 1 the kind 3 Gaussian law reduces to U + V + W of row 1, which is 1 + 2 + 3 = 6.
  EXPECT_FLOAT_EQ(widths_at(r, 2, 2, 1.0f, 0, 0).hg2, 1 + 2 + 3);  // second wavelength
  // Kind 7 is none of the laws above, so the widths keep the zeros widths_at started with.
  r.patterns[1].res_kind = 7;
  widths untouched = widths_at(r, 2, 1, x, s2, s1);
  EXPECT_EQ(untouched.hg2, 0.0f);
  EXPECT_EQ(untouched.hl, 0.0f);
}

TEST(Resolution, TableLookup) {
  instrumental_resolution r;
  auto& p = r.patterns[0];
  p.res_kind = 4;
  p.table_points = 3;
  p.table_two_theta = {10.0f, 50.0f, 90.0f};
  p.table_hg = {0.1f, 0.2f, 0.4f};
  p.table_hl = {0.01f, 0.03f, 0.07f};
  const struct {
    float x, hg, hl;
  } cases[] = {{5.0f, 0.1f, 0.01f},   {10.0f, 0.1f, 0.01f},  {30.0f, 0.15f, 0.02f},
               {50.0f, 0.2f, 0.03f},  {70.0f, 0.3f, 0.05f},  {90.0f, 0.4f, 0.07f},
               {120.0f, 0.4f, 0.07f}};
  for (const auto& c : cases) {
    const widths w = widths_at(r, 1, 2, c.x, 0, 0);
    EXPECT_NEAR(w.hg2, c.hg * c.hg, 1e-6) << c.x;
    EXPECT_NEAR(w.hl, c.hl, 1e-6) << c.x;
  }
  p.table_points = 1;
  // With a single table point that point's values hold at every x, whatever the wavelength.
  for (float x : {1.0f, 10.0f, 100.0f}) EXPECT_NEAR(widths_at(r, 1, 1, x, 0, 0).hl, 0.01f, 1e-7);
}

TEST(Resolution, ReadsAndListsTheQuadraticFile) {
  // The numbers may be separated by spaces or commas, and a row of six may run across lines. Row 1
  // ends at 0.5 on the fourth line, and the 9.9 after it is not read. The title is longer than 40
  // characters.
  write_file("instrument_long_name_x.irf",
             "Test diffractometer resolution, quadratic laws beyond forty chars\n"
             "0.0045  -0.0042, 0.0023 0.0 0.012 0\n"
             "0.0046 -0.0043\n 0.0024 0.001 0.013 0.5   9.9\n");
  std::ostringstream listing;
  // The file name is longer than 20 characters. The listing shows only its first 20,
  // "instrument_long_name".
  const instrumental_resolution r = read_as(3, 2, "instrument_long_name_x.irf", listing);
  EXPECT_EQ(listing.str(),
            " => Instrumental Resolution read from file: instrument_long_name\n"
            " => Title of data: Test diffractometer resolution, quadrati\n"
            "\n"
            " => The resolution function is IRESOL:   2\n"
            "    Input resolution parameters:\n"
            "\n"
            "   U-inst    V-inst     W-inst     X-inst     Y-inst     Z-inst\n"
            "   0.00450   -0.00420    0.00230    0.00000    0.01200    0.00000 \n"
            "   0.00460   -0.00430    0.00240    0.00100    0.01300    0.50000 \n"
            "\n");
  EXPECT_EQ(r.title, "Test diffractometer resolution, quadrati");  // A40
  // The sixth value of row 1 lands in pattern 3's coefficients, which is slot 2.
  EXPECT_FLOAT_EQ(r.patterns[2].coefficients[1][5], 0.5f);
}

TEST(Resolution, ReadsTheTableWithTriplesAcrossLines) {
  // The count 3 is followed by three triples of 2-theta, Gaussian and Lorentzian width that break
  // across lines at arbitrary points.
  write_file("table.irf",
             "Table\n 3\n 10.0 0.10 0.01  50.0\n 0.20 0.03\n90.0 0.40 0.07\n");
  std::ostringstream listing;
  instrumental_resolution r = read_as(1, 4, "table.irf", listing);
  EXPECT_EQ(r.patterns[0].table_points, 3);
  EXPECT_FLOAT_EQ(r.patterns[0].table_hl[1], 0.03f);
  const std::string text = listing.str();
  EXPECT_NE(text.find("\n    2-Theta    Gaussian-HW   Lorentzian-HW\n\n"
                      "     10.0000      0.100000       0.010000\n"),
            std::string::npos)
      << text;
  // The listing of the table ends with a line holding a single space.
  EXPECT_EQ(text.substr(text.size() - 2), " \n");
  // x = 70 lies halfway between the nodes at 50 and 90, so hl = 0.03 + 0.5 × 0.04 = 0.05.
  EXPECT_NEAR(widths_at(r, 1, 1, 70.0f, 0, 0).hl, 0.05f, 1e-6);
}

TEST(Resolution, BadInputStopsWithFileAndLine) {
  const struct {
    std::string text;
    int kind;
    const char* message;
  } cases[] = {
      {"T\n 31\n", 4,
       " => Error in the instrumental resolution file bad.irf at line 2: the number of table "
       "points must be 1 to 30, not 31"},
      {"T\n 0\n", 4,
       " => Error in the instrumental resolution file bad.irf at line 2: the number of table "
       "points must be 1 to 30, not 0"},
      {"T\n1 2 3\n4 5 x6\n", 1,
       " => Error in the instrumental resolution file bad.irf at line 3: \"x6\" is not a number"},
      {"T\n 2\n 10 0.1 0.01\n", 4,
       " => Error in the instrumental resolution file bad.irf at line 4: the file ends early"},
      // A line no layout comes near (a file without line ends) is refused where it is met.
      {"T\n" + std::string(16385, '1'), 1,
       " => Error in the instrumental resolution file bad.irf at line 2: the line is longer than "
       "16384 characters"},
  };
  for (const auto& c : cases) {
    write_file("bad.irf", c.text);
    std::ostringstream listing;
    EXPECT_EQ(stop_message([&] { read_as(1, c.kind, "bad.irf", listing); }), c.message);
  }
  std::ostringstream listing;
  // A file that cannot be opened stops with only its name, and no line number is given.
  EXPECT_EQ(stop_message([&] { read_as(1, 1, "missing.irf", listing); }),
            " => Error opening the instrumental resolution file: missing.irf");
  instrumental_resolution r;
  float hg2 = 0, hl = 0;
  // Pattern 6 is refused before any file is touched, since only patterns 1 to 5 may carry a
  // resolution.
  EXPECT_EQ(stop_message([&] { eval_resolution_function(r, 6, 2, 1, 0, 0, 0, hg2, hl, listing); }),
            "The external instrumetal function can be given only for 5 patterns!");
}

}  // namespace
}  // namespace refine::engine
