// Tests of image loading: the tag grammar and its messages, the search order
// (loose file, archives, jpegmode), the decoders (BMP, JPEG, PNG) on good
// and damaged files, mask files, text images, the missing-picture rules and
// the commands spi, jpegmode and createdummy.
#include "graphics/image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/lzss.h"
#include "archive/spb.h"
#include "engine/commands.h"
#include "engine/labels.h"
#include "save/save_state.h"
#include "tests/test_support.h"
#include "tests/test_support.h"

namespace {

using testkit::InProcessGame;
using testkit::cp932;
using testkit::TempGame;
using Bytes = std::vector<uint8_t>;

// ---- fixtures made here

// A 24-bit BMP whose pixel (x, y from the top) is colour(x, y) as 0xRRGGBB.
Bytes bmpFile(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& colour) {
  // The picture is built through Surface and encodeBmp, so the file has the engine's own BMP
  // layout and reads back exactly.
  Surface s;
  createSurface(s, w, h, 24);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t c = colour(x, y);
      uint8_t* p = s.bitmap.rowFromTop(y) + x * 3;
      // Bytes are stored blue, green, red, so 0xRRGGBB is split low byte first.
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
    }
  Bytes bmp;
  encodeBmp(s.bitmap, bmp);
  return bmp;
}
Bytes solidBmp(int32_t w, int32_t h, uint32_t rgb) {
  return bmpFile(w, h, [rgb](int32_t, int32_t) { return rgb; });
}

// An 8-bit BMP of w × 1 pixels using palette entries 0.. with grey levels.
Bytes paletteBmp(int32_t w) {
  // BMP rows are padded to a multiple of 4 bytes: w = 4 gives 4 and w = 5 gives 8.
  const uint32_t stride = uint32_t((w + 3) / 4 * 4);
  // 14-byte file header plus 40-byte info header (54), then 256 palette entries of 4 bytes (1024),
  // then the one pixel row.
  Bytes b(54 + 1024 + stride, 0);
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); };
  b[0] = 'B', b[1] = 'M';
  // Standard header fields: file size, offset of the pixel data, info header size, width, a height
  // of 1, then 1 plane and 8 bits per pixel.
  put32(2, uint32_t(b.size()));
  put32(10, 54 + 1024);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, 1);
  b[26] = 1, b[28] = 8;
  // Palette entry i is grey level i, with blue, green and red equal.
  for (int i = 0; i < 256; ++i) b[54 + i * 4] = b[55 + i * 4] = b[56 + i * 4] = uint8_t(i);
  // Pixel x uses entry 100 + x, so w must stay within the 256 entries.
  for (int32_t x = 0; x < w; ++x) b[54 + 1024 + size_t(x)] = uint8_t(100 + x);
  return b;
}

// A JPEG whose pixel (x, y) is colour(x, y) as 0xRRGGBB.
Bytes jpegFile(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& colour) {
  // turbojpeg takes top-down rows in R, G, B order, unlike the BMP helper.
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t rgb = colour(x, y);
      uint8_t* p = pixels.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
      p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb);
    }
  tjhandle h2 = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // 4:4:4 sampling at quality 95 keeps solid colours within the tolerance of 3 that the tests
  // allow via near(). A pitch of 0 lets turbojpeg assume tightly packed rows.
  EXPECT_EQ(tjCompress2(h2, pixels.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_444, 95, 0), 0);
  Bytes bytes(out, out + size);
  // The output buffer was allocated by turbojpeg, so it is released with tjFree after being
  // copied.
  tjFree(out);
  tjDestroy(h2);
  return bytes;
}
Bytes jpegFile(int32_t w, int32_t h, uint32_t rgb) {
  return jpegFile(w, h, [rgb](int32_t, int32_t) { return rgb; });
}

// A PNG of the given colour type from rows of 4-byte RGBA pixels (alpha
// dropped for RGB), written through libpng; `palette` builds an indexed
// picture whose entry i is pixel i with a tRNS chunk.
Bytes pngFile(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& rgba, int colourType) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng hands each encoded chunk to this callback, which appends it to `out` through the io
  // pointer.
  png_set_write_fn(png, &out, [](png_structp p, png_bytep data, png_size_t n) {
    Bytes* o = static_cast<Bytes*>(png_get_io_ptr(p));
    o->insert(o->end(), data, data + n);
  }, nullptr);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  std::vector<png_byte> trans;
  // One palette entry per pixel: the top three bytes become the colour and the low byte becomes
  // its tRNS alpha. This needs w·h to stay within a PNG palette's 256 entries.
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int32_t i = 0; i < w * h; ++i) {
      uint32_t c = rgba(i % w, i / w);
      palette.push_back({png_byte(c >> 24), png_byte(c >> 16), png_byte(c >> 8)});
      trans.push_back(png_byte(c));
    }
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_set_tRNS(png, info, trans.data(), int(trans.size()), nullptr);
  }
  png_write_info(png, info);
  const int channels = colourType == PNG_COLOR_TYPE_RGBA ? 4 : colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  std::vector<png_byte> row(size_t(w) * size_t(channels));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t c = rgba(x, y);
      // An indexed row stores each pixel's own index, y·w + x, matching the entry built above.
      if (channels == 1) { row[size_t(x)] = png_byte(y * w + x); continue; }
      // Shifts of 24, 16, 8 and 0 give R, G, B, A. RGB rows take only the first three, so the
      // alpha byte is dropped.
      for (int ch = 0; ch < channels; ++ch) row[size_t(x * channels + ch)] = png_byte(c >> (24 - 8 * ch));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value. A
// failure still returns the partial bytes.
Bytes buildArchive(const std::vector<ArchiveSource>& sources) {
  Bytes file;
  std::string error;
  EXPECT_TRUE(writeArchive(sources, 0, file, error)) << error;
  return file;
}

// Pixel (x, y from the top) of a 24-bit surface as 0xRRGGBB.
uint32_t pixel(const Surface& s, int32_t x, int32_t y) {
  // Reads back the B, G, R bytes written by the helpers and reassembles 0xRRGGBB.
  const uint8_t* p = s.bitmap.rowFromTop(y) + x * 3;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Each of the three 8-bit channels may differ by at most `tolerance`, to allow for lossy JPEG
// decoding.
bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

// A headless engine on a temporary game folder.
class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = std::make_unique<InProcessGame>(game_);
    // A script consisting of a single newline is set before any command or load runs.
    e().script.text = "\n";
  }
  Engine& e() { return run_->e(); }
  // The directory cache is invalidated after each write so the loader sees files added during a
  // test.
  void put(const std::string& nameUtf8, const Bytes& bytes) {
    game_.write(nameUtf8, std::string(bytes.begin(), bytes.end()), true);
    plat::invalidateDirectoryCache();
  }
  // The archive is named arc.lar and archives are re-enabled, so entries written after SetUp are
  // found.
  void putArchive(const std::vector<ArchiveSource>& sources) {
    put("arc.lar", buildArchive(sources));
    enableArchives(e().archives, 0);
  }
  // Loads a tag (UTF-8 in the test, CP932 to the loader) and returns the report, if any.
  testkit::Report load(Surface& s, const std::string& tagUtf8, bool fallback = false) {
    // reportOf captures a raised report instead of letting it end the run, so message tests can
    // compare its title and text.
    return testkit::reportOf([&] {
      if (fallback) loadImageTagJpegFallback(e(), s, cp932(tagUtf8));
      else loadImageTag(e(), s, cp932(tagUtf8));
    });
  }
  // Runs a command on an argument text.
  testkit::Report command(const char* name, const std::string& argsUtf8) {
    // The argument text becomes the script, so the command parses it as it would in a game.
    testkit::setScript(e(), cp932(argsUtf8));
    return testkit::reportOf([&] { findCommand(e(), name)(e()); });
  }

  // game_ is declared before run_, so the folder exists when run_ is built and outlives it when
  // the fixture is destroyed.
  TempGame game_;
  std::unique_ptr<InProcessGame> run_;
};

// ---- the tag grammar

TEST(ImageTagGrammar, OptionsModesAndCells) {
  // Each row parses one tag and checks the fields that tag sets. For example, ":#ff8001" gives key
  // colour 255, 128, 1; an unknown mode ":x" leaves hasMode false instead of failing; and loop
  // mode 3 makes the interval kNeverAdvances.
  struct Row {
    const char* tag;
    std::function<void(const ImageTag&)> check;
  };
  const Row kRows[] = {
      {"bg.bmp", [](const ImageTag& t) { EXPECT_FALSE(t.hasMode); EXPECT_EQ(t.name, "bg.bmp"); }},
      {":l;a.bmp", [](const ImageTag& t) { EXPECT_EQ(t.transMode, kTransLeftUp); EXPECT_EQ(t.name, "a.bmp"); }},
      {":r;a.bmp", [](const ImageTag& t) { EXPECT_EQ(t.transMode, kTransRightUp); }},
      {":c;a.bmp", [](const ImageTag& t) { EXPECT_EQ(t.transMode, kTransCopy); }},
      {":a;a.bmp", [](const ImageTag& t) { EXPECT_EQ(t.transMode, kTransAlpha); }},
      {": \tc;a.bmp", [](const ImageTag& t) { EXPECT_EQ(t.transMode, kTransCopy); }},
      {":#ff8001;a.bmp", [](const ImageTag& t) {
         EXPECT_EQ(t.transMode, kTransKeyColour);
         EXPECT_EQ(t.keyRed, 255); EXPECT_EQ(t.keyGreen, 128); EXPECT_EQ(t.keyBlue, 1);
       }},
      {":!12;a.bmp", [](const ImageTag& t) { EXPECT_EQ(t.transMode, kTransKeyColour); EXPECT_EQ(t.keyIndex, 12); }},
      {":ma_m.bmp;a.bmp", [](const ImageTag& t) {
         EXPECT_TRUE(t.hasMask); EXPECT_EQ(t.maskName, "a_m.bmp"); EXPECT_EQ(t.transMode, kTransCopy);
         EXPECT_EQ(t.name, "a.bmp");
       }},
      {":x;a.bmp", [](const ImageTag& t) { EXPECT_FALSE(t.hasMode); EXPECT_EQ(t.name, "a.bmp"); }},
      {":l/3,160,2;cursor0.bmp", [](const ImageTag& t) {
         EXPECT_EQ(t.cellCount, 3); EXPECT_EQ(t.cellInterval, 160); EXPECT_EQ(t.loopMode, 2);
         EXPECT_EQ(t.name, "cursor0.bmp");
       }},
      {":l/4,<10,20,30,40>,0;a.bmp", [](const ImageTag& t) {
         EXPECT_EQ(t.cellCount, 4); EXPECT_EQ(t.cellInterval, -1);
         EXPECT_EQ(t.cellIntervals, (std::vector<int32_t>{10, 20, 30, 40}));
       }},
      {":a/2,100,3;a.bmp", [](const ImageTag& t) { EXPECT_EQ(t.cellInterval, int32_t(kNeverAdvances)); }},
      {":/2,50,1;a.bmp", [](const ImageTag& t) { EXPECT_FALSE(t.hasMode); EXPECT_EQ(t.cellCount, 2); }},
      {"<b128>:c;a.bmp", [](const ImageTag& t) { EXPECT_TRUE(t.hasBrightness); EXPECT_EQ(t.brightness, 128); }},
      {"<rgb255,128,0>a.bmp", [](const ImageTag& t) {
         EXPECT_TRUE(t.hasRgb); EXPECT_EQ(t.rgb[1], 128); EXPECT_EQ(t.name, "a.bmp");
       }},
      {"< b10 , rgb 1, 2, 3 >a.bmp", [](const ImageTag& t) { EXPECT_EQ(t.brightness, 10); EXPECT_EQ(t.rgb[2], 3); }},
      {"*layer", [](const ImageTag& t) { EXPECT_TRUE(t.isLayer); }},
      {":s/20,24,2,1;#ff0000#00ff00文字", [](const ImageTag& t) {
         EXPECT_TRUE(t.isText); EXPECT_EQ(t.textWidth, 20); EXPECT_EQ(t.textHeight, 24);
         EXPECT_EQ(t.textSpacing, 2); EXPECT_EQ(t.textType, 1);
         EXPECT_EQ(t.colours, (std::vector<uint32_t>{0xFF0000, 0x00FF00}));
         EXPECT_EQ(t.name, cp932("文字"));
       }},
      {":s;#ffffff$12", [](const ImageTag& t) { EXPECT_EQ(t.textVariable, 12); EXPECT_EQ(t.textType, -1); }},
  };
  for (const Row& row : kRows) {
    ImageTag t;
    SCOPED_TRACE(row.tag);
    // ASSERT so that a failed parse does not go on to check fields of an unfilled ImageTag.
    ASSERT_EQ(parseImageTag(cp932(row.tag), t), ImageTagError::None);
    row.check(t);
  }
}

TEST(ImageTagGrammar, MalformedTags) {
  const struct {
    const char* tag;
    ImageTagError error;
  } kRows[] = {
      {"<x>a.bmp", ImageTagError::Malformed},              // unknown option
      {"<rgb1,2>a.bmp", ImageTagError::Malformed},         // rgb without its third value
      {"<rgb1 2,3>a.bmp", ImageTagError::Malformed},       // missing comma in rgb
      {"<b128", ImageTagError::Malformed},                 // tag ends inside the options
      {":l/3,160;a.bmp", ImageTagError::Malformed},        // missing comma in the cells
      {":l/4,<10,20,30>,0;a.bmp", ImageTagError::Malformed},  // three times for four cells
      {":l/3,<1,2,3,0;a.bmp", ImageTagError::Malformed},   // list without ">"
      {":l/3,160,2", ImageTagError::Malformed},            // tag ends inside the cells
      {":l/0,160,2;a.bmp", ImageTagError::Malformed},      // no cells
      {":c a.bmp", ImageTagError::Malformed},              // no ";" after the mode
      {":#ggg000;a.bmp", ImageTagError::Malformed},        // key colour not hex
      {":s/20,20;#ffffffab", ImageTagError::Malformed},    // text size without spacing
      {":s/0,20,0;#ffffffab", ImageTagError::Malformed},   // zero width
      {":s;abc", ImageTagError::TextWithoutColour},
      {":s/20,20,0;#12345", ImageTagError::TextWithoutColour},
  };
  for (const auto& row : kRows) {
    ImageTag t;
    EXPECT_EQ(parseImageTag(row.tag, t), row.error) << row.tag;
  }
}

// ---- messages

TEST_F(ImageTest, EveryMessage) {
  // damaged.bmp and bad.jpg carry only the start of a header. pal.bmp is an 8-bit picture, which
  // the rgb filter rejects, and pic.gif has no decoder registered.
  put("damaged.bmp", Bytes{'B', 'M', 1, 2, 3});
  put("bad.jpg", Bytes{0xFF, 0xD8, 0xFF, 0x00, 0x12});
  put("pal.bmp", paletteBmp(4));
  put("pic.bmp", solidBmp(4, 2, 0x102030));
  put("pic.gif", Bytes{'G', 'I', 'F'});
  const struct {
    const char* name;
    const char* tag;
    const char* title;
    const char* message;
  } kRows[] = {
      {"malformed options", "<q>pic.bmp", "タグエラー", "タグの指定がおかしいです。"},
      {"malformed cells", ":l/3,1;pic.bmp", "タグエラー", "タグの指定がおかしいです。"},
      {"text without colour", ":s;abc", "エラー", "画像タグ:sの次は色指定#rrggbbです。"},
      {"missing file", "none.bmp", "ロードエラー", "ファイルnone.bmpを開けません。"},
      {"no decoder", "pic.gif", "ロードエラー", "ファイルpic.gifを開けません。"},
      {"damaged BMP", "damaged.bmp", "エラー", "ロード失敗!"},
      {"damaged JPEG", "bad.jpg", "エラー", "JPEGがロード出来ません。OLEが使えません"},
      {"mask with cells", ":mpic.bmp/2,10,0;pic.bmp", "エラー",
       "画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。"},
      {"rgb on a palette image", "<rgb1,2,3>pal.bmp", "エラー", "フルカラー画像以外ではフィルタはかけられません"},
  };
  // Reports are in CP932 and are converted to UTF-8 before comparing.
  for (const auto& row : kRows) {
    Surface s;
    testkit::Report r = load(s, row.tag);
    EXPECT_TRUE(r.raised) << row.name;
    EXPECT_EQ(r.title, row.title) << row.name;
    EXPECT_EQ(plat::cp932ToUtf8(r.message), row.message) << row.name;
  }
}

TEST_F(ImageTest, ArchiveMessages) {
  // A stored (uncompressed) BMP entry. Its unpacked length equals its data size because nothing is
  // packed.
  PackedEntry stored{"flat.bmp", kEntryStored, 0, solidBmp(2, 2, 0)};
  stored.unpackedLength = uint32_t(stored.data.size());
  Bytes file;
  std::string error;
  ASSERT_TRUE(buildArchiveFile({stored}, 0, file, error)) << error;
  put("arc.lar", file);
  enableArchives(e().archives, 0);
  const struct {
    const char* tag;
    const char* title;
    const char* message;
  } kRows[] = {
      {"gone.jpg", "エラー", "LARアーカイブからファイルgone.jpgがみつかりません"},
      {"gone.bmp", "エラー", "LARアーカイブからファイルgone.bmpがみつかりません"},
      {"gone.png", "ロードエラー", "ファイルgone.pngを開けません。"},
      {"flat.bmp", "エラー", "BMPが圧縮されていません"},
  };
  for (const auto& row : kRows) {
    Surface s;
    testkit::Report r = load(s, row.tag);
    EXPECT_EQ(r.title, row.title) << row.tag;
    EXPECT_EQ(plat::cp932ToUtf8(r.message), row.message) << row.tag;
  }
}

// Archived pictures with small damage still show: an LZSS picture is decoded
// with 20 zero bytes past its unpacked length (a BMP a few bytes short of its
// pixel array), and an entry cut off by the end of its archive gives what is
// there, the rest black, with a warning instead of stopping the game.
TEST_F(ImageTest, DamagedArchivedPicturesStillShow) {
  // The gradient differs in every row and column, so a surviving row can be matched pixel for
  // pixel.
  auto gradient = [](int32_t x, int32_t y) { return 0x204060u + uint32_t(x * 5) * 0x010000u + uint32_t(y * 3); };
  const Bytes bmp = bmpFile(32, 32, gradient);
  Bitmap picture;
  std::string reason;
  // The BMP is decoded once here because spbEncode works from a Bitmap, not from file bytes.
  ASSERT_TRUE(decodeBmp(bmp.data(), bmp.size(), picture, reason)) << reason;
  const struct {
    const char* name;
    uint8_t kind;
    size_t bmpShortBy;  // bytes missing at the end of the BMP file itself
    size_t archiveCut;  // bytes missing at the end of the archive
    int32_t firstRow;   // the row coded first, which survives the cut
    bool topRightBlack; // the last pixel of the pixel array was lost
  } rows[] = {
      {"LZSS picture 2 bytes short of its pixel array", kEntryLzss, 2, 0, 31, false},
      {"LZSS data cut by the end of the archive", kEntryLzss, 0, 40, 31, true},
      {"SPB data cut by the end of the archive", kEntrySpb, 0, 40, 0, false},
  };
  for (const auto& row : rows) {
    PackedEntry entry;
    entry.name = "pic.bmp";
    entry.kind = row.kind;
    // Drops bmpShortBy bytes from the end of the BMP before packing; the unpacked length then
    // matches the shortened file.
    const Bytes file(bmp.begin(), bmp.end() - long(row.bmpShortBy));
    entry.unpackedLength = uint32_t(file.size());
    if (row.kind == kEntryLzss) {
      lzssEncode(file.data(), file.size(), entry.data);
    } else {
      ASSERT_TRUE(spbEncode(picture, entry.data, reason)) << reason;
    }
    Bytes archive;
    ASSERT_TRUE(buildArchiveFile({entry}, 0, archive, reason)) << reason;
    // Cuts archiveCut bytes off the end of the whole archive, which truncates this entry's packed
    // data.
    archive.resize(archive.size() - row.archiveCut);
    put("arc.lar", archive);
    enableArchives(e().archives, 0);
    Surface s;
    // stderr is captured to check whether the cut-off warning was printed.
    testing::internal::CaptureStderr();
    testkit::Report r = load(s, "pic.bmp");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(r.raised) << row.name << ": " << plat::cp932ToUtf8(r.message) << "\n" << err;
    ASSERT_TRUE(s.hasImage) << row.name;
    EXPECT_EQ(s.bitmap.width, 32) << row.name;
    // A BMP stores rows bottom-up, so the LZSS file codes row 31 first and that row survives a cut
    // at the end. The SPB data codes row 0 first.
    EXPECT_EQ(pixel(s, 0, row.firstRow), gradient(0, row.firstRow)) << row.name;
    // Cutting LZSS data loses the end of the file, which in a bottom-up BMP is the top row's last
    // pixel at (31, 0).
    if (row.topRightBlack) {
      EXPECT_EQ(pixel(s, 31, 0), 0u) << row.name;
    }
    // The warning must appear exactly when the archive itself was cut, not when only the BMP was
    // short.
    EXPECT_EQ(err.find("cut off by the end of the archive") != std::string::npos, row.archiveCut > 0)
        << row.name << "\n" << err;
  }
}

TEST_F(ImageTest, SpiTableAndItsLimit) {
  // Fills the decoder table to kMaxPictureDecoders; the next registration must fail. Entries are
  // stored in lower case.
  for (size_t i = 0; i < kMaxPictureDecoders; ++i) ASSERT_FALSE(command("spi", "\"GIF|Plug\\IFGIF.SPI\"").raised);
  EXPECT_EQ(e().images.pictureDecoders[0], "gif|plug\\ifgif.spi");
  testkit::Report r = command("spi", "\"png|x.spi\"");
  EXPECT_EQ(r.title, "エラー");
  EXPECT_EQ(plat::cp932ToUtf8(r.message), "SPI設定が多すぎます。");
  // A registered decoder that cannot run leaves nothing loaded.
  put("pic.gif", Bytes{'G', 'I', 'F'});
  Surface s;
  EXPECT_EQ(plat::cp932ToUtf8(load(s, "pic.gif").message), "ロード失敗!");
}

// ---- loading and the finished surface

TEST_F(ImageTest, TagAttributesReachTheSurface) {
  put("p.bmp", solidBmp(8, 2, 0x123456));
  // The default mode applies to a tag without one. A "*" layer tag gives a 1-pixel-wide surface in
  // leftup mode.
  e().images.defaultTransMode = kTransRightUp;
  Surface plain, keyed, cells, layer;
  ASSERT_FALSE(load(plain, "p.bmp").raised);
  EXPECT_EQ(plain.transMode, kTransRightUp);
  EXPECT_EQ(plain.tag, "p.bmp");
  ASSERT_FALSE(load(keyed, ":#010203;p.bmp").raised);
  EXPECT_EQ(keyed.transMode, kTransKeyColour);
  // Key colour 0x010203 split into its red, green and blue fields.
  EXPECT_EQ(keyed.keyRed * 65536 + keyed.keyGreen * 256 + keyed.keyBlue, 0x010203);
  ASSERT_FALSE(load(cells, ":l/4,<10,20,30,40>,0;p.bmp").raised);
  EXPECT_EQ(cells.cellCount, 4);
  EXPECT_EQ(cells.cellInterval, -1);
  EXPECT_EQ(cells.cellIntervals, (std::vector<int32_t>{10, 20, 30, 40}));
  ASSERT_FALSE(load(layer, "*plugin").raised);
  EXPECT_EQ(layer.bitmap.width, 1);
  EXPECT_EQ(layer.transMode, kTransLeftUp);
}

// Loading the same tag again only rewinds the cell to 0 and does not re-decode, so the poked byte
// 99 stays. Changing the mode to :l is a different tag and reloads, restoring blue byte 0x33.
TEST_F(ImageTest, SameTagOnlyRewinds) {
  put("p.bmp", solidBmp(4, 2, 0x112233));
  Surface s;
  ASSERT_FALSE(load(s, ":c;p.bmp").raised);
  s.cell = 3;
  s.bitmap.rowFromTop(0)[0] = 99;  // would be restored by a reload
  ASSERT_FALSE(load(s, ":c;p.bmp").raised);
  EXPECT_EQ(s.cell, 0);
  EXPECT_EQ(s.bitmap.rowFromTop(0)[0], 99);
  ASSERT_FALSE(load(s, ":l;p.bmp").raised);
  EXPECT_EQ(s.bitmap.rowFromTop(0)[0], 0x33);
  EXPECT_EQ(s.transMode, kTransLeftUp);
}

TEST_F(ImageTest, BrightnessAndRgbScaleTheFirstCell) {
  put("two.bmp", solidBmp(4, 2, 0xC8649B));
  Surface one, two, rgb;
  ASSERT_FALSE(load(one, "<b128>two.bmp").raised);
  // Brightness 128 scales each channel by 128/255: 200 → 100, 100 → 50, 155 → 77.
  EXPECT_EQ(pixel(one, 3, 1), uint32_t((200 * 128 / 255) << 16 | (100 * 128 / 255) << 8 | (155 * 128 / 255)));
  ASSERT_FALSE(load(two, "<b128>:c/2,0,0;two.bmp").raised);
  // With two cells of 2 pixels each, only the first cell is scaled: x = 1 matches the one-cell
  // result, while x = 2 keeps 0xC8649B.
  EXPECT_EQ(pixel(two, 1, 0), pixel(one, 1, 0));
  EXPECT_EQ(pixel(two, 2, 0), 0xC8649Bu);
  ASSERT_FALSE(load(rgb, "<rgb510,0,255>two.bmp").raised);
  EXPECT_EQ(pixel(rgb, 0, 0), 0xFF009Bu);  // red doubled and limited, green cleared, blue kept
}

TEST_F(ImageTest, MaskFileBuildsAnAlphaImage) {
  // The mask is black only in column 0. The result puts the colour in columns 0-2 and the mask in
  // 3-5, with the width doubled from 3 to 6.
  put("pic.bmp", solidBmp(3, 2, 0xFF0000));
  put("mask.bmp", bmpFile(3, 2, [](int32_t x, int32_t) { return x == 0 ? 0x000000u : 0xFFFFFFu; }));
  Surface s;
  ASSERT_FALSE(load(s, ":mmask.bmp;pic.bmp").raised);
  EXPECT_EQ(s.transMode, kTransAlpha);
  ASSERT_EQ(s.bitmap.width, 6);
  EXPECT_EQ(pixel(s, 2, 1), 0xFF0000u);
  EXPECT_EQ(pixel(s, 3, 1), 0x000000u);
  EXPECT_EQ(pixel(s, 5, 0), 0xFFFFFFu);
}

// ---- search order

TEST_F(ImageTest, LooseFileWinsOverArchive) {
  // The loose a.bmp wins over the archived one, and the lower-case archive entry only.bmp is found
  // by the upper-case name ONLY.BMP.
  putArchive({{"a.bmp", solidBmp(2, 2, 0x0000FF)}, {"only.bmp", solidBmp(3, 1, 0x00FF00)}});
  put("a.bmp", solidBmp(2, 2, 0xFF0000));
  Surface loose, archived;
  ASSERT_FALSE(load(loose, "a.bmp").raised);
  EXPECT_EQ(pixel(loose, 0, 0), 0xFF0000u);
  ASSERT_FALSE(load(archived, "ONLY.BMP").raised);
  EXPECT_EQ(pixel(archived, 2, 0), 0x00FF00u);
}

TEST_F(ImageTest, ArchivedJpegPngAndCodedBmp) {
  // The product is masked to 24 bits so the colour fits 0xRRGGBB.
  auto noisy = [](int32_t x, int32_t y) { return uint32_t((x * 37 + y * 11) * 0x010305) & 0xFFFFFF; };
  // Colour 0x204060 with alpha 0x80 in columns 0-1 and 0xFF in columns 2-3.
  auto halfClear = [](int32_t x, int32_t) { return x < 2 ? 0x20406080u : 0x204060FFu; };
  putArchive({{"bg.jpg", jpegFile(16, 8, 0x3366CC)},
              {"dir/bg2.jpeg", jpegFile(9, 5, 0xCC3300)},
              {"noise.bmp", bmpFile(7, 3, noisy)},
              {"ch.png", pngFile(4, 2, halfClear, PNG_COLOR_TYPE_RGBA)}});
  Surface jpg, jpeg, bmp, png;
  ASSERT_FALSE(load(jpg, "bg.jpg").raised);
  EXPECT_EQ(jpg.bitmap.width, 16);
  EXPECT_TRUE(near(pixel(jpg, 5, 5), 0x3366CC, 3));
  // A backslash path finds the entry stored as dir/bg2.jpeg.
  ASSERT_FALSE(load(jpeg, "dir\\bg2.jpeg").raised);
  EXPECT_EQ(jpeg.bitmap.height, 5);
  EXPECT_TRUE(near(pixel(jpeg, 8, 4), 0xCC3300, 3));
  ASSERT_FALSE(load(bmp, "noise.bmp").raised);
  EXPECT_EQ(pixel(bmp, 6, 2), noisy(6, 2));
  ASSERT_FALSE(load(png, "ch.png").raised);
  // A PNG with alpha becomes an alpha surface 8 wide, with the colour in columns 0-3 and the mask
  // in 4-7. Mask column 4 is 255 − 0x80 = 0x7F, and fully opaque column 7 is 0.
  EXPECT_EQ(png.transMode, kTransAlpha);
  EXPECT_EQ(pixel(png, 3, 0), 0x204060u);
  EXPECT_EQ(pixel(png, 4, 0), 0x7F7F7Fu);  // 255 − 0x80 for the half-transparent columns
  EXPECT_EQ(pixel(png, 7, 1), 0x000000u);
}

TEST_F(ImageTest, JpegModeFallsBackToTheJpgTwin) {
  put("bg.jpg", jpegFile(8, 8, 0x00FF00));
  // jpegmode with an empty argument turns the mode on before the fallback load.
  command("jpegmode", "");
  Surface s;
  // BG.BMP does not exist, so the fallback loader tries the .jpg twin. The stored tag keeps the
  // <b255> prefix and the stem's case but takes the twin's extension.
  testkit::Report r = load(s, "<b255>BG.BMP", true);
  EXPECT_FALSE(r.raised);
  EXPECT_TRUE(near(pixel(s, 4, 4), 0x00FF00, 3));
  EXPECT_EQ(s.tag, "<b255>BG.jpg");
  Surface none;
  // With no twin either, the report title names JPEGMODE and the message is the twin's file name.
  r = load(none, "none.bmp", true);
  EXPECT_EQ(r.title, "ロードエラー(JPEGMODE)");
  EXPECT_EQ(r.message, "none.jpg");
}

TEST_F(ImageTest, MissingPictureRules) {
  Surface silentJpeg, silentNoLoad, dummy, lenient;
  // Each flag is turned back off before the next is set, so each block shows one rule alone. With
  // jpegMode on, a missing picture is silent and only the tag is kept.
  e().images.jpegMode = 1;
  EXPECT_FALSE(load(silentJpeg, "gone.bmp").raised);
  EXPECT_FALSE(silentJpeg.hasImage);
  EXPECT_EQ(silentJpeg.tag, "gone.bmp");
  e().images.jpegMode = 0;
  e().images.noLoadError = 1;
  EXPECT_FALSE(load(silentNoLoad, "gone.bmp").raised);
  EXPECT_FALSE(silentNoLoad.hasImage);
  e().images.noLoadError = 0;
  // dummyOnMissing gives a 2-pixel black picture in place of the missing one.
  e().images.dummyOnMissing = 1;
  ASSERT_FALSE(load(dummy, "gone.bmp").raised);
  EXPECT_EQ(dummy.bitmap.width, 2);
  EXPECT_EQ(pixel(dummy, 1, 1), 0u);
  e().images.dummyOnMissing = 0;
  // lenientAssets prints a warning naming the file on stderr and gives a copy-mode placeholder
  // instead of raising.
  e().policy.lenientAssets = true;
  testing::internal::CaptureStderr();
  testkit::Report r = load(lenient, ":a;gone.bmp");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(r.raised);
  EXPECT_NE(err.find("gone.bmp"), std::string::npos);
  EXPECT_EQ(lenient.transMode, kTransCopy);
  EXPECT_EQ(pixel(lenient, 0, 0), 0xFF00FFu);
  EXPECT_EQ(pixel(lenient, 8, 0), 0x000000u);
}

TEST_F(ImageTest, FileLogRecordsLoadedNames) {
  put("p.bmp", solidBmp(1, 1, 0));
  Surface s;
  // With the file log on, a successful load records the name in upper case.
  e().save.fileLogOn = 1;
  ASSERT_FALSE(load(s, ":c;p.bmp").raised);
  EXPECT_TRUE(fileLogHas(e(), "P.BMP"));
}

// ---- decoders on good and damaged files

TEST_F(ImageTest, PngLayouts) {
  // Colours are 0xRRGGBBAA with opaque alpha, so shifting right by 8 gives RGB. For example,
  // colour(3, 1) = 0x105040FF, which reads back as 0x105040.
  auto colour = [](int32_t x, int32_t y) { return uint32_t(0x10203000 + x * 0x100000 + y * 0x1000) | 0xFF; };
  // Red with alpha x·60: 0, 60, 120 and 180 across the four columns.
  auto translucent = [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x * 60); };
  const struct {
    const char* name;
    Bytes bytes;
    int32_t cells;
    bool alpha;
    int32_t width;
  } kRows[] = {
      {"opaque RGB", pngFile(4, 2, colour, PNG_COLOR_TYPE_RGB), 1, false, 4},
      {"RGBA, one cell", pngFile(4, 2, translucent, PNG_COLOR_TYPE_RGBA), 1, true, 8},
      {"RGBA, two cells", pngFile(4, 2, translucent, PNG_COLOR_TYPE_RGBA), 2, true, 8},
      {"palette with tRNS", pngFile(4, 2, translucent, PNG_COLOR_TYPE_PALETTE), 1, true, 8},
  };
  for (const auto& row : kRows) {
    Surface s;
    bool alpha = false;
    std::string reason;
    ASSERT_TRUE(decodePng(row.bytes.data(), row.bytes.size(), row.cells, s, alpha, reason)) << row.name << reason;
    EXPECT_EQ(alpha, row.alpha) << row.name;
    EXPECT_EQ(s.bitmap.width, row.width) << row.name;
    if (!row.alpha) {
      EXPECT_EQ(pixel(s, 3, 1), colour(3, 1) >> 8) << row.name;
      continue;
    }
    // Cell k's mask sits cw columns after its colour: alpha x·60 → mask 255 − x·60.
    const int32_t cw = 4 / row.cells;
    for (int32_t x = 0; x < 4; ++x) {
      const int32_t k = x / cw, col = x % cw;
      EXPECT_EQ(pixel(s, 2 * k * cw + col, 0), 0xFF0000u) << row.name << " x=" << x;
      EXPECT_EQ(pixel(s, 2 * k * cw + cw + col, 0) & 0xFF, uint32_t(255 - x * 60)) << row.name << " x=" << x;
    }
  }
}

TEST_F(ImageTest, DamagedFilesFailCleanly) {
  Bytes bmp = solidBmp(8, 8, 0x445566);
  Bytes wide = bmp, tall = bmp, palette = bmp, cut = bmp;
  // Width is bytes 18-19, height bytes 22-23 and the palette-entry count bytes 46-47. Each edit
  // claims more data than the file holds.
  wide[18] = 0xFF, wide[19] = 0x7F;           // width 32767 in a 250-byte file
  tall[22] = 0x00, tall[23] = 0x01;           // height 256
  palette[46] = 0xFF, palette[47] = 0xFF;     // 65535 palette entries
  cut.resize(100);
  // Noise, so that the entropy-coded data and not the tables fill the file.
  Bytes jpeg = jpegFile(64, 64, [](int32_t x, int32_t y) { return uint32_t(x * 7919 + y * 104729) * 2654435761u >> 8; });
  // Half of a noisy JPEG keeps its tables but loses scan data, which the decoder tolerates (row
  // `loads`). Twenty bytes keep only the start of the header.
  Bytes halfJpeg(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
  Bytes headerOnlyJpeg(jpeg.begin(), jpeg.begin() + 20);
  Bytes png = pngFile(4, 2, [](int32_t, int32_t) { return 0xFFFFFFFFu; }, PNG_COLOR_TYPE_RGBA);
  Bytes badCrc = png, cutPng(png.begin(), png.begin() + png.size() - 20);
  // Byte 29 is inside the IHDR chunk's CRC, so the chunk fails its check.
  badCrc[29] ^= 0xFF;  // the CRC of IHDR
  const struct {
    const char* name;
    const char* file;
    Bytes bytes;
    bool loads;  // the damage still leaves a picture (the decoder's documented tolerance)
  } kRows[] = {
      {"BMP width past the data", "w.bmp", wide, false},
      {"BMP height past the data", "t.bmp", tall, false},
      {"BMP palette past the data", "p.bmp", palette, false},
      {"BMP cut short", "c.bmp", cut, false},
      {"JPEG cut in half", "h.jpg", halfJpeg, true},
      {"PNG with a bad CRC", "crc.png", badCrc, false},
      {"PNG cut short", "cut.png", cutPng, false},
  };
  for (const auto& row : kRows) {
    put(row.file, row.bytes);
    Surface s;
    testing::internal::CaptureStderr();
    testkit::Report r = load(s, row.file);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.hasImage, row.loads) << row.name;
    if (row.loads) {
      EXPECT_FALSE(r.raised) << row.name;
      EXPECT_EQ(s.bitmap.width, 64) << row.name;
    } else {
      EXPECT_EQ(plat::cp932ToUtf8(r.message), "ロード失敗!") << row.name;
      // On failure the decoder's reason goes to stderr and must name the file.
      EXPECT_NE(err.find(row.file), std::string::npos) << row.name << ": the reason names the file";
    }
  }
  Surface s;
  std::string reason;
  // A header-only JPEG fails outright and leaves the surface without an image.
  EXPECT_FALSE(decodeJpeg(headerOnlyJpeg.data(), headerOnlyJpeg.size(), s, reason));
  EXPECT_FALSE(s.hasImage);
}

// ---- text images

// The colour cell k and its mask: every fully opaque pixel must hold the
// cell's colour (or black for outlines and shadows); returns how many there are.
int32_t opaqueTextPixels(const Surface& s, int32_t k, uint32_t colour, bool blackAllowed) {
  // Each cell is a colour half followed by a mask half, so one half is width / cellCount / 2. A
  // white mask means transparent, so the colour there must be black; a zero mask means opaque, so
  // the colour must be the cell's own (or black where outlines or shadows are allowed).
  const int32_t w = s.bitmap.width / s.cellCount / 2;
  int32_t count = 0;
  for (int32_t y = 0; y < s.bitmap.height; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t mask = pixel(s, 2 * k * w + w + x, y);
      const uint32_t c = pixel(s, 2 * k * w + x, y);
      if (mask == 0xFFFFFF) {
        EXPECT_EQ(c, 0u) << "transparent pixels stay black";
      }
      if (mask != 0) continue;
      if (c == colour) ++count;
      else EXPECT_TRUE(blackAllowed && c == 0) << std::hex << c << " at " << std::dec << x << "," << y;
    }
  return count;
}

TEST_F(ImageTest, TextImagesInEachDrawingType) {
  // The shadow is off, so types 0 and 1 produce no black pixels; only type 2 adds an outline.
  e().images.textFont.shadow = 0;
  const struct {
    const char* tag;
    bool blackAllowed;
    int32_t extra;  // size added by the type
  } kRows[] = {
      {":s/24,24,0,0;#ff8000#2040ffあい", false, 0},
      {":s/24,24,0,1;#ff8000#2040ffあい", false, 0},
      {":s/24,24,0,2;#ff8000#2040ffあい", true, 2},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.tag);
    Surface s;
    ASSERT_FALSE(load(s, row.tag).raised);
    EXPECT_EQ(s.cellCount, 2);
    EXPECT_EQ(s.transMode, kTransAlpha);
    EXPECT_EQ(s.premultiplied, 1);
    EXPECT_EQ(s.loopMode, 3);
    // "あい" is 4 CP932 bytes at pitch 24, giving 4·24/2 = 48 columns per colour half. Doubled for
    // the mask and again for two cells, that is 192, plus the type's extra on each half.
    EXPECT_EQ(s.bitmap.width, 2 * 2 * (48 + row.extra));  // 4 bytes × pitch 24 / 2, two cells, mask halves
    EXPECT_EQ(s.bitmap.height, 24 + row.extra);
    EXPECT_GT(opaqueTextPixels(s, 0, 0xFF8000, row.blackAllowed), 10);
    EXPECT_GT(opaqueTextPixels(s, 1, 0x2040FF, row.blackAllowed), 10);
  }
}

TEST_F(ImageTest, TextImageFontShadowAndVariable) {
  TextImageFont& f = e().images.textFont;
  // 20-pixel glyphs with a shadow offset of (2, 3) add 2 columns and 3 rows.
  f.glyphWidth = f.glyphHeight = f.pitchX = 20;
  f.shadowOffsetSet = 1;
  f.shadowDx = 2;
  f.shadowDy = 3;
  e().vars.strVars[5] = cp932("影A");
  Surface s;
  ASSERT_FALSE(load(s, ":s;#ffffff$5").raised);
  // "影A" is 3 CP932 bytes: 3·20/2 = 30 columns plus 2 for the shadow gives 32 per half. That is
  // why the loops below read colour at x and mask at 32 + x.
  EXPECT_EQ(s.bitmap.width, 2 * (3 * 20 / 2 + 2));  // three bytes at pitch 20, plus the shadow
  EXPECT_EQ(s.bitmap.height, 20 + 3);
  // The shadow is black coverage: some pixel is opaque-ish in the mask and dark in colour.
  bool shadowSeen = false;
  for (int32_t y = 0; y < s.bitmap.height; ++y)
    for (int32_t x = 0; x < 32; ++x) shadowSeen |= pixel(s, 32 + x, y) < 0x404040 && pixel(s, x, y) == 0;
  EXPECT_TRUE(shadowSeen);
  int32_t white = 0;  // text pixels the shadow did not reach (a shadow may darken text it falls on)
  for (int32_t y = 0; y < s.bitmap.height; ++y)
    for (int32_t x = 0; x < 32; ++x) white += pixel(s, x, y) == 0xFFFFFF && pixel(s, 32 + x, y) == 0;
  EXPECT_GT(white, 10);
}

// ---- createdummy

TEST_F(ImageTest, CreatedummyWritesALabelledPicture) {
  // createdummy writes the picture under the name given, which is then loaded like any loose file.
  ASSERT_FALSE(command("createdummy", "\"ダミー.bmp\"").raised);
  Surface s;
  ASSERT_FALSE(load(s, "ダミー.bmp").raised);
  ASSERT_EQ(s.bitmap.width, 640);
  ASSERT_EQ(s.bitmap.height, 480);
  int32_t dark = 0, darkOutside = 0;
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      const bool isDark = pixel(s, x, y) < 0x808080;
      // The cell is rows 180-279; voicing marks and emboldening reach a few rows beyond it.
      (y >= 175 && y < 285 ? dark : darkOutside) += isDark;
    }
  EXPECT_GT(dark, 500);
  // No dark pixel may fall outside rows 175-284; the label must stay within the cell rows plus a
  // few rows on each side.
  EXPECT_EQ(darkOutside, 0);
}

}  // namespace
