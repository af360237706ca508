// The shared area of the rigid-body and TLS groups of the job's phases of kind 4: the groups as
// rebuilt from the atom records once per cycle, each atom's place in its group, and what the
// rigid-body structure factor keeps from one reflection to the next.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "refine/records/capacities.h"
#include "refine/records/matrix_types.h"

namespace refine::records {

inline constexpr int kMaxRigidBodyGroups = 10;       // groups of all phases of the job
inline constexpr int kMaxRigidBodyPhaseAtoms = 100;  // atoms of one phase of kind 4
inline constexpr int kTlsParameterCount = 21;        // T (6), L (6) and S (9) of a TLS group

// One group, numbered job-wide in phase and atom order.
struct rigid_body_group {
  std::string group_code;   // letters of its atoms' labels (2 characters)
  int group_option = 0;     // signed option: 1 standard, 2 satellite, 3 Cartesian, 4 chain, 5 TLS
  int group_ipg = 0;        // 1: centre of mass with atomic masses; satellite: reference group
  int group_reference = 0;  // satellite: the reference group
  std::array<int, 2> group_reference_atoms{};  // satellite: job-wide atoms (the second may be 0)
  int group_tls = 0;        // 1 for a TLS group
  int tls_slot_base = 0;    // TLS group: its tensors are profile slots base + 1 ... base + 21
  int first_atom = 0;       // job-wide number of the group's first atom
  float group_mass = 0;
  float group_theta = 0, group_phi = 0, group_psi = 0;  // radians
  matrix3 group_orientation{};  // R(theta, phi)
  matrix3 group_spin{};         // Rz(psi)
  vector3 group_origin{};       // fractional
  vector3 group_origin_cartesian{};
  vector3 group_centre_of_mass{};  // Cartesian, from the origin
  std::array<vector3, 2> group_reference_points{};  // satellite: fractional
  std::array<float, 6> group_t{};  // T11 T22 T33 T12 T13 T23 (square angstroms)
  std::array<float, 6> group_l{};  // L11 L22 L33 L12 L13 L23 (square radians)
  std::array<float, 9> group_s{};  // S11 S22 S33 S12 S13 S23 S21 S31 S32 (radian-angstroms)
};

// One atom of a phase of kind 4, by its job-wide number.
struct rigid_body_atom {
  std::string atom_group_code;  // letters of the label
  int atom_group_number = 0;    // 0 free atom, 1 first atom of a group, ...
  int group = 0;                // job-wide group number (0 for a free atom)
  float atom_r = 0, atom_theta = 0, atom_phi = 0;  // internal coordinates (radians)
  vector3 atom_cartesian{};     // free atom: M x; group atom: from its group's origin
  int tls_group = 0;            // the group whose T, L, S give its displacements (0 none)
  vector3 tls_position{};       // Cartesian position from that group's centre of mass
};

// How one refined atom parameter moves the atoms of its phase: dx/dp (fractional) and, for
// atoms with TLS displacements, d(tls_position)/dp, for every atom that it moves.
struct rigid_body_position_term {
  int atom = 0;  // within the phase, from 1
  std::array<float, 3> dx{}, dr{};
};
struct rigid_body_position_derivative {
  int parameter = 0;       // refined-parameter number
  float multiplier = 0;    // of the atom slot
  std::vector<rigid_body_position_term> terms;
};

struct rigid_body_groups_record {
  std::array<rigid_body_group, kMaxRigidBodyGroups + 1> groups{};  // 1..10
  std::array<rigid_body_atom, NATS + 1> atoms{};                    // 1..NATS
  std::array<int, NPHT + 1> phase_done{};         // 1 once updated in the current cycle
  std::array<int, NPHT + 1> phase_group_total{};  // groups of this and the earlier phases
  // Per phase, the position derivatives of its refined geometric parameters (per cycle).
  std::array<std::vector<rigid_body_position_derivative>, NPHT + 1> position_derivatives{};
  int group_count = 0;
  int rigid_body_banner_shown = 0;
  // 0 until the first rigid-body structure factor of the job has been computed: while it is 0
  // the first rigid-body phase updated writes its files.
  int rigid_body_files_written = 0;
  int last_cycle = -1;       // current cycle at the last structure factor
  int phase_listing = 0;     // a group of the job asked for its listing
  int tls_slot_cursor = 0;
  std::string rigid_body_identification;  // 60 characters
  int centring_count = 0;    // lattice translations of the .m file, the zero one included
  std::array<vector3, 4> centring_translations{};
  // The rigid-body files of the phase that writes them, until they are complete.
  int files_phase = 0;
  std::string m_file_text, bs_file_text, ort_file_text;
};

}  // namespace refine::records
