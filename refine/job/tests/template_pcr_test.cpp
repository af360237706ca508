// The template control file: the dialogue's answers choose the example, the file written over
// "starting.pcr" reads back with the example's records, and "d" stops without writing.
#include "refine/job/template_pcr.h"

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "refine/job/tests/control_file_round_trip.h"
#include "refine/records/job_files.h"

namespace refine::job {

using namespace refine::records;

namespace {

using testing::read_whole_control_file;
using testing::text_of;
using testing::write_text_file;

// Runs the template request as the job driver does, answering the two questions.
void create_template(const std::string& first_answer, const std::string& second_answer) {
  // The job code "starting" makes the template go to "starting.pcr", which is the file the tests
  // read back.
  auto job = testing::fresh_job_with_window();
  job->job_code = "starting";
  // Both answers are queued before the request runs, in the order the two questions are asked.
  platform::queue_script_line("line " + first_answer);
  platform::queue_script_line("line " + second_answer);
  open_job_file(*job, 1, 1, 1);
  init_control_variables(*job);
  create_template_pcr(*job);
  job->units.close_all();
  // No queued entries left means both questions were asked and answered.
  EXPECT_EQ(platform::pending_script_entries(), 0u);
}

std::unique_ptr<refinement_job> read_template() {
  // A new job is filled from "starting.pcr", so each value checked afterwards went through the
  // control-file reader.
  auto job = read_whole_control_file("starting", {"starting"});
  job->units.close_all();
  return job;
}

TEST(TemplatePcr, XrayExampleReadsBack) {
  platform::testing::ScratchFolder scratch;
  // The old file has a 200-character line and a 5000-character line, longer than the template's
  // own text, so anything left over from it would still show after the template is written.
  write_text_file("starting.pcr", std::string(200, 'x') + "\n" + std::string(5000, '!') + "\n");
  // An empty first answer gives the standard template, and option "1" gives the X-ray example.
  create_template("", "1");
  const std::string text = text_of("starting.pcr");
  // rfind with position 0 checks that the title line is the file's first text.
  EXPECT_EQ(text.rfind("COMM  Template File 'STARTING.PCR': CALCULATION PATTERN OF CEO2", 0), 0u);
  EXPECT_EQ(text.find("xxx"), std::string::npos) << "the old file is not wholly replaced";
  auto job = read_template();
  EXPECT_EQ(job->job_title, "  Template File 'STARTING.PCR': CALCULATION PATTERN OF CEO2");
  EXPECT_EQ(job->pattern_control[1].Job, 2);
  EXPECT_EQ(job->phase_names[1], " CeO2 (X-ray diffraction) Cu-Kalpha");
  EXPECT_EQ(job->space_group_symbols[1], "F m 3 m");
  EXPECT_EQ(job->phase_control[1].Nat, 2);
  EXPECT_EQ(job->atom_labels[2], "O");
  EXPECT_FLOAT_EQ(job->atom_parameters[2][1], 0.25f);
  EXPECT_FLOAT_EQ(job->atom_parameters[1][4], 0.39f);
  EXPECT_FLOAT_EQ(job->profile_parameters[1][1][1], 0.00001f);
  EXPECT_FLOAT_EQ(job->profile_parameters[1][17][1], 0.45f);
  EXPECT_FLOAT_EQ(job->global_parameters[2][1], 200.0f);
  EXPECT_EQ(job->pattern_control[1].Nex, 2);
  EXPECT_FLOAT_EQ(job->excluded_regions[1].high[1], 3.0f);
  EXPECT_FLOAT_EQ(job->excluded_regions[1].low[2], 175.0f);
  // The example, once read back, refines no parameters.
  EXPECT_EQ(job->run_control.refined_count, 0);
}

// Any answer but "d" is the standard template; any option but "1" the magnetic example.
TEST(TemplatePcr, MagneticExampleReadsBackForEveryOtherAnswer) {
  // The answer pairs are a non-"d" letter with "2", both answers empty, and an unknown letter with
  // "3"; each of them must give the magnetic example.
  for (const auto& [first, second] : {std::pair{"s", "2"}, std::pair{"", ""}, std::pair{"x", "3"}}) {
    platform::testing::ScratchFolder scratch;
    create_template(first, second);
    auto job = read_template();
    // The trace names the answer pair in any failure from this pass.
    SCOPED_TRACE(std::string("answers \"") + first + "\", \"" + second + "\"");
    EXPECT_EQ(job->job_title, "  Template File 'STARTING.PCR': HO2BANIO5-LOW TEMPERATURE");
    const auto& ph = job->phase_control[1];
    EXPECT_EQ(ph.Jbt, 10);
    EXPECT_EQ(ph.Isy, -1);
    EXPECT_EQ(ph.Nat, 6);
    EXPECT_EQ(ph.Nvk, 1);
    const auto& texts = job->phase_symmetry[1].symmetry_operator_texts;
    // ASSERT rather than EXPECT, because texts[2] is read on the next line.
    ASSERT_EQ(texts.size(), 8u);
    // The operator texts are compared after trimming their trailing blanks.
    EXPECT_EQ(common::trim_right(texts[2]), "SYMM   -X,Y,-Z");
    EXPECT_FLOAT_EQ(job->propagation_vectors[1].components[1][1], 0.5f);
    EXPECT_FLOAT_EQ(job->propagation_vectors[1].components[1][3], 0.5f);
    EXPECT_EQ(job->atom_types[2], "JHO3");
    EXPECT_EQ(job->atom_attributes[2][attribute_Mag], 1);
    EXPECT_EQ(job->atom_attributes[3][attribute_N_t], 1);
    EXPECT_FLOAT_EQ(job->atom_parameters[2][8], 8.9f);
    EXPECT_FLOAT_EQ(job->atom_parameters[3][7], -1.3f);
    EXPECT_FLOAT_EQ(job->atom_parameters[5][3], -0.14909f);
    EXPECT_FLOAT_EQ(job->phase_cell[1][1][3], 11.27448f);
    EXPECT_FLOAT_EQ(job->profile_parameters[1][1][1], 930.0f);
    EXPECT_FLOAT_EQ(job->pattern_control[1].lambda1, 2.52f);
    EXPECT_FLOAT_EQ(job->excluded_regions[1].low[2], 90.0f);
  }
}

TEST(TemplatePcr, DetailedTemplateStopsWithoutWriting) {
  // Both lower and upper case "d" must stop.
  for (const char* answer : {"d", "D"}) {
    platform::testing::ScratchFolder scratch;
    write_text_file("starting.pcr", "old text\n");
    auto job = testing::fresh_job_with_window();
    job->job_code = "starting";
    // Only one answer is queued, because the stop comes right after the first question.
    platform::queue_script_line(std::string("line ") + answer);
    open_job_file(*job, 1, 1, 1);
    try {
      create_template_pcr(*job);
      // This line is reached only if the request returns instead of stopping.
      ADD_FAILURE() << "no stop for " << answer;
    } catch (const platform::FatalStop& stop) {
      EXPECT_NE(std::string(stop.what()).find("Sorry!, option not available yet."), std::string::npos)
          << stop.what();
    }
    job->units.close_all();
    EXPECT_EQ(text_of("starting.pcr"), "old text\n");
  }
}

}  // namespace
}  // namespace refine::job
