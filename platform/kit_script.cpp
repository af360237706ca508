// The window kit's script of answers and events, read and matched the same way for both backends.
#include "platform/kit_script.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fatal.h"
#include "platform/kit_backend.h"
#include "platform/system.h"

namespace platform {
namespace {

// The entry as a report names it: its place (file and line) when it has one, then its own text in
// quotes. A line queued by a test has no place, so only the quoted text shows.
std::string describe(const ScriptEntry& e) {
  return (e.where.empty() ? "" : e.where + ": ") + "\"" + e.source + "\"";
}

// Stops the program with the problem and the entry named; it never returns, so callers need no
// value after it.
[[noreturn]] void bad_entry(const ScriptEntry& e, const std::string& problem) {
  platform::fatal_stop("window kit script: " + problem + " in " + describe(e));
}

// A whole word as an integer or a real number; anything else stops with the entry named.
int whole_number(const std::string& word, const ScriptEntry& e) {
  // from_chars must take the whole word: "12x", "1.5", "+3" and a value past the range of int all
  // stop the program. The empty check comes first, so an empty word is reported the same way.
  int value = 0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  if (word.empty() || error != std::errc() || stop != end) bad_entry(e, "bad whole number \"" + word + "\"");
  return value;
}

// from_chars also reads "inf" and "nan", so the isfinite test is what refuses them; partial words
// such as "0.5x" stop as they do in whole_number.
double real_number(const std::string& word, const ScriptEntry& e) {
  double value = 0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  if (word.empty() || error != std::errc() || stop != end || !std::isfinite(value))
    bad_entry(e, "bad number \"" + word + "\"");
  return value;
}

// Splits `text` into the first word and the rest.
std::pair<std::string, std::string> first_word(const std::string& text) {
  // Only blanks separate words, not tabs. For example, "  ok  yes" gives i=2, j=4, k=6, so the
  // result is {"ok", "yes"}; a single word gives an empty rest.
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return {"", ""};
  std::size_t j = text.find(' ', i);
  if (j == std::string::npos) return {text.substr(i), ""};
  std::size_t k = text.find_first_not_of(' ', j);
  return {text.substr(i, j - i), k == std::string::npos ? "" : text.substr(k)};
}

// The four names map to the kit's answers; any other word must be a whole number, which is
// returned as the answer itself.
int parse_button(const std::string& word, const ScriptEntry& e) {
  if (word == "ok") return kAnswerOk;
  if (word == "cancel") return kAnswerCancel;
  if (word == "yes") return kAnswerYes;
  if (word == "no") return kAnswerNo;
  return whole_number(word, e);
}

// The numbers of an entry, checked when the script is read (so that a bad one is reported before
// the program has done anything).
void check_entry_values(const ScriptEntry& e) {
  // These checks mirror how answer_dialog, script_colour, parse_mouse and deliver_next_event read
  // the same words, so a change to one needs the same change to the other. A dialog item's index
  // is checked against the dialog only when it is answered, since the dialog is not known yet.
  const std::vector<std::string>& w = e.words;
  if (e.verb == "message" || e.verb == "print") {
    if (!w.empty()) parse_button(w[0], e);
  } else if (e.verb == "colour") {
    if (!w.empty() && w[0] != "ok" && w[0] != "cancel") whole_number(w[0], e);
  } else if (e.verb == "command" || e.verb == "timer") {
    // A command or timer needs its id, so deliver_next_event can read its first word without
    // checking.
    if (w.empty()) bad_entry(e, e.verb + " without id");
    whole_number(w[0], e);
  } else if (e.verb == "dialog") {
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (i == 0) {
        parse_button(w[0], e);
      } else if ((w[i] == "edit" || w[i] == "check" || w[i] == "select") && i + 1 < w.size()) {
        // A setting is "<item>=<value>"; an edit's value is free text, so only the item index is
        // checked for it.
        const std::string& setting = w[++i];
        const std::size_t eq = setting.find('=');
        if (eq == std::string::npos) bad_entry(e, "expected <item>=<value>");
        whole_number(setting.substr(0, eq), e);
        if (w[i - 1] != "edit") whole_number(setting.substr(eq + 1), e);
      }
    }
  } else if (e.verb == "mouse") {
    // A mouse entry needs a kind and x and y. Up to two more numbers give the second corner, and
    // words past the fifth are not read.
    if (w.size() < 3) bad_entry(e, "incomplete mouse event");
    if (w[0] != "move" && w[0] != "left" && w[0] != "right" && w[0] != "box")
      bad_entry(e, "unknown mouse event");
    for (std::size_t i = 1; i < w.size() && i < 5; ++i) real_number(w[i], e);
  }
}

// queue has already dropped the leading blanks, so the verb starts at 0. For "line hello world",
// rest is "hello world": everything after "line" and one separator, with any further blanks kept.
// A line entry gets no quoted match, words or checks.
ScriptEntry parse_entry(const std::string& line, const std::string& where) {
  ScriptEntry e;
  e.source = line;
  e.where = where;
  auto [verb, rest] = first_word(line);
  e.verb = verb;
  if (verb == "line") {
    e.rest = line.size() > line.find("line") + 5 ? line.substr(line.find("line") + 5) : "";
    return e;
  }
  std::string tail = rest;
  // An optional quoted match comes first. For example, message "Save" yes gives the match Save and
  // leaves " yes". An empty quote gives an empty match, which matches any window.
  if (!tail.empty() && tail[0] == '"') {
    const std::size_t close = tail.find('"', 1);
    if (close == std::string::npos) bad_entry(e, "unclosed quote");
    e.match = tail.substr(1, close - 1);
    tail = tail.substr(close + 1);
  }
  // For example, open "Open" my file.txt gives the single word "my file.txt", with blanks at
  // either end trimmed.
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
      // For example, edit 2="a b" ok gives "edit", then "2=a b" with the quotes dropped, then
      // "ok". The next search starts after the closing quote.
      if (quote != std::string::npos && quote < end) {
        const std::size_t close = tail.find('"', quote + 2);
        if (close == std::string::npos) bad_entry(e, "unclosed quote");
        e.words.push_back(tail.substr(i, quote + 1 - i) + tail.substr(quote + 2, close - quote - 2));
        i = close + 1;
        continue;
      }
      e.words.push_back(tail.substr(i, end == std::string::npos ? std::string::npos : end - i));
      i = end;
    }
  }
  // The verb is checked only after the line is split, so an unknown entry is still reported with
  // its whole source.
  static const char* known[] = {"message", "dialog", "open",  "save",  "colour", "print",
                                "line",    "command", "timer", "mouse", "close"};
  bool ok = false;
  for (const char* k : known) ok = ok || verb == k;
  if (!ok) bad_entry(e, "unknown entry");
  check_entry_values(e);
  return e;
}

// An empty match or "*" stands for any title and any text.
bool any(const std::string& match) { return match.empty() || match == "*"; }

// Titles are shown without the blanks around them, so a title named with those blanks (as the
// program gives it) is found without them too.
bool title_holds(const std::string& title, const std::string& match) {
  if (title.find(match) != std::string::npos) return true;
  const std::size_t first = match.find_first_not_of(' ');
  return first != std::string::npos &&
         title.find(match.substr(first, match.find_last_not_of(' ') + 1 - first)) != std::string::npos;
}

// A match is looked for in the title and also in the text, which is the message or the dialog's
// labels.
bool matches(const ScriptEntry& e, const std::string& title, const std::string& text) {
  if (any(e.match)) return true;
  return title_holds(title, e.match) || text.find(e.match) != std::string::npos;
}

// Checking a radio button clears the other buttons of its group.
void clear_other_radios(Dialog& dialog, int index) {
  // The index counts from 1 and the caller has already checked its range. Only radio buttons of
  // the same group are cleared, and the one checked keeps its state.
  const int group = dialog[static_cast<std::size_t>(index - 1)].group;
  for (std::size_t i = 0; i < dialog.size(); ++i)
    if (static_cast<int>(i) + 1 != index && dialog[i].kind == kItemRadio && dialog[i].group == group)
      dialog[i].state = 0;
}

// If no second corner is given, it is the first, so a click is a box of no size;
// complete_mouse_event later fills in pixels and orders the corners.
MouseEvent parse_mouse(const ScriptEntry& e) {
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

}  // namespace

// Trailing CR and LF are stripped, so lines of a file with CRLF line ends read the same. Blank
// lines and lines starting with '#' add nothing, and a bad line stops the program here, when it is
// queued.
void KitScript::queue(const std::string& line, const std::string& where) {
  std::string trimmed = line;
  while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == '\n')) trimmed.pop_back();
  const std::size_t first = trimmed.find_first_not_of(' ');
  if (first == std::string::npos || trimmed[first] == '#') return;
  entries_.push_back(parse_entry(trimmed.substr(first), where));
  given_ = true;
}

// load runs only once, even when KIT_SCRIPT is not set. Entries queued before it (by tests) are
// set aside and appended after the file's, so the file's entries are answered first.
void KitScript::load() {
  if (loaded_) return;
  loaded_ = true;
  const auto path = platform::get_environment("KIT_SCRIPT");
  if (!path || path->empty()) return;
  // The answers are this program's: a program it starts does not read them again.
  platform::unset_environment("KIT_SCRIPT");
  std::error_code folder_error;
  if (std::filesystem::is_directory(*path, folder_error))
    platform::fatal_stop("window kit: the script named by KIT_SCRIPT is a folder: " + *path);
  std::ifstream in(*path);
  if (!in) platform::fatal_stop("window kit: cannot open the script file named by KIT_SCRIPT: " + *path);
  std::deque<ScriptEntry> queued;
  queued.swap(entries_);
  int number = 0;
  std::string line;
  // Each line is named by file and line number, so that a later stop can point to it.
  for (LineRead read; (read = read_bounded_line(in, line)) != LineRead::end;) {
    const std::string where = *path + ", line " + std::to_string(++number);
    // No answer is that long: the file is no script (it has no line ends, say).
    if (read == LineRead::too_long)
      platform::fatal_stop("window kit: " + where + " is longer than " +
                           std::to_string(kMaxLineLength) + " characters");
    queue(line, where);
  }
  if (in.bad()) platform::fatal_stop("window kit: cannot read the script file " + *path);
  for (ScriptEntry& e : queued) entries_.push_back(std::move(e));
}

// The file is loaded first, so its entries are counted before the first question is asked.
std::size_t KitScript::pending() {
  load();
  return entries_.size();
}

// Entries are taken strictly in order: the front entry must have this verb and match this title or
// text, otherwise the program stops naming both. Only the first line of the text is quoted in that
// report.
std::optional<ScriptEntry> KitScript::take(const std::string& verb, const std::string& title,
                                           const std::string& text) {
  load();
  if (entries_.empty()) return std::nullopt;
  const ScriptEntry& e = entries_.front();
  if (e.verb != verb || !matches(e, title, text)) {
    std::string asked = "\"" + title + "\"";
    if (!text.empty()) asked += " (" + text.substr(0, text.find('\n')) + ")";
    platform::fatal_stop("window kit script: unexpected " + verb + " " + asked +
                         "; the script's next entry is " + describe(e));
  }
  // The entry is copied before pop_front, because pop_front makes the reference e dangle.
  ScriptEntry taken = e;
  entries_.pop_front();
  return taken;
}

bool KitScript::deliver_next_event(Window main_window) {
  load();
  if (entries_.empty()) return false;
  // The entry is copied and popped before it is delivered: a delivered command can ask a question,
  // and that question's take must see the entry after this one.
  const ScriptEntry e = entries_.front();
  if (e.verb != "command" && e.verb != "timer" && e.verb != "mouse" && e.verb != "close")
    platform::fatal_stop("window kit script: " + describe(e) +
                         " was not asked for; the program waits for an event");
  entries_.pop_front();
  const Window target = script_window(e.match, main_window);
  if (target == 0)
    platform::fatal_stop("window kit script: no open window titled \"" + e.match + "\" for " + describe(e));
  // The id is checked when the entry is read, so at(0) always finds it. A timer entry stops the
  // program unless that timer is running in the target window.
  if (e.verb == "command" || e.verb == "timer") {
    const int id = whole_number(e.words.at(0), e);
    if (e.verb == "command") {
      deliver_command(target, id);
    } else {
      if (!timer_running(target, id))
        platform::fatal_stop("window kit script: no timer " + std::to_string(id) + " runs for " + describe(e));
      timer_expired(target, id);
    }
  } else if (e.verb == "close") {
    request_close(target);
  } else {
    deliver_mouse(target, complete_mouse_event(target, parse_mouse(e)));
  }
  return true;
}

// This also clears loaded_, so the next call loads again, and that reads a file only if KIT_SCRIPT
// is set once more.
void KitScript::reset() { *this = KitScript(); }

KitScript& kit_script() {
  // The script is a function-local static, built on first use and shared by both backends.
  static KitScript script;
  return script;
}

// The fallback is used when the entry gives no button. For example, a message entry without a
// button on a question whose default is No gives "no", so the answer is kAnswerNo.
int script_button(const ScriptEntry& entry, const std::string& fallback) {
  return parse_button(entry.words.empty() ? fallback : entry.words[0], entry);
}

// The dialog's labels, each ended by a newline; a dialog entry's quoted match is searched for in
// this text.
std::string dialog_text(const Dialog& dialog) {
  std::string text;
  for (const DialogItem& item : dialog)
    if (item.kind == kItemLabel) text += item.caption + "\n";
  return text;
}

// The first word is the button, and Ok when there are no words. The settings are applied in order,
// so a later setting of the same item wins. Words that are not edit, check or select are passed
// over.
int answer_dialog(Dialog& dialog, const std::string& title, const ScriptEntry& e) {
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
        platform::fatal_stop("window kit script: no dialog item " + std::to_string(index) + " in \"" +
                             title + "\"");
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

// No path, or "cancel", answers as a cancelled file dialog does. Only an open requires the chosen
// file to exist.
std::optional<std::string> script_path(const ScriptEntry& entry, const std::string& title,
                                       bool must_exist) {
  if (entry.words.empty() || entry.words[0] == "cancel") return std::nullopt;
  const std::string path = platform::normalise_path(entry.words[0]);
  if (must_exist && !platform::file_exists(path))
    platform::fatal_stop("window kit script: the file chosen for \"" + title + "\" does not exist: " + path);
  return path;
}

// No word, or "ok", keeps the initial colour; "cancel" gives -1, the value for a cancelled choice.
int script_colour(const ScriptEntry& entry, int initial) {
  if (entry.words.empty() || entry.words[0] == "ok") return initial;
  if (entry.words[0] == "cancel") return -1;
  return whole_number(entry.words[0], entry);
}

// Windows are searched in this order: any match gives the main window if it is open; then an exact
// title; then the main window by part of its title; then the first other open window, skipping
// print pages. The result is 0 when none is found.
Window script_window(const std::string& match, Window main_window) {
  if (any(match)) return window_is_open(main_window) ? main_window : 0;
  if (const Window exact = find_window_by_title(match)) return exact;
  if (window_is_open(main_window) && title_holds(window_title(main_window), match)) return main_window;
  for (Window window : open_windows())
    if (!is_print_page(window) && title_holds(window_title(window), match)) return window;
  return 0;
}

}  // namespace platform
