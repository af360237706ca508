// The search program's main routine.
#include "rurivaded/rurivaded_shell.h"

#include <optional>
#include <string>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "platform/folder_file.h"
#include "platform/program_main.h"
#include "platform/system.h"
#include "platform/window_line.h"
#include "rurivaded/commensurate_search.h"
#include "rurivaded/input_reader.h"
#include "rurivaded/propagation_search.h"

namespace rurivaded {
namespace {

constexpr float kPerSixty = 0.016666668f;

bool ends_with_separator(std::string_view text) {
  return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

// The folder file's path, and the remembered folder read from it (empty when there is none).
std::string read_remembered_folder(std::string& folder_file) {
  folder_file = platform::kFolderFileName;
  const std::optional<std::string> graventa = platform::get_environment("GRAVENTA");
  const std::string value(graventa ? common::trim(*graventa) : std::string_view());
  if (value.empty()) return {};
  folder_file = value + (ends_with_separator(value) ? "" : "\\") + platform::kFolderFileName;
  if (!platform::file_exists(folder_file)) return {};
  const std::optional<std::string> folder = platform::read_folder_file(folder_file, '\\');
  if (!folder) platform::fatal_stop("I/O error: cannot read the first line, file " + folder_file);
  return *folder;
}

void write_cpu_time(cobrante_job& job, float start) {
  const float seconds = static_cast<float>(platform::cpu_seconds()) - start;
  const float minutes = seconds * kPerSixty;
  const float hours = minutes * kPerSixty;
  auto values = [&] {
    window_line(job, common::fmt("(A,F14.2)", "             CPU-seconds: ", seconds));
    window_line(job, common::fmt("(A,F14.2)", "             CPU-minutes: ", minutes));
    window_line(job, common::fmt("(A,F14.2)", "             CPU-hours  : ", hours));
  };
  window_line(job, "                  Total CPU-Time ");
  values();
  window_line(job, "");
  window_line(job, "                  Total CPU-Time ");
  window_line(job, "");
  values();
}

}  // namespace

void run_rurivaded_search(cobrante_job& job) {
  platform::seed_random(kTrialCellSeed);
  // The first argument is the base name, whole: cut short, at a blank or anywhere, it would name
  // another file.
  const std::vector<std::string>& arguments = platform::command_arguments();
  const std::string command(common::trim(platform::command_line()));

  job.window = platform::create_report_window("Cobrante");
  window_line(job, "   *******************************************");
  window_line(job, "   *            PROGRAM COBRANTE            *");
  window_line(job, "   *******************************************");

  std::string folder_file;
  std::string remembered = read_remembered_folder(folder_file);

  if (!command.empty()) {
    const std::string& base = arguments.front();
    job.input_name = base + ".sat";
    // The plotting program writes its search input as "*.SAT": take the name in any case.
    if (!base.empty() && !platform::file_exists(job.input_name)) {
      if (const std::optional<std::string> found = platform::find_file_ignoring_case(job.input_name))
        job.input_name = *found;
    }
    job.result_name = base + ".cbr";
  } else {
    const std::optional<std::string> chosen = platform::open_file_dialog(
        "Select input Cobrante file:", remembered, {{"Input Cobrante files", "*.sat; *.pic;*.inp"}});
    if (chosen) {
      std::string name, folder;
      common::split_path(*chosen, name, folder);
      remembered = folder;
      job.input_name = name;
      const std::size_t dot = name.find('.');
      job.result_name = (dot == std::string::npos ? std::string() : name.substr(0, dot)) + ".cbr";
    }
  }

  if (job.input_name.empty() || !job.units.open(kInputUnit, job.input_name, platform::FileStatus::old_file)) {
    window_line(job, " => Warning! ... File not found! ");
    platform::fatal_stop("File not found: " + (job.input_name.empty() ? std::string("(none chosen)") : job.input_name));
  }
  // The result file is written whole or not at all: its lines go to a temporary file beside it,
  // which takes its place when the unit is closed. A run that stops before (bad input, a failed
  // write) leaves an earlier result file as it was, and makes none where none stood.
  job.units.open_or_stop(kResultUnit, job.result_name, platform::FileStatus::replace, true);
  const float start = static_cast<float>(platform::cpu_seconds());

  read_search_input(job);
  // A search cut short by its table, or not run at all, keeps its messages and result file but
  // ends with a non-zero status.
  std::string failure;
  if (job.input.Kvt == 0) {
    const bool listed = search_rurivadeds(job);
    if (job.rurivadeds.table_full)
      failure = job.input_name + ": too many solutions, the search stopped at " +
                std::to_string(kMaxSolutions);
    if (!listed) {
      if (!failure.empty()) platform::fatal_stop(failure);
      return;
    }
  } else if (job.input.Kvt == 1) {
    search_propagation_vector(job);
  } else {
    window_line(job, " => Invalid KV parameter!");
    failure = job.input_name + ": invalid KV parameter " + std::to_string(job.input.Kvt) +
              " (0 commensurate search, 1 propagation-vector search)";
  }

  // The result file is whole and closed before the window says it is stored: a run ended at the
  // prompt that follows (a closed terminal) keeps it.
  job.units.close(kResultUnit);
  write_cpu_time(job, start);
  window_line(job, "");
  // A long result name wraps onto further lines rather than being cut.
  platform::write_long_line(job.window, " ==> Results stored in the " + job.result_name + " file");
  window_line(job, "");
  window_line(job, " Press Enter key to exit. Bye...");
  platform::READ_SCROLL_LINE(job.window);

  if (!remembered.empty() && platform::file_exists(folder_file)) {
    // Rewritten whole or left as it was; a rewrite that fails ends the run non-zero, naming it.
    std::string problem;
    platform::WriteStage stage = platform::WriteStage::writing;
    if (!platform::write_folder_file(folder_file, remembered, &problem, &stage)) {
      const std::string not_written =
          std::string(stage == platform::WriteStage::opening ? "I/O error: cannot open ("
                                                             : "I/O error: cannot write (") +
          problem + "), file " + folder_file +
          (platform::written_in_place(folder_file) ? "" : ": the file is left as it was");
      failure = failure.empty() ? not_written : failure + "; " + not_written;
    }
  }
  job.units.close_all();
  if (!failure.empty()) platform::fatal_stop(failure);
}

}  // namespace rurivaded
