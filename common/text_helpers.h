// Text helpers shared by the refinement, plotting and search programs: path splitting and
// ASCII case changes on blank-padded texts (used here as std::string without trailing blanks).
#pragma once

#include <string>
#include <string_view>

namespace common {

// Length of a text without its trailing blanks (only ' ' counts as a blank).
std::size_t trimmed_length(std::string_view text);
// The text without its trailing blanks.
std::string_view trim_right(std::string_view text);
// The text without its leading blanks (a folder or name read from a file is left-adjusted first).
std::string_view trim_left(std::string_view text);
// Both.
std::string_view trim(std::string_view text);

// Splits a path at its last separator ('\' or '/') into the folder (ending with its separator,
// empty when there is none) and the name, each whole: a folder or name cut short would name
// another file. A caller that wants a field of fixed width gives name_length and folder_length,
// and the outputs keep that many leading characters. The folder is taken before the name, so
// `name` may alias `path`.
void split_path(const std::string& path, std::string& name, std::string& folder,
                std::size_t name_length = std::string::npos,
                std::size_t folder_length = std::string::npos);

// Letters a-z become A-Z (to_upper_case) or A-Z become a-z (to_lower_case); nothing else changes.
void to_upper_case(std::string& text);
void to_lower_case(std::string& text);
std::string upper_copy(std::string_view text);
std::string lower_copy(std::string_view text);

// The text cut or padded with blanks to n characters, as a text field of fixed length holds it.
std::string fixed_length(std::string_view text, std::size_t n);

// A name in a field of n characters: padded with blanks to n, and whole when longer (a name cut
// short would name another file).
std::string name_field(std::string_view name, std::size_t n);

// Adds a '/' to a non-empty folder that does not already end with a separator.
std::string with_trailing_separator(std::string_view folder);

}  // namespace common
