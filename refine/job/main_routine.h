// The refinement program's main routine: working folder from "veltrane.dir", the main window,
// jobs from the command line or the file dialogs, the job loop and the cyclic mode.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Runs the program on a fresh job object until the user ends it; returns after the " END " box
// (a normal end), every file closed. Fatal conditions end it by platform::FatalStop, each shown
// in the stop box first (records::show_box_of_stop).
void run_refinement_jobs(records::refinement_job& job);

// The program's body for platform::run_main: builds the job object and runs the jobs.
void run_refinement_program();

// Asks "Continue with the same data?" and then "Continue with other data?": the answer becomes
// 's' (same data), 'a' (other data) or 'k' (end).
void ask_continue(char& answer);

}  // namespace refine::job
