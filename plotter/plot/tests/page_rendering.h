// Test support of the page writers: a PostScript page rendered by Ghostscript and an HP-GL plot by
// hp2xx into pictures read back pixel by pixel, the screen's line segments of one colour from the
// main window's display list, and the mapping of a point of the screen into a picture through
// the frame (the plot's frame on the screen and on the page hold the same data window).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::plot::testing {

inline bool have_program(const std::string& name) { return platform::find_program(name).has_value(); }

struct pixel {
  double x = 0, y = 0;  // column and row
};

// A picture of the page: 8 bits of red, green and blue per pixel, rows from the top.
struct page_image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::string error;

  bool loaded() const { return width > 0 && height > 0 && error.empty(); }
  bool is(int x, int y, int r, int g, int b) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const std::size_t at = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x));
    return std::abs(rgb[at] - r) < 64 && std::abs(rgb[at + 1] - g) < 64 &&
           std::abs(rgb[at + 2] - b) < 64;
  }
  // True when a pixel of the colour lies within `radius` pixels of the point.
  bool has_colour_near(pixel p, int r, int g, int b, int radius) const {
    const int cx = static_cast<int>(std::lround(p.x)), cy = static_cast<int>(std::lround(p.y));
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx)
        if (is(cx + dx, cy + dy, r, g, b)) return true;
    return false;
  }
};

// Reads a binary PPM (P6, 8 bits) or PBM (P4, black is 1) file.
inline page_image read_netpbm(const std::string& path) {
  page_image image;
  std::string data;
  if (!platform::read_whole_file(path, data)) {
    image.error = "no picture " + path;
    return image;
  }
  std::size_t at = 0;
  const auto token = [&]() {
    while (at < data.size()) {
      if (data[at] == '#') {
        while (at < data.size() && data[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(data[at]))) {
        ++at;
      } else {
        break;
      }
    }
    const std::size_t start = at;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    return data.substr(start, at - start);
  };
  const std::string magic = token();
  image.width = std::atoi(token().c_str());
  image.height = std::atoi(token().c_str());
  if (magic == "P6") token();  // the largest value, 255
  ++at;                         // the one blank before the pixels
  const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  image.rgb.assign(3 * n, 255);
  if (magic == "P6" && data.size() >= at + 3 * n) {
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), 3 * n, image.rgb.begin());
  } else if (magic == "P4") {
    const std::size_t row_bytes = (static_cast<std::size_t>(image.width) + 7) / 8;
    if (data.size() < at + row_bytes * static_cast<std::size_t>(image.height)) {
      image.error = "short picture " + path;
      return image;
    }
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const auto byte = static_cast<unsigned char>(
            data[at + static_cast<std::size_t>(y) * row_bytes + static_cast<std::size_t>(x) / 8]);
        if ((byte >> (7 - x % 8)) & 1) {
          const std::size_t p = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                     static_cast<std::size_t>(x));
          image.rgb[p] = image.rgb[p + 1] = image.rgb[p + 2] = 0;
        }
      }
  } else {
    image.error = "not a picture that the test reads: " + path;
  }
  return image;
}

// Renders the PostScript file on a letter page at 72 pixels per inch (a pixel a point).
inline page_image render_postscript(const std::string& file, const std::string& base) {
  const std::string out = base + ".ppm";
  const platform::ProgramRun run = platform::run_program(
      {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-r72", "-g612x792",
       "-sOutputFile=" + out, file},
      "");
  if (run.exit_status != 0) {
    page_image failed;
    failed.error = "Ghostscript failed on " + file + ": " + run.message;
    return failed;
  }
  return read_netpbm(out);
}

// Runs hp2xx on the file into a picture of the mode: in the picture's folder, with short names
// (hp2xx keeps file names in short buffers).
inline platform::ProgramRun run_hp2xx(const std::string& file, const std::string& out,
                                      const char* mode) {
  const std::filesystem::path picture(out);
  const std::filesystem::path folder = picture.parent_path();
  std::filesystem::copy_file(file, folder / "in.hgl", std::filesystem::copy_options::overwrite_existing);
  return platform::run_program({"hp2xx", "-q", "-N", "-m", mode, "-d", "75", "-w", "300", "-h",
                                "200", "-f", picture.filename().string(), "in.hgl"},
                               folder.string());
}

// Renders the HP-GL file with hp2xx (its paper-size request not honoured: the picture is the
// plot's extent).
inline page_image render_hpgl(const std::string& file, const std::string& base) {
  const std::string out = base + ".pbm";
  const platform::ProgramRun run = run_hp2xx(file, out, "pbm");
  if (run.exit_status != 0) {
    page_image failed;
    failed.error = "hp2xx failed on " + file + ": " + run.message;
    return failed;
  }
  return read_netpbm(out);
}

// With KIT_SCREENSHOT_DIR set, a PNG picture of the page there, to look at.
inline void keep_for_viewing(const std::string& file, const std::string& name) {
  const auto folder = platform::get_environment("KIT_SCREENSHOT_DIR");
  if (!folder || folder->empty()) return;
  const std::string png = *folder + "/" + name + ".png";
  if (file.ends_with(".hgl"))
    run_hp2xx(file, png, "png");
  else
    platform::run_program({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m",
                           "-r72", "-g612x792", "-sOutputFile=" + png, file},
                          "");
}

// A line of the main window's display list, in fractions of the window.
struct screen_segment {
  double x1, y1, x2, y2;
  pixel middle() const { return {(x1 + x2) / 2, (y1 + y2) / 2}; }
  bool vertical() const { return std::fabs(x1 - x2) < 1e-9 && std::fabs(y1 - y2) > 1e-3; }
  std::string describe() const {
    char text[96];
    std::snprintf(text, sizeof text, "(%.4f, %.4f)-(%.4f, %.4f)", x1, y1, x2, y2);
    return text;
  }
};

// The lines of the curves drawn with a pen of this colour: those drawn before the first text
// (the graduation numbers and legends, with their samples of markers and lines, come after).
inline std::vector<screen_segment> segments_in(const shell::grv_def& grv, int colour) {
  std::vector<screen_segment> found;
  bool in = false;
  double x = 0, y = 0;
  for (const platform::DrawCommand& c : platform::display_list(grv.main_window.window)) {
    if (c.op == platform::DrawCommand::kText || c.op == platform::DrawCommand::kFont) break;
    if (c.op == platform::DrawCommand::kPen) in = static_cast<int>(c.values[0]) == colour;
    if (c.op != platform::DrawCommand::kLine) continue;
    const double x1 = std::isnan(c.values[0]) ? x : c.values[0];
    const double y1 = std::isnan(c.values[1]) ? y : c.values[1];
    x = c.values[2];
    y = c.values[3];
    if (in) found.push_back({x1, y1, x, y});
  }
  return found;
}

// The abscissa of a screen point.
inline float data_x(const shell::grv_def& grv, pixel screen) {
  const shell::plot_frame_record& f = grv.plot_frame;
  return f.x_first + static_cast<float>(screen.x - f.frame_left) / f.x_scale;
}

// The screen point of a data point (X, Y).
inline pixel data_point(const shell::grv_def& grv, float x, float y) {
  const shell::plot_frame_record& f = grv.plot_frame;
  return {f.frame_left + (x - f.x_first) * f.x_scale, f.frame_bottom - (y - f.y_first) * f.y_scale};
}

// From a screen point to a pixel of the picture, through the frame.
struct page_mapping {
  double screen_left = 0, screen_right = 0, screen_top = 0, screen_bottom = 0;
  // The frame in the picture: where the screen's left and right edges and its bottom and top
  // edges go; a landscape page turns the frame, so x and y may swap (the picture's column then
  // follows the screen's y).
  double left = 0, right = 0, bottom = 0, top = 0;
  bool turned = false;

  bool valid() const { return right != left && top != bottom; }
  testing::pixel at(testing::pixel screen) const {
    const double u = (screen.x - screen_left) / (screen_right - screen_left);
    const double v = (screen_bottom - screen.y) / (screen_bottom - screen_top);
    const double along = left + u * (right - left), across = bottom + v * (top - bottom);
    return turned ? testing::pixel{across, along} : testing::pixel{along, across};
  }

  static page_mapping of_screen(const shell::grv_def& grv) {
    page_mapping m;
    const shell::plot_frame_record& f = grv.plot_frame;
    m.screen_left = f.frame_left;
    m.screen_right = f.frame_right;
    m.screen_top = f.frame_top;
    m.screen_bottom = f.frame_bottom;
    return m;
  }

  // The PostScript frame (points) on a 612 x 792 picture at 72 pixels per inch. On a landscape
  // page the point (x, y) lands at column 612 - y and row 792 - x.
  static page_mapping postscript(const shell::grv_def& grv, bool landscape) {
    page_mapping m = of_screen(grv);
    const shell::plot_options_record& o = grv.plot_options;
    if (landscape) {
      m.turned = true;
      m.left = 792 - o.ps_frame_left;
      m.right = 792 - o.ps_frame_right;
      m.bottom = 612 - o.ps_frame_bottom;
      m.top = 612 - o.ps_frame_top;
    } else {
      m.left = o.ps_frame_left;
      m.right = o.ps_frame_right;
      m.bottom = 792 - o.ps_frame_bottom;
      m.top = 792 - o.ps_frame_top;
    }
    return m;
  }

  // The frame found in the picture: the outermost rows and columns that hold black runs of
  // nearly the longest length.
  static page_mapping from_frame(const shell::grv_def& grv, const page_image& image);
};

inline page_mapping page_mapping::from_frame(const shell::grv_def& grv, const page_image& image) {
  page_mapping m = of_screen(grv);
  const auto run_in_row = [&](int y) {
    int best = 0, run = 0;
    for (int x = 0; x < image.width; ++x) best = std::max(best, run = image.is(x, y, 0, 0, 0) ? run + 1 : 0);
    return best;
  };
  const auto run_in_column = [&](int x) {
    int best = 0, run = 0;
    for (int y = 0; y < image.height; ++y) best = std::max(best, run = image.is(x, y, 0, 0, 0) ? run + 1 : 0);
    return best;
  };
  std::vector<int> rows(static_cast<std::size_t>(image.height)), columns(static_cast<std::size_t>(image.width));
  for (int y = 0; y < image.height; ++y) rows[static_cast<std::size_t>(y)] = run_in_row(y);
  for (int x = 0; x < image.width; ++x) columns[static_cast<std::size_t>(x)] = run_in_column(x);
  const int longest_row = *std::max_element(rows.begin(), rows.end());
  const int longest_column = *std::max_element(columns.begin(), columns.end());
  if (longest_row < 50 || longest_column < 50) return page_mapping{};
  int top = -1, bottom = -1, left = -1, right = -1;
  for (int y = 0; y < image.height; ++y)
    if (rows[static_cast<std::size_t>(y)] >= longest_row * 9 / 10) {
      if (top < 0) top = y;
      bottom = y;
    }
  for (int x = 0; x < image.width; ++x)
    if (columns[static_cast<std::size_t>(x)] >= longest_column * 9 / 10) {
      if (left < 0) left = x;
      right = x;
    }
  m.left = left;
  m.right = right;
  m.top = top;
  m.bottom = bottom;
  return m;
}

}  // namespace plotter::plot::testing
