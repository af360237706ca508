// The X-space dialogs (data kind, wavelength, p1), the selection dialogs (files, sections,
// counters, columns to save) and the analysis dialogs (smoothing, thresholds and doublet mode,
// command line), answered by script lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/plot/analysis_dialogs.h"
#include "plotter/plot/plot_routines.h"
#include "plotter/plot/selection_dialogs.h"
#include "plotter/plot/tests/mouse_testing.h"
#include "plotter/plot/x_space_dialogs.h"
#include "plotter/shell/start_up.h"

namespace plotter::plot {
namespace {

using namespace plotter::plot::testing;

// Each test queues the lines that answer its dialogs and then calls the routine, so each dialog
// the routine opens takes the next queued line; an answer left unused shows in
// pending_script_entries.
class Dialogs : public PlotTest {
 protected:
  // The line must be queued before the routine that opens the dialog is called, because the
  // routine reads its answer while the dialog is open.
  void answer(const std::string& line) { platform::queue_script_line(line); }
  // n patterns (the arrays re-dimensioned for a counter file's 75 slots when needed).
  void patterns(int n) {
    // The arrays are redimensioned before any pattern is added, so add_pattern writes into arrays
    // of the new size; below Max_Patterns they stay as they are.
    if (n >= grv.program_paths.Max_Patterns) shell::redimension_arrays(grv, 75, 100);
    // Each pattern gets the two points (0, 0) and (1, 1) and the title pk, so slot 5 holds "p5".
    for (int k = 1; k <= n; ++k) add_pattern(grv, {{0, 1}, {0, 1}, std::string("p").append(std::to_string(k))});
  }
};

// ---- X space

TEST_F(Dialogs, WavelengthIsGivenAboveATenthOfAnAngstrom) {
  patterns(1);
  grv.Titre_fichier[1] = "Yobs";
  grv.longueur_onde[1] = 0;
  int slot = 1;
  // Later answers give only part of the prompt, which is enough for the dialog to be matched.
  answer("dialog \"Enter wavelength (\xC5):\" ok edit 2=1.5406");
  ask_wavelength(grv, slot);
  EXPECT_EQ(grv.longueur_onde[1], 1.5406f);
  EXPECT_EQ(grv.plot_options.wavelength_given, 1);
  // The kept caption puts the slot number in two characters before the title: " 1- Yobs" here,
  // "12- Ycalc" for slot 12 below.
  EXPECT_EQ(grv.dialog_memory.kept_dialogs["ask_wavelength"][0].caption, " 1- Yobs");
  // 0.1 itself is refused as well as a negative value. Each refusal clears wavelength_given and
  // leaves the 1.5406 stored before.
  for (const char* refused : {"0.1", "-1.5406"}) {
    answer(std::string(R"(dialog "Enter wavelength" ok edit 2=)") + refused);
    ask_wavelength(grv, slot);
    EXPECT_EQ(grv.longueur_onde[1], 1.5406f) << refused << " is refused, not stored";
    EXPECT_EQ(grv.plot_options.wavelength_given, 0) << refused;
  }
  // Cancel keeps the stored wavelength, even though the field holds 2.2.
  answer(R"(dialog "Enter wavelength" cancel edit 2=2.2)");
  ask_wavelength(grv, slot);
  EXPECT_EQ(grv.longueur_onde[1], 1.5406f);
  // The value written as =" " keeps its blank, so the field holds one space and not an empty text.
  answer(R"(dialog "Enter wavelength" ok edit 2=" ")");
  // The flag is set first so that the blank answer can be seen to clear it.
  grv.plot_options.wavelength_given = 1;
  ask_wavelength(grv, slot);
  EXPECT_EQ(grv.plot_options.wavelength_given, 0) << "a blank field only clears the flag";

  // With a single-crystal prf loaded, the dialog shows the prf file's name, which is what this
  // answer matches.
  grv.reflection_state.prf_loaded = grv.reflection_state.prf_single_crystal = 1;
  grv.file_names.prf_file_name = "ykmno.prf";
  answer(R"(dialog "ykmno.prf" ok edit 2=1.2)");  // the file name stands above the field
  ask_wavelength(grv, slot);
  EXPECT_EQ(grv.plot_options.wavelength_given, 1);
}

TEST_F(Dialogs, P1IsGivenFromOneMillionth) {
  // Twelve patterns are needed for slot 12 to exist.
  patterns(12);
  grv.Titre_fichier[12] = "Ycalc";
  grv.p1[12] = 7;
  int slot = 12;
  grv.reflection_state.tof_data = 1;
  answer("dialog \"Enter p1 coefficient: t.o.f. = p1 . d(\xC5):\" ok edit 2=0.000001");
  ask_p1_coefficient(grv, slot);
  EXPECT_EQ(grv.plot_options.p1_given, 1);
  EXPECT_EQ(grv.dialog_memory.kept_dialogs["ask_p1_coefficient"][0].caption, "12- Ycalc");
  // With energy data the prompt becomes the energy form, which the answers below match.
  grv.reflection_state.tof_data = 0;
  grv.reflection_state.energy_data = 1;
  // 0.0000009 lies just below the 0.000001 taken above, and -5000 is negative; each clears
  // p1_given and keeps p1 at 0.000001.
  for (const char* refused : {"0.0000009", "-5000"}) {
    answer(std::string(R"(dialog "energy (KeV) = p1 / d" ok edit 2=)") + refused);
    ask_p1_coefficient(grv, slot);
    EXPECT_EQ(grv.plot_options.p1_given, 0) << refused;
    EXPECT_EQ(grv.p1[12], 0.000001f) << refused << " is refused, not stored";
  }
  answer(R"(dialog "Enter p1" ok edit 2=)");
  ask_p1_coefficient(grv, slot);
  EXPECT_EQ(grv.p1[12], 0.000001f) << "a blank field keeps p1";
}

TEST_F(Dialogs, DataSpaceSetsTheKindAndTheLegend) {
  grv.plot_legends.x_legend = "old";
  grv.reflection_state.cw_data = 1;
  // Cancel leaves both the data kind and the legend, although box 3 is ticked.
  answer(R"(dialog "Select the X data space:" cancel check 3=1)");
  choose_x_data_space(grv);
  EXPECT_EQ(grv.reflection_state.cw_data, 1);
  EXPECT_EQ(grv.plot_legends.x_legend, "old");
  // OK with box 3 sets energy data and clears the other two kinds, so exactly one kind stays set.
  answer(R"(dialog "Select the X data space:" ok check 3=1)");
  choose_x_data_space(grv);
  EXPECT_EQ(grv.reflection_state.energy_data, 1);
  EXPECT_EQ(grv.reflection_state.cw_data, 0);
  EXPECT_EQ(grv.reflection_state.tof_data, 0);
  EXPECT_EQ(grv.plot_legends.x_legend, "Energy (Kev)");
  answer(R"(dialog "Select the X data space:" ok check 2=1)");
  choose_x_data_space(grv);
  EXPECT_EQ(grv.reflection_state.tof_data, 1);
  EXPECT_EQ(grv.plot_legends.x_legend, "t.o.f. (microsec.)");
}

TEST_F(Dialogs, TheAnalysisReachesTheDialogsThroughTheRoutinesRecord) {
  patterns(2);
  grv.reflection_state.tof_data = 1;
  // install_plot_routines fills grv.routines; the three answers are queued in the order the three
  // calls ask for them.
  install_plot_routines(grv);
  int slot = 2, passes = 1;
  answer(R"(dialog "Enter wavelength" ok edit 2=2.4)");
  answer(R"(dialog "Enter p1 coefficient: t.o.f." ok edit 2=5000)");
  answer(R"(dialog "smoothing" ok edit 2=3)");
  grv.routines.ask_wavelength(grv, slot);
  grv.routines.ask_p1_coefficient(grv, slot);
  grv.routines.ask_smoothing_iterations(grv, passes);
  EXPECT_EQ(grv.longueur_onde[2], 2.4f);
  EXPECT_EQ(grv.p1[2], 5000);
  EXPECT_EQ(passes, 3);
  // No answer is left, so each routine opened its dialog through the routines record.
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  // The selection dialogs for the pattern files, the drawing and the excluded-region test for
  // the shell's text windows.
  EXPECT_TRUE(grv.routines.select_files_to_plot);
  EXPECT_TRUE(grv.routines.select_columns_to_save);
  EXPECT_TRUE(grv.routines.draw_plot);
  // The region runs from -1 to 0.5, which holds point 1 of slot 2, whose X is 0 (patterns gives
  // every slot X 0 and 1).
  grv.analysis_state.nb_excluded = 1;
  grv.angle_min_zone_exclue[1] = -1;
  grv.angle_max_zone_exclue[1] = 0.5f;
  int point = 1, inside = 0;
  grv.routines.is_in_excluded_region(grv, point, slot, inside);
  EXPECT_EQ(inside, 1);
}

// ---- Selection

TEST_F(Dialogs, FilesToPlotInColumnsOfTwenty) {
  patterns(25);
  grv.trace_pattern[3] = 0;
  // Boxes 1 to 25, then OK (26) and Cancel (27).
  answer(R"(dialog "Select files to plot -" ok check 1=0 check 2=0 check 3=1 check 25=0)");
  select_files_to_plot(grv);
  EXPECT_EQ(grv.trace_pattern[1], 0);
  EXPECT_EQ(grv.trace_pattern[3], 1);
  EXPECT_EQ(grv.trace_pattern[25], 0);
  EXPECT_EQ(grv.pattern_counters.files_read, 22);
  EXPECT_EQ(grv.pattern_counters.current_pattern, 3) << "the first ticked";
  EXPECT_EQ(grv.plot_options.file_selection_confirmed, 1);
  // A multi-column file asks for columns rather than files, as the prompt matched here shows.
  grv.analysis_state.multi_column_file = 1;
  // Cancel leaves trace_pattern and files_read as they were and clears file_selection_confirmed.
  answer(R"(dialog "Select columns to plot -" cancel check 1=1)");
  select_files_to_plot(grv);
  EXPECT_EQ(grv.trace_pattern[1], 0);
  EXPECT_EQ(grv.pattern_counters.files_read, 22) << "Cancel: the count stays";
  EXPECT_EQ(grv.plot_options.file_selection_confirmed, 0);
}

TEST_F(Dialogs, SectionsAndCountersOfACounterFile) {
  // Seventy patterns make seven sections of ten slots, section k holding slots 10(k - 1) + 1 to
  // 10k.
  patterns(70);
  answer(
      R"(dialog "- Select sections to plot - " ok check 1=0 check 2=0 check 3=0 check 4=1 check 5=0 check 6=0 check 7=0)");
  select_sections_to_plot(grv);
  EXPECT_EQ(grv.trace_pattern[30], 0);
  EXPECT_EQ(grv.trace_pattern[31], 1);
  EXPECT_EQ(grv.trace_pattern[40], 1);
  EXPECT_EQ(grv.trace_pattern[41], 0);
  EXPECT_EQ(grv.analysis_state.selected_section_count, 1);
  EXPECT_EQ(grv.analysis_state.current_section, 4);
  EXPECT_EQ(grv.plot_legends.main_title, "Section no:  4");
  EXPECT_EQ(grv.plot_options.write_section_legends, 1);
  // The commands of one pattern act on a counter shown: the first one (slot 1 stayed current).
  EXPECT_EQ(grv.pattern_counters.current_pattern, 31);

  // The detector boxes 1 to 10 stand for slots 31 to 40 of section 4; clearing boxes 1 and 10
  // leaves slots 32 to 39, eight patterns, with 32 the first shown.
  answer(R"(dialog "- Select detectors to plot - " ok check 1=0 check 10=0)");
  select_detectors_to_plot(grv);
  EXPECT_EQ(grv.trace_pattern[31], 0);
  EXPECT_EQ(grv.trace_pattern[35], 1);
  EXPECT_EQ(grv.trace_pattern[40], 0);
  EXPECT_EQ(grv.pattern_counters.files_read, 8);
  EXPECT_EQ(grv.pattern_counters.current_pattern, 32);

  // Three sections ticked give their numbers joined by commas; all seven ticked give a title of
  // one blank.
  answer(R"(dialog "sections" ok check 1=1 check 3=1 check 4=0 check 5=1)");
  select_sections_to_plot(grv);
  EXPECT_EQ(grv.plot_legends.main_title, "Sections no: 1,3,5");
  answer(
      R"(dialog "sections" ok check 1=1 check 2=1 check 3=1 check 4=1 check 5=1 check 6=1 check 7=1)");
  select_sections_to_plot(grv);
  EXPECT_EQ(grv.plot_legends.main_title, " ");
}

TEST_F(Dialogs, ColumnsToSaveAreReadFromTheRowOfTheirSlot) {
  patterns(3);
  grv.trace_pattern[2] = 0;
  // Item 1 heads the boxes; slot 1: text 2, X 3, Y 4; slot 3: text 5, X 6, Y 7; OK 8.
  answer(R"(dialog "Select X and Y columns to save:" ok check 6=0)");
  std::vector<int> x, y;
  select_columns_to_save(grv, x, y);
  EXPECT_EQ(x, (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(y, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 1);
  // With every box cleared the routine shows the message answered by the next line and leaves
  // dialog_confirmed at 0.
  answer(R"(dialog "Select X and Y columns to save:" ok check 3=0 check 4=0 check 6=0 check 7=0)");
  answer(R"(message "! No selected column ! " ok)");
  select_columns_to_save(grv, x, y);
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 0);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
}

// ---- Analysis

TEST_F(Dialogs, SmoothingPassesAndBackgroundThreshold) {
  int passes = 3;
  answer(R"(dialog "Number of iterations for smoothing procedure" ok edit 2=5)");
  ask_smoothing_iterations(grv, passes);
  EXPECT_EQ(passes, 5);
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 1);
  // Cancel keeps the 5 taken before, even though the field holds 9, and clears dialog_confirmed.
  answer(R"(dialog "Number of iterations" cancel edit 2=9)");
  ask_smoothing_iterations(grv, passes);
  EXPECT_EQ(passes, 5);
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 0);

  grv.analysis_state.background_threshold = 0.2f;
  // The blank field replaces the 0.2 set above with 0.05.
  answer(R"(dialog "Background threshold" ok edit 2=)");
  ask_background_threshold(grv);
  EXPECT_EQ(grv.analysis_state.background_threshold, 0.05f) << "a blank field is the default";
  // Cancel does not take the 0.3 typed into the field.
  answer(R"(dialog "Background threshold" cancel edit 2=0.3)");
  ask_background_threshold(grv);
  EXPECT_EQ(grv.analysis_state.background_threshold, 0.05f);
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 0);
}

TEST_F(Dialogs, PeakSearchOptionsAndTheDoubletWavelengths) {
  patterns(2);
  // Slot 2 is made current because the doublet wavelength is written into the current pattern's
  // slot.
  grv.pattern_counters.current_pattern = 2;
  shell::analysis_state_record& a = grv.analysis_state;
  a.peak_search_option = 1;
  // Blank fields 2 and 4 give 0.02 and 2.0; field 6 sets the background threshold; box 9 sets
  // option 3.
  answer(R"(dialog "Peak threshold" ok edit 2= edit 4= edit 6=0.1 check 9=1)");
  set_peak_search_options(grv);
  EXPECT_EQ(a.detection_threshold_1, 0.02f);
  EXPECT_EQ(a.detection_threshold_2, 2.0f);
  EXPECT_EQ(a.background_threshold, 0.1f);
  EXPECT_EQ(a.peak_search_option, 3);
  // The search keeps the Kalpha1 lines: the pattern takes the published Kalpha1 wavelength.
  EXPECT_EQ(grv.longueur_onde[2], 0.70926f) << "Mo";
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 1);
  // Cancel keeps the option, the wavelength and the thresholds, although field 2 holds 0.5 and box
  // 10 is ticked.
  answer(R"(dialog "Peak threshold" cancel edit 2=0.5 check 10=1)");
  set_peak_search_options(grv);
  EXPECT_EQ(a.peak_search_option, 3);
  EXPECT_EQ(grv.longueur_onde[2], 0.70926f);
  EXPECT_EQ(a.detection_threshold_1, 0.02f);
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 0);
  answer(R"(dialog "Peak threshold" ok check 10=1)");
  set_peak_search_options(grv);
  EXPECT_EQ(grv.longueur_onde[2], 1.78892f) << "Co";
  answer(R"(dialog "Peak threshold" ok check 8=1)");
  set_peak_search_options(grv);
  EXPECT_EQ(grv.longueur_onde[2], 1.540598f) << "Cu, not 0";
  // Box 7 leaves the wavelength that box 8 wrote.
  answer(R"(dialog "Peak threshold" ok check 7=1)");
  set_peak_search_options(grv);
  EXPECT_EQ(grv.longueur_onde[2], 1.540598f) << "single peaks keep the wavelength";
}

// A line longer than the 64 characters the command kept once runs whole: touch of a 70-character
// name made a file of its first 58 characters. The next use opens with the whole line, which an OK
// gives again as typed; a Cancel gives nothing and logs the line too.
TEST_F(Dialogs, CommandLineRunsWholeIsKeptWholeAndIsLoggedAfterCancelToo) {
  // The log is written into the scratch folder, so log_lines_of reads only this test's lines.
  platform::testing::ScratchFolder folder;
  log_into(grv, folder.path());
  // The line is 76 characters: "touch " and a name of 70.
  const std::string name(70, 'a');
  const std::string line = "touch " + name;
  answer(R"(dialog "DOS command:" ok edit 2=")" + line + "\"");
  std::optional<std::string> asked = ask_dos_command(grv);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(grv.dialog_memory.last_dos_command, line);
  // The line asked is run whole: the file of the full name exists and none of its first 58
  // characters does.
  EXPECT_EQ(platform::run_command(*asked).exit_status, 0);
  EXPECT_TRUE(platform::file_exists(folder.path() + name));
  EXPECT_FALSE(platform::file_exists(folder.path() + name.substr(0, 58)));
  // OK with no edit returns the line that the dialog kept.
  answer(R"(dialog "DOS command:" ok)");
  EXPECT_EQ(ask_dos_command(grv), line) << "the line shown is given as it was typed";
  // Cancel returns nothing and keeps last_dos_command.
  answer(R"(dialog "DOS command:" cancel edit 2=ls)");
  EXPECT_EQ(ask_dos_command(grv), std::nullopt);
  EXPECT_EQ(grv.dialog_memory.last_dos_command, line);
  // Each of the three calls logged the line after ten blanks, the cancelled one included.
  EXPECT_EQ(log_lines_of(grv), std::vector<std::string>(3, std::string(10, ' ') + line));
}

}  // namespace
}  // namespace plotter::plot
