// Headless backend of the window kit: scrolling text and the text of finished drawings to
// standard output, questions answered from a script (a file named by KIT_SCRIPT, or lines queued
// by tests), events delivered from the same script, and an event loop that ends when nothing is
// left to deliver.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "platform/font_metrics.h"
#include "platform/kit_backend.h"
#include "platform/kit_script.h"
#include "platform/system.h"

namespace platform {
namespace {

// A line of standard input up to its "\n" (or "\r\n"), counted whole; its text is held only up
// to kMaxLineLength characters and one more, so that the rest of an endless line is passed over,
// never held. The end of the input gives an empty line.
TypedLine read_typed_line(std::istream& in) {
  TypedLine typed;
  std::streambuf* buffer = in.good() ? in.rdbuf() : nullptr;
  if (buffer == nullptr) return typed;
  int last = 0;
  for (int c; (c = buffer->sbumpc()) != '\n';) {
    if (c == std::char_traits<char>::eof()) {
      in.setstate(typed.length > 0 ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
      break;
    }
    ++typed.length;
    last = c;
    if (typed.text.size() <= kMaxLineLength) typed.text.push_back(static_cast<char>(c));
  }
  if (last == '\r') --typed.length;
  if (typed.length <= kMaxLineLength) typed.text.resize(typed.length);
  else typed.text.clear();
  return typed;
}

// The texts of a drawing as terminal lines: texts at one height form one line, each placed at its
// horizontal position on an 80-column line (never over the text before it), lines from the top
// down; trailing blanks are dropped.
// A text as the terminal shows it: the characters its font face shows (the Western code page's
// degree sign and angstrom, the Symbol face's Greek letters), in UTF-8.
std::string terminal_text(const std::string& text, const std::string& face) {
  std::string out;
  for (char32_t ch : decode_text(text, face)) {
    const auto c = static_cast<std::uint32_t>(ch);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::vector<std::string> drawing_text_lines(const DisplayList& drawing) {
  struct Placed {
    double x, y;
    std::string text;
  };
  std::vector<Placed> texts;
  std::string face;
  for (const DrawCommand& c : drawing) {
    if (c.op == DrawCommand::kFont) face = c.text;
    if (c.op == DrawCommand::kText && c.values.size() >= 2)
      texts.push_back({c.values[0], c.values[1], terminal_text(c.text, face)});
  }
  std::stable_sort(texts.begin(), texts.end(), [](const Placed& a, const Placed& b) {
    return std::fabs(a.y - b.y) > 1e-3 ? a.y < b.y : a.x < b.x;
  });
  // Columns count characters, not the bytes of their UTF-8 form.
  const auto columns = [](const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  std::vector<std::string> lines;
  double row_y = 0;
  std::size_t used = 0;  // columns of the current line
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i == 0 || std::fabs(texts[i].y - row_y) > 1e-3) {
      lines.emplace_back();
      row_y = texts[i].y;
      used = 0;
    }
    std::string& line = lines.back();
    const long column = std::lround(std::clamp(texts[i].x, 0.0, 1.0) * 80);
    std::size_t start = static_cast<std::size_t>(column);
    if (used > 0 && start <= used) start = used + 1;
    line.append(start - used, ' ');
    line += texts[i].text;
    used = start + columns(texts[i].text);
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

class HeadlessBackend : public Backend {
 public:
  void set_echo(bool on) { echo_ = on; }

  // A window that shows a file (a guide, the settings, a file to view) shows it on standard
  // output, headed by the window's title in brackets.
  void window_created(Window window) override {
    if (!echo_ || window_options(window).file.empty()) return;
    std::cout << "[" << window_options(window).title << "]\n";
    for (const std::string& line : scroll_lines(window)) std::cout << line << '\n';
    std::cout.flush();
  }

  void scroll_line(Window, const std::string& text, bool end_line) override {
    if (!echo_) return;
    std::cout << text;
    if (end_line) std::cout << '\n';
    std::cout.flush();
  }

  // A window whose finished drawing holds text shows that text on standard output, headed by
  // the window's title in brackets, each time the text changes.
  void window_changed(Window window) override {
    if (!echo_ || !window_is_open(window) || !window_options(window).shown) return;
    std::string text;
    for (const std::string& line : drawing_text_lines(display_list(window))) text += line + '\n';
    std::string& shown = drawing_text_[window];
    if (text.empty() || text == shown) return;
    shown = text;
    std::cout << '[' << window_title(window) << "]\n" << text;
    std::cout.flush();
  }

  TypedLine read_scroll_line(Window window) override {
    if (const auto e = kit_script().take("line", window_title(window), "a typed line")) {
      if (echo_) std::cout << e->rest << '\n';
      return {e->rest, e->rest.size()};
    }
    return read_typed_line(std::cin);
  }

  int message_box(const std::string& text, const std::string& title, int style) override {
    if (echo_) std::cout << "[" << title << "] " << message_box_text(text) << '\n';
    if (const auto e = kit_script().take("message", shown_title(title), text))
      return script_button(*e, script_default_answer(style));
    return is_yes_no(style) ? kAnswerNo : kAnswerOk;
  }

  int dialog_box(Dialog& dialog, const std::string& title, Window, int, int) override {
    if (const auto e = kit_script().take("dialog", title, dialog_text(dialog)))
      return answer_dialog(dialog, title, *e);
    return default_button(dialog);
  }

  std::optional<std::string> open_file(const std::string& title, const std::string&,
                                       const std::vector<FileFilter>&, const std::string&) override {
    const auto e = kit_script().take("open", title, "");
    return e ? script_path(*e, title, true) : std::nullopt;
  }

  std::optional<std::string> save_file(const std::string& title, const std::string&,
                                       const std::string&, const std::vector<FileFilter>&,
                                       bool) override {
    const auto e = kit_script().take("save", title, "");
    return e ? script_path(*e, title, false) : std::nullopt;
  }

  bool start_print(Window, const std::string& title) override {
    unanswered_print_.clear();
    if (kit_script().pending() == 0) {
      unanswered_print_ = title;
      return false;
    }
    const auto e = kit_script().take("print", title, "");
    return e && !e->words.empty() && script_button(*e) == kAnswerOk;
  }

  std::string print_not_started() override {
    if (unanswered_print_.empty()) return "";
    return "Nothing was printed: in the terminal the print dialog is cancelled unless a script "
           "answers it (print \"" + unanswered_print_ + "\" ok in the file named by KIT_SCRIPT)";
  }

  std::string print_page(Window page) override {
    const auto file = platform::get_environment("KIT_PRINT_FILE");
    if (!file || file->empty())
      return "Nothing was printed: in the terminal a page is written only to the SVG file that "
             "KIT_PRINT_FILE names";
    const auto [width, height] = client_size(page);
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(*file, ec);
    const std::string where = "the SVG file " + (ec ? *file : absolute.lexically_normal().string());
    // A page that cannot be written is not printed, and the program goes on, as after a
    // failed save.
    if (!platform::write_file_atomically(*file, display_list_svg(display_list(page), width, height)))
      return "Nothing was printed: " + where + " could not be written";
    return "The page was written to " + where;
  }

  int choose_colour(const std::string& title, int initial) override {
    const auto e = kit_script().take("colour", title, "");
    return e ? script_colour(*e, initial) : -1;
  }

  // Delivers the script's events; nothing left to deliver is as if the user closed the window.
  void run_event_loop(Window main_window) override {
    while (window_is_open(main_window))
      if (!kit_script().deliver_next_event(main_window)) destroy_window(main_window);
  }

 private:
  static int default_button(const Dialog& dialog) {
    int fallback = kAnswerOk;
    bool has_ok = false;
    for (const DialogItem& item : dialog) {
      if (item.kind == kItemCancel) return kAnswerCancel;
      if (item.kind == kItemNo) fallback = kAnswerNo;
      if (item.kind == kItemOk) has_ok = true;
    }
    return fallback == kAnswerNo || !has_ok ? fallback : kAnswerOk;
  }

  std::string unanswered_print_;  // the title of a print dialog that no script answered
  std::map<Window, std::string> drawing_text_;  // the drawing text last shown, per window
  bool echo_ = true;
};

HeadlessBackend* headless() { return dynamic_cast<HeadlessBackend*>(&backend()); }

}  // namespace

std::unique_ptr<Backend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

void queue_script_line(const std::string& line) { kit_script().queue(line); }

void queue_script_text(const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) queue_script_line(line);
}

void load_kit_script() { kit_script().load(); }

std::size_t pending_script_entries() { return kit_script().pending(); }

void set_scroll_echo(bool on) {
  if (auto* h = headless()) h->set_echo(on);
}

}  // namespace platform
