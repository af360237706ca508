// The data kind through the commands that load files again or over loaded data: times of flight
// from t = 0 and energies of 5 to 60 keV, which no abscissa tells from 2theta, are taken as such
// in the X data space dialog; Reload data file (610), a buffer file (12), a plot file (13) and a
// second file opened over them (11) keep that kind, so that Q comes from p1 and no wavelength is
// asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/fatal.h"
#include "platform/kit_script.h"
#include "plotter/app/tests/app_testing.h"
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

enum class path { reload, buffer_file, plot_file, second_file };

const char* path_name(path p) {
  switch (p) {
    case path::reload: return "Reload data file";
    case path::buffer_file: return "a buffer file";
    case path::plot_file: return "a plot file";
    case path::second_file: return "a second file opened over the first";
  }
  return "";
}

class DataKindCommands : public ProgramTest {
 protected:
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
// and came from angles; the second file of times of flight from t = 0 was refused ("Constant
// wavelength data can not be midex with time of flight data").
TEST_F(DataKindCommands, ReloadBufferPlotFileAndASecondFileKeepTheKindGiven) {
  start();
  for (const kind_case& k : kKinds)
    for (const path p : {path::reload, path::buffer_file, path::plot_file, path::second_file}) {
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
// times of flight after angles joins the patterns loaded; a GSAS file reloaded and taken as times
// of flight is so, also after the X-space commands took it for angles.
TEST_F(DataKindCommands, AFileWhoseAbscissaeOrReaderSayAnotherKindTakesIt) {
  start();
  const std::string tof = scratch.path() + "tof.xy", angles = scratch.path() + "angles.xy";
  write_text(tof, "1000 5\n2000 6\n3000 7\n");
  write_text(angles, "10 5\n20 6\n30 7\n");
  write_text(scratch.path() + "angles.buf", "angles.xy\n");
  const std::string mixed = "message \"Constant wavelength data can not be midex\" ok";

  answered(11, {kFormatXY, "open \"Select a data file:\" " + tof});
  ASSERT_EQ(shell::raw_data_kind(grv), data_kind::time_of_flight);
  answered(11, {kFormatXY, "open \"Select a data file:\" " + angles, mixed});
  EXPECT_TRUE(grv.last_outcome == shell::command_outcome::refused);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 1);
  answered(12, {"open \"Select a buffer file:\" " + scratch.path() + "angles.buf", kFormatXY});
  EXPECT_EQ(grv.pattern_counters.pattern_count, 1);
  EXPECT_EQ(shell::raw_data_kind(grv), data_kind::constant_wavelength);
  EXPECT_EQ(grv.plot_legends.x_legend, "2 Theta (deg.)");
  answered(11, {kFormatXY, "open \"Select a data file:\" " + tof, mixed});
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

}  // namespace
}  // namespace plotter::app
