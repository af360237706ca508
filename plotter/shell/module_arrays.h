// Creating and releasing the module arrays of the shared state with the capacities of the
// settings file.
#pragma once

#include <string>
#include <vector>

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// Allocates the module arrays in their order with the current capacities (the size of sig
// follows the settings switch "! SIGMA ARRAYS:"). Arrays already allocated are replaced. When
// memory runs out, report_allocation_failure ends the program.
void allocate_arrays(grv_def& grv);

// Releases every module array and the peak, fit-peak and automatic lists that are allocated;
// the automatic background points stay.
void release_arrays(grv_def& grv);

// Releases everything and ends the program (platform::FatalStop naming the array; nothing is
// shown in a window).
[[noreturn]] void report_allocation_failure(grv_def& grv, const std::string& name);

// Allocates the five reflection arrays again with the current Max_Refl (the profile-file reader
// raises it for a file with more reflections); their old content is lost.
void allocate_reflection_arrays(grv_def& grv);

// Gives a list of the peak search, the mouse modes or the fit-result reader n entries
// (indices 1..n, zero), or releases it with n = 0.
void allocate_list(std::vector<float>& list, int n);

}  // namespace plotter::shell
