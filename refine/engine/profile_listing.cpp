// Listing, summary and run-accumulation records of the profile parameters of a phase in a
// pattern, written at the end of every call of apply_profile_shifts (see profile_listing.h).
#include "refine/engine/profile_listing.h"

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/fixed_format.h"
#include "refine/engine/summary_format.h"
#include "refine/records/run_accumulation.h"

namespace refine::engine {

using namespace refine::records;

namespace {

// The profile slots of the main blocks, in their order: scale, shape, overall B, U V W (the cell
// follows these six in the listing), preferred orientation, asymmetry, X Y (the last for a phase
// with generalized strain or size), strain, size.
constexpr std::array<int, 19> kMainSlots{1,  17, 2,  3,  4,  5,  12, 13, 14, 35,
                                         36, 37, 15, 16, 18, 19, 20, 28, 29};
// Slots 1, 17, 2, 3, 4, 5 (scale, shape, overall B, U V W) are the six triples listed before the
// cell's six rows.
constexpr std::span<const int> kSlotsBeforeCell = std::span(kMainSlots).first(6);
// The other 13 slots from 12 on: preferred orientation, asymmetry and X Y, then the strain slots
// 18..20 and the size slots 28, 29.
constexpr std::span<const int> kSlotsAfterCell = std::span(kMainSlots).subspan(6);
// The first 14 slots end at X Y (15, 16). So for a phase with Str != 0 these blocks show neither
// strain 18..20 nor size 28, 29. Its generalized strain and size groups read slots 18..27 and
// 29..34 instead.
constexpr std::span<const int> kGeneralizedSlots = std::span(kMainSlots).first(14);
// Eight slots: preferred orientation 12, 13, then asymmetry 14, 35..37, then X Y 15, 16.
constexpr std::span<const int> kGeneralizedSlotsAfterCell = kGeneralizedSlots.subspan(6);

// Reads the values of one call: triples (value, shift, sigma) and pairs (value, sigma) of slots.
class profile_items {
 public:
  // Keeps references to job and r, not copies, so every read sees their contents at the time of
  // the call.
  profile_items(const refinement_job& job, int pattern, int phase, const profile_shift_results& r)
      : job_(job), pattern_(pattern), phase_(phase), r_(r) {}

  // The value of slot j for this phase and pattern. Shifts and sigmas come from r, indexed by the
  // same slot number.
  float value(int j) const { return job_.profile_parameters[phase_][j][pattern_]; }

  // Three numbers per slot, in slot order. For slots {1, 17} the result is value(1), shift[1],
  // sigma[1], value(17), shift[17], sigma[17].
  std::vector<float> triples(std::span<const int> slots) const {
    std::vector<float> out;
    for (int j : slots) out.insert(out.end(), {value(j), r_.shift[j], r_.sigma[j]});
    return out;
  }
  // The same layout over the inclusive range first..last; first > last gives an empty vector.
  std::vector<float> triples(int first, int last) const {
    std::vector<float> out;
    for (int j = first; j <= last; ++j) out.insert(out.end(), {value(j), r_.shift[j], r_.sigma[j]});
    return out;
  }
  // Two numbers per slot, without the shift, as in the summary's value and sigma columns.
  std::vector<float> pairs(std::span<const int> slots) const {
    std::vector<float> out;
    for (int j : slots) out.insert(out.end(), {value(j), r_.sigma[j]});
    return out;
  }
  std::vector<float> pairs(int first, int last) const {
    std::vector<float> out;
    for (int j = first; j <= last; ++j) out.insert(out.end(), {value(j), r_.sigma[j]});
    return out;
  }
  // Values of slots first..last, then their standard deviations.
  std::vector<float> values_then_sigmas(int first, int last) const {
    std::vector<float> out;
    for (int j = first; j <= last; ++j) out.push_back(value(j));
    // All values come before all sigmas. Five slots therefore fill a row of five values and then a
    // row of five sigmas, which is what the 5F10.5,/,5F10.5 formats below expect.
    for (int j = first; j <= last; ++j) out.push_back(r_.sigma[j]);
    return out;
  }
  // Cell entries 1..6 of r, with index 0 never read, each as value, change and sigma. That gives
  // 18 numbers, one triple for each of the listing's six cell rows.
  std::vector<float> cell_triples() const {
    std::vector<float> out;
    for (int i = 1; i <= 6; ++i)
      out.insert(out.end(), {r_.cell[i], r_.cell_change[i], r_.cell_sigma[i]});
    return out;
  }

 private:
  const refinement_job& job_;
  int pattern_, phase_;
  const profile_shift_results& r_;
};

// Concatenates the parts in the order given, so the format's groups must be listed in the same
// order.
std::vector<float> joined(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Main listing block of a phase without generalized strain or size: its layout by abscissa.
constexpr std::string_view kListingTof =
    "(/,' => Overall scale factor: ',3F14.9,/,' => T.O.F. extinct. parameter : ',3F10.6,/,"
    "' => Overall tem. factor: ',3F10.6,/,' => T.O.F. FWHM: sig2,sig1,sig0: ',/,"
    "3(5X,3F10.6,/),' => Cell parameters: ',/,6(4X,3F11.6,/),' => Preferred orientation: ',/,"
    "2(5X,3F10.6,/),' => T.O.F. shape a0,b0,a1,b1: ',/,4(5X,3F10.6,/),"
    "' => Xtof and Ytof parameters: ',/,2(5X,3F10.6,/),' => Strain parameters s2,s1,s0: ',/,"
    "3(5X,3F10.6,/),' => Size   parameters z1,z0: ',2(/,5X,3F10.6))";
constexpr std::string_view kListingOther =
    "(/,' => Overall scale factor: ',3F14.9,/,' => Eta(p-Voigt) or m(Pearson VII): ',3F10.6,/,"
    "' => Overall tem. factor: ',3F10.6,/,' => Halfwidth parameters: ',/,3(5X,3F10.6,/),"
    "' => Cell parameters: ',/,6(4X,3F11.6,/),' => Preferred orientation: ',/,"
    "2(5X,3F10.6,/),' => Asymmetry parameters: ',/,4(5X,3F10.6,/),' => X and Y parameters: ',/,"
    "2(5X,3F10.6,/),' => Strain parameters: ',/,3(5X,3F10.6,/),' => Size   parameters: ',"
    "2(/,5X,3F10.6))";
constexpr std::string_view kListingGeneralized =
    "(/,' => Overall scale factor: ',3F14.9,/,' => ETA(p-Voigt) or M(Pearson VII): ',3F10.6,/,"
    "' => Overall Tem. factor: ',3F10.6,/,' => Halfwidth parameters: ',/,3('     ',3F10.6,/),"
    "' => Cell parameters: ',/,6('     ',3F11.6,/),' => Preferred orientation: ',/,"
    "2('     ',3F10.6,/),' => Asymmetry parameters: ',/,4('     ',3F10.6,/),"
    "' => X and Y parameters: ',/,2('     ',3F10.6,/))";
constexpr std::string_view kListingIntegrated =
    "(/,' => Scale factors: ',/,6('     ',3F14.9,/),/,' => Extinction Parameters: ',/,"
    "7('     ',3F11.6,/),/)";

constexpr std::string_view kSummaryTof =
    "(' => Overall scale factor : ',2F14.9,/,' => T.O.F. extinction    : ',2F10.5,/,"
    "' => Overall tem. factor  : ',2F10.5,/,' => T.O.F. FWHM sig-2,1,0: ',2F10.5,/,"
    "2(27X,2F10.5,/),' => Preferred orientation: ',2F10.5,/,27X,2F10.5,/,"
    "' => T.O.F.   a0,b0,a1,b1 : ',2F10.5,/,3(27X,2F10.5,/),' => Xtof and ytof params : ',"
    "2F10.5,/,27X,2F10.5,/,' => Strain par. s2,s1,s0 : ',2F10.5,/,2(27X,2F10.5,/),"
    "' => Size parameters z1,z0: ',2F10.5,/,27X,2F10.5)";
constexpr std::string_view kSummaryOther =
    "(' => overall scale factor : ',2F14.9,/,' => Eta(p-v) or m(p-vii) : ',2F10.5,/,"
    "' => Overall tem. factor  : ',2F10.5,/,' => Halfwidth parameters : ',2F10.5,/,"
    "2(27X,2F10.5,/),' => Preferred orientation: ',2F10.5,/,27X,2F10.5,/,"
    "' => Asymmetry parameters : ',2F10.5,/,3(27X,2F10.5,/),' => X and y parameters   : ',"
    "2F10.5,/,27X,2F10.5,/,' => Strain parameters    : ',2F10.5,/,2(27X,2F10.5,/),"
    "' => Size   parameters    : ',2F10.5,/,27X,2F10.5)";
constexpr std::string_view kSummaryGeneralized =
    "(' => Overall scale factor : ',2F14.9,/,' => ETA(p-V) or M(P-VII) : ',2F10.5,/,"
    "' => Overall Tem. factor  : ',2F10.5,/,' => Halfwidth parameters : ',2F10.5,/,"
    "2(27(' '),2F10.5,/),' => Preferred orientation: ',2F10.5,/,27(' '),2F10.5,/,"
    "' => Asymmetry parameters : ',2F10.5,/,3(27(' '),2F10.5,/),' => X and Y parameters   : ',"
    "2F10.5,/,27(' '),2F10.5,/)";
constexpr std::string_view kSummaryIntegrated =
    "(/,' ==> OVERALL PARAMETERS:',/,/,' => Scale factors        : ',/,6(27(' '),2F14.9,/),/,"
    "' => Extinction parameters: ',/,7(27(' '),2F11.6,/),/)";

// The text written after a propagation vector. It is empty when Jbt is 5 or -5; otherwise it says
// whether K is marked equivalent to -K. The summary's equivalent form adds a leading and trailing
// space.
std::string vector_remark(const refinement_job& job, int phase, int k, bool summary) {
  const int jbt = job.phase_control[phase].Jbt;
  if (jbt == 5 || jbt == -5) return "";
  if (job.propagation_vectors[phase].kvector_pm_equivalent[k] == 0)
    return "K non-equivalent to -K (1/2 * Fourier_C)";
  return summary ? " K equivalent to -K " : "K equivalent to -K";
}

}  // namespace

// Only the value 1 of each flag counts. listing_flag 1 writes to the listing unit. final_flag 1
// writes to the summary unit, and also to the run-accumulation records when Rpa is positive. With
// neither flag at 1, nothing is written.
void write_profile_listing(refinement_job& job, int pattern, int phase,
                           const profile_shift_results& r, int listing_flag, int final_flag) {
  const profile_items items(job, pattern, phase, r);
  const phase_control_record& pc = job.phase_control[phase];
  const pattern_control_record& pat = job.pattern_control[pattern];
  const int irf = job.phase_pattern_control[phase].Irf[pattern];
  // Irf of 4 or -4 swaps the profile, cell, width and shape blocks for the scale and extinction
  // blocks. These hold 13 triples or pairs, slots 1..5 then 12..19. So slot 12 fills the sixth
  // scale-factor row and slots 13..19 the seven extinction rows.
  const bool integrated = irf == 4 || irf == -4;
  // One less than Npr. A value of 11 adds the split pseudo-Voigt slots 46..50; a value of 4, or 8
  // and above, adds the pair 41, 42.
  const int nprof = job.phase_pattern_control[phase].Npr[pattern] - 1;
  const bool tof = pat.Uni == 1;
  const bool listing = listing_flag == 1;
  const bool last = final_flag == 1;
  // Records are written only on a final call, and only when Rpa is positive.
  const bool records = last && job.run_control.Rpa > 0;
  // out writes one line to the listing unit per call, sum one line to the summary unit.
  auto out = [&](const std::string& text) { job.units.write_line(listing_unit, text); };
  auto sum = [&](const std::string& text) { job.units.write_line(summary_unit, text); };

  // 1. Main listing block.
  if (listing && pc.Str == 0 && !integrated) {
    // 25 triples in the format's order: 6 slots, the 6 cell rows, then 13 slots. That makes 75
    // numbers for the format's 25 groups of three.
    const auto values = joined(
        {items.triples(kSlotsBeforeCell), items.cell_triples(), items.triples(kSlotsAfterCell)});
    out(common::fmt_widened(tof ? kListingTof : kListingOther, common::kept_apart(values)));
    if (nprof == 11)
      out(common::fmt_widened("(' => SPLIT PV PARAMS. (UR,VR,WR,ET0R,XR): ',5(/,5X,3F10.6))",
                              common::kept_apart(items.triples(46, 50))));
    // The time-of-flight widths GAM2..GAM0 and LSTR read slots 46..49. These are the same slots
    // the split pseudo-Voigt line reads when nprof is 11.
    if (tof)
      out(
          common::fmt_widened("(/,' => T.O.F. FWHM: GAM2,GAM1,GAM0: ',/,3(5X,3F10.6,/),"
                              "' => STRAIN PARAMETER  LSTR : ',/,(5X,3F10.6,/))",
                              common::kept_apart(items.triples(46, 49))));
  }
  // Str != 0 is tested without regard to Irf, so an integrated phase with generalized strain or
  // size also gets this block.
  if (listing && pc.Str != 0) {
    // 20 triples: the 6 leading slots, the 6 cell rows, then the 8 slots up to X Y.
    const auto values = joined({items.triples(kSlotsBeforeCell), items.cell_triples(),
                                items.triples(kGeneralizedSlotsAfterCell)});
    out(common::fmt_widened(kListingGeneralized, common::kept_apart(values)));
  }
  // 2. Integrated-intensity scale factors and extinction.
  if (listing && integrated)
    out(common::fmt_widened(
        kListingIntegrated,
        common::kept_apart(joined({items.triples(1, 5), items.triples(12, 19)}))));
  // 3. Second-wavelength widths and further shape parameters.
  const bool shape_pair = nprof == 4 || nprof >= 8;
  // Skipped for integrated phases. A non-zero uvw2_flag adds the widths of the second wavelength
  // from slots 43..45.
  if (listing && !integrated) {
    if (pat.uvw2_flag != 0)
      out(common::fmt_widened("(' => U,V,W for Lambda(2): ',3(/,'     ',3F8.5))",
                              common::kept_apart(items.triples(43, 45))));
    // Slots 41, 42, under a heading chosen by the abscissa: absorption for time of flight, further
    // shape otherwise.
    if (shape_pair)
      out(common::fmt_widened(tof ? "(' => Absorption parameters: ',2(/,'     ',3F10.6))"
                                  : "(' => Further shape parameters: ',2(/,'     ',3F10.6))",
                              common::kept_apart(items.triples(41, 42))));
  }
  // 4. Propagation vectors.
  const int nvk = pc.Nvk;
  const auto& vectors = job.propagation_vectors[phase];
  if (listing) {
    // Each vector k gives nine numbers, its three components each with shift and sigma. They
    // follow k and are followed by the vector remark.
    for (int k = 1; k <= nvk; ++k) {
      std::vector<float> v;
      for (int c = 1; c <= 3; ++c)
        v.insert(v.end(), {vectors.components[k][c], r.vector_shift[k][c], r.vector_sigma[k][c]});
      out(common::fmt_widened("(' => Propagation Vector',I3,' [K]=',3(3F8.4,' '),/,' -> ',A)", k,
                              common::kept_apart(v), vector_remark(job, phase, k, false)));
    }
  }
  // 5. Cell and propagation vectors in the summary.
  if (last && !integrated) {
    // The summary gives the cell with sigmas only, one row for each of entries 1..6.
    sum(summary_fmt("(/,A)", " => Cell parameters      :"));
    for (int i = 1; i <= 6; ++i) sum(summary_fmt("(27X,2F10.5)", r.cell[i], r.cell_sigma[i]));
    sum(" ");
    // subspan(1) drops index 0, passing the six 1-based cell entries and their sigmas.
    if (records)
      write_cell_records(job, std::span(r.cell).subspan(1), std::span(r.cell_sigma).subspan(1),
                         nvk);
    if (nvk != 0) {
      sum(summary_fmt("(/,A,/)", " => Propagation vectors [K]:"));
      for (int k = 1; k <= nvk; ++k) {
        // Components and sigmas are 1-based as well, so each span starts at index 1.
        const auto comps = std::span(vectors.components[k]).subspan(1);
        const auto sigmas = std::span(r.vector_sigma[k]).subspan(1);
        sum(summary_fmt("(I5,3F10.5,' ->',A,/,5X,3F10.5)", k, comps,
                        vector_remark(job, phase, k, true), sigmas));
        if (records) write_vector_records(job, k, comps, sigmas);
      }
      sum(" ");
    }
  }
  // 6. Profile parameters in the summary.
  if (last && !integrated) {
    if (pc.Str == 0) {
      // 19 pairs and no cell: scale through size in kMainSlots order, 38 numbers for the format's
      // 19 rows.
      sum(summary_fmt(tof ? kSummaryTof : kSummaryOther, items.pairs(kMainSlots)));
      if (nprof == 11)
        sum(summary_fmt("(' => Split PV parameters (Ur,Vr,Wr,ETAr0,Xr): ',5(/,27X,2F10.5))",
                        items.pairs(46, 50)));
      if (tof)
        sum(
            common::fmt_widened("(/,' => T.O.F. FWHM gam-2,1,0: ',2F10.5,/,2(27X,2F10.5,/),"
                                "' => Strain parameter LSTR: ',2F10.5)",
                                items.pairs(46, 49)));
      // The records take the same 19 pairs that the summary shows.
      if (records) write_profile_records(job, items.pairs(kMainSlots));
    } else {
      // 14 pairs ending at X Y, used for both the summary and the records.
      const auto pairs = items.pairs(kGeneralizedSlots);
      sum(summary_fmt(kSummaryGeneralized, pairs));
      if (records) write_profile_records(job, pairs);
    }
  }
  // 7. Integrated-intensity scale factors and extinction in the summary.
  if (last && integrated)
    sum(summary_fmt(kSummaryIntegrated, joined({items.pairs(1, 5), items.pairs(12, 19)})));
  // 8. Second-wavelength widths and further shape parameters in the summary.
  if (last && !integrated) {
    if (pat.uvw2_flag != 0)
      sum(summary_fmt("(' => U,V,W for Lambda(2)  : ',/,3(27(' '),2F10.5,/),/)",
                      items.pairs(43, 45)));
    if (shape_pair)
      sum(summary_fmt(tof ? "(/,' => Absorption parameters: ',/,2(27(' '),2F10.5,/),/)"
                          : "(/,' => Add. shape parameters: ',/,2(27(' '),2F10.5,/),/)",
                      items.pairs(41, 42)));
  }
  // 9. Optional groups of the phase.
  if (pc.Sol != 0) {
    if (listing) {
      out(common::fmt_widened("(/,/,A,/)", " => Additional Asymmetry & Shift Parameters"));
      out(common::fmt_widened("(A,A)", "    Asymm   delta   Sigma   Shift1   delta   Sigma   ",
                              "Shift2   delta   Sigma "));
      // Slots 38..40 as three triples on one row. The format's five groups leave two unused.
      out(common::fmt_widened("(1X,5(3F8.4,1X))", common::kept_apart(items.triples(38, 40))));
      out(common::fmt_widened("(/,/)"));
    }
    if (last) {
      sum(summary_fmt("(/,A,/)", " => Additional Asymmetry & Shift Parameters"));
      sum(summary_fmt("(22X,A)", " Asymmetry    Shift1    Shift2"));
      // Values of slots 38..40 on one row, with their sigmas on the row below.
      sum(summary_fmt("(22X,3F10.5,/,22X,3F10.5)", items.values_then_sigmas(38, 40)));
    }
  }
  // A Strain_Model above 8 adds slots 21..25. The listing shows them as five triples on one row;
  // the summary shows five values over five sigmas.
  if (pc.Strain_Model > 8) {
    if (listing) {
      out(common::fmt_widened("(/,/,A,/,/)", " => Additional strain parameters:"));
      out(common::fmt_widened("(1X,5(3F8.2,1X))", common::kept_apart(items.triples(21, 25))));
      out(common::fmt_widened("(/,/)"));
    }
    if (last) {
      sum(summary_fmt("(/,A,/)", " => Additional strain parameters ==>"));
      sum(summary_fmt("(5F10.5,/,5F10.5)", items.values_then_sigmas(21, 25)));
    }
  }
  // Nine slots 51..59. The listing gives three lines of three triples, the summary three lines of
  // three pairs.
  if (pc.Size_Model >= 15) {
    if (listing) {
      out(common::fmt_widened("(/,A)", " => Spherical Harmonics coeff.(size):"));
      out(common::fmt_widened("(3(/,3(1X,3F14.6)))", common::kept_apart(items.triples(51, 59))));
    }
    if (last) {
      sum(summary_fmt("(/,A)", " => Spherical Harmonics coeff.(size):"));
      sum(summary_fmt("(3(/,3(1X,2F11.5)))", items.pairs(51, 59)));
    }
  }
  // Str 1 or 3 gives ten generalized strain slots 18..27, in two groups of five. Each group is
  // listed as five triples on one row.
  if (pc.Str == 1 || pc.Str == 3) {
    if (listing) {
      out(common::fmt_widened("(/,/,A,/,/)", " => Generalized strain parameters:"));
      out(common::fmt_widened("(1X,5(3F8.2,1X))", common::kept_apart(items.triples(18, 22))));
      out(common::fmt_widened("(/,/)"));
      out(common::fmt_widened("(1X,5(3F8.2,1X))", common::kept_apart(items.triples(23, 27))));
    }
    if (last) {
      sum(summary_fmt("(/,A,/)", " => Generalized strain parameters ==>"));
      sum(summary_fmt("(5F10.5,/,5F10.5)", items.values_then_sigmas(18, 22)));
      sum(summary_fmt("(5F10.5,/,5F10.5)", items.values_then_sigmas(23, 27)));
      sum(" ");
      if (records) {
        // Each group is split into its five values and its five sigmas. For first 23 that is slots
        // 23..27, then their sigmas.
        for (int first : {18, 23}) {
          const auto v = items.values_then_sigmas(first, first + 4);
          write_strain_records(job, std::span(v).first(5), std::span(v).subspan(5));
        }
      }
    }
  }
  // Str 2 or 3 gives six size slots 29..34. The listing's 18 numbers fill two rows of nine: slots
  // 29..31 on the first row, 32..34 on the second.
  if (pc.Str == 2 || pc.Str == 3) {
    if (listing) {
      out(common::fmt_widened("(/,/,A,/,/)", " => Generalized size parameters ==>"));
      out(common::fmt_widened("(2X,9F12.4,/,2X,9F12.4)",
                              common::kept_apart(items.triples(29, 34))));
    }
    if (last) {
      sum(summary_fmt("(/,A,/)", " => Generalized size parameters ==>"));
      // Six values on one row, their six sigmas on the next.
      sum(summary_fmt("(6F10.4,/,6F10.4)", items.values_then_sigmas(29, 34)));
      sum(" ");
    }
  }
  if (pc.Furth > 0) {
    if (listing)
      out(common::fmt_widened("(/,/,A,/,A)", " => Further parameters defined by user==>",
                              "  Name       Value         Shift         Sigma"));
    if (last)
      sum(summary_fmt("(/,A,/,A)", " => Further parameters defined by user ==>",
                      "     Name       Value         Sigma"));
    // Further parameters take the slots after offset. With offset 60 and Furth 3 they are slots
    // 61, 62, 63. The loop stops early once a slot would pass MPAR.
    const int offset = job.run_control.further_parameter_offset;
    for (int i = 1; i <= pc.Furth && offset + i <= MPAR; ++i) {
      const int j = offset + i;
      // Names are indexed 1..Furth within the phase, not by slot number.
      const std::string& name = job.further_parameter_names[phase][i];
      if (listing)
        out(common::fmt_widened("(1X,A4,3F14.6)", name, common::kept_apart(items.triples(j, j))));
      if (last) sum(summary_fmt("(5X,A4,2F14.6)", name, items.pairs(j, j)));
      // One record per further parameter, with its value and sigma, written only on a final call
      // with Rpa positive.
      if (records) write_further_parameter_record(job, name, items.value(j), r.sigma[j]);
    }
    // On a final call, a blank summary line closes the group.
    if (last) sum(" ");
  }
}

}  // namespace refine::engine
