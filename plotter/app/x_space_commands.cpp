#include "plotter/app/x_space_commands.h"

#include "plotter/analysis/x_space.h"
#include "plotter/app/command_support.h"
#include "plotter/plot/x_space_dialogs.h"
#include "plotter/shell/x_space_legends.h"

namespace plotter::app {

namespace {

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
  if (grv.reflection_state.tof_data != 0) return shell::kLegendTimeOfFlight;
  if (grv.reflection_state.energy_data != 0) return shell::kLegendEnergy;
  return shell::kLegend2Theta;
}

// The chain's check found the coefficient of the raw space's data kind known: the wavelength for
// constant-wavelength data, p1 for time of flight and energy (a wavelength stored for such data
// says nothing of its p1); a single-crystal profile's abscissa needs neither.
bool conversion_went_through(const grv_def& grv) {
  const shell::reflection_state_record& r = grv.reflection_state;
  if (r.prf_single_crystal != 0) return true;
  const bool p1_kind = r.cw_data == 0 && (r.tof_data != 0 || r.energy_data != 0);
  return (p1_kind ? grv.plot_options.p1_given : grv.plot_options.wavelength_given) != 0;
}

void scale_x(grv_def& grv, float factor) { analysis::scale_x_values(grv, factor); }

bool single_crystal_space(const grv_def& grv) {
  // The reflection layout's abscissa is sin(theta)/lambda itself.
  return grv.reflection_state.prf_single_crystal != 0 && grv.pattern_counters.x_space >= 4;
}

}  // namespace

void convert_all_to_raw(grv_def& grv) {
  const int space = grv.pattern_counters.x_space;
  if (!single_crystal_space(grv))
    analysis::run_x_space_chain(grv, space, 1);
  else if (space == 5)
    scale_x(grv, 0.5f);
}

void convert_all_from_raw(grv_def& grv) {
  const int space = grv.pattern_counters.x_space;
  if (!single_crystal_space(grv)) {
    analysis::run_x_space_chain(grv, 1, space);
    if (!conversion_went_through(grv)) {
      // A coefficient refused for the new pattern: every pattern stays in the raw space.
      grv.pattern_counters.x_space = 1;
      grv.plot_legends.x_legend = raw_legend(grv);
      return;
    }
  } else if (space == 5) {
    scale_x(grv, 2.0f);
  }
  grv.plot_legends.x_legend = x_space_legend(space);
}

void change_to_x_space(grv_def& grv, int target) {
  shell::reflection_state_record& r = grv.reflection_state;
  if (r.cw_data == 0 && r.tof_data == 0 && r.energy_data == 0) r.cw_data = 1;
  analysis::run_x_space_chain(grv, grv.pattern_counters.x_space, target);
  if (!conversion_went_through(grv)) return;
  grv.plot_legends.x_legend = x_space_legend(target);
  grv.pattern_counters.x_space = target;
  redraw(grv);
  refresh_file_infos(grv);
}

void change_to_raw_space(grv_def& grv) {
  shell::reflection_state_record& r = grv.reflection_state;
  shell::plot_options_record& o = grv.plot_options;
  const int from = grv.pattern_counters.x_space;
  // A refused coefficient converts nothing: the X space stays as it was.
  bool went_through = true;
  if (from == 1) {
    if (r.cw_data == 0 && r.tof_data == 0 && r.energy_data == 0) plot::choose_x_data_space(grv);
  } else if (from == 2 || from == 3) {
    analysis::run_x_space_chain(grv, from, 1);
    went_through = conversion_went_through(grv);
    if (went_through) grv.plot_legends.x_legend = raw_legend(grv);
  } else if (r.tof_data != 0 || r.energy_data != 0) {
    analysis::run_x_space_chain(grv, from, 1);
    went_through = o.p1_given != 0;
    if (went_through) grv.plot_legends.x_legend = raw_legend(grv);
  } else {
    const bool single_crystal = r.prf_loaded != 0 && r.prf_single_crystal != 0;
    if (single_crystal && grv.longueur_onde[1] < 0.1f) {
      int first_slot = 1;
      plot::ask_wavelength(grv, first_slot);
      if (o.wavelength_given != 0)
        grv.longueur_onde[2] = grv.longueur_onde[3] = grv.longueur_onde[1];
    }
    if (single_crystal && o.wavelength_given == 0) {
      // The reflection layout's own abscissa, sin(theta)/lambda, is its raw space.
      if (from == 5) scale_x(grv, 0.5f);
    } else {
      analysis::run_x_space_chain(grv, from, 1);
      went_through = o.wavelength_given != 0;
    }
    if (o.wavelength_given != 0) grv.plot_legends.x_legend = shell::kLegend2Theta;
  }
  if (went_through) grv.pattern_counters.x_space = 1;
  redraw(grv);
  refresh_file_infos(grv);
}

}  // namespace plotter::app
