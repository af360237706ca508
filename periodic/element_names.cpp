// Symbols and French names of the elements 1 to 103 and of deuterium.
#include "periodic/element_properties.h"

namespace periodic {
namespace {

// One symbol and French name per index; both must fit 16 characters, or set_text_field stops the
// program. The longest names here, "Protactinium" and "(Lawrencium)", have 12 characters.
struct name_row {
  int z;
  const char* symbol;
  const char* name;
};

// Rows run from Z 1 to 103 in order, then deuterium at 201, the last allocated index. Indices 104
// to 200 get no row and keep their blank defaults.
constexpr name_row kNames[] = {
    {1, "H", "Hydrogene"},
    {2, "He", "Helium"},
    {3, "Li", "Lithium"},
    {4, "Be", "Beryllium"},
    {5, "B", "Bore"},
    {6, "C", "Carbone"},
    {7, "N", "Azote"},
    {8, "O", "Oxygene"},
    {9, "F", "Fluor"},
    {10, "Ne", "Neon"},
    {11, "Na", "Sodium"},
    {12, "Mg", "Magnesium"},
    {13, "Al", "Aluminium"},
    {14, "Si", "Silicium"},
    {15, "P", "Phosphore"},
    {16, "S", "Soufre"},
    {17, "Cl", "Chlore"},
    {18, "Ar", "Argon"},
    {19, "K", "Potassium"},
    {20, "Ca", "Calcium"},
    {21, "Sc", "Scandium"},
    {22, "Ti", "Titane"},
    {23, "V", "Vanadium"},
    {24, "Cr", "Chrome"},
    {25, "Mn", "Manganese"},
    {26, "Fe", "Fer"},
    {27, "Co", "Cobalt"},
    {28, "Ni", "Nickel"},
    {29, "Cu", "Cuivre"},
    {30, "Zn", "Zinc"},
    {31, "Ga", "Gallium"},
    {32, "Ge", "Germanium"},
    {33, "As", "Arsenic"},
    {34, "Se", "Selenium"},
    {35, "Br", "Brome"},
    {36, "Kr", "Krypton"},
    {37, "Rb", "Rubidium"},
    {38, "Sr", "Strontium"},
    {39, "Y", "Yttrium"},
    {40, "Zr", "Zirconium"},
    {41, "Nb", "Niobium"},
    {42, "Mo", "Molybdene"},
    {43, "Tc", "Technetium"},
    {44, "Ru", "Ruthenium"},
    {45, "Rh", "Rhodium"},
    {46, "Pd", "Palladium"},
    {47, "Ag", "Argent"},
    {48, "Cd", "Cadmium"},
    {49, "In", "Indium"},
    {50, "Sn", "Etain"},
    {51, "Sb", "Antimoine"},
    {52, "Te", "Tellure"},
    {53, "I", "Iode"},
    {54, "Xe", "Xenon"},
    {55, "Cs", "Cesium"},
    {56, "Ba", "Barium"},
    {57, "La", "Lanthane"},
    {58, "Ce", "Cerium"},
    {59, "Pr", "Praseodyme"},
    {60, "Nd", "Neodyme"},
    {61, "Pm", "Promethium"},
    {62, "Sm", "Samarium"},
    {63, "Eu", "Europium"},
    {64, "Gd", "Gadolinium"},
    {65, "Tb", "Terbium"},
    {66, "Dy", "Dysprosium"},
    {67, "Ho", "Holmium"},
    {68, "Er", "Erbium"},
    {69, "Tm", "Thullium"},
    {70, "Yb", "Ytterbium"},
    {71, "Lu", "Lutetium"},
    {72, "Hf", "Hafnium"},
    {73, "Ta", "Tantale"},
    {74, "W", "Tungtene"},
    {75, "Re", "Rhenium"},
    {76, "Os", "Osmium"},
    {77, "Ir", "Iridium"},
    {78, "Pt", "Platine"},
    {79, "Au", "Or"},
    {80, "Hg", "Mercure"},
    {81, "Tl", "Thallium"},
    {82, "Pb", "Plomb"},
    {83, "Bi", "Bismuth"},
    {84, "Po", "Polonium"},
    {85, "At", "Astate"},
    {86, "Rn", "Radon"},
    {87, "Fr", "Francium"},
    {88, "Ra", "Radium"},
    {89, "Ac", "Actinum"},
    {90, "Th", "Thorium"},
    {91, "Pa", "Protactinium"},
    {92, "U", "Uranium"},
    {93, "Np", "Neptunium"},
    {94, "Pu", "Plutonium"},
    {95, "Am", "Americium"},
    {96, "Cm", "Curium"},
    {97, "Bk", "Berkelium"},
    {98, "Cf", "Californium"},
    {99, "Es", "Einsteinium"},
    {100, "Fm", "Fermium"},
    {101, "Md", "Mendelevium"},
    {102, "No", "Nobelium"},
    {103, "Lw", "(Lawrencium)"},
    {201, "D", "Deuterium"},
};

}  // namespace

// Only indices listed in kNames are assigned, and a repeated Z would overwrite the earlier row.
// The table must already be allocated, because indexing goes through at() and throws
// std::out_of_range on a missing entry.
void load_element_names(element_properties& properties) {
  for (const name_row& r : kNames) {
    set_text_field(properties[r.z].symbol, r.symbol, kSymbolWidth);
    set_text_field(properties[r.z].name, r.name, kNameWidth);
  }
}

}  // namespace periodic
