// Image loading: image tags (drawing options, transparency mode, cells, file
// name or text), the search for the file (loose, archives, temporary
// extraction), the decoders (BMP, JPEG, PNG, SPB), mask files, text images,
// and the commands jpegmode, spi and createdummy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/surface.h"

struct Engine;

constexpr size_t kMaxPictureDecoders = 50;     // `spi` entries
constexpr int32_t kMaxTextImageColours = 11;   // cells of one text image
constexpr int32_t kMaxTextImageGlyph = 1024;   // largest character size of a text image, pixels
constexpr int32_t kMaxTagCells = 4096;         // cells one tag may ask for
constexpr int64_t kMaxDecodedPixels = 1 << 25; // larger pictures are refused (32 Mpixel)
constexpr uint32_t kNeverAdvances = 0xFFFFFF;  // `cellInterval` of pictures that do not animate

// Text-image drawing types (`mojitype`).
constexpr int32_t kTextSmooth = 0;    // anti-aliased
constexpr int32_t kTextPlain = 1;     // plain pixels in the colour
constexpr int32_t kTextOutlined = 2;  // black outline, colour inside

// The font text images are drawn with: the sprite font (`spfont`) when one is
// set, else the text window's font. The text subsystem keeps this current;
// until it does, the text window's start-up values apply.
struct TextImageFont {
  std::string face = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック (CP932)
  int32_t glyphWidth = 26;    // full-width character width, pixels
  int32_t glyphHeight = 26;   // pixels
  int32_t pitchX = 26;        // horizontal advance per full-width character
  int32_t bold = 1;
  int32_t shadow = 1;
  int32_t shadowOffsetSet = 0;  // `shadedistance` given
  int32_t shadowDx = 0, shadowDy = 0;
  int32_t defaultType = kTextSmooth;  // `mojitype`
};

// Engine state of image loading.
struct ImageState {
  int32_t defaultTransMode = kTransLeftUp;    // mode of a tag without a mode letter (`transmode`)
  std::vector<std::string> pictureDecoders;   // `spi`: "ext|plug-in", lower-cased
  int32_t jpegMode = 0;       // `jpegmode`: retry a failed bmp as jpg; silences missing files
  int32_t noLoadError = 0;    // `noloaderror`: silences missing files
  int32_t dummyOnMissing = 0; // a missing file gives a 2 × 2 black picture (default cursors)
  TextImageFont textFont;     // font of text images
  Surface buttonImage;        // `btndef`'s picture: active looks of image buttons, and `blt`'s source
  std::string buttonImageName;  // its image tag (CP932); empty when none
};

// ---- image tags

enum class ImageTagError {
  None,
  Malformed,        // "タグの指定がおかしいです。"
  TextWithoutColour // "画像タグ:sの次は色指定#rrggbbです。"
};

// A parsed image tag. Fields the tag does not set keep these values.
struct ImageTag {
  bool hasBrightness = false;
  int32_t brightness = 255;          // "b" N
  bool hasRgb = false;
  int32_t rgb[3] = {255, 255, 255};  // "rgb" R,G,B
  bool hasMode = false;              // a known mode letter was given
  int32_t transMode = kTransCopy;    // from the mode letter
  int32_t keyRed = 0, keyGreen = 0, keyBlue = 0;  // ":#rrggbb"
  int32_t keyIndex = 0;              // ":!n"
  bool hasMask = false;              // ":m" mask-file mode
  std::string maskName;              // the mask file's tag
  bool hasCells = false;
  int32_t cellCount = 1;
  int32_t cellInterval = 0;          // ms; -1 with per-cell times
  std::vector<int32_t> cellIntervals;
  int32_t loopMode = 0;
  bool isLayer = false;              // "*name": a layer plug-in's picture
  bool isText = false;               // ":s" text image
  bool hasTextSize = false;          // "/W,H,P" given
  int32_t textWidth = 0, textHeight = 0, textSpacing = 0;
  int32_t textType = -1;             // T, -1 = the `mojitype` default
  std::vector<uint32_t> colours;     // text image colours, 0xRRGGBB
  int32_t textVariable = -1;         // "$N": the text is string variable N
  std::string name;                  // file name, or the text of a text image
};

// Parses a tag (no engine state involved). On an error the fields read so
// far are kept and the error says which message the loader reports.
ImageTagError parseImageTag(std::string_view tag, ImageTag& out);

// ---- loading

// Loads `tag` into `s`: the same tag as held only rewinds to cell 0;
// otherwise the surface is reset, the tag parsed and the picture found,
// decoded and finished (mask, brightness, rgb). Errors the script must see
// go through reportError; the silent cases leave the surface empty. The
// surface keeps the tag even when nothing loaded.
void loadImageTag(Engine& e, Surface& s, std::string_view tag);
// loadImageTag; under `jpegmode` a surface still empty is loaded again with
// the extension "bmp" rewritten to "jpg", and a second failure is reported.
// Every command loads through this.
void loadImageTagJpegFallback(Engine& e, Surface& s, std::string_view tag);

// ---- decoders: each returns false with a reason and leaves `s` empty

// JPEG through libjpeg-turbo into a 24-bit picture of the file's pixel size.
// Grey and CMYK files become colour pictures; a file cut short still gives a
// picture (the missing part grey), as long as its header is whole.
bool decodeJpeg(const uint8_t* data, size_t size, Surface& s, std::string& reason);
// PNG through libpng into a 24-bit picture. A picture with transparency is
// laid out as an alpha image of `cellCount` cells (each cell's colour, then
// its mask: 0 opaque, 255 transparent) and `hasAlpha` is set.
bool decodePng(const uint8_t* data, size_t size, int32_t cellCount, Surface& s, bool& hasAlpha, std::string& reason);

// ---- text images (graphics/text_image.cpp)

// Draws a text image into `s` from a parsed ":s" tag and the text to show:
// one alpha cell per colour, premultiplied. False with a reason when the
// picture would exceed the size limits.
bool buildTextImage(const TextImageFont& font, const ImageTag& tag, std::string_view cp932Text, Surface& s,
                    std::string& reason);
// Draws `cp932Text` in black over the 24-bit picture `s`, the cell top-left
// at (x, y), anti-aliased (createdummy and similar plain captions).
void drawPlainText(Surface& s, int32_t x, int32_t y, std::string_view cp932Face, int32_t width, int32_t height,
                   bool bold, std::string_view cp932Text);

// ---- placeholders

// The visible stand-in for a missing picture under --lenient-assets: a small
// magenta-and-black checker.
void makePlaceholder(Surface& s);

// The image-loading commands.
struct CommandGroup;
extern const CommandGroup kImageCommands;
