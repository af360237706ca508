// Headless backend of the window kit: scrolling text and the text of finished drawings to
// standard output, questions answered from a script (a file named by KIT_SCRIPT, or lines queued
// by tests), events delivered from the same script, and an event loop that ends when nothing is
// left to deliver.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <cstdint>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "platform/fatal.h"
#include "platform/font_metrics.h"
#include "platform/kit_backend.h"
#include "platform/system.h"

namespace platform {
namespace {

struct Entry {
  std::string verb;                // message, dialog, open, save, colour, print, line, command,
                                   // timer, mouse, close
  std::string match;               // quoted text the entry answers or the window it targets
  std::vector<std::string> words;  // the rest of the line, split at blanks
  std::string rest;                // the rest of the line as written (typed lines)
  std::string source;              // the whole line, for messages
  std::string where;               // "<script file>, line <n>" (empty for a queued line)
};

std::string describe(const Entry& e) {
  return (e.where.empty() ? "" : e.where + ": ") + "\"" + e.source + "\"";
}

[[noreturn]] void bad_entry(const Entry& e, const std::string& problem) {
  platform::fatal_stop("window kit script: " + problem + " in " + describe(e));
}

// A whole word as an integer or a real number; anything else stops with the entry named.
int whole_number(const std::string& word, const Entry& e) {
  int value = 0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  if (word.empty() || error != std::errc() || stop != end) bad_entry(e, "bad whole number \"" + word + "\"");
  return value;
}

double real_number(const std::string& word, const Entry& e) {
  double value = 0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  if (word.empty() || error != std::errc() || stop != end || !std::isfinite(value))
    bad_entry(e, "bad number \"" + word + "\"");
  return value;
}

// Splits `text` into the first word and the rest.
std::pair<std::string, std::string> first_word(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return {"", ""};
  std::size_t j = text.find(' ', i);
  if (j == std::string::npos) return {text.substr(i), ""};
  std::size_t k = text.find_first_not_of(' ', j);
  return {text.substr(i, j - i), k == std::string::npos ? "" : text.substr(k)};
}

int parse_button(const std::string& word, const Entry& e);
void check_entry_values(const Entry& e);

Entry parse_entry(const std::string& line, const std::string& where) {
  Entry e;
  e.source = line;
  e.where = where;
  auto [verb, rest] = first_word(line);
  e.verb = verb;
  if (verb == "line") {
    e.rest = line.size() > line.find("line") + 5 ? line.substr(line.find("line") + 5) : "";
    return e;
  }
  std::string tail = rest;
  if (!tail.empty() && tail[0] == '"') {
    const std::size_t close = tail.find('"', 1);
    if (close == std::string::npos)
      bad_entry(e, "unclosed quote");
    e.match = tail.substr(1, close - 1);
    tail = tail.substr(close + 1);
  }
  if (verb == "open" || verb == "save") {
    // The rest of the line is the path, blanks and all.
    const std::size_t first = tail.find_first_not_of(' ');
    if (first != std::string::npos)
      e.words.push_back(tail.substr(first, tail.find_last_not_of(' ') + 1 - first));
  } else {
    // Words are split at blanks; a value written as <i>="..." runs to the closing quote, blanks
    // included (an edit field's text with blanks).
    for (std::size_t i = tail.find_first_not_of(' '); i != std::string::npos;
         i = tail.find_first_not_of(' ', i)) {
      std::size_t end = tail.find(' ', i);
      const std::size_t quote = tail.find("=\"", i);
      if (quote != std::string::npos && quote < end) {
        const std::size_t close = tail.find('"', quote + 2);
        if (close == std::string::npos) bad_entry(e, "unclosed quote");
        e.words.push_back(tail.substr(i, quote + 1 - i) +
                          tail.substr(quote + 2, close - quote - 2));
        i = close + 1;
        continue;
      }
      e.words.push_back(tail.substr(i, end == std::string::npos ? std::string::npos : end - i));
      i = end;
    }
  }
  static const char* known[] = {"message", "dialog", "open",  "save",  "colour", "print",
                                "line",    "command", "timer", "mouse", "close"};
  bool ok = false;
  for (const char* k : known) ok = ok || verb == k;
  if (!ok) bad_entry(e, "unknown entry");
  check_entry_values(e);
  return e;
}

bool matches(const Entry& e, const std::string& title, const std::string& text) {
  if (e.match == "*" || e.match.empty()) return true;
  return title.find(e.match) != std::string::npos || text.find(e.match) != std::string::npos;
}

int parse_button(const std::string& word, const Entry& e) {
  if (word == "ok") return kAnswerOk;
  if (word == "cancel") return kAnswerCancel;
  if (word == "yes") return kAnswerYes;
  if (word == "no") return kAnswerNo;
  return whole_number(word, e);
}

// The numbers of an entry, checked when the script is read (so that a bad one is reported before
// the program has done anything).
void check_entry_values(const Entry& e) {
  const std::vector<std::string>& w = e.words;
  if (e.verb == "message" || e.verb == "print") {
    if (!w.empty()) parse_button(w[0], e);
  } else if (e.verb == "colour") {
    if (!w.empty()) whole_number(w[0], e);
  } else if (e.verb == "command" || e.verb == "timer") {
    if (w.empty()) bad_entry(e, e.verb + " without id");
    whole_number(w[0], e);
  } else if (e.verb == "dialog") {
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (i == 0) {
        parse_button(w[0], e);
      } else if ((w[i] == "edit" || w[i] == "check" || w[i] == "select") && i + 1 < w.size()) {
        const std::string& setting = w[++i];
        const std::size_t eq = setting.find('=');
        if (eq == std::string::npos) bad_entry(e, "expected <item>=<value>");
        whole_number(setting.substr(0, eq), e);
        if (w[i - 1] != "edit") whole_number(setting.substr(eq + 1), e);
      }
    }
  } else if (e.verb == "mouse") {
    if (w.size() < 3) bad_entry(e, "incomplete mouse event");
    if (w[0] != "move" && w[0] != "left" && w[0] != "right" && w[0] != "box")
      bad_entry(e, "unknown mouse event");
    for (std::size_t i = 1; i < w.size() && i < 5; ++i) real_number(w[i], e);
  }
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
  void queue(const std::string& line, const std::string& where = "") {
    std::string trimmed = line;
    while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == '\n')) trimmed.pop_back();
    const std::size_t first = trimmed.find_first_not_of(' ');
    if (first == std::string::npos || trimmed[first] == '#') return;
    entries_.push_back(parse_entry(trimmed.substr(first), where));
  }

  void load_script() { load_script_file(); }

  std::size_t pending() {
    load_script_file();
    return entries_.size();
  }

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
    const std::string title = window_title(window);
    std::cout << '[' << (title.empty() ? "window " + std::to_string(window) : title) << "]\n"
              << text;
    std::cout.flush();
  }

  std::string read_scroll_line(Window window) override {
    load_script_file();
    if (!entries_.empty()) {
      Entry e = take("line", window_title(window), "a typed line");
      if (echo_) std::cout << e.rest << '\n';
      return e.rest;
    }
    std::string line;
    if (!std::getline(std::cin, line)) return "";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  int message_box(const std::string& text, const std::string& title, int style) override {
    if (echo_) std::cout << "[" << title << "] " << text << '\n';
    load_script_file();
    const bool yes_no = style == kStyleYesNo || style == 4 || style == 35 || style == 3;
    if (entries_.empty()) return yes_no ? kAnswerNo : kAnswerOk;
    Entry e = take("message", title, text);
    return parse_button(e.words.empty() ? "ok" : e.words[0], e);
  }

  int dialog_box(Dialog& dialog, const std::string& title, Window, int, int) override {
    std::string text;
    for (const DialogItem& item : dialog)
      if (item.kind == kItemLabel) text += item.caption + "\n";
    load_script_file();
    if (entries_.empty()) return default_button(dialog);
    Entry e = take("dialog", title, text);
    int button = kAnswerOk;
    for (std::size_t i = 0; i < e.words.size(); ++i) {
      const std::string& w = e.words[i];
      if (i == 0) {
        button = parse_button(w, e);
        continue;
      }
      if ((w == "edit" || w == "check" || w == "select") && i + 1 < e.words.size()) {
        const std::string& setting = e.words[++i];
        const std::size_t eq = setting.find('=');
        if (eq == std::string::npos) bad_entry(e, "expected <item>=<value>");
        const int index = whole_number(setting.substr(0, eq), e);
        if (index < 1 || index > static_cast<int>(dialog.size()))
          platform::fatal_stop("window kit script: no dialog item " + std::to_string(index) +
                               " in \"" + title + "\"");
        DialogItem& item = dialog[static_cast<std::size_t>(index - 1)];
        const std::string value = setting.substr(eq + 1);
        if (w == "edit") {
          item.text = value;
        } else if (w == "check") {
          item.state = whole_number(value, e);
          if (item.kind == kItemRadio && item.state != 0) clear_other_radios(dialog, index);
        } else {
          item.selected = whole_number(value, e);
        }
      }
    }
    return button;
  }

  std::optional<std::string> open_file(const std::string& title, const std::string&,
                                       const std::vector<FileFilter>&, const std::string&) override {
    load_script_file();
    if (entries_.empty()) return std::nullopt;
    Entry e = take("open", title, "");
    if (e.words.empty() || e.words[0] == "cancel") return std::nullopt;
    const std::string path = platform::normalise_path(e.words[0]);
    if (!platform::file_exists(path))
      platform::fatal_stop("window kit script: the file chosen for \"" + title +
                           "\" does not exist: " + path);
    return path;
  }

  std::optional<std::string> save_file(const std::string& title, const std::string&,
                                       const std::string&, const std::vector<FileFilter>&,
                                       bool) override {
    load_script_file();
    if (entries_.empty()) return std::nullopt;
    Entry e = take("save", title, "");
    if (e.words.empty() || e.words[0] == "cancel") return std::nullopt;
    return platform::normalise_path(e.words[0]);
  }

  bool start_print(Window, const std::string& title) override {
    load_script_file();
    unanswered_print_.clear();
    if (entries_.empty()) {
      unanswered_print_ = title;
      return false;
    }
    Entry e = take("print", title, "");
    return !e.words.empty() && parse_button(e.words[0], e) == kAnswerOk;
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
    if (!platform::write_file_atomically(*file, display_list_svg(display_list(page), width, height)))
      platform::fatal_stop("window kit: cannot write the printed page to " + *file);
    std::error_code ec;
    const std::filesystem::path written = std::filesystem::absolute(*file, ec);
    return "The page was written to the SVG file " + (ec ? *file : written.lexically_normal().string());
  }

  int choose_colour(const std::string& title) override {
    load_script_file();
    if (entries_.empty()) return -1;
    Entry e = take("colour", title, "");
    return e.words.empty() ? -1 : whole_number(e.words[0], e);
  }

  void run_event_loop(Window main_window) override {
    load_script_file();
    while (window_is_open(main_window)) {
      if (entries_.empty()) {
        destroy_window(main_window);  // nothing left to deliver: as if the user closed it
        break;
      }
      Entry e = entries_.front();
      if (e.verb != "command" && e.verb != "timer" && e.verb != "mouse" && e.verb != "close")
        platform::fatal_stop("window kit script: " + describe(e) +
                             " was not asked for; the program waits for an event");
      entries_.pop_front();
      // "*" (or no title) is any window: the main one.
      Window target = e.match.empty() || e.match == "*" ? main_window : find_window_by_title(e.match);
      if (target == 0)
        platform::fatal_stop("window kit script: no open window titled \"" + e.match + "\" for " +
                             describe(e));
      if (e.verb == "command" || e.verb == "timer") {
        if (e.words.empty()) bad_entry(e, e.verb + " without id");
        const int id = whole_number(e.words[0], e);
        if (e.verb == "command") {
          deliver_command(target, id);
        } else {
          if (!timer_running(target, id))
            platform::fatal_stop("window kit script: no timer " + std::to_string(id) + " runs for " +
                                 describe(e));
          timer_expired(target, id);
        }
      } else if (e.verb == "close") {
        request_close(target);
      } else {
        deliver_mouse(target, complete_mouse_event(target, parse_mouse(e)));
      }
    }
  }

 private:
  void load_script_file() {
    if (script_loaded_) return;
    script_loaded_ = true;
    const auto path = platform::get_environment("KIT_SCRIPT");
    if (!path || path->empty()) return;
    // The answers are this program's: a program it starts does not read them again.
    platform::unset_environment("KIT_SCRIPT");
    std::error_code folder_error;
    if (std::filesystem::is_directory(*path, folder_error))
      platform::fatal_stop("window kit: the script named by KIT_SCRIPT is a folder: " + *path);
    std::ifstream in(*path);
    if (!in) platform::fatal_stop("window kit: cannot open the script file named by KIT_SCRIPT: " + *path);
    std::deque<Entry> queued;
    queued.swap(entries_);
    int number = 0;
    for (std::string line; std::getline(in, line);)
      queue(line, *path + ", line " + std::to_string(++number));
    if (in.bad()) platform::fatal_stop("window kit: cannot read the script file " + *path);
    for (Entry& e : queued) entries_.push_back(std::move(e));
  }

  // Takes the next entry, which must be of this verb and match the question.
  Entry take(const std::string& verb, const std::string& title, const std::string& text) {
    const Entry& e = entries_.front();
    if (e.verb != verb || !matches(e, title, text)) {
      std::string asked = "\"" + title + "\"";
      if (!text.empty()) asked += " (" + text.substr(0, text.find('\n')) + ")";
      platform::fatal_stop("window kit script: unexpected " + verb + " " + asked +
                           "; the script's next entry is " + describe(e));
    }
    Entry taken = e;
    entries_.pop_front();
    return taken;
  }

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

  // Checking a radio button clears the other buttons of its group.
  static void clear_other_radios(Dialog& dialog, int index) {
    const int group = dialog[static_cast<std::size_t>(index - 1)].group;
    for (std::size_t i = 0; i < dialog.size(); ++i)
      if (static_cast<int>(i) + 1 != index && dialog[i].kind == kItemRadio && dialog[i].group == group)
        dialog[i].state = 0;
  }

  static MouseEvent parse_mouse(const Entry& e) {
    if (e.words.size() < 3) platform::fatal_stop("window kit script: incomplete " + describe(e));
    MouseEvent m;
    const std::string& kind = e.words[0];
    m.kind = kind == "move"    ? kMouseMove
             : kind == "left"  ? kMouseLeftClick
             : kind == "right" ? kMouseRightClick
             : kind == "box"   ? kMouseLeftBox
                               : 0;
    if (m.kind == 0) bad_entry(e, "unknown mouse event");
    m.x = real_number(e.words[1], e);
    m.y = real_number(e.words[2], e);
    m.x2 = e.words.size() > 3 ? real_number(e.words[3], e) : m.x;
    m.y2 = e.words.size() > 4 ? real_number(e.words[4], e) : m.y;
    return m;
  }

  std::deque<Entry> entries_;
  std::string unanswered_print_;  // the title of a print dialog that no script answered
  std::map<Window, std::string> drawing_text_;  // the drawing text last shown, per window
  bool script_loaded_ = false;
  bool echo_ = true;
};

HeadlessBackend* headless() { return dynamic_cast<HeadlessBackend*>(&backend()); }

}  // namespace

std::unique_ptr<Backend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

void queue_script_line(const std::string& line) {
  if (auto* h = headless()) h->queue(line);
}

void queue_script_text(const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) queue_script_line(line);
}

void load_kit_script() {
  if (auto* h = headless()) h->load_script();
}

std::size_t pending_script_entries() {
  auto* h = headless();
  return h ? h->pending() : 0;
}

void set_scroll_echo(bool on) {
  if (auto* h = headless()) h->set_echo(on);
}

}  // namespace platform
