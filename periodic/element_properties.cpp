// Allocation of the element tables and the start-up order of their loaders.
#include "periodic/element_properties.h"

#include "platform/fatal.h"

namespace periodic {

// assign replaces every entry with a default element_entry, giving 202 entries (index 0 unused)
// with blank texts and zero numbers.
void allocate_element_properties(element_properties& properties) {
  properties.entries.assign(static_cast<std::size_t>(kTableBound) + 1, element_entry{});
}

// "Fe" with width 16 becomes "Fe" followed by 14 blanks; the length check keeps width minus size
// from wrapping around.
void set_text_field(std::string& field, const std::string& text, std::size_t width) {
  if (text.size() > width)
    platform::fatal_stop("element tables: \"" + text + "\" is longer than its field of " +
                         std::to_string(width) + " characters");
  field = text + std::string(width - text.size(), ' ');
}

// Allocation runs first because every loader reaches the entries through at().
void load_element_tables(element_properties& properties) {
  allocate_element_properties(properties);
  load_element_names(properties);
  load_neutron_data(properties);
  load_electron_configurations(properties);
  load_densities(properties);
  load_atomic_weights(properties);
  load_crystal_structures(properties);
  load_table_positions(properties);
}

}  // namespace periodic
