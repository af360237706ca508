// The search input file (".sat"): reads it into `search_input`, derives each observed line's d*,
// tolerance and 2theta, and writes the echo that opens the result file.
#pragma once

#include <string>

#include "rurivaded/cobrante_job.h"

namespace rurivaded {

// The next data line of the input unit, cut to 120 characters and left-adjusted; lines that then
// begin with "!" are skipped, blank lines are not. False at the end of the file.
bool read_data_line(cobrante_job& job, std::string& line);

// Reads the whole input from its first line and writes the echo to the result file and the
// window. A missing or unusable line writes its message to the window and stops the program
// (platform::FatalStop) naming the input file and the line.
void read_search_input(cobrante_job& job);

}  // namespace rurivaded
