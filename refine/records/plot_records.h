// The progress plot's own state, kept in the job from one cycle to the next.
#pragma once

#include <string>

#include "platform/kit.h"

namespace refine::records {

// One axis of the plot: the result of calc_axis_scale.
struct axis_scale {
  float tick_step = 0;
  int tick_count = 0;
  float first_tick = 0;
  float last_tick = 0;
};

// The plot's state, kept by the caller from one cycle to the next. Every pattern starts from the
// defaults that create_plot_fonts sets; the window handle and the frame values carry over.
struct plot_state {
  platform::Window plot_window = 0;  // 0 until the window is first created
  float x_minimum = 1e9f, x_maximum = -1e9f;
  float y_minimum = 1e9f, y_maximum = -1e9f;
  float profile_minimum = 1e9f;
  float difference_minimum = 1e9f, difference_maximum = -1e9f;
  float difference_shift = 0;
  axis_scale x_axis, y_axis;
  float x_scale = 0, y_scale = 0;  // window fractions per data unit
  float frame_left = 0.15f, frame_top = 0.15f, frame_right = 0.85f, frame_bottom = 0.85f;
  float frame_width = 0.7f, frame_height = 0.7f;
  float current_x = 0, current_y = 0;  // where draw_plot_marker draws
  float leftmost_y_label = 0.15f;
  float tolerance = 1e-6f;
  int text_colour = platform::kBlack;
  platform::Font label_font, title_font;
  std::string x_title, y_title;  // at most 64 characters
  int reflection_count = 0;      // all phases of the pattern being plotted
};

}  // namespace refine::records
