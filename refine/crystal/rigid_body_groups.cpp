// The group update of a rigid-body phase: groups from the atom labels and parameters, the
// one-shot generators (Cartesian input, chain), satellites, TLS tensors, centres of mass, the
// atoms placed, and the exact position derivatives of the refined geometric parameters.
#include "refine/crystal/rigid_body_groups.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "common/fixed_format.h"
#include "refine/crystal/numeric.h"
#include "refine/crystal/rigid_body_geometry.h"
#include "refine/crystal/rigid_body_listing.h"
#include "refine/records/messages.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

// Single-precision pi and pi/2: the chain generator steps the azimuth by 2 pi / atoms-per-turn,
// and the option-3 spin is the azimuth of a frame vector less pi/2.
constexpr float kPi = 3.14159274f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDefaultHalfBond = 0.77f;       // half the C-C single bond, angstroms
constexpr float kDefaultBondAngle = 1.9896754f;  // 114 degrees in radians

// The symbol is two characters with blank padding, such as "C " or "FE", so that it compares equal
// to a symbol that find_element_symbol has resized to two characters.
struct element_mass {
  const char* symbol;
  float mass;
};

// Atomic masses by upper-case symbol, searched in this order (D is deuterium).
constexpr element_mass kElementMasses[] = {
    {"H ", 1.0f},     {"D ", 2.0f},     {"LI", 6.94f},    {"BE", 9.01f},    {"B ", 10.81f},
    {"C ", 12.01f},   {"N ", 14.01f},   {"O ", 16.0f},    {"F ", 19.0f},    {"NA", 22.99f},
    {"MG", 24.31f},   {"AL", 26.98f},   {"SI", 28.09f},   {"P ", 30.97f},   {"S ", 32.06f},
    {"CL", 35.45f},   {"K ", 39.1f},    {"CA", 40.08f},   {"SC", 44.96f},   {"TI", 47.9f},
    {"V ", 50.94f},   {"CR", 52.0f},    {"MN", 54.94f},   {"FE", 55.85f},   {"CO", 58.93f},
    {"NI", 58.71f},   {"CU", 63.55f},   {"ZN", 65.38f},   {"GA", 69.74f},   {"GE", 72.59f},
    {"AS", 74.92f},   {"SE", 78.96f},   {"BR", 79.9f},    {"RB", 85.47f},   {"SR", 87.62f},
    {"Y ", 88.91f},   {"ZR", 91.22f},   {"NB", 92.91f},   {"MO", 95.94f},   {"TC", 98.91f},
    {"RU", 101.07f},  {"RH", 102.91f},  {"PD", 106.4f},   {"AG", 107.87f},  {"CD", 112.41f},
    {"IN", 114.82f},  {"SN", 118.69f},  {"SB", 121.75f},  {"TE", 127.6f},   {"I ", 126.9f},
    {"CS", 132.91f},  {"BA", 137.33f},  {"LA", 138.91f},  {"HF", 178.49f},  {"TA", 180.95f},
    {"W ", 183.85f},  {"RE", 186.21f},  {"OS", 190.2f},   {"IR", 192.22f},  {"PT", 195.09f},
    {"AU", 196.97f},  {"HG", 200.59f},  {"TL", 204.37f},  {"PB", 207.2f},   {"BI", 208.98f},
    {"PO", 209.0f},   {"AT", 210.0f},   {"FR", 223.0f},   {"RA", 226.03f},  {"AC", 227.0f},
    {"CE", 140.12f},  {"PR", 140.91f},  {"ND", 144.24f},  {"PM", 145.0f},   {"SM", 150.4f},
    {"EU", 151.96f},  {"GD", 157.25f},  {"TB", 158.93f},  {"DY", 162.5f},   {"HO", 164.93f},
    {"ER", 167.26f},  {"TM", 168.93f},  {"YB", 173.04f},  {"LU", 174.97f},  {"TH", 232.04f},
    {"PA", 231.04f},  {"U ", 238.03f},  {"NP", 237.05f},  {"PU", 244.0f},   {"AM", 243.0f},
    {"CM", 247.0f},   {"BK", 247.0f},   {"CF", 251.0f},   {"ES", 254.0f},   {"FM", 257.0f},
    {"MD", 258.0f},   {"NO", 259.0f},   {"LR", 260.0f}};

// std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Where the argument
// is read from input, the callers check its magnitude first: |P6| < 6 in start_group and
// rounds_to_int for P11.
int nint(float x) { return static_cast<int>(std::lround(x)); }

// A real that NINT turns into an int without leaving the int range.
bool rounds_to_int(float x) { return std::fabs(x) < 2147483520.0f; }

// Applied to every angle read from the atom parameters (P7, P8, P10, P11, P15) before it is stored
// in a group or an atom record.
void fold(float& angle) { reduce_angle(angle, 1); }

// Takes a point relative to the group origin in fractional coordinates. times(m_, ...) then turns
// that difference into a Cartesian vector.
vector3 operator-(const vector3& a, const vector3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Row i of m dotted with v. With the phase's Cartesian matrix this turns a fractional difference
// into angstroms.
vector3 times(const matrix3& m, const vector3& v) {
  vector3 out{};
  for (int i = 0; i < 3; ++i) out[i] = m(i, 0) * v[0] + m(i, 1) * v[1] + m(i, 2) * v[2];
  return out;
}
// m^T v
vector3 times_transposed(const matrix3& m, const vector3& v) {
  vector3 out{};
  for (int i = 0; i < 3; ++i) out[i] = m(0, i) * v[0] + m(1, i) * v[1] + m(2, i) * v[2];
  return out;
}

// Column 2 is the unit vector at polar angle theta and azimuth phi, which becomes the group's z
// axis. Column 0 is its derivative with respect to theta and column 1 is the azimuthal direction.
// Example: theta = phi = 0 gives the identity.
matrix3 orientation_matrix(float theta, float phi) {
  const float ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
  matrix3 r;
  r(0, 0) = ct * cp, r(1, 0) = ct * sp, r(2, 0) = -st;
  r(0, 1) = -sp, r(1, 1) = cp, r(2, 1) = 0.0f;
  r(0, 2) = st * cp, r(1, 2) = st * sp, r(2, 2) = ct;
  return r;
}

// A turn by psi about the group's z axis; z is left unchanged.
matrix3 spin_matrix(float psi) {
  matrix3 r;
  r(0, 0) = std::cos(psi), r(1, 0) = std::sin(psi);
  r(0, 1) = -std::sin(psi), r(1, 1) = std::cos(psi);
  r(2, 2) = 1.0f;
  return r;
}

// Three consecutive parameters starting at `first`: 1 gives X Y Z, 9 gives P9–P11 and 12 gives the
// group origin P12–P14.
vector3 slots(const table<float, NAT_P>& p, int first) { return {p[first], p[first + 1], p[first + 2]}; }

// Writes the detail line to the main window first, then ends the program with the shorter stop-box
// text.
[[noreturn]] void stop_with_line(refinement_job& job, const std::string& line, const std::string& box) {
  write_message(job, line);
  stop_program(job, box);
}

// The geometry plan and states work in double precision, while the job keeps the matrices as
// float.
std::array<std::array<double, 3>, 3> to_double(const matrix3& m) {
  std::array<std::array<double, 3>, 3> out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = m(i, j);
  return out;
}

// The update of one phase: the groups read in atom order, then placed.
class group_update {
 public:
  // m_ and m_inverse_ refer into the job's metric tensors for the phase, so they reflect whatever
  // cell the job holds when the update runs.
  group_update(refinement_job& job, int pattern, int phase, int atom_count, int atom_offset)
      : job_(job), rb_(job.rigid_body_groups), pattern_(pattern), phase_(phase), n_(atom_count),
        offset_(atom_offset), m_(job.phase_metric_tensors[phase].cartesian_matrix),
        m_inverse_(job.phase_metric_tensors[phase].inverse_cartesian) {}

  // The order matters. start sets group_count before read_atom numbers the groups. Every atom is
  // read before placing, because satellites and TLS groups refer across atoms. The listing needs
  // the placed origins and angles. derive_positions reads the atom parameters after place_atoms
  // has written X Y Z back, so the derivatives are taken at the placed atoms. The plan tables are
  // 1-based, so index 0 is unused.
  void run() {
    start();
    plan_.atoms.assign(n_ + 1, {});
    plan_.groups.assign(kMaxRigidBodyGroups + 1, {});
    plan_.m = to_double(m_);
    plan_.m_inverse = to_double(m_inverse_);
    for (int i = 1; i <= n_; ++i) read_atom(i);
    place_atoms();
    rb_.phase_group_total[phase_] = rb_.group_count;
    write_rigid_body_listing(job_, phase_, n_, offset_, groups_before_);
    derive_positions();
  }

 private:
  // The 1-based parameter table of an atom, indexed by job-wide atom number (offset_ + i).
  table<float, NAT_P>& p(int atom) { return job_.atom_parameters[atom]; }

  // The banner is shown once per job and guarded by its flag. The other steps run on each update
  // of the phase.
  void start() {
    if (rb_.rigid_body_banner_shown == 0) {
      rb_.rigid_body_banner_shown = 1;
      rb_.rigid_body_identification = job_.job_title.substr(0, 60);
      rb_.phase_listing = 0;
      write_rigid_body_banner(job_);
    }
    // Each phase's TLS groups take consecutive blocks of further parameters, starting from this
    // offset.
    rb_.tls_slot_cursor = job_.run_control.further_parameter_offset;
    rb_.phase_done[phase_] = 1;
    if (n_ > kMaxRigidBodyPhaseAtoms)
      stop_program(job_, common::fmt_widened("(A,I3)", " Number of atoms greater than the maximum:",
                                             kMaxRigidBodyPhaseAtoms));
    // Group numbers run on across the phases of kind 4. For example, with two groups in an earlier
    // such phase, this phase's first group is number 3.
    groups_before_ = count_groups_before(job_, phase_);
    rb_.group_count = groups_before_;
    if (rb_.rigid_body_files_written == 0) open_rigid_body_files(job_, pattern_, phase_);
  }

  // Pass 1 for atom i: its label, and by its place in a group what it starts or generates.
  void read_atom(int i) {
    // a is the job-wide atom index; i stays phase-local for the plan.
    const int a = offset_ + i;
    rigid_body_atom& atom = rb_.atoms[a];
    atom = {};
    if (!split_atom_label(job_.atom_labels[a], atom.atom_group_code, atom.atom_group_number))
      stop_program(job_, " => The atom label \"" + job_.atom_labels[a] +
                             "\" does not end in an atom number");
    // Atom number 0 is a free atom. It joins no group, and its plan entry keeps group 0.
    if (atom.atom_group_number == 0) return;
    if (atom.atom_group_number == 1) start_group(i);
    const int g = rb_.group_count;
    // No group opened yet in this phase means that the label numbers a group atom before any atom
    // numbered 1.
    if (g == groups_before_)
      stop_program(job_, " => The group atom " + job_.atom_labels[a] +
                             " comes before the first atom of its group");
    rigid_body_group& group = rb_.groups[g];
    if (atom.atom_group_code != group.group_code)
      stop_with_line(job_,
                     " =>PB : Atoms in a group must have the same label i.e. \"" +
                         group.group_code + "\"",
                     "  Atoms in a group must have the same label");
    atom.group = g;
    plan_.atoms[i].group = g;
    plan_.atoms[i].first = atom.atom_group_number == 1;
    // These three steps need the group's angles, and for chains chain_, which start_group has just
    // set when this atom is the first of its group.
    internal_coordinates(i, group);
    centre_of_mass_entry(i, group);
    tls_entry(i, group);
  }

  void start_group(int i) {
    const int a = offset_ + i;
    // The count is raised before the bound is checked, so the group kMaxRigidBodyGroups + 1 stops
    // the program. plan_.groups has room for index kMaxRigidBodyGroups.
    if (++rb_.group_count > kMaxRigidBodyGroups)
      stop_program(job_, common::fmt_widened("(A,I3)", "  Number of groups greater than maximum: ",
                                             kMaxRigidBodyGroups));
    const int g = rb_.group_count;
    rigid_body_group& group = rb_.groups[g];
    group = {};
    group.group_code = rb_.atoms[a].atom_group_code;
    group.first_atom = a;
    auto& f = p(a);
    // When Cry is 2, P6 loses its sign, so this group never turns on phase_listing and is not
    // listed.
    if (job_.run_control.Cry == 2) f[6] = std::abs(f[6]);
    // The option is checked as the real it is: no value outside -6..6 names an option.
    if (!(std::fabs(f[6]) < 6.0f))
      stop_with_line(job_, common::fmt_widened("(A,I2,A)", " => Group No ", g, " unknown option"),
                     " abs(P6) must be equal to: 1, 2, 3, 4 OR 5");
    // The whole part of P6 is the option, and its sign asks for the listing lines.
    int option = nint(f[6]);
    if (option < 0) rb_.phase_listing = 1;
    // ipg is the two decimals of P6 after the option. Example: P6 = -5.01 gives option -5, P6 -
    // option ≈ -0.01, times 100 ≈ -1, so ipg is 1.
    const int ipg = std::abs(nint(100.0f * (f[6] - static_cast<float>(option))));
    group.group_option = option;
    group.group_ipg = ipg;
    // Option 0 is treated as option 1, and P6 is rewritten to 1 to match.
    if (option == 0) {
      f[6] = 1.0f;
      option = 1;
      group.group_option = 1;
    }
    switch (std::abs(option)) {
      case 1:
      case 5:
        // Options 1 and 5 take the spin straight from P15.
        fold(f[15]);
        group.group_psi = f[15];
        if (std::abs(option) == 5) copy_tls_tensors(group);
        break;
      case 2:
        find_reference(i, g, group);
        break;
      case 3:
        // This sets P7 and P8 from the first atom's position. The shared fold at the end of the
        // function then stores them as theta and phi.
        cartesian_direction(a, group);
        break;
      case 4:
        // P11 is checked as a real before nint, because a value beyond the int range cannot be
        // rounded.
        if (!rounds_to_int(f[11]))
          stop_with_line(job_,
                         common::fmt_widened("(A,I2,A)", " => Group No ", g,
                                             ": the atoms per turn (P11) are out of range"),
                         " Chain group with a wrong P11");
        // A zero P9, P10 or P11 selects the default half bond, bond angle or two atoms per turn.
        chain_ = {f[9] == 0.0f ? kDefaultHalfBond : f[9], f[10] == 0.0f ? kDefaultBondAngle : f[10],
                  nint(f[11]) == 0 ? 2 : nint(f[11]), 0.0f};
        // k0 comes from the decimals of P6 less one, and is never negative. Example: P6 = 4.03
        // gives 100 * 0.03 - 1 ≈ 2, so atom number 3 lies at z = 0. P6 = 4 gives k0 = 0.
        chain_.k0 = std::max(0.0f, 100.0f * std::abs(f[6] - static_cast<float>(option)) - 1.0f);
        // P6 becomes ±1 with its sign kept. On the next update the group reads as option 1, with
        // the P9–P11 written by internal_coordinates now, so the chain is generated once.
        f[6] = std::copysign(1.0f, f[6]);
        fold(f[15]);
        group.group_psi = f[15];
        break;
      default:
        stop_with_line(job_, common::fmt_widened("(A,I2,A)", " => Group No ", g, " unknown option"),
                       " abs(P6) must be equal to: 1, 2, 3, 4 OR 5");
    }
    fold(f[7]);
    fold(f[8]);
    group.group_theta = f[7];
    group.group_phi = f[8];
    // The spin needs theta and phi, which were just taken from the P7 and P8 that
    // cartesian_direction set.
    if (std::abs(option) == 3) cartesian_spin(a, group);
  }

  void copy_tls_tensors(rigid_body_group& group) {
    int& cursor = rb_.tls_slot_cursor;
    // The block needs kTlsParameterCount slots starting at the cursor. A block that would pass
    // MPAR stops the program.
    if (cursor + kTlsParameterCount > MPAR) {
      write_message(job_, common::fmt_widened(
                              "(A,I3,A,I3)", "==> Dimension of MPAR = ", MPAR,
                              " too low ! Dimension required : ", cursor + kTlsParameterCount));
      stop_program(job_, "Dimension out of range with TLS option");
    }
    // k is 1-based within the block: T in slots 1–6, L in 7–12, S in 13–21. Writing through the
    // reference changes the profile parameter itself.
    auto slot = [&](int k) -> float& { return job_.profile_parameters[phase_][cursor + k][pattern_]; };
    // S is stored 11 22 33 ..., so slot 14 (S22) is set to -S11 - S33. This keeps the trace of S
    // at zero whatever was refined.
    slot(14) = -slot(13) - slot(15);
    for (int k = 0; k < 6; ++k) group.group_t[k] = slot(1 + k);
    for (int k = 0; k < 6; ++k) group.group_l[k] = slot(7 + k);
    for (int k = 0; k < 9; ++k) group.group_s[k] = slot(13 + k);
    group.group_tls = 1;
    // The block start is kept with the group, and the cursor moves past it so the next TLS group
    // takes the following block.
    group.tls_slot_base = cursor;
    cursor += kTlsParameterCount;
  }

  // A satellite: its reference group and atoms, which must lie in an earlier group of the phase.
  void find_reference(int i, int g, rigid_body_group& group) {
    const auto& f = p(offset_ + i);
    // For a satellite, ipg names its reference group.
    group.group_reference = group.group_ipg;
    // P16 = reference atom 1 + reference atom 2 / 100: the whole part names atom 1.
    // A P16 that names no atom of the job finds no reference (the stop below).
    const float whole = std::floor(f[16] + 1e-4f);
    const bool names_atom = whole >= 0.0f && whole <= static_cast<float>(NATS);
    const int ref1 = names_atom ? static_cast<int>(whole) : -1;
    const int ref2 = names_atom ? nint(100.0f * (f[16] - whole)) : 0;
    group.group_reference_atoms = {ref1, ref2};
    // count starts at groups_before_ and rises at each atom numbered 1, so it is the job-wide
    // group number of atom j. The search succeeds only when ref1 is an atom of the group that ipg
    // names.
    int count = groups_before_, found = 0;
    for (int j = 1; j <= n_; ++j) {
      std::string code;
      int number = 0;
      if (split_atom_label(job_.atom_labels[offset_ + j], code, number) && number == 1) ++count;
      if (count == group.group_reference && offset_ + j == ref1) {
        found = j;
        break;
      }
    }
    if (found == 0) {
      write_message(job_, common::fmt_widened("(A,I2,A)", " => The satellite group No", g,
                                              " has not a reference group"));
      write_message(job_, "   or the reference group is not correct");
      stop_program(job_, " Satellite group without ref. group");
    }
    // After a successful search, count equals the reference group, so the satellite's own number
    // must be greater than it.
    if (g <= count) stop_program(job_, "Put Main Group before its satellites");
    if (ref2 != 0 && (ref2 <= offset_ || ref2 > offset_ + n_))
      stop_program(job_, common::fmt_widened("(A,I2,A)",
                                             " => The second reference atom of satellite group No",
                                             g, " is not an atom of its phase"));
    auto& gp = plan_.groups[g];
    gp.satellite = true;
    gp.reference = group.group_reference;
    // The plan works in phase-local atom numbers.
    gp.reference_atom_1 = ref1 - offset_;
    gp.reference_atom_2 = ref2 == 0 ? 0 : ref2 - offset_;
  }

  // Option 3: the group's z axis along the first atom from the origin.
  void cartesian_direction(int a, rigid_body_group&) {
    auto& f = p(a);
    direction_ = times(m_, slots(f, 1) - slots(f, 12));
    float r = 0;
    convert_cartesian_to_spherical(direction_, r, f[7], f[8]);
    f[6] = std::copysign(1.0f, f[6]);
  }

  // Option 3: the spin, from the auxiliary point (P9-P11 of the first atom).
  void cartesian_spin(int a, rigid_body_group& group) {
    auto& f = p(a);
    // w is the auxiliary point P9–P11 relative to the origin, in Cartesian coordinates.
    const vector3 w = times(m_, slots(f, 9) - slots(f, 12));
    const vector3& u = direction_;
    // x = u × w is perpendicular to the group's z axis.
    const vector3 x{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    // In the group frame, y has no z component, so its azimuth alone fixes the spin. With psi =
    // phi_y - pi/2, spin_matrix carries the frame's y axis onto u × w.
    const vector3 y = times_transposed(orientation_matrix(f[7], f[8]), x);
    float ry = 0, theta_y = 0, phi_y = 0;
    convert_cartesian_to_spherical(y, ry, theta_y, phi_y);
    // When w is parallel to u, ry is 0. The cosine is then taken as 0 rather than divided by zero,
    // and it is clamped so that acos stays defined.
    float c = ry > 0.0f ? y[1] / ry : 0.0f;
    if (std::abs(c) > 1.0f) c = std::copysign(1.0f, c);
    // A warning, not a stop, when the arc cosine and the azimuth estimate of the angle differ by
    // more than 1e-4.
    if (std::abs(std::acos(c) - phi_y + kHalfPi) > 0.0001f)
      write_message(
          job_, common::fmt_widened("(A,3F10.4)", " => Warning! acos(V2(y)/V2):", std::acos(c)));
    f[15] = phi_y - kHalfPi;
    fold(f[15]);
    group.group_psi = f[15];
  }

  // Fills P9–P11 (r, theta, phi in the group frame) and copies them into the atom record. Options
  // 3 and 4 generate them; the other options take them as given.
  void internal_coordinates(int i, const rigid_body_group& group) {
    const int a = offset_ + i;
    auto& q = p(a);
    rigid_body_atom& atom = rb_.atoms[a];
    switch (std::abs(group.group_option)) {
      case 3: {
        const auto& f = p(group.first_atom);
        // The atom relative to the origin is put into the group frame by undoing the orientation
        // and then the spin, the reverse of their order when placing.
        const vector3 y = times_transposed(orientation_matrix(group.group_theta, group.group_phi),
                                           times(m_, slots(q, 1) - slots(f, 12)));
        const vector3 u = times_transposed(spin_matrix(group.group_psi), y);
        convert_cartesian_to_spherical(u, q[9], q[10], q[11]);
        fold(q[10]);
        fold(q[11]);
        break;
      }
      case 4: {
        // m = atom number - 1 steps along a helix. The azimuth advances 2 pi / per_turn per atom,
        // the radius is h cos(angle/2), and the rise is 2h sin(angle/2) per atom with z = 0 at m =
        // k0. Example with the defaults: radius ≈ 0.419 and rise ≈ 1.292, so neighbours are
        // sqrt(0.838² + 1.292²) ≈ 1.54 apart, which is 2h.
        const float m = static_cast<float>(atom.atom_group_number - 1);
        const float phi_m = m * 2.0f * kPi / static_cast<float>(chain_.per_turn) + group.group_psi;
        const float across = chain_.half_bond * std::cos(chain_.bond_angle / 2.0f);
        const vector3 v{across * std::cos(phi_m), across * std::sin(phi_m),
                        2.0f * chain_.half_bond * (m - chain_.k0) * std::sin(chain_.bond_angle / 2.0f)};
        convert_cartesian_to_spherical(v, q[9], q[10], q[11]);
        break;
      }
      default:
        fold(q[10]);
        fold(q[11]);
    }
    atom.atom_r = q[9];
    atom.atom_theta = q[10];
    atom.atom_phi = q[11];
  }

  void centre_of_mass_entry(int i, const rigid_body_group& group) {
    // A satellite's atoms count towards the mass of its reference group.
    const int h = std::abs(group.group_option) == 2 ? group.group_reference : rb_.atoms[offset_ + i].group;
    // Masses are collected only for groups whose ipg is 1; other groups keep mass 0 in the plan.
    if (rb_.groups[h].group_ipg != 1) return;
    // The element is the first two characters of the atom type. Example: "Fe3+" gives "Fe", which
    // becomes "FE" with mass 55.85.
    std::string symbol = job_.atom_types[offset_ + i].substr(0, 2);
    float mass = 0;
    if (!find_element_symbol(symbol, mass))
      stop_with_line(job_,
                     " => Undefined atom : " + job_.atom_types[offset_ + i] +
                         " in centre of mass calculations",
                     " Problem with IPG=1 option");
    plan_.atoms[i].mass_group = h;
    plan_.atoms[i].mass = mass;
  }

  void tls_entry(int i, const rigid_body_group& group) {
    // Atoms of a TLS group use its own tensors. A satellite of a TLS group uses the reference
    // group's tensors, anchored at its first reference atom (phase-local).
    if (std::abs(group.group_option) == 5) {
      plan_.atoms[i].tls_group = rb_.atoms[offset_ + i].group;
    } else if (std::abs(group.group_option) == 2 &&
               std::abs(rb_.groups[group.group_reference].group_option) == 5) {
      plan_.atoms[i].tls_group = group.group_reference;
      plan_.atoms[i].tls_anchor = group.group_reference_atoms[0] - offset_;
    }
  }

  // Slots 1–16 of every phase atom, taken from the atom parameters as they stand.
  rigid_body_geometry_state<double> current_state() const {
    rigid_body_geometry_state<double> s;
    s.p.assign(n_ + 1, {});
    for (int i = 1; i <= n_; ++i)
      for (int k = 1; k <= 16; ++k) s.p[i][k] = job_.atom_parameters[offset_ + i][k];
    return s;
  }

  // The atoms placed, and what the placing gives written back into the atoms and groups.
  void place_atoms() {
    rigid_body_geometry_state<double> s = current_state();
    // The placement fills, in s, X Y Z, Cartesian positions, TLS positions and the per-group
    // values.
    place_rigid_body_atoms(plan_, s);
    for (int i = 1; i <= n_; ++i) {
      const int a = offset_ + i;
      rigid_body_atom& atom = rb_.atoms[a];
      // Every atom, free atoms included, keeps its Cartesian position; free atoms then skip the
      // rest.
      for (int k = 0; k < 3; ++k) atom.atom_cartesian[k] = static_cast<float>(s.cartesian[i][k]);
      if (atom.group == 0) continue;
      auto& q = p(a);
      // Only group atoms get generated X Y Z written back into the parameters.
      for (int k = 1; k <= 3; ++k) q[k] = static_cast<float>(s.p[i][k]);
      atom.tls_group = plan_.atoms[i].tls_group;
      for (int k = 0; k < 3; ++k) atom.tls_position[k] = static_cast<float>(s.tls_position[i][k]);
      // Group values are copied once per group, at its first atom.
      if (!plan_.atoms[i].first) continue;
      rigid_body_group& group = rb_.groups[atom.group];
      const auto& values = s.groups[atom.group];
      if (plan_.groups[atom.group].satellite) {
        // A satellite's angles and origin are derived from its reference atoms, so P7, P8 and
        // P12–P14 are written back too.
        for (int k : {7, 8, 12, 13, 14}) q[k] = static_cast<float>(s.p[i][k]);
        const auto& g = plan_.groups[atom.group];
        const auto& r1 = s.p[g.reference_atom_1];
        group.group_reference_points[0] = {q[12], q[13], q[14]};
        // When both reference atoms are the same atom, the second point is that atom's group
        // origin. A missing second atom (0) leaves the stored point as it was.
        if (g.reference_atom_2 == g.reference_atom_1)
          group.group_reference_points[1] = {static_cast<float>(r1[12]), static_cast<float>(r1[13]),
                                             static_cast<float>(r1[14])};
        else if (g.reference_atom_2 != 0)
          group.group_reference_points[1] = slots(p(offset_ + g.reference_atom_2), 1);
      }
      group.group_theta = static_cast<float>(values.theta);
      group.group_phi = static_cast<float>(values.phi);
      group.group_psi = static_cast<float>(values.psi);
      for (int k = 0; k < 3; ++k) group.group_origin[k] = static_cast<float>(values.origin[k]);
      group.group_orientation = orientation_matrix(group.group_theta, group.group_phi);
      group.group_spin = spin_matrix(group.group_psi);
      group.group_origin_cartesian = times(m_, group.group_origin);
    }
    // Mass and centre of mass are copied for every group of this phase, including groups whose ipg
    // is not 1.
    for (int g = groups_before_ + 1; g <= rb_.group_count; ++g) {
      rb_.groups[g].group_mass = static_cast<float>(s.groups[g].mass);
      for (int k = 0; k < 3; ++k)
        rb_.groups[g].group_centre_of_mass[k] = static_cast<float>(s.groups[g].centre_of_mass[k]);
    }
  }

  // For every refined parameter that places atoms, how it moves each atom of the phase: the
  // placing run again with that parameter as the direction of differentiation.
  void derive_positions() {
    // The list is rebuilt on every update and holds one entry per refined slot.
    auto& derivatives = rb_.position_derivatives[phase_];
    derivatives.clear();
    const rigid_body_geometry_state<double> base = current_state();
    rigid_body_geometry_state<dual> s;
    for (int i = 1; i <= n_; ++i) {
      const int a = offset_ + i;
      // Slots 1–3 place any atom. The others are the group angles, internal coordinates, origin
      // and spin. They are taken from every group atom, so a refined value on any atom is seen.
      for (int slot : {1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        // A free atom has only X Y Z, and all later slots are above 3.
        if (plan_.atoms[i].group == 0 && slot > 3) break;
        const int number = job_.atom_parameter_numbers[a][slot];
        // A parameter number of 0 means the slot is not refined.
        if (number == 0) continue;
        // Each pass restarts from the base values with zero derivatives, so earlier seeds do not
        // leak in.
        s.p.assign(n_ + 1, {});
        for (int j = 1; j <= n_; ++j)
          for (int k = 1; k <= 16; ++k) s.p[j][k] = dual(base.p[j][k]);
        // Forward-mode seed: after one full placement, the .d parts hold the derivative of every
        // position with respect to this slot.
        s.p[i][slot].d = 1.0;
        place_rigid_body_atoms(plan_, s);
        rigid_body_position_derivative d{number, job_.atom_codes[a][slot], {}};
        for (int j = 1; j <= n_; ++j) {
          rigid_body_position_term term{j, {}, {}};
          bool moved = false;
          for (int k = 0; k < 3; ++k) {
            term.dx[k] = static_cast<float>(s.p[j][1 + k].d);
            term.dr[k] = static_cast<float>(s.tls_position[j][k].d);
            moved = moved || term.dx[k] != 0.0f || term.dr[k] != 0.0f;
          }
          // Atoms that this parameter does not move are left out of the terms.
          if (moved) d.terms.push_back(term);
        }
        derivatives.push_back(std::move(d));
      }
    }
  }

  // The defaults match the fallbacks in start_group. chain_ is set when a chain group starts and
  // is read by internal_coordinates for the atoms that follow.
  struct chain_values {
    float half_bond = kDefaultHalfBond, bond_angle = kDefaultBondAngle;
    int per_turn = 2;
    float k0 = 0;
  };

  refinement_job& job_;
  rigid_body_groups_record& rb_;
  int pattern_, phase_, n_, offset_;
  const matrix3& m_;
  const matrix3& m_inverse_;
  // The number of groups in earlier kind-4 phases; this phase's groups are numbered after them.
  int groups_before_ = 0;
  rigid_body_geometry_plan plan_;
  chain_values chain_;
  vector3 direction_{};  // option 3: the first atom from the origin
};

}  // namespace

bool split_atom_label(std::string_view label, std::string& code, int& number) {
  while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
  const std::size_t first = label.find_first_of("0123456789");
  // A label without digits is a free atom. Its code is the first two characters and its number is
  // 0.
  if (first == std::string_view::npos) {
    code = std::string(label.substr(0, 2));
    number = 0;
    return true;
  }
  // Example: "CA3" gives code "CA" and number 3. "12" gives code " " and number 12.
  code = first == 0 ? std::string(" ") : std::string(label.substr(0, first));
  // The integer read from the first digit on, up to a separator.
  std::string_view rest = label.substr(first);
  // The number ends at the first blank or comma. Any other non-digit before that makes the label
  // unreadable, as in "C1A".
  const std::size_t end = rest.find_first_of(" ,");
  const std::string_view digits = rest.substr(0, end);
  number = 0;
  for (char ch : digits) {
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    number = number * 10 + (ch - '0');
  }
  return true;
}

bool find_element_symbol(std::string& symbol, float& mass) {
  // Padded with blanks or cut to two characters, then upper-cased by subtracting 32 from any
  // character at or above 'a'.
  symbol.resize(2, ' ');
  for (char& ch : symbol)
    if (ch >= 'a') ch = static_cast<char>(ch - 32);
  // The first matching row in table order gives the mass.
  for (const element_mass& row : kElementMasses) {
    if (symbol == row.symbol) {
      mass = row.mass;
      return true;
    }
  }
  return false;
}

// values are in the order U11 U22 U33 U12 U13 U23. They are expanded into the symmetric matrix,
// then transformed and scaled by 2 pi² ≈ 19.739.
void convert_uij_to_betas(const matrix3& m_inverse, std::array<float, 6>& values) {
  matrix3 u;
  u(0, 0) = values[0], u(1, 1) = values[1], u(2, 2) = values[2];
  u(0, 1) = u(1, 0) = values[3];
  u(0, 2) = u(2, 0) = values[4];
  u(1, 2) = u(2, 1) = values[5];
  matrix3 transposed, product, b;
  transpose_matrix(m_inverse.elements, transposed.elements, 3);
  multiply_matrices(m_inverse.elements, u.elements, product.elements, 3);
  multiply_matrices(product.elements, transposed.elements, b.elements, 3);
  constexpr float kTwoPiSquared = 19.73921f;
  values = {kTwoPiSquared * b(0, 0), kTwoPiSquared * b(1, 1), kTwoPiSquared * b(2, 2),
            kTwoPiSquared * b(0, 1), kTwoPiSquared * b(0, 2), kTwoPiSquared * b(1, 2)};
}

int count_groups_before(const refinement_job& job, int phase) {
  int groups = 0, offset = 0;
  // The offset moves past every earlier phase so that label indices stay aligned. Only phases with
  // |Jbt| = 4 have their groups counted.
  for (int q = 1; q < phase; ++q) {
    const int n = job.phase_control[q].Nat;
    if (std::abs(job.phase_control[q].Jbt) == 4) {
      for (int i = 1; i <= n; ++i) {
        std::string code;
        int number = 0;
        if (split_atom_label(job.atom_labels[offset + i], code, number) && number == 1) ++groups;
      }
    }
    offset += n;
  }
  return groups;
}

void update_rigid_body_groups(refinement_job& job, int pattern, int phase, int atom_count,
                              int atom_offset) {
  // A fresh object on each call; the state kept between calls lives in job.rigid_body_groups.
  group_update(job, pattern, phase, atom_count, atom_offset).run();
}

}  // namespace refine::crystal
