// The run conditions of a pattern as the listing and the summary show them while the control
// file's main flags are read: data file, kind of data, geometry, abscissa, background and profile.
#include <cstdlib>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "refine/engine/engine_services.h"
#include "refine/job/control_file_sections.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::engine;

namespace {

// Profile number, compared against Npr - 1, that lists the axial-divergence text and loads the
// quadrature tables; a pattern with Npr 13 reaches it.
constexpr int axial_divergence_profile = 12;

// Cry nonzero switches both wordings to integrated intensities. Only Job 0 and Job ±1 write here;
// Job 2 and ±3 are listed by write_geometry_and_abscissa instead. The energy-dispersive line (Uni
// 2) appears only under X-ray Job 0, and the time-of-flight line only under Job -1.
void write_kind_of_data(refinement_job& job, const pattern_control_record& c) {
  const bool integrated = job.run_control.Cry != 0;
  if (c.Job == 0) {
    write_listing_and_summary(job, integrated
                                       ? " => Refinement of X-ray integrated intensity data"
                                       : " => Global Refinement of X-ray powder diffraction data");
    if (c.Uni == 2) write_listing_and_summary(job, " => Energy Dispersive X-ray data");
  } else if (c.Job == 1 || c.Job == -1) {
    write_listing_and_summary(job, integrated
                                       ? " => Refinement of Neutron integrated intensity data"
                                       : " => Global Refinement of neutron powder data ");
    if (c.Job == -1) write_listing_and_summary(job, " => Neutron Time-Of-Flight data");
  }
}

// Each table is indexed only after a range check, so out-of-range Ilo or Uni values list nothing
// rather than read past the four entries. The order of lines is fixed: the X-ray calculation line
// comes before the geometry, and the neutron calculation line after the abscissa.
void write_geometry_and_abscissa(refinement_job& job, const pattern_control_record& c) {
  static constexpr const char* geometries[] = {
      "    Bragg-Brentano or Debye-Scherrer geometry", "    Flat plate with PSD",
      "    Transmission Geometry", "    Synchrotron B-B/D-S geometry"};
  static constexpr const char* abscissae[] = {
      " => Abcisa variable is T.O.F. in microsecs", " => Abcisa variable is Energy in Kev",
      " => Abcisa variable is Q in recipr. Angstr", " => Abcisa variable is S in recipr. Angstr"};
  if (c.Job == 2) write_listing(job, " => Pattern calculation, X-ray");
  // Geometry is listed only for the X-ray jobs 0 and 2, with Ilo used directly as a 0-based index.
  if ((c.Job == 0 || c.Job == 2) && c.Ilo >= 0 && c.Ilo <= 3)
    write_listing_and_summary(job, geometries[c.Ilo]);
  // Uni is 1-based, so Uni 1 gives time of flight and Uni 4 gives S.
  if (c.Uni >= 1 && c.Uni <= 4) write_listing_and_summary(job, abscissae[c.Uni - 1]);
  if (std::abs(c.Job) == 3) write_listing(job, " => Pattern calculation, Neutrons");
  // The stop comes after any geometry or abscissa line already written for the invalid Job.
  if (std::abs(c.Job) > 3) stop_program(job, " Invalid JOBTYP ");
}

// These lines go to the listing only, not the summary. Values of Nor, Iwg and Asym other than
// those tested write nothing.
void write_counts_and_models(refinement_job& job, const pattern_control_record& c) {
  write_listing(job, common::fmt_widened("(A,A70,/)", " => Title:", job.job_title));
  write_listing(job, common::fmt_widened("(A,I4)", " => Number of phases: ", job.run_control.Nph));
  write_listing(job, common::fmt_widened("(A,I4)", " => Number of excluded regions: ", c.Nex));
  write_listing(job, common::fmt_widened(
                         "(A,I4)", " => Number of scattering factors supplied: ", std::abs(c.Nsc)));
  if (c.Nor == 1) write_listing(job, " => March model for preferred orientation");
  if (c.Nor == 2) write_listing(job, " => Pecharskii model for preferred orientation");
  if (c.Iwg == 1) write_listing(job, " => Maximum Likelihood weighting scheme");
  if (c.Iwg == 2) write_listing(job, " => Unit weights will be applied");
  if (c.Asym == 0) write_listing(job, " => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)");
  if (c.Asym == 1) write_listing(job, " => Asymmetry correction as in J.Appl.Cryst. 15,615(1982)");
}

// The background kind by Nba as the control file gave it.
void write_background_kind(refinement_job& job, const pattern_control_record& c) {
  // Nba is stored apart from its sign, and the product restores the value as given. For example,
  // Nba 5 with nba_sign -1 gives -5, which selects the cubic-spline line. Any value of 2 or more
  // falls to the linear-interpolation line. Both interpolation lines print the stored c.Nba, not
  // the signed value.
  const int given = c.Nba * c.nba_sign;
  if (given == 0) write_listing(job, " => Background refined by polynomial function");
  else if (given == 1) write_listing(job, " => Background read from file");
  else if (given == -1)
    write_listing(job, " => Background refined by Debye-like and Polynomial functions");
  else if (given == -2) write_listing(job, " => Background adjusted by Fourier filtering ");
  else if (given == -3)
    write_listing(job, " => Background adjusted by 12-terms polynomial function ");
  else if (given <= -4)
    write_listing(job, common::fmt_widened(
                           "(A,I4,A)", " => Background interpolated by cubic splines between the ",
                           c.Nba, " points given"));
  else
    write_listing(
        job, common::fmt_widened("(A,I4,A)", " => Background linearly interpolated between the ",
                                 c.Nba, " points given"));
}

// The caller passes Npr - 1. The numbered header goes to both listing and summary, while the
// formula text goes to the listing only. Numbers without a case (for example 7) write just the
// header.
void write_profile_function(refinement_job& job, int number) {
  write_listing_and_summary(job, common::fmt_widened("(A,I4,A)", " => The ", number,
                                                     "th default profile function was selected"));
  // Shared by profile 5 and the axial-divergence profile, which appends its own text after it.
  static constexpr const char* pseudo_voigt =
      " => Pseudo-Voigt function (ETA variable)\n"
      "                 X-parameter correspond to: ETA=ETA0+X*2theta\n"
      "                       pV(x)= ETA*L(x)+(1-ETA)*G(x)";
  switch (number) {
    case 4:
      write_listing(job,
                    " => Tripled pseudo-Voigt function (ETA unique)\n"
                    "      p4(x) = X*pV(x-D) + (1-X-Y)*pV(x) + Y*pV(x+D) \n"
                    "          D = Shp1*tan(theta)      \n"
                    "      pV(x) = ETA*L(x)+(1-ETA)*G(x)");
      break;
    case 5: write_listing(job, pseudo_voigt); break;
    case 6:
      write_listing(job,
                    " => Normalized Pearson VII (m exponent variable)\n"
                    "                 X and Y parameters correspond to:\n"
                    "                m=m0+100*X/2theta+10000*Y/2theta**2 ");
      break;
    case 8: write_listing(job, " => Numerical profile provided by user in file GLOBAL.SHP"); break;
    case 9:
    case 10:
      write_listing(job,
                    " => T.O.F Profile Function #1 \n"
                    "    Decay double Exponential convoluted with pseudo-Voigt:\n"
                    "    Omega(DT) = (1-eta)N {Exp(u).Erfc(y)+ Exp(v).Erfc(z)} +  \n"
                    "                2N eta/pi{-Im[Exp(p)E1(p)]-Im[Exp(q)E1(q)]}  ");
      break;
    case 11:
      write_listing(job,
                    " => Split pseudo-Voigt function \n"
                    "    For x<=0 eta and FWHM (H) are different than for x>0\n"
                    "     x<=0    pV(x)= {ETAl*L(x,Hl)+(1-ETAl)*G(x,Hl)}/(N/4)\n"
                    "     x>0     pV(x)= {ETAr*L(x,Hr)+(1-ETAr)*G(x,Hr)}/(N/4)\n"
                    "   L(x,H)=1/{1+4*(x/H)^2};  G(x,H)= exp{-4Ln2*(x/H)^2}\n"
                    "   N ={Hl*((pi-a)*ETAl+a)+Hr*((pi-a)*ETAr+a)}; a=sqrt(pi/Ln2)");
      break;
    case axial_divergence_profile:
      write_listing(job, pseudo_voigt);
      write_listing(job,
                    "    This function is convoluted with asymmetry due to axial \n"
                    "    divergence as formulated by: \n"
                    "    L.W. Finger, D.E. Cox and A.P. Jephcoat,\n"
                    "    J. Appl. Cryst. 27, 892-900 (1994).\n"
                    "    The convolution integral is evaluated by Gauss-Legendre\n"
                    "    quadrature of fixed orders, following the routine\n"
                    "    given by the same authors with that paper.");
      // The tables are filled once per job. A later pattern using the same profile finds loaded
      // set and reuses them.
      if (job.quadrature_tables.loaded == 0) init_gauss_legendre_tables(job);
      break;
    default: break;
  }
}

}  // namespace

// Trailing blanks are trimmed from the file name, and T40 tabs to column 40, so the contribution
// lines up whatever the name's length.
void write_data_file_line(refinement_job& job, int pattern) {
  write_listing_and_summary(
      job, common::fmt_widened("(A,A,T40,A,F7.4)", " => DAT file code: ",
                               std::string(common::trim_right(job.data_file_names[pattern])),
                               " -> Relative contribution:", job.pattern_control[pattern].W_PAT));
}

// The header line carries the pattern number. The kind of data and the corrections line are
// written for every pattern.
void write_pattern_run_conditions(refinement_job& job, int pattern) {
  const pattern_control_record& c = job.pattern_control[pattern];
  write_listing_and_summary(
      job,
      common::fmt_widened("(/,A,I3,/)", " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:", pattern));
  write_kind_of_data(job, c);
  if (c.Cor != 0) write_listing_and_summary(job, " => Intensities corrections in file *.cor");
  // Integrated-intensity runs stop here, so they list no geometry, counts, background or profile
  // function.
  if (job.run_control.Cry != 0) return;
  write_geometry_and_abscissa(job, c);
  write_counts_and_models(job, c);
  write_background_kind(job, c);
  // For example, Npr 6 passes 5 and lists the pseudo-Voigt text.
  write_profile_function(job, c.Npr - 1);
}

}  // namespace refine::job
