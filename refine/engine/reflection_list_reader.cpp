// The reflection-list file reader: header, propagation vectors and reflection records of a
// phase's file, each stored reflection set up as a generated one.
#include "refine/engine/reflection_list_reader.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "refine/crystal/reflection_sort.h"
#include "refine/crystal/space_group_symbol.h"
#include "refine/engine/reflection_generation.h"
#include "refine/engine/reflection_setup.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"

namespace refine::engine {

using namespace refine::records;

using namespace refine::crystal;

namespace {

// Unit number through which the reflection file is read; stop messages report it too.
constexpr int kReflectionFileUnit = 15;

// Lines of the file with the number of the last one read, for the messages.
struct reflection_file {
  // Used both for reading lines through its units and for the listing and messages written when
  // reading stops.
  refinement_job& job;
  std::string name;
  // Counts the lines read so far, so a stop names the last line that was actually read.
  int line_number = 0;

  // End of file returns false without counting, so line_number always equals the number of the
  // line just returned.
  bool next(std::string& line) {
    if (!job.units.read_line(kReflectionFileUnit, line)) return false;
    ++line_number;
    return true;
  }

  // The same text goes to the listing and to the messages before the program ends; never returning
  // lets callers use it without a fallback value.
  [[noreturn]] void stop(const std::string& reason) {
    const std::string text = " => " + reason + " in file " + name + " at line " +
                             std::to_string(line_number) + ", unit " +
                             std::to_string(kReflectionFileUnit);
    job.units.write_line(listing_unit, text);
    write_message(job, text);
    stop_program(job, text);
  }

  // Here end of file is an error and not the end of the data, because the title, the header and
  // any vector lines must all be present.
  std::string required_line() {
    std::string line;
    if (!next(line)) stop("Unexpected end of the reflection file");
    return line;
  }
};

}  // namespace

bool select_record_layout(int irf, int nvk, int sol, reflection_record_layout& layout) {
  // Set before the switch, so it is set even when no layout exists for irf.
  layout.has_kvector = nvk > 0;
  switch (irf) {
    // With Irf 1 a real is read only for Sol 1; Irf 3 carries two reals, which are stored below as
    // intensity and sigma.
    case 1: layout.reals = sol == 1 ? 1 : 0; return true;
    case 2: layout.reals = 1; return true;
    case 3: layout.reals = 2; return true;
    default: return false;
  }
}

// Records are read, kept if their s2 falls in the range, placed once per wavelength, set up like
// generated reflections, then given F2 or intensity by Jbt and Irf.
void read_reflection_list(refinement_job& job, int pattern, int capacity, int phase, float zero,
                          float shift1, float shift2) {
  const phase_control_record& ph = job.phase_control[phase];
  const int irf = job.phase_pattern_control[phase].Irf[pattern];
  const int nvk = ph.Nvk;
  const int jbt = ph.Jbt;
  reflection_record_layout layout;
  // A missing layout is reported only after the file is open, so the stop message can name the
  // file.
  const bool has_layout = select_record_layout(irf, nvk, ph.Sol, layout);

  const reflection_range range = calc_reflection_range(job, pattern, phase, false);
  const pattern_offsets offsets{zero, shift1, shift2};
  int start = 0;
  // Earlier phases fill the table first; with 120 and 80 reflections in phases 1 and 2, phase 3
  // starts at 200, and n counts entries from there.
  for (int q = 1; q < phase; ++q) start += job.phase_pattern_control[q].phase_reflection_count[pattern];
  int n = start;

  job.units.write_line(listing_unit, "");
  job.units.write_line(listing_unit, std::string(" => Given Laue symmetry ") +
                                         laue_class_symbol(job.symmetry_work.laue_class) +
                                         " Indices are read from file");

  open_job_file(job, 6, pattern, phase);
  reflection_file file{job, job.units.file_name(kReflectionFileUnit)};
  if (!has_layout)
    file.stop("No reflection record layout is defined for IRF = " + std::to_string(irf));

  // The title is skipped; the header is kept only to be echoed if the vector count does not match.
  file.required_line();  // title
  const std::string header = file.required_line();
  const propagation_vector_record& vectors = job.propagation_vectors[phase];
  if (nvk > 0) {
    int count = 0;
    try {
      // The count is the three-digit field after 31 skipped columns, that is columns 32 to 34.
      common::read_record("(31X,I3)", file.required_line(), count);
    } catch (const common::field_error& e) {
      file.stop("Bad number of propagation vectors (" + e.reason() + ")");
    }
    // This stop goes straight to stop_program, so its message carries no file or line position.
    if (count != nvk) {
      write_message(job, " => Header: " + header);
      stop_program(job, " Wrong number of k-vectors!! ");
    }
    for (int i = 1; i <= count; ++i) {
      int index = 0;
      std::array<float, 3> k{};
      try {
        common::read_free(file.required_line(), index, k[0], k[1], k[2]);
      } catch (const common::field_error& e) {
        file.stop("Bad propagation vector (" + e.reason() + ")");
      }
      for (int c = 0; c < 3; ++c) {
        // Each component must match within 1e-5; the break limits the warning to one per vector.
        // Positions below use the vectors in job.propagation_vectors.
        if (std::fabs(k[c] - vectors.components[i][c + 1]) >= 1e-5f) {
          write_message_value(job, " Warning! difference between read and supplied K-vectors:",
                              index, 0.0f, 1);
          break;
        }
      }
    }
  }

  // Lets read_free_from take as many lines as one record needs while line numbers keep counting.
  const common::line_source source = [&file](std::string& line) { return file.next(line); };
  const float scale = job.profile_parameters[phase][1][pattern];
  const float ratio = job.pattern_control[pattern].wavelength_ratios[2];
  reflection_table& t = job.reflections[pattern];
  for (;;) {
    std::array<int, 3> hkl{};
    int kv = 0, m = 0;
    std::array<float, 2> reals{};
    bool complete = false;
    try {
      // The branch is chosen by the layout; reals stays zero when the layout has none.
      if (layout.has_kvector && layout.reals == 0)
        complete = common::read_free_from(source, hkl, kv, m);
      else if (layout.has_kvector && layout.reals == 1)
        complete = common::read_free_from(source, hkl, kv, m, reals[0]);
      else if (layout.has_kvector)
        complete = common::read_free_from(source, hkl, kv, m, reals);
      else if (layout.reals == 0)
        complete = common::read_free_from(source, hkl, m);
      else if (layout.reals == 1)
        complete = common::read_free_from(source, hkl, m, reals[0]);
      else
        complete = common::read_free_from(source, hkl, m, reals);
    } catch (const common::field_error& e) {
      file.stop("Bad reflection record (" + e.reason() + ": \"" + e.field_text() + "\")");
    }
    // An incomplete record means the end of the file was reached.
    if (!complete) break;
    // Index 0 means no propagation vector; any value above nvk would address a vector the phase
    // does not have.
    if (kv < 0 || kv > nvk) file.stop("Propagation-vector index " + std::to_string(kv) + " out of range");

    reflection_candidate c;
    c.hkl = hkl;
    c.kvector = kv;
    for (int i = 0; i < 3; ++i)
      c.h[i] = static_cast<float>(hkl[i]) + (kv > 0 ? vectors.components[kv][i + 1] : 0.0f);
    c.q = calc_reflection_q(job.symmetry_work.reciprocal_metric, c.h);
    if (irf == 1 && ph.Sol == 1) c.file_value = reals[0];
    const float s2 = c.q / 4;
    // The range test comes before the capacity test, so records out of range never count against
    // capacity.
    if (s2 > range.s2_max || s2 < range.s2_min) continue;
    if (n >= capacity - 1) stop_too_many_reflections(job, pattern, true, true);

    // A wavelength that place_reflection rejects adds no entry; accepted wavelengths each add one.
    for (int w = 1; w <= range.wavelengths; ++w) {
      reflection_place place;
      if (!place_reflection(job, pattern, phase, w, c, range, offsets, place)) continue;
      ++n;
      // n is the 1-based entry number; i is its 0-based index into the table arrays.
      const int i = n - 1;
      start_reflection_entry(job, pattern, n, hkl, phase, w, m, kv, c.file_value);
      setup_reflection_entry(job, pattern, phase, n, w, c, place, true);
      if (std::abs(jbt) == 2 || std::abs(jbt) == 3)
        set_profile_matching_corrections(job, pattern, phase, n, w, c, place);
      const float lp = t.reflection_peak[i][2] /
                       static_cast<float>(job.phase_symmetry[phase].reduced_set_factor);
      const float po = t.reflection_po_factor[i];
      // Second-wavelength entries are weighted by the pattern's wavelength ratio.
      const float weight = w == 1 ? 1.0f : ratio;
      const float v = reals[0];
      // Example for Jbt 3: value 100 with scale 2, multiplicity 4, lp 5 and po 1 gives F2 = 100 /
      // 40 = 2.5.
      if (jbt == 3) {
        t.reflection_f2[i] = v / (scale * m * lp * po);
      } else if (jbt == -3 || (jbt == -2 && irf == 2)) {
        t.reflection_f2[i] = v * v;
      } else if (jbt == 2 && irf == 2) {
        t.reflection_f2[i] = v * weight / (scale * m * lp * po);
      } else if (irf == 3) {
        t.reflection_iobs[i] = reals[0];
        t.reflection_sigma[i] = reals[1];
      }
      // Here F2 comes from the pattern's net intensity at the place instead of the file; a local
      // density below 1 is raised to 1 so it never enlarges F2.
      if (std::abs(jbt) == 2 && irf == 1) {
        const float density = place.local_density >= 1 ? place.local_density : 1.0f;
        t.reflection_f2[i] = observed_net_intensity(job, pattern, place.t) *
                             t.reflection_peak[i][0] / (density * weight * lp * m * scale);
      }
    }
  }

  // Stores only the entries this phase added, which is what the start sum of later phases needs.
  job.phase_pattern_control[phase].phase_reflection_count[pattern] = n - start;
  job.units.close(kReflectionFileUnit);
  sort_reflections(job, pattern, capacity, phase);
}

}  // namespace refine::engine
