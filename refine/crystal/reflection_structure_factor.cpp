// The squared structure factor of a reflection by its phase's kind, with the job's atom tables
// and species handed to the structure-factor routines.
#include "refine/crystal/reflection_structure_factor.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "refine/crystal/conical_structure_factor.h"
#include "refine/crystal/element_tables.h"
#include "refine/crystal/magnetic_structure_factor.h"
#include "refine/crystal/rigid_body_structure_factor.h"
#include "refine/crystal/structure_factor.h"
#include "refine/records/unit_stream.h"

namespace refine::crystal {

using namespace refine::records;

int phase_atom_offset(const refinement_job& job, int phase) {
  int offset = 0;
  for (int q = 1; q < phase; ++q) offset += job.phase_control[q].Nat;
  return offset;
}

std::vector<atom_record> phase_atom_records(const refinement_job& job, int phase) {
  const int offset = phase_atom_offset(job, phase);
  std::vector<atom_record> atoms(job.phase_control[phase].Nat);
  for (int a = 1; a <= job.phase_control[phase].Nat; ++a) {
    const int g = offset + a;
    atom_record& atom = atoms[a - 1];
    atom.label = job.atom_labels[g];
    atom.type = job.atom_types[g];
    for (int j = 1; j <= NAT_P; ++j) {
      atom.parameters[j - 1] = job.atom_parameters[g][j];
      atom.codes[j - 1] = job.atom_codes[g][j];
      atom.parameter_numbers[j - 1] = job.atom_parameter_numbers[g][j];
    }
    atom.attributes[kAttributeNt] = job.atom_attributes[g][attribute_N_t];
    atom.attributes[kAttributeIn] = job.atom_attributes[g][attribute_In];
    atom.attributes[kAttributeFin] = job.atom_attributes[g][attribute_Fin];
    atom.attributes[kAttributeMag] = job.atom_attributes[g][attribute_Mag];
    atom.attributes[kAttributeVek] = job.atom_attributes[g][attribute_Vek];
    for (int p = 1; p <= NPATT; ++p) atom.pattern_scattering[p - 1] = job.atom_pattern_scattering[g][p];
  }
  return atoms;
}

species_tables pattern_species_tables(const refinement_job& job, int pattern) {
  const auto& source = job.scattering_factors;
  species_tables species;
  for (int s = 1; s <= N_SPE; ++s) {
    const std::string& name = source.scattering_species[s][pattern];
    if (!name.empty() && name.find_first_not_of(' ') != std::string::npos) {
      species.scattering_species[s - 1] = symbol4(name);
      species.species_count = s;
    }
    species.Dfp[s - 1] = source.delta_f1[s][pattern];
    species.Dfpp[s - 1] = source.delta_f2[s][pattern];
    species.table_length[s - 1] = source.table_length[s][pattern];
    species.table_mode[s - 1] = source.entry_kind[s][pattern];
    for (int j = 1; j <= N_FORM; ++j) {
      species.table_abscissa[s - 1][j - 1] = source.table_abscissae[s][pattern][j];
      species.table_values[s - 1][j - 1] = source.table_values[s][pattern][j];
    }
  }
  return species;
}

bool structure_factors_read_only(const refinement_job& job, int pattern) {
  for (int ph = 1; ph <= job.run_control.Nph && ph <= NPHT; ++ph) {
    if (job.phase_pattern_control[ph].contribution[pattern] == 0) continue;
    const int jbt = std::abs(job.phase_control[ph].Jbt);
    if (jbt == 2 || jbt == 3) continue;
    if (jbt != 0) return false;
    const int offset = phase_atom_offset(job, ph);
    for (int a = 1; a <= job.phase_control[ph].Nat; ++a)
      if (job.atom_pattern_scattering[offset + a][pattern][0] < 0) return false;
  }
  return true;
}

structure_factor_tables_scope::structure_factor_tables_scope(refinement_job& job, int pattern)
    : job_(job) {
  job.cycle_work.structure_factor_tables.reset();
  if (!structure_factors_read_only(job, pattern)) return;
  auto tables = std::make_shared<structure_factor_tables>();
  tables->pattern = pattern;
  for (int ph = 1; ph <= job.run_control.Nph && ph <= NPHT; ++ph)
    if (std::abs(job.phase_control[ph].Jbt) == 0) tables->atoms[ph] = phase_atom_records(job, ph);
  tables->species = pattern_species_tables(job, pattern);
  job.cycle_work.structure_factor_tables = std::move(tables);
}

structure_factor_tables_scope::~structure_factor_tables_scope() {
  job_.cycle_work.structure_factor_tables.reset();
}

namespace {

// The switches of pattern p and phase ph that the structure factor reads.
void set_job_switches(structure_factor_context& context, const refinement_job& job, int p, int ph) {
  context.pattern = p;
  context.nsc = job.pattern_control[p].Nsc;
  context.fou = job.pattern_control[p].Fou;
  context.irf = job.phase_pattern_control[ph].Irf[p];
  context.jtyp = job.phase_pattern_control[ph].Jtyp[p];
  context.refined_parameters = job.run_control.refined_count;
  context.cry = job.run_control.Cry;
}

// The job's atoms, species and switches for one phase and pattern, and the derivatives of one
// structure factor, which go on into job.derivative_vector.
struct phase_structure_factor {
  refinement_job& job;
  int pattern, phase;
  std::vector<atom_record> atoms;
  species_tables species;
  std::vector<float> derivatives = std::vector<float>(MSZ, 0.0f);
  structure_factor_context context{atoms, species, derivatives};

  // Atoms that are scattering objects: their set-up for the cycle and its listing.
  struct object_atoms {
    unit_stream listing, screen;
    object_form_factor_context context;
    object_atoms(phase_structure_factor& sf)
        : listing(sf.job, listing_unit), screen(sf.job, main_window_unit),
          context{sf.job.form_factor_objects[sf.phase], sf.atoms, sf.species,
                  sf.job.phase_metric_tensors[sf.phase].inverse_cartesian,
                  sf.job.run_control.current_cycle,
                  sf.job.run_control.refined_count > 0 && sf.job.run_control.Cry != 2,
                  listing.out, screen.out} {}
  };
  std::unique_ptr<object_atoms> objects;
  bool write_back = true;

  phase_structure_factor(refinement_job& j, int p, int ph)
      : job(j), pattern(p), phase(ph), atoms(phase_atom_records(j, ph)),
        species(pattern_species_tables(j, p)) {
    set_job_switches(context, j, p, ph);
    for (const atom_record& atom : atoms) {
      if (atom.pattern_scattering[p - 1][0] >= 0) continue;
      objects = std::make_unique<object_atoms>(*this);
      context.objects = &objects->context;
      break;
    }
  }
  structure_factor_phase view() const {
    return {job.phase_symmetry[phase], job.phase_control[phase].Nat, 0};
  }
  magnetic_phase_view magnetic_view() {
    const phase_control_record& control = job.phase_control[phase];
    magnetic_phase_view v{view(), control.Jbt, control.Nvk, control.Hel,
                          job.phase_pm_kvectors[phase] == "Y", {}, {},
                          job.cycle_phase_sums[phase][2]};
    for (int k = 1; k <= std::min(control.Nvk, NEQV); ++k) {
      v.kvector_self_opposite[k] = job.propagation_vectors[phase].kvector_pm_equivalent[k];
    }
    for (int i = 1; i <= 6; ++i) v.cell[i - 1] = job.phase_cell[phase][pattern][i];
    return v;
  }
  // Carries the derivatives into the job and the refined atom values changed by the magnetic
  // routines (the once-per-cycle reduction of phases) back into the atom tables.
  float finish(float f2, float* target) {
    const int n = job.run_control.refined_count;
    for (int v = 1; v <= n; ++v) target[v] += derivatives[v - 1];
    // A nuclear phase without object atoms reads its atoms and leaves them as they are.
    if (!write_back && objects == nullptr) return f2;
    const int offset = phase_atom_offset(job, phase);
    for (std::size_t a = 0; a < atoms.size(); ++a) {
      for (int slot = 1; slot <= NAT_P; ++slot) {
        job.atom_parameters[offset + static_cast<int>(a) + 1][slot] = atoms[a].parameters[slot - 1];
      }
    }
    return f2;
  }
};

// Structure factors this thread computed lately from one set of tables, so that a reflection
// with the same indices and s2 in the same phase (the second wavelength's twin of a reflection)
// takes the same F^2, stored parts and derivatives without the sums again. The entries belong to
// the set they were computed from: a new set (the next cycle, another pattern or job) finds none.
struct recent_structure_factors {
  static constexpr int kEntries = 64, kBuckets = 1024;
  struct entry {
    int phase = 0;
    std::array<std::uint32_t, 4> key{};  // the bits of h and s2
    float f2 = 0.0f, real = 0.0f, imaginary = 0.0f, phase_angle = 0.0f;
  };
  std::weak_ptr<structure_factor_tables> tables;
  int refined = 0;  // derivatives kept per entry
  int next = 0;     // the entry the next one replaces
  std::array<entry, kEntries> entries;
  // The entry last added with a key of each hash bucket (-1 none); an entry replaced since then
  // no longer matches its key.
  std::array<std::int16_t, kBuckets> buckets;
  std::vector<float> derivatives;  // entry e's at [e * refined]

  // Forgets every entry unless they came from `current` with n refined parameters.
  void use(const std::shared_ptr<structure_factor_tables>& current, int n) {
    n = std::clamp(n, 0, MSZ);
    if (n == refined && !tables.owner_before(current) && !current.owner_before(tables)) return;
    tables = current;
    refined = n;
    next = 0;
    buckets.fill(-1);
    derivatives.resize(static_cast<std::size_t>(kEntries) * static_cast<std::size_t>(n));
  }
  static int bucket(int phase, const std::array<std::uint32_t, 4>& key) {
    std::uint32_t hash = static_cast<std::uint32_t>(phase);
    for (const std::uint32_t word : key) hash = (hash ^ word) * 0x9E3779B1u;
    return static_cast<int>(hash >> 22);
  }
  // The entry of the phase and key; -1 when there is none.
  int find(int phase, const std::array<std::uint32_t, 4>& key) const {
    const int e = buckets[bucket(phase, key)];
    return e >= 0 && entries[e].phase == phase && entries[e].key == key ? e : -1;
  }
  entry& add(int phase, const std::array<std::uint32_t, 4>& key) {
    const int e = next;
    next = (next + 1) % kEntries;
    entries[e] = entry{phase, key};
    buckets[bucket(phase, key)] = static_cast<std::int16_t>(e);
    return entries[e];
  }
  float* derivatives_of(const entry& e) {
    return derivatives.data() + (&e - entries.data()) * static_cast<std::ptrdiff_t>(refined);
  }
};

// The structure factor from the tables read for the pattern's reflections: the same sums, with
// the derivatives in a buffer of the thread.
float nuclear_f2_from_tables(refinement_job& job,
                             const std::shared_ptr<structure_factor_tables>& shared,
                             int reflection, int pattern, int phase, const std::array<float, 3>& h,
                             float s2, float* target) {
  structure_factor_tables& tables = *shared;
  const int n = std::clamp(job.run_control.refined_count, 0, MSZ);
  reflection_table& table = job.reflections[pattern];
  thread_local recent_structure_factors recent;
  // A partial structure factor given with the reflection (Irf 3 or -4) is its own.
  const int irf = job.phase_pattern_control[phase].Irf[pattern];
  const bool reusable = irf != 3 && irf != -4;
  const std::array<std::uint32_t, 4> key{std::bit_cast<std::uint32_t>(h[0]),
                                         std::bit_cast<std::uint32_t>(h[1]),
                                         std::bit_cast<std::uint32_t>(h[2]),
                                         std::bit_cast<std::uint32_t>(s2)};
  const bool phase_angles = job.pattern_control[pattern].Fou != 0;
  if (reusable) {
    recent.use(shared, n);
    if (const int e = recent.find(phase, key); e >= 0) {
      const recent_structure_factors::entry& known = recent.entries[e];
      table.reflection_iobs[reflection - 1] = known.real;
      table.reflection_sigma[reflection - 1] = known.imaginary;
      if (phase_angles) table.reflection_file_value[reflection - 1] = known.phase_angle;
      const float* d = recent.derivatives_of(known);
      for (int v = 1; v <= n; ++v) target[v] += d[v - 1];
      return known.f2;
    }
  }
  thread_local std::vector<float> derivatives;
  derivatives.assign(MSZ, 0.0f);
  structure_factor_context context{tables.atoms[phase], tables.species, derivatives};
  set_job_switches(context, job, pattern, phase);
  const structure_factor_phase view{job.phase_symmetry[phase], job.phase_control[phase].Nat, 0};
  const float f2 = calc_structure_factor(context, view, table, reflection, h, s2);
  for (int v = 1; v <= n; ++v) target[v] += derivatives[v - 1];
  if (reusable) {
    recent_structure_factors::entry& known = recent.add(phase, key);
    known.f2 = f2;
    known.real = table.reflection_iobs[reflection - 1];
    known.imaginary = table.reflection_sigma[reflection - 1];
    if (phase_angles) known.phase_angle = table.reflection_file_value[reflection - 1];
    std::copy_n(derivatives.begin(), n, recent.derivatives_of(known));
  }
  return f2;
}

float nuclear_f2(refinement_job& job, int reflection, int pattern, int phase,
                 const std::array<float, 3>& h, float s2, float* target) {
  const std::shared_ptr<structure_factor_tables>& tables = job.cycle_work.structure_factor_tables;
  if (tables != nullptr && tables->pattern == pattern)
    return nuclear_f2_from_tables(job, tables, reflection, pattern, phase, h, s2, target);
  phase_structure_factor sf(job, pattern, phase);
  sf.write_back = false;
  return sf.finish(calc_structure_factor(sf.context, sf.view(), job.reflections[pattern],
                                         reflection, h, s2), target);
}

float magnetic_f2(refinement_job& job, int reflection, int pattern, int phase,
                  const std::array<float, 3>& h, float s2) {
  phase_structure_factor sf(job, pattern, phase);
  return sf.finish(calc_magnetic_structure_factor(sf.context, sf.magnetic_view(),
                                                  job.reflections[pattern], reflection, h, s2),
                   job.derivative_vector.data());
}

float conical_f2(refinement_job& job, int reflection, int pattern, int phase,
                 const std::array<int, 3>& hkl, const std::array<float, 3>& h, float s2) {
  phase_structure_factor sf(job, pattern, phase);
  return sf.finish(calc_conical_magnetic_structure_factor(sf.context, sf.magnetic_view(),
                                                          job.cone_axis[phase],
                                                          job.reflections[pattern], reflection,
                                                          hkl, h, s2),
                   job.derivative_vector.data());
}

}  // namespace

float calc_reflection_f2(refinement_job& job, int reflection, int pattern, int phase,
                         const std::array<int, 3>& hkl, const std::array<float, 3>& h, float s2,
                         float* derivative_target) {
  float* target = derivative_target != nullptr ? derivative_target : job.derivative_vector.data();
  reflection_table& table = job.reflections[pattern];
  const int jbt = job.phase_control[phase].Jbt;
  float f2 = 0.0f;
  switch (std::abs(jbt)) {
    case 0:
      f2 = nuclear_f2(job, reflection, pattern, phase, h, s2, target);
      break;
    case 1:
      f2 = magnetic_f2(job, reflection, pattern, phase, h, s2);
      break;
    case 2:
    case 3:
      f2 = table.reflection_f2[reflection - 1];
      break;
    case 4:
      f2 = calc_rigid_body_structure_factor(job, pattern, reflection, phase, h, s2);
      break;
    case 5:
      f2 = conical_f2(job, reflection, pattern, phase, hkl, h, s2);
      break;
    case 10:
      if (table.reflection_kvector[reflection - 1] == 0) {
        f2 = nuclear_f2(job, reflection, pattern, phase, h, s2, target);
        const phase_control_record& control = job.phase_control[phase];
        if (control.MagMat > 0 && control.Nvk == 0) {
          const float magnetic = magnetic_f2(job, reflection, pattern, phase, h, s2);
          table.reflection_magnetic_f2[reflection - 1] = magnetic;
          f2 += magnetic;
        }
      } else {
        f2 = magnetic_f2(job, reflection, pattern, phase, h, s2);
      }
      break;
    default:
      break;
  }
  table.reflection_f2[reflection - 1] = f2;
  return f2;
}

}  // namespace refine::crystal
