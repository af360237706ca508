// Message lines, the prefix rule and the stop box.
#include "refine/records/messages.h"

#include "common/fixed_format.h"
#include "common/text_helpers.h"

namespace refine::records {
namespace {

bool takes_prefix(std::string_view text) {
  return !(text.size() > 0 && text[0] == '=') && !(text.size() > 1 && text[1] == '=');
}

// Writes the line as it is (callers pass it without trailing blanks).
void write_line(refinement_job& job, std::string line) {
  const int unit = job.run_control.message_file_number;
  if (unit == main_window_unit && line.size() > static_cast<std::size_t>(window_line_length))
    line.resize(window_line_length);
  job.units.write_line(unit, line);
}

}  // namespace

void write_message(refinement_job& job, std::string_view text) {
  const std::string_view trimmed = common::trim_right(text);
  if (trimmed.empty()) {
    write_line(job, "  ");
    return;
  }
  write_line(job, (takes_prefix(trimmed) ? " =>" : "") + std::string(trimmed));
}

std::string message_value_line(std::string_view text, int integer_value, float real_value,
                               int mode) {
  const std::string_view trimmed = common::trim_right(text);
  std::string line = (takes_prefix(trimmed) ? " =>" : "   ") + std::string(trimmed);
  switch (mode) {
    case 1: line += common::fmt_widened("(I8)", integer_value); break;
    case 2: line += common::fmt_widened("(E12.4)", real_value); break;
    case 3: line += common::fmt_widened("(I8,A,E12.4)", integer_value, "and ", real_value); break;
    default: break;
  }
  return std::string(common::trim_right(line));
}

void write_message_value(refinement_job& job, std::string_view text, int integer_value,
                         float real_value, int mode) {
  write_line(job, message_value_line(text, integer_value, real_value, mode));
}

void show_stop_box(refinement_job& job, std::string_view text, int stop_flag) {
  const std::string message(common::trim_right(text));
  // A warning raised while lines are held waits its turn among them; a stop writes none of them,
  // and its box shows at once.
  if (stop_flag != 0) job.units.drop_held_lines();
  job.units.open_message_box(stop_box_unit, "Stop/Warning Box");
  job.units.write_line(stop_box_unit, message);
  job.units.close(stop_box_unit);
  if (stop_flag != 0) throw shown_stop(message);
}

void stop_program(refinement_job& job, std::string_view text) {
  show_stop_box(job, text, 1);
  throw shown_stop(std::string(common::trim_right(text)));  // not reached
}

void show_box_of_stop(refinement_job& job, const platform::FatalStop& stop) {
  if (dynamic_cast<const shown_stop*>(&stop) != nullptr) return;
  try {
    show_stop_box(job, stop.what(), 1);
  } catch (const platform::FatalStop&) {  // the box's own stop, or a script's that did not answer it
  }
}

void open_main_window(refinement_job& job) {
  platform::WindowOptions options;
  options.title = "Veltrane.99_Multi_Pattern";
  options.font = platform::create_font("courier", 8);
  options.x = 0.15;
  options.y = 0.04;
  options.width = 0.7;
  options.height = 0.45;
  options.scroll_text = true;
  job.main_window = platform::create_window(options);
  job.units.open_window(main_window_unit, job.main_window);
}

}  // namespace refine::records
