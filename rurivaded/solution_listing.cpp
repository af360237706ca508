// Progress lines and closing listing of the commensurate search.
#include "rurivaded/solution_listing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fixed_format.h"
#include "rurivaded/indexx.h"

namespace rurivaded {
namespace {

using common::fmt;

// 180/pi, used to turn asin results into degrees.
constexpr float kRadToDeg = 57.29578f;

float figure_of_merit(float q) { return 1.0f / q; }  // infinite for R = 0: written "Infinity"

std::string solution_head(const rurivaded_solution& s, int n) {
  return fmt("(A,I5,A,3I3,A)", " => SOLUTION No:", n, " (", s.ia, s.ib, s.ic, " )");
}

std::string best_cell_head(const rurivaded_solution& s) {
  return fmt("(A,I2,A,I2,A,I2,A)", " => The best cell is:", s.ia, "a x", s.ib, "b x", s.ic, "c");
}

// Rows follow the order of the observed lines, so the table must hold a match for each of the NOBS
// lines. Diff is the observed d* minus the calculated one, and 2theta(cal) comes from Bragg's law
// at the input wavelength.
void write_line_table(cobrante_job& job, const std::array<matched_line, kMaxObservedLines>& lines) {
  const search_input& in = job.input;
  result_line(job, " => The observed and calculated values are:");
  result_line(job, "");
  result_line(job, "   h   k   l   2theta(obs) 2theta(cal)    Sobs        Scal        Diff");
  for (int i = 0; i < in.NOBS; ++i) {
    const matched_line& m = lines[i];
    const float two_theta = std::asin(0.5f * in.lambda * m.dstar) * 2.0f * kRadToDeg;
    result_line(job, fmt("(3I4,2(2X,F10.4),3(2X,F10.5))", m.h, m.k, m.l, in.obs_2theta[i], two_theta,
                         in.obs_dstar[i], m.dstar, in.obs_dstar[i] - m.dstar));
  }
}

// Row p shows the solution at position p of the order that indexx returns for the keys (R, or q
// when by_fom is set). The F.O.M. column is written as 1/q. The caller keeps rows within the table
// size.
void write_ranking(cobrante_job& job, const char* title, bool by_fom, int rows) {
  const rurivaded_tables& t = job.rurivadeds;
  result_line(job, "");
  result_line(job, title);
  result_line(job, "");
  result_line(job, fmt("(A,I3,A)", " => The best ", rows, " solutions are:"));
  result_line(job, "");
  std::vector<float> keys;
  for (const rurivaded_solution& s : t.rurivaded_solutions) keys.push_back(by_fom ? s.q : s.R);
  const std::vector<int> order = indexx(keys);
  std::string header = "   N    Cell indices       R_factor   No.of Reflections   F.O.M.";
  // Cells from random trials add the basic cell of each solution as six more columns.
  if (t.random_cells) header += "      Basic Cell";
  result_line(job, header);
  for (int p = 0; p < rows; ++p) {
    const rurivaded_solution& s = t.rurivaded_solutions[order[p]];
    std::string row = fmt("(I4,A,3I5,A,F8.4,5X,I10,F14.3)", p + 1, " (", s.ia, s.ib, s.ic, " )    ", s.R,
                          s.nref, figure_of_merit(s.q));
    if (t.random_cells) row += fmt("(6F10.4)", s.basic_cell);
    result_line(job, row);
  }
}

}  // namespace

// n is the 1-based solution number, so the table entry read is n-1.
void write_best_r_progress(cobrante_job& job, int n) {
  const rurivaded_solution& s = job.rurivadeds.rurivaded_solutions[n - 1];
  const std::string line = solution_head(s, n) + fmt("(A,F12.4)", "  R_factor:", s.R);
  window_line(job, line);
  result_line(job, line);
}

void write_best_fom_progress(cobrante_job& job, int n) {
  const rurivaded_solution& s = job.rurivadeds.rurivaded_solutions[n - 1];
  const std::string line = solution_head(s, n) + fmt("(A,F14.4)", "  F.O.M.:", figure_of_merit(s.q));
  window_line(job, line);
  result_line(job, line);
}

// Returns false when no ranking is written, which makes run_rurivaded_search return without its
// own closing of the result file; for that reason, the unit is closed here instead.
bool write_rurivaded_listing(cobrante_job& job) {
  const rurivaded_tables& t = job.rurivadeds;
  const int count = static_cast<int>(t.rurivaded_solutions.size());
  auto both = [&](const std::string& text) {
    result_line(job, text);
    window_line(job, text);
  };
  // A best entry is set with the first solution; an unset one (0) never indexes the table.
  const bool listed = t.best_r_solution >= 1 && t.best_r_solution <= count &&
                      t.best_fom_solution >= 1 && t.best_fom_solution <= count;
  if (count == 0 || !listed) {
    both(" => There is no SOLUTION!");
  } else {
    const rurivaded_solution& by_r = t.rurivaded_solutions[t.best_r_solution - 1];
    both("");
    both(fmt("(A,F8.4)", " => Best solution for  R_factor = ", t.best_r));
    result_line(job, fmt("(A,6F10.4)", " => The basic cell is:", by_r.basic_cell));
    both(best_cell_head(by_r) + fmt("(A,F8.1,A)", "   (F.O.M. = ", figure_of_merit(by_r.q), " )"));
    write_line_table(job, t.best_r_lines);

    const rurivaded_solution& by_fom = t.rurivaded_solutions[t.best_fom_solution - 1];
    both("");
    both(fmt("(A,F8.1)", " => Best solution for  F.O.M = ", figure_of_merit(t.best_fom_key)));
    result_line(job, fmt("(A,6F10.4)", " => The basic cell is:", by_fom.basic_cell));
    both(best_cell_head(by_fom) + fmt("(A,F8.4,A)", "  (R_factor = ", by_fom.R, " )"));
    write_line_table(job, t.best_fom_lines);
  }
  // rows is 0 when the table is empty or Nsol is 0.
  const int rows = std::min(job.input.Nsol, count);
  if (rows == 0) {
    // The run ends after this wait: the result file is whole before it.
    job.units.close(kResultUnit);
    platform::READ_SCROLL_LINE(job.window);
    return false;
  }
  // Both rankings print the same number of rows, taken from the same table.
  write_ranking(job, " => ORDERING by R_factor", false, rows);
  write_ranking(job, " => ORDERING by F.O.M.", true, rows);
  return true;
}

}  // namespace rurivaded
