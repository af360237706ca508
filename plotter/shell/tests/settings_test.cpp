// The settings file: every section with its defaults, the edge cases of each reader, the
// messages for damaged values, the remembered folder, and Save settings against a file written
// by hand.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/shell/module_arrays.h"
#include "plotter/shell/settings.h"
#include "plotter/shell/settings_reading.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::shell {
namespace {

using namespace plotter::shell::testing;

// Ends every line with a newline, the last one too, which is how the settings files are written
// and compared byte for byte; an empty list gives an empty text.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A data-format row in its fixed columns: the code in 6-8, the extension from 19, and the name
// field from 56.
std::string format_row(int code, const std::string& extension, const std::string& name_field) {
  // Five blanks and the three-column I3 code fill columns 1-8, and ten more blanks put the
  // extension at column 19. Resizing to 55 pads a short extension, or cuts a long one, so the name
  // field always begins at column 56. For code 3 with "  *.abc", the two leading blanks stay in
  // the extension field, and the reader trims them to "*.abc".
  std::string row = "     " + common::fmt("(I3)", code) + std::string(10, ' ') + extension;
  row.resize(55, ' ');
  return row + name_field;
}

// Each test gets its own scratch folder and an untouched grv_def. SetUp picks the headless backend
// with scroll echo on, and the tests read what the message boxes say from captured standard
// output.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(true);
  }
  // Starts up with the settings text in a program folder; returns what the message boxes said.
  std::string start_with(const std::string& settings) {
    // The scratch folder is passed as the program folder, so start_up finds graventa.set there.
    // Capture starts just before start_up, so only the messages of reading are returned.
    write_text(scratch.path() + "graventa.set", settings);
    ::testing::internal::CaptureStdout();
    start_up(grv, scratch.path());
    return ::testing::internal::GetCapturedStdout();
  }
  platform::testing::ScratchFolder scratch;
  grv_def grv;
};

// What dump_settings prints for the defaults, without its last line; that line names the working
// folder and the log file, so it depends on the scratch path. There is one plot row per pattern up
// to Max_Patterns (15 here). The plot colors repeat every ten rows: plot 11 has the color of plot
// 1, and plot 15 that of plot 5.
const char* const kDefaultDump = R"(window 0.1000 0.1000 0.8000 0.8000
switches log 0 help 0 sigma 0
capacities 15 15000 6000
thresholds 0.0200 2.0000 0.0500 uvw 0.0000 0.0000 0.0000
named 5: refinement 1 [kaltrix] editor 2 [xdg-open] dicvol 3 [dicvol] cobrante 4 [cobrante] treor 5 [treor]
slot 1 [Windows version] args 0
slot 2 [Windows version] args 0
slot 3 [Windows version] args 0
slot 4 [Windows version] args 0
slot 5 [Windows version] args 0
user programs 0
plot 1: 16711680 4 1.5000 1 1
plot 2: 255 4 1.5000 1 1
plot 3: 32768 4 1.5000 1 1
plot 4: 16711935 4 1.5000 1 1
plot 5: 128 4 1.5000 1 1
plot 6: 65280 4 1.5000 1 1
plot 7: 0 4 1.5000 1 1
plot 8: 8421504 4 1.5000 1 1
plot 9: 255 4 1.5000 1 1
plot 10: 16776960 4 1.5000 1 1
plot 11: 16711680 4 1.5000 1 1
plot 12: 255 4 1.5000 1 1
plot 13: 32768 4 1.5000 1 1
plot 14: 16711935 4 1.5000 1 1
plot 15: 128 4 1.5000 1 1
prf 1: 255 4 1.5000 0 1
prf 2: 0 1 0.0000 1 1
prf 3: 16711680 1 0.0000 1 1
prf 4: 32768 8 2.5000 0 1
tvx 1: 255 4 1.5000 0 1
tvx 2: 0 1 0.0000 1 1
tvx 3: 16711680 1 0.0000 1 1
tvx 4: 0 1 0.0000 1 1
tvx 5: 32768 8 2.5000 0 1
grid 0 0 graduations 0/1 0/1
frame 0.7000 left 0.1500 right 0.8500 top 0.1500 bottom 0.8500
text colors 0 0 0 0 0
fonts Times New Roman/16/0 Times New Roman/14/0 Times New Roman/14/90 Times New Roman/12/0 Times New Roman/12/0
background 15780518 16711680 16777215 0
default format 1
format 1 [*.XY;*.DAT;*.BGR] [X,Y data + INSTRM=10]
format 2 [*.DAT;*.SUB;*.SIM] [INSTRM=0]
format 3 [*.DAT] [INSTRM=1]
format 4 [*.DAT;*.D1B] [INSTRM=3]
format 5 [*.DAT] [INSTRM=4]
format 6 [*.DAT] [INSTRM=5]
format 7 [*.DAT] [INSTRM=6]
format 8 [*.DAT] [INSTRM=8: DMC/PSI]
format 9 [*.UXD] [INSTRM=9: RX (Socabim)]
format 10 [*.DAT] [INSTRM=11]
format 11 [*.PRF] [PRF files]
format 12 [*.TVX] [TAVEX files]
format 13 [*.DAT] [GSAS data]
format 14 [*.MCD] [M70 (QMR)]
format 15 [*.*] [K5A (QMR)]
format 16 [*.00] [T3B/T5B (QMR)]
)";

// With no folder given, no settings file is read. Nothing is said, the dump is the defaults with
// both paths empty, and the settings path is the bare file name.
TEST_F(Settings, WithoutASettingsFileEveryValueTakesItsDefaultSilently) {
  ::testing::internal::CaptureStdout();
  start_up(grv);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(dump_settings(grv), std::string(kDefaultDump) + "working folder [] log file []\n");
  EXPECT_EQ(grv.program_paths.settings_file_path, "graventa.set");
  EXPECT_EQ(grv.program_paths.folder_file_path, "");
}

// A line longer than any setting (a file without line ends) stops the reading where it is met:
// every value keeps its default and the line is named once.
TEST_F(Settings, AnEndlessLineLeavesEveryDefaultAndIsNamed) {
  const std::string said =
      start_with("! DIMENSIONS OF ARRAYS:\n" + std::string(platform::kMaxLineLength + 1, '9'));
  EXPECT_EQ(said, "[Graventa] ! Problem in the settings file " + scratch.path() +
                      "graventa.set !\n line 2 is longer than 16384 characters: the file is not "
                      "read, the defaults are kept\n");
  EXPECT_EQ(dump_settings(grv), std::string(kDefaultDump) + "working folder [] log file []\n");
}

TEST_F(Settings, TheShippedSettingsFileGivesTheDefaultsAndIsWhatSaveWritesForThem) {
  // SUITE_SOURCE_DIR comes from the build and points at the source tree, where the shipped file
  // lives. An empty read means the file was not found, and the comparisons below would then prove
  // nothing.
  const std::string shipped = read_text(std::string(SUITE_SOURCE_DIR) + "/plotter/app/graventa.set");
  ASSERT_FALSE(shipped.empty());
  // Reading the shipped file says nothing. The dump is the defaults, but the log file is now
  // placed in the program folder.
  EXPECT_EQ(start_with(shipped), "");
  EXPECT_EQ(dump_settings(grv), std::string(kDefaultDump) + "working folder [] log file [" +
                                    scratch.path() + "graventa.log]\n");
  ::testing::internal::CaptureStdout();
  // Saving the defaults back must give the shipped file byte for byte, and graventa.bak keeps the
  // file that was there before, which is the same text here.
  save_settings(grv);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_text(scratch.path() + "graventa.set"), shipped);
  EXPECT_EQ(read_text(scratch.path() + "graventa.bak"), shipped);
}

TEST_F(Settings, AFileWrittenByHandGivesItsValuesAndNamesEachDamagedLine) {
  const std::vector<std::string> lines = {
      "! a settings file written by hand",                        // 1
      "! Main Window Position And Size:",                         // 2
      "0.2,0.2,0.5,0.5",                                          // 3: commas only: one item
      "! log file:",                                              // 4
      "   yes",                                                   // 5
      "! HELP FILES:",                                            // 6
      "  N",                                                      // 7
      "! DIMENSIONS OF ARRAYS:",                                  // 8
      " Max_Patterns =    12    ! max. number of patterns",       // 9
      " Max_Points   = 2000",                                     // 10
      " Max_Refl     =  many    ! max. number of Bragg reflexions",  // 11
      "! SIGMA ARRAYS: ",                                         // 12
      "     Y",                                                 // 13
      "! PEAK SEARCH DETECTION THRESHOLDS:",                      // 14
      "   0.03",                                                // 15
      "   2.5",                                                 // 16
      "! PLOT OPTIONS SETTINGS:",                                 // 17
      "! n     color     marker    size    style    pen_width",   // 18
      "  1       255        1      2.0       2           3",      // 19
      "  2         0        5      1.0       1           1",      // 20
      "  3     32768,       6,     0.5,      3,          2",      // 21
      "!",                                                        // 22
      "! PRF FILE OPTIONS:",                                      // 23
      "! n     color     marker    size    style   pen_width",    // 24
      "  1       200        4      1.5       0           1",      // 25
      "  2       300        1      0.0       1           1",      // 26
      "  3       400        1      0.0       1           1",      // 27
      "  4       500        8      2.x       0           1",      // 28
      "! TVX FILE OPTIONS:",                                      // 29
      "! n     color     marker    size    style   pen_width",    // 30
      "  1         1        2      3.0       4           5",      // 31
      "  2         2        2      3.0       4           5",      // 32
      "  3         3        2      3.0       4           5",      // 33
      "  4         4        2      3.0       4           5",      // 34
      "  5         5        2      3.0       4           5",      // 35
      "! RUN PROGRAMS:",                                          // 36
      "     Veltrane = \"/opt/suite/kaltrix\"    ! Veltrane program    !  Windows version",  // 37
      "   cobrante = /opt/suite/cobrante ! search ! DOS version (2)",  // 38
      "       MyProg = c:\\bin\\my.exe ! my help",                // 39
      "  Refine2 = /opt/other/kaltrix  ! Veltrane variant  ! DOS version (5)",  // 40
      "  Broken = /bin/true ! x ! DOS version (x)",               // 41
      "  NoCommand =   ! nothing",                                // 42
      "!",                                                        // 43
      "! GRADUATIONS: ",                                          // 44
      "  5  0",                                                   // 45
      "! FRAME WIDTH [0.2-0.8]:",                                 // 46
      "  0.9",                                                    // 47
      "! TEXT COLOR:",                                            // 48
      " main title:     255",                                     // 49
      " X legend:",                                               // 50
      " Y legend:       blue",                                    // 51
      " X graduations:  65280",                                   // 52
      "! FONTS:",                                                 // 53
      " main title: 20",                                          // 54
      " X legend:",                                               // 55
      " Y legend: 0",                                             // 56
      "! DATA FILES EXTENSIONS:",                                 // 57
      "! format_order    extension                            type",  // 58
      format_row(1, "*.xy", "!My XY data"),                       // 59
      format_row(3, "  *.abc", "Name without its mark"),          // 60
      format_row(1, "*.XYE", "!Later row for code 1"),            // 61
      format_row(0, "*.zzz", "!not read"),                        // 62
      format_row(5, "*.zzz", "!not read either"),                 // 63
      "! MY DEFAULT FORMAT [1-16]:",                              // 64
      "  17",                                                     // 65
      "! BACKGROUND SCREEN:",                                     // 66
      "  background screen color:   123",                         // 67
      "  background text color  :",                               // 68
      "! GRID:",                                                  // 69
      "  1 2",                                                    // 70
      "! MY RESOLUTION PARAMETERS (U,V,W):",                      // 71
      "  0.1, , 0.3",                                             // 72: null value keeps V
  };
  // Named programs take slots in the order they appear: Veltrane becomes refinement at 1 and
  // cobrante takes 2. Those not named follow in the order of the defaults: editor 3, dicvol 4,
  // treor 5. Other keys become user programs 1-4 in slots 6-9. The quoted Veltrane command loses
  // its quotes, and "DOS version (5)" gives 3 file arguments. Only Refine2, whose help begins with
  // Veltrane, has veltrane 1. Slots 6 and 9, with no version text, are not dumped.
  const std::string messages = start_with(joined(lines));

  // Plot rows 1-3 are read, including the commas after the values of row 3. The bad size 2.x on
  // PRF row 4 drops all four PRF rows, so prf keeps its defaults even though rows 1-3 were
  // readable; the five TVX rows are read. "1 2" under the grid gives 1 0 without a message. The
  // graduations "5 0" give X 5 set by hand and Y automatic. A blank X legend color or font keeps
  // its default silently, and the empty V of "0.1, , 0.3" keeps 0.
  const std::string expected = R"(window 0.1000 0.1000 0.8000 0.8000
switches log 1 help 0 sigma 1
capacities 12 2000 6000
thresholds 0.0300 2.5000 0.0500 uvw 0.1000 0.0000 0.3000
named 5: refinement 1 [/opt/suite/kaltrix] editor 3 [xdg-open] dicvol 4 [dicvol] cobrante 2 [/opt/suite/cobrante] treor 5 [treor]
slot 1 [Windows version] args 0
slot 2 [DOS version (2)] args 2
slot 3 [Windows version] args 0
slot 4 [Windows version] args 0
slot 5 [Windows version] args 0
slot 7 [DOS version (5)] args 3
slot 8 [DOS version (x)] args 0
user programs 4
user 1 [MyProg] [c:\bin\my.exe] [my help] veltrane 0
user 2 [Refine2] [/opt/other/kaltrix] [Veltrane variant] veltrane 1
user 3 [Broken] [/bin/true] [x] veltrane 0
user 4 [NoCommand] [] [] veltrane 0
plot 1: 255 1 2.0000 2 3
plot 2: 0 5 1.0000 1 1
plot 3: 32768 6 0.5000 3 2
plot 4: 16711935 4 1.5000 1 1
plot 5: 128 4 1.5000 1 1
plot 6: 65280 4 1.5000 1 1
plot 7: 0 4 1.5000 1 1
plot 8: 8421504 4 1.5000 1 1
plot 9: 255 4 1.5000 1 1
plot 10: 16776960 4 1.5000 1 1
plot 11: 16711680 4 1.5000 1 1
plot 12: 255 4 1.5000 1 1
prf 1: 255 4 1.5000 0 1
prf 2: 0 1 0.0000 1 1
prf 3: 16711680 1 0.0000 1 1
prf 4: 32768 8 2.5000 0 1
tvx 1: 1 2 3.0000 4 5
tvx 2: 2 2 3.0000 4 5
tvx 3: 3 2 3.0000 4 5
tvx 4: 4 2 3.0000 4 5
tvx 5: 5 2 3.0000 4 5
grid 1 0 graduations 5/0 0/1
frame 0.7000 left 0.1500 right 0.8500 top 0.1500 bottom 0.8500
text colors 255 0 0 65280 0
fonts Times New Roman/20/0 Times New Roman/14/0 Times New Roman/14/90 Times New Roman/12/0 Times New Roman/12/0
background 123 16711680 16777215 0
default format 1
)";
  // The data formats are the defaults but for the rows read for codes 1 and 3.
  std::string formats(std::string(kDefaultDump).substr(std::string(kDefaultDump).find("format 1 [")));
  // The later row for code 1 replaces the earlier one. Each name loses its first column, the place
  // of the ! mark, whatever that column holds: "Name without its mark" is kept as "ame without its
  // mark".
  formats.replace(0, formats.find('\n'), "format 1 [*.XYE] [Later row for code 1]");
  // The row with code 0 ends the rows, so the code-5 row after it is not read and format 5 keeps
  // its default. The default format 17 is refused and stays 1.
  const std::size_t three = formats.find("format 3 [");
  formats.replace(three, formats.find('\n', three) - three, "format 3 [*.abc] [ame without its mark]");
  EXPECT_EQ(dump_settings(grv), expected + formats + "working folder [] log file [" +
                                    scratch.path() + "graventa.log]\n");

  // One message box at the capacities, one for the rest, each line named.
  const std::string path = scratch.path() + "graventa.set";
  const std::vector<std::string> said = {
      "[Graventa] ! Problem in the settings file " + path + " !\n"
      " line 11: unreadable value of Max_Refl; the default is kept\n",
      "[Graventa] ! Problem in the settings file " + path + " !\n"
      " line 3: the main window needs four values separated by blanks: x, y, width, height; "
      "the default is kept\n"
      " line 28: unreadable row of ! PRF FILE OPTIONS: (all its rows); the default is kept\n"
      " line 65: the default format 17 is not from 1 to 16; the default is kept\n"
      " line 47: the frame width is not from 0.2 to 0.8; the default is kept\n"
      " line 51: unreadable value of ! TEXT COLOR:; the default is kept\n"
      " line 56: font number 0 is not a size from 1 to 200; the default is kept\n"
      " line 41: the number of file arguments in \"DOS version (x)\" is not a digit; the default "
      "is kept\n"};
  // Comparing the whole output checks that nothing else is said, such as about the grid or the
  // blank colors and fonts.
  EXPECT_EQ(messages, said[0] + said[1]);
}

TEST_F(Settings, FindSettingsKeyReadsOnFromWhereItIsWithoutRegardToCase) {
  write_text("keys.set", "first\n  some text ! Grid: here\n! GRID:\nlast\n");
  platform::FileUnits units;
  ASSERT_TRUE(units.open(kSettingsUnit, "keys.set", platform::FileStatus::old_file));
  int found = -1;
  std::string line;
  find_settings_key(units, kSettingsUnit, "! GRID:   ", found, line);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(line, "  some text ! Grid: here");
  find_settings_key(units, kSettingsUnit, "! grid:", found, line);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(units.lines_read(kSettingsUnit), 3);
  // A third search reads on to the end of the file and reports 0 rather than starting again from
  // the top.
  find_settings_key(units, kSettingsUnit, "! grid:", found, line);
  EXPECT_EQ(found, 0) << "no rewind: the end of the file";
}

TEST_F(Settings, ProgramKeysAreMatchedInAnyCaseAndEveryTextKeepsItsCase) {
  // The section key is written in lower case and is still found; nothing in this section is
  // refused.
  const std::string messages = start_with(
      "! run programs:\n"
      "  edit = gedit --new-window ! My editor ! windows version\n"
      "  MyProg = c:\\bin\\my.exe ! my help\n"
      "  A_name_of_16_ch = \"/opt/My Tools/run\" ! veltrane-like help ! Dos Version ( )\n"
      "  treor = \n"
      "  treor = /opt/treor90\n");
  EXPECT_EQ(messages, "");
  const run_programs_record& r = grv.run_programs;
  EXPECT_EQ(r.editor_command, "gedit --new-window");
  // Named programs take slots in the order they are first met, so edit is 1 and treor 2. The
  // version text keeps its lower case.
  EXPECT_EQ(r.editor_slot, 1);
  EXPECT_EQ(grv.version[1], "windows version");
  // A program named twice keeps its first slot; its last command stands.
  EXPECT_EQ(r.treor_slot, 2);
  EXPECT_EQ(r.treor_command, "/opt/treor90");
  // Refinement, not named in the file, follows the named ones at 3.
  EXPECT_EQ(r.refinement_slot, 3);
  EXPECT_EQ(r.nb_named_programs, 5);
  // treor is a named program, so only MyProg and the quoted one count as user programs, in slots 6
  // and 7.
  ASSERT_EQ(r.nb_user_programs, 2);
  EXPECT_EQ(grv.user_prog_name[1], "MyProg");
  EXPECT_EQ(grv.user_progr[1], "c:\\bin\\my.exe");
  EXPECT_EQ(grv.user_progr_help[1], "my help");
  EXPECT_EQ(grv.version[6], "");
  EXPECT_EQ(grv.user_prog_name[2], "A_name_of_16_ch");
  // The quotes are taken off the command, and its inner blank is kept.
  EXPECT_EQ(grv.user_progr[2], "/opt/My Tools/run");
  EXPECT_EQ(grv.veltrane_progr[2], 1);
  // Blank parentheses give no file arguments, and the version text keeps its case and blanks.
  EXPECT_EQ(grv.version[7], "Dos Version ( )");
  EXPECT_EQ(grv.nb_dos_arg[7], 0);
}

// Program lines as a user may write them: the file that Save settings writes from them reads
// back to the same programs and is saved again byte for byte.
TEST_F(Settings, ProgramLinesSavedReadBackAndSaveTheSameFile) {
  // The first line has a ! before its =, the second a name longer than the saved field, the third
  // a long name with a version, the fourth an empty help, and the fifth no command.
  start_with(
      "! RUN PROGRAMS:\n"
      "Vegram    !   X  =   !   !\n"
      "  A name of 16 ch = run it ! help\n"
      "  Twelve chars  X = /bin/true ! Veltrane help ! Dos (2)\n"
      "  edit = gedit ! ! w\n"
      "  No command =\n");
  ::testing::internal::CaptureStdout();
  save_settings(grv);
  ::testing::internal::GetCapturedStdout();
  const std::string saved = read_text(scratch.path() + "graventa.set");
  // Names are saved right-aligned in 13 columns and cut to fit: "A name of 16 ch" becomes "A name
  // of 16" and "Twelve chars  X" becomes "Twelve chars". An empty help still gets its !, and a
  // missing version leaves the line ending in blanks.
  EXPECT_NE(saved.find("\n  Vegram    ! =   !   !  \n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\n A name of 16 = run it  ! help  !  \n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\n Twelve chars = /bin/true  ! Veltrane help  !  Dos (2)\n"),
            std::string::npos)
      << saved;
  // A fresh state reads the saved file and saves it again. Identical bytes show that save, read
  // and save agree, even for these unusual lines.
  grv_def fresh;
  ::testing::internal::CaptureStdout();
  start_up(fresh, scratch.path());
  save_settings(fresh);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_text(scratch.path() + "graventa.set"), saved);
}

// The number in parentheses is the count of file arguments, cut to 3 for (5). A text with no
// number, blank parentheses or no text at all gives 0. Only a non-digit is refused, and it sets
// the count to 0. Each case starts from 7, so a count left untouched would show.
TEST_F(Settings, VersionTextsGiveTheKindAndTheNumberOfFileArguments) {
  start_up(grv);
  struct Case {
    const char* version;
    int arguments;
    bool readable;
  };
  const Case cases[] = {
      {"DOS version (2)", 2, true}, {"DOS version (5)", 3, true}, {"DOS version (0)", 0, true},
      {"DOS version", 0, true},     {"", 0, true},                {"(1)", 1, true},
      {"DOS version ( )", 0, true}, {"DOS version (x)", 0, false}, {"dos (3)   ", 3, true},
  };
  for (const Case& c : cases) {
    grv.version[9] = c.version;
    grv.nb_dos_arg[9] = 7;
    EXPECT_EQ(parse_program_version(grv, 9), c.readable) << c.version;
    EXPECT_EQ(grv.nb_dos_arg[9], c.arguments) << c.version;
  }
  // The Windows kind leaves the number of arguments as it was.
  for (const char* windows : {"Windows version", "windows (2)", "W"}) {
    grv.version[9] = windows;
    grv.nb_dos_arg[9] = 2;
    EXPECT_TRUE(parse_program_version(grv, 9));
    EXPECT_EQ(grv.nb_dos_arg[9], 2) << windows;
  }
}

TEST_F(Settings, CapacitiesOutsideTheirRangeKeepTheirDefaultsWithAMessage) {
  struct Case {
    const char* lines;
    int patterns, points, reflections;
    const char* said;
  };
  const Case cases[] = {
      {" Max_Patterns = 70\n Max_Points = 2500\n Max_Refl = 9000 ! comment\n", 70, 2500, 9000,
       ""},
      {" Max_Patterns = 0\n Max_Points = -5\n Max_Refl = 100000\n", 15, 15000, 6000,
       " line 2: Max_Patterns = 0 is not from 1 to 99999"},
      {" Max_Patterns =\n Max_Points = 12.5\n", 15, 15000, 6000,
       " line 2: no value of Max_Patterns"},
      {" Max_Patterns = 2000\n Max_Points = 99999\n", 15, 15000, 6000,
       " line 3: Max_Patterns x Max_Points is above 25000000 (both capacities)"},
      {"!\n! SIGMA ARRAYS:\n", 15, 15000, 6000, ""},
  };
  for (const Case& c : cases) {
    grv_def fresh;
    write_text(scratch.path() + "graventa.set", std::string("! DIMENSIONS OF ARRAYS:\n") + c.lines);
    ::testing::internal::CaptureStdout();
    // read_array_dimensions finds the program folder through the GRAVENTA environment variable. It
    // is removed right after, so it does not reach later cases and tests that start without a
    // folder.
    platform::set_environment("GRAVENTA", scratch.path());
    read_array_dimensions(fresh);
    platform::unset_environment("GRAVENTA");
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(fresh.program_paths.Max_Patterns, c.patterns) << c.lines;
    EXPECT_EQ(fresh.program_paths.Max_Points, c.points) << c.lines;
    EXPECT_EQ(fresh.program_paths.Max_Refl, c.reflections) << c.lines;
    // An empty expected text means no message at all. Otherwise only the first message of the case
    // is looked for, as a part of what was said.
    if (*c.said == 0)
      EXPECT_EQ(said, "") << c.lines;
    else
      EXPECT_NE(said.find(c.said), std::string::npos) << c.lines << said;
  }
}

// A count of 0 leaves its axis automatic. A count outside 0-50 is refused for its own axis only,
// leaving that axis automatic with count 0. Counts as large as 2147483647 are read as numbers and
// refused by range, not as unreadable.
TEST_F(Settings, GraduationCountsOutsideZeroToFiftyLeaveTheirAxisAutomaticWithAMessage) {
  struct Case {
    const char* line;
    int x, x_auto, y, y_auto;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"5 0", 5, 0, 0, 1, {}},
      {"50 1", 50, 0, 1, 0, {}},
      {"100000000 7", 0, 1, 7, 0,
       {" line 2: the number of X graduations 100000000 is not from 0 to 50; the default is kept"}},
      {"2147483647 -1", 0, 1, 0, 1,
       {" line 2: the number of X graduations 2147483647 is not from 0 to 50",
        " line 2: the number of Y graduations -1 is not from 0 to 50"}},
      {"3 51", 3, 0, 0, 1, {" line 2: the number of Y graduations 51 is not from 0 to 50"}},
  };
  for (const Case& c : cases) {
    grv_def fresh;
    write_text(scratch.path() + "graventa.set", std::string("! GRADUATIONS:\n") + c.line + "\n");
    ::testing::internal::CaptureStdout();
    start_up(fresh, scratch.path());
    const std::string said = ::testing::internal::GetCapturedStdout();
    const plot_frame_record& f = fresh.plot_frame;
    EXPECT_EQ(f.nb_x_graduations, c.x) << c.line;
    EXPECT_EQ(f.x_graduations_auto, c.x_auto) << c.line;
    EXPECT_EQ(f.nb_y_graduations, c.y) << c.line;
    EXPECT_EQ(f.y_graduations_auto, c.y_auto) << c.line;
    if (c.said.empty()) {
      EXPECT_EQ(said, "") << c.line;
    }
    for (const std::string& text : c.said)
      EXPECT_NE(said.find(text), std::string::npos) << c.line << '\n' << said;
  }
}

TEST_F(Settings, EveryValueSavedAtTheEndsOfItsRangeReadsBackUnchanged) {
  // An empty settings file starts from the defaults in the scratch folder, where the save below
  // goes.
  start_with("");
  const float big = std::numeric_limits<float>::max();
  const int low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
  main_window_record& w = grv.main_window;
  w.window_x = 0.8f;
  w.window_y = 0.0f;
  w.window_width = 0.2f;
  w.window_height = 1.0f;
  grv.program_paths.Max_Refl = 99999;
  analysis_state_record& a = grv.analysis_state;
  a.detection_threshold_1 = -100.0f;  // saved as "*****" before
  a.detection_threshold_2 = big;
  a.background_threshold = -big;
  a.res_u = -big;
  a.res_v = 12345678.0f;
  a.res_w = 0.0625f;
  plot_frame_record& f = grv.plot_frame;
  f.frame_width = 0.2f;
  f.frame_left = 0.4f;
  f.frame_right = 0.6f;
  f.grid_x = 1;
  f.nb_x_graduations = 50;
  f.x_graduations_auto = 0;
  plot_options_record& o = grv.plot_options;
  // Text colors at both ends of int, then -1, white and black, one per text item.
  const int colors[] = {low, high, -1, 16777215, 0};
  for (int k = 1; k <= kTextItems; ++k) o.text_colors[k] = colors[k - 1];
  w.screen_background_color = low;
  w.text_background_color = high;
  grv.format_codes.default_format = 16;
  // The options of two patterns and of the profile-file and fit-result curves, each field at
  // both ends of its type's range.
  struct options {
    int color, marker;
    float size;
    int style, pen_width;
  };
  const options ends[] = {{low, high, big, low, high}, {high, low, -big, high, low},
                          {0, -1, 9.9f, 99, -9}, {-1, 999, 0.05f, -10, 100}};
  // Fills rows 1 to rows of one family of option arrays from ends. It is applied both to the grv_
  // arrays, which the dump shows and reading fills, and to the current arrays, which the Save test
  // below shows are what is saved.
  const auto set_rows = [&](int rows, auto& color, auto& marker, auto& size, auto& style,
                            auto& pen_width) {
    for (int k = 1; k <= rows; ++k) {
      color[k] = ends[k - 1].color;
      marker[k] = ends[k - 1].marker;
      size[k] = ends[k - 1].size;
      style[k] = ends[k - 1].style;
      pen_width[k] = ends[k - 1].pen_width;
    }
  };
  grv.pattern_counters.pattern_count = 2;
  set_rows(2, grv.grv_pattern_color, grv.grv_marker_type, grv.grv_marker_size,
           grv.grv_pattern_style, grv.grv_pattern_pen_width);
  set_rows(2, grv.pattern_color, grv.marker_type, grv.marker_size, grv.pattern_style,
           grv.pattern_pen_width);
  set_rows(4, grv.grv_PRF_pattern_color, grv.grv_PRF_marker_type, grv.grv_PRF_marker_size,
           grv.grv_PRF_pattern_style, grv.grv_PRF_pattern_pen_width);
  set_rows(4, grv.PRF_pattern_color, grv.PRF_marker_type, grv.PRF_marker_size,
           grv.PRF_pattern_style, grv.PRF_pattern_pen_width);
  set_rows(4, grv.grv_TVX_pattern_color, grv.grv_TVX_marker_type, grv.grv_TVX_marker_size,
           grv.grv_TVX_pattern_style, grv.grv_TVX_pattern_pen_width);
  set_rows(4, grv.TVX_pattern_color, grv.TVX_marker_type, grv.TVX_marker_size,
           grv.TVX_pattern_style, grv.TVX_pattern_pen_width);
  // The size 0.05 is saved as 0.1 (one decimal).
  grv.grv_PRF_marker_size[4] = grv.grv_TVX_marker_size[4] = 0.1f;
  // The dump before saving is what reading the saved file must give back.
  const std::string expected = dump_settings(grv);

  ::testing::internal::CaptureStdout();
  save_settings(grv);
  ::testing::internal::GetCapturedStdout();
  const std::string saved = read_text(scratch.path() + "graventa.set");
  // The banner at the top is made of asterisks, so the search for a starred field starts at the
  // first section.
  EXPECT_EQ(saved.find("**", saved.find("! MAIN WINDOW")), std::string::npos) << saved;
  grv_def fresh;
  write_text(scratch.path() + "graventa.set", saved);
  ::testing::internal::CaptureStdout();
  start_up(fresh, scratch.path());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "no value refused";
  EXPECT_EQ(dump_settings(fresh), expected);
  // The number of plot rows saved follows the pattern count (the Save test writes three rows for
  // two patterns and one extra curve), so the fresh state gets the same count before it saves.
  fresh.pattern_counters.pattern_count = 2;
  ::testing::internal::CaptureStdout();
  save_settings(fresh);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_text(scratch.path() + "graventa.set"), saved) << "saved again the same";
}

TEST_F(Settings, WindowPlaceIsKeptOnTheScreen) {
  struct Case {
    const char* line;
    float x, y, width, height;
  };
  // "0.9 -0.1 0.5 0.6" is moved back to 0.1 0.1 with its size kept. "0.5 0.4 0.7 -1" keeps its
  // place, and its size becomes 0.5 by 0.6, which reaches the right and bottom edges (0.5 + 0.5,
  // 0.4 + 0.6). Commas followed by blanks separate the values, and three values keep all four
  // defaults.
  const Case cases[] = {
      {"0.2 0.3 0.5 0.6", 0.2f, 0.3f, 0.5f, 0.6f},
      {"0.9 -0.1 0.5 0.6", 0.1f, 0.1f, 0.5f, 0.6f},
      {"0.5 0.4 0.7 -1", 0.5f, 0.4f, 0.5f, 0.6f},
      {"0.1, 0.1, 0.3, 0.3", 0.1f, 0.1f, 0.3f, 0.3f},
      {"0.2 0.2 0.5", 0.1f, 0.1f, 0.8f, 0.8f},
  };
  for (const Case& c : cases) {
    grv_def fresh;
    write_text(scratch.path() + "graventa.set",
               std::string("! MAIN WINDOW POSITION AND SIZE:\n") + c.line + "\n");
    ::testing::internal::CaptureStdout();
    start_up(fresh, scratch.path());
    ::testing::internal::GetCapturedStdout();
    const main_window_record& w = fresh.main_window;
    EXPECT_FLOAT_EQ(w.window_x, c.x) << c.line;
    EXPECT_FLOAT_EQ(w.window_y, c.y) << c.line;
    EXPECT_FLOAT_EQ(w.window_width, c.width) << c.line;
    EXPECT_FLOAT_EQ(w.window_height, c.height) << c.line;
  }
}

TEST_F(Settings, DataFormatRowsEndAtCodeZeroOrABadCode) {
  const std::string messages = start_with(
      "! DATA FILES EXTENSIONS:\n! heading\n" + format_row(2, "*.two", "!Two") + "\n" +
      format_row(-3, "*.neg", "!Negative") + "\n" + format_row(4, "*.four", "!Four") + "\n");
  EXPECT_EQ(grv.File_extension[2], "*.two");
  EXPECT_EQ(grv.File_type[2], "Two");
  EXPECT_EQ(grv.File_extension[4], "*.DAT;*.D1B");
  EXPECT_NE(messages.find(" line 4: data-format code -3 is not from 1 to 16: the rows end here"),
            std::string::npos)
      << messages;
}

TEST_F(Settings, RememberedFolderIsReadOnlyInTheProgramFolderAndGetsItsSeparator) {
  struct Case {
    const char* content;
    const char* folder;
  };
  // graventa.dir holds the remembered folder on its first line. Its blanks are trimmed, and a
  // separator in the folder's own style is added when it has none: c:\data gets a backslash, the
  // others a slash. An empty first line or an empty file gives no folder.
  const Case cases[] = {
      {"c:\\data\n", "c:\\data\\"},
      {"   /home/user/data   \nsecond line\n", "/home/user/data/"},
      {"/home/user/data/\n", "/home/user/data/"},
      {"\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    write_text(scratch.path() + "graventa.dir", c.content);
    grv_def fresh;
    start_up(fresh, scratch.path());
    EXPECT_EQ(fresh.program_paths.working_folder, c.folder) << c.content;
    // The path of graventa.dir is set even when the file gives no folder.
    EXPECT_EQ(fresh.program_paths.folder_file_path, scratch.path() + "graventa.dir");
  }
  // A line longer than the 132 characters of a settings line is the folder whole.
  write_text(scratch.path() + "graventa.dir", "/" + std::string(140, 'a') + "\n");
  grv_def deep;
  start_up(deep, scratch.path());
  EXPECT_EQ(deep.program_paths.working_folder, "/" + std::string(140, 'a') + "/");
  // Without GRAVENTA the file of the current folder is not read.
  write_text("graventa.dir", "/elsewhere\n");
  grv_def unset;
  start_up(unset);
  EXPECT_EQ(unset.program_paths.working_folder, "");
}

// A state with two loaded patterns, an extra curve, user programs and changed options: what
// Save settings writes for it is the file below, written by hand from the layout of each line.
TEST_F(Settings, SaveWritesTheHandWrittenFileAndKeepsTheOldOneAsBak) {
  // The old file holds no known section, so start_up keeps the defaults, and saving must move the
  // file to graventa.bak.
  write_text(scratch.path() + "graventa.set", "! old settings\n");
  ::testing::internal::CaptureStdout();
  start_up(grv, scratch.path());
  grv.main_window.window_x = 0.05f;
  grv.main_window.window_height = 0.625f;
  grv.program_paths.log_switch = 1;
  grv.format_codes.sigma_arrays = 1;
  grv.program_paths.Max_Refl = 12000;
  grv.analysis_state.detection_threshold_1 = 0.5f;
  grv.analysis_state.background_threshold = 0.125f;
  grv.run_programs.dicvol_command.clear();  // a named program without command is left out
  grv.version[grv.run_programs.cobrante_slot] = "DOS version (1)";
  // User programs go in slots 6 and up, so version[6] is that of the first. The second has no help
  // or version and is saved with empty fields.
  grv.run_programs.nb_user_programs = 2;
  grv.user_prog_name[1] = "Sixteen_chars_xy";
  grv.user_progr[1] = "/opt/tool";
  grv.user_progr_help[1] = "Runs the tool";
  grv.version[6] = "Windows version";
  grv.user_prog_name[2] = "Mine";
  grv.user_progr[2] = "mine.sh";
  // Two patterns and one extra curve give three plot rows, so marker_size[3] is saved; 0.25 is
  // written with one decimal as 0.3.
  grv.pattern_counters.pattern_count = 2;
  grv.pattern_counters.extra_curves = 1;
  grv.pattern_color[2] = 12345;
  grv.marker_size[3] = 0.25f;
  grv.PRF_marker_type[1] = 7;
  grv.TVX_pattern_pen_width[5] = 3;
  grv.plot_frame.grid_x = 1;
  grv.plot_frame.nb_x_graduations = 8;
  grv.plot_frame.x_graduations_auto = 0;
  grv.plot_options.text_colors[kYLegend] = 255;
  grv.plot_frame.frame_width = 0.55f;
  grv.analysis_state.res_u = 0.0123f;
  grv.analysis_state.res_v = -0.05f;
  grv.File_extension[2] = "*.dat";
  grv.File_type[2] = "My counts";
  grv.format_codes.default_format = 12;
  grv.main_window.frame_color = 255;
  save_settings(grv);
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(said, "[] Graventa settings has been saved in 'Graventa.set' \n");

  // Traced from the changes above: the dicvol line is left out, and "Sixteen_chars_xy" is cut to
  // the 13-column name field. The frame width 0.55 and the resolution V -0.05 are written without
  // a leading zero, as .55 and -.0500. Each data-format name is padded with blanks after its ! to
  // a fixed width.
  const std::vector<std::string> expected = {
      "!***********************************************",
      "!                                              *",
      "!*      G r a v e n t a   s e t t i n g s      *",
      "!                                              *",
      "!***********************************************",
      "!",
      "! MAIN WINDOW POSITION AND SIZE:",
      "     0.050 0.100 0.800 0.625",
      "!",
      "! LOG FILE:",
      "  Y",
      "! HELP FILES:",
      "  N",
      "!",
      "! DIMENSIONS OF ARRAYS:",
      " Max_Patterns =    15    ! max. number of patterns",
      " Max_Points   = 15000    ! max. number of data points",
      " Max_Refl     = 12000    ! max. number of Bragg reflexions",
      "!",
      "! SIGMA ARRAYS: ",
      "     Y",
      "!",
      "! PEAK SEARCH DETECTION THRESHOLDS:",
      "      0.500 2.000",
      "!",
      "! BACKGROUND THRESHOLD:",
      "      0.125",
      "!",
      "! RUN PROGRAMS:",
      "     Veltrane = kaltrix    ! Veltrane program    !  Windows version",
      "         Edit = xdg-open    ! My favorite editor  !  Windows version",
      "     Cobrante = cobrante    ! Cobrante program    !  DOS version (1)",
      "        Treor = treor    ! TREOR90 program     !  Windows version",
      "Sixteen_chars = /opt/tool  ! Runs the tool  !  Windows version",
      "         Mine = mine.sh  !   !  ",
      "!",
      "! PLOT OPTIONS SETTINGS:",
      "! n     color     marker    size    style    pen_width",
      "  1  16711680        4      1.5       1           1",
      "  2     12345        4      1.5       1           1",
      "  3     32768        4      0.3       1           1",
      "!",
      "! PRF FILE OPTIONS:",
      "! n     color     marker    size    style   pen_width",
      "  1       255        7      1.5       0           1",
      "  2         0        1      0.0       1           1",
      "  3  16711680        1      0.0       1           1",
      "  4     32768        8      2.5       0           1",
      "!",
      "! TVX FILE OPTIONS:",
      "! n     color     marker    size    style   pen_width",
      "  1       255        4      1.5       0           1",
      "  2         0        1      0.0       1           1",
      "  3  16711680        1      0.0       1           1",
      "  4         0        1      0.0       1           1",
      "  5     32768        8      2.5       0           3",
      "!",
      "! GRID: ",
      "   1  0",
      "!",
      "! GRADUATIONS: ",
      "   8  0",
      "!",
      "! TEXT COLOR:",
      " main title:              0",
      " X legend:                0",
      " Y legend:              255",
      " X graduations:           0",
      " Y graduations:           0",
      "!",
      "! FRAME WIDTH [0.2-0.8]:",
      "  .55",
      "!",
      "! MY RESOLUTION PARAMETERS (U,V,W):",
      "   0.0123 -.0500 0.0000",
      "!",
      "! DATA FILES EXTENSIONS:",
      "! format_order    extension                            type",
      "       1          *.XY;*.DAT;*.BGR                     !X,Y data + INSTRM=10            ",
      "       2          *.dat                                !My counts                       ",
      "       3          *.DAT                                !INSTRM=1                        ",
      "       4          *.DAT;*.D1B                          !INSTRM=3                        ",
      "       5          *.DAT                                !INSTRM=4                        ",
      "       6          *.DAT                                !INSTRM=5                        ",
      "       7          *.DAT                                !INSTRM=6                        ",
      "       8          *.DAT                                !INSTRM=8: DMC/PSI               ",
      "       9          *.UXD                                !INSTRM=9: RX (Socabim)          ",
      "      10          *.DAT                                !INSTRM=11                       ",
      "      11          *.PRF                                !PRF files                       ",
      "      12          *.TVX                                !TAVEX files                     ",
      "      13          *.DAT                                !GSAS data                       ",
      "      14          *.MCD                                !M70 (QMR)                       ",
      "      15          *.*                                  !K5A (QMR)                       ",
      "      16          *.00                                 !T3B/T5B (QMR)                   ",
      "!",
      "! MY DEFAULT FORMAT [1-16]:",
      "  12",
      "!",
      "! BACKGROUND SCREEN:",
      "  background screen color:   15780518",
      "  background text color  :   16711680",
      "  background plot color  :   16777215",
      "  plot frame color       :        255",
      "!",
  };
  EXPECT_EQ(read_text(scratch.path() + "graventa.set"), joined(expected));
  // graventa.bak holds the file as it was before this save.
  EXPECT_EQ(read_text(scratch.path() + "graventa.bak"), "! old settings\n");

  // Read back, the file gives what was saved (the current options become the settings' ones).
  grv_def again;
  ::testing::internal::CaptureStdout();
  // Reading the saved file fills the grv_ settings arrays from the rows written for the current
  // options. So marker size 3 comes back as the rounded 0.3, slot 4, which has no row, takes the
  // default color cycle, and dicvol, left out, gets its default command again.
  start_up(again, scratch.path());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(again.program_paths.Max_Refl, 12000);
  EXPECT_EQ(again.grv_pattern_color[2], 12345);
  EXPECT_FLOAT_EQ(again.grv_marker_size[3], 0.3f);
  EXPECT_EQ(again.grv_pattern_color[4], 16711935) << "slots without a row take the cycle";
  EXPECT_EQ(again.run_programs.dicvol_command, "dicvol");
  EXPECT_EQ(again.nb_dos_arg[again.run_programs.cobrante_slot], 1);
  EXPECT_EQ(again.user_prog_name[1], "Sixteen_chars");
  EXPECT_EQ(again.user_progr[2], "mine.sh");
  EXPECT_FLOAT_EQ(again.analysis_state.res_v, -0.05f);
  EXPECT_EQ(again.File_type[2], "My counts");
  EXPECT_EQ(again.format_codes.default_format, 12);
}

TEST_F(Settings, AFailedSaveLeavesNothingHalfWrittenAndSaysWhy) {
  start_up(grv);
  // The folder of this path does not exist, so the file cannot be opened for writing.
  grv.program_paths.settings_file_path = scratch.path() + "no such folder/graventa.set";
  ::testing::internal::CaptureStdout();
  save_settings(grv);
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("! Problem: the settings cannot be written to"), std::string::npos) << said;
  // A failed save sets io_status to 1 and does not create the missing folder.
  EXPECT_EQ(grv.file_status.io_status, 1);
  EXPECT_FALSE(platform::folder_exists(scratch.path() + "no such folder"));
}

}  // namespace
}  // namespace plotter::shell
