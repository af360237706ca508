// The commensurate rurivaded search: trial cells, reciprocal metric, reflection lists, matching
// and the solution table.
#include "rurivaded/commensurate_search.h"

#include <algorithm>
#include <cmath>

#include "common/fixed_format.h"
#include "platform/system.h"
#include "rurivaded/cell_angles.h"
#include "rurivaded/line_matching.h"
#include "rurivaded/solution_listing.h"

namespace rurivaded {
namespace {

// Scales the platform's uniform random number u linearly into the parameter's interval: u = 0
// gives cell_lower and u = 1 gives cell_upper, so lower 4.0, upper 4.2 and u = 0.5 give 4.1.
float draw(const search_input& in, int parameter) {
  const float u = static_cast<float>(platform::uniform_random());
  return in.cell_lower[parameter] + u * (in.cell_upper[parameter] - in.cell_lower[parameter]);
}

// Reads the positions left in closest_reflection by the latest matching, so it must run before the
// next trial cell refills reflection_list.
void copy_lines(const search_input& in, const rurivaded_tables& t,
                std::array<matched_line, kMaxObservedLines>& lines) {
  for (int i = 0; i < in.NOBS; ++i) {
    const reflection& r = t.reflection_list[t.closest_reflection[i]];
    lines[i] = {r.dstar, r.h, r.k, r.l};
  }
}

}  // namespace

void draw_random_cell(search_input& in) {
  if (in.NTRIALS <= 1) return;
  std::array<float, 6>& c = in.cell;
  // Only the free parameters are drawn, the rest tied to them: 2 draws a, b, c and beta; 4 sets b
  // = a; 5 uses one length and one angle for all three; 6 fixes the angles at 90, 90, 120; 7 draws
  // one length; any other code draws all six. The draw order fixes which random number feeds which
  // parameter.
  switch (in.CSYSTEM) {
    case 2:
      c[0] = draw(in, 0), c[1] = draw(in, 1), c[2] = draw(in, 2), c[4] = draw(in, 4);
      c[3] = c[5] = 90.0f;
      break;
    case 3:
      c[0] = draw(in, 0), c[1] = draw(in, 1), c[2] = draw(in, 2);
      c[3] = c[4] = c[5] = 90.0f;
      break;
    case 4:
      c[0] = draw(in, 0), c[2] = draw(in, 2);
      c[1] = c[0];
      c[3] = c[4] = c[5] = 90.0f;
      break;
    case 5: {
      const float t = draw(in, 0);
      const float w = draw(in, 3);
      c = {t, t, t, w, w, w};
      break;
    }
    case 6: {
      const float t = draw(in, 0);
      const float s = draw(in, 2);
      c = {t, t, s, 90.0f, 90.0f, 120.0f};
      break;
    }
    case 7: {
      const float t = draw(in, 0);
      c = {t, t, t, 90.0f, 90.0f, 90.0f};
      break;
    }
    default:
      for (int p = 0; p < 6; ++p) c[p] = draw(in, p);
      break;
  }
}

cell_metric calc_cell_metrics(const std::array<float, 6>& cell) {
  const float a = cell[0], b = cell[1], c = cell[2];
  const auto [ca, cb, cg, sa, sb, sg] = angles_of(cell);
  // fabs keeps the root real when rounding makes a near-degenerate cell's angle term slightly
  // negative; a cubic cell with a = 4 gives V = 64 and a* = 16/64 = 0.25.
  const float volume = a * b * c * std::sqrt(std::fabs(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg));
  cell_metric m;
  m.astar = b * c * sa / volume;
  m.bstar = c * a * sb / volume;
  m.cstar = a * b * sg / volume;
  float cas = (cb * cg - ca) / (sb * sg);
  float cbs = (cg * ca - cb) / (sg * sa);
  float cgs = (ca * cb - cg) / (sa * sb);
  // The sines use the unclamped cosines; the clamp below only bounds the cross terms.
  m.sin_alpha_star = std::sqrt(std::fabs(1 - cas * cas));
  m.sin_beta_star = std::sqrt(std::fabs(1 - cbs * cbs));
  m.sin_gamma_star = std::sqrt(std::fabs(1 - cgs * cgs));
  cas = std::clamp(cas, -1.0f, 1.0f);
  cbs = std::clamp(cbs, -1.0f, 1.0f);
  cgs = std::clamp(cgs, -1.0f, 1.0f);
  m.cross_bc = 2 * m.bstar * m.cstar * cas;
  m.cross_ca = 2 * m.cstar * m.astar * cbs;
  m.cross_ab = 2 * m.astar * m.bstar * cgs;
  return m;
}

float calc_dstar(const cell_metric& m, int h, int k, int l) {
  const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
  // The cross terms arrive already doubled; in the cubic cell with a* = 0.25, (1,1,0) gives
  // sqrt(0.0625 + 0.0625) = 0.3536.
  const float d2 = (fh * m.astar) * (fh * m.astar) + (fk * m.bstar) * (fk * m.bstar) +
                   (fl * m.cstar) * (fl * m.cstar) + fk * fl * m.cross_bc + fl * fh * m.cross_ca +
                   fh * fk * m.cross_ab;
  return std::sqrt(d2);
}

void generate_reflection_list(const cell_metric& m, float dstar_limit, int Ind,
                              std::vector<reflection>& list) {
  list.clear();
  // A degenerate trial cell (possible with wide random intervals) has no reflections.
  const float values[] = {m.astar, m.bstar, m.cstar, m.sin_alpha_star, m.sin_beta_star,
                          m.sin_gamma_star, m.cross_bc, m.cross_ca, m.cross_ab};
  for (float v : values)
    if (!std::isfinite(v)) return;
  if (!(m.astar > 0 && m.bstar > 0 && m.cstar > 0)) return;
  const float D = dstar_limit;
  // Each bound is the larger of two quotients, capped by index_limit, plus one index of margin; a*
  // = 0.25, D = 1 and right angles give H = 4 + 1 = 5.
  const int H = index_limit(D / m.astar * m.sin_gamma_star, D / m.astar * m.sin_beta_star) + 1;
  const int K = index_limit(D / m.bstar * m.sin_alpha_star, D / m.bstar * m.sin_gamma_star) + 1;
  const int L = index_limit(D / m.cstar * m.sin_alpha_star, D / m.cstar * m.sin_beta_star) + 1;
  // Ind 2 or 3 keeps k non-negative and Ind 3 also l; any other code runs them from -K and -L.
  const int k_first = (Ind == 2 || Ind == 3) ? 0 : -K;
  const int l_first = Ind == 3 ? 0 : -L;
  for (int h = 0; h <= H; ++h)
    for (int k = k_first; k <= K; ++k)
      for (int l = l_first; l <= L; ++l) {
        // In the h = 0 plane only l > 0, or l = 0 with k > 0, is kept, so 000 is never listed and
        // of (0,k,l) and (0,-k,-l) at most one is.
        if (h == 0 && l < 0) continue;
        if (h == 0 && l == 0 && k <= 0) continue;
        // Generation stops silently here, so both the list and the nref of the solution are cut at
        // kMaxReflections.
        if (static_cast<int>(list.size()) >= kMaxReflections) return;
        const float dstar = calc_dstar(m, h, k, l);
        if (dstar <= D) list.push_back({dstar, h, k, l});
      }
}

// For each trial it tries every multiple ia x ib x ic in that nesting order; an indexed multiple
// is appended and compared with the best R and the best F.O.M. key, and the full flag ends all
// four loops at once.
bool search_rurivadeds(cobrante_job& job) {
  search_input& in = job.input;
  rurivaded_tables& t = job.rurivadeds;
  t.rurivaded_solutions.clear();
  t.rurivaded_solutions.reserve(kMaxSolutions);
  t.reflection_list.reserve(kMaxReflections);
  t.best_r = 9999999.0f;
  t.best_fom_key = 9999999.0f;
  t.best_r_solution = t.best_fom_solution = 0;
  t.random_cells = in.NTRIALS > 1;
  t.table_full = false;

  bool full = false;
  for (int trial = 1; trial <= in.NTRIALS && !full; ++trial) {
    draw_random_cell(in);
    for (int ia = 1; ia <= in.IaMax && !full; ++ia)
      for (int ib = 1; ib <= in.IbMax && !full; ++ib)
        for (int ic = 1; ic <= in.IcMax && !full; ++ic) {
          // Only the lengths are multiplied: a = 4 with ia = 2 gives 8, the angles stay as drawn.
          t.trial_cell = {ia * in.cell[0], ib * in.cell[1], ic * in.cell[2],
                          in.cell[3], in.cell[4], in.cell[5]};
          t.trial_metric = calc_cell_metrics(t.trial_cell);
          generate_reflection_list(t.trial_metric, in.dstar_limit, in.Ind, t.reflection_list);
          double sum = 0;
          // Deviations are relative, |obs - d*| / obs: obs 0.5 against 0.49 gives 0.02; a cell
          // that match_observed_lines does not accept is skipped.
          const bool indexed = match_observed_lines(
              in, static_cast<int>(t.reflection_list.size()), [&](int e) { return t.reflection_list[e].dstar; },
              [](float obs, float dstar) { return std::fabs(obs - dstar) * (1.0f / obs); },
              t.reflection_candidates, t.closest_reflection, sum);
          if (!indexed) continue;
          const float R = static_cast<float>(sum);
          // The check comes only when one more indexed cell is found, so the table already holds
          // kMaxSolutions entries; break leaves the ic loop and full ends the others.
          if (static_cast<int>(t.rurivaded_solutions.size()) == kMaxSolutions) {
            const std::string message =
                common::fmt("(A,I4)", " => Too many solutions!, the maximum is: ", kMaxSolutions);
            window_line(job, message);
            result_line(job, message);
            full = true;
            t.table_full = true;
            break;
          }
          const int nref = static_cast<int>(t.reflection_list.size());
          // A smaller q is a higher F.O.M. = 1/q: nref 200 and R 0.05 give q 0.1 and F.O.M. 10.
          // The stored basic cell is the drawn cell before multiplication.
          t.rurivaded_solutions.push_back({ia, ib, ic, nref, R, nref * 0.01f * R, in.cell});
          const int n = static_cast<int>(t.rurivaded_solutions.size());
          // The first solution is the best so far whatever its R (a tolerance may allow any).
          if (t.best_r_solution == 0 || R < t.best_r) {
            t.best_r = R;
            t.best_r_solution = n;
            copy_lines(in, t, t.best_r_lines);
            write_best_r_progress(job, n);
          }
          const float q = t.rurivaded_solutions.back().q;
          // Ranked apart from R, so a cell with larger R can win here by generating fewer
          // reflections.
          if (t.best_fom_solution == 0 || q < t.best_fom_key) {
            t.best_fom_key = q;
            t.best_fom_solution = n;
            copy_lines(in, t, t.best_fom_lines);
            write_best_fom_progress(job, n);
          }
        }
  }
  return write_rurivaded_listing(job);
}

}  // namespace rurivaded
