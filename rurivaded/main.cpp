// cobrante: the rurivaded search program.
#include "platform/program_main.h"
#include "rurivaded/rurivaded_shell.h"

int main(int argc, char** argv) {
  return platform::run_main(argc, argv, [] {
    rurivaded::cobrante_job job;
    rurivaded::run_rurivaded_search(job);
  });
}
