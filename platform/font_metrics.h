// Fonts of the window kit: which font file a face name stands for, and how large a text is in it.
// Both backends find the font the same way (fontconfig), so the headless backend measures a text
// with the font the windowed backend draws it in (FreeType). Without fontconfig and FreeType at
// build time the measure is a fixed-pitch estimate.
#pragma once

#include <string>

namespace platform {

// A font as the programs name it; the kit maps the face to a font file (resolve_font).
struct Font {
  std::string face = "courier";
  double size = 10;       // points
  bool italic = false;
  bool bold = false;
  double rotation = 0;    // degrees, counter-clockwise
  bool operator==(const Font&) const = default;
};

// The font file that draws a face: the family fontconfig chose, the file and the face index in it.
// Face names of the programs are mapped to a generic family when fontconfig knows no font of
// that name: names with "courier" or "mono" to monospace, "times", "roman" or "serif" to serif,
// any other to sans-serif. `found` is false without fontconfig or without any font.
struct ResolvedFont {
  bool found = false;
  std::string family;
  std::string file;
  int index = 0;
};
ResolvedFont resolve_font(const std::string& face, bool bold, bool italic);

// The generic family ("monospace", "serif" or "sans-serif") of a face name, as above.
std::string generic_family(const std::string& face);

// Size of a text in pixels at `dpi` pixels per inch, in the font's point size: the sum of the
// glyph advances, and the font's line height (ascent plus descent). A font of size 0 or less
// counts as 10 points.
struct TextSize {
  double width = 0;
  double height = 0;
};
TextSize measure_text(const Font& font, const std::string& text, double dpi = 96);

// The characters of a text: UTF-8 when the bytes are valid UTF-8, otherwise the Windows Western
// code page (the single bytes 0xB0 for the degree sign and 0xC5 for "Å").
std::u32string decode_text(const std::string& text);
// The characters a text shows in a font face: decode_text, except that in the face "Symbol" (any
// case) the Latin letters stand for the Greek letters of that font (q theta, m mu, l lambda ...),
// so they are drawn and measured as those Greek letters whatever font draws them.
std::u32string decode_text(const std::string& text, const std::string& face);

}  // namespace platform
