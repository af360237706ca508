// The main window's records against the menu and toolbar tables as the program documents them,
// the items built from the settings, and the toolbar groups in a window.
#include "plotter/shell/main_window_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/testing.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::shell {
namespace {

using namespace plotter::shell::testing;

// Fixture for the records tests: each test gets its own scratch folder and a default-constructed
// grv_def, so no records or settings carry over from one test to the next.
class MainWindowRecords : public ::testing::Test {
 protected:
  // Switches the kit to its headless backend before any window is made and turns scroll echo off,
  // so the windows the tests create can be read back through the kit's query calls.
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
  }
  // Folder that use_settings writes the settings file into; its path is joined to the file name
  // with no separator added.
  platform::testing::ScratchFolder scratch;
  grv_def grv;
};

// The menu table: position | caption | command id | help text | state at creation ("menu" a
// menu or submenu, "-" a separator). The rows built from the settings are filled in for the
// default settings (solvane, no user program). "\xC5" is the Windows Western byte of Å.
const char* const kMenuTable = R"(1|&File||File and high-level functions|menu
1.1|&Open data file|11|Open data file|enabled
1.2|open &Buffer file|12|Buffer file contains a file name list|enabled
1.3|open .&Grv file|13|Open a Graventa file.GRV|enabled
1.4|&Select files|14|select loaded files to plot|greyed
1.5|&select section|15|select sections to plot|greyed
1.6|&View file|16|View text of data file|enabled
1.7|file &Infos|17|Display infos about files|greyed
1.8||||-
1.9|&Reset|18|Reset all the arrays|greyed
1.10|save Zuz file|19|Save data created by the calculation option|greyed
1.11|save as multicolumns file|110|Save data in a multicumns format|greyed
1.12|Save as .&Grv file|111|Save Graventa plot in a file.GRV|greyed
1.13|&Save settings|112|Save Graventa settings in Graventa.set|enabled
1.14||||-
1.15|&Print|113|Print plot|greyed
1.16|Save as PS file|114|Save as PostScript file|greyed
1.17|Save as HPGL file|115|Save as HPGL file|greyed
1.18||||-
1.19|E&xit|257|Exit the program|enabled
2|&Plot||Plot on screen|menu
2.1|&Focus|21|Change X extrema|greyed
2.2|&Zoom|22|Change X and Y extrema|greyed
2.3||||-
2.4|&Shift|23|X and Y plot shifts|greyed
2.5|&Offset|24|X and Y offset|greyed
2.6||||-
2.7|&Hidden part|25|Plot or not the hidden parts|greyed
2.8|&3d lines|26|Plot or not 3D lines|greyed
2.9|&Reverse order|27|Reverse plot order|greyed
2.10||||-
2.11|&Frame width|28|Enter the frame width|enabled
2.12||||-
2.13|&Error bars|29|Plot the Y's sigma as error bars|greyed
2.14||||-
2.15|&excluded regions|212|Enter excluded regions|greyed
3|&Options||Graphic options|menu
3.1|&Graduations|31|Select number of graduations|greyed
3.2|Grid|32|Plot X,Y grid|greyed
3.3|Patterns &Colors|33|Change the text colors|greyed
3.4|Patterns &Markers|34|Select type and size of markers|greyed
3.5|Patterns &Style|35|Select style plot|greyed
3.6|Patterns &Pen width|36|Select the pen width|greyed
3.7|Background colors||Change background colors|menu
3.7.1|Background &Screen color|37|Change the screen color in the background|enabled
3.7.2|Background &Text color|38|Change the text color in the background|enabled
3.7.3|Background &Plot color|39|Change the background plot color|enabled
3.7.4|&Frame color|310|Change the frame color|enabled
4|Points &Selection||Select and save points|menu
4.1|Automatic peak search|41|Search Bragg peaks on pattern|greyed
4.2|Save peaks|42|Save results of the automatic peaks search|greyed
4.3||||-
4.4|&Automatic background|43|Automatic search of background points|greyed
4.5|&Select background points|44|Select background points|greyed
4.6|Sa&Ve background points|45|Save background selected points|greyed
4.7||||-
4.8|&Select points|46|Select points|greyed
4.9|Sa&Ve selected points|47|Save selected points|greyed
4.10|Save as &DICVOL points|48|Save points in .DIC file for dicvol|greyed
4.11|Save as &TREOR points|49|Save points in .INP file for treor|greyed
4.12|Save as &Cobrante points|410|Save points in .SAT file for Cobrante|greyed
4.13||||-
4.14|&Add peaks/background points|411|Add reflexions to the automatic peaks list|greyed
4.15|&Remove peaks/background points|412|Remove reflexions from the automatic peaks list|greyed
5|&X space||Change the X space|menu
5.1|&2Theta/T.O.F./Energy|51|Plot in 2Theta / time of flight or Energy space|greyed
5.2|&Q (\xC5-1)|52|Plot in Q space|greyed
5.3|&d (\xC5)|53|Plot in d(\xC5) space|greyed
5.4|&sinTheta/l|54|Plot in sinTheta / lambda space|greyed
5.5|s = 1/&d|55|Plot in 1/ d  space|greyed
6|&Calculations||Calculation on the data|menu
6.1|&Summation|61|Plot the data summation|greyed
6.2|&Difference|62|Plot the difference curve|greyed
6.3|&Average|63|Plot the averaged curve|greyed
6.4|&Multiply X and/or Y|64|Multiply X and Y values by a constant value|greyed
6.5|&Derivative data|65|Derivative data calculation|greyed
6.6|&Smoothing|66|Plot smoothed data|greyed
6.7||||-
6.8|&Centroid|67|Centroid of points|greyed
6.9|&Integration|68|Integration between selected_points|greyed
6.10||||-
6.11|&Profile fitting|69|Profile peaks fitting|greyed
6.12|&Reload data file|610|Reload previous data file|greyed
6.13|&Fit with .PIK|611|Profile fitting from PIK file|enabled
7|&PRF options||PRF files options|menu
7.1|&(hkl) list|71|Bragg reflexions list|greyed
7.2|&Zero difference|72|Plot Yobs-Ycalc = 0|greyed
7.3|&Reload PRF file|73|Reload and plot the PRF file|greyed
7.4|&Excluded regions|74|Plot or not in excluded regions|greyed
8|&Text||text display|menu
8.1|&Filename (ON/OFF)|81|Write or not the filenames|greyed
8.2|legend &Text|82|Enter legends|greyed
8.3|&Write graduations|83|Write or not the X and Y graduations|greyed
8.4|&Negative graduations|84|Write or not the Y negative graduations|greyed
8.5|text colors||Change text colors (legend, graduations)|menu
8.5.1|main legend &Color|85|Change the main legend color|greyed
8.5.2|X legend color|86|Change the X legend color|greyed
8.5.3|Y legend color|87|Change the Y legend color|greyed
8.5.4|X graduations color|88|Select X graduations color|greyed
8.5.5|Y graduations color|89|Select Y graduations color|greyed
9|&External applications||External applications|menu
9.1|&DOS command|91|Enter a DOS command|enabled
9.2|Edit a file||Edit a file|menu
9.2.1|*.* file|92|Edit a file|enabled
9.2.2|*.&PCR file|93|Edit PCR file (input file for Veltrane)|enabled
9.2.3|*.&PIK file|94|Edit PIK file (input file for profile fitting)|enabled
9.2.4|*.&DIC file|95|Edit DIC file (input file for DicVol)|enabled
9.2.5|*.&INP file|96|Edit IND file (input file for TREOR)|enabled
9.2.6|* .&SAT file|97|Edit SAT file (input file for Cobrante)|enabled
9.3|Run &Veltrane|98|Run solvane Rietveld program|enabled
9.4|Run &DICVOL|99|Run DICVOL program|enabled
9.5|Run &TREOR|910|Run TREOR90 program|enabled
9.6|Run &Cobrante|911|Run Cobrante program|enabled
9.7|Run user's programs||Run programs defined by user|menu
9.7.1||912||enabled
9.7.2||913||enabled
9.7.3||914||enabled
9.7.4||915||enabled
9.7.5||916||enabled
9.7.6||917||enabled
9.7.7||918||enabled
9.7.8||919||enabled
9.7.9||920||enabled
9.7.10||921||enabled
10|&Help||Help and About|menu
10.1|&User's guides||Edit user's guides|menu
10.1.1|&Graventa user's guide|101|Edit Graventa user's guides|enabled
10.1.2|&Veltrane user's guide|102|Edit Veltrane user's guides|enabled
10.1.3|&DicVol user's guide|103|Edit DicVol user's guides|enabled
10.1.4|&Treor user's guide|104|Edit Treor user's guides|enabled
10.1.5|&Cobrante user's guide|105|Edit Cobrante user's guides|enabled
10.2|&What's new?|106|Graventa.new|enabled
10.3|&Settings|107|Graventa.set|enabled
10.4|Help Files (ON/OFF)|108|Display or not help files|enabled
10.5||||-
10.6|&About|109|What can you tell me about the program|enabled
)";

// Turns a record's state code into the word used in the last column of the tables. An unknown code
// gives "state N", which matches no table row, so it shows up in the failing comparison instead of
// passing silently.
std::string state_word(int state) {
  switch (state) {
    case kMenuPopup:
      return "menu";
    case platform::kMenuSeparator:
      return "-";
    case platform::kMenuGreyed:
      return "greyed";
    case platform::kMenuEnabled:
      return "enabled";
    default:
      return "state " + std::to_string(state);
  }
}

// Writes a settings file holding only a RUN PROGRAMS block closed by a "!" line, then starts up
// from that folder, so the records built afterwards take their program names and helps from these
// lines. Each program line must end in a newline, since the closing "!" is appended directly after
// them.
void use_settings(grv_def& grv, const std::string& folder, const std::string& programs) {
  write_text(folder + "graventa.set", "! RUN PROGRAMS:\n" + programs + "!\n");
  start_up(grv, folder);
}

// Rebuilds the menu records from settings that name the default programs and checks that the whole
// list, written out as table rows, equals the menu table, blank user-program rows included.
TEST_F(MainWindowRecords, MenuRecordsAreTheMenuTable) {
  // These three program lines reproduce the defaults the table was written for, so the captions
  // and helps built from the settings match its text.
  use_settings(grv, scratch.path(),
               "  Veltrane = solvane ! refinement ! Windows version\n"
               "  Dicvol = dicvol ! x ! Windows version\n  Treor = treor ! x ! Windows version\n");
  define_menu_items(grv);
  // The position of each record in the tree the kit builds from the levels: one counter per level,
  // the deeper ones dropped when a record climbs back.
  std::vector<int> counters;
  std::string recorded;
  // Positions come from the levels alone. For example, levels 0, 1, 1, 0 give counters [1], [1,1],
  // [1,2], [2], which print as 1, 1.1, 1.2, 2.
  for (const platform::MenuItem& item : grv.menu_items) {
    ASSERT_GE(item.level, 0);
    // counters.size() is the previous level plus one, so a record may go at most one level deeper
    // than the one before it; any larger jump would leave a position with no parent.
    ASSERT_LE(item.level, static_cast<int>(counters.size())) << "a level skipped at " << item.caption;
    // Climbing back drops the deeper counters; going one deeper adds a zero counter, which the
    // increment then makes 1.
    counters.resize(static_cast<std::size_t>(item.level) + 1);
    ++counters.back();
    std::string position;
    for (int c : counters) {
      if (!position.empty()) position += '.';
      position += std::to_string(c);
    }
    // No record built here carries a key, so the table has no column for one.
    EXPECT_TRUE(item.key.empty()) << position;
    // A zero id prints as an empty cell, as in the table's menu and separator rows.
    recorded += position + "|" + item.caption + "|" + (item.id ? std::to_string(item.id) : "") +
                "|" + item.help + "|" + state_word(item.state) + "\n";
  }
  std::string expected = kMenuTable;
  // Inside the raw string the table holds the four characters backslash, x, C, 5, not the byte
  // itself. Each search starts again from the beginning, and the loop ends because every
  // replacement removes one match.
  for (std::size_t at; (at = expected.find("\\xC5")) != std::string::npos;)
    expected.replace(at, 4, "\xC5");
  EXPECT_EQ(recorded, expected);
}

// The Veltrane line gives a new path, which must reach both the help of item 98 and the tooltip of
// toolbar button 26. The Dicvol line changes the help of item 48. The two extra programs fill user
// items 912 and 913 in the order they are listed.
TEST_F(MainWindowRecords, RunTimeItemsFollowTheSettings) {
  use_settings(grv, scratch.path(),
               "  Veltrane = /opt/suite/kaltrix ! refinement ! Windows version\n"
               "  Dicvol = dicvol06 ! x ! Windows version\n"
               "  Plot it = /usr/bin/plotit ! Plots the pattern ! Windows version\n"
               "  Fourier = fourier ! ! DOS version (1)\n");
  define_menu_items(grv);
  define_toolbar_items(grv);
  // Returns the first record with the given command id. It throws when there is none, so the test
  // fails naming the id instead of reading a missing record.
  auto item = [&](int id) -> const platform::MenuItem& {
    for (const platform::MenuItem& m : grv.menu_items)
      if (m.id == id) return m;
    throw std::runtime_error("no menu item " + std::to_string(id));
  };
  EXPECT_EQ(item(98).help, "Run /opt/suite/kaltrix Rietveld program");
  // toolbar_items is zero-based, so index 25 is button 26.
  EXPECT_EQ(grv.toolbar_items[25].help, "Run /opt/suite/kaltrix Rietveld program") << "button 26";
  EXPECT_EQ(item(48).help, "Save points in .DIC file for dicvol06");
  EXPECT_EQ(item(912).caption, "Plot it");
  EXPECT_EQ(item(912).help, "Plots the pattern");
  EXPECT_EQ(item(913).caption, "Fourier");
  // The Fourier line leaves its help field between the two "!" empty, so the item's help is empty.
  EXPECT_EQ(item(913).help, "");
  // The eight user slots left without a program (914 to 921) still exist, blank and enabled.
  for (int id = 914; id <= 921; ++id) {
    EXPECT_EQ(item(id).caption, "") << "an item without a program is still there, blank";
    EXPECT_EQ(item(id).state, platform::kMenuEnabled);
  }
}

// The toolbar table: button | image (standard n, a bitmap name, or "-" a separator) | command id |
// tooltip | state at creation.
const char* const kToolbarTable =
    R"(1|standard 8|11|This button will open a file in a scrolling window|shown
2|standard 9|112|This button will save the Graventa setings|shown
3|-|||shown
4|standard 15|113|This button will print a plot|shown
5|-|||shown
6|standard 10|21|Access to the focus option|shown
7|standard 13|22|Access to the zoom option|shown
8|frame_increase|210|Increase the frame width|shown
9|frame_decrease|211|Decrease the frame width|shown
10|left_stop|201|Move the patterns to the left stop|hidden
11|left_arrow|202|Move the patterns to the left|hidden
12|right_arrow|203|Move the patterns to the right|hidden
13|right_stop|204|Move the patterns to the right stop|hidden
14|right_left|205|Shrink the patterns in the X direction|hidden
15|left_right|206|Expand the patterns in the X direction|hidden
16|xmin_xmax|207|Display all the X data|hidden
17|bas_haut|208|Shrink the patterns in Y direction|hidden
18|haut_bas|209|Expand the patterns in Y direction|hidden
19|ymin_ymax|2010|Display all the Y data|hidden
20|up_arrow|2011|Move the pattern to the top|hidden
21|down_arrow|2012|Move the patterns to the low |hidden
22|-|||shown
23|profile_fit|69|Profile peaks fitting|hidden
24|-|||shown
25|edit_pcr|93|Edit .PCR file|shown
26|veltrane|98|Run solvane Rietveld program|shown
27|-|||shown
28|dicvol|99|Run Dicvol program|shown
29|-|||shown
30|hkl_moins|2013|Display previous (hkl) reflexion|hidden
31|hkl_plus|2014|Display next (hkl) reflexion|hidden
32|-|||shown
33|PRF_moins|2015|Display previous PRF file|hidden
34|PRF_plus|2016|Display next PRF file|hidden
)";

// Compares the toolbar with the table on both sides. Image, separator flag and tooltip are read
// back from the created window, while the command id and shown/hidden come from the records, so a
// mismatch on either side breaks the comparison.
TEST_F(MainWindowRecords, ToolbarRecordsAreTheToolbarTableAndShowInTheWindow) {
  use_settings(grv, scratch.path(), "  Veltrane = solvane ! refinement ! Windows version\n");
  define_toolbar_items(grv);
  platform::WindowOptions options;
  options.title = kMainWindowTitle;
  options.toolbar = grv.toolbar_items;
  grv.main_window.window = platform::create_window(options);
  std::string recorded;
  // Buttons are numbered from 1 for toolbar_button, so the matching record is at index button - 1.
  for (int button = 1; button <= static_cast<int>(grv.toolbar_items.size()); ++button) {
    const platform::ToolbarItem& item = grv.toolbar_items[static_cast<std::size_t>(button - 1)];
    const platform::ToolbarButtonView view =
        platform::toolbar_button(grv.main_window.window, button);
    // No button built here takes its state from a menu item.
    EXPECT_FALSE(item.shares_menu_state) << "button " << button;
    recorded += std::to_string(button) + "|" + (view.separator ? "-" : view.image) + "|" +
                (item.id ? std::to_string(item.id) : "") + "|" + view.tooltip + "|" +
                (item.state == platform::kToolHidden ? "hidden" : "shown") + "\n";
    // For every button, hidden ones included, the window's shown flag must agree with the record's
    // state.
    EXPECT_EQ(view.shown, item.state != platform::kToolHidden) << "button " << button;
  }
  EXPECT_EQ(recorded, kToolbarTable);
}

// start_up is called without a folder here, so no settings file is written first.
TEST_F(MainWindowRecords, ToolbarGroupsToggleInTheWindowAndClearingHidesThemAll) {
  start_up(grv);
  define_toolbar_items(grv);
  platform::WindowOptions options;
  options.title = kMainWindowTitle;
  options.toolbar = grv.toolbar_items;
  grv.main_window.window = platform::create_window(options);
  const platform::Window w = grv.main_window.window;
  // Reads visibility from the window, not from the records.
  auto shown = [&](int button) { return platform::toolbar_button(w, button).shown; };

  // The first toggle shows the navigation group, buttons 10 through 22 including the separator at
  // 22; the second toggle hides the same range again.
  toggle_navigation_buttons(grv);
  for (int button = 10; button <= 22; ++button) EXPECT_TRUE(shown(button)) << button;
  // The profile-fit button at 23 stays hidden even though it sits next to the group.
  EXPECT_FALSE(shown(23)) << "the profile-fit button is not in the group";
  toggle_navigation_buttons(grv);
  for (int button = 10; button <= 22; ++button) EXPECT_FALSE(shown(button)) << button;

  toggle_hkl_buttons(grv);
  toggle_prf_buttons(grv);
  EXPECT_TRUE(shown(30) && shown(31) && shown(33) && shown(34));
  // Separators 29 and 32 are shown from creation and are left alone by the group toggles.
  EXPECT_TRUE(shown(29) && shown(32)) << "separators outside the groups stay";
  // The navigation group is already hidden; forcing its flag to 0 while the hkl and PRF flags are
  // on checks that clear_plot_window hides every group button whatever the flags hold, and that it
  // then leaves all three flags at zero.
  grv.plot_frame.navigation_buttons_shown = 0;  // whatever the flags say
  clear_plot_window(grv);
  for (const int button : {10, 21, 22, 30, 31, 33, 34}) EXPECT_FALSE(shown(button)) << button;
  EXPECT_EQ(grv.plot_frame.navigation_buttons_shown + grv.plot_frame.hkl_buttons_shown +
                grv.plot_frame.prf_buttons_shown,
            0);
  // Index 30 is button 31, the next-reflexion button; its record must be hidden too, not just its
  // view in the window.
  EXPECT_EQ(grv.toolbar_items[30].state, platform::kToolHidden) << "the records follow the window";
}

// The default bar has six items in fixed order: date, time, num lock, caps lock and two text
// fields. Their widths add up to 1.0 (0.15 + 0.15 + 0.1 + 0.1 + 0.25 + 0.25).
TEST_F(MainWindowRecords, StatusBarItemsAsTheKitShowsThem) {
  start_up(grv);
  set_default_status_bar(grv);
  const std::vector<platform::StatusItem> items = status_bar_items(grv);
  ASSERT_EQ(items.size(), 6u);
  const int kinds[] = {platform::kStatusDate,     platform::kStatusTime, platform::kStatusNumLock,
                       platform::kStatusCapsLock, platform::kStatusText, platform::kStatusText};
  const double widths[] = {0.15, 0.15, 0.1, 0.1, 0.25, 0.25};
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(items[k].kind, kinds[k]) << k;
    EXPECT_NEAR(items[k].width, widths[k], 1e-6) << k;
  }
  // After the prompt the plain call returns three items. The call with 6 still returns at least
  // four, and its fourth entry keeps the caps-lock kind from the default bar.
  show_mouse_prompt(grv);
  ASSERT_EQ(status_bar_items(grv).size(), 3u);
  EXPECT_EQ(status_bar_items(grv, 6)[3].kind, platform::kStatusCapsLock)
      << "the items after the prompt are still those of the default bar";
}

// Gives the two title-page colours the distinct values 255 and 65280, so each text command can be
// checked for both.
TEST_F(MainWindowRecords, TitlePageIsThreeCentredLinesInTheTitlePageColours) {
  start_up(grv);
  grv.main_window.text_background_color = 255;
  grv.main_window.screen_background_color = 65280;
  platform::WindowOptions options;
  options.title = kMainWindowTitle;
  grv.main_window.window = platform::create_window(options);
  // Paints between START_AUTOPAINT and END_AUTOPAINT; the display list is read only after the
  // paint has ended.
  const platform::Paint paint = platform::START_AUTOPAINT(grv.main_window.window);
  paint_title_page(grv, paint);
  platform::END_AUTOPAINT(paint);
  struct line {
    std::string text;
    double y, size;
    bool italic_bold;
  };
  std::vector<line> drawn;
  double size = 0;
  bool italic_bold = false;
  // A font command sets the size and style for the text commands that follow it. For a text
  // command, value 1 is read as the height, values 2 and 3 must equal the two colours set above,
  // and value 5 must be 1 for centred text.
  for (const platform::DrawCommand& c : platform::display_list(grv.main_window.window)) {
    if (c.op == platform::DrawCommand::kFont) {
      EXPECT_EQ(c.text, "Times Roman");
      size = c.values[0];
      // A font counts as italic-bold only when both its second and third values are non-zero.
      italic_bold = c.values[1] != 0 && c.values[2] != 0;
    }
    if (c.op != platform::DrawCommand::kText) continue;
    drawn.push_back({c.text, c.values[1], size, italic_bold});
    EXPECT_EQ(c.values[2], 255) << c.text;
    EXPECT_EQ(c.values[3], 65280) << c.text;
    EXPECT_EQ(c.values[5], 1) << "centred: " << c.text;
  }
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].text, "Graventa,");
  EXPECT_EQ(drawn[1].text, "a new tool for powder diffraction");
  EXPECT_EQ(drawn[2].text, "(beta version / QMR - May 99)");
  // The three lines sit at heights 0.3, 0.5 and 0.7 with sizes 40, 20 and 16, and only the last
  // one is not italic-bold.
  EXPECT_DOUBLE_EQ(drawn[0].y, 0.3);
  EXPECT_DOUBLE_EQ(drawn[1].y, 0.5);
  EXPECT_DOUBLE_EQ(drawn[2].y, 0.7);
  EXPECT_EQ(drawn[0].size, 40);
  EXPECT_EQ(drawn[1].size, 20);
  EXPECT_EQ(drawn[2].size, 16);
  EXPECT_TRUE(drawn[0].italic_bold && drawn[1].italic_bold && !drawn[2].italic_bold);
}

}  // namespace
}  // namespace plotter::shell
