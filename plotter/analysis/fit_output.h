// Where a profile fit writes: its job files on numbered units, its message window, and the log.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_set.h"
#include "platform/system.h"
#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// Units of the job files while a fit job runs.
inline constexpr int kFitListingUnit = 71;  // job ".out"
inline constexpr int kFitSummaryUnit = 72;  // job ".SUM"
inline constexpr int kFitReflectionUnit = 73;  // job ".REF"
inline constexpr int kFitNewUnit = 74;      // job ".new", the rewritten input file
inline constexpr int kFitResultUnit = 75;   // job ".tvx"
inline constexpr int kFitInputUnit = 76;    // the ".PIK" input file being read
inline constexpr int kFitCurveUnit = 77;    // the result curve files

// The name of a file of the fit without its folder, as the fit's messages name it.
std::string file_name_of(const std::string& path);

// The title of the fit's message window.
inline constexpr const char* kFitWindowTitle = "Profile fitting";

// Opens the fit's message window when it is not open (right of the plot, with the program's
// icon) and returns it.
platform::Window open_fit_window(shell::grv_def& grv);

// Appends the lines to the message window (opened when needed), each without trailing blanks.
void write_fit_window(shell::grv_def& grv, const std::vector<std::string>& lines);

// Appends the lines to one of the job's files (the listing, ".SUM" or ".REF") while it is open (a
// fit run without job files writes nowhere). A file that cannot take them is named in a
// "! Problem !" box with the reason, closed and left as it stood before the job (what the job
// added goes, and a file that the job made goes), unless another program has written to it since
// (left as it stands then, and the box says so), and the job fails (fit_files_written); the
// failure is then the last line of the fit's message window and of its other files, and
// nothing more of the job is written to them.
void write_fit_file(shell::grv_def& grv, int unit, const std::vector<std::string>& lines);
// The same to the listing.
void write_fit_listing(shell::grv_def& grv, const std::vector<std::string>& lines);

// Opens the job's ".SUM", ".REF" and ".out" (base + extension) for appending; one that cannot be
// opened (a folder, a write-protected file, for the superuser too, a FIFO that no program reads)
// is named with the reason, and that the fit did not run, in one "! Problem !" box: it is left
// as it is, none is left open, those the opening made go again, and files_unopened is set. False
// then. No result file is held yet.
bool open_fit_files(shell::grv_def& grv, const std::string& base);
// True while every file of the job has taken what was written to it.
bool fit_files_written(const shell::grv_def& grv);
// Sends what the job's files hold to them, so that a file that cannot take it (a full disk) is
// named, and the job fails, before the result files are written and the fit says how it ended.
void flush_fit_files(shell::grv_def& grv);
// Closes the job's files; one that cannot take its last text is named. False when a file failed,
// now or before (the job has failed).
bool close_fit_files(shell::grv_def& grv);

// The job's result files: its rewritten input (".new") and its fit result (".tvx"). A final
// report keeps their text (a later one's replaces it). Once the job has written everything else,
// prepare_fit_results writes each whole to a temporary file of its own (what an earlier fit that
// was ended while it put its pair in place left was finished, and said, as the job began), and
// put_fit_results_in_place then puts the two in place together, the earlier pair kept (see
// platform::FileSetReplacement): a file that cannot be written (write-protected, a folder, a full
// disk, a link to the other) is named and neither replaces its earlier file; a rename that fails
// puts the other back, or names it. False, the job failed, when they are not written (or another
// file of the job has failed). Once the job's files are closed, settle_fit_results lets the
// earlier pair go, or puts it back when the job has failed since (its listing could not take its
// last lines): false then.
enum class fit_result_file { input, result };
void keep_fit_result_file(shell::grv_def& grv, fit_result_file which,
                          const std::vector<std::string>& lines);
bool prepare_fit_results(shell::grv_def& grv, platform::FileSetReplacement& results);
bool put_fit_results_in_place(shell::grv_def& grv, platform::FileSetReplacement& results);
bool settle_fit_results(shell::grv_def& grv, platform::FileSetReplacement& results);

// The lines to the listing, sent to it at once; a listing that cannot take them whole fails the
// job as write_fit_file tells, and keeps none of the job's text.
void write_fit_listing_whole(shell::grv_def& grv, const std::vector<std::string>& lines);

// A job that cannot be fitted (no point in its range, its data file unreadable, ...): it has
// failed, and the text is the last word of the fit's message window (while it is open) and of its
// listing, ".SUM" and ".REF" (while they are written); nothing more of the job goes there.
void end_fit_job_with(shell::grv_def& grv, const std::string& text);

// A file of lines that could not be written: its path and the reason.
struct unwritten_file {
  std::string path, problem;
};
// Replaces the file by the lines (never left half-written, left as it was when it cannot be
// written). Shows nothing: the command that writes it says in its own last message which of its
// files are not written (unwritten_files_note).
std::optional<unwritten_file> write_lines_file(const std::string& path,
                                               const std::vector<std::string>& lines);
// The files of a command that did its work but could not write them, for its message:
// "but /work/peak.aps (No space left on device) is not written"; "" when there is none.
std::string unwritten_files_note(const std::vector<unwritten_file>& files);

// A message group of the fit: to the message window, to the listing between blank lines, and to
// the log with a blank line after it; nothing once the job has failed.
void write_fit_message(shell::grv_def& grv, const std::vector<std::string>& lines);

}  // namespace plotter::analysis
