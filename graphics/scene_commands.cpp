// The scene commands: background, standing characters, sprites and the
// settings of the composition order. (Text sprites are typeset by the text
// subsystem: text/text_sprite.cpp.)
#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/values.h"
#include "graphics/effects.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kMaxBackgroundSide = 8192;  // largest `bgalia` background, pixels
constexpr int32_t kClearedSpritePos = -1000;  // where `csp -1` leaves every sprite


// The dirty rectangle is inclusive, so the far corner is width-1, height-1; addDirtyRect limits it
// to the screen.
void dirtyWholeScreen(Engine& e) { addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1); }

// Coordinates are kept inside ±kMaxCoordinate, so later sums such as x + width, done in 64 bits
// here, cannot overflow int32.
int32_t clampCoordinate(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kMaxCoordinate, kMaxCoordinate)); }
int32_t clampAlpha(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, 255)); }

// A character position given as a letter (or a string holding one): 0 left,
// 1 centre, 2 right, 3 all ('a'), -1 anything else.
int32_t readPositionLetter(Engine& e) {
  const char c = skipSpaces(e);
  std::string word;
  if (isStringStart(c)) {
    readString(e, word);
  } else {
    const char* text = e.script.bytes();
    while (std::isalnum(static_cast<unsigned char>(text[e.loop.scriptPos])) || text[e.loop.scriptPos] == '_')
      word += text[e.loop.scriptPos++];
    skipSpaces(e);
  }
  switch (word.empty() ? 0 : std::tolower(static_cast<unsigned char>(word[0]))) {
    case 'l': return kLeft;
    case 'c': return kCentre;
    case 'r': return kRight;
    case 'a': return kCharacterCount;
    default: return -1;
  }
}

// A numeric variable to store into; anything else is `message`.
int32_t& readOutputVariable(Engine& e, const char* message) {
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", message);
  ++e.loop.scriptPos;
  return e.vars.numVars[readVariableNumber(e)];
}

// Tells whether an optional argument follows; the comma is consumed only when it is there.
bool followsComma(Engine& e) {
  if (skipSpaces(e) != ',') return false;
  expectComma(e);
  return true;
}

// Keeps at most kMaxSceneTag bytes; the picture itself is still loaded from the full tag by the
// callers.
std::string sceneTag(const std::string& tag) { return tag.substr(0, size_t(kMaxSceneTag)); }

// The +1 on the right and bottom makes the inclusive rectangle reach one pixel past the picture's
// edge. A character with an empty tag covers nothing.
void addCharacterDirty(Engine& e, const Character& c) {
  if (c.tag.empty()) return;
  addDirtyRect(e.screen, c.x, c.y, clampCoordinate(int64_t(c.x) + visibleCellWidth(c.surface) + 1),
               clampCoordinate(int64_t(c.y) + c.surface.bitmap.height + 1));
}

// The dirty rectangle must be taken before the tag is cleared, because addCharacterDirty ignores
// characters without a tag.
void removeCharacter(Engine& e, Character& c) {
  addCharacterDirty(e, c);
  c.tag.clear();
  resetSurface(c.surface);
}

// Hidden and free slots are not on screen, so there is nothing to redraw for them.
void addVisibleSpriteDirty(Engine& e, int32_t n) {
  const SpriteSlot& s = e.scene.sprites[size_t(n)];
  if (s.visible && !s.tag.empty()) addSpriteDirty(e, n);
}

// ---- background

bool isHexColourText(const std::string& s) {
  if (s.size() != 7 || s[0] != '#') return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// True (and steps over it) when the script holds the bare word `word` here.
bool takeWord(Engine& e, const char* word) {
  const char* p = e.script.bytes() + e.loop.scriptPos;
  const size_t n = std::strlen(word);
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(p[i])) != word[i]) return false;
  if (std::isalnum(static_cast<unsigned char>(p[n])) || p[n] == '_') return false;
  e.loop.scriptPos += int32_t(n);
  skipSpaces(e);
  return true;
}

// Rebuilds bgSurface: a solid colour (0xRRGGBB) or a picture centred on
// black, at screen size or at the `bgalia` size.
void buildBackground(Engine& e, bool isColour, uint32_t colour, const std::string& tag) {
  const BgAlias& a = e.scene.bgAlias;
  const int32_t w = a.x == -1 ? e.screen.width : std::clamp(a.width, 1, kMaxBackgroundSide);
  const int32_t h = a.x == -1 ? e.screen.height : std::clamp(a.height, 1, kMaxBackgroundSide);
  Surface& bg = e.screen.bgSurface;
  if (isColour) {
    resetSurface(bg);
    createSurface(bg, w, h, 24);
    // The colour is turned into the 0x00BBGGRR order fillSurface takes: 0x112233 becomes 0x332211.
    const uint32_t bgr = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    fillSurface(bg, 0, 0, w, h, bgr);
    return;
  }
  Surface picture;
  loadImageTagJpegFallback(e, picture, tag);
  resetSurface(bg);
  const Bitmap& p = picture.bitmap;
  // A 24-bit picture of exactly the target size is moved in whole instead of being copied.
  if (picture.hasImage && isSurface24(picture) && p.width == w && p.height == h) {
    bg.bitmap = std::move(picture.bitmap);
    bg.hasImage = true;
    return;
  }
  createSurface(bg, w, h, 24);
  // Any other picture is centred on the black surface: a 320x240 picture on a 640x480 background
  // lands at (160, 120).
  if (picture.hasImage) copyBlock(bg, (w - p.width) / 2, (h - p.height) / 2, p.width, p.height, picture, 0, 0);
}

}  // namespace

void loadBackgroundTag(Engine& e, const std::string& tag) {
  // "black" is a colour with value 0, because the conditional below leaves colour at 0 for it.
  bool isColour = tag == "black" || tag == "white" || isHexColourText(tag);
  uint32_t colour = tag == "white" ? 0xFFFFFF : isHexColourText(tag) ? uint32_t(std::stoul(tag.substr(1), nullptr, 16)) : 0;
  buildBackground(e, isColour, colour, tag);
  e.scene.bgTag = tag;
}

namespace {

void cmdBg(Engine& e) {
  bool isColour = false;
  uint32_t colour = 0;
  std::string arg;
  if (skipSpaces(e) == '#') {
    colour = uint32_t(readColorArgument(e));
    isColour = true;
    char text[8];
    // The colour is kept as "#rrggbb" text, so bgTag can be handed back to loadBackgroundTag,
    // which accepts that form.
    std::snprintf(text, sizeof text, "#%06x", colour & 0xFFFFFF);
    arg = text;
  } else if (takeWord(e, "black")) {
    arg = "black";
    isColour = true;
  } else if (takeWord(e, "white")) {
    arg = "white";
    isColour = true;
    colour = 0xFFFFFF;
  } else {
    readString(e, arg);
    if (isHexColourText(arg)) {
      isColour = true;
      colour = uint32_t(std::stoul(arg.substr(1), nullptr, 16));
    }
  }
  expectComma(e);
  hideWindowLayer(e, WindowHide::ForScene);
  buildBackground(e, isColour, colour, arg);
  e.scene.bgTag = arg;
  // `bg` removes every standing character. No per-character dirty rectangle is needed, because the
  // whole screen is dirtied next.
  for (Character& c : e.scene.characters) {
    c.tag.clear();
    resetSurface(c.surface);
  }
  dirtyWholeScreen(e);
  readEffectAndPresent(e);
}

// ---- characters

void placeCharacter(Engine& e, int32_t position) {
  // The character is centred on its position's x and stands on the underline. On a 640x480 screen
  // with default positions, a 200x300 centre picture gets x = 320 - 100 = 220 and y = 480 - 300 =
  // 180. visibleCellWidth halves alpha-mode pictures, whose mask is not drawn.
  Character& c = e.scene.characters[position];
  const int32_t underline = e.scene.underline == -1 ? e.screen.height : e.scene.underline;
  c.x = clampCoordinate(int64_t(humanPosition(e, position)) - visibleCellWidth(c.surface) / 2);
  c.y = clampCoordinate(int64_t(underline) - c.surface.bitmap.height);
}

void cmdLd(Engine& e) {
  const int32_t position = readPositionLetter(e);
  expectComma(e);
  std::string tag;
  readString(e, tag);
  expectComma(e);
  hideWindowLayer(e, WindowHide::ForCharacters);
  if (position >= 0 && position < kCharacterCount) {
    Character& c = e.scene.characters[position];
    // Both the old and the new rectangle are dirtied, so the area the previous picture covered is
    // redrawn too.
    addCharacterDirty(e, c);
    c.tag = sceneTag(tag);
    loadImageTagJpegFallback(e, c.surface, tag);
    placeCharacter(e, position);
    addCharacterDirty(e, c);
  }
  readEffectAndPresent(e);
}

void cmdCl(Engine& e) {
  const int32_t position = readPositionLetter(e);
  expectComma(e);
  hideWindowLayer(e, WindowHide::ForCharacters);
  // 'a' clears all three characters; an unknown letter (-1) clears none, but the effect argument
  // is still read.
  if (position == kCharacterCount) {
    for (Character& c : e.scene.characters) removeCharacter(e, c);
  } else if (position >= 0) {
    removeCharacter(e, e.scene.characters[position]);
  }
  readEffectAndPresent(e);
}

void cmdTal(Engine& e) {
  const int32_t position = readPositionLetter(e);
  expectComma(e);
  const int32_t alpha = readNumber(e);
  expectComma(e);
  hideWindowLayer(e, WindowHide::ForCharacters);
  if (position >= 0 && position < kCharacterCount) {
    Character& c = e.scene.characters[position];
    // The opacity is clamped to 0..255.
    c.surface.alpha = clampAlpha(alpha);
    addCharacterDirty(e, c);
  }
  readEffectAndPresent(e);
}

// ---- sprites

void loadSprite(Engine& e, bool visible) {
  const int32_t n = readSpriteNumber(e);
  expectComma(e);
  std::string tag;
  readString(e, tag);
  expectComma(e);
  const int32_t x = readNumber(e);
  expectComma(e);
  const int32_t y = readNumber(e);
  const bool hasAlpha = followsComma(e);
  // -1 marks a missing alpha argument; then the opacity the load gave the surface stays.
  const int32_t alpha = hasAlpha ? readNumber(e) : -1;
  hideWindowLayer(e, WindowHide::ForScene);
  SpriteSlot& s = e.scene.sprites[size_t(n)];
  // The old rectangle is dirtied before the slot changes and the new one after. For `lsph` the
  // second call adds nothing, since the sprite is hidden.
  addVisibleSpriteDirty(e, n);
  s.tag = sceneTag(tag);
  loadImageTagJpegFallback(e, s.surface, tag);
  s.x = clampCoordinate(x);
  s.y = clampCoordinate(y);
  s.visible = visible ? 1 : 0;
  if (hasAlpha) s.surface.alpha = clampAlpha(alpha);
  addVisibleSpriteDirty(e, n);
}

void cmdLsp(Engine& e) { loadSprite(e, true); }
void cmdLsph(Engine& e) { loadSprite(e, false); }

void clearSprite(Engine& e, int32_t n) {
  SpriteSlot& s = e.scene.sprites[size_t(n)];
  addVisibleSpriteDirty(e, n);
  s.tag.clear();
  resetSurface(s.surface);
}

void cmdCsp(Engine& e) {
  // -1 (with allowAll) clears every slot. Clearing one slot keeps its position, while clearing all
  // moves each slot to kClearedSpritePos.
  const int32_t n = readSpriteNumber(e, true);
  hideWindowLayer(e, WindowHide::ForScene);
  if (n >= 0) {
    clearSprite(e, n);
    return;
  }
  for (int32_t i = 0; i < kMaxSprites; ++i) {
    clearSprite(e, i);
    e.scene.sprites[size_t(i)].x = e.scene.sprites[size_t(i)].y = kClearedSpritePos;
  }
}

void cmdVsp(Engine& e) {
  const int32_t n = readSpriteNumber(e);
  expectComma(e);
  const int32_t visible = readNumber(e) != 0 ? 1 : 0;
  hideWindowLayer(e, WindowHide::ForScene);
  SpriteSlot& s = e.scene.sprites[size_t(n)];
  // An unchanged flag dirties nothing. addSpriteDirty is called directly, because the rectangle
  // needs redrawing whether the sprite just appeared or just vanished.
  if (s.visible == visible) return;
  s.visible = visible;
  if (!s.tag.empty()) addSpriteDirty(e, n);
}

void cmdCell(Engine& e) {
  const int32_t n = readSpriteNumber(e);
  expectComma(e);
  const int32_t cell = readNumber(e);
  SpriteSlot& s = e.scene.sprites[size_t(n)];
  // A negative cell would address columns left of the picture.
  s.surface.cell = std::max(cell, 0);
  // Restarting the cell timer makes automatic animation wait a full interval from this cell.
  s.surface.lastCellTime = plat::nowMs();
  addVisibleSpriteDirty(e, n);
}

// msp (relative) and amsp (absolute).
void moveSprite(Engine& e, bool relative) {
  const int32_t n = readSpriteNumber(e);
  expectComma(e);
  const int32_t x = readNumber(e);
  expectComma(e);
  const int32_t y = readNumber(e);
  const bool hasAlpha = followsComma(e);
  const int32_t alpha = hasAlpha ? readNumber(e) : 0;
  SpriteSlot& s = e.scene.sprites[size_t(n)];
  if (s.tag.empty()) reportErrorf(e, "エラー", "定義されていないスプライト%dを使おうとしました。", n);
  hideWindowLayer(e, WindowHide::ForScene);
  addVisibleSpriteDirty(e, n);
  // Relative moves are summed in 64 bits, then clamped.
  s.x = clampCoordinate(relative ? int64_t(s.x) + x : x);
  s.y = clampCoordinate(relative ? int64_t(s.y) + y : y);
  if (hasAlpha) {
    // A surface with no extra opacity counts as 255, so a relative change of -55 gives 200. The
    // result is clamped to 0..255.
    const int32_t old = s.surface.alpha == -1 ? 255 : s.surface.alpha;
    s.surface.alpha = clampAlpha(relative ? int64_t(old) + alpha : alpha);
  }
  addVisibleSpriteDirty(e, n);
}

void cmdMsp(Engine& e) { moveSprite(e, true); }
void cmdAmsp(Engine& e) { moveSprite(e, false); }

void cmdAllsphide(Engine& e) {
  // Every sprite may change, so the whole screen is redrawn.
  e.scene.allSpritesHidden = 1;
  dirtyWholeScreen(e);
}

void cmdAllspresume(Engine& e) {
  e.scene.allSpritesHidden = 0;
  dirtyWholeScreen(e);
}

void cmdSpreload(Engine& e) {
  const int32_t n = readSpriteNumber(e, true);
  // n = -1 reloads the text window's image, which the text window owns.
  if (n < 0) return;
  SpriteSlot& s = e.scene.sprites[size_t(n)];
  // A text sprite has no tag to load from.
  if (s.tag.empty() || s.tag == kTextSpriteTag) return;
  addVisibleSpriteDirty(e, n);
  // Emptying the surface's tag makes the load fetch the picture again instead of keeping the one
  // already held.
  s.surface.tag.clear();
  loadImageTagJpegFallback(e, s.surface, s.tag);
  addVisibleSpriteDirty(e, n);
}

// ---- scene settings

void cmdHumanz(Engine& e) {
  const int32_t z = readNumber(e);
  // The split point must be a sprite number, 0..kMaxSprites-1.
  if (z < 0 || z >= kMaxSprites) reportError(e, "エラー", "humanz指定が範囲外です。");
  e.scene.humanZ = z;
}

void cmdHumanpos(Engine& e) {
  for (int32_t i = 0; i < kCharacterCount; ++i) {
    if (i) expectComma(e);
    // The three centres are read in left, centre, right order. Characters already placed keep
    // their x until they are loaded again.
    e.scene.humanPos[i] = clampCoordinate(readNumber(e));
  }
  e.scene.humanPosSet = true;
}

void cmdHumanorder(Engine& e) {
  // The order string is stored as written, and the whole screen is redrawn with the effect.
  readString(e, e.scene.humanOrder);
  expectComma(e);
  dirtyWholeScreen(e);
  readEffectAndPresent(e);
}

void cmdBgalia(Engine& e) {
  BgAlias& a = e.scene.bgAlias;
  a.x = clampCoordinate(readNumber(e));
  expectComma(e);
  a.y = clampCoordinate(readNumber(e));
  expectComma(e);
  // Width and height are clamped to 0..kMaxBackgroundSide. The new size is used by the next
  // background build.
  a.width = std::clamp(readNumber(e), 0, kMaxBackgroundSide);
  expectComma(e);
  a.height = std::clamp(readNumber(e), 0, kMaxBackgroundSide);
}

void cmdPrint(Engine& e) { readEffectAndPresent(e); }

void cmdRepaint(Engine& e) {
  dirtyWholeScreen(e);
  EffectSpec instant;
  // An instant effect presents at once, whereas kind 0 would leave the dirty rectangle pending.
  instant.kind = kEffectInstant;
  composeAndPresent(e, instant);
}

// ---- queries

void cmdGetspsize(Engine& e) {
  const int32_t n = readSpriteNumber(e);
  expectComma(e);
  int32_t& w = readOutputVariable(e, "getspsizeの第ニ引数は数字変数です。");
  expectComma(e);
  int32_t& h = readOutputVariable(e, "getspsizeの第三引数は数字変数です。");
  const Surface& s = e.scene.sprites[size_t(n)].surface;
  // Width is the drawn width of one cell, not the bitmap width. The optional fourth argument
  // receives the cell count.
  w = visibleCellWidth(s);
  h = s.bitmap.height;
  if (followsComma(e)) readOutputVariable(e, "getspsizeの第四引数は数字変数です。") = s.cellCount;
}

void cmdGetspmode(Engine& e) {
  // The output variable comes first here and the sprite number second.
  int32_t& v = readOutputVariable(e, "getspmodeの第一引数は数字変数です。");
  expectComma(e);
  v = e.scene.sprites[size_t(readSpriteNumber(e))].visible;
}

void cmdGetwindowsize(Engine& e) {
  int32_t& w = readOutputVariable(e, "getwindowsizeの引数は数字変数です。");
  expectComma(e);
  int32_t& h = readOutputVariable(e, "getwindowsizeの引数は数字変数です。");
  w = e.screen.width;
  h = e.screen.height;
}

// Script command names and their handlers for makeCommandGroup.
const CommandDef defs[] = {
    {"bg", cmdBg},
    {"ld", cmdLd},
    {"cl", cmdCl},
    {"tal", cmdTal},
    {"lsp", cmdLsp},
    {"lsph", cmdLsph},
    {"csp", cmdCsp},
    {"vsp", cmdVsp},
    {"cell", cmdCell},
    {"msp", cmdMsp},
    {"amsp", cmdAmsp},
    {"allsphide", cmdAllsphide},
    {"allspresume", cmdAllspresume},
    {"spreload", cmdSpreload},
    {"humanz", cmdHumanz},
    {"humanpos", cmdHumanpos},
    {"humanorder", cmdHumanorder},
    {"bgalia", cmdBgalia},
    {"print", cmdPrint},
    {"repaint", cmdRepaint},
    {"getspsize", cmdGetspsize},
    {"getspmode", cmdGetspmode},
    {"getwindowsize", cmdGetwindowsize},
};

}  // namespace

const CommandGroup kSceneCommands = makeCommandGroup(defs);
