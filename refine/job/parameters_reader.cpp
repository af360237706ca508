// Reading order of the control file after its global section, and the end of the preliminaries.
#include "refine/job/parameters_reader.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "refine/crystal/equivalent_reflections.h"
#include "refine/crystal/scattering_coefficients.h"
#include "refine/engine/engine_services.h"
#include "refine/engine/reflection_generation.h"
#include "refine/job/atom_reader.h"
#include "refine/job/codewords.h"
#include "refine/job/constraints_reader.h"
#include "refine/job/observed_data.h"
#include "refine/job/parameter_limits.h"
#include "refine/job/pattern_parameters.h"
#include "refine/job/phase_reader.h"
#include "refine/job/profile_codeword_listing.h"
#include "refine/job/profile_reader.h"
#include "refine/models/model_services.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::crystal;
using namespace refine::engine;
using namespace refine::models;

namespace {

using common::fmt_widened;

// Unit closed once every phase has been read, if it is open.
constexpr int symmetry_listing_unit = 3;
// Anode wavelengths of the anomalous-dispersion columns: Cr, Fe, Cu, Mo, Ag (angstroms).
constexpr std::array<float, 5> tabulated_wavelengths = {2.28962f, 1.93597f, 1.54051f, 0.70926f,
                                                        0.556363f};

void to_listing(refinement_job& job, const std::string& text) {
  job.units.write_line(listing_unit, text);
}

// A pattern whose |Job| is above 1 counts as calculated; one such pattern makes
// read_parameters_and_data skip its end checks.
bool is_calculated(const pattern_control_record& pc) { return std::abs(pc.Job) > 1; }

bool any_calculated_pattern(const refinement_job& job) {
  for (int p = 1; p <= job.run_control.pattern_count; ++p)
    if (is_calculated(job.pattern_control[p])) return true;
  return false;
}

// The job's index: that of the last X-ray pattern (6 when there is none).
int job_wavelength_index(const refinement_job& job) {
  // Patterns are scanned in order, and each X-ray one overwrites the index. Example: pattern 1 at
  // 1.54051 then pattern 2 at 0.70926 gives 4.
  int index = 6;
  for (int p = 1; p <= job.run_control.pattern_count; ++p) {
    const int kind = job.pattern_control[p].Job;
    if (kind == 0 || kind == 2) index = wavelength_index_of(job.pattern_control[p].lambda1);
  }
  return index;
}

// Phases with Jbt ±2 or ±3 read no atom lines and list no scattering coefficients.
bool without_atoms(int jbt) { return jbt == 2 || jbt == -2 || jbt == 3 || jbt == -3; }

// Reads one pattern's block in this order: banner, parameter lines, data file, then the starting
// background.
void read_pattern_block(refinement_job& job, int p, std::vector<float>& background_work) {
  to_listing(job, "");
  to_listing(job, " =>--------------------------->");
  to_listing(job, fmt_widened("(A,I3)", " =>------->  PATTERN number:", p));
  to_listing(job, " =>--------------------------->");
  read_pattern_parameters(job, p);
  read_observed_data(job, p);
  set_starting_background(job, p, background_work);
}

// The working widths of pattern p from phase ph.
void copy_working_widths(refinement_job& job, int ph, int p) {
  pattern_control_record& pc = job.pattern_control[p];
  const profile_table_f& slots = job.profile_parameters;
  // With uvw2_flag 1, the second wavelength takes U,V,W from slots 43, 44 and 45; otherwise both
  // entries repeat slots 3, 4 and 5. Element 0 of each width is set to 0.
  const int second = pc.uvw2_flag == 1 ? 40 : 0;
  pc.current_u = {0, slots[ph][3][p], slots[ph][3 + second][p]};
  pc.current_v = {0, slots[ph][4][p], slots[ph][4 + second][p]};
  pc.current_w = {0, slots[ph][5][p], slots[ph][5 + second][p]};
  // Only profile function Npr 8 copies slots 15 and 16 into X and Y; for other functions they keep
  // their earlier values.
  if (job.phase_pattern_control[ph].Npr[p] == 8) {
    pc.current_x = slots[ph][15][p];
    pc.current_y = slots[ph][16][p];
  }
}

void take_reflections(refinement_job& job, int ph, int p) {
  const int irf = job.phase_pattern_control[ph].Irf[p];
  // Zero point and the two peak-shift parameters (slots 1, 8 and 9) of pattern p.
  const float zero = job.global_parameters[1][p];
  const float shift1 = job.global_parameters[8][p];
  const float shift2 = job.global_parameters[9][p];
  // Irf 0 or -1 generates reflections, 1 to 3 and -2 or -3 read a reflection list, and ±4 reads
  // integrated intensities; any other value stops the program. Generation and integrated
  // intensities first set the multiplicity factor from the Laue class.
  switch (irf) {
    case 0:
    case -1:
      job.symmetry_work.multiplicity_factor = multiplicity_factor_of_laue_class(job.symmetry_work.laue_class);
      write_message_value(job, " => Generating reflections for pattern: ", p, 0, 1);
      generate_reflections(job, p, IRS, ph, zero, shift1, shift2, job.profile_parameters[ph][12][p]);
      break;
    case 1: case 2: case -2: case 3: case -3:
      write_message_value(job, " => Reading reflections for pattern: ", p, 0, 1);
      read_reflection_list(job, p, IRS, ph, zero, shift1, shift2);
      break;
    case 4:
    case -4:
      job.symmetry_work.multiplicity_factor = multiplicity_factor_of_laue_class(job.symmetry_work.laue_class);
      read_integrated_intensities(job, p, ph);
      break;
    default: stop_program(job, " Illegal IRF value ");
  }
}

// Reflections, scattering coefficients and Lorentz factors of phase ph in pattern p.
void set_up_phase_in_pattern(refinement_job& job, int ph, int p, int job_wavelength_index) {
  const phase_pattern_control_record& ppc = job.phase_pattern_control[ph];
  const phase_control_record& phc = job.phase_control[ph];
  copy_working_widths(job, ph, p);
  take_reflections(job, ph, p);
  const int radiation = std::abs(ppc.Jtyp[p]);
  int wavelength_index = job_wavelength_index;
  // For an X-ray phase given as integrated intensities, the phase's own wavelength chooses the
  // coefficient column instead of the job's.
  if ((radiation == 0 || radiation == 2) && std::abs(ppc.Irf[p]) == 4)
    wavelength_index = wavelength_index_of(job.integrated_wavelength[ph]);
  if (!without_atoms(phc.Jbt))
    list_scattering_coefficients(job, p, ph, phc.Nat, job.species_count[p], wavelength_index,
                                 radiation);
  // The phase's reflections follow those of the earlier phases in the pattern's table. Example:
  // phases 1 and 2 with 10 and 5 reflections give phase 2 first 11 and last 15.
  int first = 1, last = 0;
  for (int k = 1; k <= ph; ++k) {
    const int count = job.phase_pattern_control[k].phase_reflection_count[p];
    if (k < ph) first += count;
    last += count;
  }
  // The reflection routines keep within the table; a count beyond it is refused here.
  if (last > IRS) stop_program(job, " Too many reflections");
  // Listed before the scaling below, so the list shows the Lorentz factor without the
  // multiplicity.
  if (job.pattern_control[p].Ls1 == 1) list_reflections(job, ph, p, first, last);
  reflection_table& r = job.reflections[p];
  // The third peak value, the listing's L-factor, is multiplied by the multiplicity; table entries
  // are zero-based, hence i - 1.
  for (int i = first; i <= last; ++i)
    r.reflection_peak[i - 1][2] *= static_cast<float>(r.reflection_multiplicity[i - 1]);
}

// Reads one phase in control-file order: header, atoms unless Jbt is ±2 or ±3, profile lines,
// codeword checks and listing, and distance constraints. It then sets the phase up in every
// pattern it contributes to.
void read_phase(refinement_job& job, int ph, int job_wavelength_index) {
  write_message_value(job, " Reading parameters for phase:", ph, 0, 1);
  phase_control_record& phc = job.phase_control[ph];
  phc.parameter_work[4] = 0;  // the phase's species count
  int atom_count = 0;
  read_phase_header(job, ph, atom_count);
  // The atoms of the phases before this one; the atom reader sets it again.
  int atom_offset = 0;
  // Example: phases 1 and 2 with 4 and 6 atoms give phase 3 an offset of 10.
  for (int k = 1; k < ph; ++k) atom_offset += job.phase_control[k].Nat;
  if (!without_atoms(phc.Jbt)) read_atom_parameters(job, ph, atom_count, atom_offset);
  read_profile_parameters(job, ph);
  check_refinement_codes(job, ph, atom_count, atom_offset);
  print_profile_codewords(job, ph);
  read_distance_constraints(job, ph);
  // Patterns where contribution is 0 get no reflections from this phase, so its count there stays
  // at the 0 set before the phases.
  for (int p = 1; p <= job.run_control.pattern_count; ++p)
    if (job.phase_pattern_control[ph].contribution[p] != 0)
      set_up_phase_in_pattern(job, ph, p, job_wavelength_index);
}

// Whether refined parameter k moves some value; counts a first use among a phase's atoms.
bool parameter_in_use(refinement_job& job, int k) {
  // Searches global, profile, atom and propagation-vector parameter numbers in that order and
  // returns at the first match.
  const run_control_record& rc = job.run_control;
  for (int p = 1; p <= rc.pattern_count; ++p) {
    for (int j = 1; j <= NGL; ++j)
      if (job.global_parameter_numbers[j][p] == k) return true;
    for (int ph = 1; ph <= rc.Nph; ++ph)
      for (int slot = 1; slot <= MPAR; ++slot)
        if (job.profile_parameter_numbers[ph][slot][p] == k) return true;
  }
  int atom = 0;
  for (int ph = 1; ph <= rc.Nph; ++ph)
    for (int a = 1; a <= job.phase_control[ph].Nat; ++a) {
      // Atoms are numbered across all phases in phase order, the same numbering atom_offset
      // follows in read_phase.
      ++atom;
      if (atom > NATS) return false;
      for (int j = 1; j <= NAT_P; ++j)
        if (job.atom_parameter_numbers[atom][j] == k) {
          ++job.phase_control[ph].parameter_read_count;  // the phase's refined-atom count
          return true;
        }
    }
  for (int ph = 1; ph <= rc.Nph; ++ph)
    for (int v = 1; v <= std::min(job.phase_control[ph].Nvk, NEQV); ++v)
      for (int c = 1; c <= 3; ++c)
        if (job.propagation_vectors[ph].numbers[v][c] == k) return true;
  return false;
}

void check_matrix_holes(refinement_job& job) {
  // The per-phase counts raised by parameter_in_use start from 0 here.
  for (int ph = 1; ph <= job.run_control.Nph; ++ph) job.phase_control[ph].parameter_read_count = 0;
  bool holes = false;
  // Every number 1 .. refined_count must be used somewhere. Each unused one is reported, and the
  // program stops only after all have been listed.
  for (int k = 1; k <= job.run_control.refined_count; ++k) {
    if (parameter_in_use(job, k)) continue;
    holes = true;
    write_message_value(job, " => Hole in the matrix!, missing element:", k, 0, 1);
    to_listing(job, fmt_widened("(A,I3,A)", " => Hole in the matrix!, element ", k,
                                "in the Normal matrix is missing"));
  }
  if (holes) stop_program(job, " Hole(s) in the Normal Matrix ");
}

void check_table_sizes(refinement_job& job) {
  for (int p = 1; p <= job.run_control.pattern_count; ++p) {
    // Points, reflections of all NPHT phase slots and integrated reflections of pattern p are
    // summed; a total of IDSZ or more stops the program.
    int total = job.points.point_count[p];
    for (int ph = 1; ph <= NPHT; ++ph)
      total += job.phase_pattern_control[ph].phase_reflection_count[p] +
               job.phase_control[ph].integrated_reflection_count;
    if (total >= IDSZ) stop_program(job, " Too many reflections or too many points! ");
  }
}

}  // namespace

int wavelength_index_of(float lambda) {
  // Example: 1.54051 fails for the first two entries and matches the third, giving 3; lambda 0.3
  // matches none and gives 6.
  for (int k = 1; k <= 5; ++k)
    if (tabulated_wavelengths[k - 1] < lambda + 0.1f) return k;
  return 6;
}

void list_reflections(refinement_job& job, int ph, int p, int first, int last) {
  // Npr 8 adds the HwL, HwG and ETA columns; a phase with Nvk above 0 adds the IVK column.
  const bool voigt = job.phase_pattern_control[ph].Npr[p] == 8;
  const bool satellites = job.phase_control[ph].Nvk > 0;
  const char* header =
      voigt ? (satellites ? "1No.  Code    H   K   L  IVK    Mult     Hw     2theta/TOF       "
                            "L-factor       HwL       HwG     ETA "
                          : "1No.  Code    H   K   L   Mult      Hw    2theta/TOF       "
                            "L-factor       HWL       HWG     ETA ")
            : (satellites ? "(1No.  Code    H   K   L  IVK    Mult      Hw      2theta/TOF       "
                            "L-factor"
                          : "1No.  Code    H   K   L   Mult       Hw     2theta/TOF       "
                            "L-factor");
  const reflection_table& r = job.reflections[p];
  for (int i = first; i <= last; ++i) {
    // A header goes before table positions 1, 61, 121 and so on, so a range starting at 11 gets
    // its first header at 61.
    if ((i - 1) % 60 == 0) {
      to_listing(job, header);
      to_listing(job, "");
    }
    const int e = i - 1;
    const reflection_code_fields c = unpack_reflection_code(r.reflection_code[e]);
    const std::array<float, 3>& peak = r.reflection_peak[e];
    // The reflection code unpacks into a wavelength number and h, k, l.
    std::string line = fmt_widened("(1X,2I4,3X,3I4)", i, c.wavelength, c.h, c.k, c.l);
    if (satellites)
      line += voigt ? fmt_widened("(I5,I6)", r.reflection_kvector[e], r.reflection_multiplicity[e])
                    : fmt_widened("(I6,I5)", r.reflection_kvector[e], r.reflection_multiplicity[e]);
    else
      line += fmt_widened("(I6)", r.reflection_multiplicity[e]);
    line += fmt_widened("(2F12.3,F14.4)", peak[0], peak[1], peak[2]);
    if (voigt)
      line += fmt_widened("(3F8.3)", r.reflection_hwl[e], r.reflection_hwg[e], r.reflection_eta[e]);
    to_listing(job, line);
  }
}

// Reads, in control-file order, the refined count, the pattern blocks, every phase, the limits and
// the search line, then runs the end checks.
void read_parameters_and_data(refinement_job& job) {
  run_control_record& rc = job.run_control;
  // Second derivatives of the background spline: the points and one appended end point.
  std::vector<float> background_work(IBACP + 1);
  // The resolution function is evaluated for each pattern with Res set, before any pattern line is
  // read.
  for (int p = 1; p <= rc.pattern_count; ++p)
    if (job.pattern_control[p].Res != 0) {
      resolution_widths widths;
      eval_resolution_function(job, p, 1, widths);
    }
  read_refined_count(job);
  // Pattern blocks are read only for Cry 0.
  if (rc.Cry == 0)
    for (int p = 1; p <= rc.pattern_count; ++p) read_pattern_block(job, p, background_work);
  // Taken after the pattern blocks, whose global lines can replace lambda1 with a refined
  // wavelength.
  const int wavelength_index = job_wavelength_index(job);

  // Reset before the phases, which raise these counts as they are read.
  job.restraints_present = 0;
  for (int ph = 1; ph <= NPHT; ++ph)
    job.phase_pattern_control[ph].phase_reflection_count.fill(0);
  rc.integrated_observations = 0;
  for (int ph = 1; ph <= rc.Nph; ++ph) read_phase(job, ph, wavelength_index);
  if (job.units.is_open(symmetry_listing_unit)) job.units.close(symmetry_listing_unit);

  // Codewords are split only after every phase has been read.
  split_global_codewords(job);
  read_parameter_limits(job);
  // read_search_line replaces refined_count with the largest limited parameter number, so it must
  // follow read_parameter_limits.
  if (rc.Cry == 2) read_search_line(job);
  write_message(job, " => End of preliminary calculations !");

  // A job with a calculated pattern ends here, without the hole, zero-count and size checks.
  if (any_calculated_pattern(job)) return;
  if (rc.Cry != 2) {
    // The hole check and repair_zero_counts run only outside a Cry 2 search, and the hole check
    // only when parameters are refined.
    if (rc.refined_count > 0) check_matrix_holes(job);
    repair_zero_counts(job);
  }
  check_table_sizes(job);
}

}  // namespace refine::job
