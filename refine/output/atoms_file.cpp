// The atoms file of a phase (".atm"): cell, space group, the propagation vectors of a magnetic
// phase, and every atom expanded over its symmetry operators with repeated positions dropped; a
// keyword file read by blanks.
#include "refine/output/atoms_file.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "refine/crystal/magnetic_structure_factor.h"
#include "refine/crystal/numeric.h"
#include "refine/output/structure_file_support.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"

namespace refine::output {

using namespace refine::records;
using namespace refine::crystal;

namespace {

constexpr int atoms_file_option = 18;
constexpr int atoms_file_unit = 22;
// Two positions closer than this in every coordinate are one.
constexpr float same_position_tolerance = 0.0002f;

bool is_magnetic_kind(int Jbt) {
  const int kind = std::abs(Jbt);
  return kind == 1 || kind == 5 || kind == 10;
}

// A position brought into the cell, with the lattice shift that did it.
struct cell_position {
  vector3 xyz{};
  std::array<int, 3> shift{};
};

cell_position into_cell(const vector3& y, bool fold) {
  cell_position p{y, {}};
  if (!fold) return p;
  for (int i = 0; i < 3; ++i) p.xyz[i] = fold_once(y[i], p.shift[i]);
  return p;
}

vector3 apply(const rotation_matrix& r, const vector3& x, const std::array<float, 3>& t) {
  vector3 y{};
  for (int i = 0; i < 3; ++i)
    y[i] = static_cast<float>(r[i][0]) * x[0] + static_cast<float>(r[i][1]) * x[1] +
           static_cast<float>(r[i][2]) * x[2] + t[i] + 0.0f;  // no negative zero
  return y;
}

// One operator as the atoms file uses it, with its magnetic rotation and phase for the atom's
// magnetic-matrix set.
struct atom_operator {
  phase_operator op;
  rotation_matrix magnetic_rotation{};
  float magnetic_phase = 0;
};

// The operators of the phase for a magnetic-matrix set (from 1). A phase of kind 5, or one
// without operators, is expanded by the identity alone; the phase's own table is left as it is.
std::vector<atom_operator> operators_for_set(const refinement_job& job, int phase, int set) {
  const phase_control_record& pc = job.phase_control[phase];
  const int count = phase_operator_count(job, phase);
  std::vector<atom_operator> ops;
  if (pc.Jbt == 5 || count == 0) {
    atom_operator identity;
    identity.op.rotation = identity.magnetic_rotation = identity_operator().rotation;
    ops.push_back(identity);
    return ops;
  }
  const records::phase_symmetry& symmetry = job.phase_symmetry[phase];
  const int s = std::clamp(set, 1, NMAGM) - 1;
  for (int k = 1; k <= count; ++k) {
    atom_operator a;
    a.op = phase_operator_of(job, phase, k);
    const int index = symmetry.magnetic_rotation_index[s][k - 1];
    a.magnetic_rotation = index == 0 ? identity_operator().rotation : signed_table_rotation(index);
    a.magnetic_phase = symmetry.magnetic_phase[s][k - 1];
    ops.push_back(a);
  }
  return ops;
}

// Number of propagation vectors listed: |Nvk|, halved when the opposites were added.
int listed_vector_count(const refinement_job& job, int phase) {
  const int m = std::abs(job.phase_control[phase].Nvk);
  return job.phase_pm_kvectors[phase] == "Y" ? m / 2 : m;
}

// The propagation vector of an atom's vector number v (zero when the number names none).
vector3 atom_propagation_vector(const refinement_job& job, int phase, int v) {
  const int all = std::min(std::abs(job.phase_control[phase].Nvk), NEQV);
  int index = v;
  if (v == 0) index = 1;
  if (v < 0) index = job.phase_pm_kvectors[phase] == "Y" ? all / 2 - v : -v + 1;
  vector3 k{};
  if (index < 1 || index > all) return k;
  const auto& c = job.propagation_vectors[phase].components[index];
  return {c[1], c[2], c[3]};
}

float dot(const vector3& k, const std::array<int, 3>& s) {
  return k[0] * static_cast<float>(s[0]) + k[1] * static_cast<float>(s[1]) +
         k[2] * static_cast<float>(s[2]);
}

vector3 rotate(const rotation_matrix& r, const vector3& m) { return apply(r, m, {0, 0, 0}); }

// True when y and p are one site: for a magnetic phase when every coordinate agrees; otherwise
// when they differ by a lattice translation (whole cells plus one of the centring translations).
bool same_site(const vector3& y, const vector3& p, const space_group_parse* lattice) {
  if (lattice == nullptr) {
    for (int i = 0; i < 3; ++i)
      if (std::fabs(y[i] - p[i]) > same_position_tolerance) return false;
    return true;
  }
  for (int c = 0; c < lattice->centring_count; ++c) {
    bool same = true;
    for (int i = 0; i < 3 && same; ++i) {
      const float d = y[i] - p[i] - lattice->centring_vectors[c][i];
      same = std::fabs(d - std::round(d)) <= same_position_tolerance;
    }
    if (same) return true;
  }
  return false;
}

bool seen_before(const vector3& y, const std::vector<vector3>& accepted,
                 const space_group_parse* lattice) {
  for (const vector3& p : accepted)
    if (same_site(y, p, lattice)) return true;
  return false;
}

// "O1_12": the label, "_" and the position's number, as the record's first 8 characters show it.
std::string generated_label(const std::string& label, int n) {
  const std::string number = n < 1000 ? std::to_string(n) : "***";
  return fixed_width(std::string(common::trim_right(label)) + "_" + number, 8);
}

class atoms_file_writer {
 public:
  atoms_file_writer(refinement_job& job, int phase, int atoms_before)
      : job_(job),
        phase_(phase),
        atoms_before_(atoms_before),
        pc_(job.phase_control[phase]),
        magnetic_(is_magnetic_kind(pc_.Jbt)),
        lattice_(phase_lattice(job, phase)) {}

  void write() {
    open_job_file(job_, atoms_file_option, 0, phase_);
    write_header();
    for (int a = atoms_before_ + 1; a <= atoms_before_ + pc_.Nat; ++a) {
      if (std::abs(pc_.Jbt) == 10 && std::abs(pc_.Jdi) == 1 &&
          job_.atom_attributes[a][attribute_N_t] != 1)
        continue;
      write_atom(a);
    }
    job_.units.close(atoms_file_unit);
  }

 private:
  void put(const std::string& lines) { job_.units.write_line(atoms_file_unit, lines); }

  void write_header() {
    const auto& cell = job_.phase_cell[phase_][1];
    put(common::fmt_kept_apart("(A,I3)", "TITLE  Atom coordinates of phase no:", phase_));
    put(common::fmt_kept_apart("(A,6F11.6)", "CELL ", std::span<const float>(&cell[1], 6)));
    put(common::fmt_kept_apart("(A,A)", "SPGR ",
                               fixed_width(job_.space_group_symbols[phase_], symbol_length)));
    if (!magnetic_) return;
    const int m = listed_vector_count(job_, phase_);
    const bool extra_zero_vector = std::abs(pc_.Jbt) == 5;
    put(common::fmt_kept_apart("(A,I3)", "JBTV ", pc_.Jbt));
    put(common::fmt_kept_apart("(A,I3)", "VECK ", m + (extra_zero_vector ? 1 : 0)));
    for (int k = 1; k <= std::min(m, NEQV); ++k) {
      const auto& c = job_.propagation_vectors[phase_].components[k];
      put(common::fmt_kept_apart("(A,I1,A,3F9.5)", "Vk_", k, " ", c[1], c[2], c[3]));
    }
    if (extra_zero_vector)
      put(common::fmt_kept_apart("(A,I1,A,3F9.5)", "Vk_", m + 1, " ", 0.0f, 0.0f, 0.0f));
  }

  // The two moment triples of an atom in crystal components.
  std::array<vector3, 2> moments(int a) const {
    const auto& v = job_.atom_parameters[a];
    std::array<vector3, 2> m{vector3{v[6], v[7], v[8]}, vector3{v[9], v[10], v[11]}};
    if (pc_.Jbt == -1 || pc_.Jbt == -10) {
      // The same frame as the magnetic structure factor, exact in oblique cells.
      const auto& c = job_.phase_cell[phase_][1];
      const unit_axis_cell axes = make_unit_axis_cell({c[1], c[2], c[3], c[4], c[5], c[6]});
      for (vector3& t : m) t = spherical_axis_components(axes, t[0], t[1], t[2]);
    }
    return m;
  }

  void write_atom(int a) {
    const auto& attributes = job_.atom_attributes[a];
    const auto& v = job_.atom_parameters[a];
    const bool fold = std::abs(pc_.Jbt) != 5;
    const cell_position start = into_cell({v[1], v[2], v[3]}, fold);
    const int set = magnetic_ ? attributes[attribute_Mag] : 1;
    const int vector_number = attributes[attribute_Vek];
    const vector3 k = magnetic_ ? atom_propagation_vector(job_, phase_, vector_number) : vector3{};
    const float atom_phase = magnetic_ ? v[12] + dot(k, start.shift) : 0.0f;
    const std::array<vector3, 2> m = magnetic_ ? moments(a) : std::array<vector3, 2>{};

    const std::vector<atom_operator> ops = operators_for_set(job_, phase_, set);
    const int count = static_cast<int>(ops.size());
    int first = attributes[attribute_In], last = attributes[attribute_Fin];
    if (first == 0 || last == 0 || magnetic_) {
      first = 1;
      last = count;
    }
    first = std::max(first, 1);
    last = std::min(last, count);
    std::vector<int> sequence;
    if (first > 1) sequence.push_back(1);
    for (int n = first; n <= last; ++n) sequence.push_back(n);

    const space_group_parse* lattice = magnetic_ ? nullptr : &lattice_;
    std::vector<vector3> accepted;
    for (int n : sequence) {
      const atom_operator& o = ops[static_cast<std::size_t>(n - 1)];
      const cell_position y = into_cell(apply(o.op.rotation, start.xyz, o.op.translation), fold);
      if (seen_before(y.xyz, accepted, lattice)) continue;
      accepted.push_back(y.xyz);
      const std::array<vector3, 2> turned{rotate(o.magnetic_rotation, m[0]),
                                          rotate(o.magnetic_rotation, m[1])};
      const float written_phase = atom_phase + dot(k, y.shift) + o.magnetic_phase;
      write_position(a, static_cast<int>(accepted.size()), y.xyz, turned, written_phase);
    }
    if (!magnetic_ && pc_.Jdi == 2) write_whole_cell(a, accepted);
  }

  // The rest of the cell's positions of a non-magnetic atom: the inverted copies of a
  // centrosymmetric phase that are new sites, then every site moved by each further centring
  // translation.
  void write_whole_cell(int a, std::vector<vector3>& accepted) {
    int n = static_cast<int>(accepted.size());
    if (pc_.Cen == 2) {
      const std::size_t from_operators = accepted.size();
      for (std::size_t j = 0; j < from_operators; ++j) {
        const vector3 p = accepted[j];
        const vector3 inverted{1.0f - p[0], 1.0f - p[1], 1.0f - p[2]};
        if (seen_before(inverted, accepted, &lattice_)) continue;
        accepted.push_back(inverted);
        put_plain(a, ++n, inverted);
      }
    }
    for (int c = 1; c < lattice_.centring_count; ++c)
      for (const vector3& p : accepted) {
        vector3 moved{};
        for (int i = 0; i < 3; ++i) {
          moved[i] = p[i] + lattice_.centring_vectors[c][i];
          if (moved[i] >= 1.0f) moved[i] -= 1.0f;
        }
        put_plain(a, ++n, moved);
      }
  }

  void put_plain(int a, int n, const vector3& y) {
    put(common::fmt_kept_apart("(A8,1X,3F8.5)", generated_label(job_.atom_labels[a], n), y));
  }

  void write_position(int a, int n, const vector3& y, const std::array<vector3, 2>& m,
                      float written_phase) {
    const auto& v = job_.atom_parameters[a];
    const auto& codes = job_.atom_codes[a];
    const int vector_number = job_.atom_attributes[a][attribute_Vek];
    const std::string label = fixed_width(job_.atom_labels[a], label_length);
    if (pc_.Jdi < 0) {
      if (vector_number >= -1 && vector_number <= 1)
        put(common::fmt_kept_apart("('ATOM ',A4,' ',5F9.5,/,'MK_P ',I3,' ',6F9.3,F9.5)", label, y,
                                   v[4], 1.0f, std::max(vector_number, 1), m[0], m[1],
                                   written_phase));
      else
        put(common::fmt_kept_apart("('MK_P ',I3,' ',6F9.3,F9.5)", vector_number, m[0], m[1],
                                   written_phase));
      return;
    }
    if (!magnetic_) {
      put_plain(a, n, y);
      return;
    }
    put(common::fmt_kept_apart(
        "(A4,' ',A4,I3,' ',I2,' ',5F8.5,3F8.3,/,'                ',8F8.2,/,6F8.3,F8.5,/,7F8.2)",
        label, fixed_width(job_.atom_types[a], label_length),
        job_.atom_attributes[a][attribute_Mag], vector_number, y, v[4], 1.0f, m[0],
        std::span<const float>(&codes[1], 8), m[1], std::span<const float>(&v[13], 3),
        written_phase, std::span<const float>(&codes[9], 3), std::span<const float>(&codes[13], 3),
        codes[12]));
  }

  refinement_job& job_;
  int phase_;
  int atoms_before_;
  const phase_control_record& pc_;
  bool magnetic_;
  space_group_parse lattice_;
};

}  // namespace

void write_atoms_file(refinement_job& job, int phase, int atoms_before) {
  if (phase < 1 || phase > NPHT) stop_program(job, "Illegal phase number");
  check_phase_atoms(job, phase, atoms_before, "atoms file");
  atoms_file_writer(job, phase, atoms_before).write();
}

}  // namespace refine::output
