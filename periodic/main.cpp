// vorsel: the periodic table with neutron scattering data.
#include "periodic/periodic_table_program.h"
#include "platform/program_main.h"

int main(int argc, char** argv) {
  return platform::run_main(argc, argv, [] {
    periodic::periodic_table_state state;
    periodic::run_periodic_table_program(state);
  });
}
