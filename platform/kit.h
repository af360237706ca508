// The window kit: windows with scrolling text, modal dialogs and message boxes, file dialogs,
// menus, toolbar and status bar, recorded drawing in fractions of a window, mouse capture and
// the event loop. One interface; the backend (headless or windowed) decides how it is shown.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kit {

using Window = int;   // window handle; 0 is no window
using Paint = int;    // drawing record handle returned by START_AUTOPAINT (the window's handle)

// Colours are R + 256 G + 65536 B.
constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
constexpr int kBlack = 0;
constexpr int kWhite = rgb(255, 255, 255);
constexpr int kRed = rgb(255, 0, 0);
constexpr int kGreen = rgb(0, 128, 0);
constexpr int kBlue = rgb(0, 0, 255);

// Cursors and mouse event masks as the programs pass them.
constexpr int kCursorArrow = 32512;
constexpr int kCursorCross = 32515;
constexpr int kMouseMove = 4096;
constexpr int kMouseLeftClick = 512;
constexpr int kMouseRightClick = 2048;
constexpr int kMouseLeftBox = 32768;

// Message box styles and answers.
constexpr int kStyleOk = 0;
constexpr int kStyleYesNo = 36;       // question with Yes and No
constexpr int kStyleExclamation = 48;
constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 2;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

// Dialog item kinds. Button kinds are the number DIALOG_BOX returns when that button closes it.
enum ItemKind : int {
  kItemOk = 1,
  kItemCancel = 2,
  kItemYes = 6,
  kItemNo = 7,
  kItemButton = 10,   // custom button; returns the item's `id`
  kItemLabel = 20,    // a text line
  kItemEdit = 21,     // edit field of 256 characters
  kItemCheck = 22,
  kItemRadio = 23,
  kItemList = 24,
  kItemCombo = 25,
};

struct DialogItem {
  int kind = kItemLabel;
  std::string caption;              // label text or button caption
  std::string text;                 // edit field text (in and out)
  int state = 0;                    // check box / radio button state (in and out)
  std::vector<std::string> choices; // list and combo boxes
  int selected = 0;                 // chosen entry of a list or combo box, 1-based (in and out)
  int id = 0;                       // returned by a custom button
  double x = -1, y = -1, width = -1, height = -1;  // optional position in dialog units
};
using Dialog = std::vector<DialogItem>;

struct Font {
  std::string face = "courier";
  double size = 10;
  bool italic = false;
  bool bold = false;
  double rotation = 0;  // degrees
};

struct StatusItem {
  int kind = 12;  // 1 Num Lock, 2 Caps Lock, 4 time, 7 date, 12 plain text
  int width = 0;
  std::string text;
};

struct MenuItem {
  std::string caption;  // "&" marks the access key
  std::string help;
  std::string key;
  int id = 0;
  int level = 0;        // 0 top-level menu, 1 its item, 2 a submenu item ...
  int state = 0;        // kMenuEnabled, kMenuGreyed, kMenuSeparator, kMenuChecked
};
constexpr int kMenuEnabled = 0;
constexpr int kMenuGreyed = 1;
constexpr int kMenuSeparator = 2;
constexpr int kMenuChecked = 8;

struct ToolbarItem {
  int id = 0;           // command id sent when pressed; 0 a separator
  int bitmap = 0;       // index of the image in the kit's standard set, or a loaded bitmap
  std::string help;
  int state = 0;
};

struct MouseEvent {
  int kind = kMouseLeftClick;  // one of the mask bits
  double x = 0, y = 0;         // fractions of the client area
  double x2 = 0, y2 = 0;       // far corner of a box
};

using PaintCallback = std::function<void(Window)>;
using CloseCallback = std::function<int(Window)>;  // 1 lets the window close
using MouseHandler = std::function<void(Window, const MouseEvent&)>;
using CommandHandler = std::function<void(int id, Window)>;

struct WindowOptions {
  std::string title;
  double x = 0.1, y = 0.1, width = 0.8, height = 0.8;  // fractions of the screen
  bool scroll_text = false;
  Font font;
  std::string icon;
  int cursor = kCursorArrow;
  int brush = kWhite;
  bool shown = true;
  std::vector<MenuItem> menu;
  std::vector<ToolbarItem> toolbar;
  std::vector<StatusItem> status_bar;
  PaintCallback paint;
  CloseCallback close;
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
};
using DisplayList = std::vector<DrawCommand>;

constexpr int kPenSolid = 0;
constexpr int kPenDashed = 1;
constexpr int kPenDotted = 2;

// ---- Windows
Window create_window(const WindowOptions& options);
bool window_is_open(Window window);
void destroy_window(Window window);
void activate_window(Window window);
void redraw_window(Window window);
void flash_window(Window window);
struct WindowRedefinition {
  std::optional<int> brush;
  std::optional<int> cursor;
  std::optional<PaintCallback> paint;
};
void REDEFINE_WINDOW(Window window, const WindowRedefinition& change);
// A secondary window that shows a text file.
Window create_text_file_window(const std::string& title, const std::string& path);
std::string window_title(Window window);
int load_cursor(int cursor);
std::string load_icon(const std::string& name);

// ---- Scrolling text
void WRITE_SCROLL_LINE(Window window, const std::string& text, bool end_line = true);
// Waits for a typed line of at most 256 characters.
std::string READ_SCROLL_LINE(Window window);
void SET_SCROLL_POSITION(Window window, int line);
// Lines written so far (for tests).
const std::vector<std::string>& scroll_lines(Window window);

// ---- Dialogs and message boxes
// Sets item `index` (1-based) of the dialog, growing it as needed.
void SET_DIALOG_ITEM(Dialog& dialog, int index, int kind, const std::string& caption,
                     const std::string& text = "", int state = 0);
// Runs the dialog modally; returns the number of the button that closed it.
int DIALOG_BOX(Dialog& dialog, const std::string& title, Window owner = 0, int width = 0);
int message_box(const std::string& text, const std::string& title = "", int style = kStyleOk);

struct FileFilter {
  std::string description;
  std::string pattern;  // "*.pcr" or "*.sat; *.pic;*.inp"
};
// Returns the chosen full path, or nothing on Cancel; the chosen file's folder becomes the
// current folder. The open dialog only accepts an existing file.
std::optional<std::string> open_file_dialog(const std::string& title, const std::string& folder,
                                            const std::vector<FileFilter>& filters,
                                            const std::string& file_name = "");
std::optional<std::string> save_file_dialog(const std::string& title, const std::string& folder,
                                            const std::string& file_name,
                                            const std::vector<FileFilter>& filters,
                                            bool ask_before_overwrite = true);
// Returns a colour, negative when cancelled.
int choose_colour(const std::string& title = "");

// ---- Menus, toolbar, status bar
void update_menu_item(Window window, int id, int state, const std::string& caption = "");
int menu_item_state(Window window, int id);
void SET_TOOL_BITMAP_ITEM(std::vector<ToolbarItem>& bar, int index, int bitmap, int id,
                          const std::string& help);
void SET_TOOLBAR_ITEM(std::vector<ToolbarItem>& bar, int index, int id, const std::string& help);
void UPDATE_TOOLBAR_ITEM(Window window, int id, int state);
int LOAD_BITMAP(const std::string& name);
void update_status_bar(Window window, int item, const std::string& text);
std::string status_text(Window window, int item);

// ---- Drawing (recorded; replayed on every repaint)
Paint START_AUTOPAINT(Window window);
void RESTART_AUTOPAINT(Window window);  // continues the window's recording
void END_AUTOPAINT(Paint paint);
void NEW_PEN(Paint paint, int colour, int style = kPenSolid, double width = 0);
void NEW_BRUSH(Paint paint, int colour);
Font create_font(const std::string& face, double size, bool italic = false, bool bold = false,
                 double rotation = 0);
void NEW_FONT(Paint paint, const Font& font);
struct TextOptions {
  std::optional<int> background;
  std::optional<Font> font;
  double rotation = 0;
  bool centred = false;  // centred horizontally on the window when no x is given
};
void WRITE_TEXT(Paint paint, const std::string& text, std::optional<double> x, double y,
                int colour = kBlack, const TextOptions& options = {});
// Line to (x, y) from the current point (or from `start`); an omitted coordinate keeps the
// current point's.
void DRAW_LINE(Paint paint, std::optional<double> x, std::optional<double> y,
               std::optional<std::pair<double, double>> start = std::nullopt);
void DRAW_CIRCLE(Paint paint, double cx, double cy, double radius);
void DRAW_RECTANGLE(Paint paint, double left, double top, double right, double bottom);
void DRAW_POLYGON(Paint paint, const std::vector<std::pair<double, double>>& points);
// Width and height of a text in fractions of the window, with the current font.
std::pair<double, double> GET_TEXT_EXTENT(Paint paint, const std::string& text);
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
Rect GET_RECT(Window window);
const DisplayList& display_list(Window window);

// ---- Mouse
void CAPTURE_MOUSE_EVENTS(Window window, MouseHandler handler, int mask);
void RELEASE_MOUSE_EVENTS(Window window);
std::pair<double, double> POINT_TO_PORTION(Window window, int x_pixel, int y_pixel);
double X_PIXEL_TO_PORTION(Window window, int x_pixel);
double Y_PIXEL_TO_PORTION(Window window, int y_pixel);

// ---- Timers and printing
void start_timer(Window window, int command_id, int milliseconds);
void stop_timer(Window window, int command_id);
// Starts a print job: drawing goes into a printer recording until END_PRINT.
Paint start_print_job(const std::string& title);
void END_PRINT(Paint paint);

// ---- Event loop: runs until the main window is destroyed.
void run_event_loop(Window main_window);
// At the program's end: closes every window of a windowed backend and releases it.
void shutdown();

}  // namespace kit

namespace kit {

// ---- Headless backend: scripted answers and inspection (also used by tests).
// A script line is one of:
//   message "<match>" ok|yes|no|cancel
//   dialog "<match>" ok|cancel|yes|no|<number> [edit <i>=<text>] [check <i>=<0|1>] [select <i>=<k>]
//   open "<match>" <path>|cancel          save "<match>" <path>|cancel
//   colour "<match>" <value>
//   line <typed text>
//   command ["<window title>"] <id>
//   mouse "<window title>" move|left|right|box <x> <y> [<x2> <y2>]
//   close "<window title>"
// <match> must occur in the title or the text of the question it answers ("*" matches any);
// an answer that does not match the question asked stops the program with both named.
// Without a queued answer: message boxes are acknowledged, Yes/No questions answer No, dialogs
// close with Cancel or No when they have one, file dialogs are cancelled, and READ_SCROLL_LINE
// reads standard input (its end gives an empty line). The script file named by the environment
// variable KIT_SCRIPT is queued at the first question.
void use_headless_backend();       // the default; resets every window and the script
void queue_script_line(const std::string& line);
void queue_script_text(const std::string& text);  // several lines
std::size_t pending_script_entries();
void set_scroll_echo(bool on);     // scrolling text to standard output (on by default)

// The display list as text (one call per line) and as an SVG picture of the window.
std::string dump_display_list(Window window);
std::string display_list_svg(Window window, int width_pixels = 800, int height_pixels = 600);

}  // namespace kit
