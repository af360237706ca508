// Whole runs of the search program: names, folder file, golden result files, end of run.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/testing.h"
#include "rurivaded/tests/cobrante_testing.h"

namespace cobrante {
namespace {

using namespace cobrante::testing;

int count_of(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(CobranteRun, DoubledTetragonalCellMatchesGoldenResultFile) {
  platform::testing::ScratchFolder scratch;
  write_text("test.sat", read_text(data_path("doubled_c.sat")));
  const run_outcome run = run_cobrante({"test", "extra", "words"});
  ASSERT_FALSE(run.stopped) << run.stop_message;
  EXPECT_EQ(read_text("test.cbr"), read_text(data_path("doubled_c.cbr")));
  // Window: banner, expected R, both progress lines, the CPU block twice, the results line.
  ASSERT_GE(run.window.size(), 3u);
  EXPECT_EQ(run.window[1], "   *            PROGRAM COBRANTE            *");
  EXPECT_EQ(count_of(run.window, "                  Total CPU-Time"), 2);
  EXPECT_TRUE(has_line(run.window, " ==> Results stored in the test.cbr file"));
  EXPECT_EQ(run.window.back().find(" Press Enter key to exit. Bye..."), std::string::npos)
      << "the typed line follows the prompt";
  EXPECT_TRUE(has_line(run.window, " Press Enter key to exit. Bye..."));
}

}  // namespace
}  // namespace cobrante
