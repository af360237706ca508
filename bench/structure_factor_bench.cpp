// Cost of one reflection's nuclear structure factor with and without its derivatives.
#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

#include "refine/crystal/structure_factor.h"

namespace {

void run_structure_factor(benchmark::State& state, bool with_derivatives) {
  const int n_atoms = static_cast<int>(state.range(0));
  std::vector<refine::crystal::atom_record> atoms(static_cast<std::size_t>(n_atoms));
  refine::crystal::species_tables species;
  species.Dfp[0] = 0.5f;  // one neutron species
  for (int k = 0; k < n_atoms; ++k) {
    auto& a = atoms[k];
    a.parameters = {0.013f * k, 0.029f * k, 0.041f * k, 0.5f, 1.0f};
    a.pattern_scattering[0][0] = 1;
    for (int slot = 1; slot <= 5; ++slot) {
      a.parameter_numbers[slot - 1] = 5 * k + slot;
      a.codes[slot - 1] = 1.0f;
    }
  }
  std::vector<float> derivatives(static_cast<std::size_t>(5 * n_atoms), 0.0f);
  refine::crystal::structure_factor_context context{atoms, species, derivatives};
  context.refined_parameters = with_derivatives ? 5 * n_atoms : 0;
  refine::records::symmetry_work work;
  refine::records::space_group_parse parse;
  refine::records::phase_symmetry symmetry;
  std::ostringstream listing, window;
  refine::crystal::phase_symmetry_input input;
  input.symbol = "P 21 21 21";
  refine::crystal::parse_space_group_symbol(work, input.symbol, 0, listing, window);
  refine::crystal::decode_generators(work);
  common::line_cursor no_lines;
  refine::crystal::control_file_lines lines{no_lines, "job.pcr", 0};
  refine::crystal::setup_phase_symmetry(work, parse, symmetry, input, lines,
                                        {listing, window, nullptr});
  const refine::crystal::structure_factor_phase phase{symmetry, n_atoms, 0};
  refine::records::reflection_table table;
  for (auto _ : state) {
    const float f2 =
        refine::crystal::calc_structure_factor(context, phase, table, 1, {3, 2, 5}, 0.1f);
    benchmark::DoNotOptimize(f2);
  }
}

void BM_StructureFactor(benchmark::State& state) { run_structure_factor(state, false); }
void BM_StructureFactorWithDerivatives(benchmark::State& state) { run_structure_factor(state, true); }

BENCHMARK(BM_StructureFactor)->Arg(10)->Arg(100);
BENCHMARK(BM_StructureFactorWithDerivatives)->Arg(10)->Arg(100);

}  // namespace
