// Starting the outside programs that the settings name: the program's kind, its file-argument
// dialogs and the start itself. Every program is started directly with an argument vector, in
// the working folder, and waited for: no command interpreter and no batch file come between, so
// no file or folder name can change what runs. A program named without a folder is looked up
// beside graventa and then in the folders of PATH, never in the data folder. The DOS command
// alone runs the line the user typed through the command interpreter.
#pragma once

#include <string>
#include <vector>

#include "platform/system.h"
#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::analysis {

// What is started: the program (the command of the settings) and its arguments, each one word
// to the program whatever blanks or other characters it holds.
struct program_command_line {
  std::string command;
  std::vector<std::string> arguments;
};

// The command line as the user reads it: the command in double quotes, then each argument after
// one blank.
std::string command_line_text(const program_command_line& line);

// True when the version text of the program slot (1 to 15) marks a program of the Windows kind
// (it begins with W); any other slot holds a program of the DOS kind, which is asked for
// nb_dos_arg file arguments before it starts.
bool windows_kind(const shell::grv_def& grv, int slot);

// The file arguments of a DOS-kind program: for i = 1 to nb_dos_arg of the slot an open-file
// dialog "Select argument i for <command line>: " that starts at the working folder with the name
// argument i had last time; each chosen file's folder becomes the working folder and its name
// (without folder) argument name i. When all are chosen the names are appended to the command
// line; a Cancel leaves the command line without any of them and asks no further argument. Sets
// dialog_confirmed (1 chosen, 0 cancelled); a program without file arguments asks nothing and
// changes nothing. False after a Cancel.
bool select_program_arguments(shell::grv_def& grv, int slot, program_command_line& line,
                              shell::table<std::string, 3>& names);

// The file arguments of the program of the slot, when it is of the DOS kind
// (select_program_arguments with `names`, the names the starting command keeps): cancelled when
// one of them was cancelled, done otherwise.
shell::command_outcome choose_program_arguments(shell::grv_def& grv, int slot,
                                                program_command_line& line,
                                                shell::table<std::string, 3>& names);

// A program not started, or started in vain, said as every start says it: "! <text> !" in a box
// titled "Graventa", and the text in the log.
void report_start_problem(shell::grv_def& grv, const std::string& text);

// How a program run ended, as every start says it: done when the program ran and ended with
// status 0; otherwise failed, and a message box and the log name the program and what went wrong
// (not found, not startable, its exit status or signal: the run's message, or `program` "did not
// end normally").
shell::command_outcome program_run_outcome(shell::grv_def& grv, const platform::ProgramRun& run,
                                           const std::string& program);

// Runs the command line and waits until the program has ended. It runs in the working folder
// (the current folder when the working folder is not an existing folder). Its end is told by
// program_run_outcome.
shell::command_outcome run_program_line(shell::grv_def& grv, program_command_line line);

// The DOS command: runs the line typed through the command interpreter (platform::run_command)
// in the current folder and waits for its end, told by program_run_outcome, which names the
// line ("The program "false" ended with status 1") or the interpreter that cannot be started. A
// blank line runs nothing and is done; one longer than a command line can hold runs nothing and
// is refused, naming its length and that limit.
shell::command_outcome run_dos_command(shell::grv_def& grv, const std::string& line);

// Both: the file arguments, then the program. A Cancel at an argument's chooser starts nothing.
shell::command_outcome start_program(shell::grv_def& grv, int slot, program_command_line line,
                                     shell::table<std::string, 3>& names);

}  // namespace plotter::analysis
