// Matching of the observed lines against a list of calculated d* values: each line collects the
// first 24 entries within its tolerance, in list order, and keeps the closest of them.
#pragma once

#include <cmath>

#include "rurivaded/cobrante_job.h"

namespace rurivaded {

// dstar_of(e) is the d* of list entry e (0..entries-1); deviation(obs, dstar) the relative
// deviation of a candidate. False at the first line without a candidate. Otherwise every line's
// closest candidate (the first on a tie) is in `closest`, and `sum` holds the sum over the lines
// of their smallest deviations.
template <class DstarOf, class Deviation>
bool match_observed_lines(const search_input& in, int entries, DstarOf dstar_of, Deviation deviation,
                          line_candidates& candidates, std::array<int, kMaxObservedLines>& closest,
                          double& sum) {
  sum = 0;
  for (int i = 0; i < in.NOBS; ++i) {
    int& count = candidates.count[i];
    count = 0;
    const float obs = in.obs_dstar[i];
    float smallest = 0;
    for (int e = 0; e < entries; ++e) {
      const float dstar = dstar_of(e);
      if (std::fabs(dstar - obs) > in.obs_tolerance[i]) continue;
      if (count == kMaxCandidates) break;
      candidates.index[i][count++] = e;
      const float d = deviation(obs, dstar);
      if (count == 1 || d < smallest) {
        smallest = d;
        closest[i] = e;
      }
    }
    if (count == 0) return false;
    sum += smallest;
  }
  return true;
}

}  // namespace rurivaded
