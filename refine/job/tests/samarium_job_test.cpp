// A neutron job with samarium takes the published bound coherent length of natural samarium,
// 0.080 x 10^-12 cm (Sears 1992), from the element table and lists it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/testing.h"
#include "refine/job/control_file_reader.h"
#include "refine/job/job_files.h"
#include "refine/job/tests/job_fixture.h"

namespace refine {
namespace {

const char* const kSamariumJob =
    "COMM samarium metal, calculated neutron pattern\n"
    "! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor\n"
    "   3   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "! Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
    "   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "! lambda1 Lambda2 Ratio Bkpos Wdt Cthm muR AsyLim Rpolarz\n"
    " 1.50000 1.50000 0.0 40.0 8.0 0.0 0.0 0.0 0.0\n"
    "! NCY Eps R_at R_an R_pr R_gl Thmin Step Thmax PSD Sent0\n"
    " 1 0.1 1.0 1.0 1.0 1.0 10.0 0.05 100.0 0.0 0.0\n"
    "! Number of refined parameters\n"
    "   0\n"
    "!  Zero    Code    Sycos    Code   Sysin    Code  Lambda     Code MORE\n"
    "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0\n"
    "!   Background coefficients/codes\n"
    "  0.0 0.0 0.0 0.0 0.0 0.0\n"
    "  0.0 0.0 0.0 0.0 0.0 0.0\n"
    "!-------------------------------------------------------------------------------\n"
    "Samarium\n"
    "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More\n"
    "   1   0   0 0.0 0.0 0.0   0   0   0   0   0   0.0   0   5   0\n"
    "P 1\n"
    "!Atom Typ X Y Z Biso Occ In Fin N_t\n"
    "Sm SM 0.0 0.0 0.0 0.5 1.0 0 0 0\n"
    " 0 0 0 0 0\n"
    "! Scale Shape1 Bov Str1 Str2 Str3 Strain-Model\n"
    " 1.0 0.0 0.0 0.0 0.0 0.0 0\n"
    " 0.0 0.0 0.0 0.0 0.0 0.0\n"
    "! U V W X Y GauSiz LorSiz Size-Model\n"
    " 0.0 0.0 0.05 0.0 0.0 0.0 0.0 0\n"
    " 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
    "! a b c alpha beta gamma\n"
    " 3.62 3.62 26.25 90.0 90.0 120.0\n"
    " 0.0 0.0 0.0 0.0 0.0 0.0\n"
    "! Pref1 Pref2 Asy1 Asy2 Asy3 Asy4\n"
    " 0.0 0.0 0.0 0.0 0.0 0.0\n"
    " 0.0 0.0 0.0 0.0 0.0 0.0\n";

TEST(SamariumJob, ListsThePublishedScatteringLength) {
  platform::testing::ScratchFolder scratch;
  auto job = testing::fresh_job_with_window();
  job->job_code = "sm";
  job->data_file_names[1] = "sm";
  testing::write_text_file("sm.pcr", kSamariumJob);
  open_job_file(*job, 1, 1, 1);
  open_job_file(*job, 2, 1, 1);
  init_control_variables(*job);
  read_control_file(*job);
  EXPECT_FLOAT_EQ(job->scattering_factors.delta_f1[1][1], 0.08f);
  job->units.close_all();
  const auto listing = testing::file_lines("sm.out");
  EXPECT_TRUE(std::any_of(listing.begin(), listing.end(), [](const std::string& line) {
    return line.rfind(" SM     0.0800", 0) == 0;
  }));
}

}  // namespace
}  // namespace refine
