// Finding the compiled-in images by name and reading their XPM text.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/tool_images.h"

namespace platform {
namespace {

bool same_name(const char* a, const std::string& b) {
  if (std::strlen(a) != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

struct Header {
  int width = 0, height = 0, colours = 0, chars = 1;
};

Header header(const ToolImage& image) {
  Header h;
  std::sscanf(image.xpm[0], "%d %d %d %d", &h.width, &h.height, &h.colours, &h.chars);
  return h;
}

}  // namespace

const ToolImage* find_program_image(const std::string& name) {
  for (const ToolImage& image : program_images())
    if (same_name(image.name, name)) return &image;
  return nullptr;
}

std::pair<int, int> image_size(const ToolImage& image) {
  const Header h = header(image);
  return {h.width, h.height};
}

int image_pixel(const ToolImage& image, int x, int y) {
  const Header h = header(image);
  if (x < 0 || y < 0 || x >= h.width || y >= h.height || h.chars != 1) return -1;
  const char key = image.xpm[1 + h.colours + y][x];
  for (int i = 0; i < h.colours; ++i) {
    const char* entry = image.xpm[1 + i];
    if (entry[0] != key) continue;
    const char* value = std::strstr(entry + 1, " c ");
    unsigned r = 0, g = 0, b = 0;
    if (!value || std::sscanf(value + 3, "#%2x%2x%2x", &r, &g, &b) != 3) return -1;
    return int(r + 256 * g + 65536 * b);
  }
  return -1;
}

}  // namespace platform
