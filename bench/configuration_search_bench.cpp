// The Monte Carlo configuration search: trials per second for a phase in P 21 21 21 with ten
// free coordinates (four atoms) against 500 integrated intensities, and the memory allocations
// that a trial costs (counted by the replaced global operator new: a search of twice as many
// trials must allocate no more).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <sstream>

#include "platform/kit.h"
#include "platform/system.h"
#include "refine/crystal/phase_symmetry.h"
#include "refine/crystal/space_group_symbol.h"
#include "refine/models/configuration_search.h"
#include "refine/records/job_records.h"
#include "refine/records/messages.h"

namespace {

// Raised once for each call of the global operator new below; atomic so that calls from any thread
// are all counted.
std::atomic<long> allocations{0};

}  // namespace

// Every allocation through plain new passes here and is counted before it is served; a zero-byte
// request asks malloc for 1 byte, so a null that malloc may return for a size of 0 is not taken
// for exhaustion and thrown as bad_alloc.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Memory from the counting operator new comes from malloc, so both the plain and the sized delete
// hand it back to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace refine::records;

constexpr int kReflections = 500;

// The job: one pattern, one phase of four atoms (neutron scattering lengths) in P 21 21 21 with
// a = 8, b = 9, c = 10, its first 500 unique reflections as observations, and ten coordinates
// limited to +-0.1 around their values.
std::unique_ptr<refinement_job> search_job() {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  auto job = std::make_unique<refinement_job>();
  open_main_window(*job);
  const auto folder = std::filesystem::temp_directory_path() / "configuration_search_bench";
  std::filesystem::create_directories(folder);
  job->units.open_or_stop(listing_unit, (folder / "bench.out").string(),
                          platform::FileStatus::replace);
  job->units.open_or_stop(summary_unit, (folder / "bench.sum").string(),
                          platform::FileStatus::replace);
  job->job_code = (folder / "bench").string();

  auto& rc = job->run_control;
  rc.Cry = 2;
  rc.Nph = 1;
  rc.pattern_count = 1;
  std::ostringstream listing, window;
  refine::crystal::phase_symmetry_input input;
  input.symbol = "P 21 21 21";
  input.Irf = 4;
  symmetry_work work;
  space_group_parse parse;
  refine::crystal::parse_space_group_symbol(work, input.symbol, 0, listing, window);
  refine::crystal::decode_generators(work);
  common::line_cursor no_lines;
  refine::crystal::control_file_lines lines{no_lines, "bench.pcr", 0};
  refine::crystal::setup_phase_symmetry(work, parse, job->phase_symmetry[1], input, lines,
                                        {listing, window, nullptr});
  phase_control_record& c = job->phase_control[1];
  c.Nat = 4;
  // Nsym and Cen are read from phase_symmetry[1] only after setup_phase_symmetry has filled it, so
  // this must follow the symmetry set-up.
  c.Nsym = job->phase_symmetry[1].Nsym;
  c.Cen = job->phase_symmetry[1].Cen;
  phase_pattern_control_record& pp = job->phase_pattern_control[1];
  pp.Irf[1] = 4;
  pp.Jtyp[1] = 1;
  const float cell[3] = {8.0f, 9.0f, 10.0f};
  // Slots 6 to 8 take the reciprocal metric 1/a^2, 1/b^2, 1/c^2: a = 8 gives 1/64 = 0.015625.
  for (int i = 0; i < 3; ++i) job->profile_parameters[1][6 + i][1] = 1.0f / (cell[i] * cell[i]);
  job->profile_parameters[1][1][1] = 1.0f;
  const float xyz[4][3] = {
      {0.1f, 0.2f, 0.3f}, {0.35f, 0.05f, 0.6f}, {0.7f, 0.4f, 0.15f}, {0.55f, 0.8f, 0.9f}};
  int n = 0;
  for (int a = 1; a <= 4; ++a) {
    for (int i = 0; i < 3; ++i) job->atom_parameters[a][i + 1] = xyz[a - 1][i];
    job->atom_parameters[a][4] = 0.5f;
    job->atom_parameters[a][5] = 1.0f;
    job->atom_pattern_scattering[a][1][0] = 1;
    // Atom 1 refines x alone and atoms 2 to 4 refine x, y and z, so n ends at 1 + 3 * 3 = 10. Each
    // parameter is limited to its starting value +-0.1: atom 2's y of 0.05 gets [-0.05, 0.15].
    for (int i = 0; i < 3 && n < 10; ++i) {
      if (a == 1 && i > 0) continue;
      ++n;
      job->atom_parameter_numbers[a][i + 1] = n;
      job->atom_codes[a][i + 1] = 1.0f;
      job->parameter_limits.has_limit[n] = 1;
      job->parameter_limits.low[n] = xyz[a - 1][i] - 0.1f;
      job->parameter_limits.high[n] = xyz[a - 1][i] + 0.1f;
      job->parameter_limits.limit_parameter[n] = n;
    }
  }
  rc.refined_count = rc.Nre = n;
  job->scattering_factors.delta_f1[1][1] = 0.58f;

  reflection_table& t = job->reflections[1];
  int count = 0;
  for (int h = 0; h <= 12 && count < kReflections; ++h)
    for (int k = 0; k <= 12 && count < kReflections; ++k)
      for (int l = 1; l <= 12 && count < kReflections; ++l) {
        // Reflections fill the table from its top end down: the first goes to index IRS - 1, the
        // 500th to IRS - 500.
        const int i = IRS - count;
        t.reflection_code[i - 1] = pack_reflection_code(h, k, l, 1, 1);
        // Values run from 10 to 59: h = 1, k = 2, l = 3 gives 10 + (7 + 6 + 3) % 50 = 26.
        t.integrated_value[i - 1] = static_cast<float>(10 + (h * 7 + k * 3 + l) % 50);
        t.integrated_sigma[i - 1] = 1.0f;
        t.reflection_integrated_data[i - 1] = 1;
        job->integrated_sum_f2[1] += t.integrated_value[i - 1];
        ++count;
      }
  // Of the 13 * 13 * 12 index triples the loops stop at the 500th: h = 0 to 2 give 468, and h = 3
  // stops at k = 2, l = 8.
  c.integrated_reflection_count = count;
  rc.Num_Ref = count;
  return job;
}

void BM_MonteCarloSearch(benchmark::State& state) {
  const int trials = static_cast<int>(state.range(0));
  auto job = search_job();
  job->run_control.Nconfg = trials;
  job->run_control.Nsolu = 0;  // nothing kept: every trial is a draw and an evaluation
  // Seeded once before the loop, so each later iteration goes on from where the random sequence
  // stopped rather than repeating the same trials.
  platform::seed_random(1);
  long allocated = 0;
  for (auto _ : state) {
    const long before = allocations.load();
    refine::models::search_configurations(*job, 1);
    // Overwritten on each iteration, so the counter reports the allocations of the last search
    // alone.
    allocated = allocations.load() - before;
  }
  // Trials of all iterations together; kIsRate divides them by the measured time to give a rate.
  state.counters["trials_per_second"] =
      benchmark::Counter(static_cast<double>(trials) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["allocations_per_search"] = static_cast<double>(allocated);
  job->units.close_all();
}

// The 1000 and 2000 trial runs are compared on allocations_per_search: doubling the trials must
// not raise it.
BENCHMARK(BM_MonteCarloSearch)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
