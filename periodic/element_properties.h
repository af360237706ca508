// The element tables of the periodic table program: symbol, French name, place in the drawn
// table, weight, density, electron configuration, neutron scattering data and a short
// description of the element's solid, indexed by atomic number (deuterium at index 201).
#pragma once

#include <string>
#include <vector>

namespace periodic {

inline constexpr int kElementCount = 103;   // Z 1 to 103 are drawn, hit and shown
inline constexpr int kDeuterium = 201;      // loaded, never drawn
inline constexpr int kTableBound = 201;     // indices run 1 to 201

// Widths of the blank-padded text fields.
inline constexpr std::size_t kSymbolWidth = 16;
inline constexpr std::size_t kNameWidth = 16;
inline constexpr std::size_t kLatticeTypeWidth = 32;
inline constexpr std::size_t kSpaceGroupWidth = 16;
inline constexpr std::size_t kConfigurationWidth = 32;

// One element. Texts are padded with blanks to their widths; a field without a value holds
// blanks or 0.
struct element_entry {
  std::string symbol = std::string(kSymbolWidth, ' ');
  std::string name = std::string(kNameWidth, ' ');
  std::string lattice_type = std::string(kLatticeTypeWidth, ' ');
  std::string space_group = std::string(kSpaceGroupWidth, ' ');
  float cell_a = 0, cell_b = 0, cell_c = 0;  // angstrom
  std::string configuration = std::string(kConfigurationWidth, ' ');
  float density = 0;    // g/cm3
  float weight = 0;     // g
  float b_coh = 0;      // bound coherent scattering length, 10-12 cm
  float sigma_inc = 0;  // incoherent scattering cross-section, barns
  float sigma_abs = 0;  // absorption cross-section for neutrons of 2200 m/s, barns
  int column = 0;       // 1 to 18
  int row = 0;          // 1 to 9
};

// Index 0 is unused, so that the index is the atomic number.
struct element_properties {
  std::vector<element_entry> entries;
  element_entry& operator[](int z) { return entries.at(static_cast<std::size_t>(z)); }
  const element_entry& operator[](int z) const { return entries.at(static_cast<std::size_t>(z)); }
};

// Clears the tables and makes room for indices 1 to 201.
void allocate_element_properties(element_properties& properties);

// Stores a text padded with blanks to the field's width; a longer text is a fatal stop.
void set_text_field(std::string& field, const std::string& text, std::size_t width);

// The loaders, each assigning its own fields only.
void load_element_names(element_properties& properties);
void load_neutron_data(element_properties& properties);
void load_electron_configurations(element_properties& properties);
void load_densities(element_properties& properties);
void load_atomic_weights(element_properties& properties);
void load_crystal_structures(element_properties& properties);
void load_table_positions(element_properties& properties);

// allocate_element_properties, then every loader in start-up order.
void load_element_tables(element_properties& properties);

}  // namespace periodic
