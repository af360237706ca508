// The settings file "graventa.set" (sections introduced by "! " key lines) and the
// remembered-folder file "graventa.dir": where both lie, reading every section with its defaults,
// and the Save settings command that rewrites the settings file with its ".bak" copy.
#pragma once

#include <string>
#include <string_view>

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

inline constexpr const char* kSettingsFileName = "graventa.set";
inline constexpr const char* kLogFileName = "graventa.log";

// Commands of the five named programs when the settings name none, and the version text that
// marks a program started directly (the "Windows kind"; the others run through the batch file).
inline constexpr const char* kDefaultRefinementCommand = "kaltrix";
inline constexpr const char* kDefaultEditorCommand = "xdg-open";
inline constexpr const char* kDefaultDicvolCommand = "dicvol";
inline constexpr const char* kDefaultCobranteCommand = "cobrante";
inline constexpr const char* kDefaultTreorCommand = "treor";
inline constexpr const char* kWindowsVersion = "Windows version";

// Sets program_folder (GRAVENTA without one trailing separator), settings_file_path and
// folder_file_path, and reads the capacities of "! DIMENSIONS OF ARRAYS:" and the switch
// "! SIGMA ARRAYS:" (which sizes sig) from the settings file. A capacity that is not a whole
// number from 1 to 99999 (or capacities whose point arrays would exceed 25,000,000 values) is
// shown in a message box naming the line, and the default is kept.
void read_array_dimensions(grv_def& grv);

// Reads every other section of the settings file (defaults for what is missing) and, at its end
// through read_settings_programs, the text colours, fonts, programs and "graventa.dir". A value
// that is present but cannot be read is named with its line in one message box, and its default
// is kept.
void read_settings(grv_def& grv);

// Decodes the kind of a program slot from its version text: a text beginning with "w" or "W" is
// of the Windows kind (nb_dos_arg unchanged); any other is of the DOS kind, whose nb_dos_arg is
// the digit of a final "(d)" (0 to 3; 0 without one or for a blank). False when the parenthesised
// character is neither a digit nor a blank (nb_dos_arg is then 0).
bool parse_program_version(grv_def& grv, int slot);

// The Save settings command: copies an existing settings file to its ".bak", rewrites the file
// (through a temporary file: a failed write leaves the old file and shows why) and confirms in a
// message box. False when the file could not be written.
bool save_settings(grv_def& grv);

// Writes working_folder (or the folder given) into "graventa.dir" of the program folder
// (folder_file_path is set to it first). Nothing is written without a program folder; false when
// there is none or the file cannot be written.
bool write_remembered_folder(grv_def& grv);
bool write_remembered_folder(grv_def& grv, const std::string& folder);

// The font number of a settings or plot file ("! FONTS:") is the font's size in points. A number
// from 1 to 200 gives the font that size; any other leaves it (false).
bool apply_font_number(platform::Font& font, int number);

}  // namespace plotter::shell
