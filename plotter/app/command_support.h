// Small services that the commands of the dispatcher share: number texts of the log, the redraw,
// messages, the file-problem report and the working folder of a chosen file.
#pragma once

#include <string>
#include <string_view>

#include "platform/kit.h"
#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::app {

using shell::grv_def;

std::string trimmed(std::string_view text);
// An integer right-aligned in `width` characters (asterisks when it does not fit).
std::string i_text(int width, int value);
void redraw(grv_def& grv);
// Runs a command whose dialog may give the current pattern a wavelength (the doublet modes of the
// peak search, the DICVOL and TREOR dialogs). When the new wavelength moves the abscissae shown
// (shell::re_expressed_by), the plot is redrawn, so that it shows them where they now stand. A
// command that reports how it ended is redrawn after only when done: one that did not finish is
// put back by the caller, wavelength and all.
void run_giving_wavelength(grv_def& grv, void (*command)(grv_def&));
shell::command_outcome run_giving_wavelength(grv_def& grv,
                                             shell::command_outcome (*command)(grv_def&));
bool window_open(platform::Window window);
// Refreshes the file-information window when it is open.
void refresh_file_infos(grv_def& grv);
// The message box of the dispatcher; its answer is kept in message_answer.
void message(grv_def& grv, const std::string& text, const std::string& title = "",
             int style = platform::kStyleOk);
// A command that cannot act on what is shown says why: the text in a message box with the
// exclamation icon (titled) and in the log; refused.
shell::command_outcome cannot_act(grv_def& grv, const std::string& text,
                                  const std::string& title = "");
// A file that the command must read is missing or cannot be read: the program's file-problem
// message ("! Problem !" titled with the file), and the command ends before it changes anything.
void report_file_problem(grv_def& grv, const std::string& path);
bool readable_file(const std::string& path);
// The folder of a path into working_folder; returns the name without the folder.
std::string split_into_working_folder(grv_def& grv, const std::string& path);
// The title page on the main window, with the current background colours: at start, and again
// after the colours changed.
void repaint_title_page(grv_def& grv);

}  // namespace plotter::app
