// The auxiliary files of a pattern named by its main flags: the numerical peak shapes (".shp",
// one set for the job) and the intensity corrections (".cor").
#include <span>
#include <string>
#include <vector>

#include "common/free_format.h"
#include "refine/job/control_file_sections.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

constexpr int shapes_option = 20;
constexpr int shapes_unit = 24;
constexpr int corrections_option = 21;
constexpr int corrections_unit = 25;

// Free-format reads from a file: each read starts on a fresh line and takes as many lines as its
// values need; an unreadable value ends the program with the file and the line.
class free_reader {
 public:
  free_reader(refinement_job& job, int unit) : job_(job), unit_(unit) {}

  // The next line is read again by the next read.
  void push_back(std::string line) {
    pending_ = std::move(line);
    has_pending_ = true;
  }

  template <class... T>
  bool read(T&&... targets) {
    const common::line_source next = [this](std::string& line) {
      if (has_pending_) {
        line = std::move(pending_);
        has_pending_ = false;
        return true;
      }
      return job_.units.read_line(unit_, line);
    };
    try {
      return common::read_free_from(next, targets...);
    } catch (const common::field_error& e) {
      stop_on_unreadable_line(job_, unit_, job_.units.lines_read(unit_), e.reason());
    }
  }

  // A read whose values must all be there.
  template <class... T>
  void read_required(T&&... targets) {
    if (!read(targets...))
      stop_on_unreadable_line(job_, unit_, job_.units.lines_read(unit_), "end of file");
  }

 private:
  refinement_job& job_;
  int unit_;
  std::string pending_;
  bool has_pending_ = false;
};

void check_count(refinement_job& job, int count, int capacity, std::string_view stop_text) {
  if (count > capacity || count < 0) stop_program(job, stop_text);
}

}  // namespace

void read_numerical_peak_shapes(refinement_job& job) {
  open_job_file(job, shapes_option, 1, 1);
  auto& rc = job.run_control;
  auto& shapes = job.numerical_profile;
  free_reader in(job, shapes_unit);
  std::string line;
  read_own_line(job, shapes_unit, line);  // any text
  // The counts come first on the line of the keys.
  read_own_line(job, shapes_unit, line);
  int points = 0, count = 0;
  in.push_back(line);
  in.read_required(points, count);
  check_count(job, count, INPR, " => Too many shapes in numerical profile!");
  std::array<float, INPR> keys{};
  in.push_back(line);
  in.read_required(points, count, std::span<float>(keys.data(), static_cast<std::size_t>(count)));
  if (points > NPR) stop_program(job, " => Too many points in numerical profile!");
  rc.shape_point_count = points;
  rc.shape_count = count;
  for (int k = 1; k <= count; ++k) shapes.shape_keys[k] = keys[k - 1];
  std::vector<float> pairs(2 * static_cast<std::size_t>(count));
  for (int j = 1; j <= points; ++j) {
    in.read_required(shapes.shape_abscissae[j], pairs);
    for (int k = 1; k <= count; ++k) {
      shapes.shape_values[j][k] = pairs[2 * (k - 1)];
      shapes.shape_companions[j][k] = pairs[2 * (k - 1) + 1];
    }
  }
  job.units.close(shapes_unit);
}

void read_intensity_corrections(refinement_job& job, int pattern) {
  open_job_file(job, corrections_option, pattern, 1);
  auto& table = job.intensity_corrections[pattern];
  free_reader in(job, corrections_unit);
  std::string line;
  read_own_line(job, corrections_unit, line);  // any text
  const int cor = job.pattern_control[pattern].Cor;
  if (cor == 1) {
    table.correction_count = 0;
    for (int j = 1; j <= NPRC; ++j) {
      if (!in.read(table.correction_abscissae[j], table.correction_values[j])) break;
      table.correction_count += 1;
    }
  } else if (cor == 2) {
    in.read_required(table.correction_kind, table.spectrum_type, table.correction_count);
    const int n = table.correction_count;
    const auto terms = static_cast<std::size_t>(n);
    if (table.correction_kind == 1) {
      check_count(job, n, NPRC, " => Too many terms in the intensity corrections!");
      in.read_required(std::span<float>(&table.correction_values[1], terms));
    } else if (table.correction_kind == 2) {
      check_count(job, n, NPRC, " => Too many terms in the intensity corrections!");
      std::vector<float> pairs(2 * terms);
      in.read_required(pairs);
      for (int j = 1; j <= n; ++j) {
        table.correction_values[j] = pairs[2 * (j - 1)];
        table.correction_abscissae[j] = pairs[2 * (j - 1) + 1];
      }
    }
  }
  job.units.close(corrections_unit);
}

}  // namespace refine::job
