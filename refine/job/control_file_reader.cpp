// The global section of the control file: title, pattern layout, main flags, data-file names and
// the per-pattern checks; then the output, instrument and cycle lines, the background points and
// scattering factors, and the hand-over to the reading of the parameters and data.
#include "refine/job/control_file_reader.h"

#include <cmath>
#include <cstdlib>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "refine/crystal/scattering_services.h"
#include "refine/job/control_file_sections.h"
#include "refine/job/find_fmt.h"
#include "refine/job/parameters_reader.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::crystal;

namespace {

// Only leading blanks go, so the '!' and "NPATT" tests below look at the first non-blank
// character.
std::string left_adjusted(std::string_view text) { return std::string(common::trim_left(text)); }

// A file name as typed or read: whole, however long (cut short it would name another file),
// without its trailing blanks.
std::string file_name_text(std::string_view text) { return std::string(common::trim_right(text)); }

// Title line: "FREE" or "COMM" in the first four columns are removed.
void read_title(refinement_job& job) {
  std::string line;
  if (!job.units.read_line(control_file_unit, line))
    stop_program(job, "  Error reading the *.PCR at the first line");
  // Columns beyond title_length are dropped before the markers are tested.
  std::string title = line.substr(0, std::min<std::size_t>(line.size(), title_length));
  // "FREE" is removed and sets no flag. "COMM" also sets comm_flag; the writer always puts "COMM"
  // in front of the title, so a rewritten file reads back with comm_flag 1.
  if (title.starts_with("FREE")) {
    title.erase(0, 4);
  } else if (title.starts_with("COMM")) {
    title.erase(0, 4);
    job.run_control.comm_flag = 1;
  }
  job.job_title = std::string(common::trim_right(title));
}

// Reads values free-format from one line of the control file that the reader read itself.
template <class... T>
void read_free_values(refinement_job& job, std::string_view text, T&&... targets) {
  try {
    // Any field that cannot be read stops the run, citing line_count. The readers here advance
    // that counter by hand after each line they take.
    common::read_free(text, targets...);
  } catch (const common::field_error& e) {
    stop_on_unreadable_line(job, control_file_unit, job.line_reader.line_count, e.reason());
  }
}

// "NPATT" line and weights line of the multi-pattern layout.
void read_pattern_layout(refinement_job& job, const std::string& npatt_line) {
  auto& rc = job.run_control;
  int count = 0;
  // The line is known to start with "NPATT", so skipping five characters leaves only the count.
  // Counts outside 1..NPATT stop the run.
  read_free_values(job, std::string_view(npatt_line).substr(5), count);
  if (count < 1 || count > NPATT) {
    write_message_value(job, " Number of patterns in the NPATT line:", count, 0.0f, 1);
    write_message_value(job, " Maximum number of patterns:", NPATT, 0.0f, 1);
    stop_at_input_line(job);
  }
  rc.pattern_count = count;
  std::string line;
  read_own_line(job, control_file_unit, line);
  ++job.line_reader.line_count;
  std::array<float, NPATT> weights{};
  // The weights line is read as it stands, after its first five characters (the writer's "W_PAT  "
  // label). Exactly `count` floats are taken; a line of five characters or fewer gives an empty
  // field list.
  read_free_values(job, line.size() > 5 ? std::string_view(line).substr(5) : std::string_view(),
                   std::span<float>(weights.data(), static_cast<std::size_t>(count)));
  for (int p = 1; p <= count; ++p) job.pattern_control[p].W_PAT = weights[p - 1];
  open_job_file(job, multi_pattern_option, 0, 0);
}

// Asks for the data file of a single-pattern job started without one.
void ask_data_file_name(refinement_job& job) {
  job.units.write_line(main_window_unit, "  ==> Give the name of data file (yy for yy.dat)  ");
  job.units.write_line(main_window_unit, "                             (yy.uxd, or yy.acq)  ");
  platform::WRITE_SCROLL_LINE(job.main_window,
                         "                       (<cr> =" +
                             std::string(common::trim_right(job.job_code)) + "): ",
                         false);
  std::string answer;
  job.units.read_line(main_window_unit, answer);
  answer = file_name_text(answer);
  // An empty answer falls back to the job code, so "yy" from the prompt means the files of job yy.
  job.data_file_names[1] = answer.empty() ? std::string(common::trim_right(job.job_code)) : answer;
}

// Comment lines before the main flags, then the layout of the patterns.
void read_layout(refinement_job& job) {
  std::string line;
  do {
    read_own_line(job, control_file_unit, line);
    ++job.line_reader.line_count;
    // Each line is cut to line_text_length and left-adjusted before the comment test, so an
    // indented '!' line is skipped too.
    line = left_adjusted(line.substr(0, std::min<std::size_t>(line.size(), line_text_length)));
  } while (line.starts_with('!'));
  if (line.starts_with("NPATT") || line.starts_with("npatt")) {
    read_pattern_layout(job, line);
    return;
  }
  // The line was not a layout line. The counter and the file are stepped back one line so that
  // read_main_flags reads it again from the file.
  --job.line_reader.line_count;
  job.units.backspace(control_file_unit);
  if (common::trimmed_length(job.data_file_names[1]) == 0) ask_data_file_name(job);
}

void normalise_weights(refinement_job& job) {
  const int n = job.run_control.pattern_count;
  float sum = 0;
  for (int p = 1; p <= n; ++p) sum += job.pattern_control[p].W_PAT;
  // An exact zero sum stops the run before the division. For example, weights 2 and 3 sum to 5 and
  // become 0.4 and 0.6; the single-pattern weight 1 set by read_control_file stays 1.
  if (sum == 0.0f) {
    write_message(job, " => The weights of the patterns add up to zero (W_PAT line)");
    stop_at_input_line(job);
  }
  for (int p = 1; p <= n; ++p) job.pattern_control[p].W_PAT = (1.0f / sum) * job.pattern_control[p].W_PAT;
}

void read_main_flags(refinement_job& job) {
  auto& rc = job.run_control;
  // In a single-pattern job one line holds all 17 flags, run-wide and per-pattern mixed. With
  // several patterns a line of five run-wide flags comes first, then one line of 13 flags per
  // pattern, including Asym.
  if (rc.pattern_count == 1) {
    auto& c = job.pattern_control[1];
    read_template_line(job, control_file_unit, "iiiiiiiiiiiiiiiii", c.Job, c.Npr, rc.Nph, c.Nba,
                       c.Nex, c.Nsc, c.Nor, rc.Dum, c.Iwg, c.Ilo, rc.Ias, c.Res, c.Ste, rc.Nre,
                       rc.Cry, c.Uni, c.Cor);
    return;
  }
  read_template_line(job, control_file_unit, "iiiii", rc.Nph, rc.Dum, rc.Ias, rc.Nre, rc.Cry);
  for (int p = 1; p <= rc.pattern_count; ++p) {
    auto& c = job.pattern_control[p];
    read_template_line(job, control_file_unit, "iiiiiiiiiiiii", c.Job, c.Npr, c.Nba, c.Nex, c.Nsc,
                       c.Nor, c.Iwg, c.Ilo, c.Res, c.Ste, c.Uni, c.Cor, c.Asym);
  }
}

// One data-file name per pattern, after any comment lines.
void read_data_file_names(refinement_job& job) {
  for (int p = 1; p <= job.run_control.pattern_count; ++p) {
    std::string line;
    do {
      read_own_line(job, control_file_unit, line);
      ++job.line_reader.line_count;
      line = left_adjusted(line);
    } while (line.starts_with('!'));
    job.data_file_names[p] = file_name_text(line);
  }
}

void load_element_tables(refinement_job& job) {
  init_neutron_scattering_lengths(job);
  init_xray_form_factor_table(job);
  init_xray_ion_table(job);
  init_magnetic_form_factor_table(job);
}

// Integrated intensities: one pattern without profile, background or resolution settings.
void apply_integrated_intensity_settings(refinement_job& job) {
  auto& rc = job.run_control;
  // Cry 0 means a profile refinement and leaves everything as read. Any other Cry value forces one
  // pattern and zeroes the profile, background, excluded-region, resolution and Ste flags of every
  // slot.
  if (rc.Cry == 0) return;
  rc.pattern_count = 1;
  for (int p = 1; p <= NPATT; ++p) {
    auto& c = job.pattern_control[p];
    c.Npr = c.Nba = c.Nex = c.Res = c.Ste = 0;
  }
  rc.Dum = 0;
}

void apply_phase_count_and_dum(refinement_job& job) {
  auto& rc = job.run_control;
  // A negative phase count is the way the file switches Asym on, and only for pattern 1. The
  // writer gives Nph back its sign when pattern 1 has Asym 1.
  if (rc.Nph < 0) {
    rc.Nph = -rc.Nph;
    job.pattern_control[1].Asym = 1;
  }
  // dum3_switch was reset to 0 for every slot before the main flags were read; Dum 3 turns it on
  // for all of them.
  if (rc.Dum == 3)
    for (int p = 1; p <= NPATT; ++p) job.pattern_control[p].dum3_switch = 1.0f;
  if (rc.Nph == 0) rc.Nph = 1;
  if (rc.Nph > NPHT) {
    write_message_value(job, "                   Number of phases:", rc.Nph, 0.0f, 1);
    write_message_value(job, "           Maximum number of phases:", NPHT, 0.0f, 1);
    stop_program(job, " Too many phases ");
  }
}

void read_resolution_file_name(refinement_job& job, int p) {
  std::string line;
  do {
    // A failed read stops here. Comment lines are recognised only by '!' in the first column,
    // because this line is not left-adjusted.
    if (!job.units.read_line(control_file_unit, line))
      stop_program(job, " Error reading the name of resolution file");
    ++job.line_reader.line_count;
  } while (line.starts_with('!'));
  job.resolution_file_names[p] = file_name_text(line);
}

// A count above its capacity: the count, the capacity and the stop.
void check_capacity(refinement_job& job, int count, int capacity, std::string_view count_text,
                    std::string_view capacity_text, std::string_view stop_text) {
  if (count <= capacity) return;
  write_message_value(job, count_text, count, 0.0f, 1);
  write_message_value(job, capacity_text, capacity, 0.0f, 1);
  stop_program(job, stop_text);
}

// Auxiliary files, checks and stored forms of the main flags of pattern p.
void check_pattern_flags(refinement_job& job, int p) {
  auto& c = job.pattern_control[p];
  // Npr 10 is taken as 9. The resolution test below compares with the value as typed, before the
  // increment at the end.
  if (c.Npr == 10) c.Npr = 9;
  if (c.Npr == 8) read_numerical_peak_shapes(job);
  if (c.Cor != 0) read_intensity_corrections(job, p);
  if (c.Res != 0 && c.Npr != 7) {
    write_message_value(job, " Illegal use of resolution function for pattern: ", p, 0.0f, 1);
    show_stop_box(job, " ===>>> Illegal use of resolution function!! ", 0);
    stop_program(job, "        NPROF must be equal to 7!  ");
  }
  if (c.Res != 0) read_resolution_file_name(job, p);
  // The sign of Nba is kept apart and Nba becomes its size. For example, Nba -2 gives nba_sign -1
  // and Nba 2, so no_point_list is 1 and no background point list follows for the pattern. Nba 1
  // with a positive sign does the same.
  c.nba_sign = c.Nba < 0 ? -1 : 1;
  c.Nba = std::abs(c.Nba);
  job.no_point_list[p] = (c.Nba == 1 && c.nba_sign == 1) ||
                                 ((c.Nba == 2 || c.Nba == 3) && c.nba_sign == -1)
                             ? 1
                             : 0;
  check_capacity(job, c.Nba, IBACP, "         Number of backg. points/pattern:",
                 " Maximum Number of backg. points/pattern:", " Too many background points ");
  check_capacity(job, c.Nex, IEXCL, "          Number of excl. regions/pattern: ",
                 "  Maximum number of excl. regions/pattern: ", " Too many excluded regions ");
  // A negative Nsc selects a different entry layout, so only its size is checked against N_SPE.
  check_capacity(job, std::abs(c.Nsc), N_SPE, "      Number of scattering factors/pattern:",
                 "  Maximum number of scattering factors/pattern:",
                 " Too many scattering factor entries ");
  // The stored Npr is one more than the value in the file; for example, 7 is stored as 8. The
  // writer subtracts 1 again.
  c.Npr += 1;
  write_pattern_run_conditions(job, p);
}

void check_search_parameters(refinement_job& job) {
  const auto& rc = job.run_control;
  if (rc.Cry != 2) return;
  write_listing_and_summary(
      job, common::fmt_widened("(A,I3,A)", " => Montecarlo search for a number of ", rc.Nre,
                               " parameters"));
  // The listing line is written first, so a count of 0 is shown before the stop.
  if (rc.Nre == 0) stop_program(job, "Montecarlo search for 0 parameters???");
}

}  // namespace

void read_control_file(refinement_job& job) {
  auto& rc = job.run_control;
  write_message(job, " => Reading control file *.PCR ...");
  // Single-pattern defaults; read_layout replaces them when an NPATT line is present.
  job.pattern_control[1].W_PAT = 1.0f;
  rc.pattern_count = 1;
  job.line_reader.line_count = 1;
  read_title(job);
  read_layout(job);
  // This reset must precede apply_phase_count_and_dum, which may set the switches back to 1.
  for (int p = 1; p <= NPATT; ++p) job.pattern_control[p].dum3_switch = 0.0f;
  rc.convergence_test = 1;
  // The weights are scaled to sum 1 before anything else uses them.
  normalise_weights(job);
  read_main_flags(job);
  if (rc.pattern_count > 1) read_data_file_names(job);
  for (int p = 1; p <= rc.pattern_count; ++p) write_data_file_line(job, p);
  // species_count is taken for every slot from the Nsc values as read, before integrated-intensity
  // settings can change the pattern layout.
  for (int p = 1; p <= NPATT; ++p) job.species_count[p] = std::abs(job.pattern_control[p].Nsc);
  load_element_tables(job);
  apply_integrated_intensity_settings(job);
  apply_phase_count_and_dum(job);
  write_summary(job, common::fmt_widened("(A,A70)", " => Title:", job.job_title));
  // Each pattern's flags are checked and converted to their stored forms (Nba as a size, Npr plus
  // 1) before the instrument and background lines, whose layout depends on them, are read.
  for (int p = 1; p <= rc.pattern_count; ++p) check_pattern_flags(job, p);
  check_search_parameters(job);
  read_output_and_instrument_lines(job);
  read_background_and_excluded_regions(job);
  read_scattering_factor_entries(job);
  read_parameters_and_data(job);
}

}  // namespace refine::job
