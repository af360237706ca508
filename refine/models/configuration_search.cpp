// The configuration search: per phase of integrated intensities, configurations drawn between the
// hard limits and scored by RF2 over the first Num_Ref reflections, the best kept and listed, the
// phase set to the best and scored over all its reflections, and the solution files at the end.
#include "refine/models/configuration_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "refine/models/integrated_intensities.h"
#include "refine/models/integrated_structure_factor.h"
#include "refine/models/solution_files.h"
#include "refine/records/file_lines.h"
#include "refine/records/messages.h"
#include "refine/records/random_numbers.h"

namespace refine::models {

using namespace refine::records;

namespace {

// Profile slots of the phase that are multiplied by the fitted scale at the end of its search, and
// only when Nscalef is set.
constexpr int kScaleSlots[] = {1, 2, 3, 4, 5, 12};
// Eight limit lines to a row, matching the eight fields of the (8I9) and (8F9.4) layouts used with
// them.
constexpr int kLimitLinesPerRow = 8;

// Only Cry == -2 gives the grid title; any other value gives the Monte Carlo one.
const char* search_title(int cry) {
  return cry == -2 ? " **** GRID SEARCH FOR STARTING CONFIGURATION ****"
                   : " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****";
}

void write_banner(refinement_job& job) {
  write_message(job, " ");
  write_message(job, search_title(job.run_control.Cry));
  write_message(job, " ");
}

// The clamp keeps every loop over refined numbers inside the limit tables: a negative count gives
// zero and a count above MSZ gives MSZ.
int refined_count_of(const refinement_job& job) {
  return std::clamp(job.run_control.refined_count, 0, MSZ);
}

// at_limit serves as a "seen in this pass" marker: it must be cleared before each pass, so that
// the first parameter carrying a refined number is set directly and later ones sharing that number
// follow it through last_step.
void clear_done_markers(refinement_job& job) {
  for (int k = 1; k <= refined_count_of(job); ++k) job.parameter_limits.at_limit[k] = 0;
}

// A number outside 1..MSZ counts as unlimited, so the limit tables are never indexed out of range.
bool limited(const refinement_job& job, int k) {
  return k >= 1 && k <= MSZ && job.parameter_limits.has_limit[k] != 0;
}

// Visits the phase's limited parameters in the search's order: the atoms' slots 1 to 32, then the
// profile slots 1 to 150 of the phase in the pattern; f(value, number, multiplier).
template <class F>
void for_each_limited_parameter(refinement_job& job, int pattern, int phase, int atom_offset,
                                int atom_count, F&& f) {
  // Atoms run from atom_offset + 1, and the walk stops at NATS even when atom_count would reach
  // past it.
  for (int a = atom_offset + 1; a <= atom_offset + atom_count && a <= NATS; ++a)
    for (int slot = 1; slot <= NAT_P; ++slot) {
      // A refined number of 0 marks a slot that is not refined, so it is skipped.
      const int k = job.atom_parameter_numbers[a][slot];
      if (k != 0 && limited(job, k)) f(job.atom_parameters[a][slot], k, job.atom_codes[a][slot]);
    }
  for (int slot = 1; slot <= MPAR; ++slot) {
    const int k = job.profile_parameter_numbers[phase][slot][pattern];
    if (k != 0 && limited(job, k))
      f(job.profile_parameters[phase][slot][pattern], k, job.profile_codes[phase][slot][pattern]);
  }
}

// The rows of the limit lines (eight to a row): their parameter numbers and the values of an
// entry, as the listing shows them.
void limit_rows(const refinement_job& job, const search_solution& entry, const char* number_layout,
                const char* value_layout, std::vector<std::string>& numbers,
                std::vector<std::string>& values) {
  const parameter_limits_record& limits = job.parameter_limits;
  const int lines = std::min(job.run_control.Nre, MSZ);
  numbers.clear();
  values.clear();
  for (int first = 1; first <= lines; first += kLimitLinesPerRow) {
    std::vector<int> n;
    std::vector<float> v;
    for (int l = first; l <= std::min(first + kLimitLinesPerRow - 1, lines); ++l) {
      const int k = limits.limit_parameter[l];
      n.push_back(k);
      // A limit line whose parameter number is out of range shows a value of 0 instead of indexing
      // the entry.
      v.push_back(k >= 1 && k <= MSZ ? entry.values[k] : 0.0f);
    }
    numbers.push_back(common::fmt_widened(number_layout, n));
    values.push_back(common::fmt_widened(value_layout, v));
  }
}

// One phase's search: its reflections, observed sum and structure factors.
class phase_search {
 public:
  // Reflection numbers are 1-based while the table arrays are 0-based, hence every r - 1 below.
  phase_search(refinement_job& job, int pattern, int phase, int first, int last)
      : job_(job),
        pattern_(pattern),
        phase_(phase),
        first_(first),
        last_(last),
        metric_(phase_reciprocal_metric(job, phase, pattern)),
        structure_(job, pattern, phase, kind10_magnetic_rule::search) {
    const reflection_table& t = job.reflections[pattern];
    const float threshold = job.phase_pattern_control[phase].RMub[pattern];
    for (int r = last_; r >= first_; --r) {
      const float value = t.integrated_value[r - 1];
      // Only reflections that pass the RMub test and are positive add to the observed sum;
      // evaluate later divides by this sum.
      if (value >= threshold * t.integrated_sigma[r - 1] && value > 0.0f) observed_sum_ += value;
    }
  }

  // first moves down to the bottom of the phase's block, and the observed sum is taken from the
  // job's integrated_sum_f2 rather than summed again.
  void widen_to_all_reflections(int first) {
    first_ = first;
    observed_sum_ = job_.integrated_sum_f2[phase_];
  }

  // RF2 (percent) of the configuration in the job's tables, and the scale it used.
  float evaluate(float& scale) {
    reflection_table& t = job_.reflections[pattern_];
    const auto& slots = job_.profile_parameters[phase_];
    // The atoms are refreshed first, so the structure factors reflect the configuration just drawn
    // or applied.
    structure_.refresh_atoms();
    double calculated = 0.0;
    for (int r = last_; r >= first_; --r) {
      const reflection_code_fields code = unpack_reflection_code(t.reflection_code[r - 1]);
      const std::array<int, 3> hkl{code.h, code.k, code.l};
      const std::array<float, 3> h =
          scattering_vector(job_, phase_, hkl, t.reflection_kvector[r - 1]);
      const float s2 = sin_theta_over_lambda_squared(metric_, h);
      const float f2 = structure_.f2(r, hkl, h, s2);
      // The extinction call rewrites reflection_po_factor for r, so it must come before that
      // factor is read on the next line.
      calc_extinction_correction(job_, pattern_, r, phase_, h, s2);
      const float k = slots[scale_slot_of_code(t.reflection_integrated_data[r - 1])][pattern_];
      calculated += static_cast<double>(t.reflection_po_factor[r - 1]) * k * f2;
    }
    // Without Nscalef the scale stays 1. Example: an observed sum of 200 against a calculated sum
    // of 50 gives a scale of 4.
    scale = 1.0f;
    if (job_.run_control.Nscalef != 0 && calculated != 0.0)
      scale = static_cast<float>(observed_sum_ / calculated);

    const float threshold = job_.phase_pattern_control[phase_].RMub[pattern_];
    double running = 0.0, numerator = 0.0;
    // running gathers the scaled calculated intensities of a cluster until a reflection passes the
    // RMub test; there the cluster is compared with that observation and restarts. Example: 30
    // then 50 ending at an observed 70 adds |70 - 80| = 10.
    for (int r = last_; r >= first_; --r) {
      const float k = slots[scale_slot_of_code(t.reflection_integrated_data[r - 1])][pattern_];
      running +=
          static_cast<double>(scale) * k * t.reflection_po_factor[r - 1] * t.reflection_f2[r - 1];
      const float value = t.integrated_value[r - 1];
      if (value >= threshold * t.integrated_sigma[r - 1]) {
        numerator += std::fabs(value - running);
        running = 0.0;
      }
    }
    // Without an observed intensity there is nothing to disagree with.
    if (observed_sum_ <= 0.0) return 0.0f;
    // Example: a numerator of 10 over an observed sum of 200 gives an RF2 of 5 percent.
    return static_cast<float>(100.0 * numerator / observed_sum_);
  }

 private:
  refinement_job& job_;
  int pattern_, phase_, first_, last_;
  std::array<float, 6> metric_;
  integrated_structure_factor structure_;
  double observed_sum_ = 0.0;
};

// The phase's values that a search may change, kept so that a search that keeps no configuration
// leaves them as they were.
struct phase_values {
  // Element 0 holds atom atom_offset + 1, so take and restore must be given the same offset.
  std::vector<table<float, NAT_P>> atoms;
  table<float, MPAR> profile{};

  void take(const refinement_job& job, int pattern, int phase, int offset, int count) {
    atoms.assign(job.atom_parameters.begin() + offset + 1,
                 job.atom_parameters.begin() + offset + count + 1);
    for (int slot = 1; slot <= MPAR; ++slot)
      profile[slot] = job.profile_parameters[phase][slot][pattern];
  }
  void restore(refinement_job& job, int pattern, int phase, int offset) const {
    std::copy(atoms.begin(), atoms.end(), job.atom_parameters.begin() + offset + 1);
    for (int slot = 1; slot <= MPAR; ++slot)
      job.profile_parameters[phase][slot][pattern] = profile[slot];
  }
};

// summary_first only chooses whether the summary or the listing receives the text first.
void write_to_listing_and_summary(refinement_job& job, const std::string& text,
                                  bool summary_first) {
  if (summary_first) write_summary(job, text);
  write_listing(job, text);
  if (!summary_first) write_summary(job, text);
}

// The kept configurations of the phase after its search.
void list_best_configurations(refinement_job& job, int phase) {
  const run_control_record& rc = job.run_control;
  write_message(job, " ");
  const std::string head = "     => BEST STARTING CONFIGURATIONS FOR PHASE:";
  write_message_value(job, head, phase, 0.0f, 1);
  write_to_listing_and_summary(job, common::fmt_widened("(/,5X,A,I3,/)", head, phase), false);
  std::string range = common::fmt_widened("(A,I6,A)", " -> Configuration parameters (", rc.Num_Ref,
                                          " reflections):");
  // The padding to 80 characters gives the screen, listing and summary the same fixed-width line.
  range.resize(80, ' ');
  write_message(job, range);
  write_to_listing_and_summary(job, common::fmt_widened("(A,/)", range), false);
  std::vector<std::string> numbers, values;
  // Entries that no configuration reached still carry the no_search_solution RF2 and are listed as
  // such.
  for (int s = 1; s <= std::min(rc.Nsolu, NSOL); ++s) {
    const search_solution& entry = job.search_solutions[s];
    write_message(job, "   ");
    write_message(job,
                  common::fmt_widened("(A,I2,A,F8.3,A)", " Sol#:", s, " RF2=", entry.rf2, " :: "));
    write_to_listing_and_summary(
        job, common::fmt_widened("(/,A,I2,A,F8.3,A)", " Sol#:", s, " RF2=", entry.rf2, " :: "),
        true);
    // These layouts carry a 2X indent for the listing and summary; print_configuration lists the
    // same rows on screen without it.
    limit_rows(job, entry, "(2X,8I9)", "(2X,8F9.4)", numbers, values);
    for (std::size_t row = 0; row < numbers.size(); ++row) {
      for (const std::string* line : {&numbers[row], &values[row]}) {
        write_message(job, *line);
        write_listing(job, *line);
        write_summary(job, *line);
      }
    }
  }
}

void search_phase(refinement_job& job, int pattern, int phase, int atom_offset, int s_before,
                  int s_through) {
  run_control_record& rc = job.run_control;
  const phase_control_record& control = job.phase_control[phase];
  // s_before counts the integrated reflections of the earlier phases, so the phase's block starts
  // at IRS - s_before. The search scores the Num_Ref reflections at the top of the block; for
  // example, IRS 500, s_before 40 and Num_Ref 30 give 460 down to 431.
  const int last = IRS - s_before;
  phase_search search(job, pattern, phase, last - rc.Num_Ref + 1, last);
  // A negative Nsolu gives no capacity: no configuration is kept, and the phase is restored at the
  // end.
  const int kept_capacity = std::max(rc.Nsolu, 0);
  // Every kept slot starts at the sentinel RF2, so the first configurations scored enter the list
  // through solution_position.
  for (int i = 1; i <= kept_capacity; ++i) job.search_solutions[i].rf2 = no_search_solution;
  rc.current_cycle = 0;
  int entries = 0;
  // The snapshot is taken before any draw, so restore returns the phase to its incoming values.
  phase_values before;
  before.take(job, pattern, phase, atom_offset, control.Nat);

  // The grid search tests no configuration: its title announces it.
  if (rc.Cry == -2) write_banner(job);
  float scale = 1.0f;
  for (int t = 1; t <= rc.Nconfg; ++t) {
    ++rc.current_cycle;
    draw_random_configuration(job, pattern, phase, atom_offset, control.Nat);
    const float rf2 = search.evaluate(scale);
    const int position = solution_position(job, kept_capacity, rf2);
    if (position == 0) continue;
    // The banner is repeated before every fourth kept configuration, starting with the first.
    if (entries % 4 == 0) write_banner(job);
    ++entries;
    write_message(job, "  ");
    write_message(job, common::fmt_widened("(A,I2,A,F8.3)", " => RF2-Factor for the best", position,
                                           "th solution: ", rf2));
    print_configuration(job, pattern, position, t, phase, atom_offset, control.Nat, rf2);
  }

  // The best configuration; with none kept the phase keeps the values it came with.
  if (entries > 0)
    apply_best_configuration(job, pattern, phase, atom_offset, control.Nat);
  else
    before.restore(job, pattern, phase, atom_offset);
  // IRS - s_through + 1 is the bottom of the phase's block; for example, IRS 500 and s_through 100
  // give 401.
  search.widen_to_all_reflections(IRS - s_through + 1);
  list_best_configurations(job, phase);

  ++rc.current_cycle;
  // This evaluation covers the configuration just applied or restored, over all reflections, and
  // its scale is the one applied below.
  const float rf2 = search.evaluate(scale);
  write_message(job, " ");
  write_message(
      job, common::fmt_widened("(A,F8.3)",
                               " => RF2-Factor for the best solution (all reflections): ", rf2));
  write_message(job, " ");
  if (rc.Nscalef != 0)
    for (int slot : kScaleSlots) job.profile_parameters[phase][slot][pattern] *= scale;
}

}  // namespace

int solution_position(const refinement_job& job, int kept, float rf2) {
  // The test is strict, so a tie goes after the entries already kept; a configuration no better
  // than all of them gets 0.
  for (int i = 1; i <= std::min(kept, NSOL); ++i)
    if (job.search_solutions[i].rf2 > rf2) return i;
  return 0;
}

void draw_random_configuration(refinement_job& job, int pattern, int phase, int atom_offset,
                               int atom_count) {
  parameter_limits_record& limits = job.parameter_limits;
  clear_done_markers(job);
  // Example: limits 0.1 to 0.3 and a draw of 0.5 give 0.2; with an old value of 0.25, last_step is
  // -0.05, and a later parameter of the same number with multiplier -1 moves by +0.05.
  for_each_limited_parameter(
      job, pattern, phase, atom_offset, atom_count, [&](float& value, int k, float multiplier) {
        if (limits.at_limit[k] == 0) {
          const float old = value;
          value = limits.low[k] + draw_random_number() * (limits.high[k] - limits.low[k]);
          limits.at_limit[k] = 1;
          limits.last_step[k] = value - old;
        } else {
          value += multiplier * limits.last_step[k];
        }
      });
}

void apply_best_configuration(refinement_job& job, int pattern, int phase, int atom_offset,
                              int atom_count) {
  parameter_limits_record& limits = job.parameter_limits;
  const search_solution& best = job.search_solutions[1];
  clear_done_markers(job);
  for_each_limited_parameter(job, pattern, phase, atom_offset, atom_count,
                             [&](float& value, int k, float multiplier) {
                               // The first parameter of each number takes the best value and
                               // records its change; the others move by their multiplier times
                               // that change, as in the draw.
                               if (limits.at_limit[k] == 0) {
                                 limits.last_step[k] = best.values[k] - value;
                                 value = best.values[k];
                                 limits.at_limit[k] = 1;
                               } else {
                                 value += multiplier * limits.last_step[k];
                               }
                             });
}

void print_configuration(refinement_job& job, int pattern, int position, int configuration,
                         int phase, int atom_offset, int atom_count, float rf2) {
  const int kept = std::min(job.run_control.Nsolu, NSOL);
  // Positions outside 1..kept, including the 0 that solution_position returns for a dropped
  // configuration, change nothing.
  if (position < 1 || position > kept) return;
  const int n = refined_count_of(job);
  auto& list = job.search_solutions;
  clear_done_markers(job);
  // Entries shift from the end backwards so that none is overwritten before it is copied. Example:
  // kept 5 and position 2 move 4 to 5, then 3 to 4, then 2 to 3; the old entry 5 is lost. Only
  // values 1..n are copied.
  for (int j = kept - 1; j >= position; --j) {
    list[j + 1].rf2 = list[j].rf2;
    std::copy(list[j].values.begin() + 1, list[j].values.begin() + n + 1,
              list[j + 1].values.begin() + 1);
  }
  search_solution& entry = list[position];
  entry.rf2 = rf2;
  parameter_limits_record& limits = job.parameter_limits;
  // Each entry stores the value of the first parameter that carries each refined number, which is
  // the value the limit lines show.
  for_each_limited_parameter(job, pattern, phase, atom_offset, atom_count,
                             [&](float& value, int k, float) {
                               if (limits.at_limit[k] != 0) return;
                               entry.values[k] = value;
                               limits.at_limit[k] = 1;
                             });

  // The first configuration is listed without its number.
  if (configuration != 1)
    write_message_value(job, " -> Parameters of configuration no.: ", configuration, 0.0f, 1);
  std::vector<std::string> numbers, values;
  limit_rows(job, entry, "(8I9)", "(8F9.4)", numbers, values);
  for (std::size_t row = 0; row < numbers.size(); ++row) {
    write_message(job, numbers[row]);
    write_message(job, values[row]);
  }
}

void search_configurations(refinement_job& job, int pattern) {
  run_control_record& rc = job.run_control;
  if (rc.Nsolu > NSOL) {
    write_message_value(job, " Number of solutions to keep (Nsolu):", rc.Nsolu, 0.0f, 1);
    write_message_value(job, " Maximum number of solutions to keep:", NSOL, 0.0f, 1);
    stop_program(job, " Too many solutions to keep ");
  }
  int atom_offset = 0, s_before = 0;
  // atom_offset and s_before advance for every phase, searched or not, so that later phases find
  // their own atoms and reflections.
  for (int phase = 1; phase <= rc.Nph; ++phase) {
    const phase_control_record& control = job.phase_control[phase];
    const int s_through = s_before + control.integrated_reflection_count;
    // The bounded Num_Ref is written back into run_control, so it also carries into the phases
    // that follow.
    if (rc.Num_Ref == 0 || rc.Num_Ref > control.integrated_reflection_count)
      rc.Num_Ref = control.integrated_reflection_count;
    // Only phases refined against integrated intensities (Irf of 4 or -4) are searched.
    if (std::abs(job.phase_pattern_control[phase].Irf[pattern]) == 4)
      search_phase(job, pattern, phase, atom_offset, s_before, s_through);
    atom_offset += control.Nat;
    s_before = s_through;
  }
  // The solution files are written once, after all the phases.
  write_solution_files(job, pattern);
}

void search_starting_configuration(refinement_job& job, int pattern) {
  seed_random_generator();
  search_configurations(job, pattern);
}

}  // namespace refine::models
