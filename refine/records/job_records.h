// The job records of the refinement program and the one object that holds them with the program's
// file units, main window, run clock and main-routine state; every routine takes it by reference.
//
// Indexing: every table is indexed from 1 as the records are numbered (pattern 1..NPATT, phase
// 1..NPHT, slot 1..MPAR, atom 1..NATS ...). Tables are sized capacity + 1 and entry 0 is unused.
// A table per phase and pattern is indexed phase first, then pattern: table[phase][pattern].
// Point tables are per pattern, pattern first: point_x[pattern][i].
// Texts are std::string without trailing blanks; their fixed lengths are the *_length constants.
// Reals are single precision as the records store them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/formats/intensity_data.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "platform/units.h"
#include "refine/records/capacities.h"
#include "refine/records/cycle_work.h"
#include "refine/records/cycle_routine_table.h"
#include "refine/records/form_factor_objects.h"
#include "refine/records/lazy_table.h"
#include "refine/records/matrix_types.h"
#include "refine/records/overlap_store.h"
#include "refine/records/plot_records.h"
#include "refine/records/profile_records.h"
#include "refine/records/reflection_table.h"
#include "refine/records/resolution_records.h"
#include "refine/records/rigid_body_records.h"
#include "refine/records/symmetry_records.h"
#include "refine/records/zeroed_column.h"

namespace refine::records {

// Lengths of the fixed text fields.
inline constexpr int code_length = 255;          // job_code, data_file_names, file names
inline constexpr int title_length = 70;          // job_title, phase_names, date_time_text
inline constexpr int symbol_length = 20;         // space_group_symbols
inline constexpr int operator_text_length = 80;  // phase_symmetry: symmetry_operator_texts
inline constexpr int label_length = 4;           // atom_labels, atom_types, species
inline constexpr int window_line_length = 132;   // one line of the main window

// File numbers fixed outside the job-file table.
inline constexpr int control_file_unit = 1;
inline constexpr int listing_unit = 7;
inline constexpr int summary_unit = 8;
inline constexpr int main_window_unit = 6;
inline constexpr int stop_box_unit = 27;
inline constexpr int folder_file_unit = 33;
inline constexpr int cyclic_log_unit = 34;

// Further parameter i of a phase occupies profile slot further_parameter_offset + i.
inline constexpr int default_further_parameter_offset = 59;
inline constexpr int max_further_parameters = MPAR - default_further_parameter_offset;

template <class T, int N>
using table = std::array<T, N + 1>;  // indices 1..N
template <class T>
using per_pattern = table<T, NPATT>;
template <class T>
using per_phase = table<T, NPHT>;
template <class T>
using per_phase_pattern = per_phase<per_pattern<T>>;

// Job-wide scalars.
struct run_control_record {
  float Eps = 0.2f;
  int Nre = 0;
  int form_factor_fit_count = 0;
  int shape_count = 0;
  int shape_point_count = 0;
  int species_lookup_flag = 0;
  int convergence_test = 0;
  int comm_flag = 1;
  int current_cycle = 0;
  int Nscalef = 0;
  int Num_Ref = 0;
  int Nsolu = 0;
  int Nconfg = 0;
  int further_parameter_offset = default_further_parameter_offset;
  int integrated_observations = 0;
  int Cry = 0;
  int Sho = 0;
  int Ias = 0;
  int Dum = 0;
  int Sym = 0;
  int Rpa = 0;
  int refined_count = 0;
  int NCY = 1;
  int Syo = 1;
  int Pcr = 1;
  int Mat = 0;
  int Nph = 1;
  // Kept from job to job (init_control_variables leaves them alone).
  int pattern_count = 1;
  int cyclic_mode = 0;
  int message_file_number = main_window_unit;
  int alternative_hkl_input = 0;
  // Relaxation factors of the shifts.
  float R_at = 1.0f, R_an = 1.0f, R_pr = 1.0f, R_gl = 1.0f;
};

// Per-pattern control values; pairs are indexed 1 (first wavelength) and 2 (second).
struct pattern_control_record {
  float lambda1 = 0, Lambda2 = 0;
  std::array<float, 3> current_w{};
  std::array<float, 3> current_v{};
  std::array<float, 3> current_u{};
  std::array<float, 3> wavelength_ratios{};
  float Dtt2 = 0;
  float Dtt1 = 0;
  float detector_angle = 0;
  float Cnorm = 1.0f;
  float Sent0 = 0;
  float PSD = 0;
  float dum3_switch = 0;
  float current_y = 0;
  float current_x = 0;
  float Wdt = 0;
  float Bkpos = 0;
  float AsyLim = 0;
  float Rpolarz = 0;
  float Cthm = 0;
  float muR = 0;
  float Thmax = 0;
  float Step = 0;
  float Thmin = 0;
  float fourier_window = 0;
  float Tsample = 293.0f;
  float W_PAT = 1.0f;
  float Numor = 0;
  int Ins = 0;
  int Nex = 0;
  int Nba = 0;
  int constant_step = 0;
  int Cor = 0;
  int Uni = 0;
  int MORE = 0;
  int Asym = 0;
  int Ana = 0;
  int Iabscor = 2;
  int Ste = 0;
  int Res = 0;
  int nba_sign = 0;
  int Ilo = 0;
  int Iwg = 0;
  int Nor = 0;
  int Prf = 1;
  int Npr = 6;  // the control file's profile function plus 1
  int Job = 0;
  int Nsc = 0;
  int uvw2_flag = 0;
  int Fou = 0;
  int Hkl = 0;
  int Ls3 = 0;
  int Ls2 = 0;
  int Ls1 = 0;
  int Ioc = 1;
  int Ppl = 0;
  int Ipr = 0;
};

// The 34 integers of a phase.
struct phase_control_record {
  std::array<int, 3> restraint_work{};   // [1], [2]: restraint routines
  int Nvk = 0;                           // number of propagation vectors, kept positive
  std::array<int, 5> parameter_work{};   // [1]..[4]; [4] is used by the species lookup
  int symmetry_operator_count = 0;       // set by the symmetry set-up, used by the writer
  int magnetic_symmetry = 0;
  int parameter_read_count = 0;
  int Ter = 0;
  int Mom_more = 0;
  int Sol = 0;
  int Hel = 0;
  int Jdi = 0;
  int Jvi = 0;
  int More = 0;
  int ModA = 0;
  int ModS = 0;
  int Size_Model = 0;
  int Strain_Model = 0;
  int Furth = 0;
  int Str = 0;
  int atom_extras_kind = 0;              // extra atom lines: set by the refinement-code check
  int Isy = 0;
  int MagMat = 0;
  int symmetry_factor = 0;
  int Laue = 0;
  int Cen = 0;
  int Nsym = 0;
  int Jbt = 0;
  int Mom = 0;
  int Dis = 0;
  int Nat = 0;
  int integrated_observed_count = 0;     // integrated intensities above the sigma threshold
  int integrated_reflection_count = 0;   // records of the integrated-intensity file stored
  int integrated_data_kind = 0;          // 0, 1 single crystal; 2 (and above) powder clusters
};

// Values per phase and per phase and pattern of one phase.
struct phase_pattern_control_record {
  float profile_work = 0;
  per_pattern<float> profile_work_a{};
  per_pattern<float> profile_work_b{};
  per_pattern<float> Brind{};
  std::array<float, 5> integrated_work{};                  // [1]..[4]
  std::array<std::array<float, 4>, 4> integrated_vectors{};  // three tables of three values
  std::array<float, 3> integrated_extra{};                 // [1], [2]
  float ATZ = 0;
  per_pattern<float> R_Bragg{};
  per_pattern<int> Irf{};
  per_pattern<int> phase_reflection_count{};
  per_pattern<int> Npr{};                                  // the control file's value plus 1
  per_pattern<std::array<float, 5>> Pr{};                  // [1]..[3] are Pr1, Pr2, Pr3
  per_pattern<float> RMuc{};
  per_pattern<float> RMub{};
  per_pattern<float> RMua{};
  per_pattern<int> contribution{};
  per_pattern<int> Jtyp{};
  std::array<per_pattern<float>, 8> profile_tables{};      // [1]..[7]
};

// A refinable value table: values, codeword multipliers and refined-parameter numbers.
template <class Shape, class IntShape>
struct coded_table {
  Shape values{};
  Shape codes{};
  IntShape numbers{};
};

// Indexed [phase][slot][pattern].
using profile_table_f = zeroed_table<table<per_pattern<float>, MPAR>, NPHT>;
using profile_table_i = zeroed_table<table<per_pattern<int>, MPAR>, NPHT>;
// Indexed [slot][pattern].
using global_table_f = table<per_pattern<float>, NGL>;
using global_table_i = table<per_pattern<int>, NGL>;
// Indexed [atom][parameter].
using atom_table_f = zeroed_table<table<float, NAT_P>, NATS>;
using atom_table_i = zeroed_table<table<int, NAT_P>, NATS>;

// Entries of atom_attributes[atom]: the extra-line selector N_t (N_type of a crystal + magnetic
// record), the first and last symmetry operator used for the atom (0: all), and of magnetic
// records Mag and Vek.
inline constexpr int attribute_N_t = 1;
inline constexpr int attribute_In = 2;
inline constexpr int attribute_Fin = 3;
inline constexpr int attribute_Mag = 4;
inline constexpr int attribute_Vek = 5;

struct propagation_vector_record {
  table<std::array<int, 4>, NEQV> numbers{};     // [vector][component 1..3]
  table<std::array<float, 4>, NEQV> codes{};
  table<std::array<float, 4>, NEQV> components{};
  table<int, NEQV> kvector_pm_equivalent{};
};

struct parameter_limits_record {
  table<float, MSZ> high{};
  table<float, MSZ> low{};
  table<float, MSZ> last_step{};
  table<int, MSZ> at_limit{};
  table<int, MSZ> reached_list{};
  table<int, MSZ> has_limit{};
  table<int, MSZ> limit_parameter{};
};

struct background_points_record {
  table<float, IBACP> position{};
  table<float, IBACP> intensity{};
};

struct excluded_regions_record {
  table<float, IEXCL> low{};
  table<float, IEXCL> high{};
};

// Additional scattering factors, per species and pattern: [species][pattern].
struct scattering_factor_record {
  table<per_pattern<std::string>, N_SPE> scattering_species{};
  table<per_pattern<float>, N_SPE> delta_f2{};
  table<per_pattern<float>, N_SPE> delta_f1{};
  zeroed_table<per_pattern<table<float, N_FORM>>, N_SPE> table_abscissae;
  zeroed_table<per_pattern<table<float, N_FORM>>, N_SPE> table_values;
  table<per_pattern<int>, N_SPE> table_length{};
  table<per_pattern<int>, N_SPE> entry_kind{};
  // Work tables of the form-factor fit.
  table<float, N_FORM> fit_x{};
  table<float, N_FORM> fit_y{};
  per_pattern<table<float, N_FORM>> fit_pattern_x{};
  per_pattern<table<float, N_FORM>> fit_pattern_y{};
};

// Numerical peak shapes: [point][shape].
struct numerical_profile_record {
  table<table<float, INPR>, NPR> shape_companions{};
  table<table<float, INPR>, NPR> shape_values{};
  table<float, NPR> shape_abscissae{};
  table<float, INPR> shape_keys{};
};

// Intensity corrections of one pattern.
struct intensity_correction_record {
  table<float, NPRC> correction_values{};
  table<float, NPRC> correction_abscissae{};
  int spectrum_type = 1;
  int correction_kind = 1;
  int correction_count = 0;
  intensity_correction_record() {
    correction_values.fill(1.0f);
    correction_abscissae.fill(1.0f);
  }
};

// The metric of a phase's cell: per phase the direct metric tensor G, the Cartesian matrix M,
// the transpose of its inverse and its inverse (all of the last contributing pattern); per
// pattern three values: [1] the cell volume in cubic angstroms, [2] the estimate of its
// variance, [3] the variance of the scale factor.
struct phase_metric_record {
  matrix3 metric_tensor{};
  matrix3 cartesian_matrix{};
  matrix3 inverse_cartesian_transposed{};
  matrix3 inverse_cartesian{};
  per_pattern<std::array<float, 4>> cell_values{};
};

// The three direction vectors of a phase's models, elements [1]..[3] as read and [4] their
// squared length as reciprocal-lattice directions.
inline constexpr int shift_axis_vector = 1;     // ModS 1 or -1
inline constexpr int size_axis_vector = 2;      // platelet or needle, Size-Model 1 or -1
inline constexpr int strain_axis_vector = 3;    // microstrain axis, Strain-Model 7
using axis_vectors = std::array<std::array<float, 5>, 4>;  // [vector 1..3][element 1..4]

struct distance_constraint {
  std::string first_atom, second_atom;
  int ITnum = 0;
  std::array<float, 4> translation{};  // [1]..[3]
  float target_distance = 0;
  float standard_error = 0;
  float computed_distance = 0;
};

struct moment_constraint {
  std::string label;  // two characters
  float target_moment = 0;
  float standard_error = 0;
};

// Per phase: what the soft restraints left after the last cycle.
struct restraint_sums_record {
  int distance_count = 0;          // applied distance restraints
  float distance_mean_square = 0;  // sum w (Dobs - Dcalc)^2 / N
  float distance_rms = 0;          // sqrt(sum (Dobs - Dcalc)^2 / N)
  int moment_count = 0;
  float moment_q = 0;
  float moment_r = 0;
};

// The X-ray line of a powder integrated-intensity file: cos^2(2theta) of the monochromator and
// the polarisation constant.
struct integrated_xray_constants {
  float monochromator_cos2 = 0;
  float polarisation = 0;
};

// One kept configuration of the search: its RF2 and the values of the limited parameters by
// refined-parameter number. An entry that holds no configuration has the RF2 no_search_solution.
inline constexpr float no_search_solution = 9.9999E24f;
struct search_solution {
  float rf2 = no_search_solution;
  table<float, MSZ> values{};
};

// Observed and calculated points of every pattern, pattern first: point_x[p][i]. point_x holds
// IDSZ + 1 abscissae (one extrapolated after the last point).
struct point_tables {
  per_pattern<zeroed_column<float>> point_x;
  per_pattern<zeroed_column<float>> point_yobs;
  per_pattern<zeroed_column<float>> point_variance;
  per_pattern<zeroed_column<float>> point_ycalc;
  per_pattern<zeroed_column<float>> point_background;
  per_pattern<zeroed_column<int>> point_counters;  // counts; after the cycles the ranges
  // First and last reflection reaching the point: {0, 0} none, {0, 1} an excluded point.
  per_pattern<zeroed_column<std::array<int, 2>>> point_reflection_range;
  per_pattern<int> point_count{};
  point_tables();
  void clear();
};


// The free-format line reader's state, shared by the line reader and its callers. line_count
// numbers the line last read from the file being read: a caller adds 1 before each line it reads
// and the reader adds 1 for every comment or blank line it skips.
struct line_reader_state {
  int line_count = 0;
  int line_error = 0;         // result code of the last read; 0 when the line fitted
  int line_column = 0;        // column up to which the line was scanned
  std::string line_template;  // 80 characters, upper-cased by every read
  std::string line_layout;    // 132 characters: the layout built for the line
  std::string current_line;   // 132 characters: the line read
};

// The run clock (one per program).
struct run_clock_record {
  int clock_start = 0;  // hundredths of a second since midnight
  int clock_rate = 100;
  platform::DateTime clock_start_date;
  std::string date_time_text;  // 70 characters
  float elapsed_seconds = 0;
  float elapsed_minutes = 0;
};

// The job-file table's memory between opens.
struct job_file_state {
  int file_suffix_mode = 0;
  std::string job_file_name;
  int job_file_number = 0;
  // What the recovery of files replaced together did, said in the window before the listing was
  // open, for the listing.
  std::vector<std::string> recoveries_to_list;
  // The records of sets left as they stand that the job has named already: each is named once,
  // though every open of its files finds it again.
  std::vector<std::string> records_named;
};

// The experimental conditions of the last UXD data file, listed after each one; a value that a
// file does not give keeps the one an earlier file of the run left.
using uxd_conditions_record = formats::uxd_conditions;

// The main routine's own state; none of it belongs to a job.
struct main_routine_state {
  std::string command_line;
  int command_line_length = 0;
  std::string working_folder;
  int folder_file_open = 0;
  char continue_answer = 's';
  int job_code_length = 0;
};

// The agreement sums and counts of every pattern's last calculation, and the cycle's global
// chi2 (the least-squares store's companion). Per-pattern fields are indexed by pattern; each
// all-point sum has a twin over the points that a reflection reaches (suffix _bragg).
struct pattern_statistics_record {
  per_pattern<int> points_used{};
  per_pattern<int> points_with_bragg{};
  per_pattern<int> current_first_reflection{};  // range of the point being computed
  per_pattern<int> current_last_reflection{};
  per_pattern<float> sum_yobs{}, sum_yobs_bragg{};
  per_pattern<float> sum_w_yobs_sq{}, sum_w_yobs_sq_bragg{};
  per_pattern<float> sum_ycal{}, sum_ycal_bragg{};
  per_pattern<float> sum_ynet{}, sum_ynet_bragg{};
  per_pattern<float> sum_w_ynet_sq{}, sum_w_ynet_sq_bragg{};
  per_pattern<float> sum_ydif{}, sum_ydif_bragg{};
  per_pattern<float> weighted_residual_sum{}, weighted_residual_sum_bragg{};
  per_pattern<float> rp{}, rp_bragg{};
  per_pattern<float> rwp{}, rwp_bragg{};
  per_pattern<float> rp_conventional{}, rp_conventional_bragg{};
  per_pattern<float> rwp_conventional{}, rwp_conventional_bragg{};
  per_pattern<float> dw_stat{}, dw_stat_bragg{};
  per_pattern<float> deviance{}, deviance_bragg{};
  per_pattern<float> deviance_term{}, deviance_term_bragg{};
  per_pattern<float> scor{};
  // Derived from the sums by calc_expected_r_factors (P the number of refined parameters).
  per_pattern<float> n_minus_p{}, n_minus_p_bragg{};                  // N - P
  per_pattern<float> rexp{}, rexp_bragg{};                            // expected R-factor
  per_pattern<float> chi2{}, chi2_bragg{};                            // (Rwp / Rexp)^2
  per_pattern<float> deviance_scaled{}, deviance_scaled_bragg{};      // Dev*
  per_pattern<float> dw_expected{}, dw_expected_bragg{};              // expected Durbin-Watson
  per_pattern<float> gof{}, gof_bragg{};                              // N-sigma of the GoF
  double condition_estimate = 0;       // of the last inversion (may pass the float range)
  float global_chi2 = 0;               // chi2 of the cycle
  float global_weighted_residual = 0;  // sum over the patterns of W_PAT x weighted residual
};

// Every record reset by init_control_variables.
struct job_control_records {
  run_control_record run_control;
  per_pattern<pattern_control_record> pattern_control{};
  per_phase<phase_control_record> phase_control{};
  per_phase<phase_pattern_control_record> phase_pattern_control{};
  profile_table_f profile_parameters{};
  profile_table_f profile_codes{};
  profile_table_i profile_parameter_numbers{};
  global_table_f global_parameters{};
  global_table_f global_codes{};
  global_table_i global_parameter_numbers{};
  atom_table_f atom_parameters{};
  atom_table_f atom_codes{};
  atom_table_i atom_parameter_numbers{};
  zeroed_table<std::array<int, 6>, NATS> atom_attributes;  // [atom][1..3] then [atom][4..5]
  table<std::string, NATS> atom_labels{};
  table<std::string, NATS> atom_types{};
  per_phase_pattern<std::array<float, 7>> phase_cell{};  // [phase][pattern][1..6]
  per_phase<phase_metric_record> phase_metric_tensors{};
  per_phase<axis_vectors> phase_axis_vectors{};
  zeroed_table<propagation_vector_record, NPHT> propagation_vectors;
  per_phase<records::phase_symmetry> phase_symmetry{};  // operators from the symbol or read
  parameter_limits_record parameter_limits{};
  per_pattern<background_points_record> background_points{};
  per_pattern<excluded_regions_record> excluded_regions{};
  scattering_factor_record scattering_factors{};
  numerical_profile_record numerical_profile{};
  per_pattern<intensity_correction_record> intensity_corrections{};
  per_phase<lazy_table<distance_constraint, NCONST>> distance_constraints{};
  per_phase<lazy_table<moment_constraint, NCONST>> moment_constraints{};
  int restraints_present = 0;
  // Per pattern, set by read_control_file for read_parameters_and_data: 1 when the background
  // kind has no list of points in the control file; the number of scattering-factor entries.
  per_pattern<int> no_point_list{};
  per_pattern<int> species_count{};
  // The least-squares store: the normal matrix (MSZ x MSZ by columns, element (i, j) at
  // normal_index(i, j); after a cycle's solution the covariance matrix), the right-hand side
  // (then the shifts) and the derivatives of the value being computed, by parameter number.
  zeroed_column<double> normal_matrix = make_zeroed_column<double>(
      MSZ * MSZ, std::make_shared<zeroed_block>(sizeof(double) * MSZ * MSZ));
  table<double, MSZ> normal_vector{};
  table<float, MSZ> derivative_vector{};
  pattern_statistics_record pattern_statistics;
  per_phase<restraint_sums_record> restraint_sums{};
  per_phase<std::array<float, 3>> cycle_phase_sums{};  // [phase][1..2], cleared every cycle
  // Per phase of the conical kind: the cone axis on the cell vectors, then its derivatives by
  // the axis angles Phi and Theta; renewed at the phase's first reflection of every cycle.
  per_phase<std::array<std::array<float, 3>, 3>> cone_axis{};
  per_phase<float> intensity_chi2{};  // chi2 of a phase's integrated intensities
  // Per phase: the sums of the observed integrated intensities above the sigma threshold (F,
  // F^2 and the weighted F^2 terms), for the agreement factors.
  per_phase<float> integrated_sum_f{};
  per_phase<float> integrated_sum_f2{};
  per_phase<float> integrated_sum_f2w{};
  std::string job_title;
  per_phase<std::string> phase_names{};
  // The instrumental resolution of every pattern whose Res is not 0, read at the job's start.
  records::instrumental_resolution resolution;
  per_phase<std::string> space_group_symbols{};
  per_phase<lazy_table<std::string, max_further_parameters>> further_parameter_names{};
  per_phase<std::string> phase_pm_kvectors{};
  // The reflections of every pattern (the blocks of all its phases), and per phase the number of
  // integrated-intensity observations and the wavelength of their file.
  per_pattern<reflection_table> reflections{};
  // Per atom and pattern the species slots of the structure factors: [atom][pattern][0] the
  // nuclear or X-ray slot (negative: a scattering object), [1] the magnetic slot.
  zeroed_table<per_pattern<std::array<int, 2>>, NATS> atom_pattern_scattering;
  // Working records of the profile calculation: the overlap store (slots 1..NOV), the peak
  // being evaluated, and the shape values of every phase and pattern.
  std::vector<overlap_slot> overlap_store = std::vector<overlap_slot>(NOV + 1);
  records::peak_work peak_work{};
  per_phase_pattern<shape_values> phase_shape_values{};
  per_phase<float> integrated_wavelength{};
  // The X-ray constants of the last integrated-intensity file read.
  integrated_xray_constants integrated_xray{};
  // The configuration search's kept configurations, best first.
  lazy_table<search_solution, NSOL> search_solutions;
  // The space group being processed: the last phase's after its header and profile blocks.
  records::symmetry_work symmetry_work;
  space_group_parse symmetry_parse;
  // The rigid-body and TLS groups of the phases of kind 4, rebuilt once per cycle.
  rigid_body_groups_record rigid_body_groups;
  // Per phase the oriented scattering objects that stand in place of atoms, set up per cycle.
  per_phase<records::form_factor_objects> form_factor_objects{};
};

// Position in the normal matrix (MSZ x MSZ, stored by columns) of element (i, j), both counted
// from 1 like the refined-parameter numbers.
inline int normal_index(int i, int j) { return (j - 1) * MSZ + (i - 1); }

// One refinement program run: the job records (by their own names: job.run_control,
// job.pattern_control[p] ...) and everything kept between jobs. Build it on the heap (it is
// large): auto job = std::make_unique<refinement_job>().
struct refinement_job : job_control_records {
  point_tables points;

  // Kept from job to job.
  // Jobs begun on these records: the first finds them as built, at their defaults, and each
  // later one puts them back first (run_job).
  int jobs_begun = 0;
  std::string job_code;
  per_pattern<std::string> data_file_names{};
  per_pattern<std::string> resolution_file_names{};
  int data_set_number = 0;  // bank or set number of the last data file that gave one
  // The 2theta window 2Th1, 2Th2 of the saved-intensities file: a job whose control file gives
  // none keeps the window of the job before it.
  float saved_window_low = 0, saved_window_high = 0;
  // of the axial-divergence profile, loaded once
  records::quadrature_tables quadrature_tables;
  line_reader_state line_reader;
  // The routines of a cycle (see cycle_routine_table.h).
  cycle_routine_table cycle_routines;
  // The cycle's prepared reflections, pair profiles and threads (see cycle_work.h).
  records::cycle_work cycle_work;
  run_clock_record run_clock;
  job_file_state job_files;
  main_routine_state main_routine;
  uxd_conditions_record uxd_conditions;

  platform::FileUnits units;
  platform::Window main_window = 0;
  // The progress plot's state between cycles (its window stays open from one call to the next).
  records::plot_state plot_state;
};

// Puts every job record back to its default; keeps job_code, the file names, the four kept
// run_control fields, the clocks, the loaded tables and the main-routine state.
void init_control_variables(refinement_job& job);

}  // namespace refine::records
