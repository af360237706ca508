// The run accumulation file (".rpa", unit 2): the keyword records that a job appends to it, each
// written here in its one layout. Nothing is written unless the job keeps the file (Rpa > 0).
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "refine/records/job_records.h"

namespace refine::records {

inline constexpr int run_accumulation_unit = 2;

// True when the job keeps a run accumulation file: Rpa > 0, the only case in which the control
// file reader opens it (a negative Rpa counts as 0). Every writer below tests it.
bool keeps_run_accumulation(const refinement_job& job);

// Header of the job (Rpa = 1): title, files, date and the control flags of every pattern.
void write_run_accumulation_header(refinement_job& job);

// The "DATT " records of the data files come from their readers (common/formats/data_reading.h),
// which write them while they read; the job copies them to the file in reading order.

// Cycle records (the calls of the last cycle and of the final pass).
// "PHAS", "SPGR", "NATM", "COND" of a phase with its thermal-kind flag.
void write_phase_records(refinement_job& job, int phase, int thermal_kind);
// "ATOM " with x, y, z, Biso, Occ, In, Fin of an atom, and "SIGM     " with five sigmas.
void write_atom_records(refinement_job& job, int atom, std::span<const float> sigmas);
// A moment record ("SPHR ", "SPHI ", "MOMR ", "MOMI ") of an atom and its "SIGM     " companion.
void write_moment_records(refinement_job& job, std::string_view keyword, std::string_view label,
                          std::span<const float> values, std::span<const float> sigmas);
// "CELL ", "SIGM " and "NNVK " of a phase in a pattern.
void write_cell_records(refinement_job& job, std::span<const float> cell,
                        std::span<const float> sigmas, int nvk);
// "VECK" with the vector number and components, "SIGM " with their sigmas.
void write_vector_records(refinement_job& job, int vector, std::span<const float> components,
                          std::span<const float> sigmas);
// The profile group "SCAL " .. "SIZE " from 19 (value, sigma) pairs, or "SCAL " .. "XYPA " from
// the 14 pairs of a phase with generalized strain or size.
void write_profile_records(refinement_job& job, std::span<const float> pairs);
// "GSTR " with five generalized strain values and "SIGM " with their sigmas.
void write_strain_records(refinement_job& job, std::span<const float> values,
                          std::span<const float> sigmas);
// A further parameter: its 4-character name, value and sigma.
void write_further_parameter_record(refinement_job& job, std::string_view name, float value,
                                    float sigma);
// "ZERO ", "LAMB " or "MICR " with (value, sigma) pairs.
void write_global_record(refinement_job& job, std::string_view keyword,
                         std::span<const float> pairs);
// A background record ("BACK ", "BACQ ", "BACD ", "BACT ") and its "SIGM ".
void write_background_records(refinement_job& job, std::string_view keyword,
                              std::span<const float> values, std::span<const float> sigmas);

// The reliability factors of one point set of a pattern.
struct reliability_record_values {
  float rp = 0, rwp = 0, rexp = 0, chi2 = 0;          // not corrected for background
  float rp_c = 0, rwp_c = 0, rexp_c = 0, chi2_c = 0;  // conventional (background corrected)
  int n_minus_p = 0;
  float deviance = 0, deviance_scaled = 0, dw = 0, dw_expected = 0;
};
// "RFAR ", "RFAC ", "DEVA " (all points) or "RFBR ", "RFBC ", "DEVB " (Bragg points).
void write_reliability_records(refinement_job& job, bool bragg_points,
                               const reliability_record_values& v);

// End-of-run records.
// "BRAG" of a phase in a pattern.
void write_bragg_record(refinement_job& job, int phase, float r_bragg, float r_f, float volume,
                        float weight_fraction, float atz, float brindley);
// "EXRP ", "REFL ", "REFP ", "SOLV " of the analysis of a pattern.
struct analysis_record_values {
  double expected_rp = 0, rp_ratio = 0;
  int independent_reflections = 0;
  std::array<double, 3> effective_reflections{};  // p = 1, 1/2, 1/4
  int global_parameters = 0, profile_parameters = 0, intensity_parameters = 0;
  std::array<double, 3> solidity{};  // pessimistic, eclectic, optimistic
};
void write_analysis_records(refinement_job& job, const analysis_record_values& v);
// "SCOR " of a pattern, and "SCOR" of a phase with its values for p = 1, 1/2, 1/4.
void write_pattern_scor_record(refinement_job& job, float scor);
void write_phase_scor_record(refinement_job& job, int phase, std::span<const double, 3> scor);
// The closing line of the job's block; then unit 2 is closed.
void close_run_accumulation_file(refinement_job& job);

}  // namespace refine::records
