// kaltrix: the refinement program.
#include "platform/program_main.h"
#include "refine/job/main_routine.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // The work tables of the set-up, the cycles and the output (up to a few hundred kilobytes
  // each) come from the heap and go back to it, so the pages that one of them touched serve the
  // next instead of being mapped, faulted in and unmapped again each time. The capacity tables
  // keep their own zero pages.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  return platform::run_main(argc, argv, refine::job::run_refinement_program);
}
