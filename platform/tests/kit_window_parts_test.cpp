// The headless kit's toolbar, images, dialogs, status bar, scrolling text and text extents.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/fatal.h"
#include "platform/kit_backend.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/tests/kit_fixtures.h"
#include "platform/tool_images.h"

namespace {

// The images' XPM text read back: width and height from the header, and the colour of a pixel as
// R + 256 G + 65536 B, or -1 where the image is transparent.
struct XpmHeader {
  // The fields keep these defaults wherever the header holds fewer numbers, so chars stays 1
  // unless the image names another count of characters per pixel.
  int width = 0, height = 0, colours = 0, chars = 1;
};

// Only the first string of the XPM array is read; no field is checked, so a header that fails to
// parse gives a 0 by 0 image with no colours.
XpmHeader xpm_header(const platform::ToolImage& image) {
  XpmHeader h;
  std::sscanf(image.xpm[0], "%d %d %d %d", &h.width, &h.height, &h.colours, &h.chars);
  return h;
}

std::pair<int, int> image_size(const platform::ToolImage& image) {
  const XpmHeader h = xpm_header(image);
  return {h.width, h.height};
}

// The pixel rows follow the header line and one line per colour, so row y is string 1 + colours +
// y. Only one character per pixel is handled; any other count, or a point outside the image, gives
// -1. The first colour line starting with the pixel's key decides. A value that is not #RRGGBB
// (such as None) fails the sscanf and counts as transparent. For #0040c0 the result is 0 + 256 *
// 64 + 65536 * 192 = 12599296.
int image_pixel(const platform::ToolImage& image, int x, int y) {
  const XpmHeader h = xpm_header(image);
  if (x < 0 || y < 0 || x >= h.width || y >= h.height || h.chars != 1) return -1;
  const char key = image.xpm[1 + h.colours + y][x];
  for (int i = 0; i < h.colours; ++i) {
    const char* entry = image.xpm[1 + i];
    if (entry[0] != key) continue;
    const char* value = std::strstr(entry + 1, " c ");
    unsigned r = 0, g = 0, b = 0;
    if (!value || std::sscanf(value + 3, "#%2x%2x%2x", &r, &g, &b) != 3) return -1;
    return int(r + 256 * g + 65536 * b);
  }
  return -1;
}

// Every test starts on a fresh headless backend with the scroll echo off, so nothing reaches
// standard output unless a test turns the echo on.
class KitParts : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
  }
};

// ---- Toolbar and images

TEST_F(KitParts, ToolbarButtonsShowTheirStatesAtOnceAndFollowTheirMenuItems) {
  // The standard set holds 15 images, while a bitmap loaded by name holds 1. Loaded bitmaps get
  // ids above 1000, and loading the same name again gives the same id back.
  platform::ToolBitmap standard, arrow;
  platform::SET_TOOL_BITMAP_ITEM(standard, platform::kStandardImageSet);
  EXPECT_EQ(standard.images, 15);
  const int loaded = platform::LOAD_BITMAP("left_arrow");
  EXPECT_GT(loaded, 1000);
  EXPECT_EQ(platform::LOAD_BITMAP("left_arrow"), loaded);
  EXPECT_EQ(platform::bitmap_name(loaded), "left_arrow");
  platform::SET_TOOL_BITMAP_ITEM(arrow, loaded);
  EXPECT_EQ(arrow.images, 1);

  std::vector<platform::ToolbarItem> bar;
  // The fourth value (11, 202, 113, 112) is the command id that ties a button to the menu item of
  // that id, as the greyed Print button below shows.
  platform::SET_TOOLBAR_ITEM(bar, 1, standard, 8, 11, 0, platform::kToolEnabled, "Open a file");
  platform::SET_TOOLBAR_ITEM(bar, 2, standard, 0, 0, platform::kToolSeparator, platform::kToolEnabled, "");
  platform::SET_TOOLBAR_ITEM(bar, 3, arrow, 0, 202, 0, platform::kToolHidden, "Move the patterns to the left");
  platform::SET_TOOLBAR_ITEM(bar, 4, standard, 15, 113, 0, platform::kToolEnabled, "Print");
  platform::SET_TOOLBAR_ITEM(bar, 5, standard, 9, 112, 0, platform::kToolEnabled, "Save settings");
  // Button ids count from 1, so bar[4] is button 5, Save settings; its greyed menu item 112 must
  // not disable it.
  bar[4].shares_menu_state = false;
  platform::WindowOptions o;
  o.title = "Graventa";
  o.toolbar = bar;
  // Menu items 113 and 112 are greyed; item 11 is enabled and has the same id as button 1's
  // command.
  o.menu = {{"&File", "", "", 0, 0, 0},
            {"&Open data file", "", "", 11, 1, platform::kMenuEnabled},
            {"&Print", "", "", 113, 1, platform::kMenuGreyed},
            {"&Save settings", "", "", 112, 1, platform::kMenuGreyed}};
  const platform::Window w = platform::create_window(o);

  // Each call reads the button afresh, so the checks see the state right after each update.
  auto view = [&](int button) { return platform::toolbar_button(w, button); };
  EXPECT_TRUE(view(1).shown && view(1).enabled);
  EXPECT_EQ(view(1).image, "standard 8");
  EXPECT_EQ(view(1).tooltip, "Open a file");
  EXPECT_TRUE(view(2).separator && view(2).shown);
  EXPECT_FALSE(view(3).shown);
  EXPECT_EQ(view(3).image, "left_arrow");
  EXPECT_TRUE(view(4).shown);
  EXPECT_FALSE(view(4).enabled) << "greyed with its menu item";
  EXPECT_TRUE(view(5).enabled) << "this button does not share its menu item's state";

  // Setting kToolEnabled on a hidden button both shows and enables it.
  platform::UPDATE_TOOLBAR_ITEM(w, 3, platform::kToolEnabled);
  EXPECT_EQ(platform::toolbar_item_state(w, 3), platform::kToolEnabled);
  EXPECT_TRUE(view(3).shown && view(3).enabled);
  // Enabling menu item 113 carries over to button 4, which shares its menu item's state.
  platform::update_menu_item(w, 113, platform::kMenuEnabled);
  EXPECT_TRUE(view(4).enabled);
  // A state of 0 disables the button but keeps it shown; only kToolHidden removes it from view.
  platform::UPDATE_TOOLBAR_ITEM(w, 1, 0);
  EXPECT_TRUE(view(1).shown);
  EXPECT_FALSE(view(1).enabled);
  platform::UPDATE_TOOLBAR_ITEM(w, 2, platform::kToolHidden);
  EXPECT_FALSE(view(2).shown);
  // There are only five buttons. An update to an unknown id does nothing, and asking for that id's
  // state reports it as hidden.
  platform::UPDATE_TOOLBAR_ITEM(w, 6, platform::kToolEnabled);  // no such button: passed over
  EXPECT_EQ(platform::toolbar_item_state(w, 6), platform::kToolHidden);
}

TEST_F(KitParts, ThePlottingProgramsImagesAreShipped) {
  const char* names[] = {"frame_increase", "frame_decrease", "left_stop", "left_arrow", "right_arrow",
                         "right_stop", "right_left", "left_right", "xmin_xmax", "bas_haut", "haut_bas",
                         "ymin_ymax", "up_arrow", "down_arrow", "profile_fit", "edit_pcr", "veltrane",
                         "dicvol", "hkl_moins", "hkl_plus", "PRF_moins", "PRF_plus"};
  for (const char* name : names) {
    const platform::ToolImage* image = platform::find_program_image(name);
    ASSERT_NE(image, nullptr) << name;
    EXPECT_EQ(image_size(*image), std::make_pair(16, 16)) << name;
    // Counting the drawn pixels checks each image both ways: more than 15 means it is not blank,
    // fewer than 256 means part of its 16 by 16 square is transparent.
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) drawn += image_pixel(*image, x, y) >= 0;
    EXPECT_GT(drawn, 15) << name;
    EXPECT_LT(drawn, 256) << name << " has a transparent background";
  }
  // The lookup ignores case, so "prf_PLUS" finds "PRF_plus".
  EXPECT_NE(platform::find_program_image("prf_PLUS"), nullptr) << "names are matched without regard to case";
  EXPECT_EQ(platform::find_program_image("no_such_image"), nullptr);
  // An unknown name gives 0, which lies below the ids above 1000 that loaded bitmaps get.
  EXPECT_EQ(platform::LOAD_BITMAP("no_such_image"), 0);
  const platform::ToolImage* icon = platform::find_program_image("graventa_icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(image_size(*icon), std::make_pair(32, 32));

  // The left arrow points left: blue at its tip on the left, nothing right of its base.
  const platform::ToolImage& left = *platform::find_program_image("left_arrow");
  // Row 8 is the arrow's middle: column 3 is blue at the tip, and column 14, right of the base, is
  // transparent, as is the corner.
  EXPECT_EQ(image_pixel(left, 3, 8), platform::rgb(0, 0x40, 0xc0));
  EXPECT_EQ(image_pixel(left, 14, 8), -1);
  EXPECT_EQ(image_pixel(left, 0, 0), -1);

  // The standard set is reached by index; the names below pin the indices that toolbars use, such
  // as 8 for save.
  ASSERT_EQ(platform::standard_images().size(), 15u);
  for (const platform::ToolImage& image : platform::standard_images())
    EXPECT_EQ(image_size(image), std::make_pair(16, 16)) << image.name;
  EXPECT_STREQ(platform::standard_images()[7].name, "open");
  EXPECT_STREQ(platform::standard_images()[8].name, "save");
  EXPECT_STREQ(platform::standard_images()[9].name, "print preview");
  EXPECT_STREQ(platform::standard_images()[12].name, "find");
  EXPECT_STREQ(platform::standard_images()[14].name, "print");
}

// ---- Dialogs

TEST_F(KitParts, RadioButtonsOfSeveralGroupsKeepOneChoicePerGroup) {
  // In the script, item numbers count from 1. Checking 2, 4, 5 and 7 must leave exactly one chosen
  // button in each group, clearing the others of its group.
  platform::Dialog d = kit_fixtures::three_radio_groups();
  platform::queue_script_line("dialog \"Cobrante\" ok check 2=1 check 4=1 check 5=1 check 7=1");
  EXPECT_EQ(platform::DIALOG_BOX(d, "Input parameters for Cobrante"), platform::kAnswerOk);
  EXPECT_EQ(kit_fixtures::radio_states(d), kit_fixtures::kChosenRadioStates);

  // Radio buttons given no group form one group.
  platform::Dialog one;
  // Neither radio button is given a group, so checking item 2 clears item 1. one[0] is item 1,
  // because the vector counts from 0.
  platform::SET_DIALOG_ITEM(one, 1, platform::kItemRadio, "Lanscape", "", 1);
  platform::SET_DIALOG_ITEM(one, 2, platform::kItemRadio, "Portrait (Half)", "", 0);
  platform::SET_DIALOG_ITEM(one, 3, platform::kItemOk, "");
  platform::queue_script_line("dialog \"Orientation\" ok check 2=1");
  // The blanks around the title are trimmed before the answer's "Orientation" is matched.
  platform::DIALOG_BOX(one, "      Orientation       ");
  EXPECT_EQ(one[0].state, 0);
  EXPECT_EQ(one[1].state, 1);
}

// A fixed four units per character keeps the layout's numbers independent of any font.
double four_units_a_character(const std::string& text) { return 4.0 * double(text.size()); }

TEST_F(KitParts, PlacedItemsLayOutInColumnsAndButtonsWithoutAPlaceGoBelowThem) {
  // The file-selection dialog: 25 check boxes in columns of 20, then OK and Cancel.
  const platform::Dialog d = kit_fixtures::files_in_columns(25);
  // The dialog is 200 units wide, and a height of 0 lets the layout choose one.
  const platform::DialogLayout layout = platform::layout_dialog(d, 200, 0, four_units_a_character);
  // Twenty boxes fill a column from y = 10 down to y = 200, which is 10 + 19 * 10. Box 20 starts a
  // second column at x = 110 and y = 10, and box 24, the fifth in it, stands at 10 + 4 * 10 = 50.
  EXPECT_EQ(layout.items[0].x, 10);
  EXPECT_EQ(layout.items[19].x, 10);
  EXPECT_EQ(layout.items[19].y, 200);
  EXPECT_EQ(layout.items[20].x, 110);  // the second column starts at the top again
  EXPECT_EQ(layout.items[20].y, 10);
  EXPECT_EQ(layout.items[24].y, 50);
  // Items 25 and 26 are OK and Cancel. They have no places, so they go in one row below the lowest
  // box, Cancel to the right of OK.
  const platform::ItemBox& ok = layout.items[25];
  const platform::ItemBox& cancel = layout.items[26];
  EXPECT_GT(ok.y, 200 + layout.items[19].height) << "below the lowest item";
  EXPECT_EQ(cancel.y, ok.y);
  EXPECT_GT(cancel.x, ok.x + ok.width);
  EXPECT_GE(layout.width, 210);
  EXPECT_GE(layout.height, ok.y + ok.height);

  // The format-10 question: items at given places in a dialog of a given size.
  platform::Dialog q;
  // Designated initializers give only the coordinates named; OK and Cancel get a y but no x, and
  // the check below expects Cancel to take OK's x.
  platform::SET_DIALOG_ITEM(q, 1, platform::kItemRadio, "normalised data", "", 1, {.x = 30, .y = 10});
  platform::SET_DIALOG_ITEM(q, 2, platform::kItemRadio, "raw un-normalised data", "", 0, {.x = 30, .y = 20});
  platform::SET_DIALOG_ITEM(q, 3, platform::kItemOk, "", "", 0, {.y = 55});
  platform::SET_DIALOG_ITEM(q, 4, platform::kItemCancel, "", "", 0, {.y = 70});
  // A size of 150 by 90 is asked: the width is kept, while the height may grow to hold the items.
  const platform::DialogLayout placed = platform::layout_dialog(q, 150, 90, four_units_a_character);
  EXPECT_EQ(placed.items[1].y, 20);
  EXPECT_EQ(placed.items[2].y, 55);
  EXPECT_EQ(placed.items[3].y, 70);
  EXPECT_EQ(placed.items[3].x, placed.items[2].x);
  EXPECT_EQ(placed.width, 150);
  EXPECT_GE(placed.height, 90) << "at least the size asked, grown to hold the items";
}

TEST_F(KitParts, ItemsWithoutPlacesStandOneBelowTheOtherWithTheButtonsInARow) {
  platform::Dialog d;
  platform::SET_DIALOG_ITEM(d, 1, platform::kItemLabel, "Xmin: ");
  platform::SET_DIALOG_ITEM(d, 2, platform::kItemEdit, "", "10");
  // The label's explicit width of 150 is kept, and it widens the dialog to at least 150.
  platform::SET_DIALOG_ITEM(d, 3, platform::kItemLabel, "Number of X graduations: ", "", 0, {.width = 150});
  platform::SET_DIALOG_ITEM(d, 4, platform::kItemEdit, "", "0");
  platform::SET_DIALOG_ITEM(d, 5, platform::kItemOk, "");
  platform::SET_DIALOG_ITEM(d, 6, platform::kItemCancel, "");
  const platform::DialogLayout layout = platform::layout_dialog(d, 100, 0, four_units_a_character);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(layout.items[std::size_t(i)].x, layout.items[0].x);
    EXPECT_GT(layout.items[std::size_t(i)].y, layout.items[std::size_t(i - 1)].y);
  }
  EXPECT_EQ(layout.items[2].width, 150);
  // Edit fields take the dialog's width, so both are equal whatever their texts.
  EXPECT_EQ(layout.items[1].width, layout.items[3].width) << "edit fields take the dialog's width";
  EXPECT_GE(layout.width, 150);
  // OK and Cancel share one row below the last field, with Cancel to the right of OK.
  EXPECT_EQ(layout.items[4].y, layout.items[5].y);
  EXPECT_GT(layout.items[4].y, layout.items[3].y + layout.items[3].height);
  EXPECT_GT(layout.items[5].x, layout.items[4].x);
}

// ---- Status bar

TEST_F(KitParts, StatusItemsAreFractionsOfTheBarAndClockItemsShowTheTimeNow) {
  const std::vector<platform::StatusItem> items = kit_fixtures::six_status_items(" ", " ");
  platform::WindowOptions o;
  o.title = "Graventa";
  o.status_bar = items;
  const platform::Window w = platform::create_window(o);
  // The clock is read before and after the status texts, so a minute that turns between the reads
  // cannot fail the test.
  const platform::DateTime before = platform::now();
  const std::string date = platform::status_text(w, 1);
  const std::string time = platform::status_text(w, 2);
  const platform::DateTime after = platform::now();
  auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  // The date is MM-DD-YYYY with zero-padded month and day, and the time has an unpadded hour and a
  // padded minute. For example, 7 March 2024 at 9:05 gives "03-07-2024 9:05".
  auto text_of = [&](const platform::DateTime& t) {  // MM-DD-YYYY and H:MM
    return two(t.month) + "-" + two(t.day) + "-" + std::to_string(t.year) + " " +
           std::to_string(t.hour) + ":" + two(t.minute);
  };
  const std::string shown = date + " " + time;
  EXPECT_TRUE(shown == text_of(before) || shown == text_of(after)) << shown;
  // Items 3 and 4 show the lock keys, which the headless backend leaves empty. Widths are
  // fractions of the bar, so 0.25 is a quarter of it.
  EXPECT_EQ(platform::status_text(w, 3), "") << "headless, the lock keys are not known";
  EXPECT_EQ(platform::status_text(w, 4), "");
  EXPECT_DOUBLE_EQ(platform::status_items(w)[4].width, 0.25);

  // The mouse prompt replaces the bar by three items.
  const std::vector<platform::StatusItem> prompt = kit_fixtures::mouse_prompt_items();
  // Replacing the bar swaps in the prompt's three items. Later updates name an item by its number
  // from 1, and a number past the end reads as "".
  platform::update_status_bar(w, prompt);
  ASSERT_EQ(platform::status_items(w).size(), 3u);
  platform::update_status_bar(w, 2, "X =     12.50000");
  EXPECT_EQ(platform::status_text(w, 2), "X =     12.50000");
  EXPECT_EQ(platform::status_text(w, 1), "Mouse: Left : select point / Right: exit");
  EXPECT_EQ(platform::status_text(w, 7), "");
}

// An X keyboard's indicators: Caps Lock is indicator 0 and Num Lock 1 on the usual keymaps,
// Scroll Lock 2; other keymaps put them elsewhere, and some keyboards lack one.
TEST(LockKeys, IndicatorMasksDecodeByTheIndicesOfNumLockAndCapsLock) {
  // A lock key is on when the mask's bit at its indicator index is set. An index below 0 or above
  // 31 is off, so -1, 32 and 40 give false even for a full mask. For 0b100 with Num Lock at index
  // 2, bit 2 is set, so Num Lock is on, while Caps Lock at index 5 is off.
  const struct {
    unsigned mask;
    int num_lock, caps_lock;
    bool num_on, caps_on;
  } cases[] = {
      {0b000, 1, 0, false, false},         {0b010, 1, 0, true, false},
      {0b001, 1, 0, false, true},          {0b011, 1, 0, true, true},
      {0b100, 1, 0, false, false},         // Scroll Lock alone
      {0b100, 2, 5, true, false},          // another keymap's order
      {0xFFFFFFFFU, -1, -1, false, false}, // no such indicators
      {0xFFFFFFFFU, 32, 40, false, false}, // past the mask
      {0x80000000U, 31, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " num " << c.num_lock << " caps " << c.caps_lock);
    const platform::LockKeys keys = platform::lock_keys_from_indicators(c.mask, c.num_lock, c.caps_lock);
    EXPECT_EQ(keys.num_lock, c.num_on);
    EXPECT_EQ(keys.caps_lock, c.caps_on);
  }
}

// ---- Scrolling text

TEST_F(KitParts, TextFileWindowsShowTheFileAndRememberTheirScrollPosition) {
  platform::testing::ScratchFolder scratch;
  {
    std::ofstream out("guide.ins");
    for (int i = 1; i <= 100; ++i) out << "line " << i << "\r\n";
  }
  platform::WindowOptions o;
  o.title = "Graventa.ins: guide.ins";
  o.file = "guide.ins";
  o.font = platform::create_font("courier new", 8);
  const platform::Window w = platform::create_window(o);
  ASSERT_EQ(platform::scroll_lines(w).size(), 100u);
  EXPECT_EQ(platform::scroll_lines(w)[41], "line 42");
  EXPECT_EQ(platform::scroll_position(w), std::make_pair(1, 1));
  platform::SET_SCROLL_POSITION(w, 42, 3);
  EXPECT_EQ(platform::scroll_position(w), std::make_pair(42, 3));
  platform::SET_SCROLL_POSITION(w, 0, 0);
  EXPECT_EQ(platform::scroll_position(w), std::make_pair(1, 1));
  // A scrolling text window of a file, as the programs open one.
  auto file_window = [](const std::string& title, const std::string& path) {
    platform::WindowOptions options;
    options.title = title;
    options.scroll_text = true;
    options.file = path;
    return platform::create_window(options);
  };
  // A file that cannot be opened gives an empty window rather than a failure.
  EXPECT_TRUE(platform::scroll_lines(file_window("none", "missing.ins")).empty());

  // In the terminal the file is shown on standard output under the window's title.
  {
    std::ofstream out("news.new");
    out << "What's new\n- first\n";
  }
  // With the echo on, the headless window prints its title in brackets, then the file's lines as
  // read.
  platform::set_scroll_echo(true);
  ::testing::internal::CaptureStdout();
  file_window("Graventa.new: news.new", "news.new");
  const std::string shown = ::testing::internal::GetCapturedStdout();
  platform::set_scroll_echo(false);
  EXPECT_EQ(shown, "[Graventa.new: news.new]\nWhat's new\n- first\n");
}

// ---- Text extents

TEST_F(KitParts, TextExtentsFollowTheRealFont) {
#ifndef SUITE_HAVE_FREETYPE  // texts measured with the fixed-pitch estimate
  // Without FreeType, texts are measured with a fixed-pitch estimate, so the proportional checks
  // below cannot hold and the test is skipped.
  GTEST_SKIP() << "built without FreeType and fontconfig";
#endif
  const platform::ResolvedFont serif = platform::resolve_font("Times Roman", true, false);
  ASSERT_TRUE(serif.found);
  EXPECT_NE(serif.family.find("Serif"), std::string::npos) << serif.family;
  EXPECT_EQ(platform::generic_family("courier new"), "monospace");
  EXPECT_EQ(platform::generic_family("Times new Roman"), "serif");
  EXPECT_EQ(platform::generic_family("Arial"), "sans-serif");

  platform::WindowOptions o;
  o.title = "Plot";
  o.width = 0.5;
  o.height = 0.5;
  const platform::Window w = platform::create_window(o);
  const platform::Paint p = platform::START_AUTOPAINT(w);
  platform::NEW_FONT(p, platform::create_font("Times new Roman", 14, false, true));
  // The extents are fractions of the window. Here the window is 640 by 512 pixels, as the
  // divisions by 640 and 512 below assume.
  const auto wide = platform::GET_TEXT_EXTENT(p, "MMMM");
  const auto narrow = platform::GET_TEXT_EXTENT(p, "iiii");
  EXPECT_GT(wide.first, 2 * narrow.first) << "a proportional font, not a fixed pitch";
  EXPECT_DOUBLE_EQ(wide.second, narrow.second);
  // A 14-point font at 96 dots per inch has an em of about 18.67 pixels, and the line height must
  // fall between 1 and 1.35 of it.
  const double em = 14 * 96.0 / 72;  // pixels
  EXPECT_GT(wide.second * 512, 1.0 * em);
  EXPECT_LT(wide.second * 512, 1.35 * em);
  // measure_text gives pixels; divided by the window's 640 pixels, the result must equal the
  // extent's width.
  const platform::TextSize measured = platform::measure_text(platform::create_font("Times new Roman", 14, false, true), "MMMM");
  EXPECT_NEAR(wide.first, measured.width / 640, 1e-12) << "a fraction of the window's width";

  const platform::Font regular = platform::create_font("Times new Roman", 14);
  const platform::Font bold = platform::create_font("Times new Roman", 14, false, true);
  const platform::Font large = platform::create_font("Times new Roman", 28);
  const std::string text = "Graventa, a new tool for powder diffraction";
  EXPECT_GT(platform::measure_text(bold, text).width, platform::measure_text(regular, text).width);
  // Doubling the size doubles the width within 1e-9, so widths scale linearly with size.
  EXPECT_NEAR(platform::measure_text(large, text).width, 2 * platform::measure_text(regular, text).width, 1e-9);
  // The Windows Western code page and UTF-8 give the same characters.
  EXPECT_EQ(platform::measure_text(regular, "d (\xC5)").width, platform::measure_text(regular, "d (\u00C5)").width);
  EXPECT_EQ(platform::decode_text("2\xB0"), std::u32string(U"2\u00B0"));
  EXPECT_EQ(platform::decode_text("\u03B8\u00B0"), std::u32string(U"\u03B8\u00B0"));
}

}  // namespace
