// The headless kit's events: one at a time, command results, timers, mouse events and printing.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/fatal.h"
#include "platform/kit_backend.h"
#include "platform/system.h"
#include "platform/testing.h"

namespace {

class KitEvents : public ::testing::Test {
 protected:
  // Every test here runs on the headless backend with the scroll echo off, so drawings print
  // nothing to standard output.
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
  }
};

// Command 1 queues two more commands, a move, a click and a close request while it runs. None of
// them runs inside it; each waits until the previous handler returns.
TEST_F(KitEvents, EventsThatArriveWhileACommandRunsRunAfterItInOrder) {
  std::vector<std::string> log;
  platform::WindowOptions o;
  o.title = "Main";
  o.commands = [&](int id, platform::Window window) {
    log.push_back("start " + std::to_string(id));
    EXPECT_TRUE(platform::command_running());
    EXPECT_TRUE(platform::wait_cursor_shown());
    if (id == 1) {
      // Delivered while command 1 runs, so it only queues: "start 2" must come after "end 1".
      platform::deliver_command(window, 2);
      platform::deliver_command(window, 3);
      platform::MouseEvent move;
      move.kind = platform::kMouseMove;
      platform::deliver_mouse(window, move);  // a movement meanwhile is dropped
      platform::MouseEvent click;
      // The click keeps its default kind, which the log shows as 512.
      click.x = 0.25;
      platform::deliver_mouse(window, click);
      platform::request_close(window);        // the close callback answers 0: the window stays
    }
    log.push_back("end " + std::to_string(id));
    // 1 tells the kit the command was handled, so nothing more happens for it.
    return 1;
  };
  o.close = [&](platform::Window) {
    log.push_back("close asked");
    return 0;
  };
  const platform::Window w = platform::create_window(o);
  // Mouse handlers run under the same one-at-a-time rule as commands, so command_running is true
  // inside them too.
  platform::CAPTURE_MOUSE_EVENTS(
      w,
      [&](platform::Window, const platform::MouseEvent& e) {
        EXPECT_TRUE(platform::command_running());
        EXPECT_FALSE(platform::wait_cursor_shown()) << "only commands show the wait cursor";
        log.push_back("mouse " + std::to_string(e.kind));
      },
      platform::kMouseLeftClick | platform::kMouseMove);
  platform::deliver_command(w, 1);
  // Commands 2 and 3 run first, then the click; the move never reaches the log. The close request
  // comes last.
  EXPECT_EQ(log, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2", "start 3", "end 3",
                                           "mouse 512", "close asked"}));
  EXPECT_FALSE(platform::command_running());
  EXPECT_FALSE(platform::wait_cursor_shown());
  // After the queue drains, neither flag is left set, and the window survives because its close
  // callback answered 0.
  EXPECT_TRUE(platform::window_is_open(w));
}

TEST_F(KitEvents, DialogsOfACommandHideTheWaitCursor) {
  std::vector<bool> wait_cursor;
  platform::WindowOptions o;
  o.title = "Main";
  o.commands = [&](int, platform::Window) {
    wait_cursor.push_back(platform::wait_cursor_shown());
    {
      // While the scope is held the wait cursor is hidden; leaving the block shows it again while
      // the command is still running.
      platform::ModalScope dialog;  // as DIALOG_BOX and message_box hold it
      wait_cursor.push_back(platform::wait_cursor_shown());
    }
    wait_cursor.push_back(platform::wait_cursor_shown());
    return 1;
  };
  platform::deliver_command(platform::create_window(o), 5);
  EXPECT_EQ(wait_cursor, (std::vector<bool>{true, false, true}));
}

// A handler answer of 0 hands the command back to the kit. Only the exit id then leads the kit to
// the close callback.
TEST_F(KitEvents, ExitHandedBackToTheKitClosesThroughTheCloseCallback) {
  const struct {
    int id;
    int handler_answer;
    int close_answer;
    bool close_asked;
    bool stays_open;
  } cases[] = {
      {platform::kCommandExit, 0, 1, true, false},  // handed back: the kit asks the window to close
      {platform::kCommandExit, 0, 0, true, true},   // the close callback keeps it open
      {platform::kCommandExit, 1, 1, false, true},  // handled by the program
      {258, 0, 1, false, true},                // another id handed back: nothing
  };
  for (const auto& c : cases) {
    bool asked = false;
    platform::WindowOptions o;
    o.title = "Graventa";
    o.commands = [&](int, platform::Window) { return c.handler_answer; };
    o.close = [&](platform::Window) {
      asked = true;
      return c.close_answer;
    };
    const platform::Window w = platform::create_window(o);
    platform::deliver_command(w, c.id);
    EXPECT_EQ(asked, c.close_asked) << c.id << " answered " << c.handler_answer;
    // The close callback's answer decides whether the window stays: 1 lets it close, 0 keeps it.
    EXPECT_EQ(platform::window_is_open(w), c.stays_open) << c.id << " answered " << c.handler_answer;
    // Its callbacks see this case only: it must not take the script's command below.
    if (platform::window_is_open(w)) platform::destroy_window(w);
  }
  platform::WindowOptions o;
  o.title = "Graventa";
  // This window has no close callback, and its handler hands every command back.
  o.commands = [](int, platform::Window) { return 0; };
  const platform::Window w = platform::create_window(o);
  platform::queue_script_line("command \"Graventa\" 257");
  // The script's command is matched to this window by title. Handed back, it closes the window,
  // which ends the loop with no script entries left.
  platform::run_event_loop(w);
  EXPECT_FALSE(platform::window_is_open(w));
  EXPECT_EQ(platform::pending_script_entries(), 0u);
}

TEST_F(KitEvents, OneShotTimersExpireOnceAndRepeatingOnesKeepRunning) {
  std::vector<int> commands;
  platform::WindowOptions o;
  o.title = "Main";
  o.commands = [&](int id, platform::Window) {
    commands.push_back(id);
    return 1;
  };
  const platform::Window w = platform::create_window(o);
  // 8192 is a one-shot timer. 8193 is made repeating by the fourth argument.
  platform::start_timer(w, 8192, 500);
  platform::start_timer(w, 8193, 100, true);
  // Each scripted line fires one timer, with or without a window title. The loop returns once the
  // script is used up.
  platform::queue_script_text(
      "timer 8192\n"
      "timer \"Main\" 8193\n"
      "timer 8193\n");
  platform::run_event_loop(w);
  // Each firing reaches the command handler with the timer's id. Repeating 8193 fires twice.
  EXPECT_EQ(commands, (std::vector<int>{8192, 8193, 8193}));

  const platform::Window again = platform::create_window(o);
  platform::start_timer(again, 8192, 500);
  platform::start_timer(again, 8193, 100, true);
  platform::queue_script_line("timer 8192");
  platform::queue_script_line("timer 8192");
  // The first line uses up the one-shot timer. The second line names a timer that no longer runs,
  // which stops the program with FatalStop.
  EXPECT_THROW(platform::run_event_loop(again), platform::FatalStop) << "the one-shot timer has expired";
  // The expired one-shot is no longer running, while the repeating timer keeps running until it is
  // stopped.
  EXPECT_FALSE(platform::timer_running(again, 8192));
  EXPECT_TRUE(platform::timer_running(again, 8193));
  platform::stop_timer(again, 8193);
  EXPECT_FALSE(platform::timer_running(again, 8193));
}

TEST_F(KitEvents, MouseEventsCarryPixelsAndBoxesComeInAscendingOrder) {
  platform::WindowOptions o;
  o.title = "Plot";
  o.width = 0.5;
  o.height = 0.5;
  // Half of each side gives a 640 by 512 pixel client area.
  const platform::Window w = platform::create_window(o);
  const platform::Rect r = platform::GET_RECT(w);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 512);
  // Pixels map back by division: 160 / 640 = 0.25 and 384 / 512 = 0.75.
  EXPECT_DOUBLE_EQ(platform::X_PIXEL_TO_PORTION(w, 160), 0.25);
  EXPECT_DOUBLE_EQ(platform::Y_PIXEL_TO_PORTION(w, 384), 0.75);
  EXPECT_EQ(platform::POINT_TO_PORTION(w, 320, 128), std::make_pair(0.5, 0.25));

  std::vector<platform::MouseEvent> events;
  platform::CAPTURE_MOUSE_EVENTS(
      w, [&](platform::Window, const platform::MouseEvent& e) { events.push_back(e); }, 39424);
  platform::queue_script_text(
      "mouse \"Plot\" box 0.8 0.7 0.2 0.1\n"  // dragged from bottom-right to top-left
      "mouse \"Plot\" left 0.25 0.5\n"
      "mouse \"Plot\" right 0.5 0.5\n");
  platform::run_event_loop(w);
  ASSERT_EQ(events.size(), 3u);
  // The box is reported with its smaller corner first, so the drag from (0.8, 0.7) to (0.2, 0.1)
  // arrives as x, y = 0.2, 0.1 and x2, y2 = 0.8, 0.7.
  const platform::MouseEvent& box = events[0];
  EXPECT_EQ(box.kind, platform::kMouseLeftBox);
  EXPECT_DOUBLE_EQ(box.x, 0.2);
  EXPECT_DOUBLE_EQ(box.y, 0.1);
  EXPECT_DOUBLE_EQ(box.x2, 0.8);
  EXPECT_DOUBLE_EQ(box.y2, 0.7);
  // Pixels are truncated: 0.2 × 640 = 128 and 0.1 × 512 = 51.2 give 128 and 51. The far corner
  // gives 0.8 × 640 = 512 and 0.7 × 512 = 358.4, so 358.
  EXPECT_EQ(box.x_pixel, 128);
  EXPECT_EQ(box.y_pixel, 51);
  EXPECT_EQ(box.box.left, 128);
  EXPECT_EQ(box.box.top, 51);
  EXPECT_EQ(box.box.right, 512);
  EXPECT_EQ(box.box.bottom, 358);
  EXPECT_EQ(events[1].kind, platform::kMouseLeftClick);
  // 0.25 × 640 = 160 and 0.5 × 512 = 256 are whole, so converting them back gives exactly (0.25,
  // 0.5).
  EXPECT_EQ(events[1].x_pixel, 160);
  EXPECT_EQ(events[1].y_pixel, 256);
  EXPECT_EQ(platform::POINT_TO_PORTION(w, events[1].x_pixel, events[1].y_pixel), std::make_pair(0.25, 0.5));
  EXPECT_EQ(events[2].kind, platform::kMouseRightClick);
}

TEST_F(KitEvents, PrintJobsStartOnlyWhenTheScriptSaysSo) {
  platform::testing::ScratchFolder scratch;
  const std::size_t windows = platform::open_windows().size();
  // With no scripted answer, the dialog counts as cancelled and print_not_started_reason explains
  // how to answer it.
  EXPECT_EQ(platform::start_print_job("Graventa"), 0) << "no answer: the print dialog is cancelled";
  EXPECT_EQ(platform::print_not_started_reason(),
            "Nothing was printed: in the terminal the print dialog is cancelled unless a script "
            "answers it (print \"Graventa\" ok in the file named by KIT_SCRIPT)");
  platform::queue_script_line("print \"Graventa\" cancel");
  EXPECT_EQ(platform::start_print_job("Graventa"), 0);
  EXPECT_EQ(platform::print_not_started_reason(), "") << "a cancel needs no word";
  // Neither refusal leaves a window open or records a page.
  EXPECT_EQ(platform::open_windows().size(), windows);
  EXPECT_TRUE(platform::printed_pages().empty());

  platform::set_environment("KIT_PRINT_FILE", scratch.path() + "page.svg");
  platform::queue_script_line("print \"Graventa\" ok");
  // KIT_PRINT_FILE is set before the job starts, and the "ok" answer makes start_print_job return
  // a page.
  const platform::Paint page = platform::start_print_job("Graventa");
  ASSERT_NE(page, 0);
  const platform::Rect r = platform::GET_RECT(page);
  EXPECT_EQ(r.right, 794);  // A4 portrait at 96 pixels per inch
  EXPECT_EQ(r.bottom, 1123);
  platform::NEW_PEN(page, platform::kRed);
  platform::DRAW_RECTANGLE(page, 0.15, 0.15, 0.85, 0.85);
  // END_PRINT returns a sentence for the user, whether or not the page was written.
  EXPECT_EQ(platform::END_PRINT(page), "The page was written to the SVG file " + scratch.path() + "page.svg");
  platform::unset_environment("KIT_PRINT_FILE");
  ASSERT_EQ(platform::printed_pages().size(), 1u);
  EXPECT_EQ(platform::printed_pages()[0].size(), 2u);
  // Ending the job closes the page, and no window is added for it.
  EXPECT_FALSE(platform::window_is_open(page));
  std::string svg;
  ASSERT_TRUE(platform::read_whole_file(scratch.path() + "page.svg", svg));
  // The rectangle's left edge is 0.15 × 794 = 119.1 pixels on the A4 page.
  EXPECT_NE(svg.find("<rect x=\"119.1"), std::string::npos) << svg;
  EXPECT_EQ(platform::open_windows().size(), windows);

  // Without KIT_PRINT_FILE the page goes nowhere, and END_PRINT says so.
  platform::queue_script_line("print \"Graventa\" ok");
  // With the variable unset, the job still starts, and only END_PRINT reports that nothing was
  // printed.
  const platform::Paint nowhere = platform::start_print_job("Graventa");
  ASSERT_NE(nowhere, 0);
  EXPECT_EQ(platform::END_PRINT(nowhere),
            "Nothing was printed: in the terminal a page is written only to the SVG file that "
            "KIT_PRINT_FILE names");

  // A file that cannot be written: the page is not printed, and the program goes on.
  platform::set_environment("KIT_PRINT_FILE", scratch.path() + "missing/page.svg");
  platform::queue_script_line("print \"Graventa\" ok");
  // The job starts even though its file cannot be written; the failure shows only in END_PRINT's
  // message.
  const platform::Paint unwritten = platform::start_print_job("Graventa");
  ASSERT_NE(unwritten, 0);
  EXPECT_EQ(platform::END_PRINT(unwritten), "Nothing was printed: the SVG file " + scratch.path() +
                                                "missing/page.svg could not be written");
  platform::unset_environment("KIT_PRINT_FILE");
  EXPECT_FALSE(platform::window_is_open(unwritten));
}

}  // namespace
