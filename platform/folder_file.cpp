/*
 * Reads and writes the one-line folder file: reading keeps the trimmed first line and gives it a
 * trailing separator, and writing trims trailing blanks, adds a newline and replaces the file
 * atomically.
 */
#include "platform/folder_file.h"

#include "common/text_helpers.h"
#include "platform/system.h"

namespace platform {

std::optional<std::string> read_folder_file(const std::string& path, char separator) {
  std::string text;
  if (!read_text_file(path, text) || text.empty()) return std::nullopt;
  std::string line = text.substr(0, text.find('\n'));
  // Drops the carriage return of a CRLF line end, so it does not end up in the folder.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::string folder(common::trim(line));
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += separator;
  return folder;
}

bool write_folder_file(const std::string& path, std::string_view folder, std::string* problem,
                       WriteStage* failed_at) {
  return write_file_atomically(path, std::string(common::trim_right(folder)) + "\n", problem,
                               failed_at);
}

}  // namespace platform
