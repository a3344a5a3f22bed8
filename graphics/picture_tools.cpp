// The developer picture tools and the BMP writer. The tools read pictures
// through the image loader, so a missing one is reported as any picture is;
// they write only inside the game folder, and never half a file.
#include "graphics/picture_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "archive/bitmap.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/values.h"
#include "graphics/blit.h"
#include "graphics/draw.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/encoding.h"
#include "platform/glyphs.h"
#include "platform/platform.h"

namespace {

constexpr const char* kFontSampleText = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'.?!+-=*/<>[]^\\%&$\":";
constexpr const char* kFontSampleFile = "testfont.bmp";
constexpr const char* kChainFile = "out.bmp";
constexpr const char* kReportFile = "out.txt";
constexpr const char* kOutFolder = "out";
constexpr int32_t kMaxCutTiles = 100;        // columns or rows of one bmpcut
constexpr int32_t kMaxDifference = 255;      // grptest counts differences -255..255
constexpr double kPanoramaPi = 3.14;         // the squeeze's own rounded pi
constexpr double kPanoramaDepth = 0.041666666666666664;  // 1/24: rows lost at the edges per screen width

void tellPlayer(const std::string& utf8) {
  plat::messageBox("Lumora", utf8, plat::Buttons::Ok, plat::Icon::Error);
}

// ---- pictures in and out

// Loads an image tag into a 24-bit picture of its whole bitmap (every cell),
// keeping the tag's transparency mode and cells. Missing pictures are
// reported by the loader; false (and `out` empty) when nothing loaded.
bool loadToolPicture(Engine& e, std::string_view tag, Surface& out) {
  Surface loaded;
  loadImageTagJpegFallback(e, loaded, tag);
  resetSurface(out);
  if (!isSurface24(loaded) && !isSurface8(loaded)) {
    std::fprintf(stderr, "lumora: %s: no picture, nothing written\n", plat::cp932ToUtf8(tag).c_str());
    return false;
  }
  createSurface(out, loaded.bitmap.width, loaded.bitmap.height, 24);
  copyBlock(out, 0, 0, loaded.bitmap.width, loaded.bitmap.height, loaded, 0, 0);
  out.transMode = loaded.transMode;
  out.cellCount = loaded.cellCount;
  return true;
}

// A w x h piece of `source` from (sx, sy) as a picture of its own.
void cutPicture(const Surface& source, int32_t sx, int32_t sy, int32_t w, int32_t h, Surface& out) {
  createSurface(out, w, h, 24);
  copyBlock(out, 0, 0, w, h, source, sx, sy);
}

uint8_t* pixelAt(Surface& s, int32_t x, int32_t y) { return s.bitmap.rowFromTop(y) + size_t(x) * 3; }
const uint8_t* pixelAt(const Surface& s, int32_t x, int32_t y) { return s.bitmap.rowFromTop(y) + size_t(x) * 3; }

// The folder `name` below the game folder, made when missing.
void makeGameFolder(const char* name) {
  plat::makeDirectory(plat::pathForWriting(name));
  plat::invalidateDirectoryCache();
}

// ---- font2bmp face, w, h

void cmdFont2bmp(Engine& e) {
  std::string face;
  readString(e, face);
  expectComma(e);
  const int32_t w = readNumber(e);
  expectComma(e);
  const int32_t h = readNumber(e);
  const int32_t count = int32_t(std::char_traits<char>::length(kFontSampleText));
  if (w < 1 || h < 1 || int64_t(w) * count > kMaxBitmapSide || h > kMaxBitmapSide) {
    tellPlayer("font2bmp: no picture of " + std::to_string(count) + " cells of " + std::to_string(w) + " x " +
               std::to_string(h) + " pixels can be made");
    return;
  }
  Surface sheet;
  createSurface(sheet, w * count, h, 24);
  // A cell w wide holds a half-width character: the face is asked for
  // full-width characters twice as wide.
  const plat::GlyphStyle style{face, 2 * w, h, false, true};
  plat::Glyph g;
  for (int32_t k = 0; k < count; ++k) {
    plat::renderGlyph(style, std::string_view(kFontSampleText + k, 1), g);
    for (int32_t gy = 0; gy < g.height; ++gy)
      for (int32_t gx = 0; gx < g.width; ++gx) {
        const int32_t x = g.left + gx, y = g.top + gy;
        if (x < 0 || x >= w || y < 0 || y >= h) continue;  // each character stays in its cell
        uint8_t* p = pixelAt(sheet, k * w + x, y);
        const uint8_t v = std::max(p[0], g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)]);
        p[0] = p[1] = p[2] = v;
      }
  }
  writeGamePicture(kFontSampleFile, sheet.bitmap);
}

// ---- chainbmp file

void cmdChainbmp(Engine& e) {
  std::string name;
  readString(e, name);
  Surface added;
  if (!loadToolPicture(e, name, added)) return;
  const std::string host = plat::findFile(kChainFile);
  if (host.empty()) {
    writeGamePicture(kChainFile, added.bitmap);
    return;
  }
  Surface old, chained;
  std::string reason;
  if (!loadBmpFile(old, host, &reason)) {
    tellPlayer(std::string("chainbmp: ") + kChainFile + " is kept as it is: " + reason);
    return;
  }
  const int64_t width = int64_t(old.bitmap.width) + added.bitmap.width;
  if (width > kMaxBitmapSide) {
    tellPlayer(std::string("chainbmp: ") + kChainFile + " would be wider than the largest picture");
    return;
  }
  createSurface(chained, int32_t(width), old.bitmap.height, 24);
  copyBlock(chained, 0, 0, old.bitmap.width, old.bitmap.height, old, 0, 0);
  copyBlock(chained, old.bitmap.width, 0, added.bitmap.width, old.bitmap.height, added, 0, 0);
  writeGamePicture(kChainFile, chained.bitmap);
}

// ---- bmpcut image, columns, rows

void cmdBmpcut(Engine& e) {
  std::string name;
  readString(e, name);
  expectComma(e);
  const int32_t columns = readNumber(e);
  expectComma(e);
  const int32_t rows = readNumber(e);
  Surface picture;
  if (!loadToolPicture(e, name, picture)) return;
  const int32_t visible = visibleCellWidth(picture), height = picture.bitmap.height;
  if (columns < 1 || rows < 1 || columns > kMaxCutTiles || rows > kMaxCutTiles || visible / columns < 1 ||
      height / rows < 1) {
    tellPlayer("bmpcut: " + plat::cp932ToUtf8(name) + " cannot be cut into " + std::to_string(columns) + " x " +
               std::to_string(rows) + " tiles");
    return;
  }
  const int32_t tileW = visible / columns, tileH = height / rows;
  Surface tile;
  for (int32_t c = 0; c < columns; ++c)
    for (int32_t r = 0; r < rows; ++r) {
      cutPicture(picture, c * tileW, r * tileH, tileW, tileH, tile);
      writeGamePicture("_" + name + std::to_string(c) + std::to_string(r) + ".bmp", tile.bitmap);
    }
}

// ---- the bw2a family

// The alpha picture of a picture drawn on black and the same drawn on white:
// colour (from the black one) left, mask right; a pixel alike on both is
// opaque (0), else the mask is the mean brightening on white, within 0..255.
void buildAlphaPicture(const Surface& black, const Surface& white, Surface& out) {
  const int32_t w = std::min(black.bitmap.width, white.bitmap.width);
  const int32_t h = std::min(black.bitmap.height, white.bitmap.height);
  createSurface(out, 2 * w, h, 24);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* b = pixelAt(black, x, y);
      const uint8_t* wh = pixelAt(white, x, y);
      int32_t mask = 0;
      if (b[0] != wh[0] || b[1] != wh[1] || b[2] != wh[2])
        mask = std::clamp((int32_t(wh[0]) + wh[1] + wh[2] - (int32_t(b[0]) + b[1] + b[2])) / 3, 0, 255);
      std::copy_n(b, 3, pixelAt(out, x, y));
      std::fill_n(pixelAt(out, w + x, y), 3, uint8_t(mask));
    }
}

bool maskColumnClear(const Surface& s, int32_t half, int32_t x) {
  for (int32_t y = 0; y < s.bitmap.height; ++y)
    if (pixelAt(s, half + x, y)[0] != 255) return false;
  return true;
}

bool maskRowClear(const Surface& s, int32_t half, int32_t left, int32_t right, int32_t y) {
  for (int32_t x = left; x <= right; ++x)
    if (pixelAt(s, half + x, y)[0] != 255) return false;
  return true;
}

// Removes transparent columns from both sides at once, while both outer
// columns are clear, then the clear rows at the top; one pixel always stays.
void cropAlphaPicture(const Surface& in, Surface& out) {
  const int32_t half = in.bitmap.width / 2, height = in.bitmap.height;
  int32_t left = 0, right = half - 1, top = 0;
  while (right - left >= 2 && maskColumnClear(in, half, left) && maskColumnClear(in, half, right)) ++left, --right;
  while (top < height - 1 && maskRowClear(in, half, left, right, top)) ++top;
  const int32_t w = right - left + 1, h = height - top;
  createSurface(out, 2 * w, h, 24);
  copyBlock(out, 0, 0, w, h, in, left, top);
  copyBlock(out, w, 0, w, h, in, half + left, top);
}

// Writes the alpha picture into the folder "out" (made when missing).
void writeAlphaPicture(const Surface& picture, const std::string& name) {
  if (picture.bitmap.width < 2 || picture.bitmap.height < 1) return;
  makeGameFolder(kOutFolder);
  writeGamePicture(std::string(kOutFolder) + "/" + name, picture.bitmap);
}

// bw2a name / bw2a2 name: name_b.bmp on black with name_w.bmp on white (or
// with plain white), cropped, into out/name.bmp.
void alphaFromBlackAndWhite(Engine& e, bool plainWhite) {
  std::string name;
  readString(e, name);
  Surface black, white, alpha, cropped;
  if (!loadToolPicture(e, name + "_b.bmp", black)) return;
  if (plainWhite) {
    createSurface(white, black.bitmap.width, black.bitmap.height, 24);
    fillSurface(white, 0, 0, black.bitmap.width, black.bitmap.height, 0xFFFFFF);
  } else if (!loadToolPicture(e, name + "_w.bmp", white)) {
    return;
  }
  buildAlphaPicture(black, white, alpha);
  if (alpha.bitmap.width < 2 || alpha.bitmap.height < 1) return;
  cropAlphaPicture(alpha, cropped);
  writeAlphaPicture(cropped, name + ".bmp");
}

void cmdBw2a(Engine& e) { alphaFromBlackAndWhite(e, false); }
void cmdBw2a2(Engine& e) { alphaFromBlackAndWhite(e, true); }

// bw2a3 name: b/name and w/name into out/name, uncropped.
void cmdBw2a3(Engine& e) {
  std::string name;
  readString(e, name);
  Surface black, white, alpha;
  if (!loadToolPicture(e, "b/" + name, black) || !loadToolPicture(e, "w/" + name, white)) return;
  buildAlphaPicture(black, white, alpha);
  writeAlphaPicture(alpha, name);
}

// ---- grptest image

// Shows a picture in the window until the next presentation.
void showInWindow(Engine& e, const Surface& picture) {
  Surface& window = windowPicture(e);
  copyBlock(window, 0, 0, picture.bitmap.width, picture.bitmap.height, picture, 0, 0);
  e.draw.windowPicturePending = true;
  showWindowPicture(e);
}

// How often each difference between a byte and the same channel of the
// pixel before it (in memory order, the first against 0) occurs.
std::vector<int64_t> differenceCounts(const Surface& s) {
  std::vector<int64_t> counts(2 * kMaxDifference + 1, 0);
  int32_t previous[3] = {0, 0, 0};
  const Bitmap& b = s.bitmap;
  for (int32_t row = 0; row < b.height; ++row) {
    const uint8_t* p = b.pixels.data() + size_t(row) * size_t(b.stride);
    for (int32_t x = 0; x < b.width; ++x, p += 3)
      for (int32_t c = 0; c < 3; ++c) {
        ++counts[size_t(p[c] - previous[c] + kMaxDifference)];
        previous[c] = p[c];
      }
  }
  return counts;
}

void cmdGrptest(Engine& e) {
  std::string name;
  readString(e, name);
  Surface picture;
  if (!loadToolPicture(e, name, picture)) return;
  showInWindow(e, picture);
  const std::vector<int64_t> counts = differenceCounts(picture);
  std::string report = "\"" + name + "\" " + plat::utf8ToCp932("解析結果") + "\n";
  for (int32_t d = -kMaxDifference; d <= kMaxDifference; ++d) {
    const int64_t n = counts[size_t(d + kMaxDifference)];
    if (n != 0) report += std::to_string(d) + " = " + std::to_string(n) + "\n";
  }
  writeGameFile(kReportFile, report.data(), report.size());
}

// ---- convgif file

void cmdConvgif(Engine& e) {
  std::string name;
  readString(e, name);
  Surface picture;
  if (!loadToolPicture(e, name, picture)) return;
  copyBlock(e.screen.bgSurface, 0, 0, picture.bitmap.width, picture.bitmap.height, picture, 0, 0);
}

// ---- panoramatest

// Column x of `from` with rows y0 .. H - y0 - 1 stretched over the whole
// height of column x of `to`, each row the area-weighted mean of the source
// rows it covers (the halftone stretch).
void squeezeColumn(const Surface& from, Surface& to, int32_t x, int32_t y0) {
  const int64_t height = from.bitmap.height;
  const int64_t span = std::max<int64_t>(1, height - 2 * int64_t(y0));
  for (int64_t y = 0; y < height; ++y) {
    // The source interval [y * span, (y + 1) * span) in units of 1 / height row.
    const int64_t a = y * span, b = (y + 1) * span;
    int64_t sum[3] = {0, 0, 0};
    for (int64_t row = a / height; row * height < b; ++row) {
      const int64_t weight = std::min(b, (row + 1) * height) - std::max(a, row * height);
      const int64_t sourceRow = std::clamp<int64_t>(y0 + row, 0, height - 1);
      const uint8_t* p = pixelAt(from, x, int32_t(sourceRow));
      for (int32_t c = 0; c < 3; ++c) sum[c] += weight * p[c];
    }
    uint8_t* q = pixelAt(to, x, int32_t(y));
    for (int32_t c = 0; c < 3; ++c) q[c] = uint8_t((sum[c] + span / 2) / span);
  }
}

void cmdPanoramatest(Engine& e) {
  const int32_t w = e.screen.width, h = e.screen.height;
  addDirtyRect(e.screen, 0, 0, w - 1, h - 1);
  composeScene(e);
  const Surface& scene = e.screen.sceneSurface;
  if (!isSurface24(scene)) return;
  Surface squeezed;
  createSurface(squeezed, w, h, 24);
  for (int32_t x = 0; x < w; ++x) {
    const double bend = 1.0 - std::cos(double(x - w / 2) * kPanoramaPi / double(w));
    const int32_t y0 = std::clamp(std::abs(int32_t(double(w) * bend * kPanoramaDepth)), 0, (h - 1) / 2);
    squeezeColumn(scene, squeezed, x, y0);
  }
  showInWindow(e, squeezed);
}

const CommandDef kDefs[] = {
    {"font2bmp", cmdFont2bmp}, {"chainbmp", cmdChainbmp}, {"bmpcut", cmdBmpcut},
    {"bw2a", cmdBw2a},         {"bw2a2", cmdBw2a2},       {"bw2a3", cmdBw2a3},
    {"grptest", cmdGrptest},   {"convgif", cmdConvgif},   {"panoramatest", cmdPanoramatest},
};

}  // namespace

bool writeGameFile(std::string_view cp932Name, const void* data, size_t size, const std::string& base) {
  std::string host, error;
  if (!plat::resolveGameFile(cp932Name, plat::FileAccess::Write, host, error, base)) {
    tellPlayer("The file was not written: " + error);
    return false;
  }
  if (!plat::writeFileAtomic(host, data, size)) {
    tellPlayer("The file " + plat::cp932ToUtf8(cp932Name) + " could not be written.");
    return false;
  }
  plat::invalidateDirectoryCache();
  return true;
}

bool writeGamePicture(std::string_view cp932Name, const Bitmap& b, const std::string& base) {
  std::vector<uint8_t> bmp;
  encodeBmp(b, bmp);
  return writeGameFile(cp932Name, bmp.data(), bmp.size(), base);
}

const CommandGroup kPictureToolCommands = makeCommandGroup(kDefs);
