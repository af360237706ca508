// Graduation of the progress plot's axes: tick step and range of an axis, widening of a flat
// range, and the decimals, format and text of a tick label.
#pragma once

#include <string>

#include "refine/output/progress_plot_data.h"

namespace refine::output {

// Tick step (a whole multiple of a power of ten), tick count, first and last tick of an axis
// that covers lo..hi. The first tick is a multiple of that power of ten at or below lo.
records::axis_scale calc_axis_scale(float lo, float hi, float tolerance = 1e-6f);

// A range narrower than 1E-6 is widened by 1.0 on each side.
void widen_flat_range(float& lo, float& hi);

// Decimals (0 to 5) that the tick value needs.
int count_tick_decimals(float value);

// The format with which the label of the value is written: "(Iw)" for no decimals, else
// "(Fw.d)", w the width that the value needs.
std::string format_tick_label(float value, int decimals);

// The label of the value written with that format: the integer part for "(Iw)", the value with d
// decimals for "(Fw.d)"; a value too wide for its field gives asterisks.
std::string write_tick_label(float value, const std::string& format);

}  // namespace refine::output
