// The phase reflection file: selection, position groups, clusters and RF2.
#include "refine/output/phase_reflection_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/fixed_format.h"
#include "refine/output/structure_file_support.h"
#include "refine/records/file_lines.h"
#include "refine/records/job_files.h"

namespace refine::output {

using namespace refine::records;

namespace {

// The option number names the file both in job_file_plan and in open_job_file, so the skipped file
// and the written one share a name.
constexpr int phase_hkl_option = 10;
constexpr int phase_hkl_unit = 16;
constexpr float smallest_f2 = 0.001f;          // weaker reflections are not written
constexpr float same_position = 0.001f;        // positions closer than this coincide
// Compared with 200·|a−b|/(a+b), the difference as a percentage of the mean.
constexpr float same_f2_percent = 0.1f;        // F2cal within 0.1 percent: equivalent

// The representative is the member that closes the cluster: the last, and so the weakest, of its
// position group's run.
struct cluster {
  int representative = 0;  // index into the pattern's table, from 0
  double f2cal = 0, f2obs = 0;
  float multiplicity = 0;
};

class phase_hkl_writer {
 public:
  // ntot is clamped to 0..IRS, so every index stays inside the reflection table.
  phase_hkl_writer(refinement_job& job, int p, int ntot, int phase)
      : job_(job), p_(p), ntot_(std::clamp(ntot, 0, IRS)), phase_(phase),
        table_(job.reflections[p]) {}

  // Clusters are gathered before anything is written, because the header prints their count and
  // RF2. For example, F2cal/F2obs pairs 10/12 and 20/18 give RF2 = 100·4/30 ≈ 13.3.
  void write() {
    gather_clusters();
    double difference = 0, observed = 0;
    for (const cluster& c : clusters_) {
      difference += std::fabs(c.f2cal - c.f2obs);
      observed += c.f2obs;
    }
    // With no observed F2, the sum is taken as 1 and RF2 becomes 100·Σ|difference|.
    if (observed < 1e-20) observed = 1.0;
    const float rf2 = static_cast<float>(100.0 * difference / observed);

    open_job_file(job_, phase_hkl_option, p_, phase_);
    const pattern_control_record& pc = job_.pattern_control[p_];
    // Read back by blanks: every number stands apart (see fmt_kept_apart()).
    put(common::fmt_kept_apart("(A,I3,1X,A30)", " Phase No: ", phase_, job_.phase_names[phase_]));
    put(common::fmt_kept_apart("(2I8,F8.2,A,F6.2)", static_cast<int>(clusters_.size()),
                               static_cast<int>(std::lround(pc.Numor)), pc.Tsample,
                               " RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} = ",
                               common::kept_in_width(rf2)));
    const int nvk = job_.phase_control[phase_].Nvk;
    const auto& vectors = job_.propagation_vectors[phase_].components;
    if (nvk != 0) {
      put(common::fmt_kept_apart("(A,I3)", " Number of propagation vectors:", nvk));
      // The header gives nvk, but at most NEQV vectors are listed.
      for (int j = 1; j <= std::min(nvk, NEQV); ++j)
        put(common::fmt_kept_apart("(I3,2X,3F10.5)", j, vectors[j][1], vectors[j][2],
                                   vectors[j][3]));
    }
    for (const cluster& c : clusters_) {
      const reflection_code_fields f = unpack_reflection_code(table_.reflection_code[c.representative]);
      const int mult = static_cast<int>(std::lround(c.multiplicity));
      const float f2cal = static_cast<float>(c.f2cal), f2obs = static_cast<float>(c.f2obs);
      if (nvk == 0) {
        put(common::fmt_kept_apart("(3I4,I5,2F14.3)", f.h, f.k, f.l, mult, f2cal, f2obs));
        continue;
      }
      // A k-vector index outside 1..NEQV is still printed, with q left equal to hkl.
      const int n = table_.reflection_kvector[c.representative];
      std::array<float, 3> q{static_cast<float>(f.h), static_cast<float>(f.k),
                             static_cast<float>(f.l)};
      if (n >= 1 && n <= NEQV)
        for (int i = 0; i < 3; ++i) q[i] += vectors[n][i + 1];
      put(common::fmt_kept_apart("(4I4,I5,2F14.3,2X,3F8.4)", f.h, f.k, f.l, n, mult, f2cal, f2obs,
                                 q));
    }
    job_.units.close(phase_hkl_unit);
  }

 private:
  void put(const std::string& lines) { job_.units.write_line(phase_hkl_unit, lines); }
  float position(int r) const { return table_.reflection_peak[r][1]; }
  float f2(int r) const { return table_.reflection_f2[r]; }

  void gather_clusters() {
    // The phase's reflections strong enough to be written, in the pattern's order.
    std::vector<int> selected;
    for (int r = 0; r < ntot_; ++r)
      if (unpack_reflection_code(table_.reflection_code[r]).phase == phase_ && f2(r) >= smallest_f2)
        selected.push_back(r);
    // Groups of coinciding positions, each put in order of decreasing F2cal.
    std::size_t first = 0;
    // A group holds the reflections within 0.001 of the group's first member, not of its
    // neighbour, so a slow drift can start a new group.
    while (first < selected.size()) {
      std::size_t last = first + 1;
      while (last < selected.size() &&
             std::fabs(position(selected[last]) - position(selected[first])) <= same_position)
        ++last;
      // An exchange sort inside the group: after pass i, position i holds the group's largest
      // remaining F2cal.
      for (std::size_t i = first; i < last; ++i)
        for (std::size_t j = i + 1; j < last; ++j)
          if (f2(selected[j]) > f2(selected[i])) std::swap(selected[i], selected[j]);
      first = last;
    }
    // Clusters: a reflection closes the open cluster unless the next one lies at its position
    // with an F2cal within 0.1 percent.
    cluster open;
    int members = 0;
    for (std::size_t i = 0; i < selected.size(); ++i) {
      const int r = selected[i];
      open.f2cal += f2(r);
      // Holds Iobs/(L·scale·po), which calc_reflection_values leaves there.
      open.f2obs += table_.reflection_sigma[r];
      ++members;
      bool closes = i + 1 == selected.size();
      if (!closes) {
        const int s = selected[i + 1];
        // The position test uses next minus current without fabs. It assumes the selection runs in
        // non-decreasing position.
        closes = position(s) - position(r) >= same_position ||
                 200.0f * std::fabs(f2(r) - f2(s)) / (f2(r) + f2(s)) >= same_f2_percent;
      }
      if (!closes) continue;
      open.representative = r;
      // The member count times the representative's multiplicity. Three equivalent reflections of
      // multiplicity 4 give 12.
      open.multiplicity = static_cast<float>(members * table_.reflection_multiplicity[r]);
      clusters_.push_back(open);
      open = cluster{};
      members = 0;
    }
  }

  refinement_job& job_;
  int p_;
  int ntot_;
  int phase_;
  // Refers into the job, so the writer must not outlive it.
  const reflection_table& table_;
  std::vector<cluster> clusters_;
};

}  // namespace

void write_phase_hkl_file(refinement_job& job, int p, int ntot, int phase) {
  const phase_control_record& pc = job.phase_control[phase];
  const phase_pattern_control_record& ppc = job.phase_pattern_control[phase];
  // Skipped only for a |Jbt| 2 phase that contributes to p with |Irf| not 4. The skipped file's
  // name is the first name of the first plan entry.
  if (std::abs(pc.Jbt) == 2 && ppc.contribution[p] != 0 && std::abs(ppc.Irf[p]) != 4) {
    const std::string name = job_file_plan(job, phase_hkl_option, p, phase).front().names.front();
    write_listing(job, " => Phase reflection file of phase " + std::to_string(phase) +
                           " not written: " + name +
                           " keeps the profile-matching intensities of the phase");
    return;
  }
  phase_hkl_writer(job, p, ntot, phase).write();
}

}  // namespace refine::output
