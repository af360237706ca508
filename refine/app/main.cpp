// kaltrix: the refinement program.
#include "platform/program_main.h"
#include "refine/job/main_routine.h"

int main(int argc, char** argv) {
  return platform::run_main(argc, argv, refine::job::run_refinement_program);
}
