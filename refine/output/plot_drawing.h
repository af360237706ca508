// Drawing of one pattern in the progress plot: data ranges and scales, the graduated frame, the
// observed, calculated and difference curves with the Bragg-position ticks, titles and legend.
// Positions are fractions of the window's client area, y from the top.
#pragma once

#include "platform/kit.h"
#include "refine/output/progress_plot_data.h"

namespace refine::output {

// Start values of the ranges, the frame, the titles and the reflection count, and the label and
// title fonts; the window handle, axes, scales, current point and leftmost label are kept.
void create_plot_fonts(records::plot_state& state);

// 1 when x lies inside one of the pattern's Nex excluded regions (limits included), else 0.
int find_excluded_region(const progress_plot_pattern& pattern, float x);

// Extremes of the pattern p (from 1) over its non-excluded points, with room made below the
// profile for the difference curve and the Bragg ticks of data.Nph phases. A pattern without a
// plotted point is given the range -1..1 on both axes.
void find_plot_ranges(const progress_plot_data& data, records::plot_state& state, int p);

// Both axes through calc_axis_scale, then window fractions per data unit.
void set_plot_scales(records::plot_state& state);

void draw_plot_frame(platform::Paint target, records::plot_state& state);
void draw_plot_curves(platform::Paint target, const progress_plot_data& data, records::plot_state& state,
                      int p);
void draw_plot_titles(platform::Paint target, const progress_plot_data& data, records::plot_state& state,
                      int p);
void draw_plot_legend(platform::Paint target, const progress_plot_data& data, int p);

// Marker of type 1..8 (plus, cross, star, circle, filled circle, square, filled square, vertical
// tick) of half-size 0.002 x size at the state's current point; other types draw nothing. The
// colour only fills types 5 and 7; lines use the pen already selected.
void draw_plot_marker(platform::Paint target, const records::plot_state& state, int type, float size,
                      int colour);

}  // namespace refine::output
