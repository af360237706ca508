// The propagation-vector search.
#include "rurivaded/propagation_search.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fixed_format.h"
#include "platform/fatal.h"
#include "rurivaded/cell_angles.h"
#include "rurivaded/line_matching.h"
#include "rurivaded/read_values.h"

namespace rurivaded {
namespace {

using common::fmt;

constexpr float kTwoThetaPerRadian = 114.59155f;  // 360/pi: 2theta in degrees from asin

// Reciprocal metric of the basic cell in the form the k search uses.
struct basic_metric {
  float sa = 0, sb = 0, sc = 0;  // bound lengths of the index limits and the automatic grid
  float sin_alpha_star = 0, sin_beta_star = 0, sin_gamma_star = 0;
  float g11 = 0, g22 = 0, g33 = 0, g12 = 0, g13 = 0, g23 = 0;

  // Sums the quadratic form of the metric over fractional indices, so it serves both parent
  // reflections and satellites such as (h-kx, k-ky, l-kz). For a cell with a=b=c=5 and right
  // angles, g11=g22=g33=1/25 and the cross terms are zero, so dstar(1,0,0) is 0.2.
  float dstar(float x, float y, float z) const {
    return std::sqrt(g11 * x * x + g22 * y * y + g33 * z * z + 2 * g12 * x * y + 2 * g13 * x * z +
                     2 * g23 * y * z);
  }
};

// D is the squared-volume factor of the angles, so the cell volume is abc times sqrt(D); the g
// terms are the reciprocal metric tensor built from the direct cosines and divided by D. The
// reciprocal-angle cosines are formed first, and fabs keeps rounding from pushing 1-cos² below
// zero before sqrt.
basic_metric basic_cell_metric(const std::array<float, 6>& cell) {
  const float a = cell[0], b = cell[1], c = cell[2];
  const auto [ca, cb, cg, sa, sb, sg] = angles_of(cell);
  const float D = 1 - (ca * ca + cb * cb + cg * cg) + 2 * ca * cb * cg;
  const float volume = a * b * c * std::sqrt(D);
  basic_metric m;
  m.sa = c * b * sg / volume;
  m.sb = c * a * sb / volume;
  m.sc = a * b * sa / volume;
  const float cas = (cg * cb - ca) / (sb * sg), cbs = (cg * ca - cb) / (sa * sg),
              cgs = (ca * cb - cg) / (sa * sb);
  m.sin_alpha_star = std::sqrt(std::fabs(1 - cas * cas));
  m.sin_beta_star = std::sqrt(std::fabs(1 - cbs * cbs));
  m.sin_gamma_star = std::sqrt(std::fabs(1 - cgs * cgs));
  m.g11 = (1 - ca * ca) / (a * a * D);
  m.g22 = (1 - cb * cb) / (b * b * D);
  m.g33 = (1 - cg * cg) / (c * c * D);
  m.g12 = (ca * cb - cg) / (a * b * D);
  m.g13 = (cg * ca - cb) / (a * c * D);
  m.g23 = (cb * cg - ca) / (b * c * D);
  return m;
}

// Applies the reflection condition of each centring code of search_input; code 1 and any unlisted
// code accept every triple. C++ % keeps the sign of a negative sum, but a multiple still gives
// exactly 0, so negative indices are judged the same way. For code 4, (1,1,0) is kept and (1,0,0)
// is skipped.
bool allowed_by_centring(int ilat, int h, int k, int l) {
  switch (ilat) {
    case 2: return (-h + k + l) % 3 == 0;
    case 3: return (h + k) % 2 == 0 && (k + l) % 2 == 0;
    case 4: return (h + k + l) % 2 == 0;
    case 5: return (h + k) % 2 == 0;
    default: return true;
  }
}

// Fills the parent list in increasing h, then k, then l, from -max to +max on each axis. Triples
// forbidden by the centring are skipped, and generation stops at the first allowed triple that no
// longer fits.
void generate_parents(cobrante_job& job, const basic_metric& m) {
  const search_input& in = job.input;
  propagation_tables& t = job.propagation;
  // The index limits come from the largest observed d*, whatever the order of the lines.
  float dmax = 0;
  for (int i = 0; i < in.NOBS; ++i) dmax = std::max(dmax, in.obs_dstar[i]);
  // Each largest index is derived from dmax divided by the bound length of its axis, together with
  // two reciprocal-angle sines.
  const float hf = dmax / m.sa, kf = dmax / m.sb, lf = dmax / m.sc;
  const int hmax = index_limit(hf * m.sin_gamma_star, hf * m.sin_beta_star);
  const int kmax = index_limit(kf * m.sin_alpha_star, kf * m.sin_gamma_star);
  const int lmax = index_limit(lf * m.sin_alpha_star, lf * m.sin_beta_star);
  result_line(job, "");
  result_line(job, fmt("(A,3I3)", " => Calculated H,K,L(MAX) =", hmax, kmax, lmax));

  // With a harmonic every parent has two satellites: keep room for both in the satellite list.
  const int capacity = in.N_harmonic != 0 ? kMaxParents / 2 : kMaxParents;
  t.parent_reflections.clear();
  bool cut = false;
  // The !cut tests on the two outer loops, together with the inner break, end all three loops at
  // the first overflow. The size test comes before push_back, so a list that fills exactly to
  // capacity with no further allowed triple is not counted as cut.
  for (int h = -hmax; h <= hmax && !cut; ++h)
    for (int k = -kmax; k <= kmax && !cut; ++k)
      for (int l = -lmax; l <= lmax; ++l) {
        if (!allowed_by_centring(in.ILAT, h, k, l)) continue;
        if (static_cast<int>(t.parent_reflections.size()) == capacity) {
          cut = true;
          break;
        }
        t.parent_reflections.push_back({h, k, l});
      }
  // The cut is reported only when a harmonic is searched; without one the list is still limited,
  // but no message is written.
  if (cut && in.N_harmonic != 0) {
    const std::string message = fmt("(A,I5,A)", " => Parent reflections limited to ", capacity,
                                    " to leave room for the harmonic satellites");
    window_line(job, message);
    result_line(job, message);
  }
  result_line(job, fmt("(A,I5)", " => Total number of generated parent reflections: ",
                       t.parent_reflections.size()));
}

// Highest grid index per axis, each counted from 0 inclusive; a limit of 0 leaves that axis at a
// single point. For limits 10, 0, 0 there are 11 points. long long keeps the product from
// overflowing int.
struct grid_limits {
  long long imax = 0, jmax = 0, kmax = 0;
  long long points() const { return (imax + 1) * (jmax + 1) * (kmax + 1); }
};

// Stops the program if the answer is not a number or is not above zero; the negated test also
// rejects NaN.
float read_new_tolerance(cobrante_job& job) {
  window_line(job, " => New tolerance in (1/Angstroms): ");
  const std::string answer = platform::READ_SCROLL_LINE(job.window);
  float value = 0;
  if (!read_values(answer, value) || !(value > 0)) {
    window_line(job, " => Invalid tolerance: " + answer);
    platform::fatal_stop("Invalid tolerance typed: \"" + answer + "\"");
  }
  return value;
}

// The automatic grid over the Brillouin zone, its step confirmed or changed by the user.
grid_limits automatic_grid(cobrante_job& job, const basic_metric& m) {
  search_input& in = job.input;
  propagation_tables& t = job.propagation;
  // The grid step is the smallest tolerance over the observed lines; with no lines, it stays at
  // 1000.
  t.grid_tolerance = 1000.0f;
  for (int i = 0; i < in.NOBS; ++i) t.grid_tolerance = std::min(t.grid_tolerance, in.obs_tolerance[i]);
  if (!(t.grid_tolerance > 0)) {
    window_line(job, " => The tolerance must be positive for the automatic grid");
    platform::fatal_stop(job.input_name + ": the tolerance must be positive for the automatic grid");
  }
  while (true) {
    // A tolerance so fine that the grid cannot be searched asks for another one.
    const double steps[] = {std::round(m.sa / t.grid_tolerance) + 1.0,
                            std::round(m.sb / t.grid_tolerance) + 1.0,
                            std::round(m.sc / t.grid_tolerance) + 1.0};
    grid_limits g;
    bool searchable = steps[0] <= kMaxGridPoints && steps[1] <= kMaxGridPoints &&
                      steps[2] <= kMaxGridPoints;
    if (searchable) {
      in.N_div_a = static_cast<int>(steps[0]);
      in.N_div_b = static_cast<int>(steps[1]);
      in.N_div_c = static_cast<int>(steps[2]);
      g = {in.N_div_a, in.N_div_b, in.N_div_c};
      // For ILAT 1, each limit becomes half the divisions plus one: 21 divisions give indices
      // 0..11, so k reaches 11/21 on that axis.
      if (in.ILAT == 1) g = {g.imax / 2 + 1, g.jmax / 2 + 1, g.kmax / 2 + 1};
      // The axis and zero-component options collapse the limits of the fixed components to 0; the
      // product is then checked again in double.
      if (in.IAXE == 1) g.jmax = g.kmax = 0;
      if (in.IAXE == 2) g.imax = g.kmax = 0;
      if (in.IAXE == 3) g.imax = g.jmax = 0;
      if (in.IX0 == 1) g.imax = 0;
      if (in.IY0 == 1) g.jmax = 0;
      if (in.IZ0 == 1) g.kmax = 0;
      searchable = (g.imax + 1.0) * (g.jmax + 1.0) * (g.kmax + 1.0) <= kMaxGridPoints;
    }
    // A rejected grid asks for a new tolerance and stores it in TOL as well, which is the value
    // quoted if no solution is found.
    if (!searchable) {
      window_line(job, fmt("(A,F10.7,A,I10)", " => Too many points in the grid for tolerance ",
                           t.grid_tolerance, ": above ", static_cast<long long>(kMaxGridPoints)));
      t.grid_tolerance = read_new_tolerance(job);
      in.TOL = t.grid_tolerance;
      continue;
    }
    window_line(job, fmt("(A,I10,A,F6.4)", " => The number of points is ", g.points(), " for tolerance ",
                         t.grid_tolerance));
    // Only an answer that starts with y or Y asks for a new tolerance; any other answer, including
    // an empty one, accepts the grid.
    window_line(job, " => Do you want to chage the tolerance? (y/n): ");
    const std::string answer = platform::READ_SCROLL_LINE(job.window);
    if (!answer.empty() && (answer[0] == 'y' || answer[0] == 'Y')) {
      t.grid_tolerance = read_new_tolerance(job);
      in.TOL = t.grid_tolerance;
      continue;
    }
    result_line(job, "");
    // The full division counts are written here, not the reduced index limits held in g.
    result_line(job, fmt("(A,I8,A)", " => Brillouin Zone divided in ", in.N_div_a, " steps along a*"));
    result_line(job, fmt("(A,I8,A)", " => Brillouin Zone divided in ", in.N_div_b, " steps along b*"));
    result_line(job, fmt("(A,I8,A)", " => Brillouin Zone divided in ", in.N_div_c, " steps along c*"));
    result_line(job, "");
    return g;
  }
}

// Puts a new vector into the best list (entries kept in increasing R).
void rank_vector(propagation_tables& t, const std::array<float, 3>& k, float R) {
  std::vector<k_solution>& best = t.best_solutions;
  const int size = static_cast<int>(best.size());
  int place = 0;
  if (R > t.R_best) {
    place = 1;
    while (place < size && !(R < best[place].R)) ++place;
    if (place == size) return;
  }
  for (int p = size - 1; p > place; --p) best[p] = best[p - 1];
  best[place] = {k, R};
}

// Writes Nsol rows of the best list; entries never filled keep the value assigned to them when the
// search started.
void write_best_listing(cobrante_job& job) {
  const search_input& in = job.input;
  const propagation_tables& t = job.propagation;
  const std::string count_line =
      fmt("(A,I2,A,I2,A)", " => List of the best ", in.Nsol, " solutions for ", in.NOBS, " satellites");
  const std::string header = "     Kx        Ky        Kz       R-factor ";
  window_line(job, "");
  window_line(job, count_line);
  window_line(job, header);
  result_line(job, "");
  result_line(job, count_line);
  result_line(job, "");
  result_line(job, header);
  for (int p = 0; p < in.Nsol; ++p) {
    const std::string row = fmt("(3F10.4,F12.4)", t.best_solutions[p].k, t.best_solutions[p].R);
    window_line(job, row);
    result_line(job, row);
  }
  if (!t.has_best) return;  // no vector reached the best list: no satellites to list

  const std::array<float, 3>& k = t.best_solutions[0].k;
  result_line(job, "");
  result_line(job, " => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:");
  result_line(job, "");
  result_line(job, fmt("(5X,A,F6.4,5X,A,F6.4,5X,A,F6.4)", "       Kx=", k[0], "Ky=", k[1], "Kz=", k[2]));
  result_line(job, "");
  result_line(job, "     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) ");
  result_line(job, "     " + std::string(73, '-') + " ");
  for (int i = 0; i < in.NOBS; ++i) {
    // The snapshot belongs to the last vector that set R_best, which is the vector ranked at place
    // 0.
    const satellite_match& s = t.best_snapshot[i];
    const std::array<int, 3>& hkl = t.parent_reflections[s.parent];
    const float two_theta = kTwoThetaPerRadian * std::asin(0.5f * in.lambda * s.dstar);
    result_line(job, fmt("(3X,3I3,I4,5(4X,F8.4))", hkl, s.order, s.dstar, in.obs_dstar[i], two_theta,
                         in.obs_2theta[i], in.obs_2theta[i] - two_theta));
  }
  result_line(job, "");
  result_line(job, fmt("(A,F8.4,A)", " =>  Best R-factor:", t.R_best, " %  for propagation vector: "));
  result_line(job, fmt("(A,3F8.4,A)", "                                   k  = (", k, ") "));
  if (in.N_harmonic != 0) {
    const float n = static_cast<float>(in.N_harmonic);
    const std::array<float, 3> kn = {n * k[0], n * k[1], n * k[2]};
    result_line(job, fmt("(A,I2,A,3F8.4,A)", "     and its harmonic of order ", in.N_harmonic, ", kn = (", kn, ") "));
  }
}

}  // namespace

// Runs in this order: metric, parent list, table setup, grid choice, scan of every grid point,
// then the listing. The order matters because the satellite table and the best list are sized from
// the parent count and Nsol before the scan.
void search_propagation_vector(cobrante_job& job) {
  search_input& in = job.input;
  propagation_tables& t = job.propagation;
  const basic_metric m = basic_cell_metric(in.cell);
  generate_parents(job, m);
  const int P = static_cast<int>(t.parent_reflections.size());
  // Satellite entries 0..P-1 are the first-order satellites hkl-k; with a harmonic, entries
  // P..2P-1 are hkl-n·k of the same parents.
  const int satellites = in.N_harmonic != 0 ? 2 * P : P;
  t.satellite_dstar.assign(static_cast<std::size_t>(satellites), 0.0f);
  // The best list is given at least one entry, so place 0 in rank_vector exists even when Nsol is
  // 0.
  t.best_solutions.assign(static_cast<std::size_t>(std::max(in.Nsol, 1)), k_solution{});
  // R_best starts at 30: only an accepted vector with R at or below 30 can become the best, while
  // larger ones enter the ranking from place 1.
  t.R_best = 30.0f;
  t.has_best = false;
  t.points_visited = t.indexing_vectors = t.accepted_vectors = 0;

  grid_limits g;
  // With the automatic grid, each span is 1, so k = index/divisions + minimum; given ranges use
  // their own span instead.
  float rx = 1, ry = 1, rz = 1;
  if (in.ICOND == 0) {
    g = automatic_grid(job, m);
  } else {
    rx = in.Kx_max - in.Kx_min;
    ry = in.Ky_max - in.Ky_min;
    rz = in.Kz_max - in.Kz_min;
    // A span under 1e-6 collapses its axis to the single value of its minimum.
    g = {rx < 0.000001f ? 0 : in.N_div_a, ry < 0.000001f ? 0 : in.N_div_b,
         rz < 0.000001f ? 0 : in.N_div_c};
  }
  // N counts every grid point, including those skipped by the equality options; points_visited
  // counts them too, so the progress share reaches 100.
  const long long N = g.points();
  const std::string total = fmt("(A,I8)", " =>  Total number of points in the grid :", N);
  window_line(job, total);
  result_line(job, "");
  result_line(job, total);
  result_line(job, "");
  const char* const range = "(5X,A,I5,A,I5,A,2F8.4,A)";
  result_line(job, fmt(range, "I from", 0, " to", g.imax, "  for (Kxmin, Kxmax) = (", in.Kx_min, in.Kx_max, ")"));
  result_line(job, fmt(range, "J from", 0, " to", g.jmax, "  for (Kymin, Kymax) = (", in.Ky_min, in.Ky_max, ")"));
  result_line(job, fmt(range, "K from", 0, " to", g.kmax, "  for (Kzmin, Kzmax) = (", in.Kz_min, in.Kz_max, ")"));
  result_line(job, "");

  const float n = static_cast<float>(in.N_harmonic);
  std::array<int, kMaxObservedLines> closest{};
  for (long long I = 0; I <= g.imax; ++I)
    for (long long J = 0; J <= g.jmax; ++J)
      for (long long K = 0; K <= g.kmax; ++K) {
        ++t.points_visited;
        // The equality options compare grid indices, not k components, so they give equal
        // components only when both axes have the same range and divisions.
        if ((in.IXY == 1 && I != J) || (in.IYZ == 1 && J != K) || (in.IXZ == 1 && I != K)) continue;
        // For I=3, span 1, 20 divisions and minimum 0, kx is 0.15.
        const std::array<float, 3> k = {static_cast<float>(I) * rx / static_cast<float>(in.N_div_a) + in.Kx_min,
                                        static_cast<float>(J) * ry / static_cast<float>(in.N_div_b) + in.Ky_min,
                                        static_cast<float>(K) * rz / static_cast<float>(in.N_div_c) + in.Kz_min};
        for (int p = 0; p < P; ++p) {
          const std::array<int, 3>& H = t.parent_reflections[p];
          const float h = static_cast<float>(H[0]), kk = static_cast<float>(H[1]), l = static_cast<float>(H[2]);
          t.satellite_dstar[p] = m.dstar(h - k[0], kk - k[1], l - k[2]);
          if (in.N_harmonic != 0) t.satellite_dstar[P + p] = m.dstar(h - n * k[0], kk - n * k[1], l - n * k[2]);
        }
        double sum = 0;
        // The deviation is relative to the observed d*, and R is 100 times the sum of each line's
        // smallest deviation. For two lines at 0.002 and 0.003, R is 0.5.
        const bool indexed = match_observed_lines(
            in, satellites, [&](int e) { return t.satellite_dstar[e]; },
            [](float obs, float dstar) { return std::fabs(obs - dstar) / obs; }, t.candidates, closest, sum);
        // A point at which any observed line has no satellite within its tolerance is dropped
        // before it is counted or reported.
        if (!indexed) continue;
        const float R = static_cast<float>(100.0 * sum);
        ++t.indexing_vectors;
        const double share = 100.0 * static_cast<double>(t.points_visited) / static_cast<double>(N);
        window_line(job, fmt("(F7.2,A,I5,A,3F7.4,A,F8.4,A,F8.4)", share, "%  S:", t.indexing_vectors, " k =(", k,
                             ")  R-F: ", R, "   R-best:", t.R_best));
        // The negated test also rejects an R that is NaN.
        if (!(R <= in.R_admis)) continue;
        result_line(job, fmt("(A,I5,A,3F7.4,A,F8.4)", "  Solution: ", t.indexing_vectors, "   k =(", k,
                             ")    R-Factor: ", R));
        ++t.accepted_vectors;
        // The new-best test is made before rank_vector, because that function still compares
        // against the old R_best. A tie with R_best also counts as a new best and replaces the
        // snapshot.
        const bool new_best = R <= t.R_best;
        rank_vector(t, k, R);
        if (new_best) {
          t.R_best = R;
          t.has_best = true;
          for (int i = 0; i < in.NOBS; ++i) {
            const int s = closest[i];
            // An entry below P is the first-order satellite of parent s; a higher one is the
            // harmonic of parent s-P. For P=50 and s=57, this gives parent 7 with order
            // N_harmonic.
            t.best_snapshot[i] = {s < P ? s : s - P, s < P ? 1 : in.N_harmonic, t.satellite_dstar[s]};
          }
        }
      }

  // Without any accepted vector, only this message is written and the best listing is skipped.
  if (t.accepted_vectors == 0) {
    const std::string message =
        fmt("(A,F8.5)", " => No solution found within the given tolerance: Error <", in.TOL);
    window_line(job, message);
    result_line(job, message);
    return;
  }
  write_best_listing(job);
}

}  // namespace rurivaded
