// Lines to the job's files and the lines that a reader reads itself (see file_lines.h).
#include "refine/records/file_lines.h"

#include <string>

#include "platform/fatal.h"

namespace refine::records {

// Writes each piece between '\n' characters as its own line. A trailing '\n' therefore adds a
// final empty line ("a\n" writes "a" then ""), and empty text writes one empty line.
void write_lines(refinement_job& job, int file_number, std::string_view lines) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = lines.find('\n', start);
    // When no '\n' is left, end is npos and end - start overflows to a huge count, so substr takes
    // the rest of the text.
    job.units.write_line(file_number, lines.substr(start, end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

void write_listing(refinement_job& job, std::string_view lines) {
  write_lines(job, listing_unit, lines);
}

void write_summary(refinement_job& job, std::string_view lines) {
  write_lines(job, summary_unit, lines);
}

// Writes the same text to both files, the listing first.
void write_listing_and_summary(refinement_job& job, std::string_view lines) {
  write_listing(job, lines);
  write_summary(job, lines);
}

// A failed read ends the program, naming the file, its unit number and the count of lines already
// read from it.
void read_own_line(refinement_job& job, int file_number, std::string& line) {
  if (!job.units.read_line(file_number, line))
    platform::fatal_stop("End of file " + job.units.file_name(file_number) + " (unit " +
                         std::to_string(file_number) + ") after line " +
                         std::to_string(job.units.lines_read(file_number)));
}

// The line number comes from the caller, not from the unit's read count.
void stop_on_unreadable_line(refinement_job& job, int file_number, int line_number,
                             std::string_view reason) {
  platform::fatal_stop("Error reading file " + job.units.file_name(file_number) + " (unit " +
                       std::to_string(file_number) + ") at line " + std::to_string(line_number) +
                       ": " + std::string(reason));
}

}  // namespace refine::records
