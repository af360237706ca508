/*
 * Fills the main window's menu, toolbar and status-bar lists in grv_def from fixed tables and
 * paints the title page. define_menu_items and define_toolbar_items clear their vectors and
 * rebuild them whole on each call, so a second call picks up changed program commands and
 * user-program names but also returns every item to the state its table row gives. Menu nesting
 * comes from each row's dotted position and toolbar button numbers from row order. The few texts
 * that name configured programs are built from grv.run_programs and the user-program arrays rather
 * than taken from the tables.
 */
#include "plotter/shell/main_window_records.h"

#include <algorithm>
#include <string_view>

#include "common/text_helpers.h"

namespace plotter::shell {

namespace {

// Short names for the state column of kMenuTable, so each row stays on one line; every row takes
// one of these four.
constexpr int kGreyed = platform::kMenuGreyed;
constexpr int kEnabled = platform::kMenuEnabled;
constexpr int kSeparator = platform::kMenuSeparator;
constexpr int kPopup = kMenuPopup;

// An entry whose caption or help text is built from the settings.
constexpr const char* kBuilt = nullptr;

// One menu entry: `position` is a dotted path whose dot count gives the nesting level, popups and
// separators carry id 0, separators have an empty caption, and `help` is kBuilt where
// define_menu_items writes the text itself.
struct menu_row {
  const char* position;
  const char* caption;
  int id;
  const char* help;
  int state;
};

// Å is the byte 0xC5 of the Windows Western code page, as everywhere in the program's texts.
constexpr menu_row kMenuTable[] = {
    {"1", "&File", 0, "File and high-level functions", kPopup},
    {"1.1", "&Open data file", 11, "Open data file", kEnabled},
    {"1.2", "open &Buffer file", 12, "Buffer file contains a file name list", kEnabled},
    {"1.3", "open .&Grv file", 13, "Open a Graventa file.GRV", kEnabled},
    {"1.4", "&Select files", 14, "select loaded files to plot", kGreyed},
    {"1.5", "&select section", 15, "select sections to plot", kGreyed},
    {"1.6", "&View file", 16, "View text of data file", kEnabled},
    {"1.7", "file &Infos", 17, "Display infos about files", kGreyed},
    {"1.8", "", 0, "", kSeparator},
    {"1.9", "&Reset", 18, "Reset all the arrays", kGreyed},
    {"1.10", "save Zuz file", 19, "Save data created by the calculation option", kGreyed},
    {"1.11", "save as multicolumns file", 110, "Save data in a multicumns format", kGreyed},
    {"1.12", "Save as .&Grv file", 111, "Save Graventa plot in a file.GRV", kGreyed},
    {"1.13", "&Save settings", 112, "Save Graventa settings in Graventa.set", kEnabled},
    {"1.14", "", 0, "", kSeparator},
    {"1.15", "&Print", 113, "Print plot", kGreyed},
    {"1.16", "Save as PS file", 114, "Save as PostScript file", kGreyed},
    {"1.17", "Save as HPGL file", 115, "Save as HPGL file", kGreyed},
    {"1.18", "", 0, "", kSeparator},
    {"1.19", "E&xit", 257, "Exit the program", kEnabled},
    {"2", "&Plot", 0, "Plot on screen", kPopup},
    {"2.1", "&Focus", 21, "Change X extrema", kGreyed},
    {"2.2", "&Zoom", 22, "Change X and Y extrema", kGreyed},
    {"2.3", "", 0, "", kSeparator},
    {"2.4", "&Shift", 23, "X and Y plot shifts", kGreyed},
    {"2.5", "&Offset", 24, "X and Y offset", kGreyed},
    {"2.6", "", 0, "", kSeparator},
    {"2.7", "&Hidden part", 25, "Plot or not the hidden parts", kGreyed},
    {"2.8", "&3d lines", 26, "Plot or not 3D lines", kGreyed},
    {"2.9", "&Reverse order", 27, "Reverse plot order", kGreyed},
    {"2.10", "", 0, "", kSeparator},
    {"2.11", "&Frame width", 28, "Enter the frame width", kEnabled},
    {"2.12", "", 0, "", kSeparator},
    {"2.13", "&Error bars", 29, "Plot the Y's sigma as error bars", kGreyed},
    {"2.14", "", 0, "", kSeparator},
    {"2.15", "&excluded regions", 212, "Enter excluded regions", kGreyed},
    {"3", "&Options", 0, "Graphic options", kPopup},
    {"3.1", "&Graduations", 31, "Select number of graduations", kGreyed},
    {"3.2", "Grid", 32, "Plot X,Y grid", kGreyed},
    {"3.3", "Patterns &Colors", 33, "Change the text colors", kGreyed},
    {"3.4", "Patterns &Markers", 34, "Select type and size of markers", kGreyed},
    {"3.5", "Patterns &Style", 35, "Select style plot", kGreyed},
    {"3.6", "Patterns &Pen width", 36, "Select the pen width", kGreyed},
    {"3.7", "Background colors", 0, "Change background colors", kPopup},
    {"3.7.1", "Background &Screen color", 37, "Change the screen color in the background",
     kEnabled},
    {"3.7.2", "Background &Text color", 38, "Change the text color in the background", kEnabled},
    {"3.7.3", "Background &Plot color", 39, "Change the background plot color", kEnabled},
    {"3.7.4", "&Frame color", 310, "Change the frame color", kEnabled},
    {"4", "Points &Selection", 0, "Select and save points", kPopup},
    {"4.1", "Automatic peak search", 41, "Search Bragg peaks on pattern", kGreyed},
    {"4.2", "Save peaks", 42, "Save results of the automatic peaks search", kGreyed},
    {"4.3", "", 0, "", kSeparator},
    {"4.4", "&Automatic background", 43, "Automatic search of background points", kGreyed},
    {"4.5", "&Select background points", 44, "Select background points", kGreyed},
    {"4.6", "Sa&Ve background points", 45, "Save background selected points", kGreyed},
    {"4.7", "", 0, "", kSeparator},
    {"4.8", "&Select points", 46, "Select points", kGreyed},
    {"4.9", "Sa&Ve selected points", 47, "Save selected points", kGreyed},
    {"4.10", "Save as &DICVOL points", 48, kBuilt, kGreyed},
    {"4.11", "Save as &TREOR points", 49, kBuilt, kGreyed},
    {"4.12", "Save as &Cobrante points", 410, "Save points in .SAT file for Cobrante", kGreyed},
    {"4.13", "", 0, "", kSeparator},
    {"4.14", "&Add peaks/background points", 411, "Add reflexions to the automatic peaks list",
     kGreyed},
    {"4.15", "&Remove peaks/background points", 412,
     "Remove reflexions from the automatic peaks list", kGreyed},
    {"5", "&X space", 0, "Change the X space", kPopup},
    {"5.1", "&2Theta/T.O.F./Energy", 51, "Plot in 2Theta / time of flight or Energy space",
     kGreyed},
    {"5.2", "&Q (\xC5-1)", 52, "Plot in Q space", kGreyed},
    {"5.3", "&d (\xC5)", 53, "Plot in d(\xC5) space", kGreyed},
    {"5.4", "&sinTheta/l", 54, "Plot in sinTheta / lambda space", kGreyed},
    {"5.5", "s = 1/&d", 55, "Plot in 1/ d  space", kGreyed},
    {"6", "&Calculations", 0, "Calculation on the data", kPopup},
    {"6.1", "&Summation", 61, "Plot the data summation", kGreyed},
    {"6.2", "&Difference", 62, "Plot the difference curve", kGreyed},
    {"6.3", "&Average", 63, "Plot the averaged curve", kGreyed},
    {"6.4", "&Multiply X and/or Y", 64, "Multiply X and Y values by a constant value", kGreyed},
    {"6.5", "&Derivative data", 65, "Derivative data calculation", kGreyed},
    {"6.6", "&Smoothing", 66, "Plot smoothed data", kGreyed},
    {"6.7", "", 0, "", kSeparator},
    {"6.8", "&Centroid", 67, "Centroid of points", kGreyed},
    {"6.9", "&Integration", 68, "Integration between selected_points", kGreyed},
    {"6.10", "", 0, "", kSeparator},
    {"6.11", "&Profile fitting", 69, "Profile peaks fitting", kGreyed},
    {"6.12", "&Reload data file", 610, "Reload previous data file", kGreyed},
    {"6.13", "&Fit with .PIK", 611, "Profile fitting from PIK file", kEnabled},
    {"7", "&PRF options", 0, "PRF files options", kPopup},
    {"7.1", "&(hkl) list", 71, "Bragg reflexions list", kGreyed},
    {"7.2", "&Zero difference", 72, "Plot Yobs-Ycalc = 0", kGreyed},
    {"7.3", "&Reload PRF file", 73, "Reload and plot the PRF file", kGreyed},
    {"7.4", "&Excluded regions", 74, "Plot or not in excluded regions", kGreyed},
    {"8", "&Text", 0, "text display", kPopup},
    {"8.1", "&Filename (ON/OFF)", 81, "Write or not the filenames", kGreyed},
    {"8.2", "legend &Text", 82, "Enter legends", kGreyed},
    {"8.3", "&Write graduations", 83, "Write or not the X and Y graduations", kGreyed},
    {"8.4", "&Negative graduations", 84, "Write or not the Y negative graduations", kGreyed},
    {"8.5", "text colors", 0, "Change text colors (legend, graduations)", kPopup},
    {"8.5.1", "main legend &Color", 85, "Change the main legend color", kGreyed},
    {"8.5.2", "X legend color", 86, "Change the X legend color", kGreyed},
    {"8.5.3", "Y legend color", 87, "Change the Y legend color", kGreyed},
    {"8.5.4", "X graduations color", 88, "Select X graduations color", kGreyed},
    {"8.5.5", "Y graduations color", 89, "Select Y graduations color", kGreyed},
    {"9", "&External applications", 0, "External applications", kPopup},
    {"9.1", "&DOS command", 91, "Enter a DOS command", kEnabled},
    {"9.2", "Edit a file", 0, "Edit a file", kPopup},
    {"9.2.1", "*.* file", 92, "Edit a file", kEnabled},
    {"9.2.2", "*.&PCR file", 93, "Edit PCR file (input file for Veltrane)", kEnabled},
    {"9.2.3", "*.&PIK file", 94, "Edit PIK file (input file for profile fitting)", kEnabled},
    {"9.2.4", "*.&DIC file", 95, "Edit DIC file (input file for DicVol)", kEnabled},
    {"9.2.5", "*.&INP file", 96, "Edit IND file (input file for TREOR)", kEnabled},
    {"9.2.6", "* .&SAT file", 97, "Edit SAT file (input file for Cobrante)", kEnabled},
    {"9.3", "Run &Veltrane", 98, kBuilt, kEnabled},
    {"9.4", "Run &DICVOL", 99, "Run DICVOL program", kEnabled},
    {"9.5", "Run &TREOR", 910, "Run TREOR90 program", kEnabled},
    {"9.6", "Run &Cobrante", 911, "Run Cobrante program", kEnabled},
    {"9.7", "Run user's programs", 0, "Run programs defined by user", kPopup},
    // 9.7.1 to 9.7.10 are built from the settings after this row.
    {"10", "&Help", 0, "Help and About", kPopup},
    {"10.1", "&User's guides", 0, "Edit user's guides", kPopup},
    {"10.1.1", "&Graventa user's guide", 101, "Edit Graventa user's guides", kEnabled},
    {"10.1.2", "&Veltrane user's guide", 102, "Edit Veltrane user's guides", kEnabled},
    {"10.1.3", "&DicVol user's guide", 103, "Edit DicVol user's guides", kEnabled},
    {"10.1.4", "&Treor user's guide", 104, "Edit Treor user's guides", kEnabled},
    {"10.1.5", "&Cobrante user's guide", 105, "Edit Cobrante user's guides", kEnabled},
    {"10.2", "&What's new?", 106, "Graventa.new", kEnabled},
    {"10.3", "&Settings", 107, "Graventa.set", kEnabled},
    {"10.4", "Help Files (ON/OFF)", 108, "Display or not help files", kEnabled},
    {"10.5", "", 0, "", kSeparator},
    {"10.6", "&About", 109, "What can you tell me about the program", kEnabled},
};

// User-program items take ids from here on, the one after the last fixed id of their popup (911):
// program i gets 911 + i, so the first gets 912 and the fifth 916.
constexpr int kFirstUserProgramId = 912;

// The level is the number of dots: "1" gives 0, "3.7" gives 1 and "3.7.1" gives 2, which is why
// the generated user-program items are given level 2 directly.
int level_of(std::string_view position) {
  return static_cast<int>(std::count(position.begin(), position.end(), '.'));
}

// Only trailing whitespace goes; leading blanks of a settings text stay in the caption or help.
std::string trimmed(std::string_view text) { return std::string(common::trim_right(text)); }

// A row is one of three kinds, told apart in define_toolbar_items in this order: a separator (id
// 0), a button from the standard image set (standard_image non-zero), or a button from a loaded
// bitmap.
struct tool_row {
  int standard_image;  // position in the kit's standard set; 0 for a loaded bitmap
  const char* bitmap;  // resource name; nullptr for a standard image or a separator
  int id;
  const char* tooltip;  // kBuilt for button 26
  int state;
};

// The starting states of the buttons: the navigation, fitting, reflection and profile-file buttons
// start hidden, the others shown.
constexpr int kShown = platform::kToolEnabled;
constexpr int kHidden = platform::kToolHidden;
// Its id of 0 is what makes define_toolbar_items treat it as a separator; its image fields are
// never read.
constexpr tool_row kSeparatorButton = {0, nullptr, 0, "", kShown};

// Buttons are numbered by their place in this table from 1, separators included: the navigation
// group ends at entry 22 and the refinement button is entry 26, so adding or removing a row
// renumbers every later button.
constexpr tool_row kToolbarTable[] = {
    {8, nullptr, 11, "This button will open a file in a scrolling window", kShown},
    {9, nullptr, 112, "This button will save the Graventa setings", kShown},
    kSeparatorButton,
    {15, nullptr, 113, "This button will print a plot", kShown},
    kSeparatorButton,
    {10, nullptr, 21, "Access to the focus option", kShown},
    {13, nullptr, 22, "Access to the zoom option", kShown},
    {0, "frame_increase", 210, "Increase the frame width", kShown},
    {0, "frame_decrease", 211, "Decrease the frame width", kShown},
    {0, "left_stop", 201, "Move the patterns to the left stop", kHidden},
    {0, "left_arrow", 202, "Move the patterns to the left", kHidden},
    {0, "right_arrow", 203, "Move the patterns to the right", kHidden},
    {0, "right_stop", 204, "Move the patterns to the right stop", kHidden},
    {0, "right_left", 205, "Shrink the patterns in the X direction", kHidden},
    {0, "left_right", 206, "Expand the patterns in the X direction", kHidden},
    {0, "xmin_xmax", 207, "Display all the X data", kHidden},
    {0, "bas_haut", 208, "Shrink the patterns in Y direction", kHidden},
    {0, "haut_bas", 209, "Expand the patterns in Y direction", kHidden},
    {0, "ymin_ymax", 2010, "Display all the Y data", kHidden},
    {0, "up_arrow", 2011, "Move the pattern to the top", kHidden},
    {0, "down_arrow", 2012, "Move the patterns to the low ", kHidden},
    kSeparatorButton,  // 22, the end of the navigation group
    {0, "profile_fit", 69, "Profile peaks fitting", kHidden},
    kSeparatorButton,
    {0, "edit_pcr", 93, "Edit .PCR file", kShown},
    {0, "veltrane", 98, kBuilt, kShown},
    kSeparatorButton,
    {0, "dicvol", 99, "Run Dicvol program", kShown},
    kSeparatorButton,
    {0, "hkl_moins", 2013, "Display previous (hkl) reflexion", kHidden},
    {0, "hkl_plus", 2014, "Display next (hkl) reflexion", kHidden},
    kSeparatorButton,
    {0, "PRF_moins", 2015, "Display previous PRF file", kHidden},
    {0, "PRF_plus", 2016, "Display next PRF file", kHidden},
};

}  // namespace

// The refinement program's command with trailing blanks removed, e.g. a command "PROG   " gives
// "Run PROG Rietveld program". It is the help of menu item 98 and the tooltip of toolbar button
// 26, so both always read the same.
std::string refinement_help_text(const grv_def& grv) {
  return "Run " + trimmed(grv.run_programs.refinement_command) + " Rietveld program";
}

// Every row of kMenuTable becomes one item, in table order, and the user-program items are added
// right after the "9.7" popup; the three help texts marked kBuilt (ids 98, 48 and 49) are written
// from the configured commands.
void define_menu_items(grv_def& grv) {
  std::vector<platform::MenuItem>& items = grv.menu_items;
  items.clear();
  for (const menu_row& row : kMenuTable) {
    platform::MenuItem item;
    item.caption = row.caption;
    // A kBuilt (null) help is turned into an empty text first; the ids handled next then overwrite
    // it, so any other kBuilt row would keep an empty help.
    item.help = row.help ? row.help : "";
    item.id = row.id;
    item.level = level_of(row.position);
    item.state = row.state;
    // Built on every call, so changing the refinement, indexing or cell-search commands in the
    // settings takes effect only when the menu is defined again.
    if (row.id == 98) item.help = refinement_help_text(grv);
    if (row.id == 48)
      item.help = "Save points in .DIC file for " + trimmed(grv.run_programs.dicvol_command);
    if (row.id == 49)
      item.help = "Save points in .INP file for " + trimmed(grv.run_programs.treor_command);
    items.push_back(item);
    // Only the "9.7" popup gets children here: since the rows that follow it in the table start a
    // new top-level popup ("10"), the user items must be inserted at this point to nest under it.
    if (std::string_view(row.position) != "9.7") continue;
    // Every user-program item exists, with a blank caption where the settings name no program.
    for (int i = 1; i <= kUserPrograms; ++i) {
      platform::MenuItem user;
      user.caption = trimmed(grv.user_prog_name[static_cast<std::size_t>(i)]);
      user.help = trimmed(grv.user_progr_help[static_cast<std::size_t>(i)]);
      user.id = kFirstUserProgramId + i - 1;
      user.level = 2;
      user.state = kEnabled;
      items.push_back(user);
    }
  }
}

// Each row of kToolbarTable becomes one toolbar item, numbered from 1 by its place in the table,
// with separators counted like buttons.
void define_toolbar_items(grv_def& grv) {
  std::vector<platform::ToolbarItem>& bar = grv.toolbar_items;
  bar.clear();
  platform::ToolBitmap standard;
  // One bitmap record of the kit's standard set serves every standard-image button; each button
  // picks its picture by the row's standard_image index.
  platform::SET_TOOL_BITMAP_ITEM(standard, platform::kStandardImageSet);
  int button = 0;
  for (const tool_row& row : kToolbarTable) {
    ++button;
    // The separator test must come first: a separator row also has standard_image 0 and a null
    // bitmap, so it would otherwise reach LOAD_BITMAP with no resource name.
    if (row.id == 0) {
      platform::SET_TOOLBAR_ITEM(bar, button, platform::ToolBitmap{}, 0, 0,
                                 platform::kToolSeparator, row.state, "");
    } else if (row.standard_image != 0) {
      platform::SET_TOOLBAR_ITEM(bar, button, standard, row.standard_image, row.id, 0, row.state,
                                 row.tooltip);
    } else {
      platform::ToolBitmap image;
      platform::SET_TOOL_BITMAP_ITEM(image, platform::LOAD_BITMAP(row.bitmap));
      // Only a row marked kBuilt (the refinement button) has a null tooltip; it gets the same text
      // as the menu help of id 98.
      const std::string tooltip = row.tooltip ? row.tooltip : refinement_help_text(grv);
      platform::SET_TOOLBAR_ITEM(bar, button, image, 0, row.id, 0, row.state, tooltip);
    }
    // The buttons follow their own states only (shown or hidden), not the greyed state of the
    // menu item of the same command: a command refuses for itself when nothing is loaded.
    bar.back().shares_menu_state = false;
  }
}

// The count is clamped to 0..kStatusItems before items are made from the 1-based status array: a
// negative count gives an empty bar, and a count above kStatusItems gives kStatusItems items,
// never reading past the array.
std::vector<platform::StatusItem> status_bar_items(const grv_def& grv, int count) {
  std::vector<platform::StatusItem> items;
  for (int k = 1; k <= std::clamp(count, 0, kStatusItems); ++k) {
    const status_item& s = grv.status_items.item[static_cast<std::size_t>(k)];
    platform::set_status_item(items, k, s.kind, s.width, s.text);
  }
  return items;
}

// Uses the count kept in the session's status record, so the bar shows exactly the items the
// session has defined.
std::vector<platform::StatusItem> status_bar_items(const grv_def& grv) {
  return status_bar_items(grv, grv.status_items.status_item_count);
}

// Writes three horizontally centred lines at heights 0.3, 0.5 and 0.7 in the main window's text
// colour on its screen background colour. The first two are italic bold, at sizes 40 and 20; the
// last is plain, at size 16.
void paint_title_page(grv_def& grv, platform::Paint paint) {
  const int text = grv.main_window.text_background_color;
  const int background = grv.main_window.screen_background_color;
  auto line = [&](const char* words, double y, double size, bool italic_bold) {
    platform::TextOptions options;
    options.background = background;
    options.font = platform::create_font("Times Roman", size, italic_bold, italic_bold);
    options.centred = true;
    platform::WRITE_TEXT(paint, words, std::nullopt, y, text, options);
  };
  line("Graventa,", 0.3, 40, true);
  line("a new tool for powder diffraction", 0.5, 20, true);
  line("(beta version / QMR - May 99)", 0.7, 16, false);
}

}  // namespace plotter::shell
