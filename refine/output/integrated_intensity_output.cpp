// The integrated-intensity file of a profile-matching phase: the intensities extracted at the end
// of the run, with reflections that overlap too much to be separated regrouped into clusters
// (members written as -1.00, the last reflection of a cluster carrying its sums), in the layout
// that the integrated-intensity reader takes.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "refine/output/final_output_services.h"
#include "refine/records/file_lines.h"
#include "refine/records/job_files.h"

namespace refine::output {

using namespace refine::records;

namespace {

constexpr int kIntensityOutputUnit = 26;
constexpr int kIntensityOutputOption = 22;

}  // namespace

void write_integrated_intensity_file(refinement_job& job, int intensity_count, int phase,
                                     int pattern) {
  // There are m listed reflections. index_of(i) turns listing position i into a 1-based index of
  // the reflection table, taken from reflection_file_value.
  const int m = intensity_count;
  reflection_table& t = job.reflections[pattern];
  const phase_control_record& control = job.phase_control[phase];
  const phase_pattern_control_record& pp = job.phase_pattern_control[phase];
  const pattern_control_record& pc = job.pattern_control[pattern];
  // Any nonzero Nvk, negative included, selects the layout with a vector-number column and a list
  // of propagation vectors.
  const bool vectors = control.Nvk != 0;

  // 1. Header lines.
  open_job_file(job, kIntensityOutputOption, pattern, phase);
  const int u = kIntensityOutputUnit;
  write_lines(job, u,
              common::fmt("(A,I3,1X,A30,A)", " Phase No: ", phase,
                          common::fixed_length(job.phase_names[phase], title_length),
                          "  Overlaped Reflections Re-grouped "));
  // The second line is the record format that the reader applies to the lines below, padded to 30
  // characters. With vectors it has one more integer column, matching the (4I4,...) records.
  write_lines(
      job, u,
      common::fixed_length(vectors ? "(4i4,2f12.2,i4,3f8.0)" : "(3i4,2f12.2,i4,3f8.0)", 30));
  write_lines(job, u, common::fmt_in_width("(F8.4,2I4)", pc.lambda1, 0, 2));
  // The Cthm and Rpolarz line is written only when the pattern's Jtyp for this phase is 0.
  if (pp.Jtyp[pattern] == 0)
    write_lines(job, u, common::fmt_in_width("(2F10.4)", pc.Cthm, pc.Rpolarz));
  if (vectors) {
    write_lines(job, u, common::fmt("(I4)", control.Nvk));
    for (int j = 1; j <= std::min(control.Nvk, NEQV); ++j) {
      const auto& k = job.propagation_vectors[phase].components[j];
      write_lines(job, u, common::fmt_in_width("(I3,3F10.5)", j, k[1], k[2], k[3]));
    }
  }

  // 2. The grouping constants.
  float cw = pp.RMub[pattern], ci = pp.RMuc[pattern];
  // Constants below 0.01 count as unset and take the defaults Cw = 1 and Ci = 0.2, which the
  // listing then shows.
  if (cw < 0.01f) cw = 1.0f;
  if (ci < 0.01f) ci = 0.2f;
  write_listing(
      job,
      common::fmt("(/,A,/)", " ==> Conditions (\"a\" or \"b\") to group peaks in CODFILn.INT:"));
  write_listing(
      job, common::fmt_widened("(2(3X,A,2X,A5,F5.2,/))",
                               "a) TwTh(i+1)-TwTh(i) < (Fwhm(i)+Fwhm(i+1))*Cw/2", "Cw = ", cw,
                               "b) TwTh(i+1)-TwTh(i) < (Fwhm(i)+Fwhm(i+1))/2 and Io(i+1)<Isum*Ci",
                               "Ci = ", ci));

  // 3. Regrouping of the listed reflections (ascending position).
  auto index_of = [&](int i) { return static_cast<int>(t.reflection_file_value[i - 1]); };
  auto& io = t.reflection_iobs;
  auto& sigma = t.reflection_sigma;
  float isum = 0.0f, s2 = 0.0f;
  // Adjacent listed reflections are compared pairwise. The intensity and variance of reflection i
  // join the open sums, and i closes its cluster only when neither test joins it to i+1. For
  // example, with Cw = 1, widths 0.1 and 0.1, and a separation of 0.08, test a holds (0.08 < 0.1),
  // so i becomes a member.
  for (int i = 1; i <= m - 1; ++i) {
    s2 += sigma[i - 1] * sigma[i - 1];
    isum += io[i - 1];
    const int a = index_of(i), b = index_of(i + 1);
    // Column 1 of reflection_peak is the peak position and column 0 the width, as the two printed
    // conditions use them.
    const float delta = t.reflection_peak[b - 1][1] - t.reflection_peak[a - 1][1];
    const float width = t.reflection_peak[a - 1][0] + t.reflection_peak[b - 1][0];
    const bool close_a = delta < cw * width / 2.0f;
    // io[i] is still the next reflection's own intensity, because only entries up to i−1 have been
    // rewritten so far.
    const bool close_b = delta < width / 2.0f && io[i] < ci * isum;
    if (close_a || close_b) {
      io[i - 1] = -1.0f;
    } else {
      io[i - 1] = isum;
      sigma[i - 1] = std::sqrt(s2);
      isum = s2 = 0.0f;
    }
  }
  // The last reflection always closes the final cluster: it adds the open intensity sum to its own
  // and combines its sigma with the open variances. The guard skips this for an empty list.
  if (m >= 1) {
    io[m - 1] += isum;
    sigma[m - 1] = std::sqrt(sigma[m - 1] * sigma[m - 1] + s2);
  }

  // 4. The records.
  for (int i = 1; i <= m; ++i) {
    const int r = index_of(i);
    // h, k and l come from the packed code of the table reflection that this listing position
    // names.
    const reflection_code_fields f = unpack_reflection_code(t.reflection_code[r - 1]);
    // A non-negative intensity with both it and sigma below 0.001 gets sigma 1. Cluster members,
    // written as −1, keep their sigma.
    if (io[i - 1] >= 0.0f && io[i - 1] < 0.001f && sigma[i - 1] < 0.001f) sigma[i - 1] = 1.0f;
    if (vectors)
      write_lines(
          job, u,
          common::fmt_in_width("(4I4,2F12.2,I4)", f.h, f.k, f.l, t.reflection_kvector[r - 1],
                               io[i - 1], sigma[i - 1], t.reflection_multiplicity[r - 1]));
    else
      write_lines(job, u,
                  common::fmt_in_width("(3I4,2F12.2)", f.h, f.k, f.l, io[i - 1], sigma[i - 1]));
  }
  job.units.close(u);
}

}  // namespace refine::output
