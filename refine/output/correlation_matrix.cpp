// The correlation matrix of the refined parameters in the listing.
#include "refine/output/correlation_matrix.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/fixed_format.h"
#include "refine/records/file_lines.h"

namespace refine::output {

using namespace refine::records;

// The covariance matrix is held as one triangle, so the lambda orders each pair before calling
// normal_index; c(5,2) and c(2,5) read the same element.
void write_correlation_matrix(refinement_job& job) {
  const int n = job.run_control.refined_count;
  if (n < 2 || job.run_control.Mat == 0) return;
  auto c = [&](int i, int j) {
    return job.normal_matrix[normal_index(std::min(i, j), std::max(i, j))];
  };
  write_listing(job, common::fmt_widened("(/,/,A)", " => Correlation matrix ==>"));
  // Columns go in blocks of 19 to fit the (19I6) rows. With n = 40 the blocks are 1–19, 20–38 and
  // 39–40, and each block lists every row from 1 to n.
  for (int j1 = 1; j1 <= n; j1 += 19) {
    const int j2 = std::min(n, j1 + 18);
    std::vector<int> columns;
    for (int j = j1; j <= j2; ++j) columns.push_back(j);
    write_listing(job, common::fmt_widened("(A,19I6)", "     ", columns));
    for (int i = 1; i <= n; ++i) {
      std::vector<int> row;
      for (int j = j1; j <= j2; ++j) {
        const double product = c(i, i) * c(j, j);
        const double s = std::copysign(std::sqrt(std::fabs(product)), product);
        // Each entry is 100·c(i,j)/√(c(i,i)c(j,j)) plus 0.5, truncated. For example, 0.3 over 1
        // gives 30, and −0.453 gives −44.8, which truncates to −44. A zero denominator writes 0.
        row.push_back(s != 0.0 ? static_cast<int>(100.0 * c(i, j) / s + 0.5) : 0);
      }
      write_listing(job, common::fmt_widened("(I5,19I6)", i, row));
    }
  }
}

}  // namespace refine::output
