// Whole jobs through the job driver: a pattern with an instrumental resolution file takes the
// widths that the file's table prescribes, and a phase with size and strain models has their
// descriptions in the listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/job/job_driver.h"
#include "refine/records/reflection_table.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

using testing::file_lines;
using testing::write_text_file;

constexpr float kLambda = 1.54056f;
constexpr float kA = 4.5937f, kC = 2.9587f;  // rutile, tetragonal

// A calculated rutile pattern (Job 2, Cu K-alpha 1 and 2, 20 to 150 degrees) with the
// Thompson-Cox-Hastings profile, resolution kind `res` (its file rutile.irf), the phase's
// halfwidths U V W and its size and strain models.
std::string rutile_job(int res, const std::string& uvw, int size_model, int strain_model) {
  std::string pcr = "COMM Rutile with its instrument\n";
  pcr += "! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor\n";
  pcr += "   2   7   1   0   0   0   0   0   0   0   0   " + std::to_string(res) +
         "   0   0   0   0   0\n";
  if (res != 0) pcr += "! Resolution file\n  rutile.irf\n";
  pcr +=
      "! Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
      "   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
      "! lambda1 Lambda2 Ratio Bkpos Wdt Cthm muR AsyLim Rpolarz\n"
      " 1.540560 1.544390 0.5 40.0 8.0 0.0 0.0 0.0 0.0\n"
      "! NCY Eps R_at R_an R_pr R_gl Thmin Step Thmax PSD Sent0\n"
      " 1 0.1 1.0 1.0 1.0 1.0 20.0 0.02 150.0 0.0 0.0\n"
      "! Number of refined parameters\n   0\n"
      "!  Zero    Code    Sycos    Code   Sysin    Code  Lambda     Code MORE\n"
      "  0.0   0.0    0.0     0.0     0.0     0.0   0.0      0.0    0\n"
      "!   Background coefficients/codes\n"
      "  150.0 0.0 0.0 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0\n"
      "Rutile\n"
      "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More\n"
      "   2   0   0 0.0 0.0 0.0   0   0   0   0   0   0.0   0   7   0\n"
      "P 42/m n m\n"
      "!Atom Typ X Y Z Biso Occ In Fin N_t\n"
      "Ti TI 0.00000 0.00000 0.00000 0.40 0.125 0 0 0\n 0 0 0 0 0\n"
      "O  O  0.30480 0.30480 0.00000 0.70 0.250 0 0 0\n 0 0 0 0 0\n"
      "! Scale Shape1 Bov Str1 Str2 Str3 Strain-Model\n";
  pcr += " 0.01 0.45 0 0 0 0 " + std::to_string(strain_model) + "\n 0 0 0 0 0 0\n";
  pcr += "! U V W X Y GauSiz LorSiz Size-Model\n";
  pcr += " " + uvw + " 0 0 0 0 " + std::to_string(size_model) + "\n 0 0 0 0 0 0 0\n";
  pcr +=
      "! a b c alpha beta gamma\n 4.5937 4.5937 2.9587 90 90 90\n 0 0 0 0 0 0\n"
      "! Pref1 Pref2 Asy1 Asy2 Asy3 Asy4\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n";
  return pcr;
}

// Widths table of the instrument (kind 4): Gaussian and Lorentzian FWHM against 2theta.
const char* const kWidthTable =
    "Diffractometer widths\n"
    "3\n"
    "  10.0  0.100  0.020\n"
    "  90.0  0.300  0.100\n"
    " 170.0  0.500  0.300\n";

class WholeJob : public ::testing::Test {
 protected:
  void run(const std::string& pcr) {
    write_text_file("rutile.pcr", pcr);
    job = testing::fresh_job_with_window();
    job->job_code = "rutile";
    job->data_file_names[1] = "rutile";
    run_job(*job);
  }

  platform::testing::ScratchFolder scratch;
  std::unique_ptr<refinement_job> job;
};

TEST_F(WholeJob, ResolutionTableGivesTheReflectionWidths) {
  write_text_file("rutile.irf", kWidthTable);
  run(rutile_job(4, "0 0 0", 0, 0));  // the phase adds no width of its own

  // Reflections of Cu K-alpha 1 placed by Bragg's law, and the widths read off the table by hand
  // (linear between its points: 0.0025 per degree for HG, 0.001 then 0.0025 for HL).
  struct Case {
    int h, k, l;
  };
  const Case cases[] = {{1, 1, 0}, {1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 1, 1}, {4, 2, 0}, {3, 3, 2}};
  const reflection_table& table = job->reflections[1];
  int checked_beyond_90 = 0;
  for (const Case& c : cases) {
    const double inverse_d2 = (c.h * c.h + c.k * c.k) / (kA * kA) + c.l * c.l / (kC * kC);
    const double two_theta = 2 * std::asin(kLambda * std::sqrt(inverse_d2) / 2) * 180 / M_PI;
    const double hg = two_theta < 90 ? 0.100 + (two_theta - 10) * 0.0025
                                     : 0.300 + (two_theta - 90) * 0.0025;
    const double hl = two_theta < 90 ? 0.020 + (two_theta - 10) * 0.001
                                     : 0.100 + (two_theta - 90) * 0.0025;
    if (two_theta > 90) ++checked_beyond_90;
    bool found = false;
    for (std::size_t i = 0; i < table.reflection_code.size() && table.reflection_code[i] != 0; ++i) {
      const reflection_code_fields f = unpack_reflection_code(table.reflection_code[i]);
      if (f.wavelength != 1 || f.h != c.h || f.k != c.k || f.l != c.l) continue;
      found = true;
      SCOPED_TRACE(std::to_string(c.h) + std::to_string(c.k) + std::to_string(c.l) + " at " +
                   std::to_string(two_theta));
      EXPECT_NEAR(table.reflection_peak[i][1], two_theta, 2e-3);
      EXPECT_NEAR(table.reflection_instrumental_hg2[i], hg * hg, 1e-5);
      EXPECT_NEAR(table.reflection_instrumental_hl[i], hl, 1e-5);
      // With no width of the phase's own, the reflection's widths are the instrument's.
      EXPECT_NEAR(table.reflection_hwg[i], hg, 1e-5);
      EXPECT_NEAR(table.reflection_hwl[i], hl, 1e-5);
    }
    EXPECT_TRUE(found) << c.h << c.k << c.l;
  }
  EXPECT_GE(checked_beyond_90, 3);

  // The file is listed with the job's other input.
  const auto listing = file_lines("rutile.out");
  EXPECT_NE(std::find(listing.begin(), listing.end(),
                      " => The resolution function is IRESOL:   4"),
            listing.end());
}

TEST_F(WholeJob, MissingResolutionFileStopsNamingIt) {
  try {
    run(rutile_job(4, "0 0 0", 0, 0));
    ADD_FAILURE() << "the job ran without its resolution file";
  } catch (const platform::FatalStop& stop) {
    EXPECT_EQ(std::string(stop.what()),
              " => Error opening file: rutile.irf Unit:13: file not found");
  }
}

TEST_F(WholeJob, SizeAndStrainModelsAreDescribedInTheListing) {
  run(rutile_job(0, "0.03 -0.02 0.01", 5, 2));
  const auto listing = file_lines("rutile.out");
  const auto at = [&](const std::string& line) {
    return std::find(listing.begin(), listing.end(), line) - listing.begin();
  };
  const auto end = static_cast<std::ptrdiff_t>(listing.size());
  // Each description follows the line that names its model.
  const auto size = at(" => The  5th model for size is used");
  ASSERT_LT(size, end);
  EXPECT_EQ(at(" => Only HK0 reflections are broadened by size"), size + 2);
  const auto strain = at(" => The  2th model for strain is used");
  ASSERT_LT(strain, end);
  EXPECT_EQ(at(" => Strain along a-axis "), strain + 2);
  EXPECT_EQ(at("    Gaussian FWHM=2.0*P*e*H*H/(a*a)/SQ"), strain + 3);
}

}  // namespace
}  // namespace refine::job
