// The images shipped with the programs, compiled in as XPM text: the kit's standard toolbar image
// set and the named images that LOAD_BITMAP and load_icon find (platform/images draws them).
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ToolImage {
  const char* name;
  const char* const* xpm;  // XPM lines: "<width> <height> <colours> 1", the colours, the rows
};

// The named images (toolbar bitmaps and program icons).
const std::vector<ToolImage>& program_images();
// The standard toolbar image set, position 1 to 15: cut, copy, paste, undo, redo, delete, new,
// open, save, print preview, properties, help, find, replace, print.
const std::vector<ToolImage>& standard_images();

// The named image (letter case ignored), or nullptr.
const ToolImage* find_program_image(const std::string& name);

}  // namespace platform
