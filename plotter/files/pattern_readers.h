// The readers of the data formats 1 to 10 and 12 to 16 (format 11, the refinement program's
// profile files, has its own reader). Each is called by load_data_file with the data unit open on
// the file and positioned after its leading comment lines, and with the slot in pattern_count;
// it fills nombre_de_points, X and Y of its slots and the standard deviations in the readers'
// work column sig(:,1), and sets read_ok: 1 when the file was read, 0 when it refused the file or
// a read failed (its message has then been shown and logged).
//
// Formats 1 to 10 and 13 read the intensity-data layouts of the refinement program's instrument
// codes 10, 0, 1, 3, 4, 5, 6, 8, 9, 11 and 12 with the shared readers of those layouts' records;
// 12 is the profile fit's result file; 14, 15 and 16 are counter-bank and scan files of their own.
// No reader stores a point beyond Max_Points: a longer file keeps its first Max_Points points
// (warn_max_points says so where a header announced more).
#pragma once

#include <optional>
#include <string_view>

#include "plotter/shell/grv_def.h"

namespace plotter::files {

void read_xy_pattern(shell::grv_def& grv);            // 1: X Y [sigma], or X and several columns
void read_free_format_pattern(shell::grv_def& grv);   // 2: instrument code 0
void read_instrm1_pattern(shell::grv_def& grv);       // 3: instrument code 1
void read_instrm3_pattern(shell::grv_def& grv);       // 4: instrument code 3
void read_instrm4_pattern(shell::grv_def& grv);       // 5: instrument code 4
void read_instrm5_pattern(shell::grv_def& grv);       // 6: instrument code 5
void read_instrm6_pattern(shell::grv_def& grv);       // 7: instrument code 6
void read_instrm8_pattern(shell::grv_def& grv);       // 8: instrument code 8
void read_uxd_pattern(shell::grv_def& grv);           // 9: keyword file (UXD)
void read_instrm11_pattern(shell::grv_def& grv);      // 10: instrument code 11
void read_fit_result_file(shell::grv_def& grv);       // 12: fit result, slots 1 to 5
void read_gsas_pattern(shell::grv_def& grv);          // 13: GSAS bank file
void read_format14_file(shell::grv_def& grv);         // 14: 70 counters, slots 1 to 70
void read_format15_file(shell::grv_def& grv);         // 15: K5A scan
void read_format16_file(shell::grv_def& grv);         // 16: T3B/T5B multidetector

// The count that line 5 (points) or 6 (peaks) of a fit result gives after its first ":", a whole
// number not below 0; nothing for a line that gives none.
std::optional<int> fit_result_count(std::string_view line);

}  // namespace plotter::files
