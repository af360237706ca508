// Starting other programs: the refinement program (and loading its results), DICVOL, TREOR, the
// search program, the user's programs, and the editor for the analysis programs' input files.
// Each command asks for what it needs, starts the program (program_start.h) and waits until it
// has ended; a program that cannot be started, or ends with an error, is named in a message and
// nothing is loaded after it.
#pragma once

#include <string>

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// The refinement program's folder file, in the folder that VELTRANE names: line 1 the working
// folder, line 2 the job code.
inline constexpr const char* kRefinementFolderFile = "veltrane.dir";
// The exchange files of the user programs "KORVALW" and "T_FENIX", in the program folder: the
// loaded data file handed to KORVALW, and the data file (and, from T_FENIX, its format code)
// that they produced.
inline constexpr const char* kExchangeInputFile = "kvx_dat.tmp";
inline constexpr const char* kExchangeResultFile = "sum_dat.tmp";

// The refinement command: asks for the control file, finds its data file (or asks for it),
// records the working folder and the job code in "veltrane.dir", starts the refinement program
// with the job code and the data code, and loads the profile file of the last job it ran.
// Cancelled when it ended before the program ran, failed when the profile file cannot be read.
shell::command_outcome launch_refinement_program(shell::grv_def& grv);
// The profile file of the last job that "veltrane.dir" records (the control file's name with
// ".PRF", or "_1.PRF" for a job of several patterns) into file_names.current_file. The name is
// matched without regard to letter case, as the refinement program writes ".prf".
void find_refinement_prf(shell::grv_def& grv);
// Loads and plots file_names.current_file as a profile file in a session reset for it (a
// program's result), when the file exists; enables the "&Reload PRF file" item in every case.
// False when the file exists and cannot be read.
bool load_prf_file_afresh(shell::grv_def& grv);

// Each command below reports how it ended: cancelled at any of its choosers (the input file, an
// argument of a program of the DOS kind: nothing is started then), failed when the program could
// not be started or did not end normally, done otherwise.
shell::command_outcome run_dicvol(shell::grv_def& grv);
shell::command_outcome run_treor(shell::grv_def& grv);
shell::command_outcome run_cobrante(shell::grv_def& grv);
// User program n (1 to 10) of the settings; failed when it cannot be started or what it
// produced cannot be loaded, refused (and said) when it is not defined. Its file arguments are
// asked before anything is written for it.
shell::command_outcome run_user_program(shell::grv_def& grv, int n);
// Asks for a file of the pattern ("*.pcr", "*.pik", ...) and opens it in the editor.
shell::command_outcome edit_file(shell::grv_def& grv, const std::string& pattern);

}  // namespace plotter::analysis
