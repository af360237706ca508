// Window bookkeeping and drawing records of the window kit, shared by every backend.
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/fatal.h"
#include "platform/kit_backend.h"
#include "platform/system.h"

namespace kit {
namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

struct WindowState {
  WindowOptions options;
  bool open = true;
  std::vector<std::string> lines;
  bool line_open = false;  // last line written without its end
  DisplayList committed;   // what a repaint shows
  DisplayList recording;   // being recorded between START_AUTOPAINT and END_AUTOPAINT
  bool recording_active = false;
  double cx = 0, cy = 0;   // current point
  Font font;
  MouseHandler mouse;
  int mask = 0;
  std::map<int, int> menu_states;
  std::map<int, int> toolbar_states;
  std::map<int, std::string> status_texts;
  std::map<int, int> timers;
};

struct KitState {
  std::map<Window, WindowState> windows;
  Window next = 1;
  std::unique_ptr<Backend> backend;
};

KitState& state() {
  static KitState s;
  return s;
}

WindowState& window_state(Window window) {
  auto it = state().windows.find(window);
  if (it == state().windows.end())
    platform::fatal_stop("window kit: no window with handle " + std::to_string(window));
  return it->second;
}

DisplayList& target(Paint paint) {
  WindowState& w = window_state(paint);
  return w.recording_active ? w.recording : w.committed;
}

void record(Paint paint, DrawCommand::Op op, std::vector<double> values, std::string text = {}) {
  target(paint).push_back(DrawCommand{op, std::move(values), std::move(text)});
}

}  // namespace

std::unique_ptr<Backend> make_headless_backend();
#ifdef SUITE_HAVE_QT
std::unique_ptr<Backend> make_qt_backend();
#endif

std::unique_ptr<Backend> make_default_backend() {
#ifdef SUITE_HAVE_QT
  const bool headless_asked = platform::get_environment("KIT_HEADLESS").has_value();
  const bool display = platform::get_environment("DISPLAY").has_value() ||
                       platform::get_environment("WAYLAND_DISPLAY").has_value() ||
                       platform::get_environment("QT_QPA_PLATFORM").has_value();
  if (!headless_asked && display) return make_qt_backend();
#endif
  return make_headless_backend();
}

void set_backend(std::unique_ptr<Backend> b) { state().backend = std::move(b); }

Backend& backend() {
  if (!state().backend) state().backend = make_default_backend();
  return *state().backend;
}

void use_backend(std::unique_ptr<Backend> b) {
  state().backend.reset();
  state().windows.clear();
  state().next = 1;
  state().backend = std::move(b);
}

void use_headless_backend() { use_backend(make_headless_backend()); }

// ---- Windows

Window create_window(const WindowOptions& options) {
  Window handle = state().next++;
  WindowState w;
  w.options = options;
  w.font = options.font;
  for (const MenuItem& item : options.menu)
    if (item.id != 0) w.menu_states[item.id] = item.state;
  for (std::size_t i = 0; i < options.status_bar.size(); ++i)
    w.status_texts[static_cast<int>(i) + 1] = options.status_bar[i].text;
  state().windows.emplace(handle, std::move(w));
  backend().window_created(handle);
  return handle;
}

bool window_is_open(Window window) {
  auto it = state().windows.find(window);
  return it != state().windows.end() && it->second.open;
}

void destroy_window(Window window) {
  auto it = state().windows.find(window);
  if (it == state().windows.end() || !it->second.open) return;
  it->second.open = false;
  it->second.mouse = nullptr;
  backend().window_destroyed(window);
}

void activate_window(Window window) { window_state(window); }

void redraw_window(Window window) {
  WindowState& w = window_state(window);
  if (w.options.paint) w.options.paint(window);
  backend().window_changed(window);
}

void flash_window(Window window) { backend().flash(window); }

void REDEFINE_WINDOW(Window window, const WindowRedefinition& change) {
  WindowState& w = window_state(window);
  if (change.brush) w.options.brush = *change.brush;
  if (change.cursor) w.options.cursor = *change.cursor;
  if (change.paint) w.options.paint = *change.paint;
  backend().window_changed(window);
}

Window create_text_file_window(const std::string& title, const std::string& path) {
  WindowOptions options;
  options.title = title;
  options.scroll_text = true;
  Window window = create_window(options);
  WindowState& w = window_state(window);
  std::string text;
  if (platform::read_whole_file(path, text)) w.lines = platform::split_lines(text);
  backend().window_changed(window);
  return window;
}

std::string window_title(Window window) { return window_state(window).options.title; }
int load_cursor(int cursor) { return cursor; }
std::string load_icon(const std::string& name) { return name; }

const WindowOptions& window_options(Window window) { return window_state(window).options; }
int mouse_mask(Window window) { return window_state(window).mask; }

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

void WRITE_SCROLL_LINE(Window window, const std::string& text, bool end_line) {
  WindowState& w = window_state(window);
  if (w.line_open && !w.lines.empty())
    w.lines.back() += text;
  else
    w.lines.push_back(text);
  w.line_open = !end_line;
  backend().scroll_line(window, text, end_line);
}

std::string READ_SCROLL_LINE(Window window) {
  WindowState& w = window_state(window);
  std::string line = backend().read_scroll_line(window);
  if (line.size() > 256) line.resize(256);
  if (w.line_open && !w.lines.empty())
    w.lines.back() += line;
  else
    w.lines.push_back(line);
  w.line_open = false;
  return line;
}

void SET_SCROLL_POSITION(Window window, int) { window_state(window); }

const std::vector<std::string>& scroll_lines(Window window) { return window_state(window).lines; }

// ---- Dialogs

void SET_DIALOG_ITEM(Dialog& dialog, int index, int kind, const std::string& caption,
                     const std::string& text, int item_state) {
  if (index < 1) platform::fatal_stop("window kit: dialog item index below 1");
  if (static_cast<int>(dialog.size()) < index) dialog.resize(static_cast<std::size_t>(index));
  DialogItem& item = dialog[static_cast<std::size_t>(index - 1)];
  item.kind = kind;
  item.caption = caption;
  item.text = text;
  item.state = item_state;
}

int DIALOG_BOX(Dialog& dialog, const std::string& title, Window owner, int width) {
  return backend().dialog_box(dialog, title, owner, width);
}

int message_box(const std::string& text, const std::string& title, int style) {
  return backend().message_box(text, title, style);
}

std::optional<std::string> open_file_dialog(const std::string& title, const std::string& folder,
                                            const std::vector<FileFilter>& filters,
                                            const std::string& file_name) {
  auto path = backend().open_file(title, folder, filters, file_name);
  if (path) {
    const std::size_t cut = path->find_last_of("/\\");
    if (cut != std::string::npos) platform::set_current_folder(path->substr(0, cut + 1));
  }
  return path;
}

std::optional<std::string> save_file_dialog(const std::string& title, const std::string& folder,
                                            const std::string& file_name,
                                            const std::vector<FileFilter>& filters,
                                            bool ask_before_overwrite) {
  auto path = backend().save_file(title, folder, file_name, filters, ask_before_overwrite);
  if (path) {
    const std::size_t cut = path->find_last_of("/\\");
    if (cut != std::string::npos) platform::set_current_folder(path->substr(0, cut + 1));
  }
  return path;
}

int choose_colour(const std::string& title) { return backend().choose_colour(title); }

// ---- Menus, toolbar, status bar

void update_menu_item(Window window, int id, int item_state, const std::string& caption) {
  WindowState& w = window_state(window);
  w.menu_states[id] = item_state;
  if (!caption.empty())
    for (MenuItem& item : w.options.menu)
      if (item.id == id) item.caption = caption;
  backend().window_changed(window);
}

int menu_item_state(Window window, int id) {
  const WindowState& w = window_state(window);
  auto it = w.menu_states.find(id);
  return it == w.menu_states.end() ? kMenuEnabled : it->second;
}

void SET_TOOL_BITMAP_ITEM(std::vector<ToolbarItem>& bar, int index, int bitmap, int id,
                          const std::string& help) {
  if (index < 1) platform::fatal_stop("window kit: toolbar item index below 1");
  if (static_cast<int>(bar.size()) < index) bar.resize(static_cast<std::size_t>(index));
  bar[static_cast<std::size_t>(index - 1)] = ToolbarItem{id, bitmap, help, 0};
}

void SET_TOOLBAR_ITEM(std::vector<ToolbarItem>& bar, int index, int id, const std::string& help) {
  SET_TOOL_BITMAP_ITEM(bar, index, 0, id, help);
}

void UPDATE_TOOLBAR_ITEM(Window window, int id, int item_state) {
  window_state(window).toolbar_states[id] = item_state;
  backend().window_changed(window);
}

int LOAD_BITMAP(const std::string& name) { return static_cast<int>(std::hash<std::string>{}(name) & 0x7fff) + 100; }

void update_status_bar(Window window, int item, const std::string& text) {
  window_state(window).status_texts[item] = text;
  backend().window_changed(window);
}

std::string status_text(Window window, int item) {
  const WindowState& w = window_state(window);
  auto it = w.status_texts.find(item);
  return it == w.status_texts.end() ? std::string() : it->second;
}

// ---- Drawing

Paint START_AUTOPAINT(Window window) {
  WindowState& w = window_state(window);
  w.recording.clear();
  w.recording_active = true;
  w.cx = w.cy = 0;
  return window;
}

void RESTART_AUTOPAINT(Window window) {
  WindowState& w = window_state(window);
  w.recording = w.committed;
  w.recording_active = true;
}

void END_AUTOPAINT(Paint paint) {
  WindowState& w = window_state(paint);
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
  window_state(paint).font = font;
  record(paint, DrawCommand::kFont,
         {font.size, double(font.italic), double(font.bold), font.rotation}, font.face);
}

void WRITE_TEXT(Paint paint, const std::string& text, std::optional<double> x, double y,
                int colour, const TextOptions& options) {
  if (options.font) NEW_FONT(paint, *options.font);
  double left = x.value_or(0.0);
  const bool centred = options.centred && !x;
  if (centred) left = 0.5 - GET_TEXT_EXTENT(paint, text).first / 2;
  record(paint, DrawCommand::kText,
         {left, y, double(colour), double(options.background.value_or(-1)), options.rotation,
          double(centred)},
         text);
}

void DRAW_LINE(Paint paint, std::optional<double> x, std::optional<double> y,
               std::optional<std::pair<double, double>> start) {
  WindowState& w = window_state(paint);
  if (start) {
    w.cx = start->first;
    w.cy = start->second;
  }
  const double x2 = x.value_or(w.cx), y2 = y.value_or(w.cy);
  record(paint, DrawCommand::kLine, {w.cx, w.cy, x2, y2});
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
  for (auto [px, py] : points) {
    values.push_back(px);
    values.push_back(py);
  }
  record(paint, DrawCommand::kPolygon, std::move(values));
}

Rect GET_RECT(Window window) {
  const WindowOptions& o = window_state(window).options;
  return Rect{0, 0, int(std::lround(o.width * kScreenWidth)),
              int(std::lround(o.height * kScreenHeight))};
}

std::pair<double, double> GET_TEXT_EXTENT(Paint paint, const std::string& text) {
  const WindowState& w = window_state(paint);
  const Rect r = GET_RECT(paint);
  // A fixed-pitch estimate: a character is 0.6 of the font height, at 96 pixels per inch.
  const double height_pixels = w.font.size * 96.0 / 72.0;
  const double width_pixels = 0.6 * height_pixels * double(text.size());
  return {width_pixels / std::max(1, r.right - r.left), height_pixels / std::max(1, r.bottom - r.top)};
}

const DisplayList& display_list(Window window) { return window_state(window).committed; }

// ---- Mouse

void CAPTURE_MOUSE_EVENTS(Window window, MouseHandler handler, int mask) {
  WindowState& w = window_state(window);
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
  return double(x_pixel - r.left) / std::max(1, r.right - r.left);
}

double Y_PIXEL_TO_PORTION(Window window, int y_pixel) {
  const Rect r = GET_RECT(window);
  return double(y_pixel - r.top) / std::max(1, r.bottom - r.top);
}

std::pair<double, double> POINT_TO_PORTION(Window window, int x_pixel, int y_pixel) {
  return {X_PIXEL_TO_PORTION(window, x_pixel), Y_PIXEL_TO_PORTION(window, y_pixel)};
}

// ---- Timers and printing

void start_timer(Window window, int command_id, int milliseconds) {
  window_state(window).timers[command_id] = milliseconds;
  backend().timer_changed(window, command_id, milliseconds);
}

void stop_timer(Window window, int command_id) {
  window_state(window).timers.erase(command_id);
  backend().timer_changed(window, command_id, 0);
}

Paint start_print_job(const std::string& title) {
  WindowOptions options;
  options.title = title;
  options.shown = false;
  Window page = create_window(options);
  return START_AUTOPAINT(page);
}

void END_PRINT(Paint paint) {
  END_AUTOPAINT(paint);
  backend().print_page(paint);
  destroy_window(paint);
}

// ---- Events

void deliver_command(Window window, int id) {
  WindowState& w = window_state(window);
  if (!w.open) return;
  if (w.options.commands) w.options.commands(id, window);
}

void deliver_mouse(Window window, const MouseEvent& event) {
  WindowState& w = window_state(window);
  if (w.open && w.mouse && (w.mask & event.kind)) {
    MouseHandler handler = w.mouse;  // the handler may release or replace itself
    handler(window, event);
  }
}

void request_close(Window window) {
  WindowState& w = window_state(window);
  if (!w.open) return;
  if (!w.options.close || w.options.close(window) == 1) destroy_window(window);
}

void run_event_loop(Window main_window) { backend().run_event_loop(main_window); }

void shutdown() {
  if (!state().backend || !state().backend->windowed()) return;
  state().backend.reset();
  state().windows.clear();
}

}  // namespace kit
