// File and name helpers of the program-starting commands: names split into the working folder,
// codes and extensions, files read whole with their problems reported as the readers report
// theirs (file_problems.h).
#pragma once

#include <string>
#include <string_view>

#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// The file `name` in the folder (one trailing separator of the folder dropped); blank when the
// folder is blank.
std::string file_in_folder(std::string_view folder, std::string_view name);

// The chosen file's folder becomes the working folder; returns its name without folder. Nothing
// is cut, however long the names.
std::string take_folder_of(shell::grv_def& grv, const std::string& path);

// The name up to its first "." (all of it without one): the job code of a control file.
std::string code_of(std::string_view name);

// The path without the extension of its file name (up to the last "." after the last separator;
// all of it without one).
std::string without_extension(std::string_view path);

// The whole text of a file, whose lines common::line_cursor finds as they are read. False when
// it cannot be read: "! Problem !" under `title`.
bool read_text(shell::grv_def& grv, const std::string& path, const std::string& title,
               std::string& text);

// The first value of the text, read list-directed as an integer. False when there is none (the
// end of the data: nothing is shown) or it is no integer ("! Problem !" under `title`, naming
// the line when `line` is not 0).
bool read_integer(shell::grv_def& grv, std::string_view text, const std::string& title,
                  int& value, std::size_t line = 0);

}  // namespace plotter::analysis
