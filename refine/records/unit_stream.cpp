// Line-by-line output of the crystallography routines to the job's file units.
#include "refine/records/unit_stream.h"

#include "refine/records/messages.h"

namespace refine::records {

unit_line_buffer::~unit_line_buffer() {
  if (line_.empty()) return;
  // No exception may leave a destructor. A unit that cannot take this last line is left as a
  // line the stream writes leaves it (the stream keeps that failure as its bad state): it fails
  // again at its next write, which stops the run with the file's name and the reason.
  try {
    emit();
  } catch (...) {
  }
}

unit_line_buffer::int_type unit_line_buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (traits_type::to_char_type(c) == '\n')
    emit();
  else
    line_ += traits_type::to_char_type(c);
  return c;
}

void unit_line_buffer::emit() {
  if (unit_ == main_window_unit)
    write_message(job_, line_);
  else
    job_.units.write_line(unit_, line_);
  line_.clear();
}

}  // namespace refine::records
