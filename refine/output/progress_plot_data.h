// What the refinement progress plot reads of a job, per pattern, and the plot's own state kept
// between cycles. The cycle driver fills progress_plot_data from the job records before each call;
// the plot never writes it.
//
// Where each field comes from in the job records:
//   progress_plot_data::Nph, NCY          run_control: the number of phases, the number of cycles
//   progress_plot_data::job_title         job_title (70 characters)
//   progress_plot_data::patterns          one entry per pattern of run_control's pattern count
//   progress_plot_pattern::Job, Nex       pattern_control of the pattern
//   progress_plot_pattern::excluded_regions  excluded_regions of the pattern (low, high), Nex used
//   progress_plot_pattern::point_count    point_count of the pattern
//   progress_plot_pattern::point_x, point_yobs, point_ycalc
//                                         point_x, point_yobs, point_ycalc (without background)
//   progress_plot_pattern::point_background  get_background_at_point (point, pattern) per point
//   progress_plot_pattern::phase_reflection_count
//                                         phase_pattern_control: reflections of each phase in the
//                                         pattern (entry q - 1 for phase q), Nph used
//   progress_plot_pattern::reflection_position  reflection_peak column 2 of the pattern
//   progress_plot_pattern::reflection_code      reflection_code of the pattern (phase = code / 2^27)
//   progress_plot_pattern::data_file_name       data_file_names of the pattern
#pragma once

#include <array>
#include <string>
#include <vector>

#include "refine/records/plot_records.h"

namespace refine::output {

struct progress_plot_pattern {
  int Job = 0;  // negative: time-of-flight titles
  int Nex = 0;  // excluded regions in use
  std::vector<std::array<float, 2>> excluded_regions;  // low and high limit of each region
  int point_count = 0;
  std::vector<float> point_x;
  std::vector<float> point_yobs;
  std::vector<float> point_ycalc;       // calculated intensity without background
  std::vector<float> point_background;  // background at each point
  std::vector<int> phase_reflection_count;
  std::vector<float> reflection_position;  // abscissa units, reflections of all phases in order
  std::vector<int> reflection_code;        // packed; the top byte is 8 x phase + wavelength
  std::string data_file_name;
};

struct progress_plot_data {
  int Nph = 0;
  int NCY = 0;
  std::string job_title;
  std::vector<progress_plot_pattern> patterns;
};

}  // namespace refine::output
