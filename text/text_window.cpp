// The text window: showing, hiding, clearing and drawing it over the scene,
// the commands that configure it and its fonts, and its state dump.
#include "text/text_window.h"

#include <algorithm>
#include <cstring>

#include "app/dump_state.h"
#include "app/startup.h"
#include "engine/engine.h"
#include "engine/values.h"
#include "graphics/blit.h"
#include "graphics/effects.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "platform/platform.h"
#include "text/text_commands.h"
#include "text/text_output.h"

namespace {

const char kDefaultFaceCp932[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック

DirtyRect windowRect(const Engine& e, int32_t extra) {
  const TextWindow& w = e.text.window;
  return {w.left, w.top, w.right + extra, w.bottom + extra};
}

// Recomposes the window area (grown by `extra`) and presents it with `effect`.
void recomposeWindowArea(Engine& e, int32_t extra, const EffectSpec& effect) {
  DirtyRect r = windowRect(e, extra);
  addDirtyRect(e.screen, r.left, r.top, r.right, r.bottom);
  composeScene(e);
  presentScene(e, effect, &r);
}

EffectSpec instantEffect() {
  EffectSpec s;
  s.kind = 1;
  return s;
}

// Takes the window off the screen; `force` ignores `erasetextwindow 0`.
void takeWindowOff(Engine& e, bool force) {
  TextState& t = e.text;
  if (t.windowVisible != 1) return;
  if (!force && t.eraseMode == 0) return;
  e.scene.textWindowShown = 0;
  t.windowVisible = 0;
  recomposeWindowArea(e, 0, e.effects.windowEffect);
}

// The text-image font follows the sprite font, or the window's when none is set.
void syncTextImageFont(Engine& e) {
  const TextState& t = e.text;
  TextImageFont& f = e.images.textFont;
  const SpriteFont& s = t.spriteFont;
  bool sprite = s.glyphWidth != -1;
  f.face = sprite ? s.face : t.selectedFace;
  if (f.face.empty()) f.face = t.defaultFace;
  f.glyphWidth = sprite ? s.glyphWidth : t.window.glyphWidth;
  f.glyphHeight = sprite ? s.glyphHeight : t.window.glyphHeight;
  f.pitchX = sprite ? s.pitchX : t.window.pitchX;
  f.bold = sprite ? s.bold : t.window.bold;
  f.shadow = sprite ? s.shadow : t.window.shadow;
  f.shadowOffsetSet = t.shadowOffsetSet;
  f.shadowDx = t.shadowDx;
  f.shadowDy = t.shadowDy;
  f.defaultType = t.mojiType;
}

void readFace(Engine& e, std::string& face) {
  readString(e, face);
  if (face.size() > size_t(kMaxFaceBytes)) face.resize(size_t(kMaxFaceBytes));
}

// The common part of setwindow and setwindow3.
void setWindow(Engine& e) {
  TextState& t = e.text;
  TextWindow w = t.window;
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
  w.shadow = v[10];
  if (w.columns < 0 || w.rows < 0) reportError(e, "エラー", "setwindowの縦横文字数指定が間違っています。");
  w.pitchX = w.glyphWidth + spacingX;
  w.pitchY = w.glyphHeight + spacingY;
  std::string image;
  int32_t colour = -1;
  if (skipSpaces(e) == '#') {
    colour = readColorArgument(e);
  } else {
    readString(e, image);
    if (!image.empty() && image[0] == '#') {
      image.resize(std::max<size_t>(image.size(), 7), '\0');
      colour = readColor(e, image.c_str() + 1);
      image.clear();
    }
  }
  expectComma(e);
  w.left = evalExpression(e);
  expectComma(e);
  w.top = evalExpression(e);
  if (colour >= 0) {
    expectComma(e);
    w.right = evalExpression(e);
    expectComma(e);
    w.bottom = evalExpression(e);
  }
  takeWindowOff(e, true);
  clearTextPage(e);
  w.column = w.line = 0;
  w.windowColour = colour;
  w.windowImage = image;
  if (colour >= 0) {
    resetSurface(t.windowSurface);
  } else {
    loadImageTagJpegFallback(e, t.windowSurface, image);
    w.right = w.left + visibleCellWidth(t.windowSurface) - 1;
    w.bottom = w.top + t.windowSurface.bitmap.height - 1;
  }
  t.window = w;
  t.activeFace = t.selectedFace;
  syncTextImageFont(e);
  presentDisplay(e);
}

}  // namespace

bool windowOnScreen(const Engine& e, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
  const TextWindow& w = e.text.window;
  left = std::max(w.left, 0);
  top = std::max(w.top, 0);
  right = std::min(w.right, e.app.screenWidth - 1);
  bottom = std::min(w.bottom, e.app.screenHeight - 1);
  return left <= right && top <= bottom;
}

void presentTextWindow(Engine& e) { presentDisplay(e); }

void showTextWindow(Engine& e) {
  e.scene.textWindowShown = 1;
  DirtyRect r = windowRect(e, 2);
  addDirtyRect(e.screen, 0, 0, e.app.screenWidth - 1, e.app.screenHeight - 1);
  composeScene(e);
  presentScene(e, e.effects.windowEffect, &r);
  e.text.windowVisible = 1;
}

void hideTextWindow(Engine& e) { takeWindowOff(e, false); }

void clearTextPage(Engine& e) {
  TextState& t = e.text;
  t.window.column = t.window.line = 0;
  t.textButtons.clear();
  t.nextTextButton = t.textButtonBase;
  t.pageSkip = 0;
  t.pageLines.clear();
  Surface& layer = e.screen.textLayerSurface;
  if (layer.hasImage) std::fill(layer.bitmap.pixels.begin(), layer.bitmap.pixels.end(), uint8_t(0));
  std::fill(e.screen.textCoverage.begin(), e.screen.textCoverage.end(), uint8_t(0));
  t.activeFace = t.selectedFace;
  if (t.windowVisible) {
    recomposeWindowArea(e, 2, instantEffect());
    t.windowVisible = 1;
    e.scene.textWindowShown = 1;
  }
}

// The window's back over `clip`, then the shadow and text passes from the
// text layer and coverage map. Every blend goes through the 255-division
// that mulTable defines.
void drawTextWindow(Engine& e) {
  TextState& t = e.text;
  if (t.textMode == 0) return;
  Surface& scene = e.screen.sceneSurface;
  if (!isSurface24(scene)) return;
  int32_t l, tp, r, b;
  if (!windowOnScreen(e, l, tp, r, b)) return;
  const DirtyRect& d = e.screen.dirtyRect;
  if (!isDirtyRectEmpty(d)) {
    l = std::max(l, d.left);
    tp = std::max(tp, d.top);
    r = std::min(r, d.right);
    b = std::min(b, d.bottom);
    if (l > r || tp > b) return;
  }
  const TextWindow& w = t.window;
  if (w.windowColour == -1) {
    ClipRect clip{l, tp, r, b};
    if (t.windowSurface.hasImage) blitSprite(t.windowSurface, scene, &clip, w.left, w.top);
  } else if ((w.windowColour & 0xFFFFFF) != 0xFFFFFF) {
    const uint32_t tint[3] = {uint32_t(w.windowColour) & 0xFF, (uint32_t(w.windowColour) >> 8) & 0xFF,
                              (uint32_t(w.windowColour) >> 16) & 0xFF};
    for (int32_t y = tp; y <= b; ++y) {
      uint8_t* row = scene.bitmap.rowFromTop(y) + size_t(l) * 3;
      for (int32_t x = l; x <= r; ++x, row += 3)
        for (int c = 0; c < 3; ++c) row[c] = uint8_t(mul255(row[c], tint[c]));
    }
  }
  t.windowVisible = 1;
  if (t.textHidden) return;
  const Surface& layer = e.screen.textLayerSurface;
  const std::vector<uint8_t>& cov = e.screen.textCoverage;
  int32_t width = scene.bitmap.width, height = scene.bitmap.height;
  if (!isSurface24(layer) || cov.size() < size_t(width) * size_t(height)) return;
  bool offsetShadow = t.shadowOffsetSet && w.shadow;
  if (offsetShadow) {
    for (int32_t y = tp; y <= b; ++y) {
      int32_t sy = y + t.shadowDy;
      if (sy < 0 || sy >= height) continue;
      uint8_t* srow = scene.bitmap.rowFromTop(sy);
      for (int32_t x = l; x <= r; ++x) {
        uint8_t a = cov[size_t(y) * size_t(width) + size_t(x)];
        int32_t sx = x + t.shadowDx;
        if (a == 0 || sx < 0 || sx >= width) continue;
        for (int c = 0; c < 3; ++c) srow[sx * 3 + c] = uint8_t(mul255(srow[sx * 3 + c], 255u - a));
      }
    }
  }
  bool rightShadow = w.shadow && !t.shadowOffsetSet;
  for (int32_t y = tp; y <= b; ++y) {
    uint8_t* row = scene.bitmap.rowFromTop(y);
    const uint8_t* lrow = layer.bitmap.rowFromTop(y);
    const uint8_t* crow = cov.data() + size_t(y) * size_t(width);
    for (int32_t x = l; x <= r; ++x) {
      uint32_t a = crow[x];
      if (a == 0) continue;
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = uint8_t(std::min(255u, mul255(row[x * 3 + c], 255u - a) + lrow[x * 3 + c]));
      if (rightShadow && x + 1 <= r)
        for (int c = 0; c < 3; ++c) row[x * 3 + 3 + c] = uint8_t(mul255(row[x * 3 + 3 + c], 255u - a));
    }
  }
}

void startTextCycle(Engine& e) {
  e.text = TextState{};
  TextState& t = e.text;
  t.window.right = e.app.screenWidth;
  t.window.bottom = e.app.screenHeight;
  t.underline = e.app.screenHeight;
  t.defaultFace = t.selectedFace = t.activeFace = kDefaultFaceCp932;
  t.cursors[0].tag = ":l/3,160,2;cursor0.bmp";
  t.cursors[1].tag = ":l/3,160,2;cursor1.bmp";
  syncTextImageFont(e);
}

void resetTextState(Engine& e) {
  TextState& t = e.text;
  // The define block's window and cursors are the game's start values.
  if (!t.defineWindowTaken) {
    t.defineWindow = t.window;
    t.defineWindow.column = t.defineWindow.line = 0;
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
  t.textMode = 1;
  t.eraseMode = 1;
  t.eraseModeKeep = 0;
  t.textHidden = 0;
  t.windowVisible = 0;
  e.scene.textWindowShown = 0;
  t.textColour = 0xFFFFFF;
  t.inTextgosub = 0;
  t.pageSkip = 0;
  t.clickValueOn = 0;
  e.input.skipMode = e.input.autoMode = 0;
  clearTextPage(e);
  t.nextTextButton = -2000;
}

void appendTextJson(const Engine& e, std::string& json) {
  const TextState& t = e.text;
  std::string page;
  for (size_t i = 0; i < t.pageLines.size(); ++i) {
    if (i > 0) page += '\n';
    page += plat::cp932ToUtf8(t.pageLines[i]);
  }
  json += ",\n  \"text\": {\"page\": \"" + jsonEscape(page) + "\", \"column\": " + std::to_string(t.window.column) +
          ", \"line\": " + std::to_string(t.window.line) + ", \"windowVisible\": " + std::to_string(t.windowVisible) +
          ", \"speed\": " + std::to_string(t.window.speed) + ", \"skipMode\": " + std::to_string(e.input.skipMode) +
          ", \"autoMode\": " + std::to_string(e.input.autoMode) + ", \"vertical\": " + std::to_string(t.vertical) +
          ", \"textColour\": " + std::to_string(t.textColour) + ",\n    \"textButtons\": [";
  for (size_t i = 0; i < t.textButtons.size(); ++i) {
    const TextButton& b = t.textButtons[i];
    json += (i ? ", " : "") + std::string("{\"number\": ") + std::to_string(b.number) +
            ", \"x\": " + std::to_string(b.x) + ", \"y\": " + std::to_string(b.y) +
            ", \"right\": " + std::to_string(b.right) + ", \"text\": \"" + jsonEscape(plat::cp932ToUtf8(b.text)) + "\"}";
  }
  json += "]}";
}

// ---- commands

void cmdSetwindow(Engine& e) { setWindow(e); }
void cmdSetwindow3(Engine& e) { setWindow(e); }

// setwindow2 colour|image: a new look for the window, shown at once.
void cmdSetwindow2(Engine& e) {
  TextState& t = e.text;
  e.scene.textWindowShown = 0;
  t.windowVisible = 0;
  DirtyRect r = windowRect(e, 0);
  addDirtyRect(e.screen, r.left, r.top, r.right, r.bottom);
  composeScene(e);
  std::string image;
  if (skipSpaces(e) == '#') {
    t.window.windowColour = readColorArgument(e);
  } else {
    readString(e, image);
    if (!image.empty() && image[0] == '#') {
      image.resize(std::max<size_t>(image.size(), 7), '\0');
      t.window.windowColour = readColor(e, image.c_str() + 1);
      image.clear();
    }
  }
  t.window.windowImage = image;
  if (image.empty()) {
    resetSurface(t.windowSurface);
  } else {
    t.window.windowColour = -1;
    loadImageTagJpegFallback(e, t.windowSurface, image);
  }
  DirtyRect none{};
  std::swap(none, e.screen.dirtyRect);
  drawTextWindow(e);
  e.screen.dirtyRect = none;
  e.scene.textWindowShown = 1;
  t.windowVisible = 1;
  addDirtyRect(e.screen, r.left, r.top, r.right, r.bottom);
  presentScene(e, instantEffect(), &r);
  presentDisplay(e);
}

void cmdTextoff(Engine& e) { takeWindowOff(e, true); }

void cmdTexton(Engine& e) {
  e.scene.textWindowShown = 1;
  addDirtyRect(e.screen, 0, 0, e.app.screenWidth - 1, e.app.screenHeight - 1);
  composeScene(e);
  DirtyRect r = windowRect(e, 1);
  presentScene(e, e.effects.windowEffect, &r);
  e.text.windowVisible = 1;
}

void setTextHidden(Engine& e, int32_t hidden) {
  e.text.textHidden = hidden;
  recomposeWindowArea(e, 1, e.effects.windowEffect);
}
void cmdTexthide(Engine& e) { setTextHidden(e, 1); }
void cmdTextshow(Engine& e) { setTextHidden(e, 0); }

void cmdTextmode(Engine& e) {
  int32_t n = evalExpression(e);
  if (e.text.windowVisible) hideTextWindow(e);
  e.text.textMode = n;
}

void cmdErasetextwindow(Engine& e) {
  int32_t n = evalExpression(e);
  e.text.eraseMode = n == 2 ? 1 : n;
  e.text.eraseModeKeep = n == 2 ? 1 : 0;
}

void cmdWindowback(Engine& e) { e.scene.windowBack = 1; }
void cmdNoteraseman(Engine& e) { e.text.noEraseMan = 1; }
void cmdWindowchip(Engine& e) { e.text.windowChips.push_back(evalExpression(e)); }

void cmdTateyoko(Engine& e) {
  TextState& t = e.text;
  t.verticalRequested = evalExpression(e);
  if (t.window.column == 0 && t.window.line == 0) t.vertical = t.verticalRequested;
}

void cmdShadedistance(Engine& e) {
  TextState& t = e.text;
  t.shadowDx = evalExpression(e);
  expectComma(e);
  t.shadowDy = evalExpression(e);
  t.shadowOffsetSet = 1;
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
    s.shadow = w.shadow;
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

void cmdUnderline(Engine& e) { e.text.underline = evalExpression(e); }

void cmdMojitype(Engine& e) {
  e.text.mojiType = evalExpression(e);
  syncTextImageFont(e);
}
