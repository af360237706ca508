// graventa: the plotting and analysis program.
#include "platform/program_main.h"
#include "plotter/app/plotting_program.h"
#include "plotter/shell/grv_def.h"

int main(int argc, char** argv) {
  return platform::run_main(argc, argv, [] {
    plotter::shell::grv_def grv;
    plotter::app::run_plotting_program(grv);
  });
}
