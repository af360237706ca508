// Test support of the windowed backend (Qt offscreen): the program's modal windows answered in
// turn through their own widgets as they open, with their pictures saved and their items checked
// for overlaps.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit.h"
#include "platform/qt/kit_qt.h"
#include "platform/system.h"

namespace plotter::analysis::testing {

// Answers the program's modal windows in turn as they open.
class modal_answerer {
 public:
  using answer = std::function<void(QWidget*)>;
  modal_answerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box || box->property("answered").toBool() || answers_.empty()) return;
      box->setProperty("answered", true);
      const answer next = answers_.front();
      answers_.pop_front();
      next(box);
    });
    timer_.start(5);
  }
  void add(answer a) { answers_.push_back(std::move(a)); }
  bool done() const { return answers_.empty(); }

 private:
  QTimer timer_;
  std::deque<answer> answers_;
};

// Items that lie over one another, by their names.
inline std::vector<std::string> overlapping_items(QWidget* box) {
  std::vector<std::pair<std::string, QRect>> items;
  for (QWidget* w : box->findChildren<QWidget*>())
    if (w->objectName().startsWith("item") && w->isVisible())
      items.emplace_back(w->objectName().toStdString(), w->geometry());
  std::vector<std::string> overlaps;
  for (std::size_t i = 0; i < items.size(); ++i)
    for (std::size_t j = i + 1; j < items.size(); ++j)
      if (items[i].second.intersects(items[j].second))
        overlaps.push_back(items[i].first + " and " + items[j].first);
  return overlaps;
}

// Saves the widget's picture in KIT_SCREENSHOT_DIR when that is set.
inline void save_picture(QWidget* widget, const std::string& picture) {
  if (const auto folder = platform::get_environment("KIT_SCREENSHOT_DIR")) {
    platform::make_folder(*folder);
    widget->grab().save(QString::fromStdString(*folder + "/" + picture + ".png"));
  }
}

// Fills the dialog's fields, sets its boxes and buttons (item, 1 ticked or 0 cleared), saves its
// picture, checks its layout and presses `press` ("OK", "Cancel" or a button of its own).
inline modal_answerer::answer fill(const std::string& picture, std::map<int, std::string> edits,
                                   std::map<int, int> ticks = {}, std::string press = "OK") {
  return [=](QWidget* box) {
    for (const auto& [item, text] : edits) {
      auto* edit = box->findChild<QLineEdit*>(QString("item%1").arg(item));
      ASSERT_NE(edit, nullptr) << picture << " item " << item;
      edit->setText(QString::fromStdString(text));
    }
    for (const auto& [item, state] : ticks) {
      auto* button = box->findChild<QAbstractButton*>(QString("item%1").arg(item));
      ASSERT_NE(button, nullptr) << picture << " item " << item;
      button->setChecked(state != 0);
    }
    EXPECT_EQ(overlapping_items(box), std::vector<std::string>{}) << picture;
    save_picture(box, picture);
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->text() == QString::fromStdString(press)) return b->click();
    ADD_FAILURE() << "no button " << press << " in " << picture;
  };
}

inline void acknowledge(QWidget* box) { static_cast<QDialog*>(box)->accept(); }

// A message box whose text holds `text`, acknowledged.
inline modal_answerer::answer expect_message(const std::string& text) {
  return [=](QWidget* box) {
    auto* message = qobject_cast<QMessageBox*>(box);
    ASSERT_NE(message, nullptr) << "a message box holding " << text;
    EXPECT_NE(message->text().toStdString().find(text), std::string::npos)
        << message->text().toStdString();
    message->accept();
  };
}

// A test fixture `Base` run on the windowed backend, with an answerer for its modal windows;
// every answer must have been asked for by the end of the test. The fixture's own tear-down runs
// while the windowed backend still holds its windows.
template <class Base>
class WindowedTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    platform::use_backend(platform::make_qt_backend());
    answers.emplace();  // its timer needs the application that the backend made
  }
  void TearDown() override {
    EXPECT_TRUE(answers->done()) << "a window was not asked for";
    answers.reset();
    Base::TearDown();
    platform::use_headless_backend();
  }
  std::optional<modal_answerer> answers;
};

}  // namespace plotter::analysis::testing
