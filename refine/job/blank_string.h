// Blanking of a fixed-length text field.
#pragma once

#include <string>

namespace refine::job {

// Every character up to the text's trimmed length becomes a blank; the length stays.
void blank_string(std::string& text);

}  // namespace refine::job
