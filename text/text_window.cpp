// The text window: showing, hiding and clearing it, the commands that
// configure it and its fonts, and its state dump. (Its pixels are drawn by
// the compositor: graphics/window_layer.cpp.)
#include "text/text_window.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/values.h"
#include "graphics/blit.h"
#include "graphics/effects.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/platform.h"
#include "text/click_wait.h"
#include "text/text_commands.h"
#include "text/text_output.h"

namespace {

const char kDefaultFaceCp932[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック

DirtyRect windowRect(const Engine& e, int32_t extra) {
  const WindowLayer& w = e.scene.window;
  return {w.left, w.top, w.right + extra, w.bottom + extra};
}

EffectSpec instantEffect() {
  EffectSpec s;
  s.kind = 1;
  return s;
}

// The text-image font follows the sprite font, or the window's when none is set.
void syncTextImageFont(Engine& e) {
  const TextState& t = e.text;
  TextImageFont& f = e.images.textFont;
  const SpriteFont& s = t.spriteFont;
  bool sprite = s.glyphWidth != -1;
  f.face = sprite ? s.face : t.selectedFace;
  if (f.face.empty()) f.face = t.defaultFace;
  const WindowLayer& layer = e.scene.window;
  f.glyphWidth = sprite ? s.glyphWidth : t.window.glyphWidth;
  f.glyphHeight = sprite ? s.glyphHeight : t.window.glyphHeight;
  f.pitchX = sprite ? s.pitchX : t.window.pitchX;
  f.bold = sprite ? s.bold : t.window.bold;
  f.shadow = sprite ? s.shadow : layer.shadow;
  f.shadowOffsetSet = layer.shadowOffsetSet;
  f.shadowDx = layer.shadowDx;
  f.shadowDy = layer.shadowDy;
  f.defaultType = t.mojiType;
}

void readFace(Engine& e, std::string& face) {
  readString(e, face);
  if (face.size() > size_t(kMaxFaceBytes)) face.resize(size_t(kMaxFaceBytes));
}

// The window's colour or picture argument: a #rrggbb literal, or a string
// holding a colour or an image tag. Returns the colour, or -1 with `image` set.
int32_t readWindowLook(Engine& e, std::string& image) {
  image.clear();
  if (skipSpaces(e) == '#') return readColorArgument(e);
  readString(e, image);
  if (image.empty() || image[0] != '#') return -1;
  image.resize(std::max<size_t>(image.size(), 7), '\0');
  int32_t colour = readColor(e, image.c_str() + 1);
  image.clear();
  return colour;
}

// Gives the layer a frame: rectangle, colour or picture (whose size then
// sets the rectangle's right and bottom), shadow.
void applyFrame(Engine& e, const WindowFrame& f) {
  WindowLayer& w = e.scene.window;
  w.left = f.left;
  w.top = f.top;
  w.right = f.right;
  w.bottom = f.bottom;
  w.shadow = f.shadow;
  w.windowColour = f.windowColour;
  w.windowImage = f.windowImage;
  if (f.windowColour >= 0) {
    resetSurface(w.windowSurface);
    return;
  }
  loadImageTagJpegFallback(e, w.windowSurface, f.windowImage);
  w.right = w.left + visibleCellWidth(w.windowSurface) - 1;
  w.bottom = w.top + w.windowSurface.bitmap.height - 1;
}

WindowFrame frameOf(const WindowLayer& w) {
  return {w.left, w.top, w.right, w.bottom, w.windowColour, w.windowImage, w.shadow};
}

// The common part of setwindow and setwindow3; setwindow also empties the
// backlog.
void setWindow(Engine& e, bool flush) {
  TextState& t = e.text;
  TextWindow w = t.window;
  WindowFrame f = frameOf(e.scene.window);
  // x, y, columns, rows, glyph width and height, spacing x and y, speed, bold,
  // shadow; each followed by a comma, the window's own arguments come after.
  int32_t v[11];
  for (int32_t& x : v) {
    x = evalExpression(e);
    expectComma(e);
  }
  w.textX = v[0];
  w.textY = v[1];
  w.columns = v[2];
  w.rows = v[3];
  w.glyphWidth = v[4];
  w.glyphHeight = v[5];
  int32_t spacingX = v[6], spacingY = v[7];
  w.speed = v[8];
  w.bold = v[9];
  f.shadow = v[10];
  if (w.columns < 0 || w.rows < 0) reportError(e, "エラー", "setwindowの縦横文字数指定が間違っています。");
  boundTextWindow(w);
  w.pitchX = w.glyphWidth + std::clamp(spacingX, -kMaxWindowGlyph, kMaxWindowGlyph);
  w.pitchY = w.glyphHeight + std::clamp(spacingY, -kMaxWindowGlyph, kMaxWindowGlyph);
  f.windowColour = readWindowLook(e, f.windowImage);
  expectComma(e);
  f.left = evalExpression(e);
  expectComma(e);
  f.top = evalExpression(e);
  if (f.windowColour >= 0) {
    expectComma(e);
    f.right = evalExpression(e);
    expectComma(e);
    f.bottom = evalExpression(e);
  }
  hideWindowLayer(e, WindowHide::Always);
  clearTextPage(e);
  if (flush) flushBacklog(e);
  w.column = w.line = w.half = 0;
  applyFrame(e, f);
  t.window = w;
  t.activeFace = t.selectedFace;
  syncTextImageFont(e);
  presentDisplay(e);
}

// Shows or hides the `windowchip` sprites, which come and go with the
// window; their rectangles join the pending area. Returns the area the
// change touched (empty when none changed).
DirtyRect setWindowChips(Engine& e, int32_t visible) {
  DirtyRect pending{};
  std::swap(pending, e.screen.dirtyRect);
  for (int32_t n : e.text.windowChips) {
    if (n < 0 || n >= kMaxSprites) continue;
    SpriteSlot& s = e.scene.sprites[size_t(n)];
    if (s.visible == visible) continue;
    s.visible = visible;
    if (!s.tag.empty()) addSpriteDirty(e, n);
  }
  DirtyRect chips = e.screen.dirtyRect;
  e.screen.dirtyRect = pending;
  if (!isDirtyRectEmpty(chips)) addDirtyRect(e.screen, chips.left, chips.top, chips.right, chips.bottom);
  return chips;
}

// Composes the pending area and presents `r` grown by `also` with the window
// effect: the window and its chips appear and go together, even chips that
// lie outside the window.
void presentWithChips(Engine& e, DirtyRect r, const DirtyRect& also) {
  if (!isDirtyRectEmpty(also)) {
    r = {std::min(r.left, also.left), std::min(r.top, also.top), std::max(r.right, also.right),
         std::max(r.bottom, also.bottom)};
  }
  addDirtyRect(e.screen, r.left, r.top, r.right, r.bottom);
  composeScene(e);
  presentScene(e, e.effects.windowEffect, &r);
}

}  // namespace

void boundTextWindow(TextWindow& w) {
  w.textX = std::clamp(w.textX, -kMaxWindowCorner, kMaxWindowCorner);
  w.textY = std::clamp(w.textY, -kMaxWindowCorner, kMaxWindowCorner);
  w.columns = std::clamp(w.columns, 0, kMaxWindowCells);
  w.rows = std::clamp(w.rows, 0, kMaxWindowCells);
  w.glyphWidth = std::clamp(w.glyphWidth, -kMaxWindowGlyph, kMaxWindowGlyph);
  w.glyphHeight = std::clamp(w.glyphHeight, -kMaxWindowGlyph, kMaxWindowGlyph);
  w.pitchX = std::clamp(w.pitchX, -2 * kMaxWindowGlyph, 2 * kMaxWindowGlyph);
  w.pitchY = std::clamp(w.pitchY, -2 * kMaxWindowGlyph, 2 * kMaxWindowGlyph);
}

void showTextWindow(Engine& e) {
  WindowLayer& w = e.scene.window;
  w.windowVisible = 1;
  DirtyRect r = windowRect(e, 2);
  addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1);
  composeScene(e);
  presentScene(e, e.effects.windowEffect, &r);
}

void hideTextWindow(Engine& e) { hideWindowLayer(e, WindowHide::ForScene); }

void clearTextPage(Engine& e) {
  TextState& t = e.text;
  endTranscriptPage(e);
  endLogPage(e);
  t.window.column = t.window.line = t.window.half = 0;
  t.textButtons.clear();
  t.nextTextButton = t.textButtonBase;
  t.pageSkip = 0;
  t.pageLines.clear();
  Surface& layer = e.screen.textLayerSurface;
  if (layer.hasImage) std::fill(layer.bitmap.pixels.begin(), layer.bitmap.pixels.end(), uint8_t(0));
  std::fill(e.screen.textCoverage.begin(), e.screen.textCoverage.end(), uint8_t(0));
  t.activeFace = t.selectedFace;
  if (e.scene.window.windowVisible) recomposeWindowArea(e, 2, instantEffect());
}

void startTextCycle(Engine& e) {
  // The host's settings outlive the cycle.
  std::FILE* transcript = e.text.transcript;
  e.text = TextState{};
  TextState& t = e.text;
  t.transcript = transcript;
  e.scene.window.right = e.screen.width;
  e.scene.window.bottom = e.screen.height;
  t.defaultFace = t.selectedFace = t.activeFace = kDefaultFaceCp932;
  t.cursors[0].tag = ":l/3,160,2;cursor0.bmp";
  t.cursors[1].tag = ":l/3,160,2;cursor1.bmp";
  setDefaultKinsoku(t.kinsoku);
  syncTextImageFont(e);
}

void resetTextState(Engine& e) {
  TextState& t = e.text;
  // The define block's window and cursors are the game's start values.
  if (!t.defineWindowTaken) {
    t.defineWindow = t.window;
    t.defineWindow.column = t.defineWindow.line = t.defineWindow.half = 0;
    t.defineFrame = frameOf(e.scene.window);
    for (int32_t i = 0; i < kCursorSlots; ++i) {
      t.defineCursors[i].tag = t.cursors[i].tag;
      t.defineCursors[i].x = t.cursors[i].x;
      t.defineCursors[i].y = t.cursors[i].y;
      t.defineCursors[i].relative = t.cursors[i].relative;
    }
    t.defineWindowTaken = true;
  }
  t.window = t.defineWindow;
  for (int32_t i = 0; i < kCursorSlots; ++i) {
    ClickCursor& c = t.cursors[i];
    if (c.tag != t.defineCursors[i].tag) {
      resetSurface(c.surface);
      c.loaded = false;
    }
    c.tag = t.defineCursors[i].tag;
    c.x = t.defineCursors[i].x;
    c.y = t.defineCursors[i].y;
    c.relative = t.defineCursors[i].relative;
  }
  WindowLayer& layer = e.scene.window;
  applyFrame(e, t.defineFrame);
  layer.textMode = 1;
  layer.eraseMode = 1;
  layer.eraseModeKeep = 0;
  layer.textHidden = 0;
  layer.windowVisible = 0;
  t.textColour = 0xFFFFFF;
  t.inTextgosub = 0;
  t.singleByteLine = t.singleByteGame;
  t.pageSkip = 0;
  e.traps.clickValueOn = 0;
  e.input.skipMode = e.input.autoMode = 0;
  clearTextPage(e);
  flushBacklog(e);
  t.kinsoku.kinsokuOff = 0;
  t.kinsoku.indent = 0;
  t.lookback.open = t.lookback.page = 0;
  layer.backlogShown = 0;
  t.nextTextButton = -2000;
}

void appendTextJson(const Engine& e, std::string& json) {
  const TextState& t = e.text;
  std::string page;
  for (size_t i = 0; i < t.pageLines.size(); ++i) {
    if (i > 0) page += '\n';
    page += plat::cp932ToUtf8(t.pageLines[i]);
  }
  json += ",\n  \"text\": {\"page\": \"" + plat::jsonEscape(page) + "\", \"column\": " + std::to_string(t.window.column) +
          ", \"line\": " + std::to_string(t.window.line) + ", \"windowVisible\": " + std::to_string(e.scene.window.windowVisible) +
          ", \"speed\": " + std::to_string(t.window.speed) + ", \"skipMode\": " + std::to_string(e.input.skipMode) +
          ", \"autoMode\": " + std::to_string(e.input.autoMode) + ", \"vertical\": " + std::to_string(t.vertical) +
          ", \"textColour\": " + std::to_string(t.textColour) + ", \"singleByte\": " + std::to_string(t.singleByteGame) +
          ",\n    \"textButtons\": [";
  for (size_t i = 0; i < t.textButtons.size(); ++i) {
    const TextButton& b = t.textButtons[i];
    json += (i ? ", " : "") + std::string("{\"number\": ") + std::to_string(b.number) +
            ", \"x\": " + std::to_string(b.x) + ", \"y\": " + std::to_string(b.y) +
            ", \"right\": " + std::to_string(b.right) + ", \"text\": \"" + plat::jsonEscape(plat::cp932ToUtf8(b.text)) + "\"}";
  }
  json += "]}";
}

// ---- commands

void cmdSetwindow(Engine& e) { setWindow(e, true); }
void cmdSetwindow3(Engine& e) { setWindow(e, false); }

// setwindow2 colour|image: a new look for the window, shown at once.
void cmdSetwindow2(Engine& e) {
  WindowLayer& w = e.scene.window;
  w.windowVisible = 0;
  DirtyRect r = windowRect(e, 0);
  addDirtyRect(e.screen, r.left, r.top, r.right, r.bottom);
  composeScene(e);
  int32_t colour = readWindowLook(e, w.windowImage);
  if (w.windowImage.empty()) {
    if (colour >= 0) w.windowColour = colour;
    resetSurface(w.windowSurface);
  } else {
    w.windowColour = -1;
    loadImageTagJpegFallback(e, w.windowSurface, w.windowImage);
  }
  // The whole window is drawn over the scene as it now is, then shown.
  DirtyRect none{};
  std::swap(none, e.screen.dirtyRect);
  drawWindowLayer(e);
  e.screen.dirtyRect = none;
  w.windowVisible = 1;
  addDirtyRect(e.screen, r.left, r.top, r.right, r.bottom);
  presentScene(e, instantEffect(), &r);
  presentDisplay(e);
}

// textoff: the window and its chips go, whatever `erasetextwindow` says.
// Chips hidden while the window was already off are shown gone at once too.
void cmdTextoff(Engine& e) {
  DirtyRect chips = setWindowChips(e, 0);
  WindowLayer& w = e.scene.window;
  if (!w.windowVisible) {
    if (!isDirtyRectEmpty(chips)) presentWithChips(e, chips, chips);
    return;
  }
  w.windowVisible = 0;
  presentWithChips(e, windowRect(e, 0), chips);
}

// texton: the window and its chips come back over a recomposed screen.
void cmdTexton(Engine& e) {
  DirtyRect chips = setWindowChips(e, 1);
  e.scene.window.windowVisible = 1;
  addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1);
  presentWithChips(e, windowRect(e, 1), chips);
}

void setTextHidden(Engine& e, int32_t hidden) {
  e.scene.window.textHidden = hidden;
  recomposeWindowArea(e, 1, e.effects.windowEffect);
}
void cmdTexthide(Engine& e) { setTextHidden(e, 1); }
void cmdTextshow(Engine& e) { setTextHidden(e, 0); }

void cmdTextmode(Engine& e) {
  int32_t n = evalExpression(e);
  if (e.scene.window.windowVisible) hideTextWindow(e);
  e.scene.window.textMode = n;
}

void cmdErasetextwindow(Engine& e) {
  int32_t n = evalExpression(e);
  e.scene.window.eraseMode = n == 2 ? 1 : n;
  e.scene.window.eraseModeKeep = n == 2 ? 1 : 0;
}

void cmdWindowback(Engine& e) { e.scene.windowBack = 1; }
void cmdNoteraseman(Engine& e) { e.scene.notEraseMan = 1; }
void cmdWindowchip(Engine& e) { e.text.windowChips.push_back(evalExpression(e)); }

void cmdTateyoko(Engine& e) {
  TextState& t = e.text;
  t.verticalRequested = evalExpression(e);
  if (!lineStarted(t.window) && t.window.line == 0) t.vertical = t.verticalRequested;
}

void cmdShadedistance(Engine& e) {
  WindowLayer& w = e.scene.window;
  w.shadowDx = evalExpression(e);
  expectComma(e);
  w.shadowDy = evalExpression(e);
  w.shadowOffsetSet = 1;
  syncTextImageFont(e);
}

void cmdFont(Engine& e) {
  readFace(e, e.text.selectedFace);
  syncTextImageFont(e);
}

void cmdDefaultfont(Engine& e) { readFace(e, e.text.defaultFace); }

// spfont clear | face | face, w, h, spacing x, spacing y, bold, shadow
void cmdSpfont(Engine& e) {
  TextState& t = e.text;
  SpriteFont& s = t.spriteFont;
  if (skipSpaces(e) == 'c') {
    std::string word;
    readToken(e, word);
    if (word != "clear") reportError(e, "エラー", "spfontの引数は、文字列もしくはclearです。");
    s.glyphWidth = -1;
    syncTextImageFont(e);
    return;
  }
  readFace(e, s.face);
  if (skipSpaces(e) != ',') {
    const TextWindow& w = t.window;
    s.glyphWidth = w.glyphWidth;
    s.glyphHeight = w.glyphHeight;
    s.pitchX = w.pitchX;
    s.pitchY = w.pitchY;
    s.bold = w.bold;
    s.shadow = e.scene.window.shadow;
  } else {
    int32_t v[6];
    for (int32_t& x : v) {
      expectComma(e);
      x = evalExpression(e);
    }
    s.glyphWidth = v[0];
    s.glyphHeight = v[1];
    s.pitchX = v[0] + v[2];
    s.pitchY = v[1] + v[3];
    s.bold = v[4];
    s.shadow = v[5];
  }
  syncTextImageFont(e);
}

void cmdUnderline(Engine& e) { e.scene.underline = evalExpression(e); }

void cmdMojitype(Engine& e) {
  e.text.mojiType = evalExpression(e);
  syncTextImageFont(e);
}
