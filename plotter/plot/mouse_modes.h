// The plot's answers to the mouse. The default mode shows the pointer's data coordinates, zooms
// into a box dragged with the left button, returns to the whole data with a right click and lists
// the reflection ticks or fitted peaks under a left click. Six further modes, each started by a
// command, collect points: background points, selected points, integration limits, the start
// values of a profile fit, and points added to or removed from the automatic peak or background
// list. The redraw installs the handler of the mode in force, so that a mode lasts through the
// redraws of other commands; a right click ends a mode.
//
// Every handler takes the kit's event: a left click, a right click, a pointer move or the end of a
// box dragged with the left button, with the pointer (and the box) in pixels of the window's
// client area. A click counts in a collecting mode only inside the graduated frame.
//
// The extra slot: points picked are shown as a curve of their own in slot pattern_count + 1 while
// free_slot is set; without it a collecting mode counts the click but keeps no point.
#pragma once

#include "platform/kit.h"
#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

using shell::grv_def;

// The default mode (arrow cursor).
void on_mouse_select_reflection(grv_def& grv, platform::Window window,
                                const platform::MouseEvent& event);
// The collecting modes (cross cursor).
void on_mouse_background_points(grv_def& grv, platform::Window window,
                                const platform::MouseEvent& event);
void on_mouse_select_points(grv_def& grv, platform::Window window,
                            const platform::MouseEvent& event);
// The integration mode reports how its click ended: the second limit of a pair writes the
// integration's line, which may fail; then the caller puts the session of before the click back.
shell::command_outcome on_mouse_integration_limits(grv_def& grv, platform::Window window,
                                                   const platform::MouseEvent& event);
// The fit set-up reports how its click ended: the right click runs the fit, whose dialog may be
// cancelled or whose fit may fail; then the caller puts the session of before the click back.
shell::command_outcome on_mouse_fit_setup(grv_def& grv, platform::Window window,
                                          const platform::MouseEvent& event);
void on_mouse_add_peaks(grv_def& grv, platform::Window window, const platform::MouseEvent& event);
void on_mouse_remove_peaks(grv_def& grv, platform::Window window,
                           const platform::MouseEvent& event);

// The mouse mode in force: the first whose flag is set, in the order in which the redraw installs
// their handlers; none in the default mode.
enum class mouse_mode {
  none,
  background_points,
  selected_points,
  integration,
  fit_setup,
  add_peaks,
  remove_peaks
};
mouse_mode mode_in_force(const grv_def& grv);

// The kind of list that the add and remove modes edit (edited_list_slot): the peak list of a
// search, the background points of a search, the fitted peaks of a fit result (those of a fit of
// a search's list too); none without one.
enum class list_kind { none, search_peaks, search_background, fitted_peaks };
list_kind edited_list_kind(const grv_def& grv);

// Ends the mode after a command took away what it works on: the data that its points, its
// integrations or its set-up belong to, or the list it edits. What the mode holds goes as at its
// right click (the integration's file, report window and limits; the fit set-up's marks), but no
// click of it is taken (a list edit took its clicks before the command) and the plot stays on
// the window the command left; the default status bar shows and the plot is redrawn. A mode whose
// flag the command cleared (a reset) is ended as well.
void end_mode_without_its_data(grv_def& grv, mouse_mode mode);

// The slot of the list that the add and remove modes edit: the curve of the last peak or
// background search while its list is valid, else the fitted peaks of a fit-result file; 0 when
// there is no such list (the slots hold loaded patterns, a calculated curve or picked points).
int edited_list_slot(const grv_def& grv);

// While the fit set-up mode is on, the marks of its clicks so far, as the clicks drew them (the
// redraw draws them after the plot, so that a redraw during the set-up shows it as it stands).
void draw_fit_setup_marks(grv_def& grv, platform::Paint record);

// True while the add or remove mode edits a list.
bool list_edit_on(const grv_def& grv);
// The points added or marked removed so far go into the list, as the right click puts them, and
// the mode goes on from there, the plot redrawn. Nothing when neither mode is on or no point was
// added or marked. A command given during the mode calls it (after keeping the session), so that
// the command finds the list as edited and no point marked removed outlives the mode.
void put_edits_in_list(grv_def& grv);

// Ends the profile-fit set-up as a right click without a peak does: the mode, its prompt and the
// marks of its clicks go.
void end_fit_setup(grv_def& grv);

// Writes the data coordinates of the window point (x, y) into the status bar: "X = " with X in
// F12.5 and "Y = " with Y in E12.5 inside the frame, the bare labels outside it; items 2 and 3 of
// a mouse prompt's bar, 5 and 6 of the default bar.
void show_cursor_position(grv_def& grv, float& x, float& y);

}  // namespace plotter::plot
