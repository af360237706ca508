// The plotting program's data format codes 1 to 16: the default name and file-dialog pattern of
// each (the settings file may replace both) and the refinement-program instrument code that the
// loader records for the slot.
#pragma once

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

inline constexpr int kNoInstrumentCode = -99;  // Instrm_fichier of a slot without one

struct data_format {
  const char* name;     // File_type
  const char* pattern;  // File_extension, patterns separated by ";"
  int instrument_code;  // recorded in Instrm_fichier; kNoInstrumentCode for none
};

// The format of code 1..16.
const data_format& default_data_format(int code);

// Whether a file of the format may hold times of flight, which its abscissae tell by the one rule
// of the data kind: X,Y data (1), the free format (2), a fit result (12) and GSAS data (13); a
// profile file (11) gives its kind in its header. The others hold 2theta only.
bool may_hold_times_of_flight(int code);

}  // namespace plotter::shell
