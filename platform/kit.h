// The window kit: windows with scrolling text, modal dialogs and message boxes, file dialogs,
// menus, toolbar and status bar, recorded drawing in fractions of a window, mouse capture,
// timers, printing and the event loop. One interface; the backend (headless or windowed) decides
// how it is shown.
//
// Backends. The windowed backend (Qt 6 Widgets) is used when the kit was built with it, a display
// is available (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) and KIT_HEADLESS is not set; the
// headless backend otherwise. The headless backend writes scrolling text (and the texts of each
// shown window's finished drawing) to standard output, records drawing as display lists, answers
// questions from a script (see the end of this file) and runs the event loop from the same script.
//
// One thing at a time. The program runs on one thread. A command (menu item, toolbar button or
// timer), a mouse event and a close request each run to their end before the next one starts:
// whatever arrives meanwhile (a click on a menu while a dialog of the command is open, a timer
// that expires while the command computes) waits and runs afterwards, in the order it came; a
// pointer movement that arrives meanwhile is dropped. While one runs the windowed backend keeps
// the windows painted but delivers no user input to them; during a command it shows the wait
// cursor (except over the command's own dialogs and message boxes).
//
// Coordinates of drawing and of the mouse are fractions of a window's client area: x from 0
// (left) to 1 (right), y from 0 (top) to 1 (bottom). Texts are UTF-8; a text whose bytes are not
// valid UTF-8 is read in the Windows Western code page (0xB0 the degree sign, 0xC5 "Å").
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/font_metrics.h"

namespace platform {

using Window = int;   // window handle; 0 is no window
using Paint = int;    // drawing record handle: the handle of the window (or printer page) drawn on

// Colours are R + 256 G + 65536 B, each 0 to 255.
constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
constexpr int kBlack = 0;
constexpr int kWhite = rgb(255, 255, 255);
constexpr int kRed = rgb(255, 0, 0);
constexpr int kGreen = rgb(0, 128, 0);
constexpr int kBlue = rgb(0, 0, 255);

// System cursors (load_cursor) and mouse event kinds, which are also the bits of a capture mask.
constexpr int kCursorArrow = 32512;
constexpr int kCursorCross = 32515;
constexpr int kMouseLeftClick = 512;
constexpr int kMouseRightClick = 2048;
constexpr int kMouseMove = 4096;
constexpr int kMouseLeftBox = 32768;  // the end of a box dragged with the left button

// Message box styles and answers.
constexpr int kStyleOk = 0;
constexpr int kStyleYesNo = 36;       // question with Yes and No
constexpr int kStyleExclamation = 48;
// Added to a question's style: No is its default button, the one that Enter presses (Yes
// otherwise), for a question whose Yes gives up something of the user's.
constexpr int kStyleDefaultNo = 256;
constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 2;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

// The command id of the menu item that ends the program ("E&xit"): a command handler that answers
// 0 to it hands it back to the kit, which then asks the window to close (its close callback).
constexpr int kCommandExit = 257;

// ---- Records the program fills and hands to the kit

// Dialog item kinds. Button kinds are the number DIALOG_BOX returns when that button closes it.
enum ItemKind : int {
  kItemOk = 1,
  kItemCancel = 2,
  kItemYes = 6,
  kItemNo = 7,
  kItemButton = 10,   // custom button; returns the item's `id`
  kItemLabel = 20,    // a static text
  kItemEdit = 21,     // edit field (its text taken whole)
  kItemCheck = 22,    // check box
  kItemRadio = 23,    // radio button of the item's `group`
  kItemList = 24,     // list box of `choices`
  kItemCombo = 25,    // drop-down list of `choices`
};

// Where an item stands in its dialog and which radio group it belongs to. Positions and sizes are
// in dialog units (a quarter of the dialog font's mean character width across, an eighth of its
// line height down); a negative value is not given. See DIALOG_BOX for the layout.
struct ItemLayout {
  double x = -1, y = -1, width = -1, height = -1;
  int group = 0;  // radio buttons of one group exclude each other; groups are independent
};

struct DialogItem {
  int kind = kItemLabel;
  std::string caption;              // label text, check box or radio button text, button caption
  std::string text;                 // edit field text (in and out)
  int state = 0;                    // check box or radio button: 1 checked, 0 not (in and out)
  std::vector<std::string> choices; // list and combo boxes
  int selected = 0;                 // chosen entry of a list or combo box, 1-based; 0 none (in and out)
  int id = 0;                       // what a custom button returns
  double x = -1, y = -1, width = -1, height = -1;  // as ItemLayout
  int group = 0;                                    // as ItemLayout
  bool operator==(const DialogItem&) const = default;
};
using Dialog = std::vector<DialogItem>;

// Font (face, size in points, italic, bold, rotation in degrees) is in platform/font_metrics.h.

// Status-bar items. Kinds: 1 Num Lock ("NUM" while it is on), 2 Caps Lock ("CAPS" while it is
// on), 4 the time (H:MM), 7 the date (MM-DD-YYYY), 12 plain text; the kit keeps the lock, time
// and date items current. Where the platform cannot tell the lock keys (headless, and Qt on other
// platforms than X11, as its offscreen one) the lock items show nothing.
constexpr int kStatusNumLock = 1;
constexpr int kStatusCapsLock = 2;
constexpr int kStatusTime = 4;
constexpr int kStatusDate = 7;
constexpr int kStatusText = 12;
struct StatusItem {
  int kind = kStatusText;
  double width = 0;   // fraction of the bar's width (0.15); items share what is left when 0
  std::string text;   // the text of a plain-text item
};

// Menu entries, in order; `level` makes the tree: 0 a menu of the menu bar, 1 its entries, 2 the
// entries of a submenu at level 1 (an entry of level 1 with id 0 that is not a separator), and so
// on. States are bits: greyed 1, checked 8; a separator is an entry of state 2048.
constexpr int kMenuEnabled = 0;
constexpr int kMenuGreyed = 1;
constexpr int kMenuChecked = 8;
constexpr int kMenuSeparator = 2048;
struct MenuItem {
  std::string caption;  // "&" marks the access key
  std::string help;     // shown in the status bar while the entry is highlighted
  std::string key;      // keyboard shortcut such as "Ctrl+O", or empty
  int id = 0;           // command id; 0 for a menu, a submenu or a separator
  int level = 0;
  int state = kMenuEnabled;
};

// Toolbar. A button's image comes from a bitmap record: the kit's standard image set or one image
// loaded by LOAD_BITMAP. Button states are bits: 4 enabled, 8 hidden; 4 is shown and usable, 0
// shown and greyed, 8 or 12 hidden.
constexpr int kStandardImageSet = 0;  // the standard set: 15 images, see SET_TOOLBAR_ITEM
constexpr int kToolEnabled = 4;
constexpr int kToolHidden = 8;
constexpr int kToolSeparator = 1;     // the style of a separator
struct ToolBitmap {
  int bitmap = kStandardImageSet;  // kStandardImageSet or a handle from LOAD_BITMAP
  int images = 15;                 // number of images in it
};
struct ToolbarItem {
  ToolBitmap bitmap;
  int image = 0;                 // 1-based position in the standard set; not used for a loaded bitmap
  int id = 0;                    // command id sent when pressed
  int style = 0;                 // kToolSeparator for a separator
  int state = kToolEnabled;
  std::string help;              // tooltip
  bool shares_menu_state = true; // greyed while the menu item of the same command id is greyed
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct MouseEvent {
  int kind = kMouseLeftClick;  // kMouseLeftClick, kMouseRightClick, kMouseMove or kMouseLeftBox
  double x = 0, y = 0;         // where the button went down (a move: where the pointer is), in
                               // fractions; for a box its top-left corner
  double x2 = 0, y2 = 0;       // a box's bottom-right corner (x2 >= x, y2 >= y); else x and y
  int x_pixel = 0, y_pixel = 0;  // the point (x, y) in pixels of the client area
  Rect box;                    // a box in pixels, corners ascending; else the point, zero size
};

using PaintCallback = std::function<void(Window)>;
using CloseCallback = std::function<int(Window)>;  // 1 lets the window close, 0 keeps it open
using MouseHandler = std::function<void(Window, const MouseEvent&)>;
// Answers 1 when it handled the command, 0 to hand it back to the kit (see kCommandExit).
using CommandHandler = std::function<int(int id, Window)>;

struct WindowOptions {
  std::string title;         // shown without the blanks around it; none: the program's name
  double x = 0.1, y = 0.1, width = 0.8, height = 0.8;  // fractions of the screen
  bool scroll_text = false;  // a scrolling text window (scroll bars across and down as needed)
  std::string file;          // a scrolling text window that shows this text file
  // The lines of `file` when the program has them at hand (it has just written them): shown
  // without reading the file back, which would wait for ever on a FIFO that a program has read.
  std::optional<std::vector<std::string>> file_lines;
  Font font;                 // font of the scrolling text
  std::string icon;          // name of a program image (load_icon); unknown names are ignored
  int cursor = kCursorArrow;
  int brush = kWhite;        // background colour
  bool shown = true;
  std::vector<MenuItem> menu;
  std::vector<ToolbarItem> toolbar;
  std::vector<StatusItem> status_bar;
  PaintCallback paint;       // called by redraw_window
  CloseCallback close;       // asked when the user closes the window; none: it just closes
  CommandHandler commands;   // menu, toolbar and timer commands of this window
};

// One recorded drawing call, coordinates in fractions of the client area.
struct DrawCommand {
  enum Op { kPen, kBrush, kFont, kText, kLine, kCircle, kRectangle, kPolygon } op;
  std::vector<double> values;  // kPen: colour, style, width; kBrush: colour;
                               // kFont: size, italic, bold, rotation; kText: x, y, colour,
                               // background, rotation, centred; kLine: x1, y1, x2, y2;
                               // kCircle: cx, cy, r; kRectangle: l, t, r, b; kPolygon: x, y ...
  std::string text;            // text, or the font face
  bool operator==(const DrawCommand&) const = default;
};
using DisplayList = std::vector<DrawCommand>;

constexpr int kPenSolid = 0;
constexpr int kPenDashed = 1;
constexpr int kPenDotted = 2;

// ---- Windows

// Creates a window and shows it (unless `shown` is false); returns its handle. With `file` set the
// window is a scrolling text window showing that file's lines (`file_lines` when given; none when
// the file cannot be read).
// Headless: the file's lines go to standard output under the window's title in brackets.
Window create_window(const WindowOptions& options);
// True while the window exists (the user or the program has not closed it).
bool window_is_open(Window window);
// Closes the window without asking its close callback; nothing for a closed window.
void destroy_window(Window window);
// Brings the window to the front.
void activate_window(Window window);
// Calls the window's paint callback and repaints it.
void redraw_window(Window window);
// Draws the user's attention to the window (the windowed backend flashes its task-bar entry).
void flash_window(Window window);
// Changes the background colour, the cursor or the paint callback of a window.
struct WindowRedefinition {
  std::optional<int> brush;
  std::optional<int> cursor;
  std::optional<PaintCallback> paint;
};
void REDEFINE_WINDOW(Window window, const WindowRedefinition& change);
std::string window_title(Window window);
// The system cursor of that number (kCursorArrow, kCursorCross), for WindowOptions::cursor.
int load_cursor(int cursor);
// A program image by name, for WindowOptions::icon; returns the name.
std::string load_icon(const std::string& name);

// ---- Scrolling text

// Appends a text to the window's scrolling text; without end_line the next text continues the
// line. Headless: also written to standard output (set_scroll_echo).
void WRITE_SCROLL_LINE(Window window, const std::string& text, bool end_line = true);
// Waits for a line typed into the window and appends it to the text. The line is taken whole, up
// to kMaxLineLength characters as a line of a file; a longer one is refused with a line that
// names its length, and the window waits for the line again.
// Headless: answered by a script line `line <text>`, else read from standard input.
std::string READ_SCROLL_LINE(Window window);
// Scrolls the text so that `line` (1-based) is the first line shown and `column` (1-based) the
// first column. Headless: remembered (scroll_position).
void SET_SCROLL_POSITION(Window window, int line, int column = 1);
// The lines a scrolling text window keeps: like a real scrolling window it forgets its oldest
// written or typed lines beyond this many (at most twice this many are held at any time), so a
// long run's memory stays flat.
inline constexpr std::size_t kScrollHistoryLines = 20000;
// The lines of a scrolling text window (written, typed or read from its file), the latest
// kScrollHistoryLines of them at least.
const std::vector<std::string>& scroll_lines(Window window);
// The last position set by SET_SCROLL_POSITION: {line, column}; {1, 1} at first.
std::pair<int, int> scroll_position(Window window);

// ---- Dialogs and message boxes

// Sets item `index` (1-based) of the dialog, growing it as needed: its kind, caption, the text of
// an edit field, the state of a check box or radio button, and where it stands (see ItemLayout:
// position and size in dialog units, radio group).
void SET_DIALOG_ITEM(Dialog& dialog, int index, int kind, const std::string& caption,
                     const std::string& text = "", int state = 0, const ItemLayout& layout = {});
// Runs the dialog modally and returns the number of the button that closed it (the button's kind,
// or a custom button's id; closing the dialog otherwise answers as Cancel, 2). Afterwards edit
// fields hold the typed text, check boxes and radio buttons their state, lists the chosen entry.
// Layout: when no item has a position, the items stand one below the other in the order given and
// the buttons in one row below them; when any item has a position, every item stands where it
// says (an item without x at the left margin, 7; one without y below all items before it; buttons
// given no place at all in one row). Sizes not given come from the item's text. `width` and `height` (dialog units, 0 when not given) are the least size
// of the dialog. Headless: answered by a script line `dialog "<title>" ok ... [edit i=text]
// [check i=0|1] [select i=k]`; without one the dialog closes with Cancel (or No), items unchanged.
int DIALOG_BOX(Dialog& dialog, const std::string& title, Window owner = 0, int width = 0,
               int height = 0);
// Shows a message box; returns the button pressed (kAnswerOk, kAnswerYes, kAnswerNo).
// Headless: printed to standard output, answered by `message "<text>" ok|yes|no`; without an
// answer it is acknowledged (a Yes/No question answers No). A script's answer without a button
// is the box's default: ok, or no for a question of kStyleDefaultNo.
int message_box(const std::string& text, const std::string& title = "", int style = kStyleOk);
// Dialogs and message boxes are modal: while one is open, the program's windows take no input.
// A window given here is the exception, the help shown beside a dialog: it can be scrolled and
// read while the program's dialogs and message boxes are open. Nothing for a window that is not
// open.
void keep_usable_during_dialogs(Window window);
// True for an open window given to keep_usable_during_dialogs.
bool usable_during_dialogs(Window window);

struct FileFilter {
  std::string description;
  std::string pattern;  // "*.pcr" or "*.sat; *.pic;*.inp"
};
// Asks for an existing file; returns its full path, or nothing on Cancel. The chosen file's folder
// becomes the current folder. Headless: `open "<title>" <path>|cancel` (the file must exist; the
// path is the rest of the line, blanks included); without an answer it is cancelled.
std::optional<std::string> open_file_dialog(const std::string& title, const std::string& folder,
                                            const std::vector<FileFilter>& filters,
                                            const std::string& file_name = "");
// Asks for a file to write; as open_file_dialog, but the file need not exist and the dialog asks
// before an existing file is replaced when ask_before_overwrite. Headless: `save "<title>" <path>`
// (the rest of the line).
std::optional<std::string> save_file_dialog(const std::string& title, const std::string& folder,
                                            const std::string& file_name,
                                            const std::vector<FileFilter>& filters,
                                            bool ask_before_overwrite = true);
// Asks for a colour, the chooser open at `initial` (the colour the caller has now); returns the
// colour chosen, or a negative value when cancelled. Headless: `colour "<title>" <value>|ok|cancel`
// (ok, or no word, keeps `initial`, as OK does in the chooser); without an answer it is
// cancelled.
int choose_colour(int initial, const std::string& title = "");

// ---- Menus, toolbar, status bar

// Sets the state of the menu entry with this command id (kMenuGreyed, kMenuEnabled, kMenuChecked)
// and, when given, its caption; shown at once. Toolbar buttons of the same command id follow its
// greyed state (ToolbarItem::shares_menu_state).
void update_menu_item(Window window, int id, int state, const std::string& caption = "");
// The state of the menu entry with this command id (kMenuEnabled when there is none).
int menu_item_state(Window window, int id);

// Loads a program image by name (letter case ignored: "left_arrow", "PRF_plus", ...; the names
// are listed in platform/images/make_tool_images.py) and returns its handle, which is above 1000.
// A name the program does not ship is reported on standard error and gives 0 (a button with it
// shows its tooltip text).
int LOAD_BITMAP(const std::string& name);
// The name a bitmap handle was loaded by ("" for none).
std::string bitmap_name(int bitmap);
// Fills a bitmap record: kStandardImageSet (15 images) or a handle of LOAD_BITMAP (one image).
void SET_TOOL_BITMAP_ITEM(ToolBitmap& record, int bitmap);
// Sets button `index` (1-based) of a toolbar, growing it as needed. `image` is the 1-based
// position in the standard set: 1 cut, 2 copy, 3 paste, 4 undo, 5 redo, 6 delete, 7 new, 8 open,
// 9 save, 10 print preview, 11 properties, 12 help, 13 find, 14 replace, 15 print; for a loaded
// bitmap it is not used. `style` kToolSeparator makes a separator; `state` kToolEnabled or
// kToolHidden (or 0: shown and greyed).
void SET_TOOLBAR_ITEM(std::vector<ToolbarItem>& bar, int index, const ToolBitmap& bitmap, int image,
                      int id, int style, int state, const std::string& tooltip);
// Changes the state of toolbar button `button` (1-based, as given to SET_TOOLBAR_ITEM; separators
// count) of a window at once: kToolEnabled shown, kToolHidden hidden, 0 shown and greyed. A button
// the window's toolbar does not have (a window without a toolbar) is passed over.
void UPDATE_TOOLBAR_ITEM(Window window, int button, int state);
// The state of toolbar button `button` as last set (kToolHidden when there is no such button).
int toolbar_item_state(Window window, int button);
// What toolbar button `button` shows: whether it is shown and usable (its own state and the
// greyed state of its menu item), its image and its tooltip.
struct ToolbarButtonView {
  bool separator = false;
  bool shown = false;
  bool enabled = false;
  std::string image;    // "standard <n>" or the loaded bitmap's name ("" for none)
  std::string tooltip;
};
ToolbarButtonView toolbar_button(Window window, int button);

// Sets status-bar item `index` (1-based) of a list of items, growing it as needed.
void set_status_item(std::vector<StatusItem>& items, int index, int kind, double width,
                     const std::string& text);
// Replaces the whole status bar of a window (count, kinds, widths and texts) and shows it.
void update_status_bar(Window window, const std::vector<StatusItem>& items);
// Changes the text of one item (1-based) and shows it.
void update_status_bar(Window window, int item, const std::string& text);
// The text an item shows now: a plain text, the current time or date, "NUM" or "CAPS" while that
// lock key is on (nothing while it is off, or where the platform cannot tell).
std::string status_text(Window window, int item);
const std::vector<StatusItem>& status_items(Window window);

// ---- Drawing (recorded; the window repaints from the recording)

// Starts a new recording of the window; the previous picture stays until END_AUTOPAINT.
Paint START_AUTOPAINT(Window window);
// Continues the window's recording: what is drawn now is added to the picture.
void RESTART_AUTOPAINT(Window window);
// Ends the recording and repaints the window with it.
void END_AUTOPAINT(Paint paint);
// Pen of a colour, style (kPenSolid, kPenDashed, kPenDotted) and width: in pixels when 1 or more,
// a fraction of the window's width when between 0 and 1, 1 pixel when 0.
void NEW_PEN(Paint paint, int colour, int style = kPenSolid, double width = 0);
// Brush that fills circles, rectangles and polygons.
void NEW_BRUSH(Paint paint, int colour);
Font create_font(const std::string& face, double size, bool italic = false, bool bold = false,
                 double rotation = 0);
// Font of the texts that follow (and of GET_TEXT_EXTENT).
void NEW_FONT(Paint paint, const Font& font);
struct TextOptions {
  std::optional<int> background;
  std::optional<Font> font;
  double rotation = 0;
  bool centred = false;  // centred across the window when no x is given
};
// Writes a text with its top-left corner at (x, y). A centred text (no x) is recorded at the x
// that centres it now; the windowed backend centres it again at every repaint.
void WRITE_TEXT(Paint paint, const std::string& text, std::optional<double> x, double y,
                int colour = kBlack, const TextOptions& options = {});
// Line to (x, y) from the current point (or from `start`); an omitted coordinate keeps the
// current point's.
void DRAW_LINE(Paint paint, std::optional<double> x, std::optional<double> y,
               std::optional<std::pair<double, double>> start = std::nullopt);
// Circle around (cx, cy) of a radius in fractions of the window's width, filled with the brush.
void DRAW_CIRCLE(Paint paint, double cx, double cy, double radius);
void DRAW_RECTANGLE(Paint paint, double left, double top, double right, double bottom);
void DRAW_POLYGON(Paint paint, const std::vector<std::pair<double, double>>& points);
// Width and height of a text in the current font, in fractions of the window (or printer page):
// measured with the font the windowed backend draws with; the headless backend measures with the
// same font file (fontconfig and FreeType) at 96 pixels per inch.
std::pair<double, double> GET_TEXT_EXTENT(Paint paint, const std::string& text);
// The client area in pixels: {0, 0, width, height}. Headless: the window's fractions of a screen
// of 1280 x 1024 pixels; a printer page: A4 portrait at 96 pixels per inch (794 x 1123).
Rect GET_RECT(Window window);
// The window's recorded picture.
const DisplayList& display_list(Window window);
// Makes a picture taken from display_list the window's recorded picture again, and repaints it.
void put_back_display_list(Window window, const DisplayList& picture);

// ---- Mouse

// Routes the window's mouse events of the kinds in `mask` to the handler (replacing any earlier).
// A click is reported where the button went down; a box when the left button is released away
// from where it went down (only with kMouseLeftBox in the mask; otherwise a left click).
// Scripted: `mouse "<window>" move|left|right|box <x> <y> [<x2> <y2>]` in fractions.
void CAPTURE_MOUSE_EVENTS(Window window, MouseHandler handler, int mask);
void RELEASE_MOUSE_EVENTS(Window window);
// The kinds of mouse events that reach the window's handler (0 when none is installed).
int mouse_mask(Window window);
// Pixels of the client area to fractions of it, by the window's real client size.
std::pair<double, double> POINT_TO_PORTION(Window window, int x_pixel, int y_pixel);
double X_PIXEL_TO_PORTION(Window window, int x_pixel);
double Y_PIXEL_TO_PORTION(Window window, int y_pixel);

// ---- Commands, timers and printing

// True while a command, mouse event or close request runs, or a started program is waited for.
bool command_running();
// True while the wait cursor shows: a command runs (or a started program is waited for) and none
// of the program's dialogs is open.
bool wait_cursor_shown();
// Starts a timer that delivers `command_id` to the window's command handler after `milliseconds`:
// once, or every time when `repeat`. Starting it again restarts it. Headless: a script line
// `timer ["<window title>"] <id>` makes a running timer expire.
void start_timer(Window window, int command_id, int milliseconds, bool repeat = false);
void stop_timer(Window window, int command_id);
bool timer_running(Window window, int command_id);
// Starts a print job and returns its drawing record (draw into it with the operations above), or
// 0 when no job started (the user cancelled the print dialog). Windowed: the print dialog when a
// printer is set up (or KIT_PRINT_DIALOG is set); without a printer the page goes to a PDF file,
// KIT_PRINT_FILE or "<title>.pdf". Headless: `print "<title>" ok|cancel`; without an answer no
// job starts. A page printed headless is kept (printed_pages) and, with KIT_PRINT_FILE set,
// written there as SVG.
Paint start_print_job(const std::string& title);
// Why the last start_print_job started no job, as a sentence for the user, when no one cancelled
// it (headless without an answer for the print dialog); empty after a cancel.
std::string print_not_started_reason();
// Ends the print job: the page is printed. Returns where it went, as a sentence for the user
// ("The page was sent to the printer ...", "The page was written to the PDF file ..."), or why
// nothing was printed ("Nothing was printed: ...").
std::string END_PRINT(Paint paint);
// The pages printed so far (headless and windowed), each as its recording.
const std::vector<DisplayList>& printed_pages();

// ---- Event loop

// Runs until the main window is closed, delivering commands, mouse events and close requests.
// A scripted run (both backends) delivers the script's `command`, `mouse`, `close` and `timer`
// lines and ends, as if the user closed the main window, when nothing is left; headless, a run
// without a script ends at once.
void run_event_loop(Window main_window);
// At the program's end: closes every window of a windowed backend and releases it.
void shutdown();

}  // namespace platform

namespace platform {

// ---- Scripted answers (both backends) and headless inspection (also used by tests).
// A script line is one of:
//   message "<match>" ok|yes|no|cancel
//   dialog "<match>" ok|cancel|yes|no|<number> [edit <i>=<text>] [check <i>=<0|1>] [select <i>=<k>]
//     (an edit text with blanks is quoted: edit 2="2 Theta (deg.)")
//   open "<match>" <path>|cancel          save "<match>" <path>|cancel
//   colour "<match>" <value>|ok|cancel    print "<match>" ok|cancel
//   line <typed text>
//   command ["<window>"] <id>             timer ["<window>"] <id>
//   mouse "<window>" move|left|right|box <x> <y> [<x2> <y2>]
//   close "<window>"
// A message line without a button gives the box's default answer: ok, or no for a question whose
// default button is No (kStyleDefaultNo).
// <match> must occur in the title or the text of the question it answers ("*" matches any);
// an answer that does not match the question asked stops the program with both named. <window>
// is part of an open window's title: the window of that very title, else the main window (the
// event loop's) when its title holds it, else the first window opened whose title holds it; "*"
// or none is the main window. `check` on a radio button clears the other buttons of its group.
// The windowed backend shows every question and gives it the script's answer (each dialog,
// message box and typed line is shown, answered and closed; file, colour and print dialogs are
// answered without being shown); once the script is used up, questions wait for the user.
// Headless, without a queued answer: message boxes are
// acknowledged, Yes/No questions answer No, dialogs close with Cancel or No when they have one,
// file dialogs, colour choosers and print dialogs are cancelled, and READ_SCROLL_LINE reads
// standard input (its end gives an empty line). The script file named by the environment variable
// KIT_SCRIPT is read when the program starts (load_kit_script) or at the latest at the first
// question, by either backend, and the variable is then removed from the environment, so that the programs this one
// starts do not take its answers. A script that cannot be read (missing, a folder) or a line
// that is malformed (an unknown entry, a bad number) stops the program with the file and line.
void use_headless_backend();       // the default; resets every window and the script
void queue_script_line(const std::string& line);
void queue_script_text(const std::string& text);  // several lines
std::size_t pending_script_entries();
void load_kit_script();            // the KIT_SCRIPT file read and checked now
void set_scroll_echo(bool on);     // scrolling text to standard output (on by default)

// A window's display list as text (one call per line); a display list as an SVG picture of the
// given size in pixels (as a page printed headless is written).
std::string dump_display_list(Window window);
std::string display_list_svg(const DisplayList& list, int width_pixels, int height_pixels);

}  // namespace platform
