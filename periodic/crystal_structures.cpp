// The element's solid: lattice type of Z 1 to 102, and space group and cell edges (angstrom) of
// eight elements. Loaded with the tables but never shown.
#include "periodic/element_properties.h"

namespace periodic {
namespace {

// One lattice-type text per atomic number; each must fit kLatticeTypeWidth (32 characters), since
// set_text_field stops the program on a longer text.
struct lattice_row {
  int z;
  const char* lattice_type;
};

// Rows run from Z 1 to 102 in order; Z 85 and 96 to 102 hold "?", stored like any other text. Z
// 103 has no row, so it keeps the blanks written by the clearing loop.
constexpr lattice_row kLatticeTypes[] = {
    {1, "hexagonal"},
    {2, "hexagonal"},
    {3, "centered cubic"},
    {4, "hexagonal"},
    {5, "rhomboedric"},
    {6, "hexagonal"},
    {7, "hexagonal"},
    {8, "cubique"},
    {9, "cubique"},
    {10, "centered faces cubic"},
    {11, "centered cubic"},
    {12, "hexagonal"},
    {13, "centered faces cubic"},
    {14, "centered faces cubic"},
    {15, "monoclinic"},
    {16, "cubique"},
    {17, "hexagonal"},
    {18, "centered faces cubic"},
    {19, "centered cubic"},
    {20, "centered faces cubic"},
    {21, "hexagonal"},
    {22, "hexagonal"},
    {23, "centered cubic"},
    {24, "centered cubic"},
    {25, "centered cubic"},
    {26, "centered cubic"},
    {27, "hexagonal"},
    {28, "centered faces cubic"},
    {29, "centered faces cubic"},
    {30, "hexagonal"},
    {31, "cubique"},
    {32, "centered faces cubic"},
    {33, "rhomboedrique"},
    {34, "hexagonal"},
    {35, "cubique"},
    {36, "centered faces cubic"},
    {37, "centered cubic"},
    {38, "centered faces cubic"},
    {39, "hexagonal"},
    {40, "hexagonal"},
    {41, "centered cubic"},
    {42, "centered cubic"},
    {43, "hexagonal"},
    {44, "hexagonal"},
    {45, "centered faces cubic"},
    {46, "centered faces cubic"},
    {47, "cubic faces centrees"},
    {48, "hexagonal"},
    {49, "tetragonal"},
    {50, "tetragonal"},
    {51, "rhomboedrique"},
    {52, "hexagonal"},
    {53, "orthorhombic"},
    {54, "centered faces cubic"},
    {55, "centered cubic"},
    {56, "centered cubic"},
    {57, "hexagonal"},
    {58, "centered faces cubic"},
    {59, "hexagonal"},
    {60, "hexagonal"},
    {61, "hexagonal"},
    {62, "rhomboedrique"},
    {63, "centered cubic"},
    {64, "hexagonal"},
    {65, "hexagonal"},
    {66, "hexagonal"},
    {67, "hexagonal"},
    {68, "hexagonal"},
    {69, "hexagonal"},
    {70, "centered faces cubic"},
    {71, "hexagonal"},
    {72, "hexagonal"},
    {73, "centered cubic"},
    {74, "centered cubic"},
    {75, "hexagonal"},
    {76, "hexagonal"},
    {77, "centered faces cubic"},
    {78, "centered faces cubic"},
    {79, "centered faces cubic"},
    {80, "rhomnoedrique"},
    {81, "hexagonal"},
    {82, "centered faces cubic"},
    {83, "rhomboedrique"},
    {84, "monoclinic"},
    {85, "?"},
    {86, "centered faces cubic"},
    {87, "centered cubic"},
    {88, "centered cubic"},
    {89, "centered faces cubic"},
    {90, "centered faces cubic"},
    {91, "orthorhombic"},
    {92, "orthorhombic"},
    {93, "orthorhombic"},
    {94, "monoclinic"},
    {95, "hexagonal"},
    {96, "?"},
    {97, "?"},
    {98, "?"},
    {99, "?"},
    {100, "?"},
    {101, "?"},
    {102, "?"},
};

// Space group and cell edges a, b and c in angstrom for one atomic number; a row that gives only a
// leaves b and c at 0.
struct cell_row {
  int z;
  const char* space_group;
  float cell_a, cell_b, cell_c;
};

// Only these eight elements get a space group and edges, and only Z 92 has all three edges
// non-zero.
constexpr cell_row kCells[] = {
    {13, "Fm3m", 4.05f, 0.0f, 0.0f},
    {14, "F d 3 m", 5.431f, 0.0f, 0.0f},
    {26, "Im3m", 2.866f, 0.0f, 0.0f},
    {28, "F m 3 m", 3.5338f, 0.0f, 0.0f},
    {29, "F m 3 m", 3.615f, 0.0f, 0.0f},
    {32, "F d 3 m", 5.657f, 0.0f, 0.0f},
    {47, "F m 3 m", 4.086f, 0.0f, 0.0f},
    {92, "Cmcm", 2.858f, 5.877f, 4.955f},
};

}  // namespace

// Clears the fields of Z 1 to 103 first, so an element missing from both tables ends with blank
// texts and zero edges whatever an earlier load left. Deuterium at 201 is not touched and keeps
// its allocation defaults.
void load_crystal_structures(element_properties& properties) {
  for (int z = 1; z <= kElementCount; ++z) {
    element_entry& e = properties[z];
    set_text_field(e.lattice_type, "", kLatticeTypeWidth);
    set_text_field(e.space_group, "", kSpaceGroupWidth);
    e.cell_a = e.cell_b = e.cell_c = 0;
  }
  // Indexing goes through at(), so allocate_element_properties must have run, or the first row
  // throws std::out_of_range.
  for (const lattice_row& r : kLatticeTypes)
    set_text_field(properties[r.z].lattice_type, r.lattice_type, kLatticeTypeWidth);
  // For example, Z 26 ends with "Im3m" padded to 16 characters, a = 2.866 and b = c = 0.
  for (const cell_row& r : kCells) {
    element_entry& e = properties[r.z];
    set_text_field(e.space_group, r.space_group, kSpaceGroupWidth);
    e.cell_a = r.cell_a;
    e.cell_b = r.cell_b;
    e.cell_c = r.cell_c;
  }
}

}  // namespace periodic
