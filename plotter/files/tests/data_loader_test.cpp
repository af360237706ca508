// The loader's rules around the readers: comment lines, slots taken and given back, refused and
// broken files (their messages, and nothing changed), the Max_Points and Max_Patterns limits,
// multi-column files, the standard deviations' columns, format-14 re-dimensioning and buffer files.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <tuple>
#include <ostream>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "plotter/shell/start_up.h"
#include "plotter/files/tests/loader_testing.h"
#include "plotter/files/tests/prf_testing.h"

namespace plotter::files::testing {
namespace {

// The X, Y and standard deviations of a slot.
std::vector<float> column(const shell::point_table<float>& table, int slot, int n) {
  std::vector<float> values;
  for (int i = 1; i <= n; ++i) values.push_back(table(i, slot));
  return values;
}

TEST_F(LoaderTest, LeadingCommentLinesAreSkippedUpToTheFirstOtherLine) {
  load_text("! first\n   # second\n10.0 0.5 11.0 Title\n1 4 9\n", 2);
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.plot_legends.main_title, "Title");
  EXPECT_EQ(column(grv.Y, 1, 3), (std::vector<float>{1, 4, 9}));
  // A blank line ends the comment block: the reader then meets it as its first line.
  load_text("! comment\n\n10.0 0.5 11.0\n1 4 9\n", 2, "blank.dat");
  EXPECT_EQ(grv.file_status.read_ok, 0);
}

TEST_F(LoaderTest, XyHeaderFormsAndDataKind) {
  load_text("title line\n----------\n10.0 100\n10.5 400 20\n", 1);  // the third value is read
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.nombre_de_points[1], 2);
  EXPECT_EQ(column(grv.sig, 1, 2), (std::vector<float>{10, 20}));
  // Three columns: the standard deviations from the file, 1 for a zero one.
  load_text("10.0 100 7\n10.5 400 0\n", 1, "three.dat");
  EXPECT_EQ(column(grv.sig, 1, 2), (std::vector<float>{7, 1}));
  // A time-of-flight file after 2theta patterns is refused, named with both kinds, and the
  // reverse.
  const std::string said = load_text("1000 5\n1010 6\n", 1, "tof.dat");
  const std::string mixed =
      "! tof.dat is time of flight data: it can not be mixed with constant wavelength data !";
  EXPECT_NE(said.find(mixed), std::string::npos) << said;
  EXPECT_EQ(grv.pattern_counters.pattern_count, 2);
  EXPECT_NE(log().find(" => " + mixed), std::string::npos);
  shell::reset_plot_state(grv);
  load_text("1000 5\n1010 6\n", 1, "tof.dat");
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.reflection_state.tof_data, 1);
  EXPECT_EQ(grv.plot_legends.x_legend, "t.o.f. (microsec.)");
  EXPECT_NE(load_text("10.0 100\n10.5 400\n", 1, "cw.dat")
                .find("! cw.dat is constant wavelength data: it can not be mixed with time of "
                      "flight data !"),
            std::string::npos);
  EXPECT_EQ(grv.file_status.read_ok, 0);
  // Legends typed by the user stay.
  shell::reset_plot_state(grv);
  grv.plot_options.user_legends = 1;
  grv.plot_legends.x_legend = "mine";
  load_text("1000 5\n1010 6\n", 1, "tof.dat");
  EXPECT_EQ(grv.plot_legends.x_legend, "mine");
}

TEST_F(LoaderTest, MultiColumnFileFillsSlotsFromOne) {
  load_text("10.0 100\n10.5 200\n", 1, "first.dat");
  load_text("10.0 1 2 3 4\n10.5 5 6 7 8\n10.7 9 10 11 12\n", 1, "columns.dat");
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 4);
  EXPECT_EQ(grv.analysis_state.multi_column_file, 1);
  EXPECT_EQ(column_dialogs, 1);
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(grv.nombre_de_points[j], 3);
    EXPECT_EQ(column(grv.X, j, 3), (std::vector<float>{10.0f, 10.5f, 10.7f}));
    EXPECT_EQ(grv.Y(2, j), static_cast<float>(4 + j));
    EXPECT_EQ(grv.sigma_pat[j], 0);
  }
  EXPECT_EQ(grv.Titre_fichier[1], "column  2");
  EXPECT_EQ(grv.Titre_fichier[4], "column  5");
  // With three slots, six numbers a line keep the first three intensity columns.
  redimension(3, 100);
  load_text("10.0 1 2 3 4 5\n10.5 6 7 8 9 10\n", 1, "six.dat");
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 3);
  EXPECT_EQ(column(grv.Y, 3, 2), (std::vector<float>{3, 8}));
}

TEST_F(LoaderTest, SigmasGoToTheSlotsOwnColumnAndSlotOneKeepsItsOwn) {
  redimension(15, 100, true);  // sig has a column per slot
  load_text("10.0 0.5 11.0\n100 400 900\n", 2, "one.dat");
  load_text("10.0 0.5 11.0\n16 25 36\n", 2, "two.dat");
  EXPECT_EQ(column(grv.sig, 1, 3), (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(column(grv.sig, 2, 3), (std::vector<float>{4, 5, 6}));
}

// Files that are refused or cannot be read: the message, the log, and nothing that was loaded
// before changes.
struct refused_file {
  friend void PrintTo(const refused_file& f, std::ostream* os) {
    *os << f.name << " as format " << f.format;
  }
  const char* name;
  int format;
  std::string text;
  const char* message;  // in what the boxes said
};

class RefusedFiles : public LoaderTest, public ::testing::WithParamInterface<refused_file> {};

TEST_P(RefusedFiles, GiveTheirMessageAndChangeNothing) {
  const refused_file& f = GetParam();
  if (f.format == 14) redimension(75, 100);  // room for the counters: nothing is made anew
  load_text("10.0 0.5 11.0 Before\n100 400 900\n", 2, "before.dat");
  ASSERT_EQ(grv.file_status.read_ok, 1);
  const std::string before = dump(1, 1);
  const std::string path = scratch.path() + f.name;
  if (f.text == "<folder>")
    std::filesystem::create_directory(path);
  else if (f.text != "<none>")
    write_text(path, f.text);
  const std::string said = load(path, f.format);
  EXPECT_EQ(grv.file_status.read_ok, 0);
  EXPECT_NE(said.find(f.message), std::string::npos) << said;
  // Every file refused is named (the GSAS, K5A and counting-time refusals had titles of their own).
  EXPECT_NE(said.find(path), std::string::npos) << said;
  EXPECT_EQ(dump(1, 1), before.substr(0, before.size()).replace(before.find("read_ok 1"), 9,
                                                                 "read_ok 0"));
  EXPECT_EQ(grv.pattern_counters.pattern_count, 1);
}

std::string binary_junk() {
  std::string junk;
  for (int i = 0; i < 4000; ++i) junk += static_cast<char>((i * 37 + 11) % 256);
  return junk;
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, RefusedFiles,
    ::testing::Values(
        refused_file{"missing.dat", 2, "<none>", "! ERROR OPENING THE "},
        refused_file{"folder", 2, "<folder>", "! ERROR OPENING THE "},
        refused_file{"empty.dat", 1, "", "! Erroneous format ! "},
        refused_file{"empty2.dat", 2, "", "! THmin <= THmax !"},
        refused_file{"junk.dat", 2, binary_junk(), "! Problem !"},
        refused_file{"junk13.dat", 13, binary_junk(), "BANK not found!"},
        refused_file{"junk14.dat", 14, binary_junk(), "! Problem !"},
        refused_file{"one.dat", 1, "10.0 100\n", "! Erroneous format: NPTS = 1 ! "},
        refused_file{"single.dat", 1, "10.0\n10.5\n", "! Erroneous format ! "},
        refused_file{"order.dat", 2, "10.0 0.05 10.0\n1 2\n", "! THmin <= THmax !"},
        refused_file{"short.dat", 2, "10.0 0.05 10.02\n1 2\n", "! Problem with THmin, step & THmax !"},
        refused_file{"step.dat", 3, "10.0 0 11.0\n 1   100\n", "! Problem with THmin, step & THmax !"},
        refused_file{"angle.dat", 4, "1\n2\n3\n0 0 181 0 0 0 0 0 0.1\n   2\n 1   100 1   200\n",
                     "! Erroneous format: THmin > 180.00 !"},
        // A step of 0 gives no scan (formats 4 and 7 read the step alone).
        refused_file{"step4.dat", 4, "1\n2\n3\n0 0 10 0 0 0 0 0 0\n   2\n 1     100 1     200\n",
                     "! Problem with THmin, step & THmax !"},
        refused_file{"step7.dat", 7,
                     "D2B\n\n  10.000\n 100.000 100.000\n 1   100 1   101\n 1   102\n 1 -1000\n",
                     "! Problem with THmin, step & THmax !"},
        refused_file{"bad.dat", 2, "10.0 0.5 11.0\n1 x 3\n", "! Problem !"},
        refused_file{"nocounts.uxd", 9, "_2THETA=10\n_STEPSIZE=0.1\n", "! Erroneous format !"},
        refused_file{"bank8.gsa", 13, "1\n2\n3\n4\n5\n6\n7\nBANK 1 2 1 CONST 1000 5 0 0\n 1   1 1   2\n",
                     "=> Error in the input GSAS-file: BANK not found!"},
        refused_file{"ralfstd.gsa", 13, "BANK 1 2 1 RALF 1000 5 0 0 STD\n 1   1 1   2\n",
                     " => Only BINTYP=CONST is allowed for standard data"},
        refused_file{"nchan.gsa", 13, "BANK 1 0 1 CONST 1000 5 0 0 STD\n",
                     "no points in the BANK line"},
        refused_file{"type.gsa", 13, "BANK 1 2 1 CONST 1000 5 0 0 XYZ\n 1   1 1   2\n",
                     "Only DATTYP=STD, ESD or ALT"},
        refused_file{"esdbins.gsa", 13, "BANK 1 2 1 RALF 1000 5 0 0 ESD\n",
                     "Only BINTYP=CONST is allowed for ESD data"},
        refused_file{"altbins.gsa", 13, "BANK 1 2 1 LOG6 1000 5 0 0 ALT\n",
                     "Only BINTYP=RALF or CONST is allowed for ALT data"},
        refused_file{"equal.gsa", 13,
                     "BANK 1 2 1 RALF 32000 5 0 0 ALT\n    3200 5.00001.000    3200 5.00001.000\n",
                     "equal TOF at points 1 and 2"},
        // Time-of-flight bins from 31.25 after the constant-wavelength pattern loaded.
        refused_file{"mixed.gsa", 13,
                     "BANK 1 2 1 RALF 1000 5 0 0 ALT\n    3200 5.00001.000    3232 5.00001.000\n",
                     "! mixed.gsa is time of flight data: it can not be mixed with constant "
                     "wavelength data !"},
        refused_file{"zero.dat", 10, "1\n2\n3\n4\n10.0 0.5 11.0\n   1.0      10.0   0.0      20.0   1.0      10.0\n",
                     " ! Zero time at     2point !"},
        // A count normalised by a tiny counting time overflows: no pattern of infinite counts.
        refused_file{"overflow.dat", 10,
                     "1\n2\n3\n4\n10.0 0.5 11.0\n0.0001 1.000E+38   1.0      10.0   1.0      20.0\n",
                     "! The value of point 1 is out of range !"},
        refused_file{"angle.mcd", 14, "1\n2\n3\n4\n5\n6\n7\n0 0 360.5 1 2 3 4 5 6\n",
                     "! Erroneous format: 2THETA > 360. !"},
        refused_file{"nofile.k5a", 15, "K5A\nNOT A FILE LINE\n", "=> Erroneous format !"},
        refused_file{"short.00", 16, "t\n2\n3\n4\n5\n6\n7\n  1      100      101      102      103      104      105      106      107\n",
                     "(400 or 800)"},
        refused_file{"unknown.dat", 17, "10 100\n11 200\n", "! Unknown data format: 17 !"},
        // A line longer than any layout reads (a file without line ends, a sparse file) is
        // refused where it is met, with its number.
        refused_file{"endless.dat", 1, "10.0 100\n" + std::string(16385, '1'),
                     "line 2 is longer than 16384 characters"},
        refused_file{"sparse.prf", 11, std::string(1 << 20, '\0'),
                     "line 1 is longer than 16384 characters"}),
    [](const ::testing::TestParamInfo<refused_file>& param) {
      std::string name = param.param.name;
      for (char& ch : name)
        if (ch == '.') ch = '_';
      return name;
    });

// ---- Files judged whole, in every set-up

// `points` counts (100, 101, ...) `per_line` a line in the layout.
std::string numbered_lines(int points, int per_line, const char* layout, int from = 0) {
  std::string text;
  char field[32];
  for (int i = 0; i < points; ++i) {
    std::snprintf(field, sizeof field, layout, 100 + (from + i) % 900);
    text += field;
    if (i % per_line == per_line - 1 || i == points - 1) text += '\n';
  }
  return text;
}
// A T3B multidetector file of 400 points, 50 records of eight counts (start 0.43, step 0.2), each
// line ended with `line_end`.
std::string t3b_file(const std::string& line_end = "") {
  std::string text = "T3B scan\n2\n3\n4\n5\n6\nline 7              22000\n";
  char record[96];
  for (int r = 0; r < 50; ++r) {
    std::snprintf(record, sizeof record, "%3d", r + 1);
    text += record;
    for (int k = 0; k < 8; ++k) {
      std::snprintf(record, sizeof record, "%9d", 100 + 8 * r + k);
      text += record;
    }
    text += line_end + "\n";
  }
  return text;
}
// A D2B file (format 7) of `lines` lines of ten pairs from 10 degrees in steps of 0.05, with or
// without its end line of -1000.
std::string d2b_file(int lines, bool ended) {
  std::string text = "D2B scan\n                   0.050\n  10.000\n    1000    1000\n";
  for (int l = 0; l < lines; ++l) text += numbered_lines(10, 10, " 1%6d", 10 * l);
  if (ended) text += " 1 -1000" + std::string(72, ' ') + "\n";
  return text;
}
// The tof example's pattern as X,Y data: 1751 points from 5000 microseconds.
std::string tof_xy_file() {
  const std::string dat = read_text(std::string(SUITE_SOURCE_DIR) + "/examples/tof/tof.dat");
  std::istringstream counts(dat.substr(dat.find('\n', dat.find('\n') + 1) + 1));
  std::string text;
  char line[32];
  for (int count = 0, x = 5000; counts >> count; x += 20) {
    std::snprintf(line, sizeof line, "%10.2f %8d\n", static_cast<double>(x), count);
    text += line;
  }
  return text;
}
// A fit result (format 12) that announces `points` points without peaks and is cut in the middle
// of its point line `held`.
std::string fit_result_cut_file(int points, int held) {
  std::string text = " Fit\n => Data file name: pattern.xy\n => Instrm        :    1\n"
                     " => Lambda(1&2)   :  1.54056  1.54439\n => Numb.of.points:" +
                     std::to_string(points) + "\n => Numb.of.peaks :        0\n    2Theta\n";
  char line[64];
  for (int i = 0; i < held; ++i) {
    std::snprintf(line, sizeof line, "%10.4f%10.2f%10.2f%10.2f%10.2f\n", 10.0 + 0.1 * i, 100.0,
                  90.0, 10.0, 5.0);
    text += line;
  }
  return text.substr(0, text.size() - 30);
}
// GSAS ALT records of constant bins (format 13): 8 times of flight from 5000 microseconds.
std::string alt_file() {
  std::string text = "BANK 1 8 2 CONST 5000 20 0 0 ALT\n";
  char group[32];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(group, sizeof group, "%8d%7.4f%5.3f", 32 * (5000 + 20 * i), 10.0 + i, 1.0);
    text += group + std::string(i % 4 == 3 ? "\n" : "");
  }
  return text;
}
// A K5A scan (format 15) of `points` points from 10 degrees and a last one cut to three numbers
// (no line end after it).
std::string k5a_cut_file(int points) {
  std::string text = "K5A scan\nFILE scan.k5a\n3\n4\n5\n6\n7\n8\n9\n";
  for (int i = 0; i < points; ++i)
    text += std::to_string(1000 + 2 * i) + " 0 0 0 " + std::to_string(100 + i % 900) + "\n";
  return text + std::to_string(1000 + 2 * points) + " 0 0";
}
// A 70-counter file (format 14) of `records` records and a last one cut in the middle of its
// counts (no line end after them).
std::string counter_cut_file(int records) {
  std::string text = "M70 file\n2\n3\n4\n5\n6\n7\n";
  for (int r = 0; r <= records; ++r) {
    text += "0 0 5.0 25.0 45.0 65.0 85.0 105.0 125.0\n";
    text += r < records ? numbered_lines(70, 10, " %d") : " 1 2 3";
  }
  return text;
}

enum class setup { alone, beside_2theta, beside_tof, short_room, after_counters };
constexpr setup kSetups[] = {setup::alone, setup::beside_2theta, setup::beside_tof,
                             setup::short_room, setup::after_counters};
const char* setup_name(setup s) {
  switch (s) {
    case setup::alone: return "alone";
    case setup::beside_2theta: return "beside_2theta";
    case setup::beside_tof: return "beside_tof";
    case setup::short_room: return "short_room";
    case setup::after_counters: return "after_counters";
  }
  return "";
}

void PrintTo(setup s, std::ostream* os) { *os << setup_name(s); }

// What a file does in a set-up: loads that many points (of times of flight, with the Max_Points
// warning), or is refused with that text.
struct outcome {
  int points = 0;
  bool tof = false;
  bool warned = false;
  std::string refusal;
};
outcome loads(int points) { return {points, false, false, ""}; }
outcome loads_tof(int points) { return {points, true, false, ""}; }
outcome loads_warned(int points) { return {points, false, true, ""}; }
outcome refused(std::string text) { return {0, false, false, std::move(text)}; }

struct whole_file {
  friend void PrintTo(const whole_file& f, std::ostream* os) {
    *os << f.name << " as format " << f.format;
  }
  const char* name;
  int format;
  std::string text;
  std::array<outcome, std::size(kSetups)> outcomes;  // in the order of kSetups
};

// Refused beside patterns of the other kind, the file named with both kinds.
const outcome kMixed = refused("data: it can not be mixed with ");
// Refused in every set-up with that text.
std::array<outcome, std::size(kSetups)> refused_everywhere(const std::string& text) {
  std::array<outcome, std::size(kSetups)> outcomes;
  outcomes.fill(refused(text));
  return outcomes;
}

// The set-ups: nothing loaded; a 2theta pattern loaded; a pattern of times of flight loaded;
// Max_Points 100 with room for every slot (a counter file does not make the arrays anew) and a
// 2theta pattern loaded; a counter file loaded (75 slots of 2500 points: a file joins as pattern
// 71). A file is judged whole in each, whatever room its slot has, and the slot takes its first
// points; beside times of flight only the formats that may hold them load. They said "! Erroneous
// format: NPTS = 416 (400 or 800) !" for a T3B file with blank lines after its records; formats
// 7, 14 and 15 took a file that ends without its end line, or cut, once Max_Points had stopped
// their reading (the tof example as format 7 as 14,990 points, a D2B file without its -1000 line
// as pattern 71 of 2,490 points), and so did the cut files of formats 2 and 8 and format 4's
// last angle above 180; format 2 took times of flight as 2theta and joined them to 2theta
// patterns, as GSAS ALT records of constant bins did, and the other formats took abscissae that
// no 2theta has.
const whole_file kWholeFiles[] = {
    // Blank lines after the last record, or a line of blanks, are no records.
    {"blank.00", 16, t3b_file() + "\n\n",
     {loads(400), loads(400), kMixed, loads_warned(100), loads(400)}},
    {"blanks.00", 16, t3b_file("   ") + "      \n",
     {loads(400), loads(400), kMixed, loads_warned(100), loads(400)}},
    // Format 7 ends with its line of -1000, past Max_Points too.
    {"noend.dat", 7, d2b_file(300, false),
     {refused("noend.dat is no INSTRM=6 file: no line of -1000 ends its counts"),
      refused("no line of -1000"), refused("no line of -1000"), refused("no line of -1000"),
      refused("no line of -1000")}},
    {"tof.xy", 7, tof_xy_file(),
     {refused("tof.xy is no INSTRM=6 file: no line of -1000 ends its counts"),
      refused("no line of -1000"), refused("no line of -1000"), refused("no line of -1000"),
      refused("no line of -1000")}},
    {"ended.dat", 7, d2b_file(300, true),
     {loads(2990), loads(2990), kMixed, loads_warned(90), loads_warned(2490)}},
    // A cut point, record or count past Max_Points.
    {"cut.k5a", 15, k5a_cut_file(200),
     {refused("cut.k5a is no K5A file: it ends in the middle of the point of its line 210"),
      refused("line 210"), refused("line 210"), refused("line 210"), refused("line 210")}},
    {"cut.mcd", 14, counter_cut_file(150),
     {refused("cut.mcd is no M70 counter file: it ends in the middle of the record of its line "
              "1208"),
      refused("line 1208"), refused("line 1208"), refused("line 1208"), refused("line 1208")}},
    {"cut.dat", 2, "10.0 0.1 29.9\n" + numbered_lines(150, 10, " %d") + " 1",
     {refused("cut.dat is cut: it ends in the middle of its line 17"), refused("line 17"), kMixed,
      refused("line 17"), refused("line 17")}},
    {"cut.gsa", 13,
     "BANK 1 200 20 CONST 1000 5 0 0 STD\n" + numbered_lines(150, 10, " 1%6d") + " 1   1",
     {refused("cut.gsa is cut: it ends in the middle of its line 17"), refused("line 17"),
      refused("line 17"), refused("line 17"), refused("line 17")}},
    {"cut.tvx", 12, fit_result_cut_file(150, 121),
     {refused("cut.tvx is cut: it ends in the middle of its line 128"), refused("line 128"),
      refused("line 128"), refused("line 128"), refused("line 128")}},
    // Format 8: counts that go on along their line, past Max_Points too.
    {"dmc.dat", 8,
     "DMC\n2\n10.0 0.1 29.9\n" + numbered_lines(203, 7, " %d") + numbered_lines(200, 10, " 9"),
     {refused("dmc.dat is no INSTRM=8 file: its line 32 goes on after the last of its 200 counts"),
      refused("line 32 goes on"), refused("line 32 goes on"), refused("line 32 goes on"),
      refused("line 32 goes on")}},
    // Format 4: a last abscissa above 180, past Max_Points too.
    {"high.dat", 4,
     "1\n2\n3\n0 0 100 0 0 0 0 0 0.5\n 200\n" + numbered_lines(200, 10, " 1%8d"),
     {refused("! Erroneous format: THmax > 180.00 !"), refused("THmax > 180.00"),
      refused("THmax > 180.00"), refused("THmax > 180.00"), refused("THmax > 180.00")}},
    // Times of flight in the free format (the tof example without its title line) are times of
    // flight; 2theta in it is 2theta.
    {"tof.dat", 2, "5000 20 9000\n" + numbered_lines(201, 10, " %d"),
     {loads_tof(201), kMixed, loads_tof(201), kMixed, kMixed}},
    {"angles.dat", 2, "20 0.5 120\n" + numbered_lines(201, 10, " %d"),
     {loads(201), loads(201), kMixed, loads_warned(100), loads(201)}},
    // GSAS ALT records of constant bins take their kind by the same rule.
    {"alt.gsa", 13, alt_file(),
     {loads_tof(8), kMixed, loads_tof(8), kMixed, kMixed}},
    // The formats of 2theta only: an abscissa that no 2theta has, past Max_Points too.
    {"tof1.dat", 3, "5000 20 9000\n" + numbered_lines(201, 10, " 1%6d"),
     {refused("tof1.dat is no INSTRM=1 file: its abscissa 5000 is no 2theta"),
      refused("abscissa 5000 is no 2theta"), refused("abscissa 5000 is no 2theta"),
      refused("abscissa 5000 is no 2theta"), refused("abscissa 5000 is no 2theta")}},
    {"tof.uxd", 9,
     "_2THETA=5000\n_STEPSIZE=20\n_STEPCOUNT=201\n_COUNTS\n" + numbered_lines(201, 10, " %d"),
     {refused("tof.uxd is no UXD file: its abscissa 5000 is no 2theta"),
      refused("abscissa 5000"), refused("abscissa 5000"), refused("abscissa 5000"),
      refused("abscissa 5000")}},
    {"tof5.dat", 5,
     "5000 20 5180\n" + numbered_lines(10, 10, "%8d") + numbered_lines(10, 10, "%8d"),
     refused_everywhere("tof5.dat is no INSTRM=4 file: its abscissa 5000 is no 2theta")},
    {"tof6.dat", 6,
     "title\n2\n3\n    10      0.000     0.000    0       0.0       0.0\n5000 20 5180\n" +
         numbered_lines(10, 10, " %d"),
     refused_everywhere("tof6.dat is no INSTRM=5 file: its abscissa 5000 is no 2theta")},
    {"tof8.dat", 8,
     "DMC\n2\n5000 20 5180\n" + numbered_lines(10, 10, " %d") + numbered_lines(10, 10, " %d"),
     refused_everywhere("tof8.dat is no INSTRM=8 file: its abscissa 5000 is no 2theta")},
    {"tof10.dat", 10, "1\n2\n3\n4\n5000 20 5180\n" + numbered_lines(10, 5, "   1.0%10d"),
     refused_everywhere("tof10.dat is no INSTRM=11 file: its abscissa 5000 is no 2theta")},
    {"far.mcd", 14,
     "M70 file\n2\n3\n4\n5\n6\n7\n" +
         ("0 0 200 220 240 260 280 300 320\n" + numbered_lines(70, 10, " %d")) +
         ("0 0 200 220 240 260 280 300 320\n" + numbered_lines(70, 10, " %d")),
     refused_everywhere("far.mcd is no M70 counter file: its abscissa 200 is no 2theta")},
    {"far.k5a", 15,
     "K5A scan\nFILE far.k5a\n3\n4\n5\n6\n7\n8\n9\n500000 0 0 0 100\n500002 0 0 0 101\n",
     refused_everywhere("far.k5a is no K5A file: its abscissa 5000 is no 2theta")},
    {"far.00", 16, t3b_file().replace(t3b_file().find("22000"), 5, "60000"),
     refused_everywhere("far.00 is no T3B/T5B file: its abscissa 380.4")},
    {"far.dat", 7, d2b_file(300, true).replace(34, 8, " 150.000"),
     {refused("far.dat is no INSTRM=6 file: its abscissa 299.45"), refused("299.45"),
      refused("299.45"), refused("299.45"), refused("299.45")}},
};

class WholeFiles : public LoaderTest,
                   public ::testing::WithParamInterface<std::tuple<whole_file, setup>> {
 protected:
  void set_up(setup s) {
    const std::string angles = "10.0 0.5 11.0 Before\n100 400 900\n";
    switch (s) {
      case setup::alone: break;
      case setup::beside_2theta: load_text(angles, 2, "before.dat"); break;
      case setup::beside_tof: load_text("1000 5\n1010 6\n1020 7\n", 1, "before.xy"); break;
      case setup::short_room:
        redimension(75, 100);
        load_text(angles, 2, "before.dat");
        break;
      case setup::after_counters: load(fixture_path("format14.mcd"), 14); break;
    }
    ASSERT_EQ(grv.file_status.read_ok, s == setup::alone ? 0 : 1);
  }
};

TEST_P(WholeFiles, AreTakenOrRefusedByTheirWholeLayout) {
  const auto& [file, s] = GetParam();
  const outcome& expected = file.outcomes[static_cast<std::size_t>(s)];
  set_up(s);
  const int count = grv.pattern_counters.pattern_count;
  const std::string before = dump(1, count);
  const std::string said = load_text(file.text, file.format, file.name);
  if (!expected.refusal.empty()) {
    EXPECT_EQ(grv.file_status.read_ok, 0);
    EXPECT_NE(said.find(expected.refusal), std::string::npos) << said;
    EXPECT_NE(said.find(file.name), std::string::npos) << said;
    // The session as it was.
    std::string kept = before;
    if (const std::size_t ok = kept.find("read_ok 1"); ok != std::string::npos)
      kept.replace(ok, 9, "read_ok 0");
    EXPECT_EQ(dump(1, count), kept);
    return;
  }
  ASSERT_EQ(grv.file_status.read_ok, 1) << said;
  EXPECT_EQ(grv.pattern_counters.pattern_count, count + 1);
  EXPECT_EQ(grv.nombre_de_points[count + 1], expected.points);
  EXPECT_EQ(grv.reflection_state.tof_data, expected.tof ? 1 : 0);
  EXPECT_EQ(said.find("Increase MaxPoints") != std::string::npos, expected.warned) << said;
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormat, WholeFiles,
    ::testing::Combine(::testing::ValuesIn(kWholeFiles), ::testing::ValuesIn(kSetups)),
    [](const ::testing::TestParamInfo<std::tuple<whole_file, setup>>& param) {
      const whole_file& file = std::get<0>(param.param);
      std::string name = std::string(file.name) + "_" + std::to_string(file.format) + "_" +
                         setup_name(std::get<1>(param.param));
      for (char& ch : name)
        if (ch == '.') ch = '_';
      return name;
    });

// Past the room of the slot, the counts of the whole file are read before their standard
// deviations (formats 6 and 8): the slot's first points take their own, not later counts (they
// took the counts from 101 on). And over times of flight kept for the file, an X,Y file whose
// points kept stay within 180 is times of flight when a later one goes above (it was 2theta).
TEST_F(LoaderTest, PointsPastTheRoomStillTellTheLayoutAndTheKind) {
  redimension(15, 100);
  const std::string counts = numbered_lines(200, 10, " %d");
  std::string sigmas;  // 7.00, 8.00, ..., ten a line
  char field[16];
  for (int i = 0; i < 200; ++i) {
    std::snprintf(field, sizeof field, "%8.2f", 7.0 + i);
    sigmas += field + std::string(i % 10 == 9 ? "\n" : "");
  }
  std::string said =
      load_text("title\n2\n3\n   200      0.000     0.000    1       0.0       0.0\n"
                "10.0 0.1 29.9\n" + counts + sigmas, 6, "sigmas6.dat");
  ASSERT_EQ(grv.file_status.read_ok, 1) << said;
  EXPECT_EQ(column(grv.sig, 1, 3), (std::vector<float>{7, 8, 9}));
  said = load_text("DMC\n2\n10.0 0.1 29.9\n" + counts + sigmas, 8, "sigmas8.dat");
  ASSERT_EQ(grv.file_status.read_ok, 1) << said;
  EXPECT_EQ(column(grv.sig, 1, 3), (std::vector<float>{7, 8, 9}));

  shell::reset_plot_state(grv);
  grv.reflection_state.tof_data = 1;  // the kind kept for the file, as Reload keeps it
  std::string xy;
  for (int i = 0; i < 200; ++i) xy += std::to_string(2 * i) + " 5\n";
  load_text(xy, 1, "early.xy");
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.nombre_de_points[1], 100);
  EXPECT_EQ(grv.reflection_state.tof_data, 1);
}

TEST_F(LoaderTest, MissingFileKeepsTheCountsAndNamesTheFile) {
  const std::string said = load("/no/such/folder/X.DAT", 2);
  EXPECT_NE(said.find("! ERROR OPENING THE /no/such/folder/X.DAT FILE !"), std::string::npos);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 0);
  EXPECT_EQ(grv.pattern_counters.files_read, 0);
}

TEST_F(LoaderTest, CancelledKindDialogFailsWithoutMessage) {
  instrm11_answer = -1;
  const std::string said = load(fixture_path("format10.dat"), 10);
  EXPECT_EQ(grv.file_status.read_ok, 0);
  EXPECT_EQ(said.find("Problem"), std::string::npos);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 0);
  // Raw counts: sqrt of the counts as read.
  instrm11_answer = 0;
  load(fixture_path("format10.dat"), 10);
  EXPECT_EQ(column(grv.Y, 1, 3), (std::vector<float>{10, 20, 10}));
}

TEST_F(LoaderTest, CountsBeyondMaxPointsAreCutWithTheWarning) {
  redimension(15, 10);
  const char* warning = "! Increase MaxPoints in \"Graventa.set\" to plot all data points !";
  std::string said = load_text("10.0 1.0 29.0\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n", 2);
  EXPECT_NE(said.find(warning), std::string::npos);
  EXPECT_EQ(grv.nombre_de_points[grv.pattern_counters.pattern_count], 10);
  said = load_text("_STEPCOUNT=12\n_COUNTS\n1 2 3 4 5 6 7 8 9 10 11 12\n", 9, "long.uxd");
  EXPECT_NE(said.find(warning), std::string::npos);
  EXPECT_EQ(grv.nombre_de_points[grv.pattern_counters.pattern_count], 10);
  std::string xy;
  for (int i = 0; i < 12; ++i) xy += std::to_string(10 + i) + " 5\n";
  said = load_text(xy, 1, "long.xy");
  EXPECT_NE(said.find(warning), std::string::npos);
  EXPECT_EQ(grv.nombre_de_points[grv.pattern_counters.pattern_count], 10);
  EXPECT_NE(log().find(" => ! Increase MaxPoints in \"Graventa.set\" to plot all data points !"),
            std::string::npos);
}

TEST_F(LoaderTest, EverySlotTakenRefusesTheLoad) {
  redimension(2, 100);
  load(fixture_path("format02.dat"), 2);
  load(fixture_path("format02.dat"), 2);
  const std::string said = load(fixture_path("format02.dat"), 2);
  EXPECT_NE(said.find("!! Max_Patterns =   2 in Graventa.set !!"), std::string::npos);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 2);
  // A fit result needs five slots.
  shell::reset_plot_state(grv);
  load(fixture_path("format12.tvx"), 12);
  EXPECT_EQ(grv.file_status.read_ok, 0);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 0);
}

TEST_F(LoaderTest, CounterFileEnlargesTheArraysAndFailedOneGivesBackItsSlots) {
  load(fixture_path("format02.dat"), 2);
  load(fixture_path("format14.mcd"), 14);
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.program_paths.Max_Patterns, 75);
  EXPECT_EQ(grv.program_paths.Max_Points, 2500);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 70);
  EXPECT_EQ(grv.Titre_fichier[70], "counter_70");
  EXPECT_EQ(grv.analysis_state.counter_file, 1);
  EXPECT_EQ(grv.plot_options.write_section_legends, 0);
  // Room enough: a broken counter file changes neither the slots nor their count.
  shell::reset_plot_state(grv);
  load(fixture_path("format02.dat"), 2);
  load_text("1\n2\n3\n4\n5\n6\n7\n0 0 5 1 2 3 4 5 6\n1 2 x\n", 14, "bad.mcd");
  EXPECT_EQ(grv.file_status.read_ok, 0);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 1);
  EXPECT_EQ(grv.analysis_state.counter_file, 0);
  EXPECT_EQ(grv.Y(1, 1), 100.0f);
}

TEST_F(LoaderTest, FitResultWithFewerPeaksThanPointsAndPeakLists) {
  load(fixture_path("format12.tvx"), 12);
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.reflection_state.tvx_loaded, 1);
  ASSERT_EQ(grv.fit_peak_intensity.size(), 3u);
  EXPECT_EQ(grv.fit_peak_intensity[2], 800.0f);
  EXPECT_FLOAT_EQ(grv.fit_peak_fwhm[1], 0.1f);
  EXPECT_FLOAT_EQ(grv.fit_peak_eta[2], 0.6f);
}

TEST_F(LoaderTest, GsasKindsAndTimeOfFlight) {
  // Time of flight as the first pattern: the step in microseconds.
  gsas_time_of_flight = true;
  load(fixture_path("format13.gsa"), 13);
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(column(grv.X, 1, 2), (std::vector<float>{1000, 1050}));
  // ESD records, and ALT records of variable bins (RALF), per unit of time.
  shell::reset_plot_state(grv);
  load_text("BANK 1 3 1 CONST 1000 50 0 0 ESD\n     100      10     400       0       9       3\n",
            13, "esd.gsa");
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(column(grv.sig, 1, 3), (std::vector<float>{10, 1, 3}));
  shell::reset_plot_state(grv);
  load_text("BANK 1 3 1 RALF 320000 3200 0 0 ALT\n"
            "  32000010.00001.000  32320020.00002.000  33280040.00004.000\n",
            13, "ralf.gsa");
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.reflection_state.tof_data, 1);
  EXPECT_EQ(column(grv.X, 1, 3), (std::vector<float>{10000, 10100, 10400}));
  // 1000 Y / width of the channel; the last point takes the last width.
  EXPECT_EQ(column(grv.Y, 1, 3), (std::vector<float>{100, 1000.0f * 20 / 300, 1000.0f * 40 / 300}));
}

TEST_F(LoaderTest, BufferFileNamesAreRelativeToTheWorkingFolder) {
  write_text("list.buf", "a.dat 2\n'b c.dat'\n\nc.dat\n");
  grv.program_paths.working_folder = "/data/D/";
  grv.file_names.current_file = scratch.path() + "list.buf";
  read_buffer_file(grv);
  EXPECT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.pattern_counters.files_read, 2);
  EXPECT_EQ(grv.Nom_fichier[1], "/data/D/a.dat");
  EXPECT_EQ(grv.Nom_fichier[2], "/data/D/b c.dat");
  EXPECT_EQ(grv.analysis_state.list_loading, 1);
  EXPECT_EQ(grv.pattern_counters.free_slot, 1);
}

}  // namespace
}  // namespace plotter::files::testing

namespace plotter::files::testing {
namespace {


TEST_F(LoaderTest, ProfileFileTakesFourSlotsAndAFailedOneGivesThemBack) {
  grv.routines.calc_y_extrema_with_margins = [](grv_def&) {};
  load_text(compact_profile_file(), 11, "job.prf");
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 4);
  EXPECT_EQ(grv.reflection_state.prf_loaded, 1);
  EXPECT_EQ(grv.Titre_fichier[1], "Yobs");
  EXPECT_EQ(grv.Titre_fichier[4], "Bragg_position");
  EXPECT_EQ(grv.Format_fichier[3], 11);
  EXPECT_EQ(grv.file_names.prf_file_name, "job.prf");
  // A data file that fails after it gives back its one slot; the profile file's stay.
  load_text("10.0 100\n", 1, "one.dat");
  EXPECT_EQ(grv.pattern_counters.pattern_count, 4);
  EXPECT_EQ(grv.reflection_state.prf_loaded, 1);
  // A cut profile file gives back the four slots it took.
  shell::reset_plot_state(grv);
  std::string cut = compact_profile_file();
  cut.resize(cut.find("  100."));
  load_text(cut, 11, "cut.prf");
  EXPECT_EQ(grv.file_status.read_ok, 0);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 0);
  EXPECT_EQ(grv.reflection_state.prf_loaded, 0);
}

}  // namespace
}  // namespace plotter::files::testing
