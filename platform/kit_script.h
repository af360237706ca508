// The window kit's script: answers to the program's questions and events for its event loop, one
// per line (the lines are described at the end of platform/kit.h), read from the file that
// KIT_SCRIPT names or queued by tests. Both backends take their answers from it: the headless one
// answers from it or by default; the windowed one shows each question and answers it from the
// script while the script holds entries, and leaves it to the user afterwards.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit.h"

namespace platform {

struct ScriptEntry {
  std::string verb;                // message, dialog, open, save, colour, print, line, command,
                                   // timer, mouse, close
  std::string match;               // quoted text the entry answers or the window it targets
  std::vector<std::string> words;  // the rest of the line, split at blanks
  std::string rest;                // the rest of the line as written (typed lines)
  std::string source;              // the whole line, for messages
  std::string where;               // "<script file>, line <n>" (empty for a queued line)
};

class KitScript {
 public:
  // A line of the script; blank lines and lines starting with '#' are passed over. A malformed
  // line stops the program with the line named.
  void queue(const std::string& line, const std::string& where = "");
  // Reads the KIT_SCRIPT file (once) and removes the variable, so that the programs this one
  // starts do not take its answers; its entries go before any queued ones.
  void load();
  std::size_t pending();
  // True once the script has held an entry: the run is scripted.
  bool given() const { return given_; }
  // The next entry, which must be of this verb and match the question by its title or text;
  // nothing when the script is used up. A mismatch stops the program with both named.
  std::optional<ScriptEntry> take(const std::string& verb, const std::string& title,
                                  const std::string& text);
  // Delivers the next entry, an event (command, timer, mouse or close), to the window it names
  // (part of its title; "*" or none the main window); false when nothing is left. An entry of
  // another kind stops the program: nothing asked for it.
  bool deliver_next_event(Window main_window);
  void reset();

 private:
  std::deque<ScriptEntry> entries_;
  bool loaded_ = false;
  bool given_ = false;
};

// The kit's one script (emptied when the kit starts afresh with a backend).
KitScript& kit_script();

// The button an answer names: ok 1, cancel 2, yes 6, no 7, or a number.
int script_button(const ScriptEntry& entry, const std::string& fallback = "ok");
// The texts of a dialog (its labels), which an answer may match instead of the title.
std::string dialog_text(const Dialog& dialog);
// Fills the dialog's items as the answer says (edit, check, select) and returns its button.
int answer_dialog(Dialog& dialog, const std::string& title, const ScriptEntry& entry);
// The path an open or save answer gives, or nothing for cancel; a file to open must exist.
std::optional<std::string> script_path(const ScriptEntry& entry, const std::string& title,
                                       bool must_exist);
// The colour a colour answer gives: its value (negative: cancelled), `initial` for ok or no word,
// -1 for cancel.
int script_colour(const ScriptEntry& entry, int initial);
// The open window a script names by part of its title: the window of that very title, else the
// main window when its title holds the text, else the first window opened whose title holds it;
// "*" or no title is the main window; 0 when none.
Window script_window(const std::string& match, Window main_window);

}  // namespace platform
