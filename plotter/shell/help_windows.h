// Help: sections of the program's own guide ("graventa.ins") shown where a dialog or command asks
// for help, the guides of the refinement program, DICVOL, TREOR and the rurivaded search program,
// the news and the settings in read-only text windows; the guides opened in the editor that the
// settings name; and the about box. A guide file that cannot be found is named in a message.
#pragma once

#include <string>
#include <string_view>

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// Guide files in the program folder (GRAVENTA); the refinement guide is shown from the
// refinement program's folder (VELTRANE).
inline constexpr const char* kGraventaGuide = "graventa.ins";
inline constexpr const char* kRefinementGuide = "veltrane.ins";
inline constexpr const char* kDicvolGuide = "dicvol.ins";
inline constexpr const char* kTreorGuide = "treor.ins";
inline constexpr const char* kCobranteGuide = "cobrante.ins";
inline constexpr const char* kNewsFile = "graventa.new";
inline constexpr std::size_t kGuideLineLength = 120;  // longer guide lines are cut

// Shows the section of "graventa.ins" from the first line whose left-adjusted text begins with
// `start_title` (letter case counts) up to, not including, the next line whose left-adjusted text
// begins with `end_title` (or the end of the file), in the guide-section window.
void show_guide_section(grv_def& grv, std::string_view start_title, std::string_view end_title);

// The whole guides, each in its own window scrolled to its first line of interest.
void show_refinement_guide(grv_def& grv);
void show_dicvol_guide(grv_def& grv);
void show_treor_guide(grv_def& grv);
void show_cobrante_guide(grv_def& grv);
// "graventa.new" of the program folder; false when it is not shown (named in a message).
bool show_whats_new(grv_def& grv);
// The settings file; when it is missing, a window with the capacities and the sigma switch.
void show_settings(grv_def& grv);
// The about box; with logging on, its text goes to the log.
void show_about_box(grv_def& grv);
// The about box's text: lines separated by line feeds, blank-padded to 512 characters.
std::string about_text();

// Opens one of the five guide files of the program folder in the editor of the settings. The
// editor is started directly with the file as its argument (no command interpreter, no batch
// file) and the program waits until it ends; a missing file, or an editor that cannot be started
// or ends with an error, is named in a message (false then).
bool edit_user_guide(grv_def& grv, std::string_view name);

}  // namespace plotter::shell
