// What a backend of the window kit provides: how questions are answered, how windows, scrolling
// text and printing are shown, how texts are measured and how the event loop waits. Window
// bookkeeping, drawing records and the one-at-a-time delivery of events stay in the kit itself,
// so every backend shows the same state.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/font_metrics.h"
#include "platform/kit.h"

namespace platform {

// The lock keys that are on.
struct LockKeys {
  bool num_lock = false;
  bool caps_lock = false;
  bool operator==(const LockKeys&) const = default;
};
// The lock keys that a keyboard's indicator mask shows on: bit n is indicator n, and the two
// indices say which indicators are Num Lock and Caps Lock (an index below 0 or past the mask is
// an indicator the keyboard does not have).
LockKeys lock_keys_from_indicators(unsigned mask, int num_lock_index, int caps_lock_index);

// A line typed into a window: its length in characters, and its text when it is no longer than
// kMaxLineLength (the kit refuses a longer one, so a backend need not hold it: the headless one
// passes over the rest of an endless line without holding it).
struct TypedLine {
  std::string text;
  std::size_t length = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // A windowed backend holds resources of the window system that must go before the program
  // ends; the headless one keeps its windows for inspection.
  virtual bool windowed() const { return false; }
  virtual void window_created(Window) {}  // its lines are already read when it shows a file
  virtual void window_destroyed(Window) {}
  // Recording ended, or title, brush, cursor, menu, toolbar or status bar changed.
  virtual void window_changed(Window) {}
  virtual void activate(Window) {}
  virtual void flash(Window) {}
  virtual void scroll_position_changed(Window) {}
  virtual void timer_changed(Window, int /*command_id*/, int /*milliseconds, 0 stops*/, bool /*repeat*/) {}
  // The lock keys on now, where the platform can tell; none where it cannot.
  virtual LockKeys lock_keys() { return {}; }
  // The wait cursor shows or goes (wait_cursor_shown changed).
  virtual void wait_cursor_changed(bool /*shown*/) {}
  // Client area of a window (or printer page) in pixels.
  virtual std::pair<int, int> client_size(Window window);
  // Width and height of a text in pixels as the window (or printer page) shows it.
  virtual TextSize text_extent(Window window, const Font& font, const std::string& text);
  // Asks whether a print job starts for the hidden page window; true when it does.
  virtual bool start_print(Window /*page*/, const std::string& /*title*/) { return false; }
  // Why the last start_print started no job, for the user, when no one cancelled it; empty
  // after a cancel.
  virtual std::string print_not_started() { return ""; }
  // Prints the recording of a finished print job; returns where the page went, or why nothing
  // was printed, for the user (see END_PRINT).
  virtual std::string print_page(Window) { return ""; }
  virtual void scroll_line(Window window, const std::string& text, bool end_line) = 0;
  virtual TypedLine read_scroll_line(Window window) = 0;
  // Runs a dialog of a least width and height in dialog units (0 when not given). A backend
  // overrides one of the two; the one without height is for backends that do not lay dialogs out.
  virtual int dialog_box(Dialog& dialog, const std::string& title, Window owner, int width,
                         int /*height*/) {
    return dialog_box(dialog, title, owner, width);
  }
  virtual int dialog_box(Dialog& dialog, const std::string& title, Window owner, int width) {
    return dialog_box(dialog, title, owner, width, 0);
  }
  // The title as the program gave it (shown_title gives what a window shows).
  virtual int message_box(const std::string& text, const std::string& title, int style) = 0;
  virtual std::optional<std::string> open_file(const std::string& title, const std::string& folder,
                                               const std::vector<FileFilter>& filters,
                                               const std::string& file_name) = 0;
  virtual std::optional<std::string> save_file(const std::string& title, const std::string& folder,
                                               const std::string& file_name,
                                               const std::vector<FileFilter>& filters,
                                               bool ask_before_overwrite) = 0;
  // Opens at `initial`; the chosen colour, or a negative value when cancelled.
  virtual int choose_colour(const std::string& title, int initial) = 0;
  // Delivers events through deliver_command / deliver_mouse / request_close / timer_expired until
  // the main window is closed.
  virtual void run_event_loop(Window main_window) = 0;
  // While the program waits for a started program: keeps the windows painted without delivering
  // user input. Called every few milliseconds while paints_while_waiting() is true.
  virtual bool paints_while_waiting() const { return false; }
  virtual void paint_while_waiting() {}
};

// Forgets every window and starts afresh with this backend.
void use_backend(std::unique_ptr<Backend> backend);
// The windowed backend when the kit was built with it, no variable KIT_HEADLESS is set and a
// display is available (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM); the headless one otherwise.
std::unique_ptr<Backend> make_default_backend();
Backend& backend();
bool has_backend();

// Entry points for backends. Each runs at once, or, while another event runs, after it.
void deliver_command(Window window, int id);
void deliver_mouse(Window window, const MouseEvent& event);
void request_close(Window window);  // asks the close callback; destroys when it answers 1
void timer_expired(Window window, int command_id);  // a one-shot timer stops; delivers its command
Window find_window_by_title(const std::string& title);
std::vector<Window> open_windows();
const WindowOptions& window_options(Window window);
bool is_print_page(Window window);
// Fills the pixel fields of a mouse event from its fractions, by the window's client size, and
// puts a box's corners in ascending order.
MouseEvent complete_mouse_event(Window window, MouseEvent event);

// Holds events back while it lives (a command or a program wait runs); the events that arrived
// meanwhile run when the outermost event or wait ends.
// A command or a program wait shows the wait cursor; a mouse event or a close request does not.
class BusyScope {
 public:
  explicit BusyScope(bool wait_cursor = true);
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool wait_cursor_;
};
// Marks a dialog, message box or typed-line wait of the program (the wait cursor goes meanwhile).
class ModalScope {
 public:
  ModalScope();
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
};

// Where each dialog item stands, in dialog units (see DIALOG_BOX), and the dialog's size.
struct ItemBox {
  double x = 0, y = 0, width = 0, height = 0;
};
struct DialogLayout {
  std::vector<ItemBox> items;  // one per item
  double width = 0, height = 0;
};
// `text_units` gives the width of a text in horizontal dialog units.
DialogLayout layout_dialog(const Dialog& dialog, int width, int height,
                           const std::function<double(const std::string&)>& text_units);
// The dialog font of both backends and the width of a text in its dialog units.
Font dialog_font();
double dialog_text_units(const std::string& text);

// A message box style that asks Yes or No (rather than one that is acknowledged), whichever its
// default button.
inline bool is_yes_no(int style) {
  const int asked = style & ~kStyleDefaultNo;
  return asked == kStyleYesNo || asked == 4 || asked == 35 || asked == 3;
}
// A question whose default button (Enter, or a script's answer without a button) is No.
inline bool defaults_to_no(int style) { return is_yes_no(style) && (style & kStyleDefaultNo) != 0; }
// The answer that a script's message line without a button gives the box.
inline const char* script_default_answer(int style) { return defaults_to_no(style) ? "no" : "ok"; }
// The title a window, dialog or message box shows: its own without the blanks around it, or the
// program's name when it has none.
std::string shown_title(const std::string& title);

// The text a message box shows of the text given, bounded so that the box stays within the screen
// whatever it quotes (a command line, a file name): the middle of a line past 600 bytes gives way
// to " ... ", and, past 24 rows of about 75 characters, the middle lines to a line "...", so that
// its start and its end (how a program ended, what became of a file) stay in view. A script's
// answer matches the whole text.
std::string message_box_text(const std::string& text);

// The image of a loaded bitmap handle, or nullptr.
struct ToolImage;
const ToolImage* bitmap_image(int bitmap);
// Text of the time and date status items, as shown now.
std::string status_time_text();
std::string status_date_text();

}  // namespace platform
