// The end-of-run output of a job: the control-file tail, the correlation matrix, the final
// profiles with background, and pattern by pattern the phase results, reflection lists, profile
// file and the other result files, in a fixed order; then the capacities table.
#include "refine/job/final_output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "refine/engine/bragg_r_factors.h"
#include "refine/engine/engine_services.h"
#include "refine/job/control_file_sections.h"
#include "refine/job/control_file_writer.h"
#include "refine/models/integrated_intensities.h"
#include "refine/output/array_dimensions.h"
#include "refine/output/background_files.h"
#include "refine/output/correlation_matrix.h"
#include "refine/output/final_output_services.h"
#include "refine/output/phase_contribution.h"
#include "refine/output/phase_intensities.h"
#include "refine/output/plot_files.h"
#include "refine/output/printer_plot.h"
#include "refine/output/profile_command_layout.h"
#include "refine/output/profile_file.h"
#include "refine/output/refinement_analysis.h"
#include "refine/output/reflection_lists.h"
#include "refine/output/simulated_pattern.h"
#include "refine/records/job_files.h"
#include "refine/records/job_records.h"
#include "refine/records/run_accumulation.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::engine;
using namespace refine::output;
using namespace refine::models;

namespace {

// The next control-file line that is not a comment; false at the end of the file.
bool next_tail_line(refinement_job& job, std::string& line) {
  while (job.units.is_open(control_file_unit) && job.units.read_line(control_file_unit, line)) {
    if (line.size() > 80) line.resize(80);
    if (!line.empty() && line[0] == '!') continue;
    return true;
  }
  return false;
}

// Two values of a tail line in free format; a value that cannot be read keeps what it had.
template <class T>
void read_tail_pair(const std::string& line, T& first, T& second) {
  T a = first, b = second;
  try {
    common::read_free(line, a);
    first = a;
    common::read_free(line, a, b);
    second = b;
  } catch (const std::exception&) {
  }
}

// Adds the background to every calculated point and finds the pattern's extremes.
void form_final_profiles(refinement_job& job, per_pattern<float>& ymax, per_pattern<float>& bmin) {
  for (int p = 1; p <= job.run_control.pattern_count; ++p) {
    ymax[p] = 0.0f;
    bmin[p] = 1.0e20f;
    const bool calculated = std::abs(job.pattern_control[p].Job) >= 2;
    auto& ycalc = job.points.point_ycalc[p];
    auto& yobs = job.points.point_yobs[p];
    for (int i = 1; i <= job.points.point_count[p]; ++i) {
      const float b = get_background_at_point(job, i, p);
      ycalc[i] += b;
      ymax[p] = std::max({ymax[p], ycalc[i], yobs[i]});
      bmin[p] = std::min(bmin[p], b);
      if (calculated) yobs[i] = ycalc[i];
    }
  }
}

int total_vectors(const refinement_job& job) {
  int total = 0;
  for (int ph = 1; ph <= job.run_control.Nph; ++ph) total += job.phase_control[ph].Nvk;
  return total;
}

// Phase results, reflection records and agreement lines of one phase (step d of a pattern).
void write_phase_block(refinement_job& job, int p, int ph, int ntot,
                       const reflection_profile_sums& profiles, phase_results& results) {
  const phase_control_record& phc = job.phase_control[ph];
  write_phase_headers(job, p, ph);
  if (std::abs(job.phase_pattern_control[ph].Irf[p]) == 4) {
    write_integrated_intensity_results(job, p, ph, 1);
    return;
  }
  write_list_headers(job, p, ph);
  phase_sums sums;
  phase_list_state state;
  begin_phase_reflections(job, p, ph, sums);
  reflection_values v;
  for (int r = 1; r <= ntot; ++r) {
    if (!calc_reflection_values(job, p, ph, r, profiles, results, sums, v)) continue;
    write_reflection_records(job, p, ph, v, job.saved_window_low, job.saved_window_high, state);
  }
  end_phase_lists(job, p);
  finish_phase_agreement(job, p, ph, sums, results);
  if (std::abs(phc.Jbt) == 2) {
    job.units.close(phase_reflection_unit);
    if (phc.Jvi == 11) write_integrated_intensity_file(job, sums.handed_over, ph, p);
  }
}

}  // namespace

void write_final_output(refinement_job& job, int phase_slots) {
  run_control_record& rc = job.run_control;
  const int patterns = rc.pattern_count;
  const int nph = std::min(rc.Nph, phase_slots);

  // 1.-2. The control file's tail lines and the background files.
  int iscale = 100, idif = 100;
  for (int p = 1; p <= patterns; ++p) {
    const int ppl = job.pattern_control[p].Ppl;
    if (ppl == 1) {
      iscale = idif = 100;
      std::string line;
      if (next_tail_line(job, line)) read_tail_pair(line, iscale, idif);
    } else if (ppl >= 2 && ppl <= 4) {
      write_background_file(job, p);
    }
  }
  if (rc.Rpa == 2) {
    std::string line;
    if (next_tail_line(job, line)) read_tail_pair(line, job.saved_window_low, job.saved_window_high);
  }
  // 3.-4. The control file written back. Its unit stays open until the job has written every
  // other output (run_job closes it last), so a run that stops on the way leaves it as it was.
  if (rc.Pcr != 0) write_control_file(job, iscale, idif, job.saved_window_low, job.saved_window_high);

  // 5.-6. The observed intensities are shared out of the observed profile as the Bragg
  // R-factors of the last cycle shared them: by the same sums over the same points, taken before
  // the background joins the calculated profile.
  write_correlation_matrix(job);
  std::vector<reflection_profile_sums> profiles(patterns + 1);
  for (int p = 1; p <= patterns; ++p) sum_reflection_profiles(job, p, profiles[p]);
  per_pattern<float> ymax{}, bmin{};
  form_final_profiles(job, ymax, bmin);

  // 7. Pattern by pattern.
  phase_results results;
  for (int p = 1; p <= patterns; ++p) {
    pattern_control_record& pc = job.pattern_control[p];
    int ntot = 0;
    for (int ph = 1; ph <= nph; ++ph) ntot += job.phase_pattern_control[ph].phase_reflection_count[p];

    calc_weight_fractions(job, p, results);
    if (p == 1) {
      for (int ph = 1; ph <= nph; ++ph) {
        const phase_control_record& phc = job.phase_control[ph];
        if (phc.More == 0) continue;
        if (phc.Jvi == 1 || phc.Jvi == 2) write_structure_plot_file(job, ph);
        if (phc.Jdi == 2) check_phase_number(job, ph);
      }
    }
    open_reflection_files(job, p);
    if (std::abs(pc.Fou) == 2) write_ins_file(job, p);
    else if (std::abs(pc.Fou) == 3 || std::abs(pc.Fou) == 4) write_fourier_input(job, p);
    for (int ph = 1; ph <= nph; ++ph) {
      if (job.phase_pattern_control[ph].contribution[p] != 0)
        write_phase_block(job, p, ph, ntot, profiles[p], results);
    }
    if (rc.Rpa > 0) write_bragg_records(job, p, results);
    if (rc.Rpa == 2) end_saved_intensities(job);
    // The pattern's Fourier file and reflection list are complete: closed here, not left open
    // until the next pattern or job takes their units over.
    job.units.close(fourier_file_unit);
    job.units.close(reflection_list_unit);
    if (rc.Dum != 0 && std::abs(pc.Job) >= 2) write_simulated_pattern(job, p);
    if (rc.Cry != 0) return;

    switch (pc.Prf) {
      case 0: break;
      case 4: write_pl_files_listdirected(job, p, ntot, bmin[p], ymax[p]); break;
      case 5: write_pl_files_formatted(job, p, ntot, bmin[p], ymax[p]); break;
      default:
        open_job_file(job, 11, p, 1);
        if (pc.Prf == 1) write_prf_compact(job, p, total_vectors(job), ntot, job.global_parameters[1][p]);
        else if (pc.Prf == 2) write_prf_command_layout(job, p, ntot, rc.Nph, job.points.point_count[p]);
        else if (pc.Prf == 3 || pc.Prf == -3) write_prf_columns(job, p, ntot, total_vectors(job), bmin[p], ymax[p]);
        job.units.close(profile_file_unit);
        break;
    }
    if (rc.refined_count != 0 && std::abs(pc.Job) < 2 && pc.Ana != 0)
      write_refinement_analysis(job, p, rc.Nph, rc.refined_count, ntot, results.intensity_chi2,
                                results.bragg_r, results.rf_factor, results.sum_iobs);
    if (pc.Ipr == 1) {
      write_profile_table(job, p);
    } else if (pc.Ipr > 1) {
      for (int ph = 1; ph <= nph; ++ph)
        if (job.phase_pattern_control[ph].contribution[p] != 0) write_phase_contribution_file(job, p, ph);
    }
    if (pc.Ppl == 1) write_printer_plot(job, p, iscale, idif);
    for (int ph = 1; ph <= nph; ++ph) {
      const int irf = job.phase_pattern_control[ph].Irf[p];
      if (job.phase_control[ph].Isy != 0 && irf <= 0 && irf != -4) write_phase_hkl_file(job, p, ntot, ph);
    }
  }
  // 8.-10.
  close_run_accumulation_file(job);
  write_array_dimensions(job, listing_unit);
}

}  // namespace refine::job
