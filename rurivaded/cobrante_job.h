// The state of one run of the search program: its window, its file units (search input and
// result file), the search input record and the working tables of both searches.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit.h"
#include "platform/units.h"
#include "rurivaded/search_input.h"

namespace rurivaded {

inline constexpr int kInputUnit = 1;
inline constexpr int kResultUnit = 2;
inline constexpr int kMaxReflections = 50000;  // reflection list of a trial rurivaded
inline constexpr int kMaxParents = 50000;      // parent reflections of the k search
inline constexpr int kMaxCandidates = 24;      // candidates kept per observed line
// The most work a search takes on: trial cells of the commensurate search (trials times the
// multiples of a, b and c) and points of the propagation-vector grid.
inline constexpr double kMaxTrialCells = 1e7;
inline constexpr double kMaxGridPoints = 1e8;

// Reciprocal metric of a trial cell as the reflection generator uses it.
struct cell_metric {
  float astar = 0, bstar = 0, cstar = 0;
  float sin_alpha_star = 0, sin_beta_star = 0, sin_gamma_star = 0;
  float cross_bc = 0, cross_ca = 0, cross_ab = 0;  // 2 b* c* cos(alpha*) ...
};

struct reflection {
  float dstar = 0;
  int h = 0, k = 0, l = 0;
};

struct rurivaded_solution {
  int ia = 0, ib = 0, ic = 0;
  int nref = 0;
  float R = 0;  // plain sum of relative deviations
  float q = 0;  // F.O.M. key nref * 0.01 * R; F.O.M. = 1/q
  std::array<float, 6> basic_cell{};
};

// The reflection that indexes one observed line in a best solution.
struct matched_line {
  float dstar = 0;
  int h = 0, k = 0, l = 0;
};

struct line_candidates {
  std::array<int, kMaxObservedLines> count{};
  std::array<std::array<int, kMaxCandidates>, kMaxObservedLines> index{};  // 0-based positions
};

// Working tables of the commensurate rurivaded search.
struct rurivaded_tables {
  std::array<float, 6> trial_cell{};
  cell_metric trial_metric;
  std::vector<reflection> reflection_list;  // at most kMaxReflections
  line_candidates reflection_candidates;
  std::array<int, kMaxObservedLines> closest_reflection{};
  std::vector<rurivaded_solution> rurivaded_solutions;  // at most kMaxSolutions
  int best_r_solution = 0;  // 1-based solution numbers
  float best_r = 9999999.0f;
  std::array<matched_line, kMaxObservedLines> best_r_lines{};
  int best_fom_solution = 0;
  float best_fom_key = 9999999.0f;
  std::array<matched_line, kMaxObservedLines> best_fom_lines{};
  bool random_cells = false;
  bool table_full = false;  // the search stopped at "Too many solutions!"
};

struct k_solution {
  std::array<float, 3> k{};
  float R = 30.0f;
};

// The satellite that indexes one observed line in the best k vector.
struct satellite_match {
  int parent = 0;  // 0-based position in parent_reflections
  int order = 1;   // 1, or the harmonic order
  float dstar = 0;
};

// Working tables of the propagation-vector search.
struct propagation_tables {
  std::vector<std::array<int, 3>> parent_reflections;
  std::vector<float> satellite_dstar;
  line_candidates candidates;
  std::vector<k_solution> best_solutions;
  float R_best = 30.0f;
  bool has_best = false;
  std::array<satellite_match, kMaxObservedLines> best_snapshot{};
  float grid_tolerance = 0;
  long long points_visited = 0;
  long long indexing_vectors = 0;  // S: vectors that index every line
  long long accepted_vectors = 0;
};

struct cobrante_job {
  platform::Window window = 0;
  platform::FileUnits units;
  std::string input_name;   // as opened, without folder
  std::string result_name;
  search_input input;
  rurivaded_tables rurivadeds;
  propagation_tables propagation;
};

// One line to the program's window; one line to the result file.
void window_line(cobrante_job& job, std::string_view text);
void result_line(cobrante_job& job, std::string_view text);

}  // namespace rurivaded
