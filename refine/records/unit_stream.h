// An output stream on one of the job's file units: every completed line goes to the unit (or,
// for the main window, through write_message) as soon as it is written, so the lines are out
// before a fatal stop unwinds; a last unfinished line is written when the stream ends.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "refine/records/job_records.h"

namespace refine::records {

class unit_line_buffer : public std::streambuf {
 public:
  unit_line_buffer(refinement_job& job, int unit) : job_(job), unit_(unit) {}
  ~unit_line_buffer() override;

 protected:
  int_type overflow(int_type c) override;

 private:
  void emit();
  refinement_job& job_;
  int unit_;
  std::string line_;
};

struct unit_stream {
  unit_stream(refinement_job& job, int unit) : buffer(job, unit), out(&buffer) {}
  unit_line_buffer buffer;
  std::ostream out;
};

}  // namespace refine::records
