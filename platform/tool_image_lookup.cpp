// Finding the compiled-in images by name.
#include <cctype>
#include <cstring>
#include <string>

#include "platform/tool_images.h"

namespace platform {
namespace {

// Finds named images by comparing names with letter case ignored: differing lengths fail at once,
// and each byte is lowercased through unsigned char so that negative chars are valid for tolower.
bool same_name(const char* a, const std::string& b) {
  if (std::strlen(a) != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// The first match in program_images order wins, and nullptr means that no name matched.
const ToolImage* find_program_image(const std::string& name) {
  for (const ToolImage& image : program_images())
    if (same_name(image.name, name)) return &image;
  return nullptr;
}

}  // namespace platform
