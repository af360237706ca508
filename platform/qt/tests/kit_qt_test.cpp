#include "platform/qt/kit_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class QtKitTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::use_backend(kit::make_qt_backend()); }
  void TearDown() override { kit::use_headless_backend(); }
};

// Runs `action` on the next modal widget once the event loop is waiting in it.
void when_modal(std::function<void(QWidget*)> action) {
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal) action(modal);
  });
}

TEST_F(QtKitTest, DialogAnsweredThroughItsWidgets) {
  kit::Dialog d;
  kit::SET_DIALOG_ITEM(d, 1, kit::kItemLabel, "Number of cycles");
  kit::SET_DIALOG_ITEM(d, 2, kit::kItemEdit, "", "10");
  kit::SET_DIALOG_ITEM(d, 3, kit::kItemCheck, "Plot");
  kit::SET_DIALOG_ITEM(d, 4, kit::kItemOk, "OK");
  kit::SET_DIALOG_ITEM(d, 5, kit::kItemCancel, "Cancel");
  when_modal([](QWidget* box) {
    auto* edit = box->findChild<QLineEdit*>("item2");
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "25");
    box->findChild<QCheckBox*>("item3")->setChecked(true);
    for (auto* b : box->findChildren<QPushButton*>())
      if (b->text() == "OK") b->click();
  });
  EXPECT_EQ(kit::DIALOG_BOX(d, "Cycles"), kit::kAnswerOk);
  EXPECT_EQ(d[1].text, "25");
  EXPECT_EQ(d[2].state, 1);
}

TEST_F(QtKitTest, TypedLineReachesReadScrollLine) {
  kit::WindowOptions o;
  o.title = "Veltrane";
  o.scroll_text = true;
  const kit::Window w = kit::create_window(o);
  kit::WRITE_SCROLL_LINE(w, " => Give the data code: ", false);
  QTimer::singleShot(0, [w] {
    auto* input = kit::qt_widget(w)->findChild<QLineEdit*>();
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input, "pbso4");
    QTest::keyClick(input, Qt::Key_Return);
  });
  EXPECT_EQ(kit::READ_SCROLL_LINE(w), "pbso4");
  EXPECT_EQ(kit::scroll_lines(w).back(), " => Give the data code: pbso4");
}

TEST_F(QtKitTest, MouseClickReachesHandlerInFractions) {
  kit::WindowOptions o;
  o.title = "Table";
  o.width = 0.5;
  o.height = 0.5;
  const kit::Window w = kit::create_window(o);
  std::vector<kit::MouseEvent> events;
  kit::CAPTURE_MOUSE_EVENTS(
      w, [&](kit::Window, const kit::MouseEvent& e) { events.push_back(e); }, kit::kMouseLeftClick);
  QWidget* canvas = kit::qt_client_widget(w);
  ASSERT_NE(canvas, nullptr);
  const QPoint at(canvas->width() / 4, canvas->height() / 2);
  QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, kit::kMouseLeftClick);
  EXPECT_NEAR(events[0].x, 0.25, 0.01);
  EXPECT_NEAR(events[0].y, 0.5, 0.01);
}

TEST_F(QtKitTest, RecordingIsPaintedWhereItWasDrawn) {
  kit::WindowOptions o;
  o.title = "Plot";
  const kit::Window w = kit::create_window(o);
  QWidget* canvas = kit::qt_client_widget(w);
  canvas->resize(400, 300);
  kit::Paint p = kit::START_AUTOPAINT(w);
  kit::NEW_PEN(p, kit::kRed, kit::kPenSolid, 3);
  kit::DRAW_LINE(p, 0.9, 0.1, std::pair{0.1, 0.1});
  kit::NEW_PEN(p, kit::kBlue, kit::kPenSolid, 1);
  kit::NEW_BRUSH(p, kit::kBlue);
  kit::DRAW_CIRCLE(p, 0.25, 0.5, 0.05);
  kit::NEW_BRUSH(p, kit::kGreen);
  kit::NEW_PEN(p, kit::kGreen);
  kit::DRAW_RECTANGLE(p, 0.6, 0.4, 0.8, 0.6);
  kit::NEW_BRUSH(p, kit::rgb(255, 0, 255));
  kit::NEW_PEN(p, kit::rgb(255, 0, 255));
  kit::DRAW_POLYGON(p, {{0.4, 0.8}, {0.5, 0.95}, {0.3, 0.95}});
  kit::NEW_FONT(p, kit::create_font("courier", 24));
  kit::WRITE_TEXT(p, "MMMM", 0.05, 0.75, kit::kBlack);
  kit::END_AUTOPAINT(p);
  const QImage image = canvas->grab().toImage();
  auto pixel = [&](double fx, double fy) { return QColor(image.pixel(int(fx * 400), int(fy * 300))); };
  EXPECT_EQ(pixel(0.5, 0.1), QColor(Qt::red));
  EXPECT_EQ(pixel(0.25, 0.5), QColor(Qt::blue));
  EXPECT_EQ(pixel(0.7, 0.5), QColor(0, 128, 0));
  EXPECT_EQ(pixel(0.4, 0.92), QColor(255, 0, 255));
  EXPECT_EQ(pixel(0.5, 0.3), QColor(Qt::white));
  int dark = 0;  // the text leaves dark pixels just below its anchor
  for (int x = 20; x < 150; ++x)
    for (int y = 225; y < 260; ++y) dark += QColor(image.pixel(x, y)).lightness() < 100;
  EXPECT_GT(dark, 50);
}

TEST_F(QtKitTest, MenuCommandAndCloseCallback) {
  std::vector<int> commands;
  kit::WindowOptions o;
  o.title = "Main";
  o.menu = {{"&File", "", "", 0, 0, 0}, {"&Open", "Open a file", "Ctrl+O", 101, 1, 0}};
  o.commands = [&](int id, kit::Window) {
    commands.push_back(id);
    return 1;
  };
  o.close = [](kit::Window) { return 1; };
  const kit::Window w = kit::create_window(o);
  QTimer::singleShot(0, [w] {
    for (QAction* a : kit::qt_widget(w)->findChildren<QAction*>())
      if (a->text() == "&Open") a->trigger();
    kit::qt_widget(w)->close();
  });
  kit::run_event_loop(w);
  EXPECT_EQ(commands, std::vector<int>{101});
  EXPECT_FALSE(kit::window_is_open(w));
}

}  // namespace
