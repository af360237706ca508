// The readers of whole files outside the data loader (the plot file, the head of a fit result,
// the control file scanned before a refinement, "veltrane.dir", an exchange program's result and
// the guide) find a file's lines as they read them: a file of many empty lines takes about its
// size, not a string a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/kit.h"
#include "platform/testing.h"
#include "plotter/analysis/program_commands.h"
#include "plotter/analysis/tests/program_testing.h"
#include "plotter/app/file_commands.h"
#include "plotter/files/plot_file.h"
#include "plotter/shell/help_windows.h"

namespace plotter::app::testing {
namespace {

class WholeFileReaders : public analysis::testing::ProgramTest {};

TEST_F(WholeFileReaders, AFileOfManyEmptyLinesTakesAboutItsSize) {
  constexpr std::size_t kLines = std::size_t{4} << 20;
  const std::string lines = scratch.path() + "lines.txt";
  shell::testing::write_text(lines, std::string(kLines, '\n'));
  // The guide and "veltrane.dir" in the programs' folders are that file, and T_FENIX leaves it
  // as its result.
  const std::string own = scratch.path() + "graventa/", refinement = scratch.path() + "veltrane/";
  for (const std::string& file : {own + "graventa.ins", refinement + "veltrane.dir"}) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::filesystem::create_symlink(lines, file);
  }
  grv.program_paths.program_folder = own.substr(0, own.size() - 1);
  program(path_folder() + "T_FENIX", "cp \"" + lines + "\" \"" + own + "sum_dat.tmp\"");
  define_user_program(1, "T_FENIX", "Windows version");

  struct reader {
    const char* name;
    std::function<void()> read;
  };
  const reader readers[] = {
      {"plot file",
       [&] {
         grv.file_names.current_file = lines;
         files::read_plot_file(grv);
       }},
      {"data file of a fit result",
       [&] {
         grv.reflection_state.tvx_loaded = 1;
         grv.file_names.current_file = lines;
         reload_data_file(grv);
       }},
      {"control file of a refinement",
       [&] {
         platform::queue_script_line("open \"Select Veltrane input file\" " + lines);
         analysis::launch_refinement_program(grv);
       }},
      {"veltrane.dir",
       [&] {
         platform::set_environment("VELTRANE", refinement);
         analysis::find_refinement_prf(grv);
         platform::unset_environment("VELTRANE");
       }},
      {"result of an exchange program", [&] { analysis::run_user_program(grv, 1); }},
      {"guide section", [&] { shell::show_guide_section(grv, "Start", "End"); }},
  };
  for (const reader& r : readers) {
    SCOPED_TRACE(r.name);
    const std::optional<long> growth = platform::testing::peak_growth_kib(r.read);
    if (!growth) GTEST_SKIP() << "the system keeps no peak of memory that can be reset";
    EXPECT_LT(*growth, 3 * static_cast<long>(kLines >> 10));
  }
  EXPECT_EQ(grv.program_paths.previous_file, "") << "the result names no file to load";
}

}  // namespace
}  // namespace plotter::app::testing
