// Window bookkeeping, drawing records and event delivery of the window kit, shared by every
// backend.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fatal.h"
#include "platform/kit_backend.h"
#include "platform/kit_script.h"
#include "platform/system.h"
#include "platform/tool_images.h"

namespace platform {
namespace {

// Screen size in pixels that window sizes are scaled by: client_size multiplies the fractional
// width and height in the options by these, so a width of 0.5 gives 640 pixels.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kPageWidth = 794;    // A4 portrait at 96 pixels per inch
constexpr int kPageHeight = 1123;
// Handles from LOAD_BITMAP start here: the first name loaded gets 1001, the second 1002, and
// bitmap_name maps a handle back by subtracting this.
constexpr int kFirstBitmap = 1001;

// A running timer of a window, keyed by its command id in WindowState::timers; repeat decides
// whether timer_expired keeps it after it fires.
struct Timer {
  int milliseconds = 0;
  bool repeat = false;
};

struct WindowState {
  WindowOptions options;
  // A destroyed window stays in the map with this false, so its handle still resolves in
  // window_state and is never handed out again.
  bool open = true;
  bool print_page = false;
  bool usable_during_dialogs = false;
  std::vector<std::string> lines;
  bool line_open = false;  // last line written without its end
  // Line and column, both 1-based; SET_SCROLL_POSITION keeps each at least 1.
  std::pair<int, int> scroll = {1, 1};
  DisplayList committed;   // what a repaint shows
  DisplayList recording;   // being recorded between START_AUTOPAINT and END_AUTOPAINT
  bool recording_active = false;
  double cx = 0, cy = 0;   // current point
  Font font;
  MouseHandler mouse;
  // Bits of mouse event kinds the handler wants; run_event delivers a mouse event only when its
  // kind shares a bit with this.
  int mask = 0;
  std::map<int, int> menu_states;
  std::vector<int> toolbar_states;  // by button, 0-based
  std::map<int, Timer> timers;
};

struct PendingEvent {
  // Timer events run like commands: the handler receives the timer's command id.
  enum Kind { kCommand, kMouse, kClose, kTimer } kind;
  Window window = 0;
  int id = 0;
  // Filled only for kMouse events.
  MouseEvent mouse;
};

struct KitState {
  // Every window created here and every print page, open or closed, by handle.
  std::map<Window, WindowState> windows;
  // Next handle to hand out; 0 is never used, so 0 can mean "no window" (find_window_by_title,
  // start_print_job).
  Window next = 1;
  std::unique_ptr<Backend> backend;
  int busy = 0;    // events and waits in progress
  int waiting = 0; // of which commands and program waits, which show the wait cursor
  int modal = 0;   // dialogs of the program open meanwhile
  bool wait_cursor = false;
  // Events that arrived while busy was above 0, run in arrival order once it drops back to 0.
  std::deque<PendingEvent> pending;
  std::vector<DisplayList> printed;
  std::string print_not_started;  // why the last print job did not start, when no one cancelled it
  std::vector<std::string> bitmaps;  // loaded by LOAD_BITMAP, handle kFirstBitmap + index
};

KitState& state() {
  static KitState s;
  return s;
}

// Kept out of the way of window_state, which every operation of the kit calls.
[[noreturn, gnu::cold, gnu::noinline]] void no_such_window(Window window) {
  platform::fatal_stop("window kit: no window with handle " + std::to_string(window));
}

WindowState& window_state(Window window) {
  // Closed windows are still found here; only a handle never handed out, or one cleared by
  // use_backend, stops the program.
  auto it = state().windows.find(window);
  if (it == state().windows.end()) no_such_window(window);
  return it->second;
}

DisplayList& target(Paint paint) {
  WindowState& w = window_state(paint);
  // Drawing outside START_AUTOPAINT and END_AUTOPAINT goes straight into the picture a repaint
  // shows.
  return w.recording_active ? w.recording : w.committed;
}

// Made in its place in the list: a plot of many patterns records tens of thousands of commands,
// most without text, whose text was moved twice (into a command, then into the list) for each.
void record(Paint paint, DrawCommand::Op op, std::vector<double> values,
            std::string_view text = {}) {
  DrawCommand& c = target(paint).emplace_back();
  c.op = op;
  c.values = std::move(values);
  // The text is assigned only when there is some, so the many commands without text keep an empty
  // string.
  if (!text.empty()) c.text = text;
}

void update_wait_cursor() {
  KitState& s = state();
  // The wait cursor shows while a command or program wait runs, but not while a dialog of the
  // program is open over it, where the user is expected to answer.
  const bool shown = s.waiting > 0 && s.modal == 0;
  // The backend hears only of changes, not of every nested scope that keeps the same state.
  if (shown == s.wait_cursor) return;
  s.wait_cursor = shown;
  if (s.backend) s.backend->wait_cursor_changed(shown);
}

std::string two_digits(int value) {
  char buffer[8];
  // The value is taken modulo 100 and padded: 5 gives "05", 123 gives "23".
  std::snprintf(buffer, sizeof buffer, "%02d", value % 100);
  return buffer;
}

// ---- Delivery, one event at a time

void run_pending();

void run_event(const PendingEvent& e) {
  auto it = state().windows.find(e.window);
  // Events queued for a window that was closed meanwhile are dropped here.
  if (it == state().windows.end() || !it->second.open) return;
  const bool command = e.kind == PendingEvent::kCommand || e.kind == PendingEvent::kTimer;
  // Commands and timers count as waiting and show the wait cursor; mouse and close events only
  // mark the kit busy. Either way events arriving during the handler are queued by dispatch.
  BusyScope busy(command);
  WindowState& w = it->second;
  switch (e.kind) {
    case PendingEvent::kTimer:
    case PendingEvent::kCommand: {
      // Copied so the running handler stays alive if it assigns a new handler to the window's
      // options.
      const CommandHandler handler = w.options.commands;  // the handler may replace itself
      const int result = handler ? handler(e.id, e.window) : 0;
      // The exit command closes the window unless the handler returned non-zero; request_close
      // only queues the close here, since busy is still held, and run_pending runs it after this
      // event.
      if (result == 0 && e.id == kCommandExit) request_close(e.window);
      break;
    }
    case PendingEvent::kMouse:
      if (w.mouse && (w.mask & e.mouse.kind)) {
        const MouseHandler handler = w.mouse;  // the handler may release or replace itself
        handler(e.window, e.mouse);
      }
      break;
    case PendingEvent::kClose:
      // Without a close handler the window always closes; with one, only an answer of 1 closes it.
      if (!w.options.close || w.options.close(e.window) == 1) destroy_window(e.window);
      break;
  }
}

void dispatch(const PendingEvent& e) {
  KitState& s = state();
  if (s.busy > 0) {
    // Mouse moves that arrive while busy are dropped instead of queued, so a long command does not
    // leave a backlog of stale positions.
    if (e.kind == PendingEvent::kMouse && e.mouse.kind == kMouseMove) return;
    s.pending.push_back(e);
    return;
  }
  // Runs at once when nothing is running, then drains what the event itself queued.
  run_event(e);
  run_pending();
}

void run_pending() {
  KitState& s = state();
  // Rechecks busy on each turn: an event may start a program wait or a nested loop that leaves
  // busy above 0, and the rest then waits for that to end.
  while (s.busy == 0 && !s.pending.empty()) {
    const PendingEvent next = s.pending.front();
    s.pending.pop_front();
    run_event(next);
  }
}

// While a started program runs: events wait, and a windowed backend keeps the windows painted.
class KitProgramWaiter : public platform::ProgramWaiter {
 public:
  // One scope per begin, kept in a stack so nested begin and end pairs release in order.
  void begin() override { busy_.push_back(std::make_unique<BusyScope>()); }
  bool polls() override { return has_backend() && backend().paints_while_waiting(); }
  void poll() override { backend().paint_while_waiting(); }
  void end() override {
    // After the last scope goes, events queued during the program run at once.
    if (!busy_.empty()) busy_.pop_back();
    run_pending();
  }

 private:
  std::vector<std::unique_ptr<BusyScope>> busy_;
};

void install_program_waiter() {
  // One waiter for the whole process; installing it again only points the system module at the
  // same object.
  static KitProgramWaiter waiter;
  platform::set_program_waiter(&waiter);
}

}  // namespace

std::unique_ptr<Backend> make_headless_backend();

#ifdef SUITE_HAVE_QT
namespace {

constexpr const char* kQtModule = "kit_qt.so";

// The windowed backend from its module: beside the program, in the folders the installer names
// (VELTRANE, GRAVENTA), or where the build put it. Null, with the reason in `error`, when none
// loads.
std::unique_ptr<Backend> load_qt_backend(std::string& error) {
  std::vector<std::string> places;
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  // First place tried: the module in the folder of the running program, found through the link to
  // its executable.
  if (!ec) places.push_back((program.parent_path() / kQtModule).string());
  for (const char* folder : {"VELTRANE", "GRAVENTA"})
    if (const auto value = platform::get_environment(folder); value && !value->empty())
      places.push_back(*value + "/" + kQtModule);
  // Last place tried: the path fixed at build time.
  places.push_back(SUITE_KIT_QT_MODULE);
  for (const std::string& place : places) {
    // Places that do not exist are skipped without touching error, so error holds the reason of
    // the last module that existed but failed.
    if (!std::filesystem::exists(place, ec)) continue;
    // RTLD_NOW resolves every symbol of the module at load, so a module built against missing
    // libraries fails here rather than later in a call.
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* reason = dlerror();
      error = reason != nullptr ? reason : place;
      continue;
    }
    using factory = Backend* (*)();
    auto make = reinterpret_cast<factory>(dlsym(module, "suite_kit_qt_make_backend"));
    if (make == nullptr) {
      error = place + ": no backend in the module";
      continue;
    }
    // Any earlier failure text in error is left as is; the caller looks at it only when null is
    // returned.
    return std::unique_ptr<Backend>(make());  // the module stays loaded to the end
  }
  // Only when no place existed at all does error get this text.
  if (error.empty()) error = std::string(kQtModule) + " not found beside the program";
  return nullptr;
}

}  // namespace
#endif

std::unique_ptr<Backend> make_default_backend() {
#ifdef SUITE_HAVE_QT
  // Any value of KIT_HEADLESS, even empty, asks for the headless backend.
  const bool headless_asked = platform::get_environment("KIT_HEADLESS").has_value();
  const bool display = platform::get_environment("DISPLAY").has_value() ||
                       platform::get_environment("WAYLAND_DISPLAY").has_value() ||
                       platform::get_environment("QT_QPA_PLATFORM").has_value();
  // Without any display variable the windowed backend is not tried at all.
  if (!headless_asked && display) {
    std::string error;
    if (auto windowed = load_qt_backend(error)) return windowed;
    // A failed load is reported and the program goes on headless instead of stopping.
    std::fprintf(stderr, "window kit: the windowed backend could not be loaded (%s); running without windows\n",
                 error.c_str());
  }
#endif
  return make_headless_backend();
}

Backend& backend() {
  if (!state().backend) {
    // The waiter is installed before the backend is made, so program waits started later always go
    // through the kit.
    install_program_waiter();
    state().backend = make_default_backend();
  }
  return *state().backend;
}

bool has_backend() { return state().backend != nullptr; }

void use_backend(std::unique_ptr<Backend> b) {
  KitState& s = state();
  // The old backend goes first, before the windows it draws are forgotten; handles then restart at
  // 1 and counters and queues at zero.
  s.backend.reset();
  kit_script().reset();
  s.windows.clear();
  s.next = 1;
  s.busy = 0;
  s.waiting = 0;
  s.modal = 0;
  s.wait_cursor = false;
  s.pending.clear();
  s.printed.clear();
  // Also done here so a backend set directly, without going through backend(), still has the
  // program waiter.
  install_program_waiter();
  s.backend = std::move(b);
}

void use_headless_backend() { use_backend(make_headless_backend()); }

std::string shown_title(const std::string& title) {
  const std::size_t first = title.find_first_not_of(' ');
  // Leading and trailing spaces are cut: "  Plot  " shows as "Plot"; an empty or all-space title
  // falls through to the program's name.
  if (first != std::string::npos) return title.substr(first, title.find_last_not_of(' ') + 1 - first);
  // The program's own name (the file it runs from), as the window system would show no title.
  static const std::string program = [] {
    std::error_code ec;
    const std::string name = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
    return ec || name.empty() ? std::string("program") : name;
  }();
  return program;
}

namespace {

// A line of a message box's text cut in its middle to at most `length` bytes, between characters
// of UTF-8, never within one.
std::string cut_line(const std::string& line, std::size_t length) {
  // Example: a 1000-byte line with length 600 keeps bytes 0 to 299 and 700 to the end, joined by "
  // ... ".
  if (line.size() <= length) return line;
  const auto starts_character = [&](std::size_t i) {
    // A byte starts a UTF-8 character unless its top two bits are 10, the mark of a continuation
    // byte.
    return (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
  };
  // The cut starts in the middle of the allowed length on each side and moves outwards until both
  // ends fall on character starts, so the kept part only shrinks.
  std::size_t head = length / 2, tail = line.size() - length / 2;
  while (head > 0 && !starts_character(head)) --head;
  while (tail < line.size() && !starts_character(tail)) ++tail;
  return line.substr(0, head) + " ... " + line.substr(tail);
}

}  // namespace

std::string message_box_text(const std::string& text) {
  // Lines longer than 600 bytes are cut in their middle; the whole text is shortened when it needs
  // more than 24 rows of about 75 characters.
  constexpr std::size_t kLineLength = 600, kRowLength = 75, kRows = 24;
  std::vector<std::string> lines;
  std::size_t rows = 0;
  for (std::size_t start = 0;;) {
    // A text without a newline, or ending after the last one, gives its last piece from start to
    // the end (npos minus start still reaches the end).
    const std::size_t end = text.find('\n', start);
    lines.push_back(cut_line(text.substr(start, end - start), kLineLength));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The rows that a line wraps into in a box about kRowLength characters wide.
  const auto rows_of = [](const std::string& line) {
    // An empty line still takes one row; 75 characters take one, 76 take two.
    return std::max<std::size_t>(1, (line.size() + kRowLength - 1) / kRowLength);
  };
  for (const std::string& line : lines) rows += rows_of(line);
  std::size_t head = 0, tail = lines.size(), head_rows = 0, tail_rows = 0;
  if (rows > kRows) {
    // The first lines and the last ones, half the rows each, around a line of "...".
    while (head < lines.size() && head_rows + rows_of(lines[head]) <= kRows / 2)
      head_rows += rows_of(lines[head++]);
    while (tail > head + 1 && tail_rows + rows_of(lines[tail - 1]) < kRows / 2)
      tail_rows += rows_of(lines[--tail]);
  }
  std::string shown;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // Lines from head up to tail are hidden; only the first of them is replaced by the "..." line.
    if (k >= head && k < tail && rows > kRows) {
      if (k == head) shown += (k == 0 ? "..." : "\n...");
      continue;
    }
    shown += (k == 0 ? "" : "\n") + lines[k];
  }
  return shown;
}

std::pair<int, int> Backend::client_size(Window window) {
  // A print page has the size of an A4 sheet at 96 pixels per inch, whatever its options say.
  if (is_print_page(window)) return {kPageWidth, kPageHeight};
  const WindowOptions& o = window_options(window);
  return {int(std::lround(o.width * kScreenWidth)), int(std::lround(o.height * kScreenHeight))};
}

TextSize Backend::text_extent(Window, const Font& font, const std::string& text) {
  // The default measure, at screen resolution; a backend that draws may measure otherwise.
  return measure_text(font, text, 96);
}

BusyScope::BusyScope(bool wait_cursor) : wait_cursor_(wait_cursor) {
  ++state().busy;
  if (wait_cursor_) ++state().waiting;
  update_wait_cursor();
}

BusyScope::~BusyScope() {
  --state().busy;
  if (wait_cursor_) --state().waiting;
  update_wait_cursor();
}

ModalScope::ModalScope() {
  ++state().modal;
  update_wait_cursor();
}

ModalScope::~ModalScope() {
  --state().modal;
  update_wait_cursor();
}

bool command_running() { return state().busy > 0; }
bool wait_cursor_shown() { return state().wait_cursor; }

// ---- Windows

Window create_window(const WindowOptions& options) {
  Window handle = state().next++;
  // Handles are taken in creation order and never reused while the kit lives.
  WindowState w;
  w.options = options;
  w.options.title = shown_title(options.title);
  if (!options.file.empty()) {
    // A window showing a file is always a scrolling text window.
    w.options.scroll_text = true;
    std::string text;
    // Lines handed over with the options are taken instead of reading the file again; a file that
    // cannot be read leaves the window without lines.
    if (w.options.file_lines)
      w.lines = std::move(*w.options.file_lines);
    else if (platform::read_text_file(options.file, text))
      w.lines = platform::split_lines(text);
  }
  // The lines live once, in the window; the options it keeps no longer hold a copy.
  w.options.file_lines.reset();  // kept once, as the window's lines
  w.font = options.font;
  for (const MenuItem& item : options.menu)
    if (item.id != 0) w.menu_states[item.id] = item.state;
  for (const ToolbarItem& item : options.toolbar) w.toolbar_states.push_back(item.state);
  state().windows.emplace(handle, std::move(w));
  // The window is in the map before the backend hears of it, so the backend can already ask for
  // its options and size.
  backend().window_created(handle);
  return handle;
}

bool window_is_open(Window window) {
  auto it = state().windows.find(window);
  return it != state().windows.end() && it->second.open;
}

void destroy_window(Window window) {
  auto it = state().windows.find(window);
  // Destroying twice, or a handle never handed out, does nothing.
  if (it == state().windows.end() || !it->second.open) return;
  it->second.open = false;
  // Without a mouse handler and timers, no further mouse or timer event can reach the closed
  // window, and run_event skips it anyway.
  it->second.mouse = nullptr;
  it->second.timers.clear();
  backend().window_destroyed(window);
}

void activate_window(Window window) {
  if (window_state(window).open) backend().activate(window);
}

void redraw_window(Window window) {
  WindowState& w = window_state(window);
  // The program's paint handler runs first, so the backend is told of the change with the picture
  // it just recorded.
  if (w.options.paint) w.options.paint(window);
  backend().window_changed(window);
}

void flash_window(Window window) { backend().flash(window); }

void REDEFINE_WINDOW(Window window, const WindowRedefinition& change) {
  WindowState& w = window_state(window);
  // Only the parts the change sets are replaced; the others stay as they were.
  if (change.brush) w.options.brush = *change.brush;
  if (change.cursor) w.options.cursor = *change.cursor;
  if (change.paint) w.options.paint = *change.paint;
  backend().window_changed(window);
}

std::string window_title(Window window) { return window_state(window).options.title; }
// Cursors and icons are passed through as given: the backend interprets the number or the name.
int load_cursor(int cursor) { return cursor; }
std::string load_icon(const std::string& name) { return name; }

const WindowOptions& window_options(Window window) { return window_state(window).options; }
int mouse_mask(Window window) { return window_state(window).mask; }
bool is_print_page(Window window) { return window_state(window).print_page; }

Window find_window_by_title(const std::string& title) {
  for (auto& [handle, w] : state().windows)
    if (w.open && w.options.title == title) return handle;
  return 0;
}

std::vector<Window> open_windows() {
  std::vector<Window> result;
  for (auto& [handle, w] : state().windows)
    if (w.open) result.push_back(handle);
  return result;
}

// ---- Scrolling text

namespace {

// Appends to the open line or starts a new one; past twice the history the oldest lines go, in
// one step, so that the cost per line stays constant.
void append_scroll_text(WindowState& w, const std::string& text) {
  // Text written without ending its line joins the last line instead of starting one.
  if (w.line_open && !w.lines.empty()) {
    w.lines.back() += text;
    return;
  }
  if (w.lines.size() >= 2 * kScrollHistoryLines)
    w.lines.erase(w.lines.begin(),
                  w.lines.begin() + static_cast<std::ptrdiff_t>(w.lines.size() - kScrollHistoryLines));
  w.lines.push_back(text);
}

}  // namespace

void WRITE_SCROLL_LINE(Window window, const std::string& text, bool end_line) {
  WindowState& w = window_state(window);
  append_scroll_text(w, text);
  // Whether the next text continues this line is known only after it was appended.
  w.line_open = !end_line;
  // The backend gets the text as written, with the line-end flag, not the joined line.
  backend().scroll_line(window, text, end_line);
}

std::string READ_SCROLL_LINE(Window window) {
  // Only checks the handle before waiting for input.
  window_state(window);
  for (;;) {
    TypedLine typed;
    {
      // The read is a dialog of sorts: while the user types, the wait cursor of a running command
      // is hidden.
      ModalScope modal;
      typed = backend().read_scroll_line(window);
    }
    // Looked up again after the read instead of held across it.
    WindowState& w = window_state(window);
    // A typed line within the limit is kept in the window's history as a whole line and returned.
    if (typed.length <= kMaxLineLength) {
      append_scroll_text(w, typed.text);
      w.line_open = false;
      return typed.text;
    }
    // Taken whole or not at all: a line cut short would name another file or folder.
    w.line_open = false;
    WRITE_SCROLL_LINE(window, " !! The line typed is " + std::to_string(typed.length) +
                                  " characters long, more than the " +
                                  std::to_string(kMaxLineLength) +
                                  " characters a line can hold: type it again");
  }
}

void SET_SCROLL_POSITION(Window window, int line, int column) {
  WindowState& w = window_state(window);
  w.scroll = {std::max(1, line), std::max(1, column)};
  backend().scroll_position_changed(window);
}

const std::vector<std::string>& scroll_lines(Window window) { return window_state(window).lines; }

std::pair<int, int> scroll_position(Window window) { return window_state(window).scroll; }

// ---- Dialogs

void SET_DIALOG_ITEM(Dialog& dialog, int index, int kind, const std::string& caption,
                     const std::string& text, int item_state, const ItemLayout& layout) {
  // Items are numbered from 1, as in the programs.
  if (index < 1) platform::fatal_stop("window kit: dialog item index below 1");
  // The dialog grows to hold the index: item 3 of an empty dialog makes three items, the first two
  // left at their defaults.
  if (static_cast<int>(dialog.size()) < index) dialog.resize(static_cast<std::size_t>(index));
  DialogItem& item = dialog[static_cast<std::size_t>(index - 1)];
  item.kind = kind;
  item.caption = caption;
  item.text = text;
  item.state = item_state;
  item.x = layout.x;
  item.y = layout.y;
  item.width = layout.width;
  item.height = layout.height;
  item.group = layout.group;
}

int DIALOG_BOX(Dialog& dialog, const std::string& title, Window owner, int width, int height) {
  ModalScope modal;
  // The ModalScope hides the wait cursor while the dialog is open, for as long as the backend
  // keeps it.
  return backend().dialog_box(dialog, shown_title(title), owner, width, height);
}

int message_box(const std::string& text, const std::string& title, int style) {
  ModalScope modal;
  return backend().message_box(text, title, style);  // the terminal shows the title as given
}

namespace {

// The file chosen is the one its name names from the folder current when it was given (a typed
// or scripted answer may be relative: "../x.xy"): its path is made whole there, before its folder
// becomes the current folder, from which the relative name would name another file.
void take_chosen_folder(std::optional<std::string>& path) {
  // No answer, or a blank one, leaves the path and the current folder as they were.
  if (!path || path->find_first_not_of(' ') == std::string::npos) return;
  *path = platform::whole_path(*path);
  // The folder kept includes its final '/'; a path without any '/' gives an empty folder, since
  // npos plus 1 wraps to 0.
  platform::set_current_folder(path->substr(0, path->find_last_of('/') + 1));
}

}  // namespace

std::optional<std::string> open_file_dialog(const std::string& title, const std::string& folder,
                                            const std::vector<FileFilter>& filters,
                                            const std::string& file_name) {
  std::optional<std::string> path;
  {
    ModalScope modal;
    path = backend().open_file(shown_title(title), folder, filters, file_name);
  }
  take_chosen_folder(path);
  return path;
}

std::optional<std::string> save_file_dialog(const std::string& title, const std::string& folder,
                                            const std::string& file_name,
                                            const std::vector<FileFilter>& filters,
                                            bool ask_before_overwrite) {
  std::optional<std::string> path;
  {
    ModalScope modal;
    path = backend().save_file(shown_title(title), folder, file_name, filters, ask_before_overwrite);
  }
  take_chosen_folder(path);
  return path;
}

void keep_usable_during_dialogs(Window window) {
  auto it = state().windows.find(window);
  // Only an open window is marked; the mark goes with the window when it closes, since
  // usable_during_dialogs also asks for open.
  if (it != state().windows.end() && it->second.open) it->second.usable_during_dialogs = true;
}

bool usable_during_dialogs(Window window) {
  auto it = state().windows.find(window);
  return it != state().windows.end() && it->second.open && it->second.usable_during_dialogs;
}

int choose_colour(int initial, const std::string& title) {
  ModalScope modal;
  return backend().choose_colour(shown_title(title), initial);
}

// ---- Menus and toolbar

void update_menu_item(Window window, int id, int item_state, const std::string& caption) {
  WindowState& w = window_state(window);
  // The state is kept even for an id that no menu item has; an empty caption keeps the current
  // caption.
  w.menu_states[id] = item_state;
  if (!caption.empty())
    for (MenuItem& item : w.options.menu)
      if (item.id == id) item.caption = caption;
  backend().window_changed(window);
}

int menu_item_state(Window window, int id) {
  const WindowState& w = window_state(window);
  auto it = w.menu_states.find(id);
  // Ids never set count as enabled.
  return it == w.menu_states.end() ? kMenuEnabled : it->second;
}

int LOAD_BITMAP(const std::string& name) {
  // Only names of images built into the program are accepted; 0 means none loaded.
  if (!find_program_image(name)) {
    std::cerr << "window kit: the program has no image named \"" << name << "\"\n";
    return 0;
  }
  std::vector<std::string>& names = state().bitmaps;
  // Loading the same name again returns its first handle rather than a new one.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return kFirstBitmap + int(i);
  names.push_back(name);
  return kFirstBitmap + int(names.size()) - 1;
}

std::string bitmap_name(int bitmap) {
  const std::vector<std::string>& names = state().bitmaps;
  const int index = bitmap - kFirstBitmap;
  // Handles outside the loaded range give an empty name, which bitmap_image turns into null.
  return index >= 0 && index < int(names.size()) ? names[std::size_t(index)] : std::string();
}

const ToolImage* bitmap_image(int bitmap) {
  const std::string name = bitmap_name(bitmap);
  return name.empty() ? nullptr : find_program_image(name);
}

void SET_TOOL_BITMAP_ITEM(ToolBitmap& record, int bitmap) {
  record.bitmap = bitmap;
  // The standard set holds as many images as standard_images lists; any other bitmap is a single
  // image.
  record.images = bitmap == kStandardImageSet ? int(standard_images().size()) : 1;
}

void SET_TOOLBAR_ITEM(std::vector<ToolbarItem>& bar, int index, const ToolBitmap& bitmap, int image,
                      int id, int style, int item_state, const std::string& tooltip) {
  // Items are numbered from 1 and the bar grows to hold the index, as for dialog items.
  if (index < 1) platform::fatal_stop("window kit: toolbar item index below 1");
  if (static_cast<int>(bar.size()) < index) bar.resize(static_cast<std::size_t>(index));
  ToolbarItem& item = bar[static_cast<std::size_t>(index - 1)];
  item.bitmap = bitmap;
  item.image = image;
  item.id = id;
  item.style = style;
  item.state = item_state;
  item.help = tooltip;
}

void UPDATE_TOOLBAR_ITEM(Window window, int button, int item_state) {
  WindowState& w = window_state(window);
  // Buttons outside the bar are ignored.
  if (button < 1 || button > int(w.toolbar_states.size())) return;
  w.toolbar_states[std::size_t(button - 1)] = item_state;
  backend().window_changed(window);
}

int toolbar_item_state(Window window, int button) {
  const WindowState& w = window_state(window);
  // A button the bar does not have reports as hidden.
  if (button < 1 || button > int(w.toolbar_states.size())) return kToolHidden;
  return w.toolbar_states[std::size_t(button - 1)];
}

ToolbarButtonView toolbar_button(Window window, int button) {
  const WindowState& w = window_state(window);
  ToolbarButtonView view;
  // Out of range, the view stays at its defaults.
  if (button < 1 || button > int(w.options.toolbar.size())) return view;
  const ToolbarItem& item = w.options.toolbar[std::size_t(button - 1)];
  const int s = toolbar_item_state(window, button);
  view.separator = item.style == kToolSeparator;
  view.shown = (s & kToolHidden) == 0;
  // A button is usable only when it is not a separator, not hidden and has the enabled bit; one
  // that shares its menu item's state is also off while that item is greyed.
  view.enabled = !view.separator && view.shown && (s & kToolEnabled) != 0 &&
                 !(item.shares_menu_state && (menu_item_state(window, item.id) & kMenuGreyed));
  view.tooltip = item.help;
  if (!view.separator) {
    if (item.bitmap.bitmap == kStandardImageSet) {
      // A standard image shows as "standard N" only for N within the set; another number leaves
      // the image name empty.
      if (item.image >= 1 && item.image <= int(standard_images().size()))
        view.image = "standard " + std::to_string(item.image);
    } else {
      view.image = bitmap_name(item.bitmap.bitmap);
    }
  }
  return view;
}

// ---- Status bar

void set_status_item(std::vector<StatusItem>& items, int index, int kind, double width,
                     const std::string& text) {
  if (index < 1) platform::fatal_stop("window kit: status item index below 1");
  if (static_cast<int>(items.size()) < index) items.resize(static_cast<std::size_t>(index));
  // The item is replaced whole; indices below it that did not exist become default items.
  items[std::size_t(index - 1)] = StatusItem{kind, width, text};
}

void update_status_bar(Window window, const std::vector<StatusItem>& items) {
  window_state(window).options.status_bar = items;
  backend().window_changed(window);
}

void update_status_bar(Window window, int item, const std::string& text) {
  if (item < 1) platform::fatal_stop("window kit: status item index below 1");
  std::vector<StatusItem>& items = window_state(window).options.status_bar;
  // Setting the text of an item beyond the bar makes the bar longer, with default items between.
  if (static_cast<int>(items.size()) < item) items.resize(static_cast<std::size_t>(item));
  items[std::size_t(item - 1)].text = text;
  backend().window_changed(window);
}

std::string status_time_text() {
  const platform::DateTime t = platform::now();
  // The hour is not padded, the minute is: 9 hours 5 minutes gives "9:05".
  return std::to_string(t.hour) + ":" + two_digits(t.minute);
}

std::string status_date_text() {
  const platform::DateTime t = platform::now();
  // Month first, then day, both two digits, then the full year.
  return two_digits(t.month) + "-" + two_digits(t.day) + "-" + std::to_string(t.year);
}

LockKeys lock_keys_from_indicators(unsigned mask, int num_lock_index, int caps_lock_index) {
  constexpr int kBits = 8 * sizeof mask;
  // An index that is negative or beyond the bits of the mask counts as off, so an indicator the
  // system does not report never shows as on.
  auto on = [mask](int index) { return index >= 0 && index < kBits && ((mask >> index) & 1U) != 0; };
  return LockKeys{on(num_lock_index), on(caps_lock_index)};
}

std::string status_text(Window window, int item) {
  const std::vector<StatusItem>& items = window_state(window).options.status_bar;
  if (item < 1 || item > int(items.size())) return "";
  const StatusItem& s = items[std::size_t(item - 1)];
  switch (s.kind) {
    // Lock keys, time and date are worked out at each call rather than stored, so a repaint shows
    // the current value.
    case kStatusNumLock: return backend().lock_keys().num_lock ? "NUM" : "";
    case kStatusCapsLock: return backend().lock_keys().caps_lock ? "CAPS" : "";
    case kStatusTime: return status_time_text();
    case kStatusDate: return status_date_text();
    default: return s.text;
  }
}

const std::vector<StatusItem>& status_items(Window window) {
  return window_state(window).options.status_bar;
}

// ---- Drawing

Paint START_AUTOPAINT(Window window) {
  WindowState& w = window_state(window);
  // A new picture starts empty, with the current point at the origin; the committed picture stays
  // on screen until END_AUTOPAINT.
  w.recording.clear();
  w.recording_active = true;
  w.cx = w.cy = 0;
  // The paint handle is the window handle itself.
  return window;
}

void RESTART_AUTOPAINT(Window window) {
  WindowState& w = window_state(window);
  // Recording continues from a copy of what is shown, so new commands are added on top of the last
  // picture.
  w.recording = w.committed;
  w.recording_active = true;
}

void END_AUTOPAINT(Paint paint) {
  WindowState& w = window_state(paint);
  // Without a recording in progress the picture stays as it is; the backend is told in both cases.
  if (w.recording_active) {
    w.committed = std::move(w.recording);
    w.recording.clear();
    w.recording_active = false;
  }
  backend().window_changed(paint);
}

void NEW_PEN(Paint paint, int colour, int style, double width) {
  record(paint, DrawCommand::kPen, {double(colour), double(style), width});
}

void NEW_BRUSH(Paint paint, int colour) { record(paint, DrawCommand::kBrush, {double(colour)}); }

Font create_font(const std::string& face, double size, bool italic, bool bold, double rotation) {
  return Font{face, size, italic, bold, rotation};
}

void NEW_FONT(Paint paint, const Font& font) {
  // The window's font is also changed here, so later GET_TEXT_EXTENT calls measure in the font
  // that will draw.
  window_state(paint).font = font;
  record(paint, DrawCommand::kFont,
         {font.size, double(font.italic), double(font.bold), font.rotation}, font.face);
}

void WRITE_TEXT(Paint paint, const std::string& text, std::optional<double> x, double y,
                int colour, const TextOptions& options) {
  if (options.font) NEW_FONT(paint, *options.font);
  double left = x.value_or(0.0);
  // Centring applies only when no x was given; a given x always wins.
  const bool centred = options.centred && !x;
  // Example: a text a tenth of the client width wide starts at 0.45.
  if (centred) left = 0.5 - GET_TEXT_EXTENT(paint, text).first / 2;
  record(paint, DrawCommand::kText,
         {left, y, double(colour), double(options.background.value_or(-1)), options.rotation,
          double(centred)},
         text);
}

void DRAW_LINE(Paint paint, std::optional<double> x, std::optional<double> y,
               std::optional<std::pair<double, double>> start) {
  WindowState& w = window_state(paint);
  // A given start moves the current point before drawing, so the line runs from it.
  if (start) {
    w.cx = start->first;
    w.cy = start->second;
  }
  // A missing end coordinate keeps the current one: no y draws a horizontal line at the current
  // height.
  const double x2 = x.value_or(w.cx), y2 = y.value_or(w.cy);
  record(paint, DrawCommand::kLine, {w.cx, w.cy, x2, y2});
  // The end becomes the current point, so successive calls draw a connected path.
  w.cx = x2;
  w.cy = y2;
}

void DRAW_CIRCLE(Paint paint, double cx, double cy, double radius) {
  record(paint, DrawCommand::kCircle, {cx, cy, radius});
}

void DRAW_RECTANGLE(Paint paint, double left, double top, double right, double bottom) {
  record(paint, DrawCommand::kRectangle, {left, top, right, bottom});
}

void DRAW_POLYGON(Paint paint, const std::vector<std::pair<double, double>>& points) {
  std::vector<double> values;
  // Points are flattened as x1, y1, x2, y2 and so on, in order.
  for (auto [px, py] : points) {
    values.push_back(px);
    values.push_back(py);
  }
  record(paint, DrawCommand::kPolygon, std::move(values));
}

Rect GET_RECT(Window window) {
  // Checks the handle before asking the backend for its size.
  window_state(window);
  const auto [width, height] = backend().client_size(window);
  return Rect{0, 0, width, height};
}

std::pair<double, double> GET_TEXT_EXTENT(Paint paint, const std::string& text) {
  const WindowState& w = window_state(paint);
  const Rect r = GET_RECT(paint);
  const TextSize size = backend().text_extent(paint, w.font, text);
  // Pixel sizes are turned into fractions of the client area: 64 pixels of a 640-pixel width give
  // 0.1. A zero-sized area is taken as 1 pixel wide and high.
  return {size.width / std::max(1, r.right - r.left), size.height / std::max(1, r.bottom - r.top)};
}

const DisplayList& display_list(Window window) { return window_state(window).committed; }

void put_back_display_list(Window window, const DisplayList& picture) {
  WindowState& w = window_state(window);
  // The picture becomes the shown one at once and any recording in progress is dropped.
  w.committed = picture;
  w.recording.clear();
  w.recording_active = false;
  backend().window_changed(window);
}

// ---- Mouse

void CAPTURE_MOUSE_EVENTS(Window window, MouseHandler handler, int mask) {
  WindowState& w = window_state(window);
  // Replaces any earlier handler and mask of the window.
  w.mouse = std::move(handler);
  w.mask = mask;
}

void RELEASE_MOUSE_EVENTS(Window window) {
  WindowState& w = window_state(window);
  w.mouse = nullptr;
  w.mask = 0;
}

double X_PIXEL_TO_PORTION(Window window, int x_pixel) {
  const Rect r = GET_RECT(window);
  // The pixel is measured from the client area's left edge and divided by its width, taken as at
  // least 1.
  return double(x_pixel - r.left) / std::max(1, r.right - r.left);
}

double Y_PIXEL_TO_PORTION(Window window, int y_pixel) {
  const Rect r = GET_RECT(window);
  return double(y_pixel - r.top) / std::max(1, r.bottom - r.top);
}

std::pair<double, double> POINT_TO_PORTION(Window window, int x_pixel, int y_pixel) {
  return {X_PIXEL_TO_PORTION(window, x_pixel), Y_PIXEL_TO_PORTION(window, y_pixel)};
}

MouseEvent complete_mouse_event(Window window, MouseEvent e) {
  if (e.kind == kMouseLeftBox) {
    // A box is normalised so x and y are its top-left corner; every other event is a point whose
    // box is just that point.
    if (e.x2 < e.x) std::swap(e.x, e.x2);
    if (e.y2 < e.y) std::swap(e.y, e.y2);
  } else {
    e.x2 = e.x;
    e.y2 = e.y;
  }
  const Rect r = GET_RECT(window);
  // Fractions are rounded to the nearest pixel: 0.25 of 640 pixels gives 160.
  auto px = [&](double f) { return r.left + int(std::lround(f * (r.right - r.left))); };
  auto py = [&](double f) { return r.top + int(std::lround(f * (r.bottom - r.top))); };
  e.x_pixel = px(e.x);
  e.y_pixel = py(e.y);
  e.box = Rect{e.x_pixel, e.y_pixel, px(e.x2), py(e.y2)};
  return e;
}

// ---- Commands, timers and printing

void start_timer(Window window, int command_id, int milliseconds, bool repeat) {
  WindowState& w = window_state(window);
  // Starting a timer with an id already running replaces it. The kit keeps at least 0
  // milliseconds, while the backend is given at least 1.
  w.timers[command_id] = Timer{std::max(0, milliseconds), repeat};
  backend().timer_changed(window, command_id, std::max(1, milliseconds), repeat);
}

void stop_timer(Window window, int command_id) {
  WindowState& w = window_state(window);
  // Stopping a timer that is not running does not call the backend.
  if (w.timers.erase(command_id)) backend().timer_changed(window, command_id, 0, false);
}

bool timer_running(Window window, int command_id) {
  return window_state(window).timers.count(command_id) != 0;
}

Paint start_print_job(const std::string& job_title) {
  const std::string title = shown_title(job_title);
  WindowOptions options;
  options.title = title;
  options.shown = false;
  // The page takes a handle of its own from the same counter as windows.
  const Window page = state().next++;
  WindowState w;
  w.options = options;
  w.font = options.font;
  w.print_page = true;
  // The page is registered before the print starts, so the backend can already ask for its size,
  // the A4 page.
  state().windows.emplace(page, std::move(w));
  bool started = false;
  {
    ModalScope modal;
    started = backend().start_print(page, title);
  }
  if (!started) {
    // The page is forgotten again when the job did not start, and 0 tells the caller; its handle
    // is not reused.
    state().windows.erase(page);
    state().print_not_started = backend().print_not_started();
    return 0;
  }
  // A started job clears the reason of an earlier one that failed.
  state().print_not_started.clear();
  return START_AUTOPAINT(page);
}

std::string print_not_started_reason() { return state().print_not_started; }

std::string END_PRINT(Paint paint) {
  WindowState& w = window_state(paint);
  if (!w.print_page) platform::fatal_stop("window kit: END_PRINT without a print job");
  if (w.recording_active) {
    w.committed = std::move(w.recording);
    w.recording_active = false;
  }
  // A copy of the page is kept in printed_pages before the backend prints it.
  state().printed.push_back(w.committed);
  std::string where = backend().print_page(paint);
  // The page is closed like a destroyed window and stays in the map.
  w.open = false;
  backend().window_destroyed(paint);
  return where;
}

const std::vector<DisplayList>& printed_pages() { return state().printed; }

// ---- Events

void deliver_command(Window window, int id) {
  // Checks the handle at once, so an unknown window stops the program here rather than when the
  // event runs.
  window_state(window);
  dispatch(PendingEvent{PendingEvent::kCommand, window, id, {}});
}

void deliver_mouse(Window window, const MouseEvent& event) {
  window_state(window);
  dispatch(PendingEvent{PendingEvent::kMouse, window, 0, event});
}

void request_close(Window window) {
  window_state(window);
  dispatch(PendingEvent{PendingEvent::kClose, window, 0, {}});
}

void timer_expired(Window window, int command_id) {
  WindowState& w = window_state(window);
  auto it = w.timers.find(command_id);
  // An expiry for a timer that was stopped meanwhile is ignored.
  if (it == w.timers.end()) return;
  // A one-shot timer is removed before its command runs, so the handler sees it stopped and may
  // start it again.
  if (!it->second.repeat) {
    w.timers.erase(it);
    backend().timer_changed(window, command_id, 0, false);
  }
  dispatch(PendingEvent{PendingEvent::kTimer, window, command_id, {}});
}

void run_event_loop(Window main_window) { backend().run_event_loop(main_window); }

void shutdown() {
  // Only a windowed backend is taken down here; the headless one and its windows stay in place.
  if (!state().backend || !state().backend->windowed()) return;
  state().backend.reset();
  state().windows.clear();
}

}  // namespace platform
