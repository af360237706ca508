// The records of the main window: its ten menus with every item, the 34 toolbar buttons and the
// six status-bar items, as the window kit receives them when the main window is created, and the
// title page that the window shows until the first plot.
#pragma once

#include <string>
#include <vector>

#include "platform/kit.h"
#include "plotter/shell/grv_def.h"

namespace plotter::shell {

inline constexpr const char* kMainWindowTitle = "Graventa (powder diffraction suite)";
inline constexpr const char* kProgramIcon = "graventa_icon";
// The menu state of a menu of the menu bar or of a submenu (the kit builds the tree from levels).
inline constexpr int kMenuPopup = 16;

// Fills grv.menu_items with the ten menus, their items and the items of the five submenus, in
// their states at creation. The help text of "Run &Veltrane", of the DICVOL and TREOR point
// savers and the ten user-program items are built from the settings.
void define_menu_items(grv_def& grv);

// Fills grv.toolbar_items with the 34 buttons (images of the kit's standard set or bitmaps loaded
// by name) in their states at creation.
void define_toolbar_items(grv_def& grv);

// The first status_item_count items of grv.status_items as the kit shows them.
std::vector<platform::StatusItem> status_bar_items(const grv_def& grv);
// The first `count` items (1 to 6), whatever the count of the record.
std::vector<platform::StatusItem> status_bar_items(const grv_def& grv, int count);

// "Run " followed by the refinement program's command and " Rietveld program": the help text of
// "Run &Veltrane" and the tooltip of its button.
std::string refinement_help_text(const grv_def& grv);

// The main window's paint callback: the three centred lines of the title page in the title-page
// text colour on the screen background colour, drawn into the given drawing record.
void paint_title_page(grv_def& grv, platform::Paint paint);

}  // namespace plotter::shell
