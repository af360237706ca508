// Reflection files and listing tables of the end of a run: the Fourier reflection file (".fou"),
// the reflection list (".hkl"), the phase reflection file, the saved-intensities file (".sav")
// and the reflection table of each phase in the listing.
#include "refine/output/reflection_lists.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/fixed_format.h"
#include "refine/crystal/symmetry_operator.h"
#include "refine/records/file_lines.h"
#include "refine/records/job_files.h"

namespace refine::output {

using namespace refine::records;
using namespace refine::crystal;

namespace {

// Positions of any size stay readable by blanks, and so do all the numbers of the listing table.
// The reflection lists that our reflection-list reader takes back by blanks (every Hkl but 4) and
// the phase reflection file keep every number apart, the indices too, wider where it fills or
// overflows its field; the integrated-intensity layout of Hkl 4, read by the columns of its format
// line, and the Fourier and saved-intensities files keep their width.
using common::kept_apart;
using common::kept_in_width;

// Degrees in one radian (180/pi); only the Fou +-4 Fourier records use it, to turn the phase angle
// from radians into degrees.
constexpr float kDegreesPerRadian = 57.29578f;

// Cuts or pads the text to exactly n characters. For example, "abc" with n 5 gives "abc  ", and a
// 40-character name with n 30 keeps its first 30. An empty text gives n blanks, so fixed-width A
// fields always line up.
std::string first(const std::string& text, std::size_t n) {
  std::string s = text.substr(0, std::min(n, text.size()));
  return s + std::string(n - s.size(), ' ');
}

bool has_vectors(const refinement_job& job, int ph) { return job.phase_control[ph].Nvk > 0; }

// True when (h2, k2, l2) is (h1, k1, l1) or its opposite under a rotation of the phase.
bool equivalent_reflections(const refinement_job& job, int ph, int h1, int k1, int l1, int h2,
                            int k2, int l2) {
  // Nsym counts the phase's operators; operator_rotation_index maps each operator to an entry of
  // the signed rotation table.
  const phase_symmetry& s = job.phase_symmetry[ph];
  const int a[3] = {h1, k1, l1};
  // The loop always makes at least one pass. With Nsym 0 it tries table rotation 1 alone, so a
  // phase without operators still compares the two index triples.
  for (int op = 0; op < std::max(s.Nsym, 1); ++op) {
    const int index = s.Nsym > 0 ? s.operator_rotation_index[op] : 1;
    // An operator with rotation index 0 has no table entry and is skipped.
    if (index == 0) continue;
    const rotation_matrix r = signed_table_rotation(index);
    int b[3];
    // The indices are a row vector multiplied by the rotation: b[j] sums a[i]*r[i][j] down column
    // j, not across row j.
    for (int j = 0; j < 3; ++j) b[j] = a[0] * r[0][j] + a[1] * r[1][j] + a[2] * r[2][j];
    // The opposite triple also counts as equivalent, so (1,0,0) and (-1,0,0) match under any
    // rotation that maps one to the other, or to itself.
    if ((b[0] == h2 && b[1] == k2 && b[2] == l2) || (b[0] == -h2 && b[1] == -k2 && b[2] == -l2))
      return true;
  }
  return false;
}

// The propagation vectors of a phase, a line each, their numbers spaced as `how` says: apart in
// the files read by blanks, in their width in the integrated-intensity list of Hkl 4.
void write_vector_lines(refinement_job& job, int unit, int ph, const char* layout,
                        common::out_arg::spacing how) {
  // Vector numbers and their components both count from 1. Each line carries n and then components
  // 1..3 of vector n.
  const propagation_vector_record& vk = job.propagation_vectors[ph];
  for (int n = 1; n <= job.phase_control[ph].Nvk; ++n)
    write_lines(job, unit, common::fmt_spaced(how, layout, n, vk.components[n][1],
                                              vk.components[n][2], vk.components[n][3]));
}

// The listing table's kind: 0 the general table, 1 the Thompson-Cox-Hastings widths, 2 the split
// profile; with the variants for Jbt +-10 (Imag) and propagation vectors.
struct listing_kind {
  // Row of the column-line table, 0 to 2, set by kind_of from the phase's profile number.
  int widths = 0;
  // Adds the Imag column. It is set only when the phase has no propagation vectors.
  bool imag = false;
  // Adds the IVK column and the H1..H3 components. It wins over imag when both would apply.
  bool vectors = false;
};

listing_kind kind_of(const refinement_job& job, int p, int ph) {
  // Npr is stored one above the profile code tested here. For example, Npr 8 gives npr 7 and the
  // Thompson-Cox-Hastings table (widths 1), Npr 12 gives npr 11 and the split table (widths 2),
  // and Npr 6 gives 5 and the general table.
  const int npr = job.phase_pattern_control[ph].Npr[p] - 1;
  listing_kind kind;
  kind.widths = (npr == 7 || npr == 9) ? 1 : npr == 11 ? 2 : 0;
  kind.vectors = has_vectors(job, ph);
  // A phase with Nvk > 0 gets the vector table even when |Jbt| is 10.
  kind.imag = !kind.vectors && std::abs(job.phase_control[ph].Jbt) == 10;
  return kind;
}

// Picks the header with the same row and variant as listing_row. Column 2 is for vectors, 1 for
// imag and 0 for neither, so each header names the columns of the rows that follow it.
const char* column_line(const listing_kind& k) {
  static const char* const lines[3][3] = {
      {"(/,' No.  Code     H   K   L  Mult    Hw     ETA/M   ','2theta/TOF     Icalc       Iobs      Sigma   Square-StrFactor',/)",
       "(/,' No.  Code     H   K   L  Mult    Hw     ETA/M   ','2theta/TOF     Icalc       Imag       Iobs      Sigma',/)",
       "(/,' No.  Code     H   K   L  IVK  Mult    Hw     ETA/M   ','2theta/TOF     Icalc       Iobs      Sigma     H1     H2    H3',/)"},
      {"(/,' No.  Code     H   K   L  Mult    Hw    2theta/TOF','      Icalc       Iobs      Sigma    HwG     HwL     ETA',/)",
       "(/,' No.  Code     H   K   L  Mult    Hw    2theta/TOF','      Icalc       Imag       Iobs      Sigma    HwG     HwL     ','ETA',/)",
       "(/,' No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF','      Icalc       Iobs      Sigma    HwG     HwL     ETA','     H1      H2      H3',/)"},
      {"(/,' No.  Code     H   K   L  Mult    Hw    2theta/TOF','      Icalc       Iobs      Sigma    HwL     HwR     ETAL','    ETAR ',/)",
       "(/,' No.  Code     H   K   L  Mult    Hw    2theta/TOF','      Icalc       Imag       Iobs      Sigma    HwL     HwR     ','ETAL     ETAR',/)",
       "(/,' No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF','      Icalc       Iobs      Sigma    HwL     HwR     ETAL','     ETAR     H1      H2      H3',/)"}};
  return lines[k.widths][k.vectors ? 2 : k.imag ? 1 : 0];
}

// Builds one table row in the same one of nine layouts that column_line chose for its header.
// Position always stays readable by blanks, and every row starts with the running number and the
// wavelength code.
std::string listing_row(const listing_kind& k, int no, const reflection_values& v) {
  // The wavelength fills the Code column after the running number. It is 1 or 2, and listing of 2
  // depends on Ioc in write_reflection_records.
  const int w = v.wavelength;
  if (k.widths == 1) {
    if (k.vectors)
      return common::fmt_widened("(1X,2I4,3X,3I4,I5,I6,F8.3,F12.3,2F11.1,F11.3,3F8.3,3F8.4)", no, w,
                                 v.h, v.k, v.l, v.ivk, v.mult, v.fwhm, kept_apart(v.position),
                                 v.icalc, v.iobs, v.sigma, v.hw_g, v.hw_l, v.eta, v.h1, v.h2, v.h3);
    if (k.imag)
      return common::fmt_widened("(1X,2I4,3X,3I4,I6,F8.3,F12.3,3F11.1,F11.3,3F8.3)", no, w, v.h,
                                 v.k, v.l, v.mult, v.fwhm, kept_apart(v.position), v.icalc, v.imag,
                                 v.iobs, v.sigma, v.hw_g, v.hw_l, v.eta);
    return common::fmt_widened("(1X,2I4,3X,3I4,I6,F8.3,F12.3,2F11.1,F11.3,3F8.3)", no, w, v.h, v.k,
                               v.l, v.mult, v.fwhm, kept_apart(v.position), v.icalc, v.iobs,
                               v.sigma, v.hw_g, v.hw_l, v.eta);
  }
  if (k.widths == 2) {
    // The split-profile Hw column is the mean of the left (fwhm) and right half-widths. For
    // example, 0.10 and 0.14 give 0.12. The two widths themselves follow as HwL and HwR.
    const float hw = 0.5f * (v.fwhm + v.hw_right);
    if (k.vectors)
      return common::fmt_widened("(1X,2I4,3X,3I4,I5,I6,F8.3,F12.3,2F11.1,F11.3,4F8.3,3F8.4)", no, w,
                                 v.h, v.k, v.l, v.ivk, v.mult, hw, kept_apart(v.position), v.icalc,
                                 v.iobs, v.sigma, v.fwhm, v.hw_right, v.eta, v.eta_right, v.h1,
                                 v.h2, v.h3);
    if (k.imag)
      return common::fmt_widened("(1X,2I4,3X,3I4,I6,F8.3,F12.3,3F11.1,F11.3,4F8.3)", no, w, v.h,
                                 v.k, v.l, v.mult, hw, kept_apart(v.position), v.icalc, v.imag,
                                 v.iobs, v.sigma, v.fwhm, v.hw_right, v.eta, v.eta_right);
    return common::fmt_widened("(1X,2I4,3X,3I4,I6,F8.3,F12.3,2F11.1,F11.3,4F8.3)", no, w, v.h, v.k,
                               v.l, v.mult, hw, kept_apart(v.position), v.icalc, v.iobs, v.sigma,
                               v.fwhm, v.hw_right, v.eta, v.eta_right);
  }
  // General-table rows put fwhm and eta side by side under Hw and ETA/M.
  if (k.vectors)
    return common::fmt_widened("(1X,2I4,3X,3I4,I5,I6,2F8.3,F12.3,2F11.1,F11.3,3F8.4)", no, w, v.h,
                               v.k, v.l, v.ivk, v.mult, v.fwhm, v.eta, kept_apart(v.position),
                               v.icalc, v.iobs, v.sigma, v.h1, v.h2, v.h3);
  if (k.imag)
    return common::fmt_widened("(1X,2I4,3X,3I4,I6,2F8.3,F12.3,3F11.1,F11.3)", no, w, v.h, v.k, v.l,
                               v.mult, v.fwhm, v.eta, kept_apart(v.position), v.icalc, v.imag,
                               v.iobs, v.sigma);
  // Only the plain general row ends with the squared structure factor, under Square-StrFactor.
  return common::fmt_widened("(1X,2I4,3X,3I4,I6,2F8.3,F12.3,2F11.1,F11.3,F14.4)", no, w, v.h, v.k,
                             v.l, v.mult, v.fwhm, v.eta, kept_apart(v.position), v.icalc, v.iobs,
                             v.sigma, v.f2);
}

// The Fourier record of a reflection and its key, by Fou; false for a Fou without records.
bool fourier_record(int fou, const reflection_values& v, float root_a, std::string& line,
                    float& key) {
  // Positive Fou codes take the fc/fo values and negative ones the fourier_ values, except +-3 and
  // +-4, which share a layout. The key is the value write_reflection_records compares to find
  // repeated runs.
  switch (fou) {
    case 1:
      key = v.fc;
      line =
          common::fmt("(3I5,4F10.4)", v.h, v.k, v.l, kept_in_width(v.fc),
                      kept_in_width(v.phase_angle), kept_in_width(v.fo), kept_in_width(v.sigma_f));
      return true;
    case -1:
      key = v.fourier_fc;
      line = common::fmt("(3I5,4F10.4)", v.h, v.k, v.l, kept_in_width(v.fourier_fc),
                         kept_in_width(v.phase_angle), kept_in_width(v.fourier_fo),
                         kept_in_width(v.fourier_sigma));
      return true;
    case 2:
      key = v.fo;
      line =
          common::fmt("(3I4,2F8.2)", v.h, v.k, v.l, kept_in_width(v.fo), kept_in_width(v.sigma_f));
      return true;
    case -2:
      key = v.fourier_fo;
      line = common::fmt("(3I4,2F8.2)", v.h, v.k, v.l, kept_in_width(v.fourier_fo),
                         kept_in_width(v.fourier_sigma));
      return true;
    case 3:
    case -3:
      key = v.fourier_fo;
      // The real and imaginary parts are scaled by root_a, the square root of the phase's symmetry
      // factor.
      line = common::fmt("(3I4,3F10.4,F8.5)", v.h, v.k, v.l, kept_in_width(v.f_real * root_a),
                         kept_in_width(v.f_imag * root_a), kept_in_width(v.fourier_fo),
                         kept_in_width(v.stl));
      return true;
    case 4:
    case -4:
      key = v.fourier_fc;
      line = common::fmt("(3I4,3F10.4)", v.h, v.k, v.l, kept_in_width(v.fourier_fo),
                         kept_in_width(v.fourier_fc),
                         kept_in_width(v.phase_angle * kDegreesPerRadian));
      return true;
    // For any other Fou, no record is written, and line and key are left as they were.
    default: return false;
  }
}

// The reflection-list record of a reflection by Hkl; false when it has none. Every layout but
// that of Hkl 4 is read back by blanks, every number apart.
bool list_record(const refinement_job& job, int p, int ph, const reflection_values& v,
                 float root_a, std::string& line) {
  // Every layout except Hkl 4 goes through fmt_kept_apart, so a reader splitting on blanks gets
  // each number even when it overflows its field.
  const int hkl = job.pattern_control[p].Hkl;
  const bool vectors = has_vectors(job, ph);
  using common::fmt_kept_apart;
  // With Hkl 1 and |Job| at most 1, records are written for every wavelength, the code in the
  // first column, ending with Iobs-Icalc. Every other layout below is written for the first
  // wavelength only.
  if (hkl == 1 && std::abs(job.pattern_control[p].Job) <= 1) {
    if (vectors)
      line = fmt_kept_apart("(I3,3F8.4,I8,F8.4,2F8.3,2F9.2)", v.ivk, v.h1, v.h2, v.h3, v.mult,
                            v.d, v.position, v.fwhm, v.iobs, v.icalc);
    else
      line = fmt_kept_apart("(I3,3I4,I6,F8.4,2F8.3,3F9.1)", v.wavelength, v.h, v.k, v.l, v.mult,
                            v.d, v.position, v.fwhm, v.iobs, v.icalc, v.iobs - v.icalc);
    return true;
  }
  if (v.wavelength != 1) return false;
  switch (hkl) {
    case 1:
      line = fmt_kept_apart("(3I4,I5,F13.2,F10.2,F10.4,F8.4,F10.6)", v.h, v.k, v.l, v.mult,
                            v.icalc, v.structure_factor, v.position, v.d, v.q);
      return true;
    case 2:
    case -2:
      line = fmt_kept_apart("(3I4,I8,F10.5,2F10.4,F10.3,F10.4)", v.h, v.k, v.l, v.mult,
                            hkl == 2 ? v.stl : v.q, v.position, v.fwhm, v.f2obs, v.f2obs_sigma);
      return true;
    case 3:
    case -3: {
      // Only Hkl -3 scales Freal and Fimag by root_a; Hkl 3 writes them unscaled.
      const float f = hkl == -3 ? root_a : 1.0f;
      line = fmt_kept_apart("(3I4,I8,3F12.4,F16.4)", v.h, v.k, v.l, v.mult, v.f_real * f,
                            v.f_imag * f, v.position, v.icalc);
      return true;
    }
    case 4:
      // The Hkl 4 records keep their field widths because they are read by the columns of the
      // format line written in the header. The trailing "   1" is a fixed field of each record.
      if (vectors)
        line = common::fmt("(4I4,2F12.4,A)", v.h, v.k, v.l, v.ivk, kept_in_width(v.f2obs),
                           kept_in_width(v.f2obs_sigma), "   1");
      else
        line = common::fmt("(3I4,2F12.4,A)", v.h, v.k, v.l, kept_in_width(v.f2obs),
                           kept_in_width(v.f2obs_sigma), "   1");
      return true;
    case 5:
      if (vectors)
        line = fmt_kept_apart("(4I4,I5,F14.4,F10.4,F8.4,F10.6)", v.h, v.k, v.l, v.ivk, v.mult,
                              v.structure_factor, v.position, v.d, v.q);
      else
        line = fmt_kept_apart("(3I4,I5,F14.4,F10.4,F8.4,F10.6)", v.h, v.k, v.l, v.mult,
                              v.structure_factor, v.position, v.d, v.q);
      return true;
    default: return false;
  }
}

}  // namespace

// This must run before write_list_headers and write_reflection_records for the pattern, which
// write to the units it opens. The Fourier, list and saved-intensities files are opened only when
// Fou, Hkl or Rpa 2 ask for them.
void open_reflection_files(refinement_job& job, int p) {
  const pattern_control_record& pc = job.pattern_control[p];
  if (pc.Fou != 0) open_job_file(job, 7, p, 1);
  if (pc.Hkl != 0) open_job_file(job, 8, p, 1);
  if (job.run_control.Rpa == 2) {
    open_job_file(job, 9, p, 1);
    // The saved-intensities file starts with the job title cut or padded to 70 characters, then
    // Nph, Numor and Tsample. end_saved_intensities later closes it.
    write_lines(job, saved_intensities_unit, common::fmt("(A)", first(job.job_title, 70)));
    write_lines(job, saved_intensities_unit,
                common::fmt("(2I8,F8.2)", job.run_control.Nph, static_cast<int>(pc.Numor), pc.Tsample));
  }
}

// Opens a phase reflection file for each phase with |Jbt| 2, with its own header, before writing
// that phase's banner in the listing. The banner is written for every phase.
void write_phase_headers(refinement_job& job, int p, int ph) {
  const pattern_control_record& pc = job.pattern_control[p];
  if (std::abs(job.phase_control[ph].Jbt) == 2) {
    open_job_file(job, 10, p, ph);
    write_lines(job, phase_reflection_unit,
                common::fmt("(2(A,I3),1X,A30)", " Pattern#", p, " Phase No: ", ph,
                            first(job.phase_names[ph], 30)));
    // The phase's reflection count for this pattern heads the file, followed by the propagation
    // vectors when there are any.
    write_lines(job, phase_reflection_unit,
                common::fmt_kept_apart("(2I8,F8.2)",
                                       job.phase_pattern_control[ph].phase_reflection_count[p],
                                       static_cast<int>(pc.Numor), pc.Tsample));
    if (has_vectors(job, ph)) {
      write_lines(job, phase_reflection_unit,
                  common::fmt_kept_apart("(A,I3)", " Number of propagation vectors:",
                                         job.phase_control[ph].Nvk));
      write_vector_lines(job, phase_reflection_unit, ph, "(I3,2X,3F10.5)",
                         common::out_arg::spacing::apart);
    }
  }
  const std::string rule(110, '-');
  write_listing(job, common::fmt("(/,1X,A)", rule));
  write_listing(job, common::fmt("(2(A,I3),2A)", " Pattern#", p, " Phase No: ", ph,
                                 " Phase name: ", first(job.phase_names[ph], 70)));
  write_listing(job, common::fmt("(1X,A)", rule));
}

// Writes one phase's header into the Fourier file and the reflection list. Its text or format
// depends on Hkl and on whether the phase has propagation vectors.
void write_list_headers(refinement_job& job, int p, int ph) {
  const pattern_control_record& pc = job.pattern_control[p];
  if (pc.Fou != 0)
    write_lines(job, fourier_file_unit, common::fmt("(A,I3,1X,A30)", " Phase no.: ", ph,
                                                    first(job.phase_names[ph], 30)));
  if (pc.Hkl == 0) return;
  const int u = reflection_list_unit;
  // This count-and-name line is written for every nonzero Hkl, before the layout-specific lines
  // below.
  write_lines(job, u, common::fmt_kept_apart("(A,I3,1X,A15,1X,I6,A,I8,F8.2)", " Phase no.: ", ph,
                                             first(job.phase_names[ph], 15),
                                             job.phase_pattern_control[ph].phase_reflection_count[p],
                                             " reflections, N&T: ", static_cast<int>(pc.Numor),
                                             pc.Tsample));
  const bool vectors = has_vectors(job, ph);
  switch (pc.Hkl) {
    case 1:
      // The header follows the same |Job| <= 1 test that list_record uses to pick the Hkl 1 record
      // layout.
      write_lines(job, u, std::abs(pc.Job) <= 1
                              ? " Code h   k   l  Mult   D(A)     2T      HW       Iobs    Icalc   io-ic"
                              : "   h   k   l Mult   Intensity   S.Factor     2T      D(A)   Q(A-1 )");
      break;
    case 2: write_lines(job, u, "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2"); break;
    case -2: write_lines(job, u, "   h   k   l    Mult   Q(Ang-1)    2T       Fwhm         F2      sf2"); break;
    case 3:
    case -3:
      write_lines(job, u, "   h   k   l    Mult    Freal       Fimag        2T        Intensity ");
      break;
    case 4:
      // For Hkl 4 the first line is a format that the records are read by, then a line with
      // lambda1, then the vector count and the vectors in fixed width.
      write_lines(job, u, vectors ? "(4i4,2f12.4,i4,3f8.0)" : "(3i4,2f12.4,i4,3f8.4)");
      write_lines(job, u, common::fmt("(F8.4,A)", pc.lambda1, "   0   0"));
      if (vectors) {
        write_lines(job, u, common::fmt("(I4)", job.phase_control[ph].Nvk));
        write_vector_lines(job, u, ph, "(I3,3F10.5)", common::out_arg::spacing::in_width);
      }
      break;
    case 5:
      if (!vectors) {
        write_lines(job, u, "   h   k   l  Mult     S.Factor     2T      D(A)    Q(A-1)");
      } else {
        write_lines(job, u, "   h   k   l ivk Mult     S.Factor     2T      D(A)    Q(A-1)");
        write_lines(job, u, common::fmt("(A,I3)", " Number of propagation vectors:",
                                        job.phase_control[ph].Nvk));
        write_vector_lines(job, u, ph, "(I3,2X,3F10.5)", common::out_arg::spacing::apart);
      }
      break;
    default: break;
  }
}

// Called for each reflection of a phase in turn. state carries the last Fourier record written and
// the listing row count from call to call, so it must be shared across one phase's reflections.
void write_reflection_records(refinement_job& job, int p, int ph, const reflection_values& v,
                              float window_low, float window_high, phase_list_state& state) {
  const pattern_control_record& pc = job.pattern_control[p];
  const phase_control_record& phc = job.phase_control[ph];
  // root_a is the square root of the symmetry factor, floored at 1. For example, a factor of 4
  // gives 2, and 0 or a negative factor gives 1.
  const float root_a = std::sqrt(static_cast<float>(std::max(phc.symmetry_factor, 1)));
  std::string line;
  float key = 0.0f;
  // Fourier records are written only for the first wavelength, and only when fourier_record knows
  // the Fou code.
  if (pc.Fou != 0 && v.wavelength == 1 && fourier_record(pc.Fou, v, root_a, line, key)) {
    // A run of equal values is written once when it repeats an equivalent reflection listed
    // apart; distinct reflections with the same modulus keep their records.
    const bool repeat = state.fourier_written && std::fabs(key - state.fourier_key) <= 0.001f &&
                        equivalent_reflections(job, ph, state.fourier_h, state.fourier_k,
                                               state.fourier_l, v.h, v.k, v.l);
    // The state is updated only when a record is written, so each key is compared with the last
    // record written, not the last one seen.
    if (!repeat) {
      write_lines(job, fourier_file_unit, line);
      state.fourier_key = key;
      state.fourier_h = v.h;
      state.fourier_k = v.k;
      state.fourier_l = v.l;
      state.fourier_written = true;
    }
  }
  // line is reused. It is written only when list_record fills it for this Hkl and wavelength.
  if (pc.Hkl != 0 && list_record(job, p, ph, v, root_a, line))
    write_lines(job, reflection_list_unit, line);
  // |Jbt| 2 marks a phase whose reflections go to the phase reflection file. With Rpa 2, such a
  // phase also goes to the saved-intensities file.
  const bool phase_file = std::abs(phc.Jbt) == 2;
  if (phase_file && v.wavelength == 1) {
    if (phc.Nvk > 0)
      line = common::fmt_kept_apart("(4I4,I5,2F15.3,2(1X,F12.4))", v.h, v.k, v.l, v.ivk, v.mult,
                                    v.phase_value, v.phase_sigma, v.position, v.fwhm);
    else
      line = common::fmt_kept_apart("(3I4,I5,2F15.3,2(1X,F12.4))", v.h, v.k, v.l, v.mult,
                                    v.phase_value, v.phase_sigma, v.position, v.fwhm);
    write_lines(job, phase_reflection_unit, line);
  }
  // Only reflections whose position lies inside the window, ends included, are saved. Iobs is
  // floored at 0.001, so an Iobs of 0 is written as 0.001.
  if (job.run_control.Rpa == 2 && phase_file && v.wavelength == 1 && window_low <= v.position &&
      v.position <= window_high) {
    write_lines(job, saved_intensities_unit,
                common::fmt("(4I4,F14.3,F12.4,F12.6)", v.h, v.k, v.l, v.mult,
                            kept_in_width(v.iobs > 0.001f ? v.iobs : 0.001f),
                            kept_apart(v.position), kept_in_width(v.d)));
  }
  // Ioc 0 lists nothing. Second-wavelength rows are listed only when Ioc is 2 or more.
  if (pc.Ioc == 0 || (v.wavelength == 2 && pc.Ioc < 2)) return;
  const listing_kind kind = kind_of(job, p, ph);
  const int no = ++state.listed;
  // The column header is repeated every 60 rows: before rows 1, 61, 121 and so on.
  if ((no - 1) % 60 == 0) write_listing(job, common::fmt(column_line(kind)));
  write_listing(job, listing_row(kind, no, v));
}

void end_phase_lists(refinement_job& job, int p) {
  // With Hkl 1, a line of eight blanks follows the phase's records in the reflection list.
  if (job.pattern_control[p].Hkl == 1) write_lines(job, reflection_list_unit, std::string(8, ' '));
}

void end_saved_intensities(refinement_job& job) {
  // A -100 in an I4 field follows the last saved intensity, and then the unit is closed.
  write_lines(job, saved_intensities_unit, common::fmt("(I4)", -100));
  job.units.close(saved_intensities_unit);
}

}  // namespace refine::output
