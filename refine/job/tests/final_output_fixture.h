// Test support: the rutile example job (refined or calculated) run in process up to the end of
// its cycles, with its output flags and phase options set by the test.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/testing.h"
#include "refine/engine/cycle_driver.h"
#include "refine/job/control_file_reader.h"
#include "refine/records/job_files.h"
#include "refine/records/job_records.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

// The flags of the job's control file that the tests vary.
struct example_flags {
  int job = 0;    // 0 refined pattern, 2 calculated pattern
  int ioc = 1, mat = 0, prf = 3, rpa = 0, hkl = 1, fou = 1;
  int irf = 0;    // 1: the reflections come from the phase's reflection file
  std::string tail;  // lines after the phase
};

inline std::string example_control_file(const example_flags& f) {
  std::ostringstream s;
  s << "COMM Rutile test job\n"
    << "! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor\n"
    << f.job << " 5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    << "! Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
    << "0 0 " << f.ioc << " " << f.mat << " 0 0 0 0 0 " << f.prf << " 0 " << f.rpa << " 0 "
    << f.hkl << " " << f.fou << " 1 0\n"
    << "1.540560 1.544390 0.5 40.0 8.0 0.0 0.0 0.0 0.0\n"
    << "1 0.1 1.0 1.0 1.0 1.0 20.0 0.02 120.0 0.0 0.0\n"
    << "0\n"
    << "0.03 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0\n"
    << "150.0 -0.4 0.0 0.0 0.0 0.0\n0 0 0 0 0 0\n"
    << "Rutile\n"
    << "2 0 0 0.0 0.0 0.0 0 " << f.irf << " 0 0 0 0.0 0 5 0\n"
    << "P 42/m n m\n"
    << "Ti TI 0.0 0.0 0.0 0.40 0.125 0 0 0\n 0 0 0 0 0\n"
    << "O  O  0.3048 0.3048 0.0 0.70 0.250 0 0 0\n 0 0 0 0 0\n"
    << "1.0 0.45 0 0 0 0 0\n0 0 0 0 0 0\n"
    << "0.03 -0.02 0.01 0 0 0 0 0\n0 0 0 0 0 0 0\n"
    << "4.5937 4.5937 2.9587 90 90 90\n0 0 0 0 0 0\n"
    << "0 0 0 0 0 0\n0 0 0 0 0 0\n"
    << f.tail;
  return s.str();
}

class ExampleJob : public ::testing::Test {
 protected:
  // Reads the control file `code`.pcr (written from the flags) and the example's data, and runs
  // the cycles; the listing, summary and control file stay open as the job driver leaves them.
  void run_cycles(const std::string& code, const example_flags& flags) {
    std::ifstream data(std::string(SUITE_SOURCE_DIR) + "/examples/rutile/rutile.dat");
    std::ostringstream copy;
    copy << data.rdbuf();
    write_text_file(code + ".dat", copy.str());
    run_control_file(code, example_control_file(flags));
  }

  // Writes `code`.pcr with the given text, reads it (with the data file `code`.dat that it
  // names) and runs the cycles.
  void run_control_file(const std::string& code, const std::string& control_file) {
    write_text_file(code + ".pcr", control_file);
    job = fresh_job_with_window();
    job->job_code = code;
    job->data_file_names[1] = code;
    records::open_job_file(*job, 1, 1, 1);
    records::open_job_file(*job, 2, 1, 1);
    records::init_control_variables(*job);
    job::read_control_file(*job);
    int stopped = 0;
    engine::run_refinement_cycles(*job, stopped, job->run_control.refined_count);
  }

  platform::testing::ScratchFolder scratch;
  std::unique_ptr<records::refinement_job> job;
};

}  // namespace refine::testing
