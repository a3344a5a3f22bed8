// The glyph service over FreeType and fontconfig: the Windows face table,
// face lookup with a Japanese fallback, rendering into coverage bitmaps, and
// a glyph cache of our own (FreeType's cache subsystem is not used: the 2.12
// one has a bug).
#include "platform/glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <cctype>
#include <cstring>
#include <unordered_map>

#include "platform/platform.h"

namespace plat {
namespace {

constexpr size_t kMaxGlyphCacheBytes = 16u << 20;  // the cache is emptied when it grows past this
constexpr const char* kFallbackFamily = "IPAGothic";

// The faces Windows games name, in the folded form of foldFaceName, and the
// installed family that stands in for each.
struct FaceMapping {
  const char* folded;
  const char* family;
};
const FaceMapping kFaceTable[] = {
    {"msゴシック", "IPAGothic"},   {"msgothic", "IPAGothic"},
    {"ms明朝", "IPAMincho"},       {"msmincho", "IPAMincho"},
    {"mspゴシック", "IPAPGothic"}, {"mspgothic", "IPAPGothic"},
    {"msuigothic", "IPAPGothic"},  {"msuiゴシック", "IPAPGothic"},
    {"msp明朝", "IPAPMincho"},     {"mspmincho", "IPAPMincho"},
};

struct FontFace {
  std::string family;       // family name reported by fontconfig (UTF-8)
  FT_Face face = nullptr;
};

struct GlyphService {
  FT_Library library = nullptr;
  bool fontconfigReady = false;
  std::vector<FontFace> fonts;                          // opened faces; index = font id
  std::unordered_map<std::string, int32_t> faceToFont;  // CP932 face name -> font id, -1 none
  int32_t fallbackFont = -2;                            // -2 not looked up yet, -1 none
  std::unordered_map<uint64_t, Glyph> cache;            // see glyphKey
  size_t cacheBytes = 0;
};

GlyphService& service() {
  static GlyphService s;
  return s;
}

using plat::isLeadByte;

// Decodes the first UTF-8 sequence of `s`; 0 when there is none.
uint32_t firstCodePoint(const std::string& s) {
  if (s.empty()) return 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
  size_t n = s.size();
  if (p[0] < 0x80) return p[0];
  int extra = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : p[0] >= 0xC0 ? 1 : -1;
  if (extra < 0 || n < size_t(extra) + 1) return 0;
  uint32_t cp = p[0] & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}

// UTF-8 face name folded for the table: full-width ASCII made half-width,
// blanks (also U+3000) dropped, ASCII letters lower-cased, a leading '@'
// (the vertical-writing variant of a face) dropped.
std::string foldFaceName(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t c = uint8_t(utf8[i]);
    // U+FF01..U+FF5E are EF BC 81..EF BD 9E; U+3000 is E3 80 80.
    if (c == 0xEF && i + 2 < utf8.size() && (uint8_t(utf8[i + 1]) == 0xBC || uint8_t(utf8[i + 1]) == 0xBD)) {
      uint32_t cp = 0xFF00 + ((uint8_t(utf8[i + 1]) - 0xBC) << 6) + (uint8_t(utf8[i + 2]) & 0x3F);
      if (cp >= 0xFF01 && cp <= 0xFF5E) {
        char a = char(cp - 0xFF01 + 0x21);
        out += char(std::tolower((unsigned char)a));
        i += 3;
        continue;
      }
    }
    if (c == 0xE3 && i + 2 < utf8.size() && uint8_t(utf8[i + 1]) == 0x80 && uint8_t(utf8[i + 2]) == 0x80) {
      i += 3;
      continue;
    }
    if (c == ' ' || c == '\t') { ++i; continue; }
    out += char(c < 0x80 ? std::tolower(c) : c);
    ++i;
  }
  if (!out.empty() && out[0] == '@') out.erase(0, 1);
  return out;
}

// The family to ask fontconfig for: the stand-in of a Windows face, or the name itself.
std::string familyToSearch(std::string_view cp932Face) {
  std::string utf8 = cp932ToUtf8(cp932Face);
  std::string folded = foldFaceName(utf8);
  if (folded.empty()) return kFallbackFamily;
  for (const FaceMapping& m : kFaceTable)
    if (folded == m.folded) return m.family;
  return utf8[0] == '@' ? utf8.substr(1) : utf8;
}

bool ensureLibraries(GlyphService& g) {
  if (!g.fontconfigReady) g.fontconfigReady = FcInit() == FcTrue;
  if (g.library == nullptr && FT_Init_FreeType(&g.library) != 0) g.library = nullptr;
  return g.fontconfigReady && g.library != nullptr;
}

// Asks fontconfig for the best font of a family, preferring fonts that cover
// Japanese so that an unknown face still draws kana and kanji, and opens it.
// Returns the font id or -1.
int32_t openFamily(GlyphService& g, const std::string& family) {
  if (!ensureLibraries(g)) return -1;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return -1;
  FcChar8* file = nullptr;
  FcChar8* matchedFamily = nullptr;
  int index = 0;
  int32_t id = -1;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily);
    FT_Face face = nullptr;
    if (FT_New_Face(g.library, reinterpret_cast<const char*>(file), index, &face) == 0) {
      id = int32_t(g.fonts.size());
      g.fonts.push_back({matchedFamily ? reinterpret_cast<const char*>(matchedFamily) : family, face});
    }
  }
  FcPatternDestroy(match);
  return id;
}

int32_t fallbackFont(GlyphService& g) {
  if (g.fallbackFont == -2) g.fallbackFont = openFamily(g, kFallbackFamily);
  return g.fallbackFont;
}

int32_t fontFor(GlyphService& g, std::string_view cp932Face) {
  std::string key(cp932Face);
  auto it = g.faceToFont.find(key);
  if (it != g.faceToFont.end()) return it->second;
  int32_t id = openFamily(g, familyToSearch(cp932Face));
  if (id < 0) id = fallbackFont(g);
  g.faceToFont.emplace(std::move(key), id);
  return id;
}

// Sets the face's size so that its ascent plus descent fills `height` pixels
// (the meaning of a cell height), the width scaled alike.
bool setSize(FT_Face face, int32_t width, int32_t height) {
  const int64_t span = int64_t(face->ascender) - int64_t(face->descender);
  const int64_t upem = face->units_per_EM ? face->units_per_EM : span;
  const int64_t h26 = span > 0 ? int64_t(height) * 64 * upem / span : int64_t(height) * 64;
  const int64_t w26 = span > 0 ? int64_t(width) * 64 * upem / span : int64_t(width) * 64;
  return FT_Set_Char_Size(face, FT_F26Dot6(w26 < 64 ? 64 : w26), FT_F26Dot6(h26 < 64 ? 64 : h26), 72, 72) == 0;
}

int32_t ascentPixels(FT_Face face) {
  return int32_t((FT_MulFix(face->ascender, face->size->metrics.y_scale) + 32) >> 6);
}

// The Unicode code point of one CP932 character, 0 when the bytes are none.
uint32_t codePointOf(std::string_view cp932Char) {
  if (cp932Char.empty() || cp932Char.size() > 2) return 0;
  const uint8_t b0 = uint8_t(cp932Char[0]);
  if (cp932Char.size() == 1 ? isLeadByte(b0) : !isLeadByte(b0)) return 0;
  if (cp932Char.size() == 2 && uint8_t(cp932Char[1]) < 0x40) return 0;
  if (b0 < 0x80) return b0 < 0x20 ? 0 : b0;
  std::string utf8 = cp932ToUtf8(cp932Char);
  // The converter puts '?' in place of bytes it cannot convert.
  if (utf8.find('?') != std::string::npos) return 0;
  return firstCodePoint(utf8);
}

void blankGlyph(const GlyphStyle& style, size_t bytes, Glyph& out) {
  out = Glyph{};
  out.advance = bytes >= 2 ? style.width : style.width / 2;
}

// Copies FreeType's bitmap (grey or 1-bit) into a byte-per-pixel coverage map.
void copyBitmap(const FT_Bitmap& bm, Glyph& out) {
  out.width = int32_t(bm.width);
  out.height = int32_t(bm.rows);
  out.coverage.assign(size_t(out.width) * size_t(out.height), 0);
  const int32_t w = out.width, h = out.height;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = bm.pitch >= 0 ? bm.buffer + size_t(y) * size_t(bm.pitch)
                                       : bm.buffer + size_t(h - 1 - y) * size_t(-bm.pitch);
    uint8_t* dst = out.coverage.data() + size_t(y) * size_t(w);
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int32_t x = 0; x < w; ++x) dst[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::memcpy(dst, row, size_t(w));
    }
  }
}

bool renderWith(FT_Face face, const GlyphStyle& style, uint32_t codePoint, Glyph& out) {
  const FT_UInt index = FT_Get_Char_Index(face, codePoint);
  if (index == 0 || !setSize(face, style.width, style.height)) return false;
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | (style.smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  if (FT_Load_Glyph(face, index, flags) != 0) return false;
  if (style.bold) FT_GlyphSlot_Embolden(face->glyph);
  if (FT_Render_Glyph(face->glyph, style.smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return false;
  const FT_GlyphSlot slot = face->glyph;
  out = Glyph{};
  copyBitmap(slot->bitmap, out);
  out.left = slot->bitmap_left;
  out.top = ascentPixels(face) - slot->bitmap_top;
  out.advance = int32_t((slot->advance.x + 32) >> 6);
  return true;
}

// Cache key: font id, size, bold, smooth and the character's bytes.
uint64_t glyphKey(int32_t font, const GlyphStyle& style, std::string_view cp932Char) {
  uint32_t code = uint8_t(cp932Char[0]);
  if (cp932Char.size() == 2) code = (code << 8) | uint8_t(cp932Char[1]);
  return (uint64_t(uint32_t(font) & 0xFF) << 56) | (uint64_t(style.width) << 42) | (uint64_t(style.height) << 28) |
         (uint64_t(style.bold) << 27) | (uint64_t(style.smooth) << 26) | (uint64_t(code) << 8);
}

}  // namespace

bool renderGlyph(const GlyphStyle& style, std::string_view cp932Char, Glyph& out) {
  blankGlyph(style, cp932Char.size(), out);
  if (style.width < 1 || style.height < 1 || style.width > kMaxGlyphPixelSize || style.height > kMaxGlyphPixelSize)
    return false;
  const uint32_t codePoint = codePointOf(cp932Char);
  if (codePoint == 0) return false;
  GlyphService& g = service();
  const int32_t font = fontFor(g, style.face);
  if (font < 0) return false;
  const uint64_t key = glyphKey(font, style, cp932Char);
  auto it = g.cache.find(key);
  if (it != g.cache.end()) {
    out = it->second;
    return true;
  }
  // A character missing from the chosen face comes from the Japanese fallback.
  bool drawn = renderWith(g.fonts[size_t(font)].face, style, codePoint, out);
  const int32_t fallback = fallbackFont(g);
  if (!drawn && fallback >= 0 && fallback != font) drawn = renderWith(g.fonts[size_t(fallback)].face, style, codePoint, out);
  if (!drawn) {
    blankGlyph(style, cp932Char.size(), out);
    return false;
  }
  if (g.cacheBytes + out.coverage.size() > kMaxGlyphCacheBytes) {
    g.cache.clear();
    g.cacheBytes = 0;
  }
  g.cacheBytes += out.coverage.size() + sizeof(Glyph);
  g.cache.emplace(key, out);
  return true;
}

int32_t measureText(const GlyphStyle& style, std::string_view cp932Text) {
  int32_t total = 0;
  Glyph glyph;
  for (size_t i = 0; i < cp932Text.size();) {
    size_t n = isLeadByte(uint8_t(cp932Text[i])) && i + 1 < cp932Text.size() ? 2 : 1;
    renderGlyph(style, cp932Text.substr(i, n), glyph);
    total += glyph.advance;
    i += n;
  }
  return total;
}

int32_t glyphAscent(const GlyphStyle& style) {
  GlyphService& g = service();
  const int32_t font = fontFor(g, style.face);
  if (font < 0 || style.width < 1 || style.height < 1 || style.width > kMaxGlyphPixelSize ||
      style.height > kMaxGlyphPixelSize)
    return style.height;
  FT_Face face = g.fonts[size_t(font)].face;
  if (!setSize(face, style.width, style.height)) return style.height;
  return ascentPixels(face);
}

std::string resolvedFontFamily(std::string_view cp932Face) {
  GlyphService& g = service();
  const int32_t font = fontFor(g, cp932Face);
  return font < 0 ? std::string() : g.fonts[size_t(font)].family;
}

void closeGlyphs() {
  GlyphService& g = service();
  g.cache.clear();
  g.cacheBytes = 0;
  g.faceToFont.clear();
  for (FontFace& f : g.fonts) FT_Done_Face(f.face);
  g.fonts.clear();
  g.fallbackFont = -2;
  if (g.library != nullptr) FT_Done_FreeType(g.library);
  g.library = nullptr;
}

}  // namespace plat
