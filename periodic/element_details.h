// The details window of one element: its symbol and name, atomic number, weight, density,
// electron configuration and neutron scattering data, twelve lines of text.
#pragma once

#include <string>
#include <vector>

#include "periodic/periodic_table_state.h"

namespace periodic {

inline constexpr std::size_t kDetailsLineLength = 80;
inline constexpr float kFourPi = 12.566371f;

// The twelve lines of element Z, each 80 characters (blank-filled). Sets the state's
// coherent_cross_section (4 pi b_coh squared, in barns) on the way.
std::vector<std::string> element_detail_lines(periodic_table_state& state, int z);

// Replaces an open details window by a new one showing element Z.
void show_element_details(periodic_table_state& state, int z);

}  // namespace periodic
