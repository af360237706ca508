/*
 * Tests of the Qt backend of the window kit that drive its real widgets and then check what the
 * kit's blocking calls return. Each test installs a fresh Qt backend in SetUp and puts the
 * headless one back in TearDown. The kit's calls (dialogs, message boxes, READ_SCROLL_LINE,
 * run_event_loop) run their own event loop, so a test first queues its actions: either a
 * zero-delay single shot, or the when_modal and type_lines helpers. These poll every 5 ms until
 * the kit's widget is waiting and then act on it. Screenshot and print behaviour is switched on
 * through environment variables that the tests set and unset around their calls.
 */
#include "platform/qt/kit_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "platform/system.h"
#include "platform/testing.h"
#include "platform/tests/kit_fixtures.h"

namespace {

// Each test runs on its own Qt backend; putting the headless backend back in TearDown keeps it
// from outliving the test.
class QtKitTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::use_backend(platform::make_qt_backend()); }
  void TearDown() override { platform::use_headless_backend(); }
};

// Runs `action` on the next modal widget once the event loop is waiting in it (events can be
// let through before, while screenshots are taken: it waits for the widget).
void when_modal(std::function<void(QWidget*)> action) {
  // The timer has no parent and deletes itself once it has acted. It has to poll because the modal
  // widget appears only after when_modal has returned and the kit's call has entered its own event
  // loop.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    // Null until the kit's box is shown modal; returning keeps the timer polling on its next tick.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    // The timer stops before the action runs, so a second modal box that the action leads to is
    // never handled by this same timer. deleteLater defers the deletion until this slot has
    // returned.
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

// Dialog items are numbered from 1 when set but read back from 0: item 2 (the edit field) is d[1],
// item 3 (the check box) is d[2].
TEST_F(QtKitTest, DialogAnsweredThroughItsWidgets) {
  platform::Dialog d;
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemLabel, "Number of cycles");
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemEdit, "", "10");
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemCheck, "Plot");
  platform::SET_DIALOG_ITEM(d, 4, platform::kItemOk, "OK");
  platform::SET_DIALOG_ITEM(d, 5, platform::kItemCancel, "Cancel");
  when_modal([](QWidget* box) {
    // The backend names each dialog widget "item" followed by its item number; the tests find the
    // widgets by these names.
    auto* edit = box->findChild<QLineEdit*>("item2");
    ASSERT_NE(edit, nullptr);
    // Selecting first makes the typed "25" replace the initial "10" rather than be inserted into
    // it.
    edit->selectAll();
    QTest::keyClicks(edit, "25");
    box->findChild<QCheckBox*>("item3")->setChecked(true);
    // OK is found by its text, so every push button is checked.
    for (auto* b : box->findChildren<QPushButton*>())
      if (b->text() == "OK") b->click();
  });
  EXPECT_EQ(platform::DIALOG_BOX(d, "Cycles"), platform::kAnswerOk);
  EXPECT_EQ(d[1].text, "25");
  EXPECT_EQ(d[2].state, 1);
}

// Enter presses a question's default button: Yes, or No for a question of kStyleDefaultNo.
TEST_F(QtKitTest, EnterPressesTheQuestionsDefaultButton) {
  // The style flags combine bitwise; the second pass asks for No as the default.
  const int default_no = platform::kStyleYesNo | platform::kStyleDefaultNo;
  for (const int style : {platform::kStyleYesNo, default_no}) {
    SCOPED_TRACE(style);
    when_modal([](QWidget* box) {
      // A default button closes the box, so a box still visible after Return means none took the
      // key. Rejecting it then lets message_box return instead of waiting for ever.
      QTest::keyClick(box, Qt::Key_Return);
      if (!box->isVisible()) return;
      ADD_FAILURE() << "Enter pressed no button";
      static_cast<QDialog*>(box)->reject();
    });
    EXPECT_EQ(platform::message_box("Replace it ?", "Question", style),
              style == platform::kStyleYesNo ? platform::kAnswerYes : platform::kAnswerNo);
  }
}

// Also with screenshots on: the screenshot taken as the window waits lets events through, and a
// line entered then must not be lost.
TEST_F(QtKitTest, TypedLineReachesReadScrollLine) {
  platform::testing::ScratchFolder scratch;
  // The caller's screenshot folder is kept so the first pass can run without screenshots; it is
  // restored or unset after both passes.
  const std::optional<std::string> folder = platform::get_environment("KIT_SCREENSHOT_DIR");
  platform::unset_environment("KIT_SCREENSHOT_DIR");
  for (const bool screenshots : {false, true}) {
    SCOPED_TRACE(screenshots ? "with screenshots" : "without screenshots");
    // Only the second pass writes screenshots, into the scratch folder, so the taking of a picture
    // while the window waits is exercised.
    if (screenshots) platform::set_environment("KIT_SCREENSHOT_DIR", scratch.path() + "shots");
    platform::WindowOptions o;
    o.title = "Veltrane";
    o.scroll_text = true;
    const platform::Window w = platform::create_window(o);
    platform::WRITE_SCROLL_LINE(w, " => Give the data code: ", false);
    // A zero-delay shot runs only once READ_SCROLL_LINE below is processing events, so the keys
    // arrive while the window waits for a line.
    QTimer::singleShot(0, [w] {
      auto* input = platform::qt_widget(w)->findChild<QLineEdit*>();
      ASSERT_NE(input, nullptr);
      QTest::keyClicks(input, "pbso4");
      QTest::keyClick(input, Qt::Key_Return);
    });
    EXPECT_EQ(platform::READ_SCROLL_LINE(w), "pbso4");
    // The prompt was written without ending its line (false), so the typed text is shown on that
    // same line, after the prompt.
    EXPECT_EQ(platform::scroll_lines(w).back(), " => Give the data code: pbso4");
  }
  if (folder) platform::set_environment("KIT_SCREENSHOT_DIR", *folder);
  else platform::unset_environment("KIT_SCREENSHOT_DIR");
}

// Types the lines in turn into the window's input line, each once the window waits for a line
// (the line is enabled and empty).
void type_lines(platform::Window w, const std::vector<std::string>& lines) {
  // The queue is held through a shared_ptr because the lambda is copied into the connection and
  // must keep the lines left across ticks.
  auto* timer = new QTimer;
  timer->setInterval(5);
  auto left = std::make_shared<std::deque<std::string>>(lines.begin(), lines.end());
  QObject::connect(timer, &QTimer::timeout, [timer, w, left] {
    auto* input = platform::qt_widget(w)->findChild<QLineEdit*>();
    // A non-empty input means the previous line has not been taken yet. After a line is refused,
    // the input is empty and enabled again and the next line is typed.
    if (!input || !input->isEnabled() || !input->text().isEmpty()) return;
    input->setText(QString::fromStdString(left->front()));
    left->pop_front();
    // The timer stops before Return is pressed. Otherwise a later tick would find the input empty
    // again and call front() on an empty queue.
    if (left->empty()) {
      timer->stop();
      timer->deleteLater();
    }
    QTest::keyClick(input, Qt::Key_Return);
  });
  timer->start();
}

// A line typed into the window, or into a dialog's edit field, is taken whole: the kit cut a
// typed line to 256 characters, and so did the edit field. A line longer than the 16384
// characters a line can hold is refused naming its length, and the window waits for it again.
TEST_F(QtKitTest, TypedLinesAndEditFieldsAreTakenWhole) {
  // This is longer than the 256 characters at which a typed line used to be cut, so the test shows
  // the whole line is kept.
  const std::string name = "/home/me/" + std::string(291, 'n');  // 300 characters
  platform::WindowOptions o;
  o.title = "Install";
  o.scroll_text = true;
  const platform::Window w = platform::create_window(o);
  platform::WRITE_SCROLL_LINE(w, " => Folder: ", false);
  type_lines(w, {name});
  EXPECT_EQ(platform::READ_SCROLL_LINE(w), name);
  EXPECT_EQ(platform::scroll_lines(w).back(), " => Folder: " + name);

  // The 20000-character line is over the 16384 limit and is refused. type_lines then waits for the
  // cleared input and types "short", which READ_SCROLL_LINE returns.
  type_lines(w, {std::string(20000, 'x'), "short"});
  EXPECT_EQ(platform::READ_SCROLL_LINE(w), "short");
  const std::vector<std::string>& lines = platform::scroll_lines(w);
  ASSERT_GE(lines.size(), 2u);
  // The refusal names the refused line's length. The line after it is the retyped "short" on its
  // own, so the refused text itself never ends up in the window's lines.
  EXPECT_EQ(lines[lines.size() - 2],
            " !! The line typed is 20000 characters long, more than the 16384 characters a line "
            "can hold: type it again");
  EXPECT_EQ(lines.back(), "short");

  platform::Dialog d;
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemLabel, "Enter DOS command: ");
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemEdit, "", "");
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemOk, "OK");
  // The edit field gets "ls " plus the 300-character name, 303 characters, which is again over the
  // old 256-character cut.
  when_modal([name](QWidget* box) {
    auto* edit = box->findChild<QLineEdit*>("item2");
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString("ls " + name));
    for (auto* b : box->findChildren<QPushButton*>())
      if (b->text() == "OK") b->click();
  });
  EXPECT_EQ(platform::DIALOG_BOX(d, "DOS command:"), platform::kAnswerOk);
  EXPECT_EQ(d[1].text, "ls " + name);
}

// Fractions are relative to the client widget. The tolerance allows for the integer halving: on a
// 601-pixel-wide canvas the click lands at x = 150, and 150 / 601 ≈ 0.2496.
TEST_F(QtKitTest, MouseClickReachesHandlerInFractions) {
  platform::WindowOptions o;
  o.title = "Table";
  o.width = 0.5;
  o.height = 0.5;
  const platform::Window w = platform::create_window(o);
  std::vector<platform::MouseEvent> events;
  platform::CAPTURE_MOUSE_EVENTS(
      w, [&](platform::Window, const platform::MouseEvent& e) { events.push_back(e); }, platform::kMouseLeftClick);
  QWidget* canvas = platform::qt_client_widget(w);
  ASSERT_NE(canvas, nullptr);
  const QPoint at(canvas->width() / 4, canvas->height() / 2);
  QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, platform::kMouseLeftClick);
  EXPECT_NEAR(events[0].x, 0.25, 0.01);
  EXPECT_NEAR(events[0].y, 0.5, 0.01);
}

// The canvas is forced to 400×300, so each fraction probed maps to a known pixel. (0.5, 0.1) is
// (200, 30), on the red line drawn 3 wide. (0.25, 0.5) is the centre of the blue disc. (0.7, 0.5)
// is (280, 150), inside the green rectangle. (0.4, 0.92) is (160, 276), inside the magenta
// triangle. (0.5, 0.3) is untouched background.
TEST_F(QtKitTest, RecordingIsPaintedWhereItWasDrawn) {
  platform::WindowOptions o;
  o.title = "Plot";
  const platform::Window w = platform::create_window(o);
  QWidget* canvas = platform::qt_client_widget(w);
  canvas->resize(400, 300);
  platform::Paint p = platform::START_AUTOPAINT(w);
  platform::NEW_PEN(p, platform::kRed, platform::kPenSolid, 3);
  platform::DRAW_LINE(p, 0.9, 0.1, std::pair{0.1, 0.1});
  platform::NEW_PEN(p, platform::kBlue, platform::kPenSolid, 1);
  platform::NEW_BRUSH(p, platform::kBlue);
  platform::DRAW_CIRCLE(p, 0.25, 0.5, 0.05);
  platform::NEW_BRUSH(p, platform::kGreen);
  platform::NEW_PEN(p, platform::kGreen);
  platform::DRAW_RECTANGLE(p, 0.6, 0.4, 0.8, 0.6);
  platform::NEW_BRUSH(p, platform::rgb(255, 0, 255));
  platform::NEW_PEN(p, platform::rgb(255, 0, 255));
  platform::DRAW_POLYGON(p, {{0.4, 0.8}, {0.5, 0.95}, {0.3, 0.95}});
  platform::NEW_FONT(p, platform::create_font("courier", 24));
  platform::WRITE_TEXT(p, "MMMM", 0.05, 0.75, platform::kBlack);
  platform::END_AUTOPAINT(p);
  // grab() renders the widget into a pixmap, so the check reads what the widget paints from the
  // recording, not the recording itself.
  const QImage image = canvas->grab().toImage();
  auto pixel = [&](double fx, double fy) { return QColor(image.pixel(int(fx * 400), int(fy * 300))); };
  EXPECT_EQ(pixel(0.5, 0.1), QColor(Qt::red));
  EXPECT_EQ(pixel(0.25, 0.5), QColor(Qt::blue));
  // The kit's green is painted as Qt's (0, 128, 0), not as Qt::green.
  EXPECT_EQ(pixel(0.7, 0.5), QColor(0, 128, 0));
  EXPECT_EQ(pixel(0.4, 0.92), QColor(255, 0, 255));
  EXPECT_EQ(pixel(0.5, 0.3), QColor(Qt::white));
  int dark = 0;  // the text leaves dark pixels just below its anchor
  // With the anchor at (0.05, 0.75), that is pixel (20, 225), the scan covers x from 20 to 149 and
  // y from 225 to 259.
  for (int x = 20; x < 150; ++x)
    for (int y = 225; y < 260; ++y) dark += QColor(image.pixel(x, y)).lightness() < 100;
  EXPECT_GT(dark, 50);
}

// The axis legends write "2q" in the Symbol face for "2θ": the θ must show on the screen, not
// only in the recording.
TEST_F(QtKitTest, SymbolFaceLettersAreDrawnAsGreekOnes) {
  // Without a Greek glyph for the Symbol face, a "q" that could not be drawn would leave the whole
  // 200×100 canvas white; more than 30 dark pixels show that a glyph was drawn.
  platform::WindowOptions o;
  o.title = "Legend";
  const platform::Window w = platform::create_window(o);
  QWidget* canvas = platform::qt_client_widget(w);
  canvas->resize(200, 100);
  platform::Paint p = platform::START_AUTOPAINT(w);
  platform::NEW_FONT(p, platform::create_font("Symbol", 36));
  platform::WRITE_TEXT(p, "q", 0.1, 0.1, platform::kBlack);
  platform::END_AUTOPAINT(p);
  const QImage image = canvas->grab().toImage();
  int dark = 0;
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 100; ++y) dark += QColor(image.pixel(x, y)).lightness() < 100;
  EXPECT_GT(dark, 30) << "no glyph drawn for the Symbol face's q (theta)";
}

// The first menu entry has command 0 and the second has command 101. A close callback that returns
// 1 lets the window close, which run_event_loop needs in order to return.
TEST_F(QtKitTest, MenuCommandAndCloseCallback) {
  std::vector<int> commands;
  platform::WindowOptions o;
  o.title = "Main";
  o.menu = {{"&File", "", "", 0, 0, 0}, {"&Open", "Open a file", "Ctrl+O", 101, 1, 0}};
  o.commands = [&](int id, platform::Window) {
    commands.push_back(id);
    return 1;
  };
  o.close = [](platform::Window) { return 1; };
  const platform::Window w = platform::create_window(o);
  // Queued with zero delay so the trigger and the close happen inside run_event_loop below.
  // Closing the top-level widget goes through the kit's close callback.
  QTimer::singleShot(0, [w] {
    for (QAction* a : platform::qt_widget(w)->findChildren<QAction*>())
      if (a->text() == "&Open") a->trigger();
    platform::qt_widget(w)->close();
  });
  platform::run_event_loop(w);
  EXPECT_EQ(commands, std::vector<int>{101});
  EXPECT_FALSE(platform::window_is_open(w));
}

// ---- One event at a time

QAction* menu_action(platform::Window w, const QString& text) {
  for (QAction* a : platform::qt_widget(w)->findChildren<QAction*>())
    if (a->text() == text) return a;
  return nullptr;
}

// Only the top of Qt's override cursor stack is checked. The tests expect a wait cursor exactly
// while a command runs.
bool wait_cursor_on() {
  return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// Posts a click to a widget through the event queue.
void post_click(QWidget* widget, QPoint at) {
  // The press and the release are posted, not sent, so they wait in the event queue in that order.
  // This lets a test check that a click arriving during a command is held back until the command
  // ends.
  const QPointF global = widget->mapToGlobal(QPointF(at));
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, QPointF(at), global,
                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at), global,
                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// Command 1 raises three events while it runs: the second menu command, a queued click on the
// canvas, and timer 8192, whose expiry reaches the commands callback with that number as its id.
// It then keeps repainting for 150 ms so that the timer expires during the command.
TEST_F(QtKitTest, CommandsArrivingWhileOneRunsWaitForItsEnd) {
  std::vector<std::string> log;
  platform::WindowOptions o;
  o.title = "Main";
  o.menu = {{"&File", "", "", 0, 0, 0}, {"&First", "", "", 1, 1, 0}, {"&Second", "", "", 2, 1, 0}};
  o.commands = [&](int id, platform::Window w) {
    log.push_back("start " + std::to_string(id));
    if (id == 1) {
      EXPECT_TRUE(wait_cursor_on());
      // Triggered from inside command 1, this command must not start before command 1 has ended.
      menu_action(w, "&Second")->trigger();  // the user picks another command
      post_click(platform::qt_client_widget(w), QPoint(20, 20));
      platform::start_timer(w, 8192, 5);
      // The command computes and repaints for a while: the timer expires meanwhile.
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < 150) {
        const platform::Paint p = platform::START_AUTOPAINT(w);
        platform::DRAW_LINE(p, 0.9, 0.9, std::pair{0.1, 0.1});
        platform::END_AUTOPAINT(p);
      }
    }
    log.push_back("end " + std::to_string(id));
    return 1;
  };
  const platform::Window w = platform::create_window(o);
  platform::CAPTURE_MOUSE_EVENTS(
      w, [&](platform::Window, const platform::MouseEvent& e) { log.push_back("mouse " + std::to_string(e.kind)); },
      platform::kMouseLeftClick);
  // Starts command 1. Once processEvents returns, everything held back has been delivered, each
  // event after the one before it had ended.
  menu_action(w, "&First")->trigger();
  QCoreApplication::processEvents();
  // The menu command, the click and the timer all came while command 1 ran: each waited for its
  // end, and they ran in the order they came.
  EXPECT_EQ(log, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2", "mouse 512",
                                           "start 8192", "end 8192"}));
  // With all commands done, the wait cursor is gone and the kit reports no running command.
  EXPECT_FALSE(wait_cursor_on());
  EXPECT_FALSE(platform::command_running());
}

// The wait cursor is on during the command, off while the command's own message box waits for the
// user, and on again once the box returns. That gives the expected true, false, true.
TEST_F(QtKitTest, TheWaitCursorGivesWayToTheCommandsOwnDialogs) {
  std::vector<bool> seen;
  platform::WindowOptions o;
  o.title = "Main";
  o.commands = [&](int, platform::Window) {
    seen.push_back(wait_cursor_on());
    when_modal([&](QWidget* box) {
      seen.push_back(wait_cursor_on());
      // Every push button is clicked; the first click that closes the box ends message_box.
      for (auto* b : box->findChildren<QPushButton*>()) b->click();
    });
    platform::message_box("Done", "Info");
    seen.push_back(wait_cursor_on());
    return 1;
  };
  // deliver_command runs command 7 through the window's commands callback without a menu action.
  platform::deliver_command(platform::create_window(o), 7);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(wait_cursor_on());
}

// The commands callback returns 0 for the exit command, handing it back to the kit. The kit then
// asks the close callback, which returns 1 on its first call (++close_asked) and so lets the
// window close, ending run_event_loop.
TEST_F(QtKitTest, ExitHandedBackToTheKitClosesTheWindow) {
  int close_asked = 0;
  platform::WindowOptions o;
  o.title = "Main";
  o.menu = {{"&File", "", "", 0, 0, 0}, {"E&xit", "Exit the program", "", platform::kCommandExit, 1, 0}};
  o.commands = [](int, platform::Window) { return 0; };
  o.close = [&](platform::Window) { return ++close_asked; };
  const platform::Window w = platform::create_window(o);
  QTimer::singleShot(0, [w] { menu_action(w, "E&xit")->trigger(); });
  platform::run_event_loop(w);
  EXPECT_EQ(close_asked, 1);
  EXPECT_FALSE(platform::window_is_open(w));
}

// ---- Toolbar

TEST_F(QtKitTest, ToolbarButtonsShowTheirImagesAndStatesAtOnce) {
  platform::ToolBitmap standard, arrow;
  platform::SET_TOOL_BITMAP_ITEM(standard, platform::kStandardImageSet);
  platform::SET_TOOL_BITMAP_ITEM(arrow, platform::LOAD_BITMAP("left_arrow"));
  std::vector<platform::ToolbarItem> bar;
  // The arguments after the bitmap include the command id that a button sends: 202 for the arrow,
  // and 113 for Print, the same id as the greyed menu item below.
  platform::SET_TOOLBAR_ITEM(bar, 1, standard, 8, 11, 0, platform::kToolEnabled, "Open a file");
  platform::SET_TOOLBAR_ITEM(bar, 2, standard, 0, 0, platform::kToolSeparator, platform::kToolEnabled, "");
  platform::SET_TOOLBAR_ITEM(bar, 3, arrow, 0, 202, 0, platform::kToolHidden, "Move the patterns to the left");
  platform::SET_TOOLBAR_ITEM(bar, 4, standard, 15, 113, 0, platform::kToolEnabled, "Print");
  std::vector<int> commands;
  platform::WindowOptions o;
  o.title = "Graventa";
  o.toolbar = bar;
  // The Print menu item is greyed, and the toolbar button that shares its command 113 follows it.
  o.menu = {{"&File", "", "", 0, 0, 0}, {"&Print", "", "", 113, 1, platform::kMenuGreyed}};
  o.commands = [&](int id, platform::Window) {
    commands.push_back(id);
    return 1;
  };
  const platform::Window w = platform::create_window(o);
  QAction* open = platform::qt_toolbar_action(w, 1);
  QAction* left = platform::qt_toolbar_action(w, 3);
  QAction* print = platform::qt_toolbar_action(w, 4);
  ASSERT_TRUE(open && left && print);
  EXPECT_TRUE(platform::qt_toolbar_action(w, 2)->isSeparator());
  EXPECT_EQ(left->toolTip(), "Move the patterns to the left");
  // The arrow bitmap is rendered at 16×16 pixels. Its left part is coloured and its right edge is
  // transparent, which shows the bitmap drawn rather than a stock icon.
  const QImage image = left->icon().pixmap(16, 16).toImage();
  EXPECT_EQ(QColor(image.pixel(3, 8)), QColor(0, 0x40, 0xc0)) << "our left arrow on the button";
  EXPECT_EQ(qAlpha(image.pixel(14, 8)), 0);
  EXPECT_FALSE(open->icon().isNull());
  EXPECT_FALSE(left->isVisible());
  EXPECT_TRUE(print->isVisible());
  EXPECT_FALSE(print->isEnabled()) << "greyed with its menu item";

  // The three states applied in turn: kToolEnabled shows and enables a button, 0 shows it but
  // disables it, and kToolHidden hides it.
  platform::UPDATE_TOOLBAR_ITEM(w, 3, platform::kToolEnabled);
  EXPECT_TRUE(left->isVisible() && left->isEnabled());
  // Enabling menu item 113 enables the toolbar button of the same command too.
  platform::update_menu_item(w, 113, platform::kMenuEnabled);
  EXPECT_TRUE(print->isEnabled());
  platform::UPDATE_TOOLBAR_ITEM(w, 1, 0);
  EXPECT_TRUE(open->isVisible());
  EXPECT_FALSE(open->isEnabled());
  platform::UPDATE_TOOLBAR_ITEM(w, 1, platform::kToolHidden);
  EXPECT_FALSE(open->isVisible());

  auto* toolbar = platform::qt_widget(w)->findChild<QToolBar*>("toolbar");
  ASSERT_NE(toolbar, nullptr);
  // Lets pending events run before the button widget for the arrow's action is looked up and
  // checked as visible.
  QCoreApplication::processEvents();
  auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(left));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  // Clicking the button widget triggers its action, which sends command 202 to the commands
  // callback.
  button->click();
  EXPECT_EQ(commands, std::vector<int>{202});
}

// ---- Dialogs

TEST_F(QtKitTest, ThreeRadioGroupsKeepOneChoiceEach) {
  platform::Dialog d = kit_fixtures::three_radio_groups();
  when_modal([](QWidget* box) {
    // Clicking one radio button of each group among several; the fixture's expected states show
    // that each group kept only its last pick.
    for (const char* name : {"item2", "item4", "item5", "item7"})
      box->findChild<QRadioButton*>(name)->click();
    box->findChild<QPushButton*>("item8")->click();
  });
  EXPECT_EQ(platform::DIALOG_BOX(d, "Input parameters for Cobrante"), platform::kAnswerOk);
  EXPECT_EQ(kit_fixtures::radio_states(d), kit_fixtures::kChosenRadioStates);
}

TEST_F(QtKitTest, ItemPositionsLayTheDialogOutInColumns) {
  // The test reads the places of items 1, 2, 20 and 21 and of the two buttons 26 and 27. Item 21
  // starting level with item 1 and to its right shows that the second column begins at item 21.
  platform::Dialog d = kit_fixtures::files_in_columns(25);
  std::map<std::string, QRect> places;
  QSize size;
  when_modal([&](QWidget* box) {
    for (const char* name : {"item1", "item2", "item20", "item21", "item26", "item27"})
      places[name] = box->findChild<QWidget*>(name)->geometry();
    size = box->size();
    // Item 27 is the Cancel button, as the expected answer shows.
    box->findChild<QPushButton*>("item27")->click();
  });
  EXPECT_EQ(platform::DIALOG_BOX(d, "Select files to plot -", 0, 200), platform::kAnswerCancel);
  EXPECT_EQ(places["item21"].top(), places["item1"].top()) << "the second column starts at the top";
  EXPECT_GE(places["item21"].left(), places["item1"].right()) << "beside the first column";
  EXPECT_GT(places["item2"].top(), places["item1"].top());
  EXPECT_EQ(places["item2"].left(), places["item1"].left());
  EXPECT_GT(places["item26"].top(), places["item20"].bottom()) << "the buttons below the lowest item";
  EXPECT_EQ(places["item27"].top(), places["item26"].top());
  EXPECT_GE(size.width(), places["item21"].right());
  EXPECT_GE(size.height(), places["item27"].bottom());
  EXPECT_EQ(d[0].state, 1);
}

TEST_F(QtKitTest, ADialogTallerThanTheScreenScrollsInsideIt) {
  platform::Dialog d;
  // 120 edit fields take far more height than the offscreen screen has, so the box must hold them
  // in its scroll area named "scroller".
  for (int i = 1; i <= 120; ++i) platform::SET_DIALOG_ITEM(d, i, platform::kItemEdit, "", std::to_string(i));
  platform::SET_DIALOG_ITEM(d, 121, platform::kItemOk, "OK");
  QSize size, room;
  bool scrolls = false;
  when_modal([&](QWidget* box) {
    size = box->size();
    room = box->screen()->availableGeometry().size();
    auto* scroller = box->findChild<QScrollArea*>("scroller");
    scrolls = scroller != nullptr;
    auto* last = box->findChild<QLineEdit*>("item120");
    ASSERT_NE(last, nullptr);
    // The last field is scrolled into view before typing; selecting first makes "7" replace its
    // "120". Item 120 is read back as d[119].
    if (scroller) scroller->ensureWidgetVisible(last);
    last->selectAll();
    QTest::keyClicks(last, "7");
    box->findChild<QPushButton*>("item121")->click();
  });
  EXPECT_EQ(platform::DIALOG_BOX(d, "Peaks"), platform::kAnswerOk);
  EXPECT_TRUE(scrolls);
  EXPECT_LE(size.height(), room.height());
  EXPECT_LE(size.width(), room.width());
  EXPECT_EQ(d[119].text, "7") << "an item scrolled into view is answered like any other";
}

// A message box that quotes a text of any length (a command line of 3,300 characters, a file
// name of as many without a blank, twenty long file names) stays within the screen, its end and its button in view. The
// box grew with the text, taller than the screen.
TEST_F(QtKitTest, AMessageBoxOfALongTextStaysWithinTheScreen) {
  std::string words;
  while (words.size() < 3300) words += " word";
  std::string records;  // twenty files named, one a line
  // Each record is "/", 200 letters, the number and a 26-character tail, about 228 characters a
  // line. Twenty such lines make the box taller than the screen unless the kit limits it.
  for (int k = 1; k <= 20; ++k)
    records += "/" + std::string(200, 'f') + std::to_string(k) + ".set~ is left as it stands" +
               (k < 20 ? "\n" : " !");
  const std::string texts[] = {"! The program \"echo" + words + "\" ended with status 1 !",
                               "! ERROR OPENING THE /" + std::string(3300, 'd') + " FILE !",
                               records};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 30));
    QRect box_area, room, button;
    QString shown;
    when_modal([&](QWidget* box) {
      box_area = box->frameGeometry();
      room = box->screen()->availableGeometry();
      for (auto* b : box->findChildren<QPushButton*>())
        if (b->isVisible()) button = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
      for (auto* l : box->findChildren<QLabel*>())
        if (l->text().size() > shown.size()) shown = l->text().remove(QChar(0x200B));
      // Closed once its picture is taken (KIT_SCREENSHOT_DIR).
      QTimer::singleShot(100, box, [box] { static_cast<QDialog*>(box)->accept(); });
    });
    platform::message_box(text, "Graventa", platform::kStyleExclamation);
    // frameGeometry includes the window frame, so the whole box, frame included, must fit the
    // available screen area.
    EXPECT_TRUE(room.contains(box_area)) << "box " << box_area.width() << "x" << box_area.height()
                                         << ", screen " << room.width() << "x" << room.height();
    EXPECT_TRUE(room.contains(button)) << "the button out of sight";
    // The last 20 characters of the text must end what the label shows, so nothing at the end was
    // cut off.
    EXPECT_TRUE(shown.endsWith(QString::fromStdString(text.substr(text.size() - 20))))
        << shown.toStdString();
  }
}

// The help shown beside a dialog or message box scrolls while it is open (a click on its scroll
// bar, through the window system as a user's click comes); the main window and a text window not
// kept usable take no click until it closes, and then they do.
TEST_F(QtKitTest, TheHelpBesideADialogScrollsWhileTheOtherWindowsWait) {
  platform::WindowOptions o;
  o.title = "Main";
  const platform::Window w = platform::create_window(o);
  int clicks = 0;
  platform::CAPTURE_MOUSE_EVENTS(
      w, [&](platform::Window, const platform::MouseEvent&) { ++clicks; }, platform::kMouseLeftClick);
  // Both text windows get 200 lines and are scrolled to the first, so a click below the scroll
  // bar's handle moves the bar down.
  auto text_window = [](const char* title) {
    platform::WindowOptions t;
    t.title = title;
    t.scroll_text = true;
    t.x = 0.4;
    t.y = 0.05;
    t.width = 0.6;
    t.height = 0.4;
    const platform::Window window = platform::create_window(t);
    for (int i = 1; i <= 200; ++i) platform::WRITE_SCROLL_LINE(window, "line " + std::to_string(i));
    platform::SET_SCROLL_POSITION(window, 1);
    return window;
  };
  const platform::Window help = text_window("Graventa.ins: graventa.ins");
  const platform::Window other = text_window("Other");
  // Only the help window stays usable while a dialog or message box is open; "Other" is blocked
  // like the main window.
  platform::keep_usable_during_dialogs(help);

  // How far a click on the lower part of the window's scroll bar moves it.
  auto click_scroll_bar = [](platform::Window window) {
    QWidget* top = platform::qt_widget(window);
    QScrollBar* bar = top->findChild<QPlainTextEdit*>()->verticalScrollBar();
    const int before = bar->value();
    // Clicking the top-level QWindow instead of the widget sends the click through Qt's
    // window-system event path, where modal blocking applies. The point is mapped into the
    // top-level widget's coordinates for that reason.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                      bar->mapTo(top, QPoint(bar->width() / 2, bar->height() * 3 / 4)));
    return bar->value() - before;
  };
  auto click_main_window = [w] {
    QWidget* top = platform::qt_widget(w);
    QWidget* canvas = platform::qt_client_widget(w);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, canvas->mapTo(top, canvas->rect().center()));
  };
  for (const bool dialog : {true, false}) {
    SCOPED_TRACE(dialog ? "dialog" : "message box");
    // clicks_meanwhile starts at -1, so a box that never ran the action fails the check instead of
    // passing as zero clicks.
    int help_moved = 0, other_moved = 0, clicks_meanwhile = -1;
    when_modal([&](QWidget* box) {
      help_moved = click_scroll_bar(help);
      other_moved = click_scroll_bar(other);
      const int before = clicks;
      click_main_window();
      clicks_meanwhile = clicks - before;
      static_cast<QDialog*>(box)->accept();
    });
    // The first pass opens a dialog owned by the main window, the second a message box.
    if (dialog) {
      platform::Dialog d;
      platform::SET_DIALOG_ITEM(d, 1, platform::kItemLabel, "Format of data file:");
      platform::SET_DIALOG_ITEM(d, 2, platform::kItemOk, "OK");
      platform::DIALOG_BOX(d, "Format of the data file", w);
    } else {
      platform::message_box("2 peaks have been found");
    }
    EXPECT_GT(help_moved, 0) << "the help scrolls while the box is open";
    EXPECT_EQ(other_moved, 0);
    EXPECT_EQ(clicks_meanwhile, 0) << "the main window waits";
    // After the box has closed, the blocked text window scrolls on the same click. It was never
    // moved during the box, so it is still at its first line.
    EXPECT_GT(click_scroll_bar(other), 0);
    const int before = clicks;
    click_main_window();
    EXPECT_EQ(clicks, before + 1) << "the main window takes clicks again";
  }
}

// ---- Printing

TEST_F(QtKitTest, PrintingWithoutAPrinterWritesAPdfAndTheDialogCanCancel) {
  platform::testing::ScratchFolder scratch;
  // With KIT_PRINT_FILE set, the print job is drawn into a PDF file at that path.
  platform::set_environment("KIT_PRINT_FILE", scratch.path() + "plot.pdf");
  const platform::Paint page = platform::start_print_job("Graventa");
  ASSERT_NE(page, 0) << "without a printer the job starts on a PDF file";
  const platform::Rect r = platform::GET_RECT(page);
  // The page is measured in device pixels: wider than 2000 and taller than wide, a portrait page.
  EXPECT_GT(r.right, 2000) << "the page in printer pixels";
  EXPECT_GT(r.bottom, r.right);
  platform::NEW_FONT(page, platform::create_font("Times new Roman", 12));
  // The text extent is a fraction of the page width. At 12 points, "1000" takes more than 1% and
  // less than 10% of it.
  const auto extent = platform::GET_TEXT_EXTENT(page, "1000");
  EXPECT_GT(extent.first, 0.01);
  EXPECT_LT(extent.first, 0.1);
  platform::DRAW_RECTANGLE(page, 0.15, 0.15, 0.85, 0.85);
  platform::WRITE_TEXT(page, "1000", 0.1, 0.5);
  // END_PRINT returns the sentence to show the user, naming the file written.
  EXPECT_EQ(platform::END_PRINT(page), "The page was written to the PDF file " + scratch.path() + "plot.pdf");
  std::string pdf;
  ASSERT_TRUE(platform::read_whole_file(scratch.path() + "plot.pdf", pdf));
  EXPECT_EQ(pdf.substr(0, 4), "%PDF");
  EXPECT_EQ(platform::printed_pages().size(), 1u);

  // With KIT_PRINT_DIALOG set, the job starts with a print dialog. When the dialog is cancelled,
  // start_print_job returns 0.
  platform::set_environment("KIT_PRINT_DIALOG", "1");
  bool dialog_shown = false;
  when_modal([&](QWidget* box) {
    dialog_shown = qobject_cast<QPrintDialog*>(box) != nullptr;
    qobject_cast<QDialog*>(box)->reject();
  });
  EXPECT_EQ(platform::start_print_job("Graventa"), 0);
  EXPECT_TRUE(dialog_shown);
  platform::unset_environment("KIT_PRINT_DIALOG");
  platform::unset_environment("KIT_PRINT_FILE");
}

// A PDF file that cannot be written whole (a FIFO whose reader leaves after a few bytes, as a
// full disk would fail it) is not reported as written.
TEST_F(QtKitTest, APdfFileThatCannotBeWrittenWholeIsNotReportedAsWritten) {
  platform::testing::ScratchFolder scratch;
  const std::string fifo = scratch.path() + "reader.pdf";
  platform::testing::FifoReaderThatLeaves reader(fifo);
  // The page's PDF must be larger than the pipe can hold for the write to fail. The test is
  // skipped where no FIFO can be made or its capacity exceeds 4096 bytes.
  if (!reader.ready() || reader.capacity() > 4096) GTEST_SKIP() << "no FIFO of one page here";
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);  // as the suite's programs run
  platform::set_environment("KIT_PRINT_FILE", fifo);
  const platform::Paint page = platform::start_print_job("Graventa");
  ASSERT_NE(page, 0);
  platform::NEW_FONT(page, platform::create_font("Times new Roman", 12));
  // Forty rectangles and lines of text make the PDF larger than the pipe's capacity.
  for (int line = 0; line < 40; ++line) {
    platform::DRAW_RECTANGLE(page, 0.1, 0.1 + 0.02 * line, 0.9, 0.11 + 0.02 * line);
    platform::WRITE_TEXT(page, "Line " + std::to_string(line) + " of a page longer than the pipe",
                         0.1, 0.1 + 0.02 * line);
  }
  // When the file cannot be written whole, END_PRINT reports that nothing was printed instead of
  // naming the file as written.
  EXPECT_EQ(platform::END_PRINT(page),
            "Nothing was printed: the PDF file " + fifo + " could not be written");
  EXPECT_EQ(reader.left(), 10);
  ::sigaction(SIGPIPE, &before, nullptr);
  platform::unset_environment("KIT_PRINT_FILE");
}

// ---- The colour chooser

// The chooser opens at the caller's colour (a green that none of the chooser's own swatches
// has), so that OK without a pick keeps it; Cancel gives a negative value. With
// KIT_SCREENSHOT_DIR the chooser is saved as it waits, showing that colour as the current one.
TEST_F(QtKitTest, TheColourChooserOpensAtTheCallersColour) {
  platform::testing::ScratchFolder scratch;
  platform::testing::SavedEnvironment saved({"KIT_SCREENSHOT_DIR"});
  platform::set_environment("KIT_SCREENSHOT_DIR", scratch.path() + "shots");
  const QColor green(18, 171, 52);
  // The green packed as a kit colour; choose_colour takes and returns colours in that form.
  const int initial = platform::rgb(green.red(), green.green(), green.blue());
  QColor opened_at;
  when_modal([&](QWidget* box) {
    auto* chooser = qobject_cast<QColorDialog*>(box);
    ASSERT_NE(chooser, nullptr);
    opened_at = chooser->currentColor();
    QTimer::singleShot(100, chooser, [chooser] { chooser->accept(); });  // once it is saved
  });
  // Accepting without a pick returns the very colour the chooser opened at.
  EXPECT_EQ(platform::choose_colour(initial, " 1- Yobs"), initial) << "OK without a pick";
  EXPECT_EQ(opened_at, green);
  when_modal([](QWidget* box) { qobject_cast<QDialog*>(box)->reject(); });
  // Rejecting the chooser makes choose_colour return a negative value.
  EXPECT_LT(platform::choose_colour(initial, " 1- Yobs"), 0) << "Cancel";

  // The screenshot's name is "colour_" followed by the trimmed title with its blank and hyphen
  // each made "_": " 1- Yobs" becomes "colour_1__Yobs.png". The PNG's "Title" text keeps the
  // trimmed title.
  const QImage shot(QString::fromStdString(scratch.path() + "shots/colour_1__Yobs.png"));
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.text("Title").toStdString(), "1- Yobs");
  int shown = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) shown += shot.pixelColor(x, y) == green ? 1 : 0;
  EXPECT_GT(shown, 100) << "the current colour's swatch";
}

// ---- Scripts and titles

// The session the headless kit runs from a script runs the same in windows: every question is
// shown and given the script's answer, every event reaches the window that part of its title
// names, and the event loop ends when the script does. Each shown question leaves a screenshot
// with its title, trimmed.
TEST_F(QtKitTest, AScriptedSessionRunsInWindowsAsItRunsHeadless) {
  platform::testing::ScratchFolder scratch;
  platform::testing::SavedEnvironment saved({"KIT_SCREENSHOT_DIR"});
  platform::set_environment("KIT_SCREENSHOT_DIR", scratch.path() + "shots");
  // The fixture runs the scripted session and returns what it saw, which must match the headless
  // run. No script entries may be left afterwards.
  EXPECT_EQ(kit_fixtures::scripted_session(scratch.path()), kit_fixtures::kScriptedSessionSeen);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  std::map<std::string, std::string> titles;
  for (const auto& file : std::filesystem::directory_iterator(scratch.path() + "shots")) {
    const QImage shot(QString::fromStdString(file.path().string()));
    titles[file.path().filename().string()] = shot.text("Title").toStdString();
    // A "Title cut" text in a screenshot marks a title that did not fit; every picture must be
    // without it.
    EXPECT_TRUE(shot.text("Title cut").isEmpty()) << file.path() << " shows its title cut";
  }
  // File names come from the titles with blanks, dots and colons each made "_". Dialogs get a
  // "dialog_" prefix and message boxes a "message_" prefix. For example "Graventa.ins: guide"
  // gives "Graventa_ins__guide.png".
  EXPECT_EQ(titles["dialog_Format_of_the_data_file.png"], "Format of the data file");
  EXPECT_EQ(titles["dialog_Veltrane_Refinement.png"], "Veltrane Refinement");
  EXPECT_EQ(titles["message_Question.png"], "Question");
  EXPECT_EQ(titles["Graventa_ins__guide.png"], "Graventa.ins: guide");
  // The guide's last picture, saved as the script closed it, shows its drawing.
  const QImage guide(QString::fromStdString(scratch.path() + "shots/Graventa_ins__guide.png"));
  ASSERT_FALSE(guide.isNull());
  EXPECT_EQ(guide.pixelColor(guide.width() / 2, guide.height() / 2), QColor(Qt::black));
}

// Windows and questions of the same title keep a picture each: the second and later ones get a
// number after the title, and a window saved again (its picture as it closes) replaces only its
// own. Two windows titled "Twin", black and red, are saved as the two questions of "Veltrane
// Refinement" show and again as they close; the second question is the wider one.
TEST_F(QtKitTest, WindowsOfTheSameTitleKeepAPictureEach) {
  platform::testing::ScratchFolder scratch;
  platform::testing::SavedEnvironment saved({"KIT_SCREENSHOT_DIR"});
  const std::string shots = scratch.path() + "shots/";
  platform::set_environment("KIT_SCREENSHOT_DIR", shots);
  std::vector<platform::Window> twins;
  // Each Twin window is filled with its colour, so its picture can be told apart by its centre
  // pixel.
  for (const int colour : {platform::kBlack, platform::kRed}) {
    platform::WindowOptions o;
    o.title = "Twin";
    twins.push_back(platform::create_window(o));
    const platform::Paint paint = platform::START_AUTOPAINT(twins.back());
    platform::NEW_BRUSH(paint, colour);
    platform::DRAW_RECTANGLE(paint, 0, 0, 1, 1);
    platform::END_AUTOPAINT(paint);
  }
  // The queued script answers the two "Veltrane Refinement" dialogs, no and then yes, so neither
  // waits for a click.
  platform::queue_script_text("dialog \"Veltrane Refinement\" no\ndialog \"Veltrane Refinement\" yes\n");
  platform::Dialog question;
  platform::SET_DIALOG_ITEM(question, 1, platform::kItemLabel, "Continue with the same data?");
  platform::SET_DIALOG_ITEM(question, 2, platform::kItemYes, "Yes");
  platform::SET_DIALOG_ITEM(question, 3, platform::kItemNo, "No");
  EXPECT_EQ(platform::DIALOG_BOX(question, "Veltrane Refinement"), platform::kAnswerNo);
  EXPECT_EQ(platform::DIALOG_BOX(question, "Veltrane Refinement", 0, 400), platform::kAnswerYes);
  // The twins are destroyed in reverse order. Each is saved again as it closes, and the expected
  // set shows that this writes no new files.
  for (auto twin = twins.rbegin(); twin != twins.rend(); ++twin) platform::destroy_window(*twin);

  std::set<std::string> files;
  for (const auto& file : std::filesystem::directory_iterator(shots))
    files.insert(file.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"Twin.png", "Twin_2.png", "dialog_Veltrane_Refinement.png",
                                          "dialog_Veltrane_Refinement_2.png"}));
  const QImage first(QString::fromStdString(shots + "Twin.png"));
  const QImage second(QString::fromStdString(shots + "Twin_2.png"));
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(second.isNull());
  // The later, red window saved as it closed did not overwrite the first one's Twin.png.
  EXPECT_EQ(first.pixelColor(first.width() / 2, first.height() / 2), QColor(Qt::black));
  EXPECT_EQ(second.pixelColor(second.width() / 2, second.height() / 2), QColor(Qt::red));
  const QImage asked_first(QString::fromStdString(shots + "dialog_Veltrane_Refinement.png"));
  const QImage asked_second(QString::fromStdString(shots + "dialog_Veltrane_Refinement_2.png"));
  // The second question was asked with the larger width argument, so its picture is wider; it
  // still carries the title alone, without the "_2".
  EXPECT_LT(asked_first.width(), asked_second.width());
  EXPECT_EQ(asked_second.text("Title").toStdString(), "Veltrane Refinement");
}

// A dialog or message box is wide enough for its whole title beside the frame's buttons, a
// title is shown without the blanks around it, and an untitled window, dialog or message box
// takes the program's name (the test program's here), never a generic application name.
TEST_F(QtKitTest, TitlesAreShownWholeTrimmedAndNeverUntitled) {
  // The frame title is measured in the application font made bold. The extra 100 pixels leave room
  // for the frame's buttons.
  QFont title_font = QApplication::font();
  title_font.setBold(true);
  std::vector<std::pair<std::string, bool>> shown;  // title, whole title fits
  const auto look_and_press = [&](const QString& button) {
    when_modal([&shown, &title_font, button](QWidget* box) {
      // Records the box's title and whether the box is wide enough for it.
      shown.push_back({box->windowTitle().toStdString(),
                       box->width() >= QFontMetricsF(title_font).horizontalAdvance(box->windowTitle()) + 100});
      for (auto* b : box->findChildren<QPushButton*>())
        if (b->text().remove('&') == button) return b->click();
      ADD_FAILURE() << "no button " << button.toStdString();
    });
  };
  platform::Dialog yes_no;
  platform::SET_DIALOG_ITEM(yes_no, 1, platform::kItemLabel, "Continue with the same data?");
  platform::SET_DIALOG_ITEM(yes_no, 2, platform::kItemYes, "Yes");
  platform::SET_DIALOG_ITEM(yes_no, 3, platform::kItemNo, "No");
  look_and_press("No");
  EXPECT_EQ(platform::DIALOG_BOX(yes_no, "Veltrane Refinement"), platform::kAnswerNo);
  look_and_press("Yes");
  // The blanks around the title are removed, giving "Format of the data file".
  EXPECT_EQ(platform::DIALOG_BOX(yes_no, "      Format of the data file      "), platform::kAnswerYes);
  look_and_press("No");
  // An empty title gives the program's name, here the test program's.
  EXPECT_EQ(platform::DIALOG_BOX(yes_no, ""), platform::kAnswerNo);
  look_and_press("OK");
  platform::message_box("Done", "Graventa: the peak search and the profile fit settings");
  look_and_press("OK");
  platform::message_box("Done");
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{{"Veltrane Refinement", true},
                                                          {"Format of the data file", true},
                                                          {"platform_qt_tests", true},
                                                          {"Graventa: the peak search and the profile fit settings", true},
                                                          {"platform_qt_tests", true}}));
  platform::WindowOptions o;
  o.title = "";
  EXPECT_EQ(platform::qt_widget(platform::create_window(o))->windowTitle().toStdString(), "platform_qt_tests");
  // A window asked at 5% of the screen's width is still made wide enough for its title.
  o.title = "Selected background points";  // a narrow window: still wide enough for its title
  o.width = 0.05;
  EXPECT_GE(platform::qt_widget(platform::create_window(o))->width(),
            QFontMetricsF(title_font).horizontalAdvance("Selected background points") + 100);
  // Only the outer blanks are trimmed; the two blanks inside, before "1", are kept.
  o.title = "  Veltrane Refinement for pattern #  1  ";
  EXPECT_EQ(platform::qt_widget(platform::create_window(o))->windowTitle().toStdString(),
            "Veltrane Refinement for pattern #  1");
}

// ---- Text extents

TEST_F(QtKitTest, TextExtentsAgreeWithTheHeadlessMeasure) {
#ifndef SUITE_HAVE_FREETYPE  // texts measured with the fixed-pitch estimate
  GTEST_SKIP() << "built without FreeType and fontconfig";
#endif
  platform::WindowOptions o;
  o.title = "Plot";
  const platform::Window w = platform::create_window(o);
  QWidget* canvas = platform::qt_client_widget(w);
  canvas->resize(600, 400);
  // GET_RECT of a window gives the client area in pixels, here the 600×400 of the resized canvas.
  const platform::Rect r = platform::GET_RECT(w);
  EXPECT_EQ(r.right, 600);
  EXPECT_EQ(r.bottom, 400);
  for (const char* face : {"Times Roman", "Times new Roman", "courier new", "Arial"}) {
    const platform::Font font = platform::create_font(face, 14, false, true);
    // The Qt font's family must be the one the headless resolver picks for the same face, so that
    // both backends measure the same font.
    EXPECT_EQ(QFontInfo(platform::qt_font(font)).family().toStdString(),
              platform::resolve_font(face, true, false).family) << face;
    const platform::Paint p = platform::START_AUTOPAINT(w);
    platform::NEW_FONT(p, font);
    const std::string text = "Graventa, a new tool for powder diffraction";
    const auto [width, height] = platform::GET_TEXT_EXTENT(p, text);
    platform::END_AUTOPAINT(p);
    const QFontMetricsF metrics(platform::qt_font(font), canvas);
    // The extent is Qt's own measure divided by the canvas size, so multiplying by 600 must give
    // the Qt advance almost exactly.
    EXPECT_NEAR(width * 600, metrics.horizontalAdvance(platform::qt_text(text)), 1e-6) << face;
    const platform::TextSize headless = platform::measure_text(font, text);
    // The headless measure of the same font and text may differ from Qt's by at most 5%, in both
    // width and height.
    EXPECT_NEAR(headless.width / (width * 600), 1.0, 0.05) << face;
    EXPECT_NEAR(headless.height / (height * 400), 1.0, 0.05) << face;
  }
}

// ---- Scrolling text

TEST_F(QtKitTest, TextFileWindowsShowTheFileFromTheLineAsked) {
  platform::testing::ScratchFolder scratch;
  {
    std::ofstream out("veltrane.ins");
    for (int i = 1; i <= 200; ++i) out << "guide line " << i << " " << std::string(300, '.') << "\n";
  }
  platform::WindowOptions o;
  o.title = "Veltrane user's guide: veltrane.ins";
  o.file = "veltrane.ins";
  o.x = 0.4;
  o.y = 0.05;
  o.width = 0.6;
  o.height = 0.4;
  const platform::Window w = platform::create_window(o);
  auto* text = platform::qt_widget(w)->findChild<QPlainTextEdit*>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->blockCount(), 200);
  // A window that shows a file has no input line to type into.
  EXPECT_FALSE(platform::qt_widget(w)->findChild<QLineEdit*>()->isVisible()) << "nothing to type";
  platform::SET_SCROLL_POSITION(w, 42, 3);
  // The text at the top-left corner shows which line is first in view.
  EXPECT_TRUE(text->cursorForPosition(QPoint(2, 2)).block().text().startsWith("guide line 42 "));
  const double space = QFontMetricsF(text->font()).horizontalAdvance(' ');
  EXPECT_EQ(text->horizontalScrollBar()->value(), int(std::lround(2 * space)));
  platform::SET_SCROLL_POSITION(w, 1);
  EXPECT_TRUE(text->cursorForPosition(QPoint(2, 2)).block().text().startsWith("guide line 1 "));
}

// ---- Mouse

TEST_F(QtKitTest, ClicksAreReportedWhereTheButtonWentDownAndBoxesAscending) {
  platform::WindowOptions o;
  o.title = "Plot";
  const platform::Window w = platform::create_window(o);
  QWidget* canvas = platform::qt_client_widget(w);
  canvas->resize(400, 300);
  std::vector<platform::MouseEvent> events;
  platform::CAPTURE_MOUSE_EVENTS(
      w, [&](platform::Window, const platform::MouseEvent& e) { events.push_back(e); }, 39424 & ~platform::kMouseMove);
  QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(100, 150));
  // Released 2 pixels right and 1 down, still a click, reported at the press point (100, 150):
  // 100/400 = 0.25 and 150/300 = 0.5.
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(102, 151));  // a hand that moved a little
  QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(300, 240));
  QTest::mouseMove(canvas, QPoint(200, 150));
  // A drag from (300, 240) to (100, 60) gives a box whose corners are put in ascending order: left
  // 100, top 60, right 300, bottom 240. As fractions that is 0.25, 0.2, 0.75 and 0.8.
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(100, 60));  // dragged up and left
  QTest::mousePress(canvas, Qt::RightButton, {}, QPoint(200, 90));
  // Moved 3 pixels, still a right click, reported at the press's x of 200.
  QTest::mouseRelease(canvas, Qt::RightButton, {}, QPoint(203, 90));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, platform::kMouseLeftClick);
  EXPECT_EQ(events[0].x_pixel, 100);
  EXPECT_EQ(events[0].y_pixel, 150);
  EXPECT_DOUBLE_EQ(events[0].x, 0.25);
  EXPECT_DOUBLE_EQ(events[0].y, 0.5);
  EXPECT_EQ(platform::POINT_TO_PORTION(w, events[0].x_pixel, events[0].y_pixel), std::make_pair(0.25, 0.5));
  const platform::MouseEvent& box = events[1];
  EXPECT_EQ(box.kind, platform::kMouseLeftBox);
  EXPECT_EQ(box.box.left, 100);
  EXPECT_EQ(box.box.top, 60);
  EXPECT_EQ(box.box.right, 300);
  EXPECT_EQ(box.box.bottom, 240);
  EXPECT_DOUBLE_EQ(box.x, 0.25);
  EXPECT_DOUBLE_EQ(box.y, 0.2);
  EXPECT_DOUBLE_EQ(box.x2, 0.75);
  EXPECT_DOUBLE_EQ(box.y2, 0.8);
  EXPECT_EQ(events[2].kind, platform::kMouseRightClick);
  EXPECT_EQ(events[2].x_pixel, 200);
  const platform::Rect r = platform::GET_RECT(w);
  EXPECT_EQ(r.right, 400);
  EXPECT_EQ(r.bottom, 300);
  EXPECT_DOUBLE_EQ(platform::X_PIXEL_TO_PORTION(w, 100), 0.25);
  EXPECT_DOUBLE_EQ(platform::Y_PIXEL_TO_PORTION(w, 60), 0.2);

  platform::WindowOptions hidden;
  hidden.title = "Owner";
  // The window is made without being shown; its client area must still have its laid-out width.
  hidden.shown = false;
  const platform::Window owner = platform::create_window(hidden);
  EXPECT_GT(platform::GET_RECT(owner).right, 200) << "a hidden window's client area is laid out too";
  EXPECT_EQ(platform::GET_RECT(owner).right, platform::qt_client_widget(owner)->width());
}

// ---- Status bar

TEST_F(QtKitTest, StatusItemsTakeTheirFractionOfTheBarAndClocksKeepCurrent) {
  const std::vector<platform::StatusItem> items = kit_fixtures::six_status_items("five", "six");
  platform::WindowOptions o;
  o.title = "Graventa";
  o.x = 0;
  o.width = 1;
  o.status_bar = items;
  const platform::Window w = platform::create_window(o);
  QCoreApplication::processEvents();
  QLabel* first = platform::qt_status_label(w, 1);
  QLabel* fifth = platform::qt_status_label(w, 5);
  ASSERT_TRUE(first && fifth);
  // Widths are compared with the bar's width, the parent of the labels. The fifth item takes a
  // quarter of the bar and starts halfway along it.
  const double bar = first->parentWidget()->width();
  EXPECT_NEAR(fifth->width(), 0.25 * bar, 2);
  EXPECT_NEAR(fifth->x(), 0.5 * bar, 2);
  EXPECT_EQ(fifth->text(), "five");
  // Items 1 and 2 show what the kit reports for them; the labels and status_text must agree.
  EXPECT_EQ(first->text().toStdString(), platform::status_text(w, 1));
  EXPECT_EQ(platform::qt_status_label(w, 2)->text().toStdString(), platform::status_text(w, 2));
  // The offscreen platform cannot tell the lock keys: their items show nothing.
  EXPECT_EQ(platform::status_text(w, 3), "");
  EXPECT_EQ(platform::qt_status_label(w, 3)->text(), "");
  EXPECT_EQ(platform::qt_status_label(w, 4)->text(), "");

  // The label is overwritten directly. Within 2 s the kit writes item 1 again, and the text
  // matches status_text once more.
  first->setText("stale");
  EXPECT_TRUE(QTest::qWaitFor([&] { return first->text() != "stale"; }, 2000)) << "the date is refreshed";
  EXPECT_EQ(first->text().toStdString(), platform::status_text(w, 1));

  const std::vector<platform::StatusItem> prompt = kit_fixtures::mouse_prompt_items();
  // The new set of items has no fourth one, and its first item takes half the bar.
  platform::update_status_bar(w, prompt);
  QCoreApplication::processEvents();
  EXPECT_EQ(platform::qt_status_label(w, 4), nullptr);
  EXPECT_NEAR(platform::qt_status_label(w, 1)->width(), 0.5 * bar, 2);
  // Changes only the text of item 3 of the current set.
  platform::update_status_bar(w, 3, "Y =  1.00000E+02");
  EXPECT_EQ(platform::qt_status_label(w, 3)->text(), "Y =  1.00000E+02");

  platform::WindowOptions plain;
  plain.title = "Table";
  const platform::Window later = platform::create_window(plain);
  // A window made without a status bar has no labels until update_status_bar gives it one.
  EXPECT_EQ(platform::qt_status_label(later, 1), nullptr);
  platform::update_status_bar(later, prompt);
  ASSERT_NE(platform::qt_status_label(later, 1), nullptr) << "a status bar given after the window was made";
  EXPECT_EQ(platform::qt_status_label(later, 1)->text(), "Mouse: Left : select point / Right: exit");
}

// ---- Programs

TEST_F(QtKitTest, WaitingForAProgramKeepsPaintingAndHoldsCommandsBack) {
  platform::testing::ScratchFolder scratch;
  std::vector<std::string> log;
  platform::WindowOptions o;
  o.title = "Main";
  o.commands = [&](int id, platform::Window) {
    log.push_back(std::to_string(id) + (platform::file_exists("done") ? " after the program" : " during it"));
    return 1;
  };
  const platform::Window w = platform::create_window(o);
  platform::CAPTURE_MOUSE_EVENTS(
      w, [&](platform::Window, const platform::MouseEvent&) {
        log.push_back(platform::file_exists("done") ? "click after the program" : "click during it");
      },
      platform::kMouseLeftClick);
  QWidget* canvas = platform::qt_client_widget(w);
  // Counts the canvas's paint events without filtering them out; returning false lets each event
  // reach the canvas.
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      paints += e->type() == QEvent::Paint;
      return false;
    }
  } counter;
  // Pending paints from the window's creation are handled before the filter is installed, so only
  // later paints are counted.
  QCoreApplication::processEvents();
  canvas->installEventFilter(&counter);
  // At 50 ms the canvas asks to be repainted, while the program is still running.
  QTimer::singleShot(50, canvas, [canvas] { canvas->update(); });
  platform::start_timer(w, 8192, 20);
  // The click and the expiry of timer 8192 both arrive during the program, which touches "done"
  // only when it ends.
  post_click(canvas, QPoint(30, 30));
  int paints_during = -1;
  // Read at 200 ms, halfway through the 0.4 s sleep, so the count holds only paints that happened
  // while run_program waited.
  QTimer::singleShot(200, [&] { paints_during = counter.paints; });
  const platform::ProgramRun run = platform::run_program({"sh", "-c", "sleep 0.4; touch done"}, "");
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_GT(paints_during, 0) << "the window repainted while the program ran";
  QCoreApplication::processEvents();
  // The click and the timer's command both ran only after the program, in the order they came. The
  // command carries the timer's number 8192 as its id.
  EXPECT_EQ(log, (std::vector<std::string>{"click after the program", "8192 after the program"}));
}

}  // namespace

