// The remembered-folder file "graventa.dir" that the plotting program and the rurivaded search
// program share: one line, the user's working folder. Reading and rewriting it; where the file
// lies and when it is read or written is each program's own rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace platform {

inline constexpr const char* kFolderFileName = "graventa.dir";

// The folder of the file's first line, whole (a folder cut short would be another), left-adjusted,
// without trailing blanks, with `separator` appended when it is not blank and does not already
// end with '\' or '/'. Nothing when the file cannot be opened or holds no line.
std::optional<std::string> read_folder_file(const std::string& path, char separator);

// Replaces the file's content with one line, the folder without trailing blanks. The file is
// written through a temporary file and renamed into place, so a failed write leaves the old
// file as it was. False when it cannot be written, `problem` and `failed_at` (when given) then
// telling why and where, as write_file_atomically tells them.
bool write_folder_file(const std::string& path, std::string_view folder,
                       std::string* problem = nullptr, WriteStage* failed_at = nullptr);

}  // namespace platform
