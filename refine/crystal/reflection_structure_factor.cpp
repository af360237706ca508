// The squared structure factor of a reflection by its phase's kind, with the job's atom tables
// and species handed to the structure-factor routines.
#include "refine/crystal/reflection_structure_factor.h"

#include <cstdlib>

#include "refine/crystal/other_structure_factors.h"
#include "refine/crystal/structure_factor.h"

namespace refine {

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
    for (int j = 1; j <= 3; ++j) atom.attributes[j - 1] = job.atom_attributes[g][j];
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
      species.scattering_species[s - 1] = name;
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

namespace {

// Nuclear or X-ray F^2 with its derivatives carried into job.derivative_vector.
float nuclear_f2(refinement_job& job, int reflection, int pattern, int phase,
                 const std::array<float, 3>& h, float s2) {
  std::vector<atom_record> atoms = phase_atom_records(job, phase);
  const species_tables species = pattern_species_tables(job, pattern);
  const int n = job.run_control.refined_count;
  std::vector<float> derivatives(MSZ, 0.0f);
  structure_factor_context context{atoms, species, derivatives};
  context.pattern = pattern;
  context.nsc = job.pattern_control[pattern].Nsc;
  context.fou = job.pattern_control[pattern].Fou;
  context.irf = job.phase_pattern_control[phase].Irf[pattern];
  context.jtyp = job.phase_pattern_control[phase].Jtyp[pattern];
  context.refined_parameters = n;
  context.cry = job.run_control.Cry;
  const structure_factor_phase phase_view{job.phase_symmetry[phase], job.phase_control[phase].Nat,
                                          0};
  const float f2 = calc_structure_factor(context, phase_view, job.reflections[pattern], reflection,
                                         h, s2);
  for (int v = 1; v <= n; ++v) job.derivative_vector[v] += derivatives[v - 1];
  return f2;
}

}  // namespace

float calc_reflection_f2(refinement_job& job, int reflection, int pattern, int phase,
                         const std::array<int, 3>& hkl, const std::array<float, 3>& h, float s2) {
  reflection_table& table = job.reflections[pattern];
  const int jbt = job.phase_control[phase].Jbt;
  float f2 = 0.0f;
  switch (std::abs(jbt)) {
    case 0:
      f2 = nuclear_f2(job, reflection, pattern, phase, h, s2);
      break;
    case 1:
      f2 = calc_magnetic_structure_factor(job, pattern, reflection, phase, h, s2);
      break;
    case 2:
    case 3:
      f2 = table.reflection_f2[reflection - 1];
      break;
    case 4:
      f2 = calc_rigid_body_structure_factor(job, pattern, reflection, phase, h, s2);
      break;
    case 5:
      f2 = calc_conical_structure_factor(job, pattern, reflection, phase, h, s2, hkl);
      break;
    case 10:
      if (table.reflection_kvector[reflection - 1] == 0) {
        f2 = nuclear_f2(job, reflection, pattern, phase, h, s2);
        const phase_control_record& control = job.phase_control[phase];
        if (control.MagMat > 0 && control.Nvk == 0) {
          const float magnetic = calc_magnetic_structure_factor(job, pattern, reflection, phase, h, s2);
          table.reflection_magnetic_f2[reflection - 1] = magnetic;
          f2 += magnetic;
        }
      } else {
        f2 = calc_magnetic_structure_factor(job, pattern, reflection, phase, h, s2);
      }
      break;
    default:
      break;
  }
  table.reflection_f2[reflection - 1] = f2;
  return f2;
}

}  // namespace refine
