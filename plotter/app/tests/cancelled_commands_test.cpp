// Every command that asks something, answered with Cancel at each of its dialogs: the session is
// as it was, with its slots, their points and extrema, the X space, the results of the automatic
// searches and the files of the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plotter/app/tests/app_testing.h"
#include "plotter/shell/shown_slots.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;

// Adds to ProgramTest one snapshot of the session, taken before and after each cancelled command
// and compared with ==.
class CancelledCommands : public ProgramTest {
 protected:
  // What a Cancel must leave as it was: the counts (patterns, extra curve, files read, current
  // pattern, X space, peaks of the search and the slot of their curve), each slot (title, file,
  // format, plotted, extrema and points) and the files of the folder with their texts.
  struct session_view {
    // The first element is the line of counts; after it comes one line for each slot from 1 to
    // pattern_count + extra_curves, so a changed count also changes how many slot lines there are.
    std::vector<std::string> slots;
    // Keyed by full path with the file's text as value; being a map, the order of the directory
    // walk does not matter.
    std::map<std::string, std::string> files;
    // The defaulted equality compares both members, so a change in the slots or in the folder
    // fails it.
    bool operator==(const session_view&) const = default;
  };
  // Builds the snapshot from grv and the scratch folder; it writes nothing, so taking it does not
  // change what it records.
  session_view view() {
    session_view v;
    const shell::pattern_counters_record& c = grv.pattern_counters;
    std::ostringstream counts;
    // All the counts go into one space-separated string, so a change in any of them shows as a
    // differing first element.
    counts << c.pattern_count << ' ' << c.extra_curves << ' ' << c.files_read << ' '
           << c.current_pattern << ' ' << c.x_space << ' ' << grv.analysis_state.nb_peaks << ' '
           << shell::found_peaks_curve(grv);
    v.slots.push_back(counts.str());
    // Slots are numbered from 1, and the extra curves follow the patterns; a slot past
    // pattern_count + extra_curves is not recorded.
    for (int j = 1; j <= c.pattern_count + c.extra_curves; ++j) {
      std::ostringstream s;
      s << grv.Titre_fichier[j] << " | " << grv.Nom_fichier[j] << " | " << grv.Format_fichier[j]
        << " | " << grv.trace_pattern[j] << " |";
      // The four extrema in the order Xmin, Xmax, Ymin, Ymax.
      for (const float e : {grv.Xmin[j], grv.Xmax[j], grv.Ymin[j], grv.Ymax[j]}) s << ' ' << e;
      s << " |";
      // Points 1 to nombre_de_points[j]; a slot with no points ends with its "|" and nothing after
      // it.
      for (int i = 1; i <= grv.nombre_de_points[j]; ++i)
        s << ' ' << grv.X(i, j) << ',' << grv.Y(i, j);
      v.slots.push_back(s.str());
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path())) {
      // Folders and other non-regular entries are skipped, and so is graventa.log, which is left
      // out of the comparison.
      if (!entry.is_regular_file() || entry.path().filename() == "graventa.log") continue;
      v.files[entry.path().string()] = read_text(entry.path().string());
    }
    return v;
  }
};

// The answers up to the Cancel ("*" matches any question); the session before the command.
enum class before {
  // Only the two-peak pattern is loaded, with no search.
  pattern,
  // The pattern followed by search_two_peaks().
  peaks,
  // The pattern followed by a background search, command 43 answered with OK.
  background,
  // second.xy is loaded as a second pattern after the first.
  two_patterns,
  // The background search first, then the peak search.
  peaks_after_background,
  // Command 46 with two left clicks on the peaks and a right click to end it.
  points_picked,
  // The same clicks, made under command 44 instead.
  background_picked,
  // counters.mcd, copied from the format14 fixture, is read through command 11 with check 16
  // ticked in its format dialog.
  counters,
  // As counters, and then command 15 with checks 2 to 7 cleared.
  one_section_of_counters
};

// Each row queues its answers, runs its command and compares the snapshots from before and after
// it.
TEST_F(CancelledCommands, ACancelAtAnyDialogLeavesTheSessionAsItWas) {
  struct cancel {
    // The command id passed to command().
    int id;
    before setup;
    // The answers in the order the command's dialogs ask for them; the last one is always the
    // cancel.
    std::vector<std::string> answers;
  };
  // Each of these matches any title with "*" and cancels a dialog of its kind.
  const std::string dialog = "dialog \"*\" cancel", open = "open \"*\" cancel",
                    save = "save \"*\" cancel", colour = "colour \"*\" cancel";
  // A list that names the two pattern files; command 12 is given it as its open answer so that the
  // cancel falls on its next dialog.
  const std::string buffer = scratch.path() + "two.buf";
  // A .pik file; command 611 is given it as its first open so that the cancel falls on the second
  // one.
  const std::string pik = scratch.path() + "job.pik";
  // An id that appears more than once is cancelled at a later dialog each time: 11 first at its
  // format dialog, then after OK at its file open.
  std::vector<cancel> cancels = {
      {11, before::peaks, {dialog}},
      {11, before::peaks, {"dialog \"*\" ok", open}},
      {12, before::peaks, {open}},
      {12, before::peaks, {"open \"*\" " + buffer, dialog}},
      {13, before::peaks, {open}},
      {14, before::peaks, {dialog}},
      {16, before::peaks, {open}},
      {19, before::peaks, {save}},
      {110, before::peaks, {dialog}},
      {110, before::peaks, {"dialog \"*\" ok", save}},
      {111, before::peaks, {save}},
      {113, before::peaks, {"print \"*\" cancel"}},
      {114, before::peaks, {"dialog \"*\" ok", save}},
      {115, before::peaks, {"dialog \"*\" ok", save}},
      {21, before::peaks, {dialog}},
      {22, before::peaks, {dialog}},
      {23, before::peaks, {dialog}},
      {24, before::peaks, {dialog}},
      {26, before::peaks, {dialog}},
      {28, before::peaks, {dialog}},
      {212, before::peaks, {dialog}},
      {212, before::peaks, {"dialog \"*\" ok edit 2=1", dialog}},
      {31, before::peaks, {dialog}},
      {32, before::peaks, {dialog}},
      {33, before::peaks, {colour}},
      {33, before::two_patterns, {dialog}},
      {34, before::peaks, {dialog}},
      {35, before::peaks, {dialog}},
      {36, before::peaks, {dialog}},
      {37, before::peaks, {colour}},
      {38, before::peaks, {colour}},
      {39, before::peaks, {colour}},
      {310, before::peaks, {colour}},
      {41, before::pattern, {dialog}},
      {41, before::peaks, {dialog}},
      {41, before::background, {dialog}},
      {43, before::pattern, {dialog}},
      {43, before::peaks, {dialog}},
      {43, before::background, {dialog}},
      {43, before::peaks_after_background, {dialog}},
      {48, before::peaks, {dialog}},
      {49, before::peaks, {dialog}},
      {51, before::peaks, {dialog}},
      {52, before::peaks, {dialog}},
      {53, before::peaks, {dialog}},
      {54, before::peaks, {dialog}},
      {55, before::peaks, {dialog}},
      {62, before::two_patterns, {dialog}},
      {64, before::peaks, {dialog}},
      {66, before::peaks, {dialog}},
      {69, before::peaks, {dialog}},
      {82, before::peaks, {dialog}},
      {83, before::peaks, {dialog}},
      {85, before::peaks, {colour}},
      {86, before::peaks, {colour}},
      {87, before::peaks, {colour}},
      {88, before::peaks, {colour}},
      {89, before::peaks, {colour}},
      {91, before::peaks, {dialog}},
      {98, before::peaks, {open}},
      {611, before::peaks, {open}},
      {611, before::peaks, {"open \"*\" " + pik, open}},
      {45, before::background_picked, {"message \"Save background points\" yes", save}},
      {47, before::points_picked, {"message \"Save selected points\" yes", save}},
      {48, before::points_picked, {dialog}},
      {410, before::points_picked, {dialog}},
      {15, before::counters, {dialog}},
      {14, before::one_section_of_counters, {dialog}},
  };
  // The commands from 92 to 910 are cancelled at their only file dialog: a save for 92 and an open
  // for all the others.
  for (const int id : {92, 93, 94, 95, 96, 97, 99, 910})
    cancels.push_back({id, before::peaks, {id == 92 ? save : open}});
  start();
  // second.xy is read by the buffer list and by the two_patterns setup.
  write_text(scratch.path() + "second.xy", two_peak_pattern_text(1, 0.5));
  write_text(buffer, "pattern.xy\nsecond.xy\n");
  write_text(pik,
             "Two peaks\n  29.0  32.0  2  2  20  0  10  2  0  0  80.  1\n1.540598 1.54439\n"
             "0 0\n0 0\n0 0\n0 0\n0 0\n0.04 0\n0 0\n0 0\n0 0\n29.0 100 1\n32.0 100 1\n"
             "30.01 420 0.0 0.35 1 1 1 1\n30.76 950 0.02 0.5 1 1 1 1\n");
  for (const cancel& c : cancels) {
    // The trace gives the id, the last answer, how many answers come before it, and the setup by
    // its enum number, for example session 1 for peaks.
    SCOPED_TRACE("command " + std::to_string(c.id) + ", " + c.answers.back() + " after " +
                 std::to_string(c.answers.size() - 1) + " answers, session " +
                 std::to_string(static_cast<int>(c.setup)));
    // Command 18 and the reload of pattern.xy come before every row, so each setup is built on the
    // same pattern.
    command(18);
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
    switch (c.setup) {
      case before::pattern: break;
      case before::peaks: search_two_peaks(); break;
      case before::background: answered(43, {"dialog \"\" ok"}); break;
      case before::two_patterns:
        load_pattern_text(grv, scratch.path() + "second.xy", two_peak_pattern_text(1, 0.5));
        break;
      case before::peaks_after_background:
        answered(43, {"dialog \"\" ok"});
        search_two_peaks();
        break;
      case before::points_picked:
      case before::background_picked:
        command(c.setup == before::points_picked ? 46 : 44);
        for (const float X : {30.0f, 30.75f}) click_at(grv, platform::kMouseLeftClick, X, 1000);
        click_at(grv, platform::kMouseRightClick, 31, 500);
        break;
      case before::counters:
      case before::one_section_of_counters:
        // The counters setups run command 18 a second time before reading counters.mcd.
        command(18);
        write_text(scratch.path() + "counters.mcd",
                   read_text(std::string(SUITE_SOURCE_DIR) +
                             "/plotter/files/tests/fixtures/format14.mcd"));
        answered(11, {"dialog \"Format of the data file\" ok check 16=1",
                      "open \"*\" " + scratch.path() + "counters.mcd"});
        if (c.setup == before::one_section_of_counters)
          answered(15, {"dialog \"*\" ok check 2=0 check 3=0 check 4=0 check 5=0 check 6=0 "
                        "check 7=0"});
        break;
    }
    // The plot is redrawn before the first snapshot, so that whatever a redraw updates is the same
    // in both snapshots.
    plot::redraw_plot(grv);
    const session_view was = view();
    // All the answers are queued before the command starts; the command takes them in order at its
    // dialogs.
    for (const std::string& line : c.answers) platform::queue_script_line(line);
    command(c.id);
    // Every queued answer must have been used, which shows that the cancel reached the dialog it
    // was meant for.
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "answers left unused";
    const session_view is = view();
    EXPECT_EQ(is.slots, was.slots);
    // Written as EXPECT_TRUE on ==, so a failure prints this message instead of every file's text.
    EXPECT_TRUE(is.files == was.files) << "the files of the folder changed";
  }
}

}  // namespace
}  // namespace plotter::app
