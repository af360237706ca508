/*
 * Converts the abscissa of every loaded pattern between X spaces 1 to 5 and keeps the x legend in
 * step. The commands run analysis::run_x_space_chain from the current space to the target, then
 * record the new space, redraw and refresh the file infos. A single-crystal reflection layout in
 * space 4 or 5 is handled apart, by scaling by 2 or 0.5 instead.
 */
#include "plotter/app/x_space_commands.h"

#include "plotter/analysis/x_space.h"
#include "plotter/app/command_support.h"
#include "plotter/plot/x_space_dialogs.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/x_space_legends.h"

namespace plotter::app {

using shell::command_outcome;

namespace {

// Any space other than 2, 3 or 4 gets the inverse-d legend, so 5 does and so would 1.
const char* x_space_legend(int x_space) {
  switch (x_space) {
    case 2:
      return shell::kLegendQ;
    case 3:
      return shell::kLegendD;
    case 4:
      return shell::kLegendSinThetaOverLambda;
    default:
      return shell::kLegendInverseD;
  }
}

// The legend of the raw abscissa of the loaded data kind.
const char* raw_legend(const grv_def& grv) {
  // Time of flight is checked before energy, and 2theta is the fallback when neither flag is set.
  if (grv.reflection_state.tof_data != 0) return shell::kLegendTimeOfFlight;
  if (grv.reflection_state.energy_data != 0) return shell::kLegendEnergy;
  return shell::kLegend2Theta;
}

void scale_x(grv_def& grv, float factor) { analysis::scale_x_values(grv, factor); }

bool single_crystal_space(const grv_def& grv) {
  // The reflection layout's abscissa is sin(theta)/lambda itself.
  return grv.reflection_state.prf_single_crystal != 0 && grv.pattern_counters.x_space >= 4;
}

}  // namespace

// Space 4 of a single-crystal layout converts nothing, since its values already are
// sin(theta)/lambda; space 5 halves them, e.g. 0.5 becomes 0.25.
void convert_all_to_raw(grv_def& grv) {
  const int space = grv.pattern_counters.x_space;
  if (!single_crystal_space(grv))
    analysis::run_x_space_chain(grv, space, 1);
  else if (space == 5)
    scale_x(grv, 0.5f);
}

// On a failed chain the legend stays as it was and false is returned.
bool convert_all_from_raw(grv_def& grv) {
  const int space = grv.pattern_counters.x_space;
  if (!single_crystal_space(grv)) {
    if (!analysis::run_x_space_chain(grv, 1, space)) return false;
  } else if (space == 5) {
    scale_x(grv, 2.0f);
  }
  grv.plot_legends.x_legend = x_space_legend(space);
  return true;
}

command_outcome change_to_x_space(grv_def& grv, int target) {
  shell::reflection_state_record& r = grv.reflection_state;
  // Data of no kind is taken as constant wavelength, so the chain has a kind to convert.
  if (r.cw_data == 0 && r.tof_data == 0 && r.energy_data == 0) r.cw_data = 1;
  // The X space and legend are left untouched when the chain fails.
  if (!analysis::run_x_space_chain(grv, grv.pattern_counters.x_space, target))
    return command_outcome::cancelled;
  grv.plot_legends.x_legend = x_space_legend(target);
  grv.pattern_counters.x_space = target;
  redraw(grv);
  refresh_file_infos(grv);
  return command_outcome::done;
}

command_outcome change_to_raw_space(grv_def& grv) {
  shell::reflection_state_record& r = grv.reflection_state;
  const int from = grv.pattern_counters.x_space;
  const shell::coefficient wavelength = shell::coefficient::wavelength;
  // A refused coefficient converts nothing: the X space stays as it was.
  bool went_through = true;
  if (from == 1) {
    // Only data of no known kind asks for its data space; otherwise space 1 converts nothing.
    if (r.cw_data == 0 && r.tof_data == 0 && r.energy_data == 0)
      went_through = plot::choose_x_data_space(grv) == command_outcome::done;
  } else if (from >= 4 && r.tof_data == 0 && r.energy_data == 0 && r.prf_loaded != 0 &&
             r.prf_single_crystal != 0) {
    if (!shell::known_coefficient(wavelength, grv.longueur_onde[1])) {
      int first_slot = 1;
      plot::ask_wavelength(grv, first_slot);  // slots 2 and 3 take it with slot 1
    }
    // Checked again because the answer to ask_wavelength may leave the wavelength unknown.
    if (!shell::known_coefficient(wavelength, grv.longueur_onde[1])) {
      // The reflection layout's own abscissa, sin(theta)/lambda, is its raw space.
      if (from == 5) scale_x(grv, 0.5f);
    } else {
      went_through = analysis::run_x_space_chain(grv, from, 1);
      if (went_through) grv.plot_legends.x_legend = shell::kLegend2Theta;
    }
  } else {
    went_through = analysis::run_x_space_chain(grv, from, 1);
    if (went_through) grv.plot_legends.x_legend = raw_legend(grv);
  }
  // A cancelled conversion leaves x_space, the plot and the file infos unchanged.
  if (!went_through) return command_outcome::cancelled;
  grv.pattern_counters.x_space = 1;
  redraw(grv);
  refresh_file_infos(grv);
  return command_outcome::done;
}

}  // namespace plotter::app
