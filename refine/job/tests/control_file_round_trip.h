// Test support for the control-file writer: a whole control file read into a fresh job, and the
// job records of two jobs compared field by field.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "refine/job/control_file_reader.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

// Joins the file's lines with a newline after each, so a file with lines always gives text ending
// in a newline; it is used to compare whole files and to show a control file in a failure message.
inline std::string text_of(const std::string& path) {
  std::string text;
  for (const std::string& line : file_lines(path)) text += line + "\n";
  return text;
}

// Reads the control file "<code>.pcr" (open on file number 1 for rewriting, as the job driver
// opens it) with its data files; the listing and summary go to files of their own.
inline std::unique_ptr<records::refinement_job> read_whole_control_file(
    const std::string& code, const std::vector<std::string>& data_codes) {
  auto job = fresh_job_with_window();
  job->job_code = code;
  // Data names are kept from index 1, so codes {"p1", "p2"} give data_file_names[1] = "p1" and
  // data_file_names[2] = "p2".
  for (std::size_t p = 0; p < data_codes.size(); ++p) job->data_file_names[p + 1] = data_codes[p];
  job->units.open_or_stop(records::control_file_unit, code + ".pcr", platform::FileStatus::old_file,
                          true);
  job->units.open_or_stop(records::listing_unit, code + ".out", platform::FileStatus::replace);
  job->units.open_or_stop(records::summary_unit, code + ".sum", platform::FileStatus::replace);
  // A FatalStop from the reader becomes a test failure that shows the control file's text. The job
  // is still returned with whatever the reader filled before it stopped, so the caller's
  // comparisons go on.
  try {
    job::read_control_file(*job);
  } catch (const platform::FatalStop& stop) {
    ADD_FAILURE() << code << ".pcr does not read: " << stop.what() << "\n"
                  << text_of(code + ".pcr");
  }
  return job;
}

template <class T>
bool same_bytes(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
// For a zeroed_table, compares size() elements of T by bytes through data(). Overload resolution
// takes this version over the general template because it is more specialized.
template <class T, int N>
bool same_bytes(const records::zeroed_table<T, N>& a, const records::zeroed_table<T, N>& b) {
  return std::memcmp(a.data(), b.data(), sizeof(T) * a.size()) == 0;
}

// Every record that the control file fills, compared between two jobs.
inline void expect_same_control_records(const records::refinement_job& a,
                                        const records::refinement_job& b) {
// Each macro streams the field's own spelling, so a failure names the record that differs. Both
// macros are undefined at the end so they do not leak into files that include this header.
#define SAME_RECORD(field) EXPECT_TRUE(same_bytes(a.field, b.field)) << #field
#define SAME_VALUE(field) EXPECT_EQ(a.field, b.field) << #field
  SAME_RECORD(run_control);
  SAME_RECORD(pattern_control);
  SAME_RECORD(phase_control);
  SAME_RECORD(phase_pattern_control);
  SAME_RECORD(profile_parameters);
  SAME_RECORD(profile_codes);
  SAME_RECORD(profile_parameter_numbers);
  SAME_RECORD(global_parameters);
  SAME_RECORD(global_codes);
  SAME_RECORD(global_parameter_numbers);
  SAME_RECORD(atom_parameters);
  SAME_RECORD(atom_codes);
  SAME_RECORD(atom_parameter_numbers);
  SAME_RECORD(atom_attributes);
  SAME_RECORD(phase_cell);
  SAME_RECORD(phase_axis_vectors);
  SAME_RECORD(propagation_vectors);
  SAME_RECORD(parameter_limits);
  SAME_RECORD(background_points);
  SAME_RECORD(excluded_regions);
  SAME_VALUE(job_title);
  SAME_VALUE(atom_labels);
  SAME_VALUE(atom_types);
  SAME_VALUE(phase_names);
  SAME_VALUE(space_group_symbols);
  SAME_VALUE(further_parameter_names);
  SAME_VALUE(phase_pm_kvectors);
  SAME_VALUE(data_file_names);
  SAME_VALUE(resolution_file_names);
  SAME_VALUE(scattering_factors.scattering_species);
  SAME_VALUE(scattering_factors.delta_f1);
  SAME_VALUE(scattering_factors.delta_f2);
  SAME_VALUE(scattering_factors.table_abscissae);
  SAME_VALUE(scattering_factors.table_values);
  SAME_VALUE(scattering_factors.table_length);
  SAME_VALUE(scattering_factors.entry_kind);
  // Every phase slot from 1 to NPHT is compared, including slots the control file left unused.
  for (int ph = 1; ph <= records::NPHT; ++ph) {
    const records::phase_symmetry& s = a.phase_symmetry[ph];
    const records::phase_symmetry& t = b.phase_symmetry[ph];
    EXPECT_EQ(s.Nsym, t.Nsym) << "phase " << ph;
    EXPECT_EQ(s.operator_rotation_index, t.operator_rotation_index) << "phase " << ph;
    EXPECT_EQ(s.operator_translation, t.operator_translation) << "phase " << ph;
    EXPECT_EQ(s.operator_time_reversal, t.operator_time_reversal) << "phase " << ph;
    EXPECT_EQ(s.magnetic_rotation_index, t.magnetic_rotation_index) << "phase " << ph;
    EXPECT_EQ(s.magnetic_phase, t.magnetic_phase) << "phase " << ph;
    // Operator lines are kept as read, with the blanks of their 80-column field.
    ASSERT_EQ(s.symmetry_operator_texts.size(), t.symmetry_operator_texts.size()) << "phase " << ph;
    for (std::size_t k = 0; k < s.symmetry_operator_texts.size(); ++k)
      EXPECT_EQ(common::trim_right(s.symmetry_operator_texts[k]),
                common::trim_right(t.symmetry_operator_texts[k]))
          << "phase " << ph;
    // The loop runs to a's Dis count, and b is read at the same indexes. A differing count is
    // already reported through the phase_control bytes compared above.
    for (int k = 1; k <= a.phase_control[ph].Dis; ++k) {
      const records::distance_constraint& d = a.distance_constraints[ph][k];
      const records::distance_constraint& e = b.distance_constraints[ph][k];
      EXPECT_EQ(d.first_atom + d.second_atom, e.first_atom + e.second_atom);
      EXPECT_EQ(d.ITnum, e.ITnum);
      EXPECT_EQ(d.translation, e.translation);
      EXPECT_EQ(d.target_distance, e.target_distance);
      EXPECT_EQ(d.standard_error, e.standard_error);
    }
    // Moment constraints follow the same rule, bounded by a's Mom count for the phase.
    for (int k = 1; k <= a.phase_control[ph].Mom; ++k) {
      const records::moment_constraint& m = a.moment_constraints[ph][k];
      const records::moment_constraint& n = b.moment_constraints[ph][k];
      EXPECT_EQ(m.label, n.label);
      EXPECT_EQ(m.target_moment, n.target_moment);
      EXPECT_EQ(m.standard_error, n.standard_error);
    }
  }
#undef SAME_RECORD
#undef SAME_VALUE
}

}  // namespace refine::testing
