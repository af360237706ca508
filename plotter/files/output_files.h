// What every writer of the plotting program does with the file it writes: the save dialog that
// chooses it (its folder becomes the working folder), the question before a file that the
// program named itself replaces an existing one, and the writing of the whole text through a
// temporary file, or its addition to the file's end, so that a file is never left half-written
// and a failure leaves the old file as it was.
#pragma once

#include <optional>
#include <string>

#include "platform/kit.h"
#include "plotter/shell/grv_def.h"

namespace plotter::files {

// A file chosen in a save dialog: its full path and its name without the folder.
struct chosen_file {
  std::string path;
  std::string name;
};

// The path split into folder and name; the folder becomes the working folder.
chosen_file take_chosen_path(shell::grv_def& grv, const std::string& path);

// The save-file dialog in the working folder, with one filter entry. `replaces` asks before an
// existing file is replaced (the files that are rewritten); files that are added to are not
// replaced, and the dialog does not ask. Nothing on Cancel or an empty name.
std::optional<chosen_file> choose_file_to_save(shell::grv_def& grv, const std::string& title,
                                               const platform::FileFilter& filter,
                                               bool replaces, const std::string& offered = "");

// A chosen path completed with an extension: true when the completed file may be written, that
// is when it does not exist or the user agrees in a Yes/No question to replace it (the save
// dialog asked only about the name as typed); No is the question's default, as in the save
// dialog's own.
bool may_write_completed_name(const std::string& path);

// Writes the text into the file through a temporary file that replaces the file at the end, or,
// when `append` is set, adds it to the file's end on a line of its own (platform::add_to_file: a
// missing file is made, and what another program adds meanwhile stays). False when the file could
// not be opened or written: it is named with the reason and the consequence for the command
// (report_write_failure: "Cannot open (write-protected): ...", "Cannot write (No space left on
// device): ..."); io_status is then 1 (else 0) and the file is as it was, or, where the addition
// could not be taken back, the consequence says why it is left as it stands.
bool write_text_file(shell::grv_def& grv, const std::string& path, const std::string& text,
                     bool append, const std::string& consequence);

}  // namespace plotter::files
