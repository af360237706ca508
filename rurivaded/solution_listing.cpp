// Progress lines and closing listing of the commensurate search.
#include "rurivaded/solution_listing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "rurivaded/fixed_fields.h"
#include "rurivaded/indexx.h"

namespace cobrante {
namespace {

constexpr float kRadToDeg = 57.29578f;

float figure_of_merit(float q) { return 1.0f / q; }  // infinite for R = 0: written as asterisks

std::string solution_head(const rurivaded_solution& s, int n) {
  return " => SOLUTION No:" + field_i(n, 5) + " (" + field_i(s.ia, 3) + field_i(s.ib, 3) +
         field_i(s.ic, 3) + " )";
}

std::string cell_fields(const std::array<float, 6>& cell) {
  std::string text;
  for (float value : cell) text += field_f(value, 10, 4);
  return text;
}

std::string best_cell_head(const rurivaded_solution& s) {
  return " => The best cell is:" + field_i(s.ia, 2) + "a x" + field_i(s.ib, 2) + "b x" +
         field_i(s.ic, 2) + "c";
}

void write_line_table(cobrante_job& job, const std::array<matched_line, kMaxObservedLines>& lines) {
  const search_input& in = job.input;
  result_line(job, " => The observed and calculated values are:");
  result_line(job, "");
  result_line(job, "   h   k   l   2theta(obs) 2theta(cal)    Sobs        Scal        Diff");
  for (int i = 0; i < in.NOBS; ++i) {
    const matched_line& m = lines[i];
    const float two_theta = std::asin(0.5f * in.lambda * m.dstar) * 2.0f * kRadToDeg;
    result_line(job, field_i(m.h, 4) + field_i(m.k, 4) + field_i(m.l, 4) + "  " +
                         field_f(in.obs_2theta[i], 10, 4) + "  " + field_f(two_theta, 10, 4) + "  " +
                         field_f(in.obs_dstar[i], 10, 5) + "  " + field_f(m.dstar, 10, 5) + "  " +
                         field_f(in.obs_dstar[i] - m.dstar, 10, 5));
  }
}

void write_ranking(cobrante_job& job, const char* title, bool by_fom, int rows) {
  const rurivaded_tables& t = job.rurivadeds;
  result_line(job, "");
  result_line(job, title);
  result_line(job, "");
  result_line(job, " => The best " + field_i(rows, 3) + " solutions are:");
  result_line(job, "");
  std::vector<float> keys;
  for (const rurivaded_solution& s : t.rurivaded_solutions) keys.push_back(by_fom ? s.q : s.R);
  const std::vector<int> order = indexx(keys);
  std::string header = "   N    Cell indices       R_factor   No.of Reflections   F.O.M.";
  if (t.random_cells) header += "      Basic Cell";
  result_line(job, header);
  for (int p = 0; p < rows; ++p) {
    const rurivaded_solution& s = t.rurivaded_solutions[order[p]];
    std::string row = field_i(p + 1, 4) + " (" + field_i(s.ia, 5) + field_i(s.ib, 5) +
                      field_i(s.ic, 5) + " )    " + field_f(s.R, 8, 4) + "     " +
                      field_i(s.nref, 10) + field_f(figure_of_merit(s.q), 14, 3);
    if (t.random_cells) row += cell_fields(s.basic_cell);
    result_line(job, row);
  }
}

}  // namespace

void write_best_r_progress(cobrante_job& job, int n) {
  const rurivaded_solution& s = job.rurivadeds.rurivaded_solutions[n - 1];
  const std::string line = solution_head(s, n) + "  R_factor:" + field_f(s.R, 12, 4);
  window_line(job, line);
  result_line(job, line);
}

void write_best_fom_progress(cobrante_job& job, int n) {
  const rurivaded_solution& s = job.rurivadeds.rurivaded_solutions[n - 1];
  const std::string line = solution_head(s, n) + "  F.O.M.:" + field_f(figure_of_merit(s.q), 14, 4);
  window_line(job, line);
  result_line(job, line);
}

bool write_rurivaded_listing(cobrante_job& job) {
  const rurivaded_tables& t = job.rurivadeds;
  const int count = static_cast<int>(t.rurivaded_solutions.size());
  auto both = [&](const std::string& text) {
    result_line(job, text);
    window_line(job, text);
  };
  if (count == 0) {
    both(" => There is no SOLUTION!");
  } else {
    const rurivaded_solution& by_r = t.rurivaded_solutions[t.best_r_solution - 1];
    both("");
    both(" => Best solution for  R_factor = " + field_f(t.best_r, 8, 4));
    result_line(job, " => The basic cell is:" + cell_fields(by_r.basic_cell));
    both(best_cell_head(by_r) + "   (F.O.M. = " + field_f(figure_of_merit(by_r.q), 8, 1) + " )");
    write_line_table(job, t.best_r_lines);

    const rurivaded_solution& by_fom = t.rurivaded_solutions[t.best_fom_solution - 1];
    both("");
    both(" => Best solution for  F.O.M = " + field_f(figure_of_merit(t.best_fom_key), 8, 1));
    result_line(job, " => The basic cell is:" + cell_fields(by_fom.basic_cell));
    both(best_cell_head(by_fom) + "  (R_factor = " + field_f(by_fom.R, 8, 4) + " )");
    write_line_table(job, t.best_fom_lines);
  }
  const int rows = std::min(job.input.Nsol, count);
  if (rows == 0) {
    kit::READ_SCROLL_LINE(job.window);
    return false;
  }
  write_ranking(job, " => ORDERING by R_factor", false, rows);
  write_ranking(job, " => ORDERING by F.O.M.", true, rows);
  return true;
}

}  // namespace cobrante
