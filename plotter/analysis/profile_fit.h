// The profile fit as a job: one range of one pattern with its background points and peaks,
// started from the screen (the set-up dialog and the mouse), from the automatic peak list, or
// from a profile-fitting input file (".PIK", or a ".new" that a fit wrote), which may hold
// several jobs. A job writes its listing (".out"), summary (".SUM"), reflection list (".REF"),
// rewritten input (".new") and fit result (".tvx"), named after its data file, and leaves the
// fitted curves in the plot, one pattern with the fitted one. A job that fails, or a dialog of
// "Fit with .PIK" cancelled, is reported as such to the caller, which puts the session back (the
// data and the search's peaks shown, the fit's set-up); it writes no ".new" or ".tvx".
#pragma once

#include <string>

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// The profile-fit command, the end of the mouse set-up and "Fit with .PIK" (fit_job_flag 1; the
// session is reset for its result only, when it loads one). Done when the fit ran, its ".new"
// and ".tvx" in place, and its result is shown (or the set-up went on with the mouse), and done
// too when the result cannot be shown (a result that is not a regular file, as a FIFO that
// another program reads, is not read back), which is said: the fit's values stay, as its ".new"
// holds them; cancelled at a dialog of the set-up or of the input file; refused when the set-up
// holds no peak, and when the user keeps a ".new" that no fit wrote (run_profile_fit_job); failed
// when the fit failed.
shell::command_outcome start_profile_fitting(shell::grv_def& grv);

// "Fit with .PIK": asks for the input file and the data file and runs every job of the file.
// Refused: the user kept the ".new" of the data file, which no fit wrote, and nothing is fitted.
enum class pik_outcome { cancelled, refused, abandoned, fitted };
pik_outcome read_pik_file(shell::grv_def& grv);

// Reads the next job of the input file open on the fit-input unit into fit_control and
// fit_parameters. False at a fault: the message to show, what is wrong and the line.
bool read_pik_job(shell::grv_def& grv, std::string& message, std::string& fault_text,
                  int& fault_line);

// After a job read: whether another follows, as its `Cont` says, before the file ends. A file
// that ends after a job whose `Cont` says that another follows ends its jobs there: a fit's ".new"
// holds its job with `Cont` as read, and the ".new" of the first of several jobs, when the next
// one does not fit, holds that job alone.
bool pik_job_follows(shell::grv_def& grv);

// Runs one job from fit_control, fit_parameters and nb_fit_peaks; fit_job.source tells where it
// was set up (1 screen, 2 automatic peak list, 3 input file). Done when it fitted. Failed when it
// ended without fitting (its message was shown, and is the last line of the fit's window and
// listing): its ".new" and ".tvx" are then as they were. Refused, before its files are opened
// and its data read again, when a file that no fit wrote stands at its ".new" (kaltrix's control
// file of a job named as the data) and the user answers No to replacing it; read_pik_file asks
// this for the jobs of an input file, once before them. The data reloaded for the fit stay
// in slot 1.
shell::command_outcome run_profile_fit_job(shell::grv_def& grv);

// The format code of the data format of an input file's `Inst` (0 when it has none).
int fit_instrument_format(int inst);

}  // namespace plotter::analysis
