// The reader of the refinement program's profile files (".prf", data format 11): the compact
// layout (line 2 begins "3111"), the column layout with the reflections on lines of their own
// (a column header of 46 characters) or on the point lines (52), and the reflection layout of
// integrated-intensity data (line 2 begins " Sinthet/lamb").
//
// It fills pattern slots 1 (observed), 2 (calculated), 3 (for the difference) and 4 (one entry
// per reflection: its position, and in the column layout first the tick level of its phase), the
// reflection arrays (hkl, num_phase, indice_Vk, codage_reflexion, num_lamda, vecteur_k), the
// excluded regions, the header values of analysis_state, the data kind, the main title and the
// plot's X window, and finally has the difference curve and the tick rows laid out
// (calc_y_extrema_with_margins through the routines record). The wavelength or p1 of the file
// is its result, for the loader to give the observed pattern.
//
// Abscissae are corrected with the file's instrument values: 2theta by the zero and the cos(theta)
// and sin(2theta) terms, time of flight to p1 d (p1 = the d-spacing coefficient), energy by the
// zero. The whole file is read before anything is stored: a file that cannot be read (a bad
// field, a file that ends before its announced records, a count beyond what the program holds)
// gives a message naming the file and the line, sets read_ok to 0 and changes nothing else.
#pragma once

#include <optional>

#include "plotter/shell/grv_def.h"
#include "plotter/shell/pattern_coefficients.h"

namespace plotter::files {

// Where a profile file is read when it takes the place of the one shown (Reload PRF file, the
// previous and next profile files of a job): the slots of the file shown (4, or 3 for the
// reflection layout), and whether curves after them stay.
struct prf_place {
  int slots = 0;
  bool curves_after = false;
};

// What a profile file gives its observed pattern besides its points: its wavelength (2theta data)
// or its p1 (time of flight, energy).
struct prf_coefficient {
  shell::coefficient which = shell::coefficient::wavelength;
  float value = 0;
};

// Reads the profile file open on the data unit (positioned after its leading comment lines;
// file_names.current_file names it), into the slots of the profile file shown when `place` says
// so. read_ok tells whether it was read. Returns the wavelength or p1 of its observed pattern,
// which the caller gives that pattern once its slots are filled (nothing for the reflection
// layout or a file that was not read).
std::optional<prf_coefficient> read_prf_file(shell::grv_def& grv,
                                             const std::optional<prf_place>& place = std::nullopt);

// The systematic 2theta shift at x (degrees) with the loaded file's zero and its cos(theta) and
// sin(2theta) coefficients; the caller subtracts it.
void calc_2theta_shift(const shell::grv_def& grv, float x, float& shift);

// The d-spacing d of the time of flight t from t = zero + coef1 d + coef2 d^2, and x = coef1 d
// (t corrected for the zero and the quadratic term). A time below 0.1 gives 0 and 0. When the
// coefficients admit no real solution, x is the abscissa of the extremum of the quadratic (the
// nearest it comes to t).
void calc_d_from_tof(const shell::grv_def& grv, float t, float& x, float& d);

}  // namespace plotter::files
