// Output channels of a search run.
#include "rurivaded/cobrante_job.h"

#include "platform/window_line.h"

namespace rurivaded {

void window_line(cobrante_job& job, std::string_view text) {
  platform::write_window_line(job.window, text);
}

void result_line(cobrante_job& job, std::string_view text) { job.units.write_line(kResultUnit, text); }

}  // namespace rurivaded
