// What a backend of the window kit provides: how questions are answered, how scrolling text is
// shown and read, and how the event loop waits. Window bookkeeping and drawing records stay in
// the kit itself, so every backend shows the same state.
#pragma once

#include <memory>

#include "platform/kit.h"

namespace kit {

class Backend {
 public:
  virtual ~Backend() = default;
  // A windowed backend holds resources of the window system that must go before the program
  // ends; the headless one keeps its windows for inspection.
  virtual bool windowed() const { return false; }
  virtual void window_created(Window) {}
  virtual void window_destroyed(Window) {}
  virtual void window_changed(Window) {}  // recording ended, title, menu or status changed
  virtual void flash(Window) {}
  virtual void timer_changed(Window, int /*command_id*/, int /*milliseconds, 0 stops*/) {}
  virtual void print_page(Window) {}  // the recording of a finished print job
  virtual void scroll_line(Window window, const std::string& text, bool end_line) = 0;
  virtual std::string read_scroll_line(Window window) = 0;
  virtual int dialog_box(Dialog& dialog, const std::string& title, Window owner, int width) = 0;
  virtual int message_box(const std::string& text, const std::string& title, int style) = 0;
  virtual std::optional<std::string> open_file(const std::string& title, const std::string& folder,
                                               const std::vector<FileFilter>& filters,
                                               const std::string& file_name) = 0;
  virtual std::optional<std::string> save_file(const std::string& title, const std::string& folder,
                                               const std::string& file_name,
                                               const std::vector<FileFilter>& filters,
                                               bool ask_before_overwrite) = 0;
  virtual int choose_colour(const std::string& title) = 0;
  // Delivers events through deliver_command / deliver_mouse / request_close until the main
  // window is closed.
  virtual void run_event_loop(Window main_window) = 0;
};

void set_backend(std::unique_ptr<Backend> backend);
// Forgets every window and starts afresh with this backend.
void use_backend(std::unique_ptr<Backend> backend);
// The windowed backend when the kit was built with it, no variable KIT_HEADLESS is set and a
// display is available (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM); the headless one otherwise.
std::unique_ptr<Backend> make_default_backend();
Backend& backend();

// Entry points for backends.
void deliver_command(Window window, int id);
void deliver_mouse(Window window, const MouseEvent& event);
void request_close(Window window);  // asks the close callback; destroys when it answers 1
Window find_window_by_title(const std::string& title);
std::vector<Window> open_windows();
const WindowOptions& window_options(Window window);
int mouse_mask(Window window);

}  // namespace kit
