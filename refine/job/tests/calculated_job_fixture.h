// Test support: the control file of a calculated neutron pattern (Job 3, 1.5 A, no refined
// parameter, no background) around its phases, and a fresh job that reads such a file whole.
#pragma once

#include <memory>
#include <string>

#include "refine/job/control_file_reader.h"
#include "refine/records/job_files.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

// The global lines of the control file, up to the first phase's name; the pattern runs from
// thmin to thmax degrees 2theta. The output flags (Ipr to Ana) are all 0 unless given.
inline std::string calculated_neutron_head(
    const std::string& title, const std::string& thmin, const std::string& thmax,
    const std::string& output_flags =
        "   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0") {
  return "COMM " + title +
         "\n"
         "! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor\n"
         "   3   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
         "! Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana\n" +
         output_flags +
         "\n"
         "! lambda1 Lambda2 Ratio Bkpos Wdt Cthm muR AsyLim Rpolarz\n"
         " 1.50000 1.50000 0.0 40.0 8.0 0.0 0.0 0.0 0.0\n"
         "! NCY Eps R_at R_an R_pr R_gl Thmin Step Thmax PSD Sent0\n"
         " 1 0.1 1.0 1.0 1.0 1.0 " +
         thmin + " 0.05 " + thmax +
         " 0.0 0.0\n"
         "! Number of refined parameters\n"
         "   0\n"
         "!  Zero    Code    Sycos    Code   Sysin    Code  Lambda     Code MORE\n"
         "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0\n"
         "!   Background coefficients/codes\n"
         "  0.0 0.0 0.0 0.0 0.0 0.0\n"
         "  0.0 0.0 0.0 0.0 0.0 0.0\n"
         "!-------------------------------------------------------------------------------\n";
}

// The profile lines of a phase after its atoms: scale 1, a narrow Gaussian (W 0.05), the cell
// (a, b, c, alpha, beta, gamma as written), no preferred orientation or asymmetry, nothing refined.
inline std::string plain_profile_lines(const std::string& cell) {
  return "! Scale Shape1 Bov Str1 Str2 Str3 Strain-Model\n"
         " 1.0 0.0 0.0 0.0 0.0 0.0 0\n"
         " 0.0 0.0 0.0 0.0 0.0 0.0\n"
         "! U V W X Y GauSiz LorSiz Size-Model\n"
         " 0.0 0.0 0.05 0.0 0.0 0.0 0.0 0\n"
         " 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
         "! a b c alpha beta gamma\n " +
         cell +
         "\n"
         " 0.0 0.0 0.0 0.0 0.0 0.0\n"
         "! Pref1 Pref2 Asy1 Asy2 Asy3 Asy4\n"
         " 0.0 0.0 0.0 0.0 0.0 0.0\n"
         " 0.0 0.0 0.0 0.0 0.0 0.0\n";
}

// Writes the control file "<code>.pcr" in the current folder and reads it as the job's control
// file, reflections generated; the listing is "<code>.out".
inline std::unique_ptr<records::refinement_job> read_calculated_job(const std::string& code,
                                                           const std::string& pcr) {
  auto job = fresh_job_with_window();
  job->job_code = code;
  job->data_file_names[1] = code;
  write_text_file(code + ".pcr", pcr);
  records::open_job_file(*job, 1, 1, 1);
  records::open_job_file(*job, 2, 1, 1);
  records::init_control_variables(*job);
  job::read_control_file(*job);
  return job;
}

}  // namespace refine::testing
