// One small file of every data format, written by hand in its layout, loaded into the slots and
// compared with its expected dump (tests/golden); the titles, legends and messages of the loads.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace plotter::files::testing
