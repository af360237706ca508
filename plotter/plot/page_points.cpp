// The naming of the PostScript and HP-GL files (see page_points.h).
#include "plotter/plot/page_points.h"

#include "common/text_helpers.h"
#include "platform/kit.h"

namespace plotter::plot::detail {

std::string page_file_pattern(const grv_def& grv, std::string_view all, std::string_view extension) {
  const shell::pattern_counters_record& c = grv.pattern_counters;
  if (c.files_read != 1) return std::string(all);
  const int j = c.current_pattern;
  const std::string title =
      j >= 1 && j < static_cast<int>(grv.Titre_fichier.size())
          ? std::string(common::trim(grv.Titre_fichier[static_cast<std::size_t>(j)]))
          : std::string();
  const std::size_t dot = title.find('.');
  return (dot == std::string::npos ? std::string() : title.substr(0, dot + 1)) +
         std::string(extension);
}

std::optional<files::chosen_file> complete_page_file_name(grv_def& grv,
                                                          const files::chosen_file& file,
                                                          std::string_view extension) {
  files::chosen_file target = file;
  if (file.name.find('.') == std::string::npos) {
    const std::string completed = file.path + std::string(extension);
    if (!files::may_write_completed_name(completed)) return std::nullopt;
    target = files::take_chosen_path(grv, completed);
  }
  grv.file_names.current_file = target.path;
  return target;
}

void report_page_file_error(grv_def& grv, const std::string& name) {
  grv.plot_frame.message_text = "! Error opening the " + name + " file !";
  grv.analysis_state.message_answer = platform::message_box(grv.plot_frame.message_text);
}

}  // namespace plotter::plot::detail
