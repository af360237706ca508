// Fonts of the window kit: fontconfig finds the font file of a face, FreeType measures texts in it.
#include "platform/font_metrics.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <tuple>

#ifdef SUITE_HAVE_FREETYPE
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#endif

namespace platform {
namespace {

// Lowercases byte by byte, so cache keys and the "symbol" comparisons ignore case in ASCII letters
// only.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Converts points to pixels, with 10 points when the size is zero or negative; for example, 12
// points at 96 dpi gives 16 pixels.
double pixel_size(const Font& font, double dpi) { return (font.size > 0 ? font.size : 10.0) * dpi / 72.0; }

// The characters 0x80 to 0x9F of the Windows Western code page; the others are Latin-1.
constexpr char32_t kWindows1252[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Strict UTF-8 decoding that returns false on any fault, so decode_text falls back to the code
// page for the whole text; on false, `out` may hold a partial result.
bool decode_utf8(const std::string& text, std::u32string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t value = 0;
    if (c < 0x80) {
      value = c;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      extra = 1;
      value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      value = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      extra = 3;
      value = c & 0x07;
    } else {
      return false;
    }
    // A sequence whose last byte would lie past the end is cut short: with a size of 2, a
    // three-byte lead at i = 0 needs bytes 1 and 2, and 0 + 2 >= 2 rejects it.
    if (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      value = (value << 6) | (d & 0x3F);
    }
    // Rejects overlong three- and four-byte forms, values beyond the Unicode range and surrogates;
    // overlong two-byte forms are already rejected by the lead test c >= 0xC2.
    if ((extra == 2 && value < 0x800) || (extra == 3 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
      return false;
    out.push_back(value);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// Counts decoded characters, not bytes, so a multibyte character counts once; for example, 12
// points at 72 dpi and "abc" give a width of 21.6 and a height of 12.
TextSize estimate(const Font& font, const std::string& text, double dpi) {
  // A fixed-pitch estimate: a character is 0.6 of the font height.
  const double height = pixel_size(font, dpi);
  return {0.6 * height * double(decode_text(text).size()), height};
}

#ifdef SUITE_HAVE_FREETYPE

// fontconfig and FreeType are loaded when the first text is measured or the first font resolved,
// so a program that measures none (a refinement run in the terminal) starts without them and the
// libraries they bring. Without either one the texts are measured by the fixed-pitch estimate.
struct FontLibraries {
  // True only when every function of both libraries was found; otherwise no pointer is called and
  // texts fall back to the estimate.
  bool loaded = false;
  decltype(&FcPatternCreate) PatternCreate = nullptr;
  decltype(&FcPatternAddString) PatternAddString = nullptr;
  decltype(&FcCharSetCreate) CharSetCreate = nullptr;
  decltype(&FcCharSetAddChar) CharSetAddChar = nullptr;
  decltype(&FcPatternAddCharSet) PatternAddCharSet = nullptr;
  decltype(&FcCharSetDestroy) CharSetDestroy = nullptr;
  decltype(&FcPatternAddInteger) PatternAddInteger = nullptr;
  decltype(&FcConfigSubstitute) ConfigSubstitute = nullptr;
  decltype(&FcDefaultSubstitute) DefaultSubstitute = nullptr;
  decltype(&FcFontMatch) FontMatch = nullptr;
  decltype(&FcPatternGetString) PatternGetString = nullptr;
  decltype(&FcPatternGetInteger) PatternGetInteger = nullptr;
  decltype(&FcPatternDestroy) PatternDestroy = nullptr;
  decltype(&FT_Init_FreeType) Init_FreeType = nullptr;
  decltype(&FT_New_Face) New_Face = nullptr;
  decltype(&FT_Get_Char_Index) Get_Char_Index = nullptr;
  decltype(&FT_Get_Advance) Get_Advance = nullptr;
  decltype(&FT_Get_Kerning) Get_Kerning = nullptr;
};

// A library that failed to open yields a null function, so its first lookup ends the && chain in
// load_font_libraries.
template <class F>
bool find_function(void* library, const char* name, F& function) {
  function = library != nullptr ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
  return function != nullptr;
}

FontLibraries load_font_libraries() {
  // The names the libraries are installed under (libfontconfig1, libfreetype6).
  void* fc = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
  void* ft = dlopen("libfreetype.so.6", RTLD_LAZY | RTLD_LOCAL);
  FontLibraries l;
  l.loaded = find_function(fc, "FcPatternCreate", l.PatternCreate) &&
             find_function(fc, "FcPatternAddString", l.PatternAddString) &&
             find_function(fc, "FcCharSetCreate", l.CharSetCreate) &&
             find_function(fc, "FcCharSetAddChar", l.CharSetAddChar) &&
             find_function(fc, "FcPatternAddCharSet", l.PatternAddCharSet) &&
             find_function(fc, "FcCharSetDestroy", l.CharSetDestroy) &&
             find_function(fc, "FcPatternAddInteger", l.PatternAddInteger) &&
             find_function(fc, "FcConfigSubstitute", l.ConfigSubstitute) &&
             find_function(fc, "FcDefaultSubstitute", l.DefaultSubstitute) &&
             find_function(fc, "FcFontMatch", l.FontMatch) &&
             find_function(fc, "FcPatternGetString", l.PatternGetString) &&
             find_function(fc, "FcPatternGetInteger", l.PatternGetInteger) &&
             find_function(fc, "FcPatternDestroy", l.PatternDestroy) &&
             find_function(ft, "FT_Init_FreeType", l.Init_FreeType) &&
             find_function(ft, "FT_New_Face", l.New_Face) &&
             find_function(ft, "FT_Get_Char_Index", l.Get_Char_Index) &&
             find_function(ft, "FT_Get_Advance", l.Get_Advance) &&
             find_function(ft, "FT_Get_Kerning", l.Get_Kerning);
  return l;  // the libraries stay loaded for the rest of the program
}

// A function-local static, so the libraries are loaded once, on the first call, and C++ makes that
// initialisation thread-safe.
const FontLibraries& font_libraries() {
  static const FontLibraries libraries = load_font_libraries();
  return libraries;
}

// All members are used only under `mutex`. Failures are cached too: `library_failed` stops
// FreeType from being initialised again, and a null face in `faces` stops a file that would not
// open from being opened again.
struct FaceCache {
  std::mutex mutex;
  FT_Library library = nullptr;
  bool library_failed = false;
  std::map<std::tuple<std::string, bool, bool>, ResolvedFont> resolved;
  std::map<std::pair<std::string, int>, FT_Face> faces;
};

FaceCache& cache() {
  static FaceCache* c = new FaceCache;  // lives as long as the program
  return *c;
}

// The caller holds c.mutex. A result is cached under the lowercased face and its style, so a face
// that was not found is not looked up again.
ResolvedFont resolve_locked(FaceCache& c, const std::string& face, bool bold, bool italic) {
  const auto key = std::make_tuple(lower(face), bold, italic);
  if (auto it = c.resolved.find(key); it != c.resolved.end()) return it->second;
  ResolvedFont result;
  const FontLibraries& l = font_libraries();
  // Without the libraries the result stays as constructed and is cached as it is.
  if (FcPattern* pattern = l.loaded ? l.PatternCreate() : nullptr) {
    // The Symbol face's letters are drawn as Unicode Greek (decode_text). The symbol fonts
    // installed under that name keep their Greek in a private encoding, so a text font that
    // holds the Greek letters draws them instead.
    const bool symbol = lower(face) == "symbol";
    // The requested family is added first and the generic one after it as a fallback. For Symbol,
    // only the generic family is added, together with a charset that requires the Greek letters.
    if (!face.empty() && !symbol)
      l.PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    const std::string generic = generic_family(face);
    l.PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic.c_str()));
    if (symbol) {
      if (FcCharSet* greek = l.CharSetCreate()) {
        l.CharSetAddChar(greek, 0x03B8);  // theta
        l.CharSetAddChar(greek, 0x03BB);  // lambda
        l.PatternAddCharSet(pattern, FC_CHARSET, greek);
        l.CharSetDestroy(greek);
      }
    }
    l.PatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    l.PatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Fills in the configuration's and the default values that fontconfig expects before a pattern
    // is matched.
    l.ConfigSubstitute(nullptr, pattern, FcMatchPattern);
    l.DefaultSubstitute(pattern);
    FcResult status = FcResultNoMatch;
    if (FcPattern* match = l.FontMatch(nullptr, pattern, &status)) {
      FcChar8* file = nullptr;
      FcChar8* family = nullptr;
      int index = 0;
      // The strings belong to `match`, so they are copied into `result` before PatternDestroy
      // frees it.
      if (l.PatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        result.found = true;
        result.file = reinterpret_cast<const char*>(file);
        // Selects the face within a file that holds several; without it, the index keeps its
        // default.
        if (l.PatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) result.index = index;
        if (l.PatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
          result.family = reinterpret_cast<const char*>(family);
      }
      l.PatternDestroy(match);
    }
    l.PatternDestroy(pattern);
  }
  c.resolved.emplace(key, result);
  return result;
}

// The caller holds c.mutex. Faces are cached by file and index, a failed open as nullptr.
FT_Face open_face(FaceCache& c, const ResolvedFont& font) {
  if (!font.found) return nullptr;
  const auto key = std::make_pair(font.file, font.index);
  if (auto it = c.faces.find(key); it != c.faces.end()) return it->second;
  if (!c.library && !c.library_failed) c.library_failed = font_libraries().Init_FreeType(&c.library) != 0;
  FT_Face face = nullptr;
  // The face is reset to nullptr when New_Face fails, so a failure is cached the same way as a
  // missing library.
  if (c.library && font_libraries().New_Face(c.library, font.file.c_str(), font.index, &face) != 0) face = nullptr;
  c.faces.emplace(key, face);
  return face;
}

#endif

}  // namespace

// The substring tests run in order, so the first match wins: "DejaVu Sans Mono" gives monospace
// because "mono" is tested before "sans", a name holding both "sans" and "serif" gives sans-serif,
// and an unknown name gives sans-serif.
std::string generic_family(const std::string& face) {
  const std::string name = lower(face);
  auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
  if (has("courier") || has("mono") || has("typewriter")) return "monospace";
  if (has("sans")) return "sans-serif";
  if (has("times") || has("roman") || has("serif") || has("georgia") || has("garamond")) return "serif";
  return "sans-serif";
}

// A single invalid UTF-8 byte makes the whole text be read byte by byte. Bytes 0x80 to 0x9F come
// from the table, and every other byte keeps its own value as a code point; for example, a lone
// 0xE9 becomes U+00E9.
std::u32string decode_text(const std::string& text) {
  std::u32string out;
  if (decode_utf8(text, out)) return out;
  out.clear();
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    out.push_back(b >= 0x80 && b < 0xA0 ? kWindows1252[b - 0x80] : char32_t(b));
  }
  return out;
}

// For the Symbol face only (ignoring case), ASCII letters are replaced by the Greek letters of the
// tables below; all other characters stay as decoded.
std::u32string decode_text(const std::string& text, const std::string& face) {
  std::u32string out = decode_text(text);
  if (lower(face) != "symbol") return out;
  // The Symbol font's letters A..Z and a..z.
  static const char32_t upper[] = U"\u0391\u0392\u03A7\u0394\u0395\u03A6\u0393\u0397\u0399\u03D1"
                                  U"\u039A\u039B\u039C\u039D\u039F\u03A0\u0398\u03A1\u03A3\u03A4"
                                  U"\u03A5\u03C2\u03A9\u039E\u03A8\u0396";
  static const char32_t lower_case[] = U"\u03B1\u03B2\u03C7\u03B4\u03B5\u03C6\u03B3\u03B7\u03B9\u03D5"
                                       U"\u03BA\u03BB\u03BC\u03BD\u03BF\u03C0\u03B8\u03C1\u03C3\u03C4"
                                       U"\u03C5\u03D6\u03C9\u03BE\u03C8\u03B6";
  // The index is the letter's distance from 'A' or 'a', 0 to 25, within the 26 letters of each
  // table.
  for (char32_t& ch : out) {
    if (ch >= U'A' && ch <= U'Z') ch = upper[ch - U'A'];
    else if (ch >= U'a' && ch <= U'z') ch = lower_case[ch - U'a'];
  }
  return out;
}

#ifdef SUITE_HAVE_FREETYPE

ResolvedFont resolve_font(const std::string& face, bool bold, bool italic) {
  FaceCache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  return resolve_locked(c, face, bold, italic);
}

// The lock is held for the whole measurement, so other threads do not use the cached faces while
// this one measures.
TextSize measure_text(const Font& font, const std::string& text, double dpi) {
  FaceCache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  const FontLibraries& l = font_libraries();
  FT_Face face = open_face(c, resolve_locked(c, font.face, font.bold, font.italic));
  if (!face || face->units_per_EM == 0) return estimate(font, text, dpi);
  // Advances are read unscaled in font units; for example, 16 pixels over a units_per_EM of 2048
  // gives a scale of 0.0078125, so an advance of 1229 units measures about 9.6 pixels.
  const double scale = pixel_size(font, dpi) / face->units_per_EM;
  double units = 0;
  FT_UInt previous = 0;
  for (char32_t ch : decode_text(text, font.face)) {
    const FT_UInt glyph = l.Get_Char_Index(face, ch);
    FT_Fixed advance = 0;
    // A glyph index of 0 (no glyph for the character) is still measured with that glyph's advance,
    // and a failed advance adds nothing.
    if (l.Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0) units += double(advance);
    // Kerning is added only between two glyphs that were found, and only when the face has
    // kerning; kern.x is in font units like the advances.
    if (previous && glyph && FT_HAS_KERNING(face)) {
      FT_Vector kern{};
      if (l.Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kern) == 0) units += double(kern.x);
    }
    // The index is updated even when it is 0, so no kerning is applied across a missing glyph.
    previous = glyph;
  }
  // The height is ascender minus descender, where the descender is negative, which gives the
  // face's full span without any line gap.
  return {units * scale, double(face->ascender - face->descender) * scale};
}

#else

// Builds without FreeType find no font, and every text is measured by the fixed-pitch estimate.
ResolvedFont resolve_font(const std::string&, bool, bool) { return {}; }

TextSize measure_text(const Font& font, const std::string& text, double dpi) {
  return estimate(font, text, dpi);
}

#endif

}  // namespace platform
