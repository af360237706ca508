// The data kind through the commands that load files again or over loaded data: times of flight
// from t = 0 and energies of 5 to 60 keV, which no abscissa tells from 2theta, are taken as such
// in the X data space dialog; Reload data file (610), a buffer file (12), a plot file (13), a
// second file opened over them (11), a user program's result (912) and the result of Fit with
// .PIK (611) keep that kind, so that Q comes from p1 and no wavelength is asked for. A first
// abscissa above 180 is a time of flight whatever came before, in a fit result too, and a file of
// another kind does not join the patterns loaded. A wavelength or p1 stays with its data: a fit of
// the pattern shown keeps it, and any other data put in its place come without it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "platform/fatal.h"
#include "platform/kit_script.h"
#include "platform/testing.h"
#include "plotter/app/tests/app_testing.h"
#include "plotter/app/tests/kept_state.h"
#include "plotter/shell/pattern_coefficients.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;
using shell::data_kind;

constexpr const char* kFormatXY = "dialog \"Format of the data file\" ok check 3=1";

struct kind_case {
  const char* name;
  data_kind kind;
  const char* dialog_button;  // of "Select the X data space:"
  const char* legend;
  const char *first, *second;  // two files of that kind
  float p1;
  float abscissa;  // the second point's raw abscissa, in both files
};

const kind_case kKinds[] = {
    {"times of flight from t = 0", data_kind::time_of_flight, "check 2=1", "t.o.f. (microsec.)",
     "0 50\n1000 60\n2000 70\n3000 65\n", "0 20\n1000 30\n2000 25\n3000 35\n", 5000, 1000},
    {"energies of 5 to 60 keV", data_kind::energy, "check 3=1", "Energy (Kev)",
     "5 100\n20 200\n40 150\n60 120\n", "5 80\n20 90\n40 70\n60 60\n", 60, 20},
};

// Q of a raw abscissa with p1: 2 pi p1 / t for a time of flight, 2 pi E / p1 for an energy.
double q_of(const kind_case& k, double x) {
  return k.kind == data_kind::time_of_flight ? 2 * M_PI * k.p1 / x : 2 * M_PI * x / k.p1;
}

enum class path { reload, buffer_file, plot_file, second_file, user_program };

const char* path_name(path p) {
  switch (p) {
    case path::reload: return "Reload data file";
    case path::buffer_file: return "a buffer file";
    case path::plot_file: return "a plot file";
    case path::second_file: return "a second file opened over the first";
    case path::user_program: return "a user program's result";
  }
  return "";
}

class DataKindCommands : public ProgramTest {
 protected:
  // The first user program (912): T_FENIX, found on PATH, which gives `result` as its result file
  // of X,Y data (format 1).
  void define_exchange_program(const std::string& result) {
    const std::string bin = scratch.path() + "bin/";
    std::filesystem::create_directories(bin);
    write_text(bin + "T_FENIX", "#!/bin/sh\nprintf '%s\\n1\\n' '" + result + "' > '" + folder +
                                    "sum_dat.tmp'\n");
    std::filesystem::permissions(bin + "T_FENIX", std::filesystem::perms::owner_all);
    platform::set_environment("PATH", bin + ":" + environment_.value("PATH"));
    grv.user_progr[1] = "T_FENIX";
    grv.version[1 + shell::kUserProgramSlotOffset] = "Windows version";
    grv.nb_dos_arg[1 + shell::kUserProgramSlotOffset] = 0;
    grv.veltrane_progr[1] = 0;
  }

  // Q (52) asks for p1 once for each of `answers` patterns, and for no wavelength (a question
  // that is not the one scripted stops the test), and the kind's relation with p1 gives
  // `expected` for the raw abscissa `raw` of slot 1; the raw space (51) gives `raw` back.
  void expect_q_from_p1(float p1, int answers, float raw, double expected) {
    expect_q("dialog \"Enter p1 coefficient\" ok edit 2=" + std::to_string(static_cast<int>(p1)),
             answers, raw, expected);
  }
  // The same with the question answered by `answer` (none asked for when `answers` is 0: one
  // left unanswered is cancelled, and the X space stays).
  void expect_q(const std::string& answer, int answers, float raw, double expected) {
    int point = 0;
    for (int i = 1; i <= grv.nombre_de_points[1] && point == 0; ++i)
      if (grv.X(i, 1) == raw) point = i;
    ASSERT_NE(point, 0) << "no raw abscissa " << raw << " in slot 1";
    for (int k = 0; k < answers; ++k) platform::queue_script_line(answer);
    try {
      command(52);
    } catch (const platform::FatalStop& stop) {
      platform::kit_script().reset();
      FAIL() << stop.what();
    }
    EXPECT_EQ(platform::pending_script_entries(), 0u);
    ASSERT_EQ(grv.pattern_counters.x_space, 2);
    EXPECT_NEAR(grv.X(point, 1), expected, 1e-6 * expected);
    answered(51, {});
    EXPECT_EQ(grv.pattern_counters.x_space, 1);
    EXPECT_NEAR(grv.X(point, 1), raw, 1e-6 * raw);
  }

  platform::testing::SavedEnvironment environment_{"PATH"};

  // A profile-fit input file of one job on the two peaks (two_peak_pattern_text), their
  // abscissae `factor` times those of the degrees: 200 makes them times of flight.
  static std::string pik_job(double factor) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Two peaks\n"
                  "  %.1f  %.1f  2  2  20  0  10  2  0  0  80.  1\n"
                  "1.540598 1.54439\n"
                  "0 0\n0 0\n0 0\n0 0\n0 0\n%.4f 0\n0 0\n0 0\n0 0\n"
                  "%.1f 100 1\n%.1f 100 1\n"
                  "%.2f %.0f 0.0 0.35 1 1 0 0\n%.2f %.0f 0.0 0.5 1 1 0 0\n",
                  29 * factor, 32 * factor, 0.04 * factor * factor, 29 * factor, 32 * factor,
                  30.01 * factor, 420 * factor, 30.76 * factor, 950 * factor);
    return std::string(text);
  }
  // Fit with .PIK (611) of the job of that factor on the data file: its result is loaded. The
  // job's file stands in `job_folder` (the scratch folder when empty), which its file dialog
  // makes the current folder.
  void fit_with_pik(double factor, const std::string& data, const std::string& job_folder = "") {
    const std::string job = (job_folder.empty() ? scratch.path() : job_folder) + "job.pik";
    write_text(job, pik_job(factor));
    answered(611, {"open \"Select Profile fitting input file\" " + job,
                   "open \"Select a data file:\" " + data});
    EXPECT_TRUE(grv.last_outcome == shell::command_outcome::done);
    ASSERT_EQ(grv.reflection_state.tvx_loaded, 1);
    ASSERT_EQ(grv.pattern_counters.pattern_count, 5);
  }

  // The first file opened and its kind given; then the path; then the kind, the legend, and Q from
  // p1 (asked once for each pattern: a question for a wavelength is not the one scripted).
  void run_case(const kind_case& k, path p) {
    const std::string first = scratch.path() + "first.xy", second = scratch.path() + "second.xy";
    write_text(first, k.first);
    write_text(second, k.second);
    shell::reset_session(grv);
    answered(11, {kFormatXY, "open \"Select a data file:\" " + first});
    ASSERT_EQ(grv.pattern_counters.pattern_count, 1);
    answered(51, {std::string("dialog \"Select the X data space:\" ok ") + k.dialog_button});
    ASSERT_EQ(shell::raw_data_kind(grv), k.kind);

    int patterns = 1;
    switch (p) {
      case path::reload:
        answered(610, {});
        break;
      case path::buffer_file:
        write_text(scratch.path() + "both.buf", "first.xy\nsecond.xy\n");
        answered(12, {"open \"Select a buffer file:\" " + scratch.path() + "both.buf", kFormatXY});
        patterns = 2;
        break;
      case path::plot_file:
        answered(111, {"save \"Select a file name to save the plot:\" " + scratch.path() +
                       "kind.grv"});
        shell::reset_session(grv);
        answered(13, {"open \"Select a template file:\" " + scratch.path() + "kind.grv"});
        break;
      case path::second_file:
        answered(11, {kFormatXY, "open \"Select a data file:\" " + second});
        patterns = 2;
        break;
      case path::user_program:
        define_exchange_program(second);
        answered(912, {});
        break;
    }
    EXPECT_TRUE(grv.last_outcome == shell::command_outcome::done) << "the command did not end done";
    ASSERT_EQ(grv.pattern_counters.pattern_count, patterns);
    EXPECT_EQ(shell::raw_data_kind(grv), k.kind);
    EXPECT_EQ(grv.plot_legends.x_legend, k.legend);

    const std::string p1 =
        "dialog \"Enter p1 coefficient\" ok edit 2=" + std::to_string(static_cast<int>(k.p1));
    try {
      if (patterns == 1)
        answered(52, {p1});
      else
        answered(52, {p1, p1});
    } catch (const platform::FatalStop& stop) {
      platform::kit_script().reset();
      FAIL() << stop.what();
    }
    EXPECT_EQ(grv.pattern_counters.x_space, 2);
    for (int j = 1; j <= patterns; ++j)
      EXPECT_NEAR(grv.X(2, j), q_of(k, k.abscissa), 1e-4) << "slot " << j;
    answered(51, {});
    EXPECT_EQ(grv.pattern_counters.x_space, 1);
    EXPECT_NEAR(grv.X(2, 1), k.abscissa, 1e-3);
  }
};

// Before, each path but the plot file took the patterns as 2theta: Q then asked for a wavelength
// and came from angles; the second file of times of flight from t = 0 was refused as constant
// wavelength data beside times of flight. A user program's result was loaded as 2theta until
// lately.
TEST_F(DataKindCommands, ReloadBufferPlotFileAndASecondFileKeepTheKindGiven) {
  start();
  for (const kind_case& k : kKinds)
    for (const path p : {path::reload, path::buffer_file, path::plot_file, path::second_file,
                         path::user_program}) {
      SCOPED_TRACE(std::string(k.name) + ", " + path_name(p));
      run_case(k, p);
    }
}

// The columns of a file of energies (4 to 60 keV), read again (610) or listed alone in a buffer
// file (12), stay energies: the columns take the slots from the first as after a reset, and
// with nothing loaded the kind kept is theirs. They came back as 2theta.
TEST_F(DataKindCommands, TheColumnsOfAFileReloadedOrInABufferFileKeepTheirKind) {
  start();
  write_text(scratch.path() + "columns.xy", "4 10 20 30\n20 11 21 31\n40 12 22 32\n60 13 23 33\n");
  write_text(scratch.path() + "columns.buf", "columns.xy\n");
  const std::string columns = "dialog \"Select columns to plot -\" ok";
  answered(11, {kFormatXY, "open \"Select a data file:\" " + scratch.path() + "columns.xy", columns});
  ASSERT_EQ(grv.pattern_counters.pattern_count, 3);
  answered(51, {"dialog \"Select the X data space:\" ok check 3=1"});
  for (const int command : {610, 12}) {
    SCOPED_TRACE(command);
    if (command == 610)
      answered(610, {columns});
    else
      answered(12, {"open \"Select a buffer file:\" " + scratch.path() + "columns.buf", kFormatXY,
                    columns});
    EXPECT_EQ(grv.pattern_counters.pattern_count, 3);
    EXPECT_EQ(shell::raw_data_kind(grv), data_kind::energy);
    EXPECT_EQ(grv.plot_legends.x_legend, "Energy (Kev)");
  }
}

// The kind kept for a file is the kind of its patterns only where its abscissae or its reader's
// question do not say otherwise: angles in a buffer file after times of flight (which their
// first abscissa showed) come as angles, and neither file of angles after times of flight nor
// times of flight after angles joins the patterns loaded (the refusal names the file, or the
// format of 2theta only chosen, and both kinds: it said "Constant wavelength data can not be
// midex with time of flight data" either way); a GSAS file reloaded and taken as times of flight
// is so, also after the X-space commands took it for angles.
TEST_F(DataKindCommands, AFileWhoseAbscissaeOrReaderSayAnotherKindTakesIt) {
  start();
  const std::string tof = scratch.path() + "tof.xy", angles = scratch.path() + "angles.xy";
  write_text(tof, "1000 5\n2000 6\n3000 7\n");
  write_text(angles, "10 5\n20 6\n30 7\n");
  write_text(scratch.path() + "angles.buf", "angles.xy\n");

  answered(11, {kFormatXY, "open \"Select a data file:\" " + tof});
  ASSERT_EQ(shell::raw_data_kind(grv), data_kind::time_of_flight);
  // A format of 2theta only is refused before its file is chosen, and the format asked again.
  answered(11, {"dialog \"Format of the data file\" ok check 11=1",
                "message \"! A file of format 9 (INSTRM=9: RX (Socabim)) is constant wavelength "
                "data: it can not be mixed with time of flight data !\" ok",
                "dialog \"Format of the data file\" cancel"});
  EXPECT_EQ(grv.pattern_counters.pattern_count, 1);
  answered(11, {kFormatXY, "open \"Select a data file:\" " + angles,
                "message \"! angles.xy is constant wavelength data: it can not be mixed with "
                "time of flight data !\" ok"});
  EXPECT_TRUE(grv.last_outcome == shell::command_outcome::refused);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 1);
  answered(12, {"open \"Select a buffer file:\" " + scratch.path() + "angles.buf", kFormatXY});
  EXPECT_EQ(grv.pattern_counters.pattern_count, 1);
  EXPECT_EQ(shell::raw_data_kind(grv), data_kind::constant_wavelength);
  EXPECT_EQ(grv.plot_legends.x_legend, "2 Theta (deg.)");
  answered(11, {kFormatXY, "open \"Select a data file:\" " + tof,
                "message \"! tof.xy is time of flight data: it can not be mixed with constant "
                "wavelength data !\" ok"});
  EXPECT_TRUE(grv.last_outcome == shell::command_outcome::refused);

  const std::string gsas = std::string(SUITE_SOURCE_DIR) + "/plotter/files/tests/fixtures/format13.gsa";
  shell::reset_session(grv);
  answered(11, {"dialog \"Format of the data file\" ok check 15=1",
                "open \"Select a data file:\" " + gsas, "dialog \"Type of GSAS data\" ok"});
  answered(52, {"dialog \"Enter wavelength\" ok edit 2=1.5406"});
  answered(51, {});
  ASSERT_EQ(grv.reflection_state.cw_data, 1) << "the X-space commands took the data for angles";
  answered(610, {"dialog \"Type of GSAS data\" ok check 2=1"});
  EXPECT_EQ(shell::raw_data_kind(grv), data_kind::time_of_flight);
  EXPECT_EQ(grv.plot_legends.x_legend, "t.o.f. (microsec.)");
}

// The free format (2) takes its kind by the one rule, as X,Y data do: the tof example's data
// without their title line (5,000 to 40,000 microseconds) come on the t.o.f. axis and Q asks for
// p1 (2 pi 12000 / 10000 at 10000); a second such file joins them, where the format dialog refused
// format 2 over times of flight; beside 2theta (the rutile example's data without their title
// line) they are refused, and the session stays as it was. Before they came as 2theta of 5,000 to
// 40,000 degrees, Q asked for a wavelength, and they joined the 2theta pattern.
TEST_F(DataKindCommands, TheFreeFormatTakesItsKindByTheOneRule) {
  start();
  const auto without_title = [&](const std::string& job) {
    const std::string text =
        read_text(std::string(SUITE_SOURCE_DIR) + "/examples/" + job + "/" + job + ".dat");
    const std::string path = scratch.path() + job + "_plot.dat";
    write_text(path, text.substr(text.find('\n') + 1));
    return path;
  };
  const std::string tof = without_title("tof"), rutile = without_title("rutile");
  const std::string format2 = "dialog \"Format of the data file\" ok check 4=1";
  answered(11, {format2, "open \"Select a data file:\" " + tof});
  ASSERT_EQ(shell::raw_data_kind(grv), data_kind::time_of_flight);
  EXPECT_EQ(grv.plot_legends.x_legend, "t.o.f. (microsec.)");
  expect_q_from_p1(12000, 1, 10000, 2 * M_PI * 12000 / 10000);
  answered(11, {format2, "open \"Select a data file:\" " + tof});
  EXPECT_TRUE(grv.last_outcome == shell::command_outcome::done);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 2);

  shell::reset_session(grv);
  answered(11, {format2, "open \"Select a data file:\" " + rutile});
  ASSERT_EQ(shell::raw_data_kind(grv), data_kind::constant_wavelength);
  const kept_state before = kept_state_of(grv);
  for (const std::string& line :
       {format2, "open \"Select a data file:\" " + tof,
        std::string("message \"! tof_plot.dat is time of flight data: it can not be mixed with "
                    "constant wavelength data !\" ok")})
    platform::queue_script_line(line);
  command(11);
  EXPECT_EQ(platform::pending_script_entries(), 0u) << "the file was not refused";
  platform::kit_script().reset();
  EXPECT_TRUE(grv.last_outcome == shell::command_outcome::refused);
  const kept_state after = kept_state_of(grv);
  EXPECT_EQ(before, after) << difference(before, after);
}

// Times of flight of 1000 to 9000 microseconds over energies of 5 to 60 keV (the kind given in the
// X data space dialog): listed in a buffer file they come as times of flight, on the t.o.f. axis,
// and Q at 2000 with p1 5000 is 2 pi 5000 / 2000 = 5 pi = 15.70796, not the energy relation's
// 2 pi 2000 / 5000 = 2.51327; opened into the next slot they do not join the energies, the
// refusal naming the file and both kinds, and the session stays as it was. So for GSAS bins of
// times of flight (ALT, RALF, from 10000) over energies or over 2theta. Before, the buffer file's
// file came as energies and the others joined.
TEST_F(DataKindCommands, AFirstAbscissaAbove180IsATimeOfFlightWhateverCameBefore) {
  start();
  const std::string energies = scratch.path() + "energies.xy", angles = scratch.path() + "angles.xy";
  write_text(energies, kKinds[1].first);
  write_text(angles, "10 5\n20 6\n30 7\n");
  write_text(scratch.path() + "tof.xy", "1000 5\n2000 6\n3000 7\n5000 8\n9000 9\n");
  write_text(scratch.path() + "tof.buf", "tof.xy\n");
  write_text(scratch.path() + "ralf.gsa",
             "BANK 1 3 1 RALF 320000 3200 0 0 ALT\n"
             "  320000   90.0000.0100  323200  100.0000.0100  326400  110.0000.0100\n");
  // The refusal names the file and both kinds.
  const auto mixed = [](const char* file, const char* loaded) {
    return std::string("message \"! ") + file +
           " is time of flight data: it can not be mixed with " + loaded + " data !\" ok";
  };

  const auto open_energies = [&] {
    shell::reset_session(grv);
    answered(11, {kFormatXY, "open \"Select a data file:\" " + energies});
    answered(51, {"dialog \"Select the X data space:\" ok check 3=1"});
    ASSERT_EQ(shell::raw_data_kind(grv), data_kind::energy);
  };
  open_energies();
  answered(12, {"open \"Select a buffer file:\" " + scratch.path() + "tof.buf", kFormatXY});
  EXPECT_TRUE(grv.last_outcome == shell::command_outcome::done);
  EXPECT_EQ(shell::raw_data_kind(grv), data_kind::time_of_flight);
  EXPECT_EQ(grv.plot_legends.x_legend, "t.o.f. (microsec.)");
  expect_q_from_p1(5000, 1, 2000, 15.70796);

  struct joining {
    const char* name;
    std::string loaded;  // opens the patterns loaded
    std::vector<std::string> answers;  // of Open data file
  };
  const joining joinings[] = {
      {"X,Y times of flight over energies", "energies",
       {kFormatXY, "open \"Select a data file:\" " + scratch.path() + "tof.xy",
        mixed("tof.xy", "energy")}},
      {"GSAS times of flight over energies", "energies",
       {"dialog \"Format of the data file\" ok check 15=1",
        "open \"Select a data file:\" " + scratch.path() + "ralf.gsa",
        mixed("ralf.gsa", "energy")}},
      {"GSAS times of flight over 2theta", "angles",
       {"dialog \"Format of the data file\" ok check 15=1",
        "open \"Select a data file:\" " + scratch.path() + "ralf.gsa",
        mixed("ralf.gsa", "constant wavelength")}},
  };
  for (const joining& j : joinings) {
    SCOPED_TRACE(j.name);
    if (std::string(j.loaded) == "energies") {
      open_energies();
    } else {
      shell::reset_session(grv);
      answered(11, {kFormatXY, "open \"Select a data file:\" " + angles});
    }
    const kept_state before = kept_state_of(grv);
    for (const std::string& line : j.answers) platform::queue_script_line(line);
    command(11);
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "the file was not refused";
    platform::kit_script().reset();  // the next row starts afresh
    EXPECT_TRUE(grv.last_outcome == shell::command_outcome::refused);
    const kept_state after = kept_state_of(grv);
    EXPECT_EQ(before, after) << difference(before, after);
  }
}

// A fit result gives times of flight as the data it fitted: one of times of flight (5800 to 6400)
// opened as format 12, and the result of Fit with .PIK of those data, are on the t.o.f. axis and Q
// asks for p1 (2 pi 5000 / 6000 = 5.235988 at 6000); the result of Fit with .PIK of energies
// (the kind given) stays energies (2 pi 30 / 60 = pi at 30). Before, each came back as 2theta,
// and Q asked for a wavelength.
TEST_F(DataKindCommands, AFitResultKeepsTheKindOfTheDataFitted) {
  start();
  const std::string pattern = scratch.path() + "pattern.xy";

  {
    SCOPED_TRACE("a fit result of times of flight opened as format 12");
    write_text(scratch.path() + "tof.tvx",
               " Fit of one peak\n => Data file name: tof.xy\n => Instrm        :   10\n"
               " => Lambda(1&2)   :  1.54056  1.54439\n => Numb.of.points:        3\n"
               " => Numb.of.peaks :        1\n"
               "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg Posr  Intensity   FWHM    Eta\n"
               " 5800.0000    100.00     98.00      2.00     10.00 6000.0000  1     500.00 40.0000  0.5000\n"
               " 6000.0000    300.00    290.00     10.00     10.00\n"
               " 6400.0000    150.00    155.00     -5.00     10.00\n");
    answered(11, {"dialog \"Format of the data file\" ok check 14=1",
                  "open \"Select a data file:\" " + scratch.path() + "tof.tvx"});
    ASSERT_EQ(grv.reflection_state.tvx_loaded, 1);
    EXPECT_EQ(shell::raw_data_kind(grv), data_kind::time_of_flight);
    EXPECT_EQ(grv.plot_legends.x_legend, "t.o.f. (microsec.)");
    expect_q_from_p1(5000, 1, 6000, 5.235988);
  }
  {
    SCOPED_TRACE("Fit with .PIK of times of flight");
    shell::reset_session(grv);
    load_two_peak_pattern(grv, pattern, 200);
    ASSERT_EQ(shell::raw_data_kind(grv), data_kind::time_of_flight);
    fit_with_pik(200, pattern);
    EXPECT_EQ(shell::raw_data_kind(grv), data_kind::time_of_flight);
    EXPECT_EQ(grv.plot_legends.x_legend, "t.o.f. (microsec.)");
    expect_q_from_p1(5000, 1, 6000, 5.235988);
  }
  {
    SCOPED_TRACE("Fit with .PIK of energies");
    shell::reset_session(grv);
    load_two_peak_pattern(grv, pattern);
    answered(51, {"dialog \"Select the X data space:\" ok check 3=1"});
    fit_with_pik(1, pattern);
    EXPECT_EQ(shell::raw_data_kind(grv), data_kind::energy);
    EXPECT_EQ(grv.plot_legends.x_legend, "Energy (Kev)");
    expect_q_from_p1(60, 1, 30, M_PI);
  }
}

// A file that gives its own kind takes it in place of the kind kept: a profile file of 2theta
// listed in a buffer file over times of flight is 2theta only, on the 2theta axis. Before, the
// kind kept stayed beside its own: the axis said t.o.f. where the conversions took 2theta.
TEST_F(DataKindCommands, AProfileFileInABufferFileTakesItsOwnKind) {
  start();
  write_text(scratch.path() + "tof.xy", "1000 5\n2000 6\n3000 7\n");
  answered(11, {kFormatXY, "open \"Select a data file:\" " + scratch.path() + "tof.xy"});
  ASSERT_EQ(shell::raw_data_kind(grv), data_kind::time_of_flight);
  // A compact profile file (line 2 "3111") of 2theta: 5 points from 20 to 22 degrees, one
  // reflection at 21 of the wavelength 1.54056.
  using common::fmt;
  write_text(scratch.path() + "angles.prf",
             " A profile file\n3111   1.0000   0.0500\n" +
                 fmt("(2F8.3,F8.5,2I8)", 22.0, 20.0, 0.5, 1, 0) + "\n" +
                 fmt("(I3,I7,5F10.5)", 1, 5, 1.54056, 1.54056, 0.0, 0.0, 0.0) + "\n" +
                 fmt("(8I5,8I3)", 1, 0) + "\n" +
                 fmt("(8(F7.0,1X))", std::vector<float>{100, 200, 900, 200, 100}) + "\n" +
                 fmt("(8(F7.0,1X))", std::vector<float>{98, 205, 880, 195, 102}) + "\n" +
                 fmt("(8I10)", 9 * (1 << 24) + 129 * 65536 + 129 * 256 + 128) + "\n" +
                 fmt("(10F8.3)", 21.0) + "\n" + fmt("(I8)", 0) + "\n");
  write_text(scratch.path() + "prf.buf", "angles.prf\n");
  answered(12, {"open \"Select a buffer file:\" " + scratch.path() + "prf.buf",
                "dialog \"Format of the data file\" ok check 13=1"});
  ASSERT_EQ(grv.reflection_state.prf_loaded, 1);
  EXPECT_EQ(shell::raw_data_kind(grv), data_kind::constant_wavelength);
  EXPECT_EQ(grv.plot_legends.x_legend, "2 Theta (deg.)");
}

// ---- A wavelength or p1 stays with its data

class CoefficientsStayWithTheirData;

// A command that puts other data in a pattern's place, over a pattern given its wavelength or p1:
// whether the next X space keeps that value or asks for the data's own.
struct replacement {
  const char* name;
  void (*given)(CoefficientsStayWithTheirData& t);    // the pattern and its coefficient
  void (*replace)(CoefficientsStayWithTheirData& t);  // the command
  bool keeps;
  data_kind kind;  // of the data after the command
  float raw;       // a raw abscissa of slot 1 then
};
void PrintTo(const replacement& r, std::ostream* os) { *os << r.name; }

class CoefficientsStayWithTheirData : public DataKindCommands,
                                      public ::testing::WithParamInterface<replacement> {
 public:
  using DataKindCommands::answered;
  using DataKindCommands::define_exchange_program;
  using DataKindCommands::fit_with_pik;
  using DataKindCommands::grv;

  std::string path(const std::string& name) { return scratch.path() + name; }

  // The two peaks in times of flight (5510 to 6080 microseconds, 5700 among them), twice with
  // other counts, and in degrees, which are 2theta or, in the X data space dialog, energies.
  void write_files() {
    write_text(path("tof.xy"), two_peak_pattern_text(190));
    write_text(path("other_tof.xy"), two_peak_pattern_text(190, 2));
    write_text(path("degrees.xy"), two_peak_pattern_text());
    write_text(path("other_degrees.xy"), two_peak_pattern_text(1, 2));
  }
  // The file opened alone (format 1), taken in the kind of the X data space dialog's button
  // (none: by its abscissae), and given `answer` by the question of Q, back in the raw space.
  // `where` names the file's folder as the file dialog gives it (the whole path when empty).
  void given(const std::string& name, const std::string& kind_button, const std::string& answer,
             const std::string& where = "") {
    shell::reset_session(grv);
    const std::string chosen = where.empty() ? path(name) : where + name;
    answered(11, {kFormatXY, "open \"Select a data file:\" " + chosen});
    if (!kind_button.empty())
      answered(51, {"dialog \"Select the X data space:\" ok " + kind_button});
    answered(52, {answer});
    answered(51, {});
  }
  // The automatic peak search, then the fit of its peaks (69).
  void search_fit() {
    search_two_peaks();
    answered(69, {"dialog \"Select your diffractometer\" ok check 3=1"});
    ASSERT_EQ(grv.reflection_state.tvx_loaded, 1);
  }
};

constexpr const char* kP1 = "dialog \"Enter p1 coefficient\" ok edit 2=";
constexpr const char* kWavelength = "dialog \"Enter wavelength\" ok edit 2=";

void tof_given_5000(CoefficientsStayWithTheirData& t) {
  t.given("tof.xy", "", std::string(kP1) + "5000");
}
// The same file named from the current folder, the scratch folder.
void tof_given_5000_as_dot_slash(CoefficientsStayWithTheirData& t) {
  t.given("tof.xy", "", std::string(kP1) + "5000", "./");
}
void energies_given_71_13(CoefficientsStayWithTheirData& t) {
  t.given("degrees.xy", "check 3=1", std::string(kP1) + "71.13");
}
void angles_given_1_2(CoefficientsStayWithTheirData& t) {
  t.given("degrees.xy", "", std::string(kWavelength) + "1.2");
}

// Q of a raw abscissa x with the coefficient c: 2 pi c / t, 2 pi E / c, 4 pi sin(theta) / lambda.
double q_of(data_kind kind, double x, double c) {
  switch (kind) {
    case data_kind::time_of_flight: return 2 * M_PI * c / x;
    case data_kind::energy: return 2 * M_PI * x / c;
    default: return 4 * M_PI * std::sin(x * M_PI / 360) / c;
  }
}

using Stay = CoefficientsStayWithTheirData;
constexpr data_kind kTof = data_kind::time_of_flight;
constexpr data_kind k2theta = data_kind::constant_wavelength;

const replacement kReplacements[] = {
    // Fit with .PIK (611). Of the file shown it keeps its p1, also when the pattern shown is the
    // fit result of that file. Of another file of times of flight it took 5000 unasked, of
    // another file of 2theta the wavelength 1.2, and of times of flight over energies given 71.13
    // it took that p1 into the t.o.f. relation: Q was 2 pi 71.13 / 5700 = 0.07841 at 5700.
    {"Fit with PIK of the file shown", tof_given_5000,
     [](Stay& t) { t.fit_with_pik(190, t.path("tof.xy")); }, true, kTof, 5700},
    {"Fit with PIK of the data of the fit result shown", tof_given_5000,
     [](Stay& t) {
       t.fit_with_pik(190, t.path("tof.xy"));
       t.fit_with_pik(190, t.path("tof.xy"));
     },
     true, kTof, 5700},
    // The file shown is known by what it is, not by how its name is spelt: chosen as ./tof.xy,
    // by its whole path or through a link, it is the same file and keeps its p1; they used to
    // ask for it again. A file of the same spelling in another folder, once a file dialog has
    // changed the current folder, is another file: it used to take the p1 unasked.
    {"Fit with PIK of the file shown chosen as dot slash", tof_given_5000,
     [](Stay& t) { t.fit_with_pik(190, "./tof.xy"); }, true, kTof, 5700},
    {"Fit with PIK of the file shown by dot slash chosen by its whole path",
     tof_given_5000_as_dot_slash, [](Stay& t) { t.fit_with_pik(190, t.path("tof.xy")); }, true,
     kTof, 5700},
    {"Fit with PIK of the file shown chosen through a link", tof_given_5000,
     [](Stay& t) {
       std::filesystem::create_symlink(t.path("tof.xy"), t.path("link.xy"));
       t.fit_with_pik(190, t.path("link.xy"));
     },
     true, kTof, 5700},
    {"Fit with PIK of another file of the same name after a change of folder",
     tof_given_5000_as_dot_slash,
     [](Stay& t) {
       std::filesystem::create_directory(t.path("other"));
       std::filesystem::copy_file(t.path("other_tof.xy"), t.path("other/tof.xy"));
       t.fit_with_pik(190, "./tof.xy", t.path("other/"));
     },
     false, kTof, 5700},
    {"Fit with PIK of another file of times of flight", tof_given_5000,
     [](Stay& t) { t.fit_with_pik(190, t.path("other_tof.xy")); }, false, kTof, 5700},
    {"Fit with PIK of another file of 2theta", angles_given_1_2,
     [](Stay& t) { t.fit_with_pik(1, t.path("other_degrees.xy")); }, false, k2theta, 30},
    {"Fit with PIK of times of flight over energies", energies_given_71_13,
     [](Stay& t) { t.fit_with_pik(190, t.path("tof.xy")); }, false, kTof, 5700},
    // The fit of a peak search (69) fits the pattern shown: it keeps its p1. The same data read
    // again in another kind keep none: abscissae above 180 taken for energies are times of
    // flight by the rule of every load (no command gives that kind to such abscissae now; it
    // took 71.13 into the t.o.f. relation).
    {"a search fit of the pattern shown", tof_given_5000, [](Stay& t) { t.search_fit(); }, true,
     kTof, 5700},
    {"a search fit of the data read again in another kind",
     [](Stay& t) {
       shell::reset_session(t.grv);
       t.answered(11, {kFormatXY, "open \"Select a data file:\" " + t.path("tof.xy")});
       shell::set_data_kind(t.grv, data_kind::energy);
       t.answered(52, {std::string(kP1) + "71.13"});
       t.answered(51, {});
     },
     [](Stay& t) { t.search_fit(); }, false, kTof, 5700},
    // A user program's result (912) and Reload data file (610) are files opened: whatever file,
    // they take no coefficient of the pattern that stood in their place.
    {"a user program's result of the file shown", tof_given_5000,
     [](Stay& t) {
       t.define_exchange_program(t.path("tof.xy"));
       t.answered(912, {});
     },
     false, kTof, 5700},
    {"a user program's result of another file", tof_given_5000,
     [](Stay& t) {
       t.define_exchange_program(t.path("other_tof.xy"));
       t.answered(912, {});
     },
     false, kTof, 5700},
    {"a user program's result of times of flight over energies", energies_given_71_13,
     [](Stay& t) {
       t.define_exchange_program(t.path("tof.xy"));
       t.answered(912, {});
     },
     false, kTof, 5700},
    {"Reload of the file shown", tof_given_5000, [](Stay& t) { t.answered(610, {}); }, false,
     kTof, 5700},
    {"Reload of the data file of the fit result shown", tof_given_5000,
     [](Stay& t) {
       t.fit_with_pik(190, t.path("tof.xy"));
       t.answered(610, {});
     },
     false, kTof, 5700},
    {"Reload of a GSAS file as times of flight after 2theta",
     [](Stay& t) {
       shell::reset_session(t.grv);
       t.answered(11, {"dialog \"Format of the data file\" ok check 15=1",
                       "open \"Select a data file:\" " + std::string(SUITE_SOURCE_DIR) +
                           "/plotter/files/tests/fixtures/format13.gsa",
                       "dialog \"Type of GSAS data\" ok"});
       t.answered(52, {std::string(kWavelength) + "1.2"});
       t.answered(51, {});
     },
     [](Stay& t) { t.answered(610, {"dialog \"Type of GSAS data\" ok check 2=1"}); }, false,
     kTof, 1050},
};

// The next Q after the command: with the value kept, it asks nothing; else it asks for the data's
// own (answered p1 4000 or the wavelength 1.5406), and the data's kind converts with that.
TEST_P(CoefficientsStayWithTheirData, OrTheNextXSpaceAsks) {
  start();
  write_files();
  const replacement& r = GetParam();
  r.given(*this);
  const shell::coefficient before = shell::coefficient_of_kind(shell::raw_data_kind(grv));
  const float kept = shell::coefficient_of(grv, before, 1);
  ASSERT_TRUE(shell::known_coefficient(before, kept));
  r.replace(*this);
  const data_kind kind = shell::raw_data_kind(grv);
  EXPECT_EQ(kind, r.kind);
  const bool p1 = shell::coefficient_of_kind(kind) == shell::coefficient::p1;
  const double answer = p1 ? 4000 : 1.5406;
  expect_q(std::string(p1 ? kP1 : kWavelength) + (p1 ? "4000" : "1.5406"), r.keeps ? 0 : 1, r.raw,
           q_of(kind, r.raw, r.keeps ? kept : answer));
}

std::string replacement_name(const ::testing::TestParamInfo<replacement>& row) {
  return test_name_of(row.param.name);
}

INSTANTIATE_TEST_SUITE_P(Paths, CoefficientsStayWithTheirData, ::testing::ValuesIn(kReplacements),
                         replacement_name);

}  // namespace
}  // namespace plotter::app
