// Loading pattern files into the slots of the shared state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_set.h"
#include "platform/system.h"
#include "plotter/files/profile_file_reader.h"
#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::files {

// Loads the file current_file in the format current_format into the next free slot (or, while
// list_loading is 1, into slot pattern_count; a profile file into the slots of the one shown,
// `in_place`); read_ok tells whether it was loaded. The slots it fills start afresh
// (shell::start_slot_afresh): none keeps a wavelength, p1, link, mark or drawing style of what
// stood there (each takes the settings' style, shell::reset_slot_options, but for the files of a
// list, whose caller gives them theirs, and a profile file read again in place). A file that
// cannot be loaded is named and leaves its slots and counts as the reading left them: every
// caller puts the session back then (a command that ends failed, through the dispatcher; the fit,
// whose result loads on a kept session of its own).
void load_data_file(shell::grv_def& grv,
                    const std::optional<prf_place>& in_place = std::nullopt);
// How the last load_data_file ended: done when the file was loaded, cancelled when a question of
// its reader was cancelled, refused when it was read and not taken (not of its format, no room
// for it: the reader or the loader said why, naming it), failed when it could not be opened or
// read (it was named).
shell::command_outcome load_outcome(const shell::grv_def& grv);

// Counts the leading comment lines of the file open on the data unit (lines whose first
// non-blank character is "!" or "#"; a blank line ends them) and leaves the unit on the first
// line after them.
void skip_comment_lines(shell::grv_def& grv);

// Reads the buffer file named in current_file (a list of data file names) into Nom_fichier and
// files_read; loads nothing. read_ok tells whether it was read.
void read_buffer_file(shell::grv_def& grv);
// The names that the buffer file at `path` lists (each in the working folder), at most
// Max_Patterns; nothing when the file cannot be read (it was named then). Changes no slot.
std::optional<std::vector<std::string>> read_buffer_list(shell::grv_def& grv,
                                                         const std::string& path);
// The names into Nom_fichier(1..n) and files_read, to be loaded as a list (list_loading 1).
void take_buffer_list(shell::grv_def& grv, const std::vector<std::string>& names);

// The data file behind a fit result (".tvx"): what follows the first ":" of the file's second
// line (the data file's name) and of its third line (its format code), nothing for a line
// without one (or that the file does not have). Nothing at all when the file cannot be read (a
// device or a FIFO is not read); only its first lines are taken. A file that is no fit result
// by the counts of its header is refused in the words of the format-12 reader ("! fit.tvx is no
// fit result: its line 5 gives no number of points !"): `refusal`, empty for a fit result.
struct fit_result_source {
  std::optional<std::string> file;
  std::optional<std::string> format;
  std::string refusal;
};
std::optional<fit_result_source> read_fit_result_source(shell::grv_def& grv,
                                                        const std::string& path);
// The data file that the fit result at `result` names (`named`, its blanks around dropped):
// beside the result, as the fit wrote it; a name from "/" as it is.
std::string fit_result_data_file(const std::string& result, std::string_view named);

// A fit's ".new" and ".tvx" are replaced together (platform::FileSetReplacement). Before either is
// read, a replacement of the pair that a program left unfinished (ended while it was made) is
// completed or undone (platform::recover_file_set), so that the pair is both the earlier fit's or
// both the later one's; what was done to which file is said in one box for the use, a line for
// each record, and in the log. A record that cannot be acted on is left as it stands with the
// files, and named once in a session; what the session's recoveries read stays within one bound
// (platform::FileSetReads).
// Given either file of a pair (its name ending ".new" or ".tvx", in any case), the records of
// both are looked at: a program ended before the second file's record was made leaves a record
// beside the first alone. At the start of a fit (`for_a_fit`), a record left to another program
// that is replacing the pair now is not named: the fit's own replacement of the pair gives way to
// that program, and says so in the fit's one box, or comes after it once it is done.
void recover_fit_results(shell::grv_def& grv, const std::string& path, bool for_a_fit = false);
void tell_fit_results_recoveries(shell::grv_def& grv,
                                 const std::vector<platform::FileSetRecovery>& recoveries);

}  // namespace plotter::files
