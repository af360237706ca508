// Every command of the program, and every dialog, chooser, question and offer it opens, driven to
// each way it can end without doing its work: a Cancel at any of its dialogs, first or later; a
// refusal before or after a dialog; a file that cannot be read; a write that fails; a fit or search
// that fails. Each leaves the session as it was (kept_state.h), the files of the folder as they
// were and the plot drawn as before. A command that refuses says so.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "platform/kit_script.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/analysis/fit_reports.h"
#include "plotter/app/command_support.h"
#include "plotter/app/tests/app_testing.h"
#include "plotter/app/tests/kept_state.h"
#include "plotter/shell/command_outcome.h"
#include "plotter/shell/menu_state.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;

// The session a row starts from.
enum class before {
  nothing,              // nothing loaded
  pattern,              // the two peaks of pattern.xy
  peaks,                // the pattern and its automatic peak search
  background,           // the pattern and its automatic background search
  peaks_after_background,
  narrow_window,        // the peaks, zoomed to a window of a few points
  peaks_in_d,           // the peaks, then the X space d
  two_patterns,         // pattern.xy and second.xy, both shown, of no wavelength
  one_hidden,           // the two, the second hidden
  two_apart,            // pattern.xy and shifted.xy, whose abscissae differ, with points picked
  sum_shown,            // the two and their sum
  sum_alone,            // the two and their sum, the two hidden
  sum_one_hidden,       // the two and their sum, the second hidden
  two_picked,           // the two and points picked
  points_picked,        // the pattern and two points picked, not saved
  background_picked,    // the pattern and two background points picked, not saved
  fit_clicked,          // the fit set-up with the mouse: backgrounds, top and half height clicked
  adding_peaks,         // the peaks, Add peaks on and a peak clicked
  removing_peaks,       // the peaks, Remove peaks on and a peak clicked
  zoomed,               // the pattern, zoomed
  in_d,                 // the pattern in the X space d
  fit_result,           // fit.tvx loaded
  profile,              // job_1.prf loaded, the first of a job of two whose second is missing
  reload_gone_bad,      // reload.xy loaded, and its file no longer reads
  counters,             // a counter file (format 14)
  one_section,          // the counter file with one section shown
  time_of_flight,       // the two peaks read as times of flight, of no p1
  integrating,          // the pattern, Integration on and its first limit clicked
  fit_result_saved,     // fit.tvx loaded, and the plot saved as saved.grv
  none_plotted,         // the pattern, not plotted (every file unticked)
  start_screen,         // nothing loaded, the title page shown as at the start
  infos_shown,          // the peaks, with the File infos window open
  two_time_of_flight,   // two patterns read as times of flight, of no p1
  profile_in_d,         // job_1.prf loaded, then the X space d
  tof_in_q,             // time of flight, then the X space Q with p1 given
  marker_chosen,        // the peaks, and a marker chosen
};

const char* setup_name(before b) {
  static const char* const kNames[] = {
      "nothing loaded", "one pattern", "a peak search", "a background search",
      "a background search, then a peak search", "a narrow window", "a peak search, then d",
      "two patterns", "two patterns, one hidden", "two patterns apart, points picked",
      "a sum shown", "a sum shown alone", "a sum, the second pattern hidden",
      "two patterns, points picked", "points picked", "background points picked",
      "the fit set up with the mouse", "Add peaks on", "Remove peaks on", "a zoom",
      "the X space d", "a fit result", "a profile file", "a reloaded file that no longer reads",
      "a counter file", "a counter file, one section", "time of flight",
      "the first integration limit clicked", "a fit result saved as a plot file",
      "nothing plotted", "the start screen", "File infos shown", "two patterns in time of flight",
      "a profile file in d", "time of flight in Q", "a marker chosen"};
  return kNames[static_cast<int>(b)];
}

// How the row ends: the last answer is that ending (the Cancel, the refusal's message, ...).
// A fit that failed (fit_failed) has ended its listing, ".SUM" and ".REF" with the failure: they
// may be new or have grown, each with the same failure line last; every other file stays.
enum class ending { cancelled, refused, unreadable, write_failed, failed, fit_failed };

// The outcome a command of that ending reports.
shell::command_outcome reported(ending e) {
  switch (e) {
    case ending::cancelled: return shell::command_outcome::cancelled;
    case ending::refused: return shell::command_outcome::refused;
    default: return shell::command_outcome::failed;
  }
}

const char* outcome_name(std::optional<shell::command_outcome> outcome) {
  if (!outcome) return "nothing";
  switch (*outcome) {
    case shell::command_outcome::done: return "done";
    case shell::command_outcome::cancelled: return "cancelled";
    case shell::command_outcome::refused: return "refused";
    case shell::command_outcome::failed: return "failed";
  }
  return "";
}

const char* ending_name(ending e) {
  switch (e) {
    case ending::cancelled: return "cancelled";
    case ending::refused: return "refused";
    case ending::unreadable: return "a file that cannot be read";
    case ending::write_failed: return "a failed write";
    case ending::failed: return "failed";
    case ending::fit_failed: return "a fit that failed";
  }
  return "";
}

// Actions that are not menu commands.
constexpr int kQuit = -1;         // the main window's close request (Exit)
constexpr int kRightClick = -2;   // a right click in the plot
constexpr int kClickInFrame = -3; // a left click in the plot
constexpr int kExit = 257;        // the menu's Exit, delivered by the kit as a command

struct row {
  int action;
  before setup;
  std::vector<std::string> answers;
  ending end;
  // Done to the folder after the set-up: "folder NAME" makes a folder at that name (a write
  // there fails), "gone NAME" removes the file, "spoilt NAME" makes it text that no reader takes,
  // "replaced NAME OTHER" gives the file the text of the fixture OTHER,
  // "full integration" makes the next write-out of the open integration file fail (a full disk:
  // the test seam fails it after its text went out, so that file is left out of the comparison).
  std::string then = "";
};

class UnfinishedCommands : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    w = scratch.path();
  }

  // The files every row starts with, written once as texts and laid out afresh for each row;
  // whatever a row left beside them goes.
  void make_fixtures() {
    const std::string two = two_peak_pattern_text();
    fixtures = {
        {"pattern.xy", two},
        {"reload.xy", two},
        {"second.xy", two_peak_pattern_text(1, 0.5)},
        {"shifted.xy", two.substr(0, two.size() / 2 + two.substr(two.size() / 2).find('\n') + 1)},
        {"broken.xy", "these are no numbers\nnor these\n"},
        {"two.buf", "pattern.xy\nsecond.xy\n"},
        {"missing.buf", "pattern.xy\ngone.xy\n"},
        {"unreadable.buf", "pattern.xy\nbroken.xy\n"},
        {"columns.xy", "29.0 100 200 300\n29.5 110 210 310\n30.0 120 220 320\n"},
        {"columns.buf", "pattern.xy\ncolumns.xy\n"},
        {"instrm11.buf", "instrm11.dat\ninstrm11.dat\n"},
        {"job.pik", kTwoPeakJob},
        {"fresh.new", kTwoPeakJob},
        // A refinement control file, as kaltrix writes "<job>.new" of a job with Pcr 2.
        {"control.new", read_text(std::string(SUITE_SOURCE_DIR) + "/examples/tof/tof.pcr")},
        {"counters.mcd", read_text(std::string(SUITE_SOURCE_DIR) +
                                   "/plotter/files/tests/fixtures/format14.mcd")},
        {"instrm11.dat", read_text(std::string(SUITE_SOURCE_DIR) +
                                   "/plotter/files/tests/fixtures/format10.dat")},
        {"job_1.prf", profile_text()},
        {"no_wavelength.prf", profile_text(0, true)},
        {"elsewhere/broken.xy", "these are no numbers\n"},
        {"fit.tvx", fit_result_text()},
        {"starts.sh", "#!/bin/sh\necho started > started\n"},
        {"job.pcr", "T\n   0   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"},
        {"empty.pcr", "T\n! only comments\n"},
    };
    lay_out();
    // A plot file as the program saves it, and two that cannot be loaded.
    start_from(before::pattern);
    answered(111, {"save \"*\" " + w + "plot.grv", "message \"file has been created\" ok"});
    const std::string saved = read_text(w + "plot.grv");
    std::string missing = saved;
    missing.replace(missing.find("pattern.xy"), 10, "gone.xy");
    // A main title, which the plot file holds while its files are loaded.
    const std::size_t title = missing.find(" Main legend:");
    missing.replace(title, missing.find('\n', title) - title, " Main legend: Two peaks");
    fixtures.push_back({"plot.grv", saved});
    fixtures.push_back({"missing.grv", missing});
    fixtures.push_back({"unreadable.grv", "not a plot file\n"});
  }

  void lay_out() {
    for (const auto& entry : std::filesystem::directory_iterator(w))
      if (entry.path().filename() != "program") std::filesystem::remove_all(entry.path());
    for (const auto& [name, text] : fixtures) {
      std::filesystem::create_directories(std::filesystem::path(w + name).parent_path());
      write_text(w + name, text);
    }
    std::filesystem::permissions(w + "starts.sh", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
  }

  void click(int kind, float X, float Y) { click_at(grv, kind, X, Y); }

  void start_from(before setup) {
    command(18);
    // The first user program takes two files, which it asks for; it leaves a file where it runs. (A counter file loaded before
    // reads the settings again, which forget it.)
    grv.user_progr[1] = w + "starts.sh";
    grv.version[1 + shell::kUserProgramSlotOffset] = "DOS version (2)";
    grv.nb_dos_arg[1 + shell::kUserProgramSlotOffset] = 2;
    // The refinement program is the same; DICVOL and the editor too, of the DOS kind with one
    // file to ask for.
    grv.run_programs.refinement_command = w + "starts.sh";
    for (const auto& [command, slot] :
         {std::pair{&grv.run_programs.dicvol_command, grv.run_programs.dicvol_slot},
          std::pair{&grv.run_programs.editor_command, grv.run_programs.editor_slot}}) {
      *command = w + "starts.sh";
      grv.version[static_cast<std::size_t>(slot)] = "DOS version (1)";
      grv.nb_dos_arg[static_cast<std::size_t>(slot)] = 1;
    }
    const auto second = [&] {
      grv.file_names.current_file = w + "second.xy";
      grv.format_codes.current_format = 1;
      files::load_data_file(grv);
      grv.pattern_counters.free_slot = 1;
    };
    const auto pick = [&](int id) {
      command(id);
      for (const float X : {30.0f, 30.75f}) click(platform::kMouseLeftClick, X, 1000);
      click(platform::kMouseRightClick, 31, 500);
    };
    const auto hide = [&](std::initializer_list<int> slots) {
      for (const int j : slots) grv.trace_pattern[static_cast<std::size_t>(j)] = 0;
      plot::redraw_plot(grv);
    };
    const auto to_d = [&] {
      answered(53, {"dialog \"Enter wavelength\" ok edit 2=1.5406"});
    };
    switch (setup) {
      case before::nothing:
        return;
      case before::start_screen:
        // The program's first picture.
        repaint_title_page(grv);
        ASSERT_NE(platform::dump_display_list(grv.main_window.window).find("\"Graventa,\""),
                  std::string::npos);
        return;
      case before::fit_result:
      case before::fit_result_saved:
        answered(11, {"dialog \"Format of the data file\" ok check 14=1",
                      "open \"Select a data file:\" " + w + "fit.tvx"});
        if (setup == before::fit_result_saved)
          answered(111, {"save \"*\" " + w + "saved.grv", "message \"file has been created\" ok"});
        break;
      case before::profile:
      case before::profile_in_d:
        answered(11, {"dialog \"Format of the data file\" ok check 13=1",
                      "open \"Select a data file:\" " + w + "job_1.prf"});
        grv.reflection_state.prf_count = 2;
        grv.reflection_state.prf_index = 1;
        break;
      case before::counters:
      case before::one_section:
        answered(11, {"dialog \"Format of the data file\" ok check 16=1",
                      "open \"*\" " + w + "counters.mcd"});
        if (setup == before::one_section)
          answered(15, {"dialog \"*\" ok check 2=0 check 3=0 check 4=0 check 5=0 check 6=0 "
                        "check 7=0"});
        break;
      case before::time_of_flight:
      case before::tof_in_q:
        load_two_peak_pattern(grv, w + "tof.xy", 200);
        if (setup == before::tof_in_q)
          answered(52, {"dialog \"Enter p1 coefficient\" ok edit 2=5000"});
        break;
      case before::two_time_of_flight:
        load_two_peak_pattern(grv, w + "tof.xy", 200);
        load_pattern_text(grv, w + "tof2.xy", two_peak_pattern_text(200, 0.5));
        grv.pattern_counters.free_slot = 1;
        plot::redraw_plot(grv);
        break;
      case before::reload_gone_bad:
        load_two_peak_pattern(grv, w + "reload.xy");
        write_text(w + "reload.xy", "these are no numbers\n");
        break;
      default:
        load_two_peak_pattern(grv, w + "pattern.xy");
        break;
    }
    switch (setup) {
      case before::peaks: search_two_peaks(); break;
      case before::background: answered(43, {"dialog \"\" ok"}); break;
      case before::peaks_after_background:
        answered(43, {"dialog \"\" ok"});
        search_two_peaks();
        break;
      case before::narrow_window:
        search_two_peaks();
        answered(21, {"dialog \"Select X plot extrema:\" ok edit 2=30 edit 4=30.012"});
        break;
      case before::peaks_in_d:
        search_two_peaks();
        to_d();
        break;
      case before::two_patterns: second(); plot::redraw_plot(grv); break;
      case before::one_hidden: second(); hide({2}); break;
      case before::two_apart:
        grv.file_names.current_file = w + "shifted.xy";
        grv.format_codes.current_format = 1;
        files::load_data_file(grv);
        grv.pattern_counters.free_slot = 1;
        pick(46);
        break;
      case before::sum_shown: second(); command(61); break;
      case before::sum_alone: second(); command(61); hide({1, 2}); break;
      case before::sum_one_hidden: second(); command(61); hide({2}); break;
      case before::two_picked: second(); pick(46); break;
      case before::points_picked: pick(46); break;
      case before::background_picked: pick(44); break;
      case before::fit_clicked:
        command(69);
        for (const auto& [X, Y] : {std::pair{30.4f, 100.0f}, std::pair{31.1f, 100.0f},
                                   std::pair{30.75f, 3400.0f}, std::pair{30.86f, 1700.0f}})
          click(platform::kMouseLeftClick, X, Y);
        break;
      case before::adding_peaks:
        search_two_peaks();
        command(411);
        click(platform::kMouseLeftClick, 31.5f, 2000);
        break;
      case before::removing_peaks:
        search_two_peaks();
        command(412);
        click(platform::kMouseLeftClick, 30.75f, 1000);
        break;
      case before::zoomed:
        answered(22, {"dialog \"Select plot extrema:\" ok edit 2=29.5 edit 4=31.5 edit 6=0 "
                      "edit 8=4000"});
        break;
      case before::in_d: to_d(); break;
      case before::profile_in_d: command(53); break;
      case before::infos_shown:
        search_two_peaks();
        command(17);
        break;
      case before::marker_chosen:
        search_two_peaks();
        answered(34, {"dialog \"*\" ok"});
        break;
      case before::integrating:
        command(68);
        click(platform::kMouseLeftClick, 30.4f, 1500);
        break;
      case before::none_plotted:
        answered(14, {"dialog \"Select files to plot\" ok check 1=0"});
        break;
      default: break;
    }
    // The menus as the commands that load and compute leave them.
    shell::update_menu_state(grv);
  }

  // Runs the action with the answers queued: "" when every answer was taken, else what went
  // wrong with the row itself (an answer left, or a question that was not the one scripted). The
  // action's report of how it ended is in grv.last_outcome.
  std::string run(int action, const std::vector<std::string>& answers) {
    grv.last_outcome.reset();
    for (const std::string& line : answers) platform::queue_script_line(line);
    try {
      if (action == kQuit)
        platform::request_close(grv.main_window.window);
      else if (action == kExit)
        platform::deliver_command(grv.main_window.window, kExit);
      else if (action == kRightClick)
        click(platform::kMouseRightClick, 31, 500);
      else if (action == kClickInFrame)
        click(platform::kMouseLeftClick, 30.5f, 1500);
      else
        command(action);
    } catch (const platform::FatalStop& stop) {
      platform::kit_script().reset();
      return std::string("a question that was not the one scripted: ") + stop.what();
    }
    const std::size_t left = platform::pending_script_entries();
    platform::kit_script().reset();
    return left == 0 ? "" : std::to_string(left) + " answers left unused";
  }

  void prepare(const std::string& then) {
    if (then.empty()) return;
    const std::size_t blank = then.find(' ');
    const std::string what = then.substr(0, blank), path = w + then.substr(blank + 1);
    if (what == "offset") answered(24, {"dialog \"*\" ok edit 4=3.4E38"});  // Y next to the largest
    if (what == "moved") answered(24, {"dialog \"*\" ok edit 2=0.001"});  // X off its raw values
    if (what == "folder") std::filesystem::create_directory(path);
    if (what == "gone") std::filesystem::remove(path);
    if (what == "spoilt") write_text(path, "these are no numbers\n");
    if (what == "link") {
      // A link to the file of the same name with the extension ".new", which exists: the input
      // file of an earlier fit.
      const std::string target = path.substr(0, path.rfind('.')) + ".new";
      if (!std::filesystem::exists(target))
        write_text(target, std::string(analysis::kFitInputTitle) + "pattern.xy\n" +
                               std::string(analysis::kFitInputHeader) + "\n");
      std::filesystem::remove(path);
      std::filesystem::create_symlink(std::filesystem::path(target).filename(), path);
    }
    if (what == "replaced") {
      const std::size_t other = path.find(' ');
      for (const auto& [name, text] : fixtures)
        if (name == path.substr(other + 1)) write_text(path.substr(0, other), text);
    }
    if (what == "full") {
      unchecked_file = grv.units.file_name(shell::kIntegrationUnit);
      grv.units.fail_next_write_out_for_testing(unchecked_file, ENOSPC);
    }
  }

  static std::string describe(const row& r) {
    std::string text = "action " + std::to_string(r.action) + " from " + setup_name(r.setup) +
                       ", " + ending_name(r.end) + (r.then.empty() ? "" : " (" + r.then + ")") +
                       ":";
    for (const std::string& a : r.answers) text += " {" + a + "}";
    return text;
  }

  // Takes the fit's listing, ".SUM" and ".REF" out of both lists of files: "" when each is new or
  // has grown from its earlier text, and all end with one failure line (" => ..."), else what
  // is wrong.
  static std::string set_aside_fit_files(kept_state& before, kept_state& after) {
    std::string wrong;
    std::vector<std::string> last_lines;
    for (auto entry = after.entries.begin(); entry != after.entries.end();) {
      const std::string& name = entry->first;
      const bool job_file =
          name.ends_with(".out") || name.ends_with(".SUM") || name.ends_with(".REF");
      if (!job_file) {
        ++entry;
        continue;
      }
      const std::string& text = entry->second;
      if (const auto earlier = before.entries.find(name); earlier != before.entries.end()) {
        if (!text.starts_with(earlier->second)) wrong += name + " lost some of its text; ";
        before.entries.erase(earlier);
      }
      const std::size_t end = text.find_last_not_of(" \n");
      const std::size_t start = end == std::string::npos ? 0 : text.rfind('\n', end) + 1;
      last_lines.push_back(end == std::string::npos ? "" : text.substr(start, end + 1 - start));
      entry = after.entries.erase(entry);
    }
    if (last_lines.size() != 3) wrong += std::to_string(last_lines.size()) + " job files; ";
    for (const std::string& line : last_lines)
      if (!line.starts_with(" => ") || line != last_lines.front())
        wrong += "a last line [" + line + "]; ";
    return wrong;
  }

  static std::string fit_result_text();
  static std::string profile_text(double wavelength = 1.54056, bool magnetic = false);

  std::string w;
  std::vector<std::pair<std::string, std::string>> fixtures;
  std::string unchecked_file;  // left out of the comparison of the files
};

// A fit result of the two peaks, whose data file, broken.xy, no longer reads.
std::string UnfinishedCommands::fit_result_text() {
  std::string text =
      " A fit result\n => Data file name: broken.xy\n => Instrm        :   1\n"
      " => Lambda(1&2)   :  1.54056  1.54439\n => Numb.of.points:       41\n"
      " => Numb.of.peaks :        2\n"
      "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg Posr  Intensity   FWHM    Eta\n";
  char line[160];
  for (int i = 0; i <= 40; ++i) {
    const double x = 29.0 + 0.075 * i, y = 100 + 50 * (i % 7);
    if (i < 2)
      std::snprintf(line, sizeof line, "%10.4f%10.2f%10.2f%10.2f%10.2f%10.4f%3.0f %10.2f%8.4f%8.4f\n",
                    x, y, y - 3, 3.0, 100.0, i == 0 ? 30.0 : 30.75, 0.0, 500.0, 0.2, 0.5);
    else
      std::snprintf(line, sizeof line, "%10.4f%10.2f%10.2f%10.2f%10.2f\n", x, y, y - 3, 3.0, 100.0);
    text += line;
  }
  return text;
}

// A profile file of the compact layout: one phase, 2theta 20 to 40 degrees by 0.5, reflections at
// 25, 30.2 and 36 degrees, the excluded region 33 to 34 degrees, of the wavelength given (0: none).
// A `magnetic` file's phase has one propagation vector, which its reflections take, and they are
// of the second wavelength.
std::string UnfinishedCommands::profile_text(double wavelength, bool magnetic) {
  using common::fmt;
  const std::vector<float> ticks = {25.0f, 30.2f, 36.0f};
  std::vector<float> yobs, ycalc;
  for (int i = 0; i <= 40; ++i) {
    const float x = 20.0f + 0.5f * static_cast<float>(i);
    double y = 100;
    for (const float t : ticks) y += 900 * std::exp(-(x - t) * (x - t) / 0.5);
    yobs.push_back(static_cast<float>(std::round(y)));
    ycalc.push_back(static_cast<float>(std::round(y * 0.97)));
  }
  // A code over 2^24 is 8 x the phase + the wavelength's number.
  const int phase_and_wavelength = magnetic ? 10 : 9;
  const auto code = [phase_and_wavelength](int h, int k, int l) {
    return phase_and_wavelength * (1 << 24) + (h + 128) * 65536 + (k + 128) * 256 + (l + 128);
  };
  return " A profile file\n"
         "3111   1.0000   0.0500\n" +
         fmt("(2F8.3,F8.5,2I8)", 40.0, 20.0, 0.5, 8, 0) + "\n" +
         fmt("(I3,I7,5F10.5)", 1, 41, wavelength, wavelength, 0.0, 0.0, 0.0) + "\n" +
         fmt("(8I5,8I3)", 3, magnetic ? 1 : 0) + "\n" + fmt("(8(F7.0,1X))", yobs) + "\n" +
         fmt("(8(F7.0,1X))", ycalc) + "\n" +
         fmt("(8I10)", code(1, 1, 0), code(1, 1, 1), code(2, 0, 0)) + "\n" +
         fmt("(10F8.3)", ticks) + "\n" + fmt("(I8)", 1) + "\n" + fmt("(2F8.2)", 33.0, 34.0) +
         "\n" +
         (magnetic ? fmt("(3F10.5)", 0.5, 0.0, 0.0) + "\n" + fmt("(24I3)", 1, 1, 1) + "\n" : "");
}

TEST_F(UnfinishedCommands, EveryWayACommandEndsWithoutItsWorkLeavesTheSessionAsItWas) {
  const std::string dialog = "dialog \"*\" cancel", open = "open \"*\" cancel",
                    save = "save \"*\" cancel", colour = "colour \"*\" cancel";
  const std::string format_xy = "dialog \"Format of the data file\" ok check 3=1";
  const std::string peak_search_ok = "dialog \"\" ok edit 2=0.5 edit 6=0.3";
  const std::string pik = "open \"Select Profile fitting input file\" ";
  const std::string keep_new =
      "message \"pattern.new exists and was not written by a profile fit\" no";
  const std::string quit = "message \"Do you really want to quit Graventa?\" yes";
  std::vector<row> rows = {
      // File menu.
      {11, before::peaks, {"dialog \"Format of the data file\" cancel"}, ending::cancelled},
      {11, before::peaks, {format_xy, "open \"Select a data file:\" cancel"}, ending::cancelled},
      {11, before::fit_result,
       {"dialog \"Format of the data file\" ok check 14=1", "open \"Select a data file:\" cancel"},
       ending::cancelled},
      {11, before::peaks,
       {format_xy, "open \"*\" " + w + "broken.xy", "message \"*\" ok"}, ending::unreadable},
      // The question of the file's reader, cancelled.
      {11, before::peaks,
       {"dialog \"Format of the data file\" ok check 12=1", "open \"*\" " + w + "instrm11.dat",
        "dialog \"INSTRM = 11 data file:\" cancel"},
       ending::cancelled},
      {11, before::in_d,
       {format_xy, "open \"*\" " + w + "second.xy", "dialog \"Enter wavelength\" cancel"},
       ending::cancelled},
      // The same with the pattern moved in d: the raw abscissae that the load brought in step
      // with the values shown are put back.
      {11, before::in_d,
       {format_xy, "open \"*\" " + w + "second.xy", "dialog \"Enter wavelength\" cancel"},
       ending::cancelled, "moved"},
      {11, before::start_screen, {"dialog \"Format of the data file\" cancel"}, ending::cancelled},
      {11, before::start_screen, {format_xy, "open \"*\" " + w + "broken.xy", "message \"*\" ok"},
       ending::unreadable},
      // A file refused in another folder: the next files go where they went.
      {11, before::peaks,
       {format_xy, "open \"*\" " + w + "elsewhere/broken.xy", "message \"*\" ok"},
       ending::unreadable},
      // A profile file resets the session before it is read: the windows closed come back. (A
      // second line of no profile layout was refused without a message.)
      {11, before::infos_shown,
       {"dialog \"Format of the data file\" ok check 13=1", "open \"*\" " + w + "broken.xy",
        "message \"broken.xy is no profile file\" ok"},
       ending::refused},
      // Files that would end the mouse mode in force, refused: the mode comes back whole, with
      // its clicks and the integration's file.
      {11, before::integrating,
       {"dialog \"Format of the data file\" ok check 13=1", "open \"*\" " + w + "broken.xy",
        "message \"broken.xy is no profile file\" ok"},
       ending::refused},
      {11, before::integrating,
       {"dialog \"Format of the data file\" ok check 16=1", "open \"*\" " + w + "broken.xy",
        "message \"*\" ok"},
       ending::refused},
      {11, before::fit_clicked,
       {"dialog \"Format of the data file\" ok check 16=1", "open \"*\" " + w + "broken.xy",
        "message \"*\" ok"},
       ending::refused},
      {12, before::peaks, {"open \"Select a buffer file:\" cancel"}, ending::cancelled},
      {12, before::peaks,
       {"open \"*\" " + w + "two.buf", "dialog \"Format of the data file\" cancel"},
       ending::cancelled},
      {12, before::peaks,
       {"open \"*\" " + w + "missing.buf", format_xy, "message \"*\" ok"}, ending::unreadable},
      {12, before::peaks,
       {"open \"*\" " + w + "unreadable.buf", format_xy, "message \"*\" ok"}, ending::unreadable},
      {12, before::peaks,
       {"open \"*\" " + w + "instrm11.buf", "dialog \"Format of the data file\" ok check 12=1",
        "dialog \"INSTRM = 11 data file:\" ok", "dialog \"INSTRM = 11 data file:\" cancel"},
       ending::cancelled},
      {12, before::peaks,
       {"open \"*\" " + w + "columns.buf", format_xy, "dialog \"Select columns to plot -\" ok",
        "message \"several intensity columns\" ok"},
       ending::refused},
      {12, before::infos_shown,
       {"open \"*\" " + w + "missing.buf", format_xy, "message \"*\" ok"}, ending::unreadable},
      {13, before::peaks, {"open \"Select a template file:\" cancel"}, ending::cancelled},
      {13, before::peaks, {"open \"*\" " + w + "missing.grv", "message \"*\" ok"},
       ending::unreadable},
      {13, before::peaks, {"open \"*\" " + w + "unreadable.grv", "message \"*\" ok"},
       ending::unreadable},
      {13, before::start_screen, {"open \"*\" " + w + "unreadable.grv", "message \"*\" ok"},
       ending::unreadable},
      {13, before::infos_shown, {"open \"*\" " + w + "missing.grv", "message \"*\" ok"},
       ending::unreadable},
      // A command that resets the session and then fails writes no remembered folder: without
      // graventa.dir there is none after it. It wrote one, of one byte when no folder had been
      // chosen yet.
      {13, before::start_screen, {"open \"*\" " + w + "unreadable.grv", "message \"*\" ok"},
       ending::unreadable, "gone program/graventa.dir"},
      {12, before::peaks, {"open \"*\" " + w + "missing.buf", format_xy, "message \"*\" ok"},
       ending::unreadable, "gone program/graventa.dir"},
      {11, before::infos_shown,
       {"dialog \"Format of the data file\" ok check 13=1", "open \"*\" " + w + "broken.xy",
        "message \"broken.xy is no profile file\" ok"},
       ending::refused, "gone program/graventa.dir"},
      // The reset forgets the fit's set-up and the integration's file.
      {13, before::fit_clicked, {"open \"*\" " + w + "missing.grv", "message \"*\" ok"},
       ending::unreadable},
      {13, before::integrating, {"open \"*\" " + w + "missing.grv", "message \"*\" ok"},
       ending::unreadable},
      {14, before::peaks, {dialog}, ending::cancelled},
      {14, before::two_patterns, {dialog}, ending::cancelled},
      {15, before::counters, {dialog}, ending::cancelled},
      {14, before::one_section, {dialog}, ending::cancelled},
      // Add and Remove peaks come back whole from a command cancelled meanwhile.
      {15, before::adding_peaks, {dialog}, ending::cancelled},
      {15, before::removing_peaks, {dialog}, ending::cancelled},
      {16, before::peaks, {"open \"Select a file:\" cancel"}, ending::cancelled},
      {18, before::points_picked, {"message \"Save selected points\" yes", save},
       ending::cancelled},
      {18, before::background_picked, {"message \"Save background points\" yes", save},
       ending::cancelled},
      {19, before::peaks, {save}, ending::cancelled},
      {19, before::sum_shown, {save}, ending::cancelled},
      {19, before::sum_shown, {"save \"*\" " + w + "in_the_way", "message \"*\" ok"},
       ending::write_failed, "folder in_the_way"},
      {110, before::peaks, {"dialog \"Select X and Y columns to save:\" cancel"},
       ending::cancelled},
      {110, before::peaks, {"dialog \"Select X and Y columns to save:\" ok", save},
       ending::cancelled},
      {110, before::peaks,
       {"dialog \"Select X and Y columns to save:\" ok", "save \"*\" " + w + "in_the_way",
        "message \"*\" ok"},
       ending::write_failed, "folder in_the_way"},
      {111, before::peaks, {save}, ending::cancelled},
      {111, before::peaks, {"save \"*\" " + w + "in_the_way.GRV", "message \"*\" ok"},
       ending::write_failed, "folder in_the_way.GRV"},
      {111, before::in_d, {"message \"*\" ok"}, ending::refused},
      {115, before::peaks,
       {"dialog \"Orientation\" ok", "save \"*\" " + w + "in_the_way.HGL", "message \"*\" ok"},
       ending::write_failed, "folder in_the_way.HGL"},
      {113, before::peaks, {"print \"*\" cancel"}, ending::cancelled},
      {113, before::adding_peaks, {"print \"*\" cancel"}, ending::cancelled},
      {113, before::removing_peaks, {"print \"*\" cancel"}, ending::cancelled},
      {114, before::peaks, {"dialog \"Orientation\" cancel"}, ending::cancelled},
      {114, before::peaks, {"dialog \"Orientation\" ok", save}, ending::cancelled},
      {114, before::peaks,
       {"dialog \"Orientation\" ok", "save \"*\" " + w + "in_the_way.EPS", "message \"*\" ok"},
       ending::write_failed, "folder in_the_way.EPS"},
      {115, before::peaks, {"dialog \"Orientation\" cancel"}, ending::cancelled},
      {115, before::peaks, {"dialog \"Orientation\" ok", save}, ending::cancelled},
      {kQuit, before::peaks, {"message \"Do you really want to quit Graventa?\" no"},
       ending::cancelled},
      {kQuit, before::points_picked, {"message \"Do you really want to quit Graventa?\" no"},
       ending::cancelled},
      // Quit's offers of pending points: a Cancel at the chooser or a failed write keeps the
      // program running with the points pending.
      {kQuit, before::points_picked,
       {quit, "message \"Save selected points\" yes", save}, ending::cancelled},
      {kExit, before::background_picked,
       {quit, "message \"Save background points\" yes", save}, ending::cancelled},
      {kExit, before::points_picked,
       {quit, "message \"Save selected points\" yes", "save \"*\" " + w + "in_the_way",
        "message \"*\" ok"},
       ending::write_failed, "folder in_the_way"},
      {kQuit, before::background_picked,
       {quit, "message \"Save background points\" yes", "save \"*\" " + w + "in_the_way",
        "message \"*\" ok"},
       ending::write_failed, "folder in_the_way"},
      // Plot and Options menus.
      {21, before::peaks, {"dialog \"Select X plot extrema:\" cancel"}, ending::cancelled},
      {22, before::peaks, {"dialog \"Select plot extrema:\" cancel"}, ending::cancelled},
      {21, before::zoomed, {"dialog \"Select X plot extrema:\" cancel"}, ending::cancelled},
      {22, before::zoomed, {"dialog \"Select plot extrema:\" cancel"}, ending::cancelled},
      {23, before::peaks, {dialog}, ending::cancelled},
      {23, before::two_patterns, {dialog}, ending::cancelled},
      {24, before::peaks, {dialog}, ending::cancelled},
      // A shift or offset that makes a value not finite is refused and named.
      {23, before::sum_shown,
       {"dialog \"*\" ok edit 2=2E38 edit 4=5", "message \"X shift 2e+38\" ok"},
       ending::refused},
      {24, before::two_patterns,
       {"dialog \"*\" ok edit 4=3.4E38", "message \"Y offset 3.4e+38\" ok"},
       ending::refused, "offset"},
      {26, before::peaks, {dialog}, ending::cancelled},
      {26, before::two_patterns, {dialog}, ending::cancelled},
      {28, before::peaks, {dialog}, ending::cancelled},
      {28, before::adding_peaks, {dialog}, ending::cancelled},
      {28, before::removing_peaks, {dialog}, ending::cancelled},
      {43, before::adding_peaks, {dialog}, ending::cancelled},
      {212, before::peaks, {dialog}, ending::cancelled},
      {212, before::peaks,
       {"dialog \"*\" ok edit 2=1", "dialog \"Enter excluded regions limits\" cancel"},
       ending::cancelled},
      {31, before::peaks, {dialog}, ending::cancelled},
      {32, before::peaks, {dialog}, ending::cancelled},
      {33, before::peaks, {colour}, ending::cancelled},
      {33, before::two_patterns, {dialog}, ending::cancelled},
      {34, before::peaks, {dialog}, ending::cancelled},
      {34, before::two_patterns,
       {"dialog \"Select marker\" ok check 2=1", "dialog \" 1- \" ok check 3=1",
        "dialog \" 2- \" cancel"},
       ending::cancelled},
      {33, before::two_patterns,
       {"dialog \"Select color\" ok check 2=1", "colour \" 1- \" 255", "colour \" 2- \" cancel"},
       ending::cancelled},
      {35, before::two_patterns,
       {"dialog \"Select style\" ok check 2=1", "dialog \" 1- \" ok check 6=1",
        "dialog \" 2- \" cancel"},
       ending::cancelled},
      {36, before::two_patterns,
       {"dialog \"Select pen_width\" ok check 2=1", "dialog \" 1- \" ok select 1=4",
        "dialog \" 2- \" cancel"},
       ending::cancelled},
      {34, before::marker_chosen, {dialog}, ending::cancelled},
      {35, before::peaks, {dialog}, ending::cancelled},
      {36, before::peaks, {dialog}, ending::cancelled},
      {37, before::peaks, {colour}, ending::cancelled},
      {38, before::peaks, {colour}, ending::cancelled},
      {39, before::peaks, {colour}, ending::cancelled},
      {310, before::peaks, {colour}, ending::cancelled},
      {37, before::start_screen, {colour}, ending::cancelled},
      {38, before::start_screen, {colour}, ending::cancelled},
      {39, before::start_screen, {colour}, ending::cancelled},
      {310, before::start_screen, {colour}, ending::cancelled},
      {82, before::peaks, {"dialog \"Enter plot legend:\" cancel"}, ending::cancelled},
      {83, before::peaks, {dialog}, ending::cancelled},
      {85, before::peaks, {colour}, ending::cancelled},
      {86, before::peaks, {colour}, ending::cancelled},
      {87, before::peaks, {colour}, ending::cancelled},
      {88, before::peaks, {colour}, ending::cancelled},
      {89, before::peaks, {colour}, ending::cancelled},
      // Points Selection menu and the mouse modes.
      {41, before::pattern, {dialog}, ending::cancelled},
      {41, before::peaks, {dialog}, ending::cancelled},
      {41, before::background, {dialog}, ending::cancelled},
      {41, before::narrow_window, {peak_search_ok, "message \"Not enough data points\" ok"},
       ending::failed},
      {41, before::peaks_in_d, {"message \"Peak search procedure:\" ok"}, ending::refused},
      {41, before::tof_in_q, {"message \"Peak search procedure:\" ok"}, ending::refused},
      {43, before::pattern, {dialog}, ending::cancelled},
      {43, before::peaks, {dialog}, ending::cancelled},
      {43, before::background, {dialog}, ending::cancelled},
      {43, before::peaks_after_background, {dialog}, ending::cancelled},
      {43, before::narrow_window, {"dialog \"\" ok", "message \"Not enough data points\" ok"},
       ending::failed},
      {42, before::peaks, {save}, ending::cancelled},
      {42, before::peaks, {"save \"*\" " + w + "in_the_way", "message \"*\" ok"},
       ending::write_failed, "folder in_the_way"},
      {45, before::background_picked, {"message \"Save background points\" yes", save},
       ending::cancelled},
      {45, before::background_picked,
       {"message \"Save background points\" yes", "save \"*\" " + w + "in_the_way",
        "message \"*\" ok"},
       ending::write_failed, "folder in_the_way"},
      {47, before::points_picked, {"message \"Save selected points\" yes", save},
       ending::cancelled},
      {47, before::points_picked,
       {"message \"Save selected points\" yes", "save \"*\" " + w + "in_the_way",
        "message \"*\" ok"},
       ending::write_failed, "folder in_the_way"},
      {48, before::peaks, {"dialog \"Input parameters for DICVOL\" cancel"}, ending::cancelled},
      {48, before::points_picked, {"dialog \"Input parameters for DICVOL\" cancel"},
       ending::cancelled},
      {48, before::points_picked,
       {"dialog \"Input parameters for DICVOL\" ok", "message \"*\" ok"}, ending::write_failed,
       "folder pattern.dic"},
      {48, before::points_picked,
       {"dialog \"Input parameters for DICVOL\" ok edit 34=1.6", "message \"*\" ok"},
       ending::write_failed, "folder pattern.dic"},
      {49, before::peaks, {"dialog \"Input parameters for TREOR\" cancel"}, ending::cancelled},
      {49, before::peaks_in_d,
       {"dialog \"Input parameters for TREOR\" ok edit 14=1.6", "message \"*\" ok"},
       ending::write_failed, "folder pattern.inp"},
      {410, before::points_picked, {"dialog \"Input parameters for Cobrante\" cancel"},
       ending::cancelled},
      {410, before::points_picked,
       {"dialog \"Input parameters for Cobrante\" ok",
        "dialog \"Input parameters for Cobrante\" cancel"},
       ending::cancelled},
      {410, before::points_picked,
       {"dialog \"Input parameters for Cobrante\" ok check 11=1",
        "dialog \"Input parameters for Cobrante\" ok", "save \"*\" " + w + "in_the_way",
        "message \"*\" ok"},
       ending::write_failed, "folder in_the_way"},
      {kClickInFrame, before::integrating, {"message \"*\" ok"}, ending::write_failed,
       "full integration"},
      // X space menu.
      {51, before::peaks, {"dialog \"Select the X data space:\" cancel"}, ending::cancelled},
      {51, before::adding_peaks, {"dialog \"Select the X data space:\" cancel"}, ending::cancelled},
      {51, before::removing_peaks, {"dialog \"Select the X data space:\" cancel"},
       ending::cancelled},
      {52, before::peaks, {"dialog \"Enter wavelength\" cancel"}, ending::cancelled},
      {53, before::peaks, {"dialog \"Enter wavelength\" cancel"}, ending::cancelled},
      {54, before::peaks, {"dialog \"Enter wavelength\" cancel"}, ending::cancelled},
      {55, before::peaks, {"dialog \"Enter wavelength\" cancel"}, ending::cancelled},
      {53, before::two_patterns,
       {"dialog \"Enter wavelength\" ok edit 2=1.5406", "dialog \"Enter wavelength\" cancel"},
       ending::cancelled},
      {53, before::time_of_flight, {"dialog \"Enter p1 coefficient\" cancel"}, ending::cancelled},
      {52, before::two_patterns,
       {"dialog \"Enter wavelength\" ok edit 2=1.5406", "dialog \"Enter wavelength\" cancel"},
       ending::cancelled},
      {53, before::two_time_of_flight,
       {"dialog \"Enter p1 coefficient\" ok edit 2=5000", "dialog \"Enter p1 coefficient\" cancel"},
       ending::cancelled},
      // Calculations menu.
      {61, before::two_apart, {"message \"X values are not identical\" ok"}, ending::refused},
      {63, before::two_apart, {"message \"X values are not identical\" ok"}, ending::refused},
      {62, before::two_patterns, {"dialog \"- Difference curve -\" cancel"}, ending::cancelled},
      {62, before::sum_shown, {"dialog \"- Difference curve -\" cancel"}, ending::cancelled},
      {62, before::two_picked, {"dialog \"- Difference curve -\" cancel"}, ending::cancelled},
      {64, before::peaks, {dialog}, ending::cancelled},
      {64, before::two_patterns, {"dialog \" 1- \" ok edit 4=2", "dialog \" 2- \" cancel"},
       ending::cancelled},
      // A coefficient that makes a value not finite is refused, named, the patterns multiplied
      // before it put back. The point left the curve, and the plot file refused it.
      {64, before::two_patterns,
       {"dialog \" 1- \" ok edit 4=2", "dialog \" 2- \" ok edit 2=1e38",
        "message \"X multiplying coefficient 1e+38\" ok"},
       ending::refused},
      {64, before::two_patterns,
       {"dialog \" 1- \" ok edit 4=1e37", "message \"Y multiplying coefficient 1e+37\" ok"},
       ending::refused},
      {66, before::peaks, {dialog}, ending::cancelled},
      {69, before::peaks, {"dialog \"Select your diffractometer\" cancel"}, ending::cancelled},
      {69, before::peaks,
       {"dialog \"Select your diffractometer\" ok check 11=1", "dialog \"Enter U,V,W\" cancel"},
       ending::cancelled},
      {69, before::peaks,
       {"dialog \"Select your diffractometer\" ok check 3=1", "message \"*\" ok"},
       ending::fit_failed, "folder pattern.tvx"},
      {69, before::peaks,
       {"dialog \"Select your diffractometer\" ok check 3=1",
        "message \"it is the same file as\" ok"},
       ending::fit_failed, "link pattern.tvx"},
      {69, before::in_d, {"message \"TAVEX not available\" ok"}, ending::refused},
      {68, before::pattern, {"message \"*\" ok"}, ending::write_failed, "folder pattern.INT"},
      {610, before::fit_result, {"message \"*\" ok"}, ending::unreadable},
      {610, before::reload_gone_bad, {"message \"*\" ok"}, ending::unreadable},
      {610, before::reload_gone_bad, {"message \"*\" ok"}, ending::unreadable,
       "gone program/graventa.dir"},
      // The data file behind the fit result, not the plot file saved since.
      {610, before::fit_result_saved, {"message \"broken.xy\" ok"}, ending::unreadable},
      {610, before::infos_shown, {"message \"*\" ok"}, ending::unreadable, "spoilt pattern.xy"},
      {611, before::peaks, {pik + "cancel"}, ending::cancelled},
      {611, before::peaks, {pik + w + "job.pik", "open \"Select a data file:\" cancel"},
       ending::cancelled},
      {611, before::peaks, {pik + w + "fresh.new", "open \"Select a data file:\" cancel"},
       ending::cancelled},
      {611, before::peaks,
       {pik + w + "job.pik", "open \"Select a data file:\" " + w + "broken.xy",
        "message \"*\" ok"},
       ending::fit_failed},
      // A ".new" of the data's name that no fit wrote, kept by the user: from an input file, the
      // peak list and the set-up on the screen, which goes on with its clicks.
      {611, before::peaks,
       {pik + w + "job.pik", "open \"Select a data file:\" " + w + "pattern.xy", keep_new},
       ending::refused, "replaced pattern.new control.new"},
      {611, before::peaks,
       {pik + w + "fresh.new", "open \"Select a data file:\" " + w + "pattern.xy", keep_new},
       ending::refused, "replaced pattern.new control.new"},
      {69, before::peaks, {"dialog \"Select your diffractometer\" ok check 3=1", keep_new},
       ending::refused, "replaced pattern.new control.new"},
      {kRightClick, before::fit_clicked,
       {"dialog \"Starting parameters for profile fitting\" ok", keep_new}, ending::refused,
       "replaced pattern.new control.new"},
      // Profile file menu.
      {73, before::profile, {"message \"*\" ok"}, ending::unreadable, "gone job_1.prf"},
      {73, before::profile, {"message \"*\" ok"}, ending::unreadable, "spoilt job_1.prf"},
      {2016, before::profile, {"message \"doesn't exist\" ok"}, ending::unreadable},
      // Read again without a wavelength, in d: the wavelength asked for is not given.
      {73, before::profile_in_d, {"dialog \"Enter wavelength\" cancel"}, ending::cancelled,
       "replaced job_1.prf no_wavelength.prf"},
      // External applications.
      {91, before::peaks, {"dialog \"DOS command:\" cancel"}, ending::cancelled},
      {92, before::peaks, {"save \"Select a file to edit\" cancel"}, ending::cancelled},
      {92, before::peaks,
       {"save \"Select a file to edit\" " + w + "new.txt", "message \"Create it?\" no"},
       ending::cancelled},
      {93, before::peaks, {open}, ending::cancelled},
      {93, before::peaks, {"open \"*\" " + w + "job.pcr", "open \"Select argument 1\" cancel"},
       ending::cancelled},
      {94, before::peaks, {open}, ending::cancelled},
      {95, before::peaks, {open}, ending::cancelled},
      {96, before::peaks, {open}, ending::cancelled},
      {97, before::peaks, {open}, ending::cancelled},
      {98, before::peaks, {"open \"Select Veltrane input file\" cancel"}, ending::cancelled},
      {98, before::peaks,
       {"open \"Select Veltrane input file\" " + w + "job.pcr",
        "open \"Select Veltrane data file\" cancel"},
       ending::cancelled},
      {98, before::peaks, {"open \"Select Veltrane input file\" " + w + "empty.pcr",
                           "message \"empty.pcr\" ok"},
       ending::unreadable},
      {99, before::peaks, {"open \"Select DICVOL input file\" cancel"}, ending::cancelled},
      {99, before::peaks,
       {"open \"Select DICVOL input file\" " + w + "job.pik", "open \"Select argument 1\" cancel"},
       ending::cancelled},
      {910, before::peaks, {"open \"Select TREOR input file\" cancel"}, ending::cancelled},
      {911, before::peaks, {"message \"*\" ok"}, ending::failed},
      {912, before::peaks,
       {"open \"Select argument 1\" " + w + "job.pik", "open \"Select argument 2\" cancel"},
       ending::cancelled},
  };
  start();
  make_fixtures();
  for (const row& r : rows) {
    SCOPED_TRACE(describe(r));
    lay_out();
    start_from(r.setup);
    unchecked_file.clear();
    prepare(r.then);
    const std::string unchecked = std::filesystem::path(unchecked_file).filename().string();
    const kept_state state = kept_state_of(grv), files = kept_files(w, {"graventa.log", unchecked});
    const std::string wrong = run(r.action, r.answers);
    EXPECT_EQ(wrong, "");
    EXPECT_STREQ(outcome_name(grv.last_outcome), outcome_name(reported(r.end)))
        << "the command reported another ending";
    kept_state state_after = kept_state_of(grv);
    pass_over_windows_opened(state, state_after);
    kept_state files_before = files, files_after = kept_files(w, {"graventa.log", unchecked});
    if (r.end == ending::fit_failed) {
      EXPECT_EQ(set_aside_fit_files(files_before, files_after), "");
    }
    EXPECT_TRUE(state_after == state) << "the session changed:\n" << difference(state, state_after);
    EXPECT_TRUE(files_after == files_before)
        << "the files changed:\n" << difference(files_before, files_after);
  }
}

// The first 400 counts of the measured PbSO4 neutron pattern (the pairs of counter and count
// after the two heading lines of examples/pbso4/PBSO4.CWN), written in the layout of a D1A (format
// 3), D20 (4), D2B (7), LHPM (10), T3B (16) or DMC (8) file.
std::string measured_pattern_as(const std::string& layout) {
  std::vector<int> counts;
  const std::vector<std::string> lines =
      platform::split_lines(read_text(std::string(SUITE_SOURCE_DIR) + "/examples/pbso4/PBSO4.CWN"));
  for (std::size_t k = 2; k < lines.size() && counts.size() < 400; ++k)
    for (std::size_t at = 0; at + 8 <= lines[k].size() && counts.size() < 400; at += 8)
      counts.push_back(std::stoi(lines[k].substr(at + 2, 6)));
  std::string text;
  char field[32];
  const auto put = [&](const char* layout_of_field, auto value) {
    std::snprintf(field, sizeof field, layout_of_field, value);
    text += field;
  };
  // The counts `per_line` a line, each after its counter number (when one is given).
  const auto count_lines = [&](const char* counter, const char* count, int per_line) {
    for (std::size_t i = 0; i < counts.size(); ++i) {
      if (*counter != 0) text += counter;
      put(count, counts[i]);
      if (i % per_line == static_cast<std::size_t>(per_line) - 1) text += "\n";
    }
  };
  if (layout == "D1A") {
    text = "  10.000   0.050  29.950\n";
    count_lines(" 1", "%6d", 10);
  } else if (layout == "D20") {
    text = "    1\n D20 PbSO4            2024-01-01  PbSO4 at 300 K\n  1   1234    6\n"
           "            0        0   10.000    0.000    0.000    0.000    0.000    0.000    0.050"
           "    0.000    0.000  300.000\n 400\n";
    count_lines(" 1", "%8d", 10);
    text += "         1\n";
  } else if (layout == "D2B") {
    text = "PbSO4, D2B\n                   0.050\n  10.000\n    1000    1000\n";
    count_lines(" 1", "%6d", 10);
    text += " 1 -1000 0     0 0     0 0     0 0     0 0     0 0     0 0     0 0     0 0     0\n";
  } else if (layout == "LHPM") {
    text = "LHPM\nPbSO4\nline 3\nline 4\n  10.000   0.050  29.950\n";
    count_lines("     1", "%10d", 5);
  } else if (layout == "T3B") {
    text = "T3B PbSO4\n2\n3\n4\n5\n6\nline 7              22000\n";
    for (std::size_t i = 0; i < counts.size(); ++i) {
      if (i % 8 == 0) put("%3d", static_cast<int>(i / 8 + 1));
      put("%9d", counts[i]);
      if (i % 8 == 7) text += "\n";
    }
  } else if (layout == "DMC") {
    text = "DMC PbSO4\nline 2\n  10.000   0.050  29.950\n";
    count_lines("", "%8d", 10);
    for (std::size_t i = 0; i < counts.size(); ++i) {
      put("%8.2f", std::sqrt(static_cast<double>(counts[i])));
      if (i % 10 == 9) text += "\n";
    }
  }
  return text;
}

// The tof example's pattern as X,Y data (1751 points from 5000 microseconds), and its free
// format with 10 pairs a line as format 3 reads them.
std::string tof_pattern_as(const std::string& layout) {
  const std::string dat = read_text(std::string(SUITE_SOURCE_DIR) + "/examples/tof/tof.dat");
  std::istringstream counts(dat.substr(dat.find('\n', dat.find('\n') + 1) + 1));
  std::string text = layout == "X,Y" ? "" : "5000 20 40000\n";
  char field[32];
  int i = 0;
  for (int count = 0; counts >> count; ++i) {
    if (layout == "X,Y")
      std::snprintf(field, sizeof field, "%10.2f %8d\n", 5000.0 + 20.0 * i, count);
    else
      std::snprintf(field, sizeof field, " 1%6d%s", count, i % 10 == 9 ? "\n" : "");
    text += field;
  }
  return layout == "X,Y" ? text : text + "\n";
}

// The text cut in the middle of its line `line` (its first half kept, no line end after it).
std::string cut_in_line(const std::string& text, int line) {
  std::size_t start = 0;
  for (int k = 1; k < line; ++k) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\n', start);
  return text.substr(0, start + (end - start) / 2);
}

// The first `count` lines of the text.
std::string first_lines(const std::string& text, int count) {
  std::size_t end = 0;
  for (int k = 0; k < count; ++k) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

// A file that is not of the format it is opened as, by what the format's own layout shows: no
// fit result opened as one (format 12), no profile file opened as a profile file (11), the files
// of other instruments opened as a 70-counter file (14), a file without the end line of format 7,
// a file cut in the middle of a line or of a point or record (formats 4, 8, 15, 14), and the
// lines of another layout read as format 8: a text, an empty file, the fit's own ".new" beside
// its ".tvx" (an easy slip), a fit result's header without points. Each is refused with a word
// that names it and says why, and the session, its windows and graventa.dir (taken away first, so
// that one written would show) stay as they were; so through Reload of a file that has become
// another since, and through a buffer file that lists one. The fit result took each file as five
// empty curves in place of every pattern, said nothing and wrote graventa.dir; the profile file
// refused the text and the ".new" without a word, and the empty file as a "! Problem !" (a file
// that failed to read); the counter file took the others as counter_1 to counter_70 of a few
// points, and formats 7, 8 and 15 took theirs, all without a word; format 4 and 8 loaded a cut
// file with its last value cut too; Reload of a fit result become a text said "! Problem !"; a
// short text as a fit result named its line 3 for the count of points, which belongs on line 5.
// The tof example's X,Y data as format 7, more lines than Max_Points lets it read, came as 14,990
// points (the reading stopped before the end line could be missed), also from a buffer file, and
// its times of flight as format 3 as 2theta of 5000 to 40000 degrees.
TEST_F(UnfinishedCommands, AFileOfAnotherKindOpenedAsAFitResultOrAProfileFileIsRefused) {
  const std::string text =
      "Measurement notes\nSample: PbSO4\nDiffractometer: D2\nDate: 12 March\n"
      "Operator: J. Smith\nSlits: 0.5 mm\nNothing else\n";
  const std::string header =
      " Fit of nothing\n => Data file name: pattern.xy\n => Instrm        :    1\n"
      " => Lambda(1&2)   :  1.54056  1.54439\n => Numb.of.points:        0\n"
      " => Numb.of.peaks :        0\n"
      "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg Posr  Intensity   FWHM    Eta\n";
  const std::string bank = first_lines(
      read_text(std::string(SUITE_SOURCE_DIR) + "/examples/pbso4/PBSO4.CWN"), 60);
  const std::string counters = read_text(std::string(SUITE_SOURCE_DIR) +
                                         "/plotter/files/tests/fixtures/format14.mcd");
  const std::string scan = read_text(std::string(SUITE_SOURCE_DIR) +
                                     "/plotter/files/tests/fixtures/format15.k5a");
  const std::string d1a = measured_pattern_as("D1A"), d20 = measured_pattern_as("D20"),
                    d2b = measured_pattern_as("D2B"), lhpm = measured_pattern_as("LHPM"),
                    t3b = measured_pattern_as("T3B"), dmc = measured_pattern_as("DMC");
  const std::string no_record = " is no M70 counter file: its line 8 holds more than the 9 "
                                "numbers that begin a record";
  const std::string no_end = " is no INSTRM=6 file: no line of -1000 ends its counts";
  const std::string tof_xy = tof_pattern_as("X,Y");
  const std::string t3b_said =
      "t3b.00 is no M70 counter file: its line 16 holds more than the 70 counts of the record of "
      "line 8";
  struct wrong_file {
    int format;  // the format opened as (its button in the format dialog is the code + 2)
    const char* name;
    std::string text;
    std::string said;
  };
  const wrong_file files[] = {
      {12, "notes.txt", text, "notes.txt is no fit result: its line 5 gives no number of points"},
      {12, "short.txt", "Two lines\nof notes\n",
       "short.txt is no fit result: its line 5 gives no number of points"},
      {12, "empty.tvx", "", "empty.tvx is no fit result: it is empty"},
      {12, "fit.new", kTwoPeakJob,
       "fit.new is no fit result: its line 5 gives no number of points"},
      {12, "points.tvx", header, "points.tvx is no fit result: it holds no point"},
      {12, "peaks.tvx", header.substr(0, header.find(" => Numb.of.peaks")) + "\n",
       "peaks.tvx is no fit result: its line 6 gives no number of peaks"},
      {11, "notes.txt", text, "notes.txt is no profile file: its line 2 is of no profile layout"},
      {11, "empty.prf", "", "empty.prf is no profile file: it is empty"},
      {11, "fit.new", kTwoPeakJob,
       "fit.new is no profile file: its line 2 is of no profile layout"},
      {14, "bank.gsa", bank, "bank.gsa" + no_record},
      {14, "d1a.dat", d1a, "d1a.dat" + no_record},
      {14, "d20.dat", d20, "d20.dat" + no_record},
      {14, "d2b.dat", d2b, "d2b.dat" + no_record},
      {14, "lhpm.dat", lhpm, "lhpm.dat" + no_record},
      {14, "t3b.00", t3b, t3b_said},
      {14, "cut.mcd", first_lines(counters, 27),
       "cut.mcd is no M70 counter file: it ends in the middle of the record of its line 24"},
      {7, "d1a.dat", d1a, "d1a.dat" + no_end},
      {7, "cut.dat", cut_in_line(d2b, 20), "cut.dat" + no_end},
      {4, "cut.dat", cut_in_line(d20, 20), "cut.dat is cut: it ends in the middle of its line 20"},
      {8, "d2b.dat", d2b,
       "d2b.dat is no INSTRM=8 file: its line 5 goes on after the last of its 2 counts"},
      {8, "cut.dat", cut_in_line(dmc, 60), "cut.dat is cut: it ends in the middle of its line 60"},
      {15, "cut.k5a", cut_in_line(scan, 13),
       "cut.k5a is no K5A file: it ends in the middle of the point of its line 13"},
      {7, "tof.xy", tof_xy, "tof.xy" + no_end},
      {3, "tof.dat", tof_pattern_as("INSTRM=1"),
       "tof.dat is no INSTRM=1 file: its abscissa 5000 is no 2theta"},
  };
  // The same through the other commands that load a file: Reload of a counter file or a fit
  // result that another file has since replaced, and a buffer file that lists one.
  struct other_path {
    int action;
    before setup;
    const char* name;  // the file written after the set-up
    std::string text;
    std::vector<std::string> answers;  // up to the refusal
    std::string said;
  };
  const other_path paths[] = {
      {610, before::counters, "counters.mcd", t3b, {}, "counters.mcd" + t3b_said.substr(6)},
      {610, before::counters, "counters.mcd", first_lines(counters, 27), {},
       "counters.mcd is no M70 counter file: it ends in the middle of the record of its line 24"},
      {610, before::fit_result, "fit.tvx", text, {},
       "fit.tvx is no fit result: its line 5 gives no number of points"},
      {610, before::fit_result, "fit.tvx", "Two lines\nof notes\n", {},
       "fit.tvx is no fit result: its line 5 gives no number of points"},
      {12, before::peaks, "t3b.00", t3b,
       {"open \"*\" " + w + "t3b.buf", "dialog \"Format of the data file\" ok check 16=1"},
       t3b_said},
      {12, before::fit_result, "tof.xy", tof_xy,
       {"open \"*\" " + w + "tof.buf", "dialog \"Format of the data file\" ok check 9=1"},
       "tof.xy" + no_end},
  };
  start();
  make_fixtures();
  fixtures.push_back({"t3b.buf", "t3b.00\n"});
  fixtures.push_back({"tof.buf", "tof.xy\n"});
  const auto refused_as_before = [&](int action, const std::vector<std::string>& answers,
                                     const std::string& said) {
    prepare("gone program/graventa.dir");
    const kept_state state = kept_state_of(grv), files_before = kept_files(w);
    std::vector<std::string> all = answers;
    all.push_back("message \"! " + said + "\" ok");
    EXPECT_EQ(run(action, all), "");
    EXPECT_STREQ(outcome_name(grv.last_outcome), "refused");
    EXPECT_NE(log().find(" => ! " + said), std::string::npos);
    kept_state state_after = kept_state_of(grv);
    pass_over_windows_opened(state, state_after);
    EXPECT_TRUE(state_after == state) << "the session changed:\n" << difference(state, state_after);
    const kept_state files_after = kept_files(w);
    EXPECT_TRUE(files_after == files_before)
        << "the files changed:\n" << difference(files_before, files_after);
  };
  for (const before setup : {before::peaks, before::fit_result})
    for (const wrong_file& f : files) {
      SCOPED_TRACE(std::string(f.name) + " as format " + std::to_string(f.format) + " from " +
                   setup_name(setup));
      lay_out();
      start_from(setup);
      write_text(w + f.name, f.text);
      refused_as_before(11,
                        {"dialog \"Format of the data file\" ok check " +
                             std::to_string(f.format + 2) + "=1",
                         "open \"Select a data file:\" " + w + f.name},
                        f.said);
    }
  for (const other_path& p : paths) {
    SCOPED_TRACE(std::string(p.name) + " through command " + std::to_string(p.action) + " from " +
                 setup_name(p.setup));
    lay_out();
    start_from(p.setup);
    write_text(w + p.name, p.text);
    refused_as_before(p.action, p.answers, p.said);
  }
}

// A write that fails says so where it happens, in one box under the file's name, with the reason
// and whether the file could not be opened (write-protected, a FIFO that no program reads) or not
// written (a full disk: /dev/full through a link; a file-size limit, as under `ulimit -f`). The
// earlier file stays as it was, the session too, and the command ends failed. Each command of the
// kind, the quit's offers of pending points among them. They said "! Problem !" with "The file
// cannot be written" and no reason, or "! Error opening the plot.EPS file !" when the opening had
// worked and the writing failed.
TEST_F(UnfinishedCommands, AWriteThatFailsNamesTheFileAndTheReasonInOneBoxAndKeepsTheEarlierFile) {
  const std::string quit = "message \"Do you really want to quit Graventa?\" yes";
  struct command_case {
    int action;
    before setup;
    std::vector<std::string> answers;  // up to the write; FILE stands for the file's path
    const char* file;                  // in the folder
    bool named_bare = false;           // the box names it without its folder, as the program
                                       // writes it in the current folder
  };
  const command_case commands[] = {
      {19, before::sum_shown, {"save \"*\" FILE"}, "curve.dat"},
      {110, before::peaks, {"dialog \"Select X and Y columns to save:\" ok", "save \"*\" FILE"},
       "columns.XYN"},
      {111, before::peaks, {"save \"*\" FILE"}, "again.GRV"},
      {114, before::peaks, {"dialog \"Orientation\" ok", "save \"*\" FILE"}, "plot.EPS"},
      {115, before::peaks, {"dialog \"Orientation\" ok", "save \"*\" FILE"}, "plot.HGL"},
      {42, before::peaks, {"save \"*\" FILE"}, "peaks.APS"},
      {45, before::background_picked, {"message \"Save background points\" yes", "save \"*\" FILE"},
       "points.BGR"},
      {47, before::points_picked, {"message \"Save selected points\" yes", "save \"*\" FILE"},
       "points.PIC"},
      {48, before::points_picked, {"dialog \"Input parameters for DICVOL\" ok"}, "pattern.dic",
       true},
      {49, before::points_picked, {"dialog \"Input parameters for TREOR\" ok"}, "pattern.inp",
       true},
      {410, before::points_picked,
       {"dialog \"Input parameters for Cobrante\" ok check 11=1",
        "dialog \"Input parameters for Cobrante\" ok", "save \"*\" FILE"},
       "points.SAT"},
      {kQuit, before::points_picked,
       {quit, "message \"Save selected points\" yes", "save \"*\" FILE"}, "points.PIC"},
      {kExit, before::background_picked,
       {quit, "message \"Save background points\" yes", "save \"*\" FILE"}, "points.BGR"},
  };
  const std::string earlier = "an earlier file\n";
  struct failure_case {
    const char* name;
    std::string reason;
    std::function<void(const std::string& path)> make;
    bool limited = false;  // run under a file-size limit smaller than any file written
  };
  const failure_case failures[] = {
      {"write-protected", "Cannot open (write-protected)",
       [&](const std::string& path) {
         write_text(path, earlier);
         std::filesystem::permissions(path, std::filesystem::perms::owner_read);
       }},
      {"a FIFO that no program reads", "Cannot open (no program reads the FIFO)",
       [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"a full disk", "Cannot write (" + std::string(std::strerror(ENOSPC)) + ")",
       [](const std::string& path) { std::filesystem::create_symlink("/dev/full", path); }},
      {"a file-size limit", "Cannot write (" + std::string(std::strerror(EFBIG)) + ")",
       [&](const std::string& path) { write_text(path, earlier); }, true},
  };
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  start();
  make_fixtures();
  for (const command_case& c : commands) {
    for (const failure_case& f : failures) {
      const std::string path = w + c.file;
      SCOPED_TRACE("action " + std::to_string(c.action) + " from " + setup_name(c.setup) +
                   " writing " + c.file + ", " + f.name);
      lay_out();
      start_from(c.setup);
      f.make(path);
      const kept_state files_before = kept_files(w, {"graventa.log"});
      const std::string box = "[" + (c.named_bare ? std::string(c.file) : path) +
                              "] ! Problem !\n" + f.reason + ": it is left as it was.\n";
      std::vector<std::string> answers;
      for (std::string answer : c.answers) {
        if (const std::size_t at = answer.find("FILE"); at != std::string::npos)
          answer.replace(at, 4, path);
        answers.push_back(answer);
      }
      // The one box, and no other after it: a second box would take the last entry, which
      // matches none.
      answers.push_back("message \"" + f.reason + ": it is left as it was.\" ok");
      answers.push_back("message \"(no second box)\" ok");
      // How the command ended, what went wrong with the row, and whether the session stayed and
      // the box was the one expected: each on a line.
      const auto attempt = [&] {
        if (f.limited) grv.program_paths.log_switch = 0;  // the log would meet the limit too
        const kept_state state = kept_state_of(grv);
        std::string wrong;
        const std::string shown =
            shell::testing::messages_shown_through_pipe([&] { wrong = run(c.action, answers); });
        kept_state state_after = kept_state_of(grv);
        pass_over_windows_opened(state, state_after);
        return std::string(outcome_name(grv.last_outcome)) + "\n" + wrong + "\n" +
               (state_after == state ? ""
                                     : "the session changed:\n" + difference(state, state_after)) +
               (shown.find(box) != std::string::npos ? "" : "the boxes shown:\n" + shown);
      };
      const std::string said =
          f.limited ? platform::testing::in_child_with_file_size_limit(64, attempt)
                          .value_or("the child did not end normally")
                    : attempt();
      EXPECT_EQ(said, "failed\n1 answers left unused\n");
      const kept_state files_after = kept_files(w, {"graventa.log"});
      EXPECT_TRUE(files_after == files_before)
          << "the files changed:\n" << difference(files_before, files_after);
    }
  }
}

// A command that cannot act on what is shown says so.
TEST_F(UnfinishedCommands, ACommandThatCannotActSaysSo) {
  struct refusal {
    int id;
    before setup;
    std::vector<std::string> answers = {};  // before the message
  };
  const refusal refusals[] = {
      {21, before::nothing},        {22, before::nothing},       {113, before::nothing},
      {33, before::none_plotted},   {34, before::none_plotted},
      {41, before::two_patterns},
      {42, before::pattern},        {45, before::pattern},       {47, before::pattern},
      {48, before::pattern},        {49, before::pattern},       {410, before::pattern},
      {411, before::pattern},       {412, before::pattern},      {19, before::two_patterns},
      {62, before::sum_one_hidden}, {64, before::none_plotted},
      {65, before::two_patterns},   {66, before::two_patterns},
      {65, before::sum_alone},      {66, before::sum_alone},     {69, before::sum_alone},
      {66, before::pattern, {"dialog \"*\" ok edit 2=0"}},
      {69, before::in_d},
      {210, before::nothing},       {211, before::nothing},
      {2015, before::profile},      {2016, before::pattern},     {913, before::pattern},
  };
  start();
  make_fixtures();
  for (const refusal& r : refusals) {
    SCOPED_TRACE("command " + std::to_string(r.id) + " from " + setup_name(r.setup));
    lay_out();
    start_from(r.setup);
    const kept_state state = kept_state_of(grv);
    std::vector<std::string> answers = r.answers;
    answers.push_back("message \"*\" ok");
    EXPECT_EQ(run(r.id, answers), "") << "no message";
    EXPECT_STREQ(outcome_name(grv.last_outcome), "refused");
    const kept_state state_after = kept_state_of(grv);
    EXPECT_TRUE(state_after == state) << "the session changed:\n" << difference(state, state_after);
  }
}

}  // namespace
}  // namespace plotter::app
