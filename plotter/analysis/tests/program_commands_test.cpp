// The editor, DICVOL, TREOR, the search program and the user's programs with stand-in programs:
// the argument vector and folder each gets, the file-argument dialogs of the DOS kind, what is
// remembered, the exchange files of KORVALW and T_FENIX, and the messages of failed starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/analysis/program_commands.h"
#include "plotter/analysis/program_start.h"
#include "plotter/analysis/tests/program_testing.h"

namespace plotter::analysis::testing {
namespace {

using ::testing::HasSubstr;

class ProgramCommands : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The data folder's name has a space in it, so every command below gets paths with spaces; the
    // trailing slash lets tests append file names directly.
    data = scratch.path() + "data folder/";
    platform::make_folder(data);
  }

  // Runs the command with its questions answered by the lines.
  template <class Command>
  void answered(Command command, const std::vector<std::string>& answers) {
    // All answers are queued before the command runs; the check afterwards fails the test if any
    // queued answer was left unused, for instance when the command skipped a dialog or ended
    // before it.
    for (const std::string& line : answers) platform::queue_script_line(line);
    command();
    EXPECT_EQ(platform::pending_script_entries(), 0u);
  }

  // What the message boxes said while the command ran.
  template <class Command>
  std::string said(Command command, const std::vector<std::string>& answers) {
    // Echo is on only while stdout is captured, so the returned text holds what was echoed during
    // the command, and later tests print nothing extra.
    platform::set_scroll_echo(true);
    ::testing::internal::CaptureStdout();
    answered(command, answers);
    std::string text = ::testing::internal::GetCapturedStdout();
    platform::set_scroll_echo(false);
    return text;
  }

  // Always ends with a slash, as set up in SetUp.
  std::string data;
};

// Every edit kind: its dialog, the editor's one argument (the name without folder, in its
// folder), the name remembered for the kind and the guide shown first with help files on.
TEST_F(ProgramCommands, EditFileStartsTheEditorOnTheChosenNameAndRemembersIt) {
  grv.run_programs.editor_command = program(scratch.path() + "bin/editor");
  const std::string guides = scratch.path() + "guides/";
  platform::make_folder(guides);
  // Each guide file holds just its own name, so a guide window can be told apart by what it shows.
  for (const char* guide : {"veltrane.ins", "dicvol.ins", "treor.ins", "cobrante.ins"})
    write_text(guides + guide, std::string(guide) + "\n");
  write_text(guides + "graventa.ins", "2. From a .PIK file\nfit\n3. Handling mode\n");
  platform::set_environment("VELTRANE", guides);
  // Both VELTRANE and the program folder point at the guides; the program folder is given without
  // its trailing slash, which substr drops.
  grv.program_paths.program_folder = guides.substr(0, guides.size() - 1);
  // Help files on: the guide of each edit kind is opened before the editor starts.
  grv.pattern_counters.help_switch = 1;
  struct edit_case {
    const char* kind;
    const char* title;
    // Pointer to the field of last_edited_files that this kind fills, read back through .* below.
    std::string shell::last_edited_files_record::*remembered;
  };
  const edit_case cases[] = {
      {"*.pcr", "Select Veltrane input file to edit", &shell::last_edited_files_record::pcr_file},
      {"*.dic", "Select DICVOL input file to edit", &shell::last_edited_files_record::dic_file},
      {"*.inp", "Select TREOR input file to edit", &shell::last_edited_files_record::inp_file},
      {"*.pik", "Select Profile Fitting input file to edit",
       &shell::last_edited_files_record::pik_file},
      {"*.sat", "Select Cobrante input file to edit", &shell::last_edited_files_record::sat_file},
  };
  for (const edit_case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The record is removed on each pass, so recorded() holds only this pass's start.
    std::filesystem::remove(record_);
    // The kind without its star gives the suffix: "*.pcr" yields "my file.pcr".
    const std::string name = std::string("my file") + (c.kind + 1);
    write_text(data + name, "x");
    answered([&] { edit_file(grv, c.kind); },
             {"open \"" + std::string(c.title) + "\" " + data + name});
    // One start, in the data folder, with the bare name as its only argument.
    EXPECT_EQ(recorded(), run(data, {name}));
    EXPECT_EQ(grv.last_edited_files.*c.remembered, name);
    // The chosen file's folder becomes the working folder.
    EXPECT_EQ(grv.program_paths.working_folder, data);
  }
  // After all five kinds, five guide windows are open; the "*.pik" kind uses the general guide
  // window, fed from graventa.ins.
  for (platform::Window window :
       {grv.text_windows.refinement_guide_window, grv.text_windows.dicvol_guide_window,
        grv.text_windows.treor_guide_window, grv.text_windows.guide_window,
        grv.text_windows.cobrante_guide_window})
    EXPECT_TRUE(platform::window_is_open(window));

  // A cancelled dialog starts nothing and remembers nothing.
  std::filesystem::remove(record_);
  // The cancel answer ends the command before the editor starts.
  answered([&] { edit_file(grv, "*.pcr"); }, {"open \"*\" cancel"});
  EXPECT_TRUE(recorded().empty());
  // Still the name from the loop's first case, so a cancel leaves the remembered name as it was.
  EXPECT_EQ(grv.last_edited_files.pcr_file, "my file.pcr");
}

TEST_F(ProgramCommands, EditingAnyFileMayCreateANewNameAndRemembersNothing) {
  grv.run_programs.editor_command = program(scratch.path() + "bin/editor");
  // Cleared first, so the checks below show that the "*.*" kind fills no remembered field.
  grv.last_edited_files = {};
  // The "*.*" kind uses a save dialog, so a name that does not exist yet can be chosen; creating
  // it needs a yes.
  answered([&] { edit_file(grv, "*.*"); },
           {"save \"Select a file to edit\" " + data + "new notes.txt",
            "message \"Create it?\" yes"});
  EXPECT_EQ(recorded(), run(data, {"new notes.txt"}));
  EXPECT_EQ(grv.last_edited_files.pcr_file, "");
  EXPECT_EQ(grv.last_edited_files.sat_file, "");
  // No: nothing is started.
  std::filesystem::remove(record_);
  // Answering no leaves the new name uncreated and starts nothing.
  answered([&] { edit_file(grv, "*.*"); },
           {"save \"Select a file to edit\" " + data + "other.txt", "message \"Create it?\" no"});
  EXPECT_TRUE(recorded().empty());
  // An existing file is not asked about; an unknown kind is the "*.*" kind.
  write_text(data + "old.txt", "x");
  // Only one answer is queued: an existing file brings no Create question, and "*.xyz" gets the
  // same dialog title as "*.*".
  answered([&] { edit_file(grv, "*.xyz"); },
           {"save \"Select a file to edit\" " + data + "old.txt"});
  EXPECT_EQ(recorded(), run(data, {"old.txt"}));
}

TEST_F(ProgramCommands, IndexingProgramsGetTheFullPathAsOneArgument) {
  // The folder name holds quotes, an ampersand, a percent sign, a semicolon, $() and backticks; if
  // a shell evaluated it, touch would create the ran files checked further down.
  const std::string odd = scratch.path() + "it's \"odd\" & 100% ; $(touch ran1) `touch ran2`/";
  platform::make_folder(odd);
  // The file name carries shell and %PATH% syntax as well.
  const std::string name = "cell; touch ran3 & %PATH%.dic";
  write_text(odd + name, "x");
  write_text(odd + "cell.inp", "x");
  grv.run_programs.dicvol_command = program(scratch.path() + "bin/dicvol");
  grv.run_programs.treor_command = program(scratch.path() + "bin/treor");
  answered([&] { run_dicvol(grv); }, {"open \"Select DICVOL input file\" " + odd + name});
  answered([&] { run_treor(grv); }, {"open \"Select TREOR input file\" " + odd + "cell.inp"});
  // Two starts, each in the odd folder with the full path as its single argument: DICVOL's first,
  // then TREOR's.
  std::vector<std::string> expected = run(odd, {odd + name});
  for (const std::string& line : run(odd, {odd + "cell.inp"})) expected.push_back(line);
  EXPECT_EQ(recorded(), expected);
  // Unlike the editor, which keeps the bare name, the indexing programs remember the full path.
  EXPECT_EQ(grv.last_edited_files.dic_file, odd + name) << "the full path is remembered";
  EXPECT_EQ(grv.last_edited_files.inp_file, odd + "cell.inp");
  // Each ran file is looked for both in the odd folder and in the scratch root.
  for (const char* file : {"ran1", "ran2", "ran3"}) {
    EXPECT_FALSE(platform::file_exists(odd + file)) << file;
    EXPECT_FALSE(platform::file_exists(scratch.path() + file)) << file;
  }
  std::filesystem::remove(record_);
  answered([&] { run_dicvol(grv); }, {"open \"Select DICVOL input file\" cancel"});
  EXPECT_TRUE(recorded().empty());
}

TEST_F(ProgramCommands, ProgramsNamedWithoutAFolderAreFoundOnPathNeverInTheDataFolder) {
  const std::string bin = path_folder();
  program(bin + "cobrante-test");
  // A copy in the data folder that would leave a line in the record if it ever ran.
  program(data + "dicvol-test", "echo 'data folder copy ran' >> \"$GRV_TEST_RECORD\"");
  grv.program_paths.working_folder = data;
  grv.run_programs.cobrante_command = "cobrante-test";
  run_cobrante(grv);
  // The search program starts in the working folder.
  EXPECT_EQ(recorded(), run(data, {})) << "the search program gets no argument";

  std::filesystem::remove(record_);
  // With the current folder set to the data folder, a lookup that tried the current folder would
  // find the copy there.
  platform::set_current_folder(data);
  grv.run_programs.dicvol_command = "dicvol-test";
  write_text(data + "a.dic", "x");
  const std::string text = said([&] { run_dicvol(grv); },
                                {"open \"Select DICVOL input file\" " + data + "a.dic",
                                 "message \"dicvol-test\" ok"});
  EXPECT_TRUE(recorded().empty()) << "the copy in the data folder must not run";
  // The failed start is reported with the command as typed.
  EXPECT_THAT(text, HasSubstr("Cannot start the program \"dicvol-test\""));
}

TEST_F(ProgramCommands, DosKindProgramsAskForTheirFileArguments) {
  const std::string other = scratch.path() + "second folder/";
  platform::make_folder(other);
  write_text(data + "first.pcr", "x");
  write_text(other + "second file.dat", "x");
  // User program 1 is of the DOS kind with two file arguments, so two dialogs follow.
  define_user_program(1, program(scratch.path() + "bin/user"), "DOS version (2)", 2);
  answered([&] { run_user_program(grv, 1); },
           {"open \"Select argument 1 for\" " + data + "first.pcr",
            "open \"Select argument 2\" " + other + "second file.dat"});
  // The arguments sit in two different folders, yet each is passed by its bare name.
  EXPECT_EQ(recorded(), run(other, {"first.pcr", "second file.dat"}))
      << "names without folder, started in the last file's folder";
  // Set to 1 once every argument dialog was confirmed, and to 0 after a cancel below.
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 1);

  // The dialogs open with last time's names; a Cancel at any of them ends the command, and
  // nothing is started.
  std::filesystem::remove(record_);
  define_user_program(2, program(scratch.path() + "bin/user2"), "DOS version (3)", 3);
  // The second of three dialogs is cancelled: only two answers are queued, so the third dialog
  // must never open.
  answered([&] { EXPECT_EQ(run_user_program(grv, 2), shell::command_outcome::cancelled); },
           {"open \"Select argument 1\" " + data + "first.pcr",
            "open \"Select argument 2\" cancel"});
  EXPECT_TRUE(recorded().empty());
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 0);

  // The Windows kind asks nothing whatever its argument count; a blank version text is a user
  // program that is not defined.
  std::filesystem::remove(record_);
  // The Windows kind with three arguments runs straight away, with no arguments, in the data
  // folder.
  define_user_program(3, program(scratch.path() + "bin/user3"), "Windows version", 3);
  define_user_program(4, program(scratch.path() + "bin/user4"), "", 0);
  run_user_program(grv, 3);
  // A blank version text refuses the command and shows the message; only user program 3's start is
  // recorded.
  answered([&] { EXPECT_EQ(run_user_program(grv, 4), shell::command_outcome::refused); },
           {"message \"!No program defined for this item (Graventa.set) !\" ok"});
  EXPECT_EQ(recorded(), run(data, {}));
}

TEST_F(ProgramCommands, RefinementMarkedUserProgramsLoadTheirProfileFile) {
  // The DOS kind: the first argument's code with ".PRF", found without regard to case.
  define_user_program(1, program(scratch.path() + "bin/variant"), "DOS version (1)", 1, 1);
  write_text(data + "abc.pcr", "x");
  write_text(data + "abc.prf", "x");
  answered([&] { run_user_program(grv, 1); }, {"open \"Select argument 1\" " + data + "abc.pcr"});
  // abc.pcr gives abc.prf, kept as a bare name.
  EXPECT_EQ(grv.program_paths.previous_file, "abc.prf") << "in the current folder";
  // Its argument dialog cancelled: nothing is loaded.
  grv.program_paths.previous_file.clear();
  answered([&] { run_user_program(grv, 1); }, {"open \"Select argument 1\" cancel"});
  EXPECT_EQ(grv.program_paths.previous_file, "");
  // The Windows kind: the job that "veltrane.dir" records.
  const std::string prog = scratch.path() + "prog/";
  platform::make_folder(prog);
  // veltrane.dir holds the job's folder on its first line and the job code on its second; the pcr
  // and prf names are built from both.
  write_text(prog + "veltrane.dir", data + "\nabc\n");
  platform::set_environment("VELTRANE", prog);
  define_user_program(2, program(scratch.path() + "bin/variant2"), "Windows version", 0, 1);
  run_user_program(grv, 2);
  EXPECT_EQ(grv.last_edited_files.pcr_file, data + "abc.pcr");
  EXPECT_EQ(grv.program_paths.previous_file, data + "abc.prf");
}

// Exchange programs are named by bare command and found in the PATH folder; their exchange files
// kvx_dat.tmp and sum_dat.tmp live in the program folder, set without a trailing slash.
class ExchangePrograms : public ProgramCommands {
 protected:
  void SetUp() override {
    ProgramCommands::SetUp();
    bin = path_folder();
    folder = scratch.path() + "graventa/";
    platform::make_folder(folder);
    grv.program_paths.program_folder = folder.substr(0, folder.size() - 1);
    grv.program_paths.working_folder = data;
  }
  std::string bin, folder;
};

TEST_F(ExchangePrograms, KorvalwGetsTheLoadedFileAndNeverSeesAStaleResult) {
  // The program records whether a result of an earlier run was still there when it started.
  program(bin + "KORVALW", "cat \"" + folder + "kvx_dat.tmp\" >> \"$GRV_TEST_RECORD\"\n" +
                               "[ -f \"" + folder +
                               "sum_dat.tmp\" ] && echo stale >> \"$GRV_TEST_RECORD\"\n"
                               "exit 0");
  define_user_program(1, "KORVALW", "Windows version");
  // A leftover result from an earlier run; the expected record has no "stale" line, so it must be
  // gone before KORVALW starts.
  write_text(folder + "sum_dat.tmp", data + "earlier.dat\n");
  // With a format-14 file loaded, the exchange file carries the current file's path, which the
  // program copies into the record.
  grv.analysis_state.counter_file = 1;
  grv.file_names.current_file = data + "counts.mcd";
  run_user_program(grv, 1);
  std::vector<std::string> expected = run(data, {});
  expected.push_back(data + "counts.mcd");
  EXPECT_EQ(recorded(), expected);
  // KORVALW wrote no result, so no file is loaded.
  EXPECT_EQ(grv.program_paths.previous_file, "") << "nothing produced, nothing loaded";

  // Without a format-14 file the exchange file is empty.
  std::filesystem::remove(record_);
  grv.analysis_state.counter_file = 0;
  run_user_program(grv, 1);
  EXPECT_EQ(recorded(), run(data, {}));
  // The exchange file is still written, but empty.
  EXPECT_EQ(read_text(folder + "kvx_dat.tmp"), "");

  // The same command in lower case, or with a folder, is an ordinary program.
  std::filesystem::remove(folder + "kvx_dat.tmp");
  program(bin + "korvalw");
  define_user_program(2, "korvalw", "Windows version");
  define_user_program(3, bin + "KORVALW", "Windows version");
  run_user_program(grv, 2);
  run_user_program(grv, 3);
  // Neither the lower-case name nor the full path is treated as KORVALW, so no exchange file is
  // written.
  EXPECT_FALSE(platform::file_exists(folder + "kvx_dat.tmp"));
}

TEST_F(ExchangePrograms, TFenixResultIsLoadedWithItsFormatCode) {
  define_user_program(1, "T_FENIX", "Windows version");
  // Rewrites the T_FENIX script so that it writes the given text to sum_dat.tmp; the "\\n" in the
  // C++ string reaches printf as backslash-n, which printf turns into a newline.
  auto fenix = [&](const std::string& result) {
    program(bin + "T_FENIX", "printf '" + result + "' > \"" + folder + "sum_dat.tmp\"");
  };
  // A format-9 fixture copied into the data folder is the file the result names.
  write_text(data + "made.uxd",
             read_text(std::string(SUITE_SOURCE_DIR) +
                       "/plotter/files/tests/fixtures/format09.uxd"));
  // Three patterns are loaded before; afterwards only the loaded file's pattern remains.
  grv.pattern_counters.pattern_count = 3;  // what was loaded before goes
  // The result holds the path, an empty line and the format code 9 padded with spaces.
  fenix(data + "made.uxd\\n\\n  9\\n");
  run_user_program(grv, 1);
  EXPECT_EQ(grv.program_paths.previous_file, data + "made.uxd");
  EXPECT_EQ(grv.format_codes.current_format, 9);
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 1);
  // Slot 1 holds the fixture's points.
  EXPECT_EQ(slot_x(grv, 1), grid(20.0f, 0.02f, 5));
  EXPECT_EQ(slot_y(grv, 1), (std::vector<float>{100, 200, 300, 400, 0}));
  EXPECT_FALSE(platform::file_exists(folder + "kvx_dat.tmp")) << "only KORVALW gets one";

  // No format code: nothing loaded, nothing said; a bad one: named.
  grv.program_paths.previous_file.clear();
  // A path with no code line: no answers are queued, so no message box may open.
  fenix(data + "made.uxd\\n");
  EXPECT_THAT(said([&] { run_user_program(grv, 1); }, {}), ::testing::Not(HasSubstr("Problem")));
  EXPECT_EQ(grv.program_paths.previous_file, "");
  // A code line that is not a number is named in the Problem message together with its line
  // number.
  fenix(data + "made.uxd\\nnine\\n");
  EXPECT_THAT(said([&] { run_user_program(grv, 1); }, {"message \"! Problem !\" ok"}),
              HasSubstr("Line 2: \"nine\" is not a format code."));
  EXPECT_EQ(grv.program_paths.previous_file, "");
  // An empty result: nothing.
  fenix("");
  run_user_program(grv, 1);
  EXPECT_EQ(grv.program_paths.previous_file, "");
}

TEST_F(ExchangePrograms, AnExchangeProgramThatFailsLoadsNothing) {
  define_user_program(1, "T_FENIX", "Windows version");
  // The program writes a well-formed result but exits with status 2; the status is reported and
  // the result is ignored.
  program(bin + "T_FENIX", "printf 'x.dat\\n1\\n' > \"" + folder + "sum_dat.tmp\"; exit 2");
  said([&] { run_user_program(grv, 1); }, {"message \"ended with status 2\" ok"});
  EXPECT_EQ(grv.program_paths.previous_file, "");
  std::filesystem::remove(bin + "T_FENIX");
  // With the program gone, a result planted beforehand is left from no run of it.
  write_text(folder + "sum_dat.tmp", "x.dat\n1\n");
  // The failed start is reported with the command's name; nothing is loaded.
  said([&] { run_user_program(grv, 1); }, {"message \"T_FENIX\" ok"});
  EXPECT_EQ(grv.program_paths.previous_file, "");
  EXPECT_FALSE(platform::file_exists(folder + "sum_dat.tmp")) << "the stale result was removed";
}

TEST_F(ProgramCommands, CommandLineTextQuotesTheCommand) {
  // The command is quoted and its arguments are not; with no arguments there is no trailing space.
  EXPECT_EQ(command_line_text({"kaltrix", {"abc", "abc"}}), "\"kaltrix\" abc abc");
  EXPECT_EQ(command_line_text({"my editor", {}}), "\"my editor\"");
}

}  // namespace
}  // namespace plotter::analysis::testing
