// The session of tests/scenario.h in the windowed backend (Qt, offscreen): each mouse line becomes
// button and move events sent to the plot's widget at the same pixels, each command is delivered
// as a menu command, and each dialog line is answered through the dialog's own widgets (its edit
// fields, check boxes and OK button). The state left must be the one the headless script leaves.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/qt/kit_qt.h"
#include "platform/testing.h"
#include "plotter/plot/tests/scenario.h"

namespace plotter::plot {
namespace {

using namespace plotter::plot::testing;

// One script line: its verb, its quoted text and its words (a value written as i="..." keeps its
// blanks), as the headless kit reads it.
struct script_line {
  // verb is the first word, match is the quoted text (empty when none) and words hold the rest in
  // order.
  std::string verb, match;
  std::vector<std::string> words;
};

// For the line dialog "Enter X and Y shift values:" ok edit 2=1 edit 4=10, verb is dialog, match
// is the prompt and words are ok, edit, 2=1, edit, 4=10.
script_line parse(const std::string& line) {
  script_line s;
  std::istringstream in(line);
  in >> s.verb;
  std::string rest;
  std::getline(in, rest);
  const std::size_t open = rest.find_first_not_of(' ');
  if (open != std::string::npos && rest[open] == '"') {
    const std::size_t close = rest.find('"', open + 1);
    s.match = rest.substr(open + 1, close - open - 1);
    rest = rest.substr(close + 1);
  }
  for (std::size_t i = rest.find_first_not_of(' '); i != std::string::npos;
       i = rest.find_first_not_of(' ', i)) {
    const std::size_t end = rest.find(' ', i);
    // A =" counts only when it comes before the next blank, so it belongs to this word; 2=" "
    // becomes the word "2= ", with its blank, and i moves past the closing quote.
    const std::size_t quote = rest.find("=\"", i);
    if (quote != std::string::npos && quote < end) {
      const std::size_t last = rest.find('"', quote + 2);
      s.words.push_back(rest.substr(i, quote + 1 - i) + rest.substr(quote + 2, last - quote - 2));
      i = last + 1;
      continue;
    }
    // The last word runs to the end of the line.
    s.words.push_back(rest.substr(i, end == std::string::npos ? std::string::npos : end - i));
    i = end;
  }
  return s;
}

// Answers the program's dialogs in turn, each through its widgets, as they open.
class dialog_answerer {
 public:
  dialog_answerer() {
    // Polling every 5 ms is how an answer reaches a dialog that opens while deliver_command is
    // still running.
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer_open_dialog(); });
    timer_.start(5);
  }
  void add(const script_line& answer) { answers_.push_back(answer); }
  bool done() const { return answers_.empty(); }

 private:
  void answer_open_dialog() {
    QWidget* box = QApplication::activeModalWidget();
    // The answered property keeps a dialog still shown on the next tick, before its click has
    // closed it, from taking a second answer.
    if (!box || box->property("answered").toBool() || answers_.empty()) return;
    box->setProperty("answered", true);
    const script_line a = answers_.front();
    answers_.pop_front();
    // The quoted text may stand in the title or in any label; a failed match is reported, but the
    // answer is still applied.
    bool matched = box->windowTitle().contains(QString::fromStdString(a.match));
    for (QLabel* label : box->findChildren<QLabel*>())
      matched = matched || label->text().contains(QString::fromStdString(a.match));
    EXPECT_TRUE(matched) << "the dialog \"" << box->windowTitle().toStdString()
                         << "\" does not answer to \"" << a.match << "\"";
    // words[0] is ok or cancel; the pairs after it are a kind and n=value, and item n is the child
    // named itemN. For ok edit 2=1, field item2 is set to "1".
    for (std::size_t k = 1; k + 1 < a.words.size(); k += 2) {
      const std::string& setting = a.words[k + 1];
      const std::size_t eq = setting.find('=');
      const QString name = QString("item%1").arg(std::stoi(setting.substr(0, eq)));
      const QString value = QString::fromStdString(setting.substr(eq + 1));
      if (a.words[k] == "edit") {
        auto* edit = box->findChild<QLineEdit*>(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->selectAll();
        edit->setText(value);
      } else if (a.words[k] == "check") {
        auto* button = box->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        // The box is clicked only when its state differs, since a click on one already matching
        // would toggle it back.
        if (button->isChecked() != (value.toInt() != 0)) button->click();
      } else if (a.words[k] == "select") {
        // Script item numbers count from 1, widget indices from 0.
        if (auto* combo = box->findChild<QComboBox*>(name))
          combo->setCurrentIndex(value.toInt() - 1);
        if (auto* list = box->findChild<QListWidget*>(name)) list->setCurrentRow(value.toInt() - 1);
      }
    }
    const QString button = a.words[0] == "ok" ? "OK" : "Cancel";
    // The first push button whose text is OK or Cancel is clicked; none found is a failure.
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->text() == button) {
        b->click();
        return;
      }
    ADD_FAILURE() << "no " << button.toStdString() << " button";
  }

  QTimer timer_;
  std::deque<script_line> answers_;
};

void send(QWidget* canvas, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held) {
  // The event carries both the widget position and its global position, and sendEvent delivers it
  // before returning.
  QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), button, held,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(canvas, &event);
}

QPoint pixel(double x, double y) {
  // Fractions of the 800 x 600 client area become pixels: (0.57, 0.71) gives (456, 426).
  return QPoint(int(std::lround(x * kClientWidth)), int(std::lround(y * kClientHeight)));
}

// Runs the session's lines on the windowed main window.
void run_windowed(platform::Window w, const std::string& script) {
  QWidget* canvas = platform::qt_client_widget(w);
  dialog_answerer answerer;
  std::vector<script_line> lines;
  std::istringstream text(script);
  for (std::string line; std::getline(text, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(parse(line));
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const script_line& s = lines[n];
    if (s.verb == "command") {
      // The answers to the command's dialogs follow it.
      while (n + 1 < lines.size() && lines[n + 1].verb == "dialog") answerer.add(lines[++n]);
      platform::deliver_command(w, std::stoi(s.words[0]));
      EXPECT_TRUE(answerer.done()) << "a dialog of command " << s.words[0] << " was not asked";
    } else if (s.verb == "mouse") {
      const std::string kind = s.words[0];
      const QPoint at = pixel(std::stod(s.words[1]), std::stod(s.words[2]));
      if (kind == "move") {
        send(canvas, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
      } else if (kind == "left" || kind == "right") {
        const Qt::MouseButton b = kind == "left" ? Qt::LeftButton : Qt::RightButton;
        // A click is a press and a release at the same pixel.
        send(canvas, QEvent::MouseButtonPress, at, b, b);
        send(canvas, QEvent::MouseButtonRelease, at, b, Qt::NoButton);
      } else if (kind == "box") {
        const QPoint to = pixel(std::stod(s.words[3]), std::stod(s.words[4]));
        // A box is a left press at its first point and a release at its second, with no move
        // between.
        send(canvas, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(canvas, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
      }
    }
  }
}

TEST(WindowedScenario, TheSameSessionLeavesTheSameStateAsTheHeadlessScript) {
  platform::testing::ScratchFolder folder;
  // Each run logs into its own folder, so the two logs stay apart.
  platform::make_folder(folder.path() + "headless");
  platform::make_folder(folder.path() + "windowed");

  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  std::string headless_state;
  {
    grv_def grv;
    scenario_record record;
    const platform::Window w = start_scenario(grv, record, folder.path() + "headless/");
    redraw_plot(grv);
    platform::queue_script_text(kScenario);
    platform::run_event_loop(w);
    headless_state = dump_scenario_state(grv, record);
  }

  platform::use_backend(platform::make_qt_backend());
  grv_def grv;
  scenario_record record;
  const platform::Window w = start_scenario(grv, record, folder.path() + "windowed/");
  // The client area of the headless window: 800 x 600 pixels.
  QWidget* top = platform::qt_widget(w);
  QWidget* canvas = platform::qt_client_widget(w);
  ASSERT_NE(canvas, nullptr);
  // The top window grows by what the client widget lacks, so the client area becomes 800 x 600.
  top->resize(top->width() + kClientWidth - canvas->width(),
              top->height() + kClientHeight - canvas->height());
  // The resize is processed before GET_RECT reads the client area.
  QCoreApplication::processEvents();
  ASSERT_EQ(platform::GET_RECT(w).right, kClientWidth);
  ASSERT_EQ(platform::GET_RECT(w).bottom, kClientHeight);
  redraw_plot(grv);
  run_windowed(w, kScenario);
  EXPECT_EQ(platform::GET_RECT(w).right, kClientWidth) << "the status bar kept the client area";
  const std::string windowed_state = dump_scenario_state(grv, record);
  // The whole dumped state must match, the status bar and log included.
  EXPECT_EQ(windowed_state, headless_state);
  EXPECT_NE(windowed_state.find("called: report_integration 3 2"), std::string::npos);
  canvas->grab().toImage().save("windowed_mouse_session.png");
  // The headless backend is restored for the tests that follow.
  platform::use_headless_backend();
}

}  // namespace
}  // namespace plotter::plot
