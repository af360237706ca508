/*
 * Shows one exclamation-style message box naming the missing feature and its routine; the shared
 * state is not read.
 */
#include "plotter/shell/not_built.h"

#include <string>

#include "platform/kit.h"

namespace plotter::shell {

void report_not_built(grv_def&, std::string_view routine, std::string_view what) {
  const std::string text = std::string(what) + " is not built yet (" + std::string(routine) + ").";
  platform::message_box(text, kNotBuiltTitle, platform::kStyleExclamation);
}

}  // namespace plotter::shell
