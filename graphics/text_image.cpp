// Text images (":s" tags): characters drawn through the glyph service into
// premultiplied alpha cells, one per colour, in the three drawing types; and
// plain black captions (createdummy) and the missing-picture placeholder.
#include <algorithm>

#include "graphics/blit.h"
#include "graphics/image.h"
#include "platform/glyphs.h"
#include "platform/encoding.h"

namespace {

constexpr int32_t kSuperSample = 3;  // smooth type: drawn at three times the size, then filtered
constexpr int32_t kPlaceholderSide = 32;
constexpr int32_t kPlaceholderSquare = 8;

using plat::isLeadByte;

// Where and how the characters of one text image go.
struct TextCanvas {
  Surface* s = nullptr;
  const std::vector<uint32_t>* colours = nullptr;
  int32_t cellWidth = 0;       // w: the colour half of one cell; the mask half follows
  int32_t height = 0;
  int32_t type = kTextSmooth;
  bool shadow = false;
  int32_t shadowDx = 1, shadowDy = 0;
  plat::GlyphStyle style;      // at the drawing size (three times the size for the smooth type)
};

uint8_t* pixelAt(Surface& s, int32_t x, int32_t y) { return s.bitmap.rowFromTop(y) + size_t(x) * 3; }

// Coverage v of colour `rgb` over cell pixel (x, y) of every colour cell:
// colour' = min(255, T[colour][255 − v] + T[rgb][v]), mask' = T[mask][255 − v].
void coverPixel(TextCanvas& c, int32_t x, int32_t y, uint32_t v, bool black) {
  if (x < 0 || y < 0 || x >= c.cellWidth || y >= c.height || v == 0) return;
  const size_t cells = c.colours->size();
  for (size_t k = 0; k < cells; ++k) {
    const uint32_t rgb = black ? 0 : (*c.colours)[k];
    const uint32_t add[3] = {rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16};  // blue, green, red
    uint8_t* colour = pixelAt(*c.s, int32_t(2 * k) * c.cellWidth + x, y);
    uint8_t* mask = colour + size_t(c.cellWidth) * 3;
    for (int i = 0; i < 3; ++i) {
      colour[i] = uint8_t(std::min<uint32_t>(255, mulTable[colour[i]][255 - v] + mulTable[add[i]][v]));
      mask[i] = mulTable[mask[i]][255 - v];
    }
  }
}

// The shadow under a pixel of coverage v: colour and mask darkened alike.
void shadePixel(TextCanvas& c, int32_t x, int32_t y, uint32_t v) { coverPixel(c, x, y, v, true); }

// Smooth type: the glyph (drawn at three times the size, a second time one
// pixel to the right when bold) filtered 1 2 1 / 2 4 2 / 1 2 1 down to the
// cell, each pixel followed by its shadow.
void drawSmooth(TextCanvas& c, const plat::Glyph& g, int32_t penX) {
  const int32_t big0 = penX * kSuperSample + g.left;  // high-resolution column of the glyph's first pixel
  const int32_t extra = c.style.bold ? 1 : 0;
  auto at = [&](int32_t bx, int32_t by) -> uint32_t {
    const int32_t gy = by - g.top;
    if (gy < 0 || gy >= g.height) return 0;
    int32_t gx = bx - big0;
    uint32_t v = gx >= 0 && gx < g.width ? g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)] : 0;
    if (extra && gx - 1 >= 0 && gx - 1 < g.width)
      v = std::max<uint32_t>(v, g.coverage[size_t(gy) * size_t(g.width) + size_t(gx - 1)]);
    return v;
  };
  static const uint32_t kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  const int32_t x0 = std::max(0, big0 / kSuperSample - 1);
  const int32_t x1 = (big0 + g.width + extra) / kSuperSample + 1;
  const int32_t y0 = std::max(0, g.top / kSuperSample - 1);
  const int32_t y1 = (g.top + g.height) / kSuperSample + 1;
  for (int32_t y = y0; y <= y1 && y < c.height; ++y) {
    for (int32_t x = x0; x <= x1 && x < c.cellWidth; ++x) {
      uint32_t sum = 0;
      for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i) sum += kWeights[j][i] * at(x * kSuperSample + i, y * kSuperSample + j);
      const uint32_t v = sum / 16;
      if (v == 0) continue;
      coverPixel(c, x, y, v, false);
      if (c.shadow) shadePixel(c, x + c.shadowDx, y + c.shadowDy, v);
    }
  }
}

// Plain and outlined types: every set pixel of the unsmoothed glyph is
// opaque, black around it (outlined) and then in the colour.
void drawPlain(TextCanvas& c, const plat::Glyph& g, int32_t penX, int32_t originY) {
  static const int32_t kAround[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  const bool outlined = c.type == kTextOutlined;
  for (int pass = outlined ? 0 : 1; pass < 2; ++pass) {
    for (int32_t gy = 0; gy < g.height; ++gy) {
      for (int32_t gx = 0; gx < g.width; ++gx) {
        if (g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)] == 0) continue;
        const int32_t x = penX + g.left + gx, y = originY + g.top + gy;
        if (pass == 1) {
          coverPixel(c, x, y, 255, false);
          continue;
        }
        for (const auto& d : kAround) coverPixel(c, x + d[0], y + d[1], 255, true);
      }
    }
  }
}

// One character at pen position penX (cell pixels); returns its advance.
int32_t drawCharacter(TextCanvas& c, std::string_view cp932Char, int32_t penX) {
  plat::Glyph g;
  plat::renderGlyph(c.style, cp932Char, g);
  if (c.type == kTextSmooth) {
    drawSmooth(c, g, penX);
    return g.advance / kSuperSample;
  }
  const int32_t origin = c.type == kTextOutlined ? 1 : 0;
  drawPlain(c, g, penX + origin, origin);
  return g.advance;
}

// One step of the text: a two-byte character, or up to two one-byte ones.
void drawPair(TextCanvas& c, std::string_view pair, int32_t penX) {
  if (pair.size() == 2 && isLeadByte(uint8_t(pair[0]))) {
    drawCharacter(c, pair, penX);
    return;
  }
  int32_t advance = drawCharacter(c, pair.substr(0, 1), penX);
  if (pair.size() == 2 && !isLeadByte(uint8_t(pair[1]))) drawCharacter(c, pair.substr(1, 1), penX + advance);
}

}  // namespace

bool buildTextImage(const TextImageFont& font, const ImageTag& tag, std::string_view cp932Text, Surface& s,
                    std::string& reason) {
  int32_t w = tag.hasTextSize ? tag.textWidth : font.glyphWidth;
  int32_t h = tag.hasTextSize ? tag.textHeight : font.glyphHeight;
  int32_t pitch = tag.hasTextSize ? tag.textWidth + tag.textSpacing : font.pitchX;
  w = std::clamp(w, 1, kMaxTextImageGlyph);
  h = std::clamp(h, 1, kMaxTextImageGlyph);
  pitch = std::clamp(pitch, 1, 2 * kMaxTextImageGlyph);
  int32_t type = tag.textType >= 0 ? tag.textType : font.defaultType;
  if (type < kTextSmooth || type > kTextOutlined) type = kTextSmooth;

  TextCanvas c;
  c.colours = &tag.colours;
  c.type = type;
  c.shadow = font.shadow != 0;
  c.shadowDx = font.shadowOffsetSet ? std::clamp(font.shadowDx, 0, kMaxTextImageGlyph) : 1;
  c.shadowDy = font.shadowOffsetSet ? std::clamp(font.shadowDy, 0, kMaxTextImageGlyph) : 0;
  int64_t cellW = int64_t(cp932Text.size()) * pitch / 2 + (pitch < w ? w - pitch : 0) + (c.shadow ? c.shadowDx : 0);
  int64_t cellH = int64_t(h) + (c.shadow ? c.shadowDy : 0);
  if (type == kTextOutlined) {
    cellW += 2;
    cellH += 2;
  }
  cellW = std::max<int64_t>(cellW, 1);
  const int64_t cells = int64_t(tag.colours.size());
  const int64_t totalWidth = 2 * cellW * cells;
  if (cells < 1 || totalWidth > kMaxBitmapSide || cellH > kMaxBitmapSide || totalWidth * cellH > kMaxDecodedPixels) {
    destroySurface(s);
    reason = "text image too large";
    return false;
  }
  createSurface(s, int32_t(totalWidth), int32_t(cellH), 24);
  c.s = &s;
  c.cellWidth = int32_t(cellW);
  c.height = int32_t(cellH);
  for (int64_t k = 0; k < cells; ++k)
    fillSurface(s, int32_t((2 * k + 1) * cellW), 0, int32_t((2 * k + 2) * cellW), int32_t(cellH), 0xFFFFFF);
  const int32_t scale = type == kTextSmooth ? kSuperSample : 1;
  c.style = plat::GlyphStyle{font.face, w * scale, h * scale, font.bold != 0, false};

  // Two bytes per step, each step one pitch further; blanks are skipped
  // without moving, a NUL ends the text. A last lone byte is still drawn.
  int32_t penX = 0;
  for (size_t i = 0; i < cp932Text.size();) {
    const char b = cp932Text[i];
    if (b == ' ' || b == '\t') {
      ++i;
      continue;
    }
    if (b == '\0') break;
    std::string_view pair = cp932Text.substr(i, 2);
    const bool last = pair.size() == 2 && pair[1] == '\0';
    if (last) pair = pair.substr(0, 1);
    drawPair(c, pair, penX);
    if (last) break;
    penX += pitch;
    i += 2;
  }
  s.transMode = kTransAlpha;
  s.premultiplied = 1;
  s.cellCount = int32_t(cells);
  s.cell = 0;
  s.loopMode = 3;
  s.cellInterval = int32_t(kNeverAdvances);
  s.cellIntervals.clear();
  return true;
}

void drawPlainText(Surface& s, int32_t x, int32_t y, std::string_view cp932Face, int32_t width, int32_t height,
                   bool bold, std::string_view cp932Text) {
  if (!isSurface24(s)) return;
  const plat::GlyphStyle style{std::string(cp932Face), width, height, bold, true};
  const int32_t sw = s.bitmap.width, sh = s.bitmap.height;
  int32_t penX = x;
  plat::Glyph g;
  for (size_t i = 0; i < cp932Text.size();) {
    const size_t n = isLeadByte(uint8_t(cp932Text[i])) && i + 1 < cp932Text.size() ? 2 : 1;
    plat::renderGlyph(style, cp932Text.substr(i, n), g);
    for (int32_t gy = 0; gy < g.height; ++gy) {
      const int32_t py = y + g.top + gy;
      if (py < 0 || py >= sh) continue;
      uint8_t* row = s.bitmap.rowFromTop(py);
      for (int32_t gx = 0; gx < g.width; ++gx) {
        const int32_t px = penX + g.left + gx;
        const uint32_t v = g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)];
        if (px < 0 || px >= sw || v == 0) continue;
        for (int ch = 0; ch < 3; ++ch) row[px * 3 + ch] = mulTable[row[px * 3 + ch]][255 - v];
      }
    }
    penX += g.advance;
    i += n;
  }
}

void makePlaceholder(Surface& s) {
  createSurface(s, kPlaceholderSide, kPlaceholderSide, 24);
  for (int32_t y = 0; y < kPlaceholderSide; ++y) {
    uint8_t* row = s.bitmap.rowFromTop(y);
    for (int32_t x = 0; x < kPlaceholderSide; ++x) {
      const bool magenta = ((x / kPlaceholderSquare) + (y / kPlaceholderSquare)) % 2 == 0;
      row[x * 3 + 0] = magenta ? 255 : 0;
      row[x * 3 + 1] = 0;
      row[x * 3 + 2] = magenta ? 255 : 0;
    }
  }
}
