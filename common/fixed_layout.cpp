/*
 * Compiles a layout text into a flat vector of edit descriptors plus one string holding all
 * literal text, and keeps compiled layouts per thread. layout_compiler walks the text once with a
 * single cursor and appends descriptors as it goes. A group becomes a group_begin and a group_end
 * whose partner fields hold each other's index, so a walker can jump either way. The layout
 * constructor runs the compiler, keeps the reversion index it returns, then scans from that index
 * for a data descriptor. cached_layout hands out references into a thread-local map that is
 * emptied whenever it fills.
 */
#include "common/fixed_layout.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace common {

namespace {

// Also bounds decimal and exponent digit counts, since required_number applies it to every number
// it reads.
constexpr int kMaxWidth = 255;     // widest field, column or skip a layout may name

// Uppercases ASCII letters only, so descriptor letters match in either case, while literal text,
// read from text_ directly, keeps its case.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Recursive-descent compiler; blanks outside literals are insignificant, as are missing commas
// where the next descriptor is unambiguous (as in "3F8.3/16X").
class layout_compiler {
 public:
  layout_compiler(std::string_view text, std::vector<edit_descriptor>& edits, std::string& literals)
      : text_(text), edits_(edits), literals_(literals) {}

  // Returns the reversion index.
  std::size_t compile() {
    // Blanks before the opening parenthesis are allowed; fail reports pos_ + 1 as the column.
    skip_blanks();
    if (peek() != '(') fail("a layout begins with '('");
    ++pos_;
    std::size_t reversion = 0;
    // The top-level list is depth 0; it sets reversion to the begin index of each outer group it
    // closes, so the last one wins, and 0 stays when there is no group.
    list(0, reversion);
    ++pos_;  // the closing parenthesis, checked by list()
    skip_blanks();
    if (pos_ < text_.size()) fail("text after the closing parenthesis");
    return reversion;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw layout_error("layout \"" + std::string(text_) + "\", column " + std::to_string(pos_ + 1) +
                       ": " + why);
  }
  char peek() const { return pos_ < text_.size() ? upper(text_[pos_]) : '\0'; }
  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  // An unsigned number, or -1 when none stands here.
  int number() {
    skip_blanks();
    if (!is_digit(peek())) return -1;
    long value = 0;
    // Blanks are skipped between digits too, so "1 2X" reads as 12X; the 9999 check runs on every
    // digit, so the long never grows far.
    while (is_digit(peek())) {
      value = value * 10 + (text_[pos_] - '0');
      if (value > 9999) fail("number too large");
      ++pos_;
      skip_blanks();
    }
    return static_cast<int>(value);
  }
  // Refuses an absent number, one below low, or one above kMaxWidth; F passes low 0 for its
  // decimals while E needs at least one.
  int required_number(const char* what, int low) {
    const int n = number();
    if (n < 0) fail(std::string("missing ") + what);
    if (n < low) fail(std::string(what) + " must be at least " + std::to_string(low));
    if (n > kMaxWidth) fail(std::string(what) + " above " + std::to_string(kMaxWidth));
    return n;
  }

  // Items up to the closing parenthesis of this level (left unconsumed).
  void list(int depth, std::size_t& reversion) {
    for (;;) {
      skip_blanks();
      const char c = peek();
      if (c == '\0') fail("missing ')'");
      if (c == ')') return;
      // Commas only separate: leading, trailing or doubled commas are all skipped.
      if (c == ',') {
        ++pos_;
        continue;
      }
      item(depth, reversion);
    }
  }

  void item(int depth, std::size_t& reversion) {
    // Kept so an unknown letter is reported at the start of the item, its count included.
    const std::size_t start = pos_;
    const int count = number();
    const char c = peek();
    edit_descriptor e;
    if (c == '\'' || c == '"') {
      if (count >= 0) fail("a repeat count before a literal");
      literal(c);
      return;
    }
    // Consumes the descriptor letter; every case below starts right after it.
    ++pos_;
    switch (c) {
      case '(': {
        // The outer list is depth 0, so at most kMaxLayoutGroupDepth - 1 nested groups are
        // accepted.
        if (depth + 1 >= kMaxLayoutGroupDepth) fail("groups nested too deeply");
        e.code = edit_code::group_begin;
        e.repeat = repeat_count(count);
        // The begin index is kept because the inner list appends more descriptors; both partners
        // are patched once the end index is known, e.g. "(2(I4))" gives begin 0 with partner 2,
        // the integer at 1, and the end at 2 with partner 0.
        const std::size_t begin = edits_.size();
        edits_.push_back(e);
        std::size_t ignored = 0;
        // Inner groups never move the reversion point; only groups at depth 0 do.
        list(depth + 1, ignored);
        ++pos_;
        edit_descriptor end;
        end.code = edit_code::group_end;
        end.partner = static_cast<int>(begin);
        edits_[begin].partner = static_cast<int>(edits_.size());
        edits_.push_back(end);
        if (depth == 0) reversion = begin;
        return;
      }
      case '/':
        e.code = edit_code::new_record;
        e.repeat = repeat_count(count);
        break;
      case 'X':
        e.code = edit_code::skip;
        // For X the count is the skip width, not a repeat: "3X" gives width 3 and repeat 1, and a
        // bare X skips one column.
        e.width = count < 0 ? 1 : count;
        break;
      case 'T':
        if (count >= 0) fail("a repeat count before T");
        skip_blanks();
        if (peek() == 'L' || peek() == 'R') {
          // TRn compiles to the same skip code as nX.
          e.code = peek() == 'L' ? edit_code::skip_left : edit_code::skip;
          ++pos_;
          e.width = required_number("column count", 1);
        } else {
          e.code = edit_code::tab;
          e.width = required_number("column", 1);
        }
        break;
      case 'I':
        e.code = edit_code::integer;
        e.width = required_number("field width", 1);
        break;
      case 'F':
      case 'E':
        e.code = c == 'F' ? edit_code::fixed : edit_code::exponent;
        e.width = required_number("field width", 1);
        skip_blanks();
        if (peek() != '.') fail(std::string("missing '.d' after ") + c);
        ++pos_;
        e.decimals = required_number("decimal count", c == 'E' ? 1 : 0);
        // Only an E right after d reads an exponent width, as in E12.4E3.
        if (c == 'E' && peek() == 'E') {
          ++pos_;
          e.exponent_digits = required_number("exponent digits", 1);
        }
        break;
      case 'A':
        e.code = edit_code::text;
        // The width of A is optional: none gives 0, the item's own length, so an explicit zero is
        // refused.
        e.width = number();
        if (e.width == 0) fail("zero field width");
        if (e.width < 0) e.width = 0;
        if (e.width > kMaxWidth) fail("field width above " + std::to_string(kMaxWidth));
        break;
      case 'L':
        e.code = edit_code::logical;
        e.width = required_number("field width", 1);
        break;
      default:
        pos_ = start;
        skip_blanks();
        fail(c == '\0' ? "unexpected end" : std::string("unknown edit descriptor '") + c + "'");
    }
    // Relies on the enum order: codes up to logical are data descriptors and take the count as a
    // repeat; positioning codes other than skip and new_record refuse a count.
    if (e.code <= edit_code::logical) {
      e.repeat = repeat_count(count);
    } else if (count >= 0 && e.code != edit_code::skip && e.code != edit_code::new_record) {
      fail("a repeat count before a positioning descriptor");
    }
    edits_.push_back(e);
  }

  // An absent count (-1) becomes 1; an explicit 0 is refused.
  int repeat_count(int count) const {
    if (count == 0) fail("zero repeat count");
    return count < 0 ? 1 : count;
  }

  void literal(char quote) {
    ++pos_;
    edit_descriptor e;
    e.code = edit_code::literal;
    // Literal text is appended to the shared literals string and addressed by offset and length;
    // 'It''s' stores the four characters It's.
    e.literal_offset = static_cast<std::uint32_t>(literals_.size());
    for (;;) {
      if (pos_ >= text_.size()) fail("unterminated literal");
      const char c = text_[pos_++];
      if (c == quote) {
        if (pos_ < text_.size() && text_[pos_] == quote) {
          ++pos_;  // a doubled quote stands for one
        } else {
          break;
        }
      }
      literals_.push_back(c);
    }
    e.literal_length = static_cast<std::uint32_t>(literals_.size() - e.literal_offset);
    edits_.push_back(e);
  }

  std::string_view text_;
  std::vector<edit_descriptor>& edits_;
  std::string& literals_;
  std::size_t pos_ = 0;
};

// Hash and equality that accept string_view lookups without building a std::string.
struct text_hash {
  using is_transparent = void;
  // With is_transparent set, the map's find can hash a string_view key directly.
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

layout::layout(std::string_view text) : text_(text) {
  layout_compiler compiler(text, edits_, literals_);
  reversion_index_ = compiler.compile();
  // Set when any data descriptor lies at or after the reversion index; "(A4,'x')" has no group, so
  // the index is 0 and A4 makes it true.
  for (std::size_t i = reversion_index_; i < edits_.size(); ++i)
    if (edits_[i].code <= edit_code::logical) reverts_to_data_ = true;
}

// Columns count from 0 while Tc counts from 1, so T10 gives column 9; TLn stops at column 0; other
// codes leave the column unchanged.
std::size_t column_after(const edit_descriptor& e, std::size_t column) {
  const auto n = static_cast<std::size_t>(e.width);
  switch (e.code) {
    case edit_code::skip: return column + n;
    case edit_code::skip_left: return column - std::min(column, n);
    case edit_code::tab: return n - 1;
    default: return column;
  }
}

const layout& cached_layout(std::string_view text) {
  // Layouts built per line by the free-format line reader can be many; a full cache starts over.
  constexpr std::size_t kMaxCached = 4096;
  thread_local std::unordered_map<std::string, std::unique_ptr<layout>, text_hash, std::equal_to<>>
      cache;
  // The transparent hash with std::equal_to<> lets find take the string_view without building a
  // std::string key.
  if (auto found = cache.find(text); found != cache.end()) return *found->second;
  auto compiled = std::make_unique<layout>(text);  // compile first: a bad layout is not cached
  // Clearing destroys every cached layout, which is why an earlier reference lasts only until the
  // next call.
  if (cache.size() >= kMaxCached) cache.clear();
  return *cache.emplace(std::string(text), std::move(compiled)).first->second;
}

}  // namespace common
