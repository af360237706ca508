// The DICVOL, TREOR and Cobrante dialogs in the windowed backend (Qt, offscreen): answered
// through their own widgets they write the same files as the headless script, and no item of
// theirs covers another. With KIT_SCREENSHOT_DIR set, each dialog is saved there as a picture.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <string>

#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/analysis/indexing_input.h"
#include "plotter/analysis/tests/indexing_testing.h"
#include "plotter/analysis/tests/windowed/modal_answers.h"

namespace plotter::analysis {
namespace {

using namespace plotter::analysis::testing;

using IndexingWindowed = WindowedTest<IndexingTest>;

TEST_F(IndexingWindowed, DicvolAndTreorDialogsWriteTheGoldenFiles) {
  set_peak_list();
  answers->add(fill("dicvol", {{2, "LaB6 test"}, {19, "20"}, {21, "20"}, {23, "30"}, {25, "90"},
                               {27, "125"}, {31, "2500"}, {43, "0.03"}, {45, "10"}},
                    {{12, 1}, {14, 1}}));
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
  answers->add(fill("cobrante_common_incommensurate", {}, {{19, 1}}));
  answers->add(fill("cobrante_incommensurate", {{38, "2"}, {40, "2"}, {42, "2"}}, {{17, 1}, {21, 1}, {22, 1}}));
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
