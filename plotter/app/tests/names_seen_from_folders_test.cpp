// A file named in a dialog is the file seen from the folder current when it was named, whatever
// folder a dialog makes current afterwards: an answer with a folder part ("../tofpik.xy") for an
// open, a fit and a save; and the commands that read a loaded file again (Reload data file, with
// a data file or a fit result shown, and Reload PRF file) read the file that was loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/system.h"
#include "plotter/app/tests/app_testing.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;

constexpr int kOpenFile = 11;
constexpr int kViewFile = 16;
constexpr int kSavePlot = 111;
constexpr int kReloadDataFile = 610;
constexpr int kFitWithPik = 611;
constexpr const char* kFormatXY = "dialog \"Format of the data file\" ok check 3=1";

class NamesSeenFromTheirFolder : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    start();
    for (const char* f : {"a/sub", "other"}) std::filesystem::create_directories(path(f));
  }
  std::string path(const std::string& name) const { return scratch.path() + name; }

  // The two peaks with every count `factor` times, at `name` in the scratch folder.
  void write_pattern(const std::string& name, double factor) {
    write_text(path(name), two_peak_pattern_text(1, factor));
  }
  void open_xy(const std::string& answer) {
    answered(kOpenFile, {kFormatXY, "open \"Select a data file:\" " + answer});
  }
  // Fit with .PIK of the two-peak job at `job` on the data file answered.
  void fit_with_pik(const std::string& job, const std::string& data) {
    write_text(path(job), kTwoPeakJob);
    answered(kFitWithPik, {"open \"Select Profile fitting input file\" " + path(job),
                           "open \"Select a data file:\" " + data,
                           "message \"Convergence Reached\" ok"});
  }
  // A file dialog answered in another folder, which it makes current: View a file.
  void dialog_in_other_folder() {
    write_text(path("other/notes.txt"), "notes\n");
    answered(kViewFile, {"open \"Select a file:\" " + path("other/notes.txt")});
    ASSERT_EQ(platform::current_folder(), path("other/"));
  }
  // The first count of slot 1, which tells the files of the factors apart, and that of a factor.
  float first_count() const { return grv.Y(1, 1); }
  static float count_of(double factor) {
    const std::string line = two_peak_pattern_text(1, factor);
    return std::stof(line.substr(line.find(' ') + 1));
  }
};

// With a/sub current, "../tofpik.xy" is a/tofpik.xy: it used to be read from the folder that the
// dialog made current, a, so that the tofpik.xy of the scratch folder was loaded, and where none
// stood there the file named was refused.
TEST_F(NamesSeenFromTheirFolder, AnOpenAnswerWithAFolderPartIsTakenFromTheFolderCurrentThen) {
  write_pattern("a/tofpik.xy", 2);
  for (const bool decoy : {true, false}) {
    SCOPED_TRACE(decoy ? "another tofpik.xy two folders up" : "none two folders up");
    if (decoy) write_pattern("tofpik.xy", 3);
    else std::filesystem::remove(path("tofpik.xy"));
    shell::reset_session(grv);
    platform::set_current_folder(path("a/sub/"));
    open_xy("../tofpik.xy");
    ASSERT_EQ(grv.file_status.read_ok, 1);
    EXPECT_FLOAT_EQ(first_count(), count_of(2));
    EXPECT_TRUE(platform::same_file(grv.Nom_fichier[1], path("a/tofpik.xy")));
    EXPECT_EQ(platform::current_folder(), path("a/"));
  }
}

// A fit given "../tofpik.xy" from a/sub fits a/tofpik.xy and writes its result beside it; it used
// to fit the file two folders up and write there, or to refuse the file named.
TEST_F(NamesSeenFromTheirFolder, AFitGivenAnAnswerWithAFolderPartFitsThatFileAndWritesBesideIt) {
  write_pattern("a/tofpik.xy", 1);
  platform::set_current_folder(path("a/sub/"));
  fit_with_pik("a/sub/job.pik", "../tofpik.xy");
  EXPECT_EQ(grv.reflection_state.tvx_loaded, 1);
  for (const char* result : {"tofpik.tvx", "tofpik.new"}) {
    EXPECT_TRUE(platform::file_exists(path("a/") + result)) << result;
    EXPECT_FALSE(platform::file_exists(path(result))) << result;
  }
}

// A save answered "../kind.grv" from a/sub writes a/kind.grv, not the kind.grv two folders up.
TEST_F(NamesSeenFromTheirFolder, ASaveAnswerWithAFolderPartWritesTheFileSeenFromTheFolderThen) {
  write_pattern("a/sub/tofpik.xy", 1);
  platform::set_current_folder(path("a/sub/"));
  open_xy(path("a/sub/tofpik.xy"));
  answered(kSavePlot, {"save \"Select a file name to save the plot:\" ../kind.grv"});
  EXPECT_TRUE(platform::file_exists(path("a/kind.grv")));
  EXPECT_FALSE(platform::file_exists(path("kind.grv")));
}

// Reload reads the file that was loaded, tofpik.xy of sub, after a file dialog has made another
// folder, with a tofpik.xy of its own, current: it used to load that folder's file, say nothing
// and end done. The file was named "./tofpik.xy" in the open dialog, or by its bare name to the
// loader, as the refinement command names the profile file that it loads.
TEST_F(NamesSeenFromTheirFolder, ReloadReadsTheFileLoadedAfterADialogInAnotherFolder) {
  write_pattern("a/sub/tofpik.xy", 2);
  write_pattern("other/tofpik.xy", 3);
  for (const bool by_dialog : {true, false}) {
    SCOPED_TRACE(by_dialog ? "./tofpik.xy in the open dialog" : "tofpik.xy to the loader");
    shell::reset_session(grv);
    platform::set_current_folder(path("a/sub/"));
    if (by_dialog) open_xy("./tofpik.xy");
    else load_pattern_text(grv, "tofpik.xy", two_peak_pattern_text(1, 2));
    ASSERT_FLOAT_EQ(first_count(), count_of(2));
    dialog_in_other_folder();
    answered(kReloadDataFile, {});
    EXPECT_TRUE(grv.last_outcome == shell::command_outcome::done);
    EXPECT_FLOAT_EQ(first_count(), count_of(2));
  }
}

// With a fit result shown, Reload reads the data file beside the result that was loaded: it used
// to read ./tofpik.tvx of the folder current at the Reload, and refused it where none stood.
TEST_F(NamesSeenFromTheirFolder, ReloadOfAFitResultReadsItsDataAfterADialogInAnotherFolder) {
  write_pattern("a/sub/tofpik.xy", 2);
  platform::set_current_folder(path("a/sub/"));
  fit_with_pik("a/sub/job.pik", "./tofpik.xy");
  ASSERT_EQ(grv.reflection_state.tvx_loaded, 1);
  dialog_in_other_folder();
  answered(kReloadDataFile, {});
  EXPECT_TRUE(grv.last_outcome == shell::command_outcome::done);
  EXPECT_EQ(grv.reflection_state.tvx_loaded, 0);
  EXPECT_TRUE(platform::same_file(grv.loaded_from[1], path("a/sub/tofpik.xy")));
}

}  // namespace
}  // namespace plotter::app
