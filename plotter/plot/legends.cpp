/*
 * Draws the axis legends and one legend row per plotted pattern into the paint record, in
 * fractions of the window, where y grows downward (the title sits at 0.05 and the X legend below
 * the frame). An X legend equal to one of the three known abscissa texts is written piece by
 * piece, switching between a text face and a Greek face and raising the Greek pieces; any other X
 * legend is written whole. Each legend row takes its colour, marker, size, style and pen width
 * from options_of_slot. Its marker is drawn by draw_marker at the frame's pen position, which is
 * set just before the call.
 */
#include "plotter/plot/legends.h"

#include <string>
#include <utility>
#include <vector>

#include "common/text_helpers.h"
#include "plotter/plot/drawing.h"
#include "plotter/plot/plot_points.h"

namespace plotter::plot {

namespace {

constexpr const char* kTextFace = "Times new Roman";
constexpr const char* kGreekFace = "Symbol";  // its letters q, m and l show theta, mu and lambda
constexpr double kLegendSize = 14;
constexpr double kTitleSize = 16;
// Subtracted from y, so the Greek pieces sit slightly higher than the text around them.
constexpr float kGreekRaise = 0.005f;

// One piece of an X legend: in the Greek font or not, its text and its offset from the legend's
// reference point.
struct legend_piece {
  bool greek;
  const char* text;
  // In window fractions, to the right of x0 = 0.6.
  float dx;
};

struct known_legend {
  const char* legend;
  std::vector<legend_piece> pieces;
};

// The abscissae whose legends carry Greek letters. The degree sign and "Å" are single bytes of
// the Windows Western code page.
const std::vector<known_legend>& known_legends() {
  static const std::vector<known_legend> legends = {
      {"2 Theta (deg.)", {{false, "2", 0}, {true, "q ", 0.015f}, {false, "(\xB0)", 0.035f}}},
      {"t.o.f. (microsec.)",
       {{false, "t.o.f. (", 0}, {true, "m ", 0.06f}, {false, "sec.)", 0.08f}}},
      {"sin Theta / lambda (\xC5-1)",
       {{false, "sin", 0},
        {true, "q ", 0.03f},
        {false, "/", 0.06f},
        {true, "l", 0.08f},
        {false, "(\xC5-1)", 0.1f}}},
  };
  return legends;
}

bool blank(const std::string& text) { return common::trim(text).empty(); }

// Leading blanks stay, so a legend starting with a blank matches no known legend and is written
// whole.
std::string without_trailing_blanks(const std::string& text) {
  return text.substr(0, common::trimmed_length(text));
}

}  // namespace

void draw_axis_legends(grv_def& grv, platform::Paint record) {
  const shell::plot_legends_record& legends = grv.plot_legends;
  const auto& colors = grv.plot_options.text_colors;

  if (!blank(legends.x_legend)) {
    // The X legend starts at a fixed 0.6 of the window width and 0.1 under the frame bottom,
    // whatever the frame's width.
    const float x0 = 0.6f, y0 = grv.plot_frame.frame_bottom + 0.1f;
    const int color = colors[shell::kXLegend];
    const platform::Font text_font = platform::create_font(kTextFace, kLegendSize, true, true);
    const platform::Font greek_font = platform::create_font(kGreekFace, kLegendSize, true, true);
    const std::string legend = without_trailing_blanks(legends.x_legend);
    const known_legend* known = nullptr;
    for (const known_legend& k : known_legends())
      if (legend == k.legend) known = &k;
    if (known) {
      for (const legend_piece& p : known->pieces) {
        platform::NEW_FONT(record, p.greek ? greek_font : text_font);
        platform::WRITE_TEXT(record, p.text, x0 + p.dx, p.greek ? y0 - kGreekRaise : y0, color);
      }
    } else {
      platform::NEW_FONT(record, text_font);
      // Written with its trailing blanks as given.
      platform::WRITE_TEXT(record, legends.x_legend, x0, y0, color);
    }
  }

  if (!blank(legends.y_legend)) {
    platform::NEW_FONT(record, platform::create_font(kTextFace, kLegendSize, true, true, 90));
    platform::TextOptions upwards;
    upwards.rotation = 90;
    // Both the font and the text options carry the 90-degree rotation; the legend stands just left
    // of the Y graduation numbers, at mid-height.
    platform::WRITE_TEXT(record, without_trailing_blanks(legends.y_legend),
                         grv.plot_frame.y_labels_left - 0.05f, 0.5, colors[shell::kYLegend],
                         upwards);
  }

  if (!blank(legends.main_title)) {
    platform::NEW_FONT(record, platform::create_font(kTextFace, kTitleSize));
    platform::TextOptions centred;
    centred.centred = true;
    platform::WRITE_TEXT(record, without_trailing_blanks(legends.main_title), std::nullopt, 0.05,
                         colors[shell::kMainTitle], centred);
  }
}

void draw_pattern_legend(grv_def& grv, platform::Paint record) {
  platform::NEW_FONT(record, platform::create_font("Courier", 10));
  const int background = grv.main_window.plot_background_color;
  platform::TextOptions on_background;
  on_background.background = background;

  // A profile file's name wins over the data file name of a fit-result file.
  std::string header;
  if (grv.reflection_state.prf_loaded != 0)
    header = grv.file_names.prf_file_name;
  else if (grv.reflection_state.tvx_loaded != 0)
    header = grv.file_names.data_file_name;
  if (grv.reflection_state.prf_loaded != 0 || grv.reflection_state.tvx_loaded != 0)
    platform::WRITE_TEXT(record, without_trailing_blanks(header) + ":", 0.675, 0.215,
                         platform::kBlack, on_background);

  // n counts every plotted slot, so a row whose title is _ is skipped but keeps its place: the
  // next row stays 0.035 lower.
  int n = 0;
  detail::for_each_slot(grv, [&](int i) {
    if (!detail::plotted(grv, i)) return;
    const float y = 0.25f + 0.035f * static_cast<float>(n);
    ++n;
    const std::string title =
        without_trailing_blanks(grv.Titre_fichier[static_cast<std::size_t>(i)]);
    if (title == "_") return;
    const curve_options o = options_of_slot(grv, i);
    platform::WRITE_TEXT(record, title, 0.7, y, o.color, on_background);
    platform::NEW_PEN(record, o.color, platform::kPenSolid, o.pen_width);
    // draw_marker draws at the frame's pen position, so that position is set first: the marker
    // goes at x 0.66, 0.015 below the row's y.
    grv.plot_frame.pen_x = 0.66f;
    grv.plot_frame.pen_y = y + 0.015f;
    draw_marker(grv, record, o.marker, o.size, o.color);
    // Styles 1 to 3 get a line sample from 0.645 to 0.675; style 1 keeps the pen width set above,
    // dashed and dotted use width 1, and other styles get no sample.
    if (o.style >= 1 && o.style <= 3) {
      if (o.style != 1)
        platform::NEW_PEN(record, o.color,
                          o.style == 2 ? platform::kPenDashed : platform::kPenDotted, 1);
      platform::DRAW_LINE(record, 0.675, y + 0.015f, std::pair<double, double>(0.645, y + 0.015f));
    }
  });
}

}  // namespace plotter::plot
