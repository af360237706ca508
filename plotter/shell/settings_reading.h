// The settings reader's access to the settings file: sections found by their key lines (looked
// for in the first 132 characters of a line), value lines taken whole, values in free format,
// and the problems found on the way, shown together in one message box. Used by the settings
// reader and its tests.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/fixed_format.h"
#include "platform/units.h"
#include "plotter/shell/grv_def.h"

namespace plotter::shell {

class settings_file {
 public:
  explicit settings_file(grv_def& grv) : grv_(grv) {}
  ~settings_file() { close(); }
  settings_file(const settings_file&) = delete;
  settings_file& operator=(const settings_file&) = delete;

  // Opens (or opens again) the settings file on the settings unit; false when it is missing.
  bool open();
  void close();
  bool is_open() const { return open_; }
  // Rewinds and reads up to the key line of a section; false when the file is not open or has
  // no such line.
  bool find(std::string_view key);
  // The next line, whole; false at the end of the file.
  bool next_line(std::string& line);
  // Notes a problem with the last line read.
  void problem(const std::string& what);
  const std::vector<std::string>& problems() const { return problems_; }
  // Shows the problems noted, if any, in one message box naming the file and the lines.
  void show_problems();

 private:
  grv_def& grv_;
  bool open_ = false;
  std::vector<std::string> problems_;
};

// The key line of a section: reads lines of the unit from its current position (no rewind) up
// to the first whose text contains the key (trailing blanks dropped), compared without regard
// to case; found is 1 and line holds the key line (at most 132 characters), or found is 0 at the
// end of the file.
void find_settings_key(platform::FileUnits& units, int unit, std::string_view key, int& found,
                       std::string& line);

enum class free_read { ok, missing, bad_value };

// Reads values in free format from one line: values separated by blanks or a comma, an empty
// place between commas leaving its value as it was, and a slash ending the read (values not yet
// read keep theirs). False when a value cannot be read or the line holds too few values. The
// values read before a failure are stored: read into temporaries.
bool read_free_line(std::string_view line, std::initializer_list<common::in_arg> values);

// The same from the lines that follow in the file, going on to further lines while values are
// missing; `missing` when the file ends first.
free_read read_free_from_file(settings_file& file, std::initializer_list<common::in_arg> values);

// The end of the settings reader: text colours, fonts and programs; closes the file and reads
// the remembered folder.
void read_settings_programs(settings_file& file, grv_def& grv);

}  // namespace plotter::shell
