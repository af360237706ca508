// One line of a control file being written: texts and numbers in fixed fields. A number too wide
// for its field is written in the narrowest field that holds it, and a number that fills its
// field right after another value gets one blank before it, so the line always reads back.
#pragma once

#include <string>
#include <string_view>

namespace refine::job {

class pcr_line {
 public:
  pcr_line() = default;
  explicit pcr_line(std::string_view text) : text_(text) {}

  pcr_line& a(std::string_view text) {  // A: the text as it stands
    text_ += text;
    return *this;
  }
  pcr_line& a(std::string_view text, int width);  // Aw: cut or padded with blanks
  pcr_line& x(int blanks) {                       // nX
    text_.append(static_cast<std::size_t>(blanks), ' ');
    return *this;
  }
  pcr_line& i(int value, int width);               // Iw
  pcr_line& f(float value, int width, int decimals);  // Fw.d
  pcr_line& e(float value, int width, int decimals);  // Ew.d

  const std::string& str() const { return text_; }

 private:
  void number(char descriptor, double value, int width, int decimals);
  std::string text_;
};

}  // namespace refine::job
