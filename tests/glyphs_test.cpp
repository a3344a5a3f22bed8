// Tests of the glyph service: the Windows face table, the Japanese fallback,
// coverage and metrics of rendered characters, and bad requests.
#include "platform/glyphs.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

// Test strings are written in UTF-8, and the glyph service takes CP932 bytes, so every face name
// and character goes through this conversion.
std::string cp932(const std::string& utf8) { return plat::utf8ToCp932(utf8); }

// The same size is passed for both size fields of GlyphStyle. Smoothing is on by default and the
// face defaults to ＭＳ ゴシック.
plat::GlyphStyle style(int32_t size, bool bold = false, bool smooth = true, const std::string& faceUtf8 = "ＭＳ ゴシック") {
  return plat::GlyphStyle{cp932(faceUtf8), size, size, bold, smooth};
}

// Sum of all coverage bytes: a rough measure of how much a glyph draws, where 0 means blank.
int64_t ink(const plat::Glyph& g) {
  int64_t sum = 0;
  for (uint8_t v : g.coverage) sum += v;
  return sum;
}

// Full-width, ASCII, lower-case and '@'-prefixed spellings of a face resolve to the same family.
// An empty face name falls back to IPAGothic.
TEST(GlyphFaces, WindowsFacesMapToIpaFonts) {
  const struct {
    const char* faceUtf8;
    const char* family;
  } kRows[] = {
      {"ＭＳ ゴシック", "IPAGothic"},   {"ＭＳ 明朝", "IPAMincho"},      {"MS Gothic", "IPAGothic"},
      {"MS Mincho", "IPAMincho"},       {"ms gothic", "IPAGothic"},      {"ＭＳ Ｐゴシック", "IPAPGothic"},
      {"ＭＳ Ｐ明朝", "IPAPMincho"},    {"MS UI Gothic", "IPAPGothic"},  {"@ＭＳ ゴシック", "IPAGothic"},
      {"", "IPAGothic"},
  };
  for (const auto& row : kRows)
    EXPECT_EQ(plat::resolvedFontFamily(cp932(row.faceUtf8)), row.family) << row.faceUtf8;
}

// A face name no table knows still resolves to some family and draws kana with ink.
TEST(GlyphFaces, UnknownFaceStillDrawsJapanese) {
  EXPECT_FALSE(plat::resolvedFontFamily(cp932("存在しない書体")).empty());
  plat::Glyph g;
  ASSERT_TRUE(plat::renderGlyph(style(24, false, true, "存在しない書体"), cp932("あ"), g));
  EXPECT_GT(ink(g), 0);
}

// A double-byte character advances by the full size (26), while ASCII and one-byte katakana
// advance by half (13). The ink must fit its cell, with one pixel of slack on each bound, and
// coverage holds one byte per pixel.
TEST(GlyphRender, FullAndHalfWidthFitTheirCells) {
  plat::Glyph kanji, letter, kana;
  ASSERT_TRUE(plat::renderGlyph(style(26), cp932("漢"), kanji));
  ASSERT_TRUE(plat::renderGlyph(style(26), "A", letter));
  ASSERT_TRUE(plat::renderGlyph(style(26), cp932("ｱ"), kana));  // one-byte katakana
  EXPECT_EQ(kanji.advance, 26);
  EXPECT_EQ(letter.advance, 13);
  EXPECT_EQ(kana.advance, 13);
  for (const plat::Glyph* g : {&kanji, &letter, &kana}) {
    EXPECT_GT(ink(*g), 0);
    EXPECT_GE(g->top, 0);
    EXPECT_LE(g->top + g->height, 27);
    EXPECT_GE(g->left, 0);
    EXPECT_LE(g->left + g->width, g->advance + 1);
    EXPECT_EQ(g->coverage.size(), size_t(g->width) * size_t(g->height));
  }
}

// Smooth rendering must produce partial coverage, and mono only 0 or 255. Bold must add over 10%
// ink, and doubling the size roughly doubles the height (within 3 pixels). measureText sums the
// advances: 30 + 15 + 30.
TEST(GlyphRender, SmoothMonoBoldAndSize) {
  plat::Glyph smooth, mono, bold, big;
  ASSERT_TRUE(plat::renderGlyph(style(30), cp932("永"), smooth));
  ASSERT_TRUE(plat::renderGlyph(style(30, false, false), cp932("永"), mono));
  ASSERT_TRUE(plat::renderGlyph(style(30, true), cp932("永"), bold));
  ASSERT_TRUE(plat::renderGlyph(style(60), cp932("永"), big));
  bool between = false;
  for (uint8_t v : smooth.coverage) between |= v > 0 && v < 255;
  EXPECT_TRUE(between) << "smooth glyphs have partial coverage";
  for (uint8_t v : mono.coverage) ASSERT_TRUE(v == 0 || v == 255);
  EXPECT_GT(ink(bold), ink(smooth) * 11 / 10);
  EXPECT_NEAR(big.height, smooth.height * 2, 3);
  EXPECT_EQ(plat::measureText(style(30), cp932("永A永")), 30 + 15 + 30);
}

// The second render may come from a cache, and closeGlyphs drops the open state. Both later
// renders must match the first in coverage and placement.
TEST(GlyphRender, CachedAndReopenedGlyphsAreIdentical) {
  plat::Glyph first, cached, reopened;
  ASSERT_TRUE(plat::renderGlyph(style(22, true), cp932("鬱"), first));
  ASSERT_TRUE(plat::renderGlyph(style(22, true), cp932("鬱"), cached));
  plat::closeGlyphs();
  ASSERT_TRUE(plat::renderGlyph(style(22, true), cp932("鬱"), reopened));
  for (const plat::Glyph* g : {&cached, &reopened}) {
    EXPECT_EQ(g->coverage, first.coverage);
    EXPECT_EQ(g->left, first.left);
    EXPECT_EQ(g->top, first.top);
    EXPECT_EQ(g->advance, first.advance);
  }
}

// Each bad request returns false with no coverage but still reports an advance to step by; the
// blank advance depends on the row's bytes and size. A space succeeds with half the size as its
// advance.
TEST(GlyphRender, BadRequestsGiveBlanks) {
  const struct {
    const char* name;
    std::string bytes;
    int32_t size;
    int32_t advance;
  } kRows[] = {
      {"lone lead byte", "\x82", 20, 10},
      {"lead with a bad trail", "\x82\x20", 20, 20},
      {"trail byte first", "\xA0\x82", 20, 20},
      {"control character", "\x01", 20, 10},
      {"empty", "", 20, 10},
      {"three bytes", "abc", 20, 20},
      {"size zero", "A", 0, 0},
      {"size too large", "A", plat::kMaxGlyphPixelSize + 1, (plat::kMaxGlyphPixelSize + 1) / 2},
  };
  for (const auto& row : kRows) {
    plat::Glyph g;
    EXPECT_FALSE(plat::renderGlyph(style(row.size), row.bytes, g)) << row.name;
    EXPECT_TRUE(g.coverage.empty()) << row.name;
    EXPECT_EQ(g.advance, row.advance) << row.name;
  }
  plat::Glyph space;
  EXPECT_TRUE(plat::renderGlyph(style(20), " ", space));
  EXPECT_EQ(space.advance, 10);
}

}  // namespace
