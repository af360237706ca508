// Test support of the analysis: a fresh shared state with patterns put into its slots by hand,
// and routines of the plot that answer as a test tells them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/start_up.h"

namespace plotter::analysis::testing {

using shell::grv_def;

// The start-up of the shared state (default capacities, no settings file found).
inline void start_up(grv_def& grv) { shell::start_up_shared_state(grv); }

// Puts the points into slot `slot`, titled, plotted, and counts the slot as loaded when it lies
// past the loaded patterns.
inline void put_pattern(grv_def& grv, int slot, const std::vector<float>& x,
                        const std::vector<float>& y, const std::string& title = "") {
  for (std::size_t i = 0; i < x.size(); ++i) {
    grv.X(static_cast<int>(i) + 1, slot) = x[i];
    grv.Y(static_cast<int>(i) + 1, slot) = y.empty() ? 0.0f : y[i];
  }
  grv.nombre_de_points[slot] = static_cast<int>(x.size());
  grv.Titre_fichier[slot] = title.empty() ? "pattern_" + std::to_string(slot) : title;
  grv.Nom_fichier[slot] = grv.Titre_fichier[slot];
  grv.trace_pattern[slot] = 1;
  if (slot > grv.pattern_counters.pattern_count) grv.pattern_counters.pattern_count = slot;
  grv.pattern_counters.free_slot = 1;
}

inline std::vector<float> slot_x(const grv_def& grv, int slot) {
  std::vector<float> v;
  for (int i = 1; i <= grv.nombre_de_points[slot]; ++i) v.push_back(grv.X(i, slot));
  return v;
}

inline std::vector<float> slot_y(const grv_def& grv, int slot) {
  std::vector<float> v;
  for (int i = 1; i <= grv.nombre_de_points[slot]; ++i) v.push_back(grv.Y(i, slot));
  return v;
}

// Evenly spaced abscissae.
inline std::vector<float> grid(float start, float step, int count) {
  std::vector<float> v;
  for (int i = 0; i < count; ++i) v.push_back(start + step * static_cast<float>(i));
  return v;
}

// A fresh state on the headless kit with the log on, in a scratch folder; every scripted answer
// must have been asked for by the end of the test.
class AnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
    start_up(grv);
    grv.program_paths.log_switch = 1;
    grv.pattern_counters.log_file_name = scratch.path() + "graventa.log";
  }
  void TearDown() override {
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "a scripted answer was not asked for";
  }

  std::string log_text() const {
    std::string text;
    platform::read_whole_file(grv.pattern_counters.log_file_name, text);
    return text;
  }
  std::vector<std::string> log_lines() const {
    const std::string text = log_text();
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }

  platform::testing::ScratchFolder scratch;
  grv_def grv;
};

}  // namespace plotter::analysis::testing
