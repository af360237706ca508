// The dialogs of the peak and background searches, and the operating-system command.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

// The Kalpha1 and Kalpha2 wavelengths (angstroms) of the doublet modes of the peak search: mode
// 2 Cu, 3 Mo, 4 Co. The search keeps the Kalpha1 lines, so the pattern takes lambda1.
struct kalpha_doublet {
  float lambda1, lambda2;
};
inline constexpr std::array<kalpha_doublet, 3> kKalphaDoublets = {
    {{1.540598f, 1.54439f}, {0.70926f, 0.71354f}, {1.78892f, 1.79278f}}};

// The doublet of a peak-search mode; none for single peaks (mode 1) or an unknown mode.
constexpr const kalpha_doublet* doublet_of_mode(int mode) {
  return mode >= 2 && mode <= 4 ? &kKalphaDoublets[static_cast<std::size_t>(mode - 2)] : nullptr;
}

// Both set dialog_confirmed (1 after OK). After OK in a doublet mode the current pattern takes
// the Kalpha1 wavelength of that doublet, known from then on (shell::set_current_wavelength); in
// another X space than the raw one its abscissae are re-expressed for it, and the caller redraws.
void set_peak_search_options(shell::grv_def& grv);
void ask_background_threshold(shell::grv_def& grv);
// The dialog of the DOS command: the line to run, without its trailing blanks, which the dialog
// opens with the next time; nothing after Cancel. The log takes the line (the last one run after
// Cancel) either way.
std::optional<std::string> ask_dos_command(shell::grv_def& grv);
// The number of smoothing passes, read and written (unchanged after Cancel); sets
// dialog_confirmed.
void ask_smoothing_iterations(shell::grv_def& grv, int& passes);

}  // namespace plotter::plot
