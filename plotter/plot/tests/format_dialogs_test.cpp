// The format dialogs answered by the headless kit's script: the data format (kept from one call
// to the next, on the settings' default at first), the counts of format 10 and the kind of GSAS
// data with its refusals.
#include "plotter/plot/format_dialogs.h"
#include "plotter/plot/plot_routines.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kit.h"
#include "platform/testing.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::plot {
namespace {

class FormatDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    shell::testing::start_up(grv);
    grv.program_paths.log_switch = 1;
    grv.pattern_counters.log_file_name = scratch.path() + "graventa.log";
  }

  platform::testing::ScratchFolder scratch;
  shell::grv_def grv;
};

TEST_F(FormatDialogs, DataFormatOpensOnTheDefaultThenOnTheLastChoice) {
  grv.format_codes.default_format = 2;
  platform::FileFilter filter{"before", "*.*"};
  platform::queue_script_line("dialog \"Format of the data file\" ok");
  choose_data_format(grv, filter);
  EXPECT_EQ(grv.format_codes.current_format, 2);
  EXPECT_EQ(filter.description, "INSTRM=0");
  EXPECT_EQ(filter.pattern, "*.DAT;*.SUB;*.SIM");
  // Radio buttons follow two texts: format 9 is item 11.
  platform::queue_script_line("dialog \"Format of the data file\" ok check 11=1");
  choose_data_format(grv, filter);
  EXPECT_EQ(grv.format_codes.current_format, 9);
  EXPECT_EQ(filter.description, "INSTRM=9: RX (Socabim)");
  platform::queue_script_line("dialog \"Format of the data file\" ok");
  choose_data_format(grv, filter);
  EXPECT_EQ(grv.format_codes.current_format, 9);
  const platform::Dialog& items = grv.dialog_memory.format_dialog;
  ASSERT_EQ(items.size(), 20u);
  EXPECT_EQ(items[0].caption, "Format of data file:");
  EXPECT_EQ(items[17].caption, "T3B/T5B (QMR)");
  // Cancel: no format, the filter as it was.
  platform::queue_script_line("dialog \"Format of the data file\" cancel");
  choose_data_format(grv, filter);
  EXPECT_EQ(grv.format_codes.current_format, 0);
  EXPECT_EQ(filter.description, "INSTRM=9: RX (Socabim)");
}

TEST_F(FormatDialogs, CountsOfFormatTenOpenOnNormalisedEveryTime) {
  install_plot_routines(grv);
  int kind = 7;
  platform::queue_script_line("dialog \"INSTRM = 11 data file:\" ok check 2=1");
  choose_instrm11_kind(grv, kind);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 1);
  platform::queue_script_line("dialog \"INSTRM = 11 data file:\" ok");
  grv.routines.choose_instrm11_kind(grv, kind);
  EXPECT_EQ(kind, 1);
  platform::queue_script_line("dialog \"INSTRM = 11 data file:\" cancel");
  choose_instrm11_kind(grv, kind);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 0);
}

TEST_F(FormatDialogs, GsasDataKindJoinsOnlyDataOfItsKind) {
  grv.file_names.current_file = scratch.path() + "bank.gsa";
  // The first pattern takes either kind.
  grv.pattern_counters.pattern_count = 1;
  platform::queue_script_line("dialog \"Type of GSAS data\" ok check 2=1");
  choose_gsas_data_kind(grv);
  EXPECT_EQ(grv.reflection_state.tof_data, 1);
  platform::queue_script_line("dialog \"Type of GSAS data\" ok");
  choose_gsas_data_kind(grv);
  EXPECT_EQ(grv.reflection_state.tof_data, 0);
  // Time of flight after a 2theta pattern or energies is refused, and 2theta after times of
  // flight: the refusal names the file and both kinds. Over energies it named 2theta.
  struct refusal {
    shell::data_kind loaded;
    const char* choice;
    const char* text;
  };
  const refusal refusals[] = {
      {shell::data_kind::constant_wavelength, "check 2=1",
       "! bank.gsa is time of flight data: it can not be mixed with constant wavelength data !"},
      {shell::data_kind::energy, "check 2=1",
       "! bank.gsa is time of flight data: it can not be mixed with energy data !"},
      {shell::data_kind::time_of_flight, "",
       "! bank.gsa is constant wavelength data: it can not be mixed with time of flight data !"},
  };
  grv.pattern_counters.pattern_count = 2;
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.text);
    shell::set_data_kind(grv, r.loaded);
    grv.file_status.read_ok = 1;
    platform::queue_script_line(std::string("dialog \"Type of GSAS data\" ok ") + r.choice);
    ::testing::internal::CaptureStdout();
    choose_gsas_data_kind(grv);
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(r.text), std::string::npos) << said;
    EXPECT_EQ(grv.file_status.read_ok, 0);
    EXPECT_EQ(shell::raw_data_kind(grv), r.loaded);
    const std::string log = shell::testing::read_text(scratch.path() + "graventa.log");
    EXPECT_NE(log.find(std::string(" => ") + r.text), std::string::npos);
  }
}

}  // namespace
}  // namespace plotter::plot
