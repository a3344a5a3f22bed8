// loadImageTag and its fallback: the search for a picture (loose file,
// archives, extraction to the temporary folder), decoding by extension, mask
// files, the brightness and rgb options, the missing-picture rules; and the
// commands jpegmode, spi and createdummy.
#include "graphics/image.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "archive/archive.h"
#include "archive/spb.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/values.h"
#include "graphics/blit.h"
#include "graphics/picture_tools.h"
#include "platform/platform.h"
#include "save/save_state.h"

namespace {

constexpr int32_t kDummyWidth = 640, kDummyHeight = 480;
constexpr int32_t kDummyTextY = 180;
constexpr int32_t kDummyGlyph = 100;  // a cell 100 high whose half-width characters are 50 wide
constexpr const char* kDummyFace = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック

using plat::isLeadByte;

// ASCII letters lower-cased; the second byte of a two-byte character is left alone.
std::string asciiLower(std::string_view cp932) {
  std::string out(cp932);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t c = uint8_t(out[i]);
    if (isLeadByte(c)) ++i;
    else if (c >= 'A' && c <= 'Z') out[i] = char(c + 32);
  }
  return out;
}

// The extension after the last ".", lower-cased; "" without a dot.
std::string extensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : asciiLower(name.substr(dot + 1));
}

void warn(const std::string& utf8) { std::fprintf(stderr, "lumora: %s\n", utf8.c_str()); }

// What one search found out, for the rules that decide what the player sees.
struct LoadAttempt {
  bool missing = false;     // the picture was found nowhere
  bool archiveMiss = false; // ... and the archive message applies
  bool silent = false;      // a silent case left the surface empty
  std::string failure;      // why a found file gave no picture
};

// ---- picture plug-ins

// The plug-in registered by `spi` for an extension, or null.
const std::string* pictureDecoderFor(const Engine& e, const std::string& ext) {
  for (const std::string& entry : e.images.pictureDecoders) {
    const size_t bar = entry.find('|');
    if (bar != std::string::npos && entry.compare(0, bar, ext) == 0) return &entry;
  }
  return nullptr;
}

// A picture plug-in's "GetPicture": (file name, 0, 0, ...) for a file,
// (bytes, length, 1, ...) for memory; 0 = success. It hands back two blocks
// allocated with malloc (an info header with its palette, and the pixel
// rows), which are copied and freed here.
using GetPictureProc = int (*)(const char* source, int32_t length, uint32_t flags, void** info, void** pixels,
                               void* progress, int32_t data);
constexpr uint32_t kPictureFromFile = 0, kPictureFromMemory = 1;

// Frees the blocks a plug-in handed back, however the decoding ends.
struct PluginBlocks {
  void* info = nullptr;
  void* pixels = nullptr;
  ~PluginBlocks() {
    std::free(info);
    std::free(pixels);
  }
};

// Copies what GetPicture handed back into `s`: the header is checked like a
// BMP file's (sides, depth), run-length data is refused (its size is not known).
bool takePluginPicture(const PluginBlocks& blocks, Surface& s, std::string& reason) {
  if (blocks.info == nullptr || blocks.pixels == nullptr) return (reason = "the plug-in handed back no picture"), false;
  const auto* info = static_cast<const uint8_t*>(blocks.info);
  DibHeader header;
  if (!readDibHeader(info, kBmpInfoHeaderSize, header, reason)) return false;
  if (header.headerSize != uint32_t(kBmpInfoHeaderSize)) return (reason = "the plug-in's header is not 40 bytes"), false;
  if (header.compression != kDibPlain) return (reason = "the plug-in handed back run-length data"), false;
  // Only the entries the depth can index are read from the plug-in's block.
  header.colours = header.bitCount <= 8 ? std::min(header.colours, uint32_t(1u << header.bitCount)) : 0;
  decodeDibPixels(header, info + header.headerSize, static_cast<const uint8_t*>(blocks.pixels), s.bitmap);
  s.hasImage = true;
  return true;
}

// Decodes with the plug-in named by a `spi` entry ("ext|library"): from the
// bytes (an archive entry) or the host path of a file. False with a reason
// when the library or its GetPicture is missing or the plug-in fails.
bool decodeWithPicturePlugin(Engine& e, const std::string& decoder, const uint8_t* data, size_t size,
                             const std::string& hostPath, Surface& s, std::string& reason) {
  const std::string library = decoder.substr(decoder.find('|') + 1);
  auto getPicture = reinterpret_cast<GetPictureProc>(plat::lookupLibraryEntry(e.libraries, library, "GetPicture", reason));
  if (getPicture == nullptr) return false;
  if (size > size_t(INT32_MAX)) return (reason = "the picture is too large for a plug-in"), false;
  PluginBlocks blocks;
  const int status = data != nullptr
                         ? getPicture(reinterpret_cast<const char*>(data), int32_t(size), kPictureFromMemory,
                                      &blocks.info, &blocks.pixels, nullptr, 0)
                         : getPicture(hostPath.c_str(), 0, kPictureFromFile, &blocks.info, &blocks.pixels, nullptr, 0);
  raisePendingPluginError(e);
  if (status != 0) return (reason = plat::cp932ToUtf8(library) + " failed with " + std::to_string(status)), false;
  return takePluginPicture(blocks, s, reason);
}

// ---- decoding

// "ファイル%sを開けません。" for a file no decoder takes, silent under
// jpegmode or noloaderror.
void noDecoder(Engine& e, const std::string& name, LoadAttempt& a) {
  if (e.images.jpegMode || e.images.noLoadError) {
    a.silent = true;
    return;
  }
  reportErrorf(e, "ロードエラー", "ファイル%sを開けません。", name.c_str());
}

[[noreturn]] void jpegFailure(Engine& e, const std::string& name, const std::string& reason) {
  warn(plat::cp932ToUtf8(name) + ": " + reason);
  reportError(e, "エラー", "JPEGがロード出来ません。OLEが使えません");
}

// Decodes a whole file image by the extension of its name.
void decodeBytes(Engine& e, Surface& s, const std::string& ext, const std::vector<uint8_t>& bytes,
                 const std::string& name, LoadAttempt& a) {
  std::string reason;
  if (ext == "jpg" || ext == "jpeg") {
    if (!decodeJpeg(bytes.data(), bytes.size(), s, reason)) jpegFailure(e, name, reason);
  } else if (ext == "bmp") {
    if (!loadBmpMemory(s, bytes.data(), bytes.size(), &reason)) a.failure = reason;
  } else if (ext == "spb") {
    if (!spbDecode(bytes.data(), bytes.size(), s.bitmap, reason)) a.failure = reason;
    else s.hasImage = true;
  } else if (ext == "png") {
    bool hasAlpha = false;
    if (!decodePng(bytes.data(), bytes.size(), s.cellCount, s, hasAlpha, reason)) a.failure = reason;
    else if (hasAlpha) s.transMode = kTransAlpha;
  }
}

bool isBuiltInFormat(const std::string& ext) {
  return ext == "jpg" || ext == "jpeg" || ext == "bmp" || ext == "spb" || ext == "png";
}

// A real file (loose or unpacked) decoded by its extension.
void decodeFile(Engine& e, Surface& s, const std::string& hostPath, const std::string& ext, const std::string& name,
                LoadAttempt& a) {
  if (!isBuiltInFormat(ext)) {
    const std::string* decoder = pictureDecoderFor(e, ext);
    if (decoder == nullptr) return noDecoder(e, name, a);
    if (!decodeWithPicturePlugin(e, *decoder, nullptr, 0, hostPath, s, a.failure)) destroySurface(s);
    return;
  }
  std::vector<uint8_t> bytes;
  if (!plat::readFile(hostPath, bytes)) {
    a.failure = "the file cannot be read";
    return;
  }
  decodeBytes(e, s, ext, bytes, name, a);
}

// An archived BMP: SPB-coded, or LZSS (also for any other coding but
// "stored", which the archives never hold for pictures).
void decodeArchivedBmp(Engine& e, Surface& s, const ArchiveEntry& entry, const std::string& archivePath,
                       LoadAttempt& a) {
  std::string error;
  if (entry.kind == kEntrySpb) {
    if (!readArchivePicture(e.archives, entry, archivePath, s.bitmap, error)) a.failure = error;
    else s.hasImage = true;
    return;
  }
  if (entry.kind == kEntryStored) reportError(e, "エラー", "BMPが圧縮されていません");
  std::vector<uint8_t> bytes;
  if (!readArchiveBmp(e.archives, entry, archivePath, bytes, error)) {
    a.failure = error;
    return;
  }
  if (!loadBmpMemory(s, bytes.data(), bytes.size(), &error)) a.failure = error;
}

// The archives, by extension: JPEG and BMP pictures end the search here
// (found or not), other pictures only when found. Returns false when the
// search goes on with extraction to the temporary folder.
bool searchArchives(Engine& e, Surface& s, const std::string& name, const std::string& ext, LoadAttempt& a) {
  ArchiveEntry entry;
  std::string archivePath, error;
  const bool found = findArchiveEntry(e.archives, name, entry, archivePath, error);
  if (!error.empty()) warn("archive: " + error);
  const bool jpeg = ext == "jpg" || ext == "jpeg";
  if (jpeg || ext == "bmp") {
    if (!found) {
      a.missing = a.archiveMiss = true;
    } else if (ext == "bmp") {
      decodeArchivedBmp(e, s, entry, archivePath, a);
    } else {
      std::vector<uint8_t> bytes;
      std::string reason;
      if (!readArchiveEntryStored(e.archives, entry, archivePath, bytes, error)) jpegFailure(e, name, error);
      if (!decodeJpeg(bytes.data(), bytes.size(), s, reason)) jpegFailure(e, name, reason);
    }
    return true;
  }
  if (!found) return false;
  std::vector<uint8_t> bytes;
  if (isBuiltInFormat(ext)) {
    // PNG and SPB files may be stored or LZSS-coded like any other file.
    if (!readArchiveEntry(e.archives, entry, archivePath, bytes, error)) a.failure = error;
    else decodeBytes(e, s, ext, bytes, name, a);
    return true;
  }
  const std::string* decoder = pictureDecoderFor(e, ext);
  if (decoder == nullptr) reportErrorf(e, "ロードエラー", "ファイル%sを開けません。", name.c_str());
  if (!readArchiveEntryStored(e.archives, entry, archivePath, bytes, error)) return false;
  std::string reason;
  if (decodeWithPicturePlugin(e, *decoder, bytes.data(), bytes.size(), std::string(), s, reason)) return true;
  destroySurface(s);
  return false;
}

// Removes a temporary file however the load ends (script errors throw).
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) plat::removeFile(path);
  }
};

// The file unpacked into the temporary folder (archives, then
// foreign archives), decoded and deleted.
void extractAndDecode(Engine& e, Surface& s, const std::string& name, const std::string& ext, LoadAttempt& a) {
  TempFile temp;
  std::string error;
  if (!extractToTemp(e.archives, name, plat::tempFolder(), temp.path, error, &e.libraries)) {
    temp.path.clear();
    if (!error.empty()) reportError(e, "エラー", error);
    a.missing = true;
    return;
  }
  decodeFile(e, s, temp.path, ext, name, a);
}

void findAndDecode(Engine& e, Surface& s, const std::string& name, LoadAttempt& a) {
  const std::string ext = extensionOf(name);
  const std::string hostPath = plat::findFile(name);
  if (!hostPath.empty()) return decodeFile(e, s, hostPath, ext, name, a);
  if (e.archives.archivesEnabled && searchArchives(e, s, name, ext, a)) return;
  extractAndDecode(e, s, name, ext, a);
}

void placeholderFor(Surface& s, const std::string& name) {
  warn("warning: picture " + plat::cp932ToUtf8(name) + " not found; showing a placeholder");
  makePlaceholder(s);
  s.transMode = kTransCopy;
}

// A picture found nowhere: a black dummy, silence, the lenient placeholder
// or the message, in that order of precedence.
void handleMissing(Engine& e, Surface& s, const std::string& name, LoadAttempt& a) {
  if (e.images.dummyOnMissing) {
    createSurface(s, 2, 2, 24);
    return;
  }
  if (e.images.jpegMode || e.images.noLoadError) {
    a.silent = true;
    return;
  }
  if (e.policy.lenientAssets) return placeholderFor(s, name);
  if (a.archiveMiss) reportErrorf(e, "エラー", "LARアーカイブからファイル%sがみつかりません", name.c_str());
  reportErrorf(e, "ロードエラー", "ファイル%sを開けません。", name.c_str());
}

// ---- finishing

void applyTagAttributes(const ImageTag& t, Surface& s) {
  if (t.hasMode) s.transMode = t.transMode;
  if (t.hasMode && t.transMode == kTransKeyColour) {
    s.keyRed = t.keyRed;
    s.keyGreen = t.keyGreen;
    s.keyBlue = t.keyBlue;
    s.keyIndex = t.keyIndex;
  }
  if (t.hasCells) {
    s.cellCount = t.cellCount;
    s.cellInterval = t.cellInterval;
    s.cellIntervals = t.cellIntervals;
    s.loopMode = t.loopMode;
  }
}

// Mask mode: the picture and its mask file side by side, as an alpha image.
// A mask smaller than the picture leaves the rest opaque; an empty mask
// (a silent miss) leaves all of it opaque.
void applyMaskFile(Engine& e, Surface& s, const ImageTag& t) {
  Surface mask;
  loadImageTagJpegFallback(e, mask, t.maskName);
  const int32_t w = s.bitmap.width, h = s.bitmap.height;
  Surface combined;
  createSurface(combined, 2 * w, h, 24);
  copyBlock(combined, 0, 0, w, h, s, 0, 0);
  if (mask.hasImage) copyBlock(combined, w, 0, w, h, mask, 0, 0);
  s.bitmap = std::move(combined.bitmap);
  s.hasImage = true;
  s.transMode = kTransAlpha;
}

// byte → min(255, byte × n / 255) as a table.
void scaleTable(int32_t n, uint8_t table[256]) {
  const int64_t factor = n < 0 ? 0 : n;
  for (int32_t v = 0; v < 256; ++v) table[v] = uint8_t(std::min<int64_t>(255, v * factor / 255));
}

// The "b" and "rgb" options over the first visible cell width of every row
// (the colour half of the first cell of an alpha image). On a palette image
// brightness scales the palette, since its pixels are indexes.
void applyColourOptions(Engine& e, Surface& s, const ImageTag& t) {
  if (!t.hasBrightness && !t.hasRgb) return;
  if (t.hasRgb && !isSurface24(s)) reportError(e, "エラー", "フルカラー画像以外ではフィルタはかけられません");
  uint8_t table[3][256];  // blue, green, red
  for (int ch = 0; ch < 3; ++ch) scaleTable(255, table[ch]);
  if (t.hasBrightness)
    for (int ch = 0; ch < 3; ++ch) scaleTable(t.brightness, table[ch]);
  if (t.hasRgb)
    for (int ch = 0; ch < 3; ++ch) {
      uint8_t channel[256];
      scaleTable(t.rgb[2 - ch], channel);  // rgb lists red first; pixels hold blue first
      for (int32_t v = 0; v < 256; ++v) table[ch][v] = channel[table[ch][v]];
    }
  Bitmap& b = s.bitmap;
  if (!isSurface24(s)) {
    for (int32_t i = 0; i < b.paletteCount; ++i)
      for (int ch = 0; ch < 3; ++ch) b.palette[size_t(i) * 4 + ch] = table[ch][b.palette[size_t(i) * 4 + ch]];
    return;
  }
  const int32_t width = std::min(visibleCellWidth(s), b.width), height = b.height;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = b.rowFromTop(y);
    for (int32_t x = 0; x < width; ++x)
      for (int ch = 0; ch < 3; ++ch) row[x * 3 + ch] = table[ch][row[x * 3 + ch]];
  }
}

void loadTextImage(Engine& e, Surface& s, const ImageTag& t) {
  const std::string& text = t.textVariable >= 0 ? strVar(e, t.textVariable) : t.name;
  std::string reason;
  if (buildTextImage(e.images.textFont, t, text, s, reason)) return;
  warn(plat::cp932ToUtf8(s.tag) + ": " + reason);
  reportError(e, "エラー", "ロード失敗!");
}

}  // namespace

void loadImageTag(Engine& e, Surface& s, std::string_view tag) {
  if (!s.tag.empty() && s.tag == tag) {
    s.cell = 0;
    return;
  }
  resetSurface(s);
  const std::string tagText(tag);
  s.tag = tagText;
  s.transMode = e.images.defaultTransMode;
  ImageTag t;
  const ImageTagError parsed = parseImageTag(tag, t);
  if (parsed == ImageTagError::Malformed) reportError(e, "タグエラー", "タグの指定がおかしいです。");
  if (parsed == ImageTagError::TextWithoutColour) reportError(e, "エラー", "画像タグ:sの次は色指定#rrggbbです。");
  applyTagAttributes(t, s);
  s.lastCellTime = plat::nowMs();
  if (t.isLayer) {
    createSurface(s, 1, 1, 24);
    s.transMode = kTransLeftUp;
    return;
  }
  if (t.isText) {
    loadTextImage(e, s, t);
    s.tag = tagText;
    return;
  }
  if (e.save.fileLogOn) nameLogAdd(e.labels.fileLog, t.name);

  LoadAttempt a;
  findAndDecode(e, s, t.name, a);
  if (a.missing) handleMissing(e, s, t.name, a);
  if (t.hasMask) {
    if (s.cellCount > 1)
      reportError(e, "エラー", "画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。");
    if (s.hasImage) applyMaskFile(e, s, t);
  }
  // A failed decoder empties the surface, tag included; the tag stays set so
  // that the same tag is not retried.
  s.tag = tagText;
  if (!s.hasImage) {
    if (e.images.jpegMode || a.silent) return;
    if (!a.failure.empty()) warn(plat::cp932ToUtf8(t.name) + ": " + a.failure);
    reportError(e, "エラー", "ロード失敗!");
  }
  applyColourOptions(e, s, t);
}

void loadImageTagJpegFallback(Engine& e, Surface& s, std::string_view tag) {
  loadImageTag(e, s, tag);
  if (!e.images.jpegMode || s.hasImage) return;
  std::string retry(tag);
  const size_t dot = retry.rfind('.');
  if (dot != std::string::npos && asciiLower(std::string_view(retry).substr(dot + 1)) == "bmp")
    retry.replace(dot + 1, std::string::npos, "jpg");
  loadImageTag(e, s, retry);
  if (s.hasImage) return;
  if (e.policy.lenientAssets) {
    placeholderFor(s, retry);
    s.tag = retry;
    return;
  }
  reportErrorCp932(e, "ロードエラー(JPEGMODE)", retry);
}

// ---- commands

namespace {

void cmdJpegmode(Engine& e) { e.images.jpegMode = 1; }

// spi "ext|plug-in": the plug-in decodes files with that extension.
void cmdSpi(Engine& e) {
  std::string setting;
  readString(e, setting);
  if (e.images.pictureDecoders.size() >= kMaxPictureDecoders) reportError(e, "エラー", "SPI設定が多すぎます。");
  e.images.pictureDecoders.push_back(asciiLower(setting));
}

// createdummy "name": a white 640 × 480 BMP with its own name on it.
void cmdCreatedummy(Engine& e) {
  std::string name;
  readString(e, name);
  Surface picture;
  createSurface(picture, kDummyWidth, kDummyHeight, 24);
  fillSurface(picture, 0, 0, kDummyWidth, kDummyHeight, 0xFFFFFF);
  drawPlainText(picture, 0, kDummyTextY, kDummyFace, kDummyGlyph, kDummyGlyph, true, name);
  writeGamePicture(name, picture.bitmap);
}

const CommandDef kDefs[] = {
    {"jpegmode", cmdJpegmode},
    {"spi", cmdSpi},
    {"createdummy", cmdCreatedummy},
};

}  // namespace

const CommandGroup kImageCommands = makeCommandGroup(kDefs);
