// Statements on the soft restraints of a phase (see restraint_report.h).
#include "refine/engine/restraint_report.h"

#include "common/fixed_format.h"

namespace refine::engine {

using namespace refine::records;

// Both records come from the job's global statistics. SM scales the restraints' weighted mean
// square by chi2 and by their count, so SM/S2 weighs the restraint misfit against the pattern's
// weighted residual S2.
std::array<std::string, 2> restraint_report_lines(const refinement_job& job, std::string_view kind,
                                                  char quantity, int count, float mean_square,
                                                  float rms) {
  const float chi2 = job.pattern_statistics.global_chi2;
  const float s2 = job.pattern_statistics.global_weighted_residual;
  const float sm = chi2 * static_cast<float>(count) * mean_square;
  // A zero S2 gives a ratio of 0 rather than a division by zero. For example, chi2 2, count 3 and
  // mean_square 0.5 give SM = 3, and with S2 = 6 the ratio is 0.5.
  const float ratio = s2 != 0.0f ? sm / s2 : 0.0f;
  const std::string q(1, quantity);
  // The quantity letter is put into both formula texts, so 'D' gives "(Dobs-Dcal)**2" and
  // "[Dobs-Dcal]**2".
  const std::string deviation = "(" + q + "obs-" + q + "cal)**2";
  return {common::fmt_widened("(/,A,/,A,I2,A,E12.3,4X,A,F12.5,/,A,E12.3,/,A,E12.3)",
                              " => Slack Constraints(" + std::string(kind) + "):",
                              "         Sum{W" + deviation + "}/", count, " =", mean_square,
                              " SM/S2 =", ratio, "    SM=Chi2*Sum{W" + deviation + "} =", sm,
                              "    S2=     Sum{w(yobs-ycal)**2} =", s2),
          common::fmt_widened("(A,I2,A,F10.4)", "   Rms=Sqrt{Sum[" + q + "obs-" + q + "cal]**2/",
                              count, "}=", rms)};
}

}  // namespace refine::engine
