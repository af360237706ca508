// The refinement progress plot's driver and its questions.
#include "refine/output/progress_plot.h"

#include <cstdio>
#include <numeric>
#include <string>

#include "platform/fatal.h"
#include "platform/kit.h"
#include "refine/output/plot_drawing.h"

namespace refine::output {

using namespace refine::records;

namespace {

// The text and the number written with (A,I2): asterisks when the number needs more than 2
// columns.
std::string with_two_digits(const std::string& text, int number) {
  // "%2d" needs a third column for 100 and above or -10 and below. Example: 7 gives "Pattern:  7",
  // while 123 gives "Pattern: **".
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%2d", number);
  const std::string digits = buffer;
  return text + (digits.size() > 2 ? std::string("**") : digits);
}

// Stops the whole program with a message naming the 1-based pattern and what its tables lack.
void require(bool ok, int p, const std::string& what) {
  if (!ok)
    platform::fatal_stop("progress plot: pattern " + std::to_string(p) + " has " + what);
}

// The tables must hold what their counts announce; the plot reads no further.
void check_progress_plot_data(const progress_plot_data& data) {
  // Patterns are stored 0-based; p is the 1-based number used in the messages and by the drawing
  // calls.
  for (std::size_t k = 0; k < data.patterns.size(); ++k) {
    const progress_plot_pattern& pattern = data.patterns[k];
    const int p = static_cast<int>(k) + 1;
    // A negative count fails as well, so each later read from a table stays inside its size.
    const auto holds = [](const auto& table, int count) {
      return count >= 0 && table.size() >= static_cast<std::size_t>(count);
    };
    const auto points = std::to_string(pattern.point_count) + " points";
    require(holds(pattern.point_x, pattern.point_count), p, points + " but fewer abscissae");
    require(holds(pattern.point_yobs, pattern.point_count), p, points + " but fewer Yobs");
    require(holds(pattern.point_ycalc, pattern.point_count), p, points + " but fewer Ycalc");
    require(holds(pattern.point_background, pattern.point_count), p,
            points + " but fewer background values");
    require(holds(pattern.excluded_regions, pattern.Nex), p,
            std::to_string(pattern.Nex) + " excluded regions but fewer limits");
    require(holds(pattern.phase_reflection_count, data.Nph), p,
            "reflection counts for fewer than " + std::to_string(data.Nph) + " phases");
    // The counts are checked one by one before they are added, so the sum can never shrink because
    // of a negative entry.
    int reflections = 0;
    for (int q = 0; q < data.Nph; ++q) {
      require(pattern.phase_reflection_count[std::size_t(q)] >= 0, p, "a negative reflection count");
      reflections += pattern.phase_reflection_count[std::size_t(q)];
    }
    // The position and code tables must each hold the total over all Nph phases, the number that
    // plot_refinement_progress stores as state.reflection_count.
    require(holds(pattern.reflection_position, reflections) &&
                holds(pattern.reflection_code, reflections),
            p, std::to_string(reflections) + " reflections but a shorter reflection table");
  }
}

// Runs a question in a hidden owner window of its own.
int ask(platform::Dialog& dialog, const std::string& title) {
  // The owner is a hidden window of zero size placed right of centre; it lives only for this one
  // question.
  platform::WindowOptions options;
  options.x = 0.8;
  options.y = 0.5;
  options.width = 0;
  options.height = 0;
  options.shown = false;
  const platform::Window owner = platform::create_window(options);
  const int answer = platform::DIALOG_BOX(dialog, title, owner);
  platform::destroy_window(owner);
  return answer;
}

}  // namespace

// Checks every pattern before drawing any of them. For each pattern fonts, the reflection total,
// the ranges and the scales are set in that order, then the frame, curves, titles and legend are
// painted.
void plot_refinement_progress(const progress_plot_data& data, plot_state& state, int cycle) {
  check_progress_plot_data(data);
  const int patterns = static_cast<int>(data.patterns.size());
  for (int p = 1; p <= patterns; ++p) {
    const progress_plot_pattern& pattern = data.patterns[std::size_t(p - 1)];
    create_plot_fonts(state);
    // Only the first Nph counts are summed; check_progress_plot_data has ensured the vector holds
    // that many.
    state.reflection_count = std::accumulate(pattern.phase_reflection_count.begin(),
                                             pattern.phase_reflection_count.begin() + data.Nph, 0);
    find_plot_ranges(data, state, p);
    set_plot_scales(state);

    // A window still open, whether left by an earlier call or never closed, is reused; only
    // otherwise is a new one created with the pattern number in its title.
    if (!platform::window_is_open(state.plot_window)) {
      platform::WindowOptions options;
      options.title = with_two_digits("Veltrane Refinement for pattern # ", p);
      options.x = 0.15;
      options.y = 0.47;
      options.width = 0.70;
      options.height = 0.53;
      state.plot_window = platform::create_window(options);
    }
    // All drawing of the pattern goes to the paint target between START_AUTOPAINT and
    // END_AUTOPAINT.
    const platform::Paint target = platform::START_AUTOPAINT(state.plot_window);
    draw_plot_frame(target, state);
    draw_plot_curves(target, data, state, p);
    draw_plot_titles(target, data, state, p);
    draw_plot_legend(target, data, p);
    platform::END_AUTOPAINT(target);

    // The loop ends after the last pattern or when the user answers No, leaving that window open;
    // otherwise it is destroyed so the next pattern gets its own.
    if (p == patterns || ask_next_pattern(p) == 1) break;
    platform::destroy_window(state.plot_window);
  }
  // Reached however the loop ended, including when there are no patterns at all.
  ask_continue_refinement(cycle, data.NCY);
}

int ask_next_pattern(int p) {
  platform::Dialog dialog;
  platform::SET_DIALOG_ITEM(dialog, 1, platform::kItemLabel, "Next Pattern ?");
  platform::SET_DIALOG_ITEM(dialog, 2, platform::kItemLabel, "");
  platform::SET_DIALOG_ITEM(dialog, 3, platform::kItemYes, "");
  platform::SET_DIALOG_ITEM(dialog, 4, platform::kItemNo, "");
  // Only No returns 1; Yes or any other answer moves on to the next pattern.
  return ask(dialog, with_two_digits("Pattern: ", p)) == platform::kAnswerNo ? 1 : 0;
}

void ask_continue_refinement(int cycle, int NCY) {
  platform::Dialog dialog;
  // After the last cycle the box only informs: OK is the single choice and the function returns.
  if (cycle == NCY) {
    platform::SET_DIALOG_ITEM(dialog, 1, platform::kItemLabel, "Refinement finished!");
    platform::SET_DIALOG_ITEM(dialog, 2, platform::kItemLabel, "");
    platform::SET_DIALOG_ITEM(dialog, 3, platform::kItemOk, "");
    platform::SET_DIALOG_ITEM(dialog, 4, platform::kItemLabel, "");
    ask(dialog, "Veltrane Refinement");
    return;
  }
  platform::SET_DIALOG_ITEM(dialog, 1, platform::kItemLabel, "Continue refinement ?");
  platform::SET_DIALOG_ITEM(dialog, 2, platform::kItemLabel, "");
  platform::SET_DIALOG_ITEM(dialog, 3, platform::kItemYes, "");
  platform::SET_DIALOG_ITEM(dialog, 4, platform::kItemNo, "");
  // No shows the stop box and then ends the program through fatal_stop; this call does not return.
  if (ask(dialog, with_two_digits("Cycle: ", cycle)) == platform::kAnswerNo) {
    const std::string message = "Veltrane stopped!";
    platform::message_box(message, "Stop/Warning Box");
    platform::fatal_stop(message);
  }
}

}  // namespace refine::output
