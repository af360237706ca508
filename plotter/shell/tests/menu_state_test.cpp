// The menu state with nothing loaded and after loads of several kinds, as a matrix of the menu
// items and the profile-fit button.
#include "plotter/shell/menu_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/testing.h"
#include "plotter/shell/main_window_records.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/start_up.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::shell {
namespace {

using namespace plotter::shell::testing;

// A named load. Its function only sets the counters and flags that the menu state reads; no file
// is opened.
struct scenario {
  const char* name;
  std::function<void(grv_def&)> load;
};

// Stands in for reading files: it sets the pattern and file counts, turns the data flag on and
// sets x space 1. The scenarios then override single fields.
void files_read(grv_def& grv, int patterns, int files) {
  grv.pattern_counters.pattern_count = patterns;
  grv.pattern_counters.files_read = files;
  grv.analysis_state.data_loaded = 1;
  grv.pattern_counters.x_space = 1;
}

// What each load leaves in the counters and flags that the menu state reads.
const std::vector<scenario> kScenarios = {
    {"reset", [](grv_def&) {}},
    {"1file", [](grv_def& g) { files_read(g, 1, 1); }},
    {"1fileQ",
     [](grv_def& g) {
       files_read(g, 1, 1);
       // The same one-file load in x space 2. The matrix expects this to grey item 69 and hide the
       // profile-fit button, unlike 1file.
       g.pattern_counters.x_space = 2;
     }},
    {"2files", [](grv_def& g) { files_read(g, 2, 2); }},
    {"3files", [](grv_def& g) { files_read(g, 3, 3); }},
    {"prf",
     [](grv_def& g) {
       files_read(g, 4, 1);
       // A PRF load turns the data flag off again: four patterns from one file, with the PRF flag
       // set.
       g.analysis_state.data_loaded = 0;
       g.reflection_state.prf_loaded = 1;
     }},
    {"sxprf",
     [](grv_def& g) {
       files_read(g, 3, 1);
       g.analysis_state.data_loaded = 0;
       g.reflection_state.prf_loaded = 1;
       // The single-crystal flag on top of a PRF load is the only difference from "prf", and in
       // the matrix it greys item 11.
       g.reflection_state.prf_single_crystal = 1;
     }},
    {"peaks",
     [](grv_def& g) {
       files_read(g, 2, 1);
       // Five peaks from a load of two patterns; in the matrix this enables items 411 and 412 and
       // shows the profile-fit button.
       g.analysis_state.nb_peaks = 5;
     }},
    {"counter",
     [](grv_def& g) {
       files_read(g, 10, 10);
       // A counter file with ten patterns and two selected sections; the matrix expects item 15
       // enabled and item 14 greyed.
       g.analysis_state.counter_file = 1;
       g.analysis_state.selected_section_count = 2;
     }},
};

// Rows: the command id of a menu item (or b23, the profile-fit button), then per scenario E
// enabled and G greyed (S shown and H hidden for the button).
const char* const kMatrix = R"(
         reset 1file 1fileQ 2files 3files prf sxprf peaks counter
11       E     E     E      E      E      E   G     E     E
12       E     E     E      E      E      E   E     E     E
13       E     E     E      E      E      E   E     E     E
14       G     G     G      E      E      E   E     E     G
15       G     G     G      G      G      G   G     G     E
16       E     E     E      E      E      E   E     E     E
17       G     E     E      E      E      E   E     E     E
18       G     E     E      E      E      E   E     E     E
19       G     E     E      G      G      E   E     E     G
110      G     E     E      E      E      E   E     E     E
111      G     E     E      E      E      E   E     E     E
112      G     E     E      E      E      E   E     E     E
113      G     E     E      E      E      E   E     E     E
114      G     E     E      E      E      E   E     E     E
115      G     E     E      E      E      E   E     E     E
257      E     E     E      E      E      E   E     E     E
21       G     E     E      E      E      E   E     E     E
22       G     E     E      E      E      E   E     E     E
23       G     G     G      E      E      E   E     E     E
24       G     E     E      E      E      E   E     E     E
25       G     G     G      E      E      E   E     E     E
26       G     G     G      E      E      E   E     E     E
27       G     G     G      E      E      G   G     E     E
28       E     E     E      E      E      E   E     E     E
29       G     E     E      E      E      G   G     E     G
212      G     E     E      E      E      G   G     E     E
31       G     E     E      E      E      E   E     E     E
36       G     E     E      E      E      E   E     E     E
37       E     E     E      E      E      E   E     E     E
310      E     E     E      E      E      E   E     E     E
41       G     E     E      G      G      G   G     G     G
42       G     E     E      E      E      E   E     E     E
43       G     E     E      G      G      G   G     G     G
44       G     E     E      E      E      E   E     E     E
49       G     E     E      E      E      E   E     E     E
410      G     E     E      E      E      E   E     E     E
411      G     G     G      G      G      G   G     E     G
412      G     G     G      G      G      G   G     E     G
51       G     E     E      E      E      E   E     E     E
55       G     E     E      E      E      E   E     E     E
61       G     G     G      E      E      G   G     G     E
62       G     G     G      E      G      G   G     G     G
63       G     G     G      E      E      G   G     G     E
64       G     E     E      E      E      E   E     E     E
65       G     E     E      G      G      E   E     E     G
66       G     E     E      G      G      E   E     E     G
67       G     E     E      G      G      E   E     E     G
68       G     E     E      G      G      E   E     E     G
69       G     E     G      G      G      G   G     E     G
610      G     G     G      G      G      G   G     G     G
611      E     E     E      E      E      E   E     E     E
71       G     G     G      G      G      E   E     G     G
74       G     G     G      G      G      E   E     G     G
81       G     E     E      E      E      E   E     E     E
89       G     E     E      E      E      E   E     E     E
b23      H     S     H      H      H      H   H     S     H
)";

class MenuState : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
  }
  platform::testing::ScratchFolder scratch;
};

// The state of every row for one scenario: a main window with the records at their creation
// states, a reset, the load, and (except for the reset) the menu update.
std::string states_after(const scenario& s, const std::vector<std::string>& rows) {
  // A fresh grv_def and window for each scenario, so no scenario sees what another one loaded.
  grv_def grv;
  start_up(grv);
  define_menu_items(grv);
  define_toolbar_items(grv);
  platform::WindowOptions options;
  options.title = kMainWindowTitle;
  options.menu = grv.menu_items;
  options.toolbar = grv.toolbar_items;
  // The window is created from the records at their creation states, so what the window shows
  // afterwards comes only from the reset and the update.
  grv.main_window.window = platform::create_window(options);
  // The reset comes before the load, so every scenario starts from the state reset_session leaves.
  reset_session(grv);
  s.load(grv);
  // The reset scenario skips the update, so its column shows exactly what reset_session leaves.
  if (std::string(s.name) != "reset") update_menu_state(grv);
  std::string states;
  for (const std::string& row : rows) {
    char state;
    if (row == "b23") {
      // The b23 row checks the button both in the window and in its record, and the two must
      // agree.
      state = platform::toolbar_button(grv.main_window.window, kProfileFitButton).shown ? 'S' : 'H';
      EXPECT_EQ(grv.toolbar_items[kProfileFitButton - 1].state == platform::kToolHidden,
                state == 'H');
    } else {
      const int id = std::stoi(row);
      const int shown = platform::menu_item_state(grv.main_window.window, id);
      // The window and the records must agree on each item, so the matrix checks both.
      EXPECT_EQ(shown, menu_state(grv, id)) << "records and window agree on " << id;
      // Any state other than greyed or enabled gives '?', which matches no cell in the matrix.
      state = shown == platform::kMenuGreyed ? 'G' : shown == platform::kMenuEnabled ? 'E' : '?';
    }
    states += state;
  }
  return states;
}

// Parses the matrix into columns. The first cell of each line is the row key, and each later cell
// is appended to its scenario's column string, so expected[k][r] is row r for scenario k. The
// header is skipped, so the columns must stay in the same order as kScenarios.
TEST_F(MenuState, MatrixAfterResetAndLoads) {
  std::istringstream in(kMatrix);
  std::string line;
  // The raw string starts with a line break, so the first line read is empty.
  std::getline(in, line);  // the opening line break
  std::getline(in, line);  // the header
  std::vector<std::string> rows;
  std::vector<std::string> expected(kScenarios.size());
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    std::string row;
    cells >> row;
    rows.push_back(row);
    for (std::string& column : expected) {
      std::string cell;
      cells >> cell;
      column += cell;
    }
  }
  for (std::size_t k = 0; k < kScenarios.size(); ++k) {
    // Each scenario builds its own window and reports one character per row, in the same row order
    // as the matrix.
    const std::string got = states_after(kScenarios[k], rows);
    for (std::size_t r = 0; r < rows.size(); ++r)
      EXPECT_EQ(got[r], expected[k][r]) << "item " << rows[r] << " after " << kScenarios[k].name;
  }
}

// Seven items are enabled at creation, before any reset. init_menu_state then greys item 112 but
// leaves every other item listed afterwards enabled, so a reset does not change them.
TEST_F(MenuState, CreationStatesHoldUntilTheFirstResetAndResetLeavesTheOthers) {
  grv_def grv;
  start_up(grv);
  define_menu_items(grv);
  for (const int id : {112, 28, 37, 38, 39, 310, 611})
    EXPECT_EQ(menu_state(grv, id), platform::kMenuEnabled) << id << " before the first reset";
  init_menu_state(grv);
  EXPECT_EQ(menu_state(grv, 112), platform::kMenuGreyed) << "Save settings greyed by the reset";
  for (const int id : {11, 13, 16, 257, 28, 37, 38, 39, 310, 611, 91, 92, 98, 912, 101, 108, 109})
    EXPECT_EQ(menu_state(grv, id), platform::kMenuEnabled) << id << " is left as it was";
}

}  // namespace
}  // namespace plotter::shell
