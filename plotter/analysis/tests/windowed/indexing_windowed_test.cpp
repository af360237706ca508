// The DICVOL, TREOR and Cobrante dialogs in the windowed backend (Qt, offscreen): answered
// through their own widgets they write the same files as the headless script, and no item of
// theirs covers another. With KIT_SCREENSHOT_DIR set, each dialog is saved there as a picture.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/qt/kit_qt.h"
#include "platform/system.h"
#include "plotter/analysis/indexing_input.h"
#include "plotter/analysis/tests/indexing_testing.h"

namespace plotter::analysis {
namespace {

using namespace plotter::analysis::testing;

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
std::vector<std::string> overlapping_items(QWidget* box) {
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

// Fills the dialog's fields, saves its picture, checks its layout and presses OK.
modal_answerer::answer fill(const std::string& picture, std::map<int, std::string> edits,
                            std::vector<int> ticks = {}) {
  return [=](QWidget* box) {
    for (const auto& [item, text] : edits) {
      auto* edit = box->findChild<QLineEdit*>(QString("item%1").arg(item));
      ASSERT_NE(edit, nullptr) << picture << " item " << item;
      edit->setText(QString::fromStdString(text));
    }
    for (const int item : ticks) {
      auto* button = box->findChild<QAbstractButton*>(QString("item%1").arg(item));
      ASSERT_NE(button, nullptr) << picture << " item " << item;
      button->setChecked(true);
    }
    EXPECT_EQ(overlapping_items(box), std::vector<std::string>{}) << picture;
    if (const auto folder = platform::get_environment("KIT_SCREENSHOT_DIR")) {
      platform::make_folder(*folder);
      box->grab().save(QString::fromStdString(*folder + "/" + picture + ".png"));
    }
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->text() == "OK") return b->click();
    ADD_FAILURE() << "no OK button in " << picture;
  };
}

void acknowledge(QWidget* box) { static_cast<QDialog*>(box)->accept(); }

class IndexingWindowed : public IndexingTest {
 protected:
  void SetUp() override {
    IndexingTest::SetUp();
    platform::use_backend(platform::make_qt_backend());
    answers.emplace();  // its timer needs the application that the backend made
  }
  void TearDown() override {
    EXPECT_TRUE(answers->done()) << "a window was not asked for";
    answers.reset();
    platform::use_headless_backend();
    IndexingTest::TearDown();
  }
  std::optional<modal_answerer> answers;
};

TEST_F(IndexingWindowed, DicvolAndTreorDialogsWriteTheGoldenFiles) {
  set_peak_list();
  answers->add(fill("dicvol", {{2, "LaB6 test"}, {19, "20"}, {21, "20"}, {23, "30"}, {25, "90"},
                               {27, "125"}, {31, "2500"}, {43, "0.03"}, {45, "10"}},
                    {12, 14}));
  answers->add(acknowledge);
  write_dicvol_input(grv);
  EXPECT_EQ(file_text("sample.dic"), golden("peaks.dic"));

  answers->add(fill("treor", {{2, "LaB6 test"}, {9, "1500"}, {11, "120"}, {16, "0.25"}}));
  answers->add(acknowledge);
  write_treor_input(grv);
  EXPECT_EQ(file_text("sample.inp"), golden("peaks.inp"));
}

TEST_F(IndexingWindowed, CobranteDialogsAndTheSaveDialogWriteTheGoldenFile) {
  select_points({11.5f, 17.25f, 23.0f, 28.75f, 33.5f, 38.125f, 42.0f, 47.5f, 53.25f, 60.0f});
  answers->add(fill("cobrante_common", {}));
  answers->add(fill("cobrante_commensurate", {}));
  const std::string path = scratch.path() + "test.SAT";
  answers->add([path](QWidget* box) {
    auto* files = qobject_cast<QFileDialog*>(box);
    ASSERT_NE(files, nullptr);
    files->selectFile(QString::fromStdString(path));
    static_cast<QDialog*>(files)->accept();
  });
  answers->add(acknowledge);
  save_cobrante_points(grv);
  EXPECT_EQ(file_text(path), golden("commensurate.SAT"));

  // The propagation-vector dialog, its boxes ticked through their widgets.
  answers->add(fill("cobrante_common_incommensurate", {}, {19}));
  answers->add(fill("cobrante_incommensurate", {{38, "2"}, {40, "2"}, {42, "2"}}, {17, 21, 22}));
  answers->add([](QWidget* box) { static_cast<QDialog*>(box)->reject(); });
  save_cobrante_points(grv);
  const shell::cobrante_dialog_values& v = grv.dialog_memory.cobrante;
  EXPECT_EQ(v.Kvt, 1);
  EXPECT_EQ(v.IYZ + v.IZ0 + v.ICOND, 3);
  EXPECT_EQ(v.IXY + v.IXZ + v.IX0 + v.IY0, 0);
  EXPECT_EQ(v.N_div_b, 2);
}

}  // namespace
}  // namespace plotter::analysis
