// Scene composition: the fixed drawing order into sceneSurface, the effect
// argument of the scene commands, cell animation and the scene's state dump.
#include "graphics/scene.h"

#include <algorithm>
#include <cctype>

#include "engine/engine.h"
#include "engine/values.h"
#include "graphics/effects.h"
#include "graphics/screen.h"
#include "platform/platform.h"

namespace {


bool isLayerTag(const std::string& tag) { return !tag.empty() && tag[0] == '*'; }

constexpr int32_t kLayerNumberLimit = 32;  // layer numbers of "*n" tags are 0..31

// The layer number of a "*n" tag; -1 when the rest is not a layer number.
int32_t layerOfTag(const std::string& tag) {
  if (tag.size() < 2 || tag.size() > 3) return -1;
  int32_t n = 0;
  for (size_t i = 1; i < tag.size(); ++i) {
    if (tag[i] < '0' || tag[i] > '9') return -1;
    n = n * 10 + (tag[i] - '0');
  }
  return n < kLayerNumberLimit ? n : -1;
}

// True when the picture is opaque and covers the whole screen from (x, y),
// so nothing under it can show.
bool coversScreen(const Engine& e, const Surface& s, int32_t x, int32_t y) {
  if (!s.hasImage || s.transMode != kTransCopy) return false;
  return x <= 0 && y <= 0 && int64_t(x) + visibleCellWidth(s) >= e.screen.width &&
         int64_t(y) + s.bitmap.height >= e.screen.height;
}

bool charactersDrawn(const SceneState& sc) { return !sc.allSpritesHidden || sc.notEraseMan; }

// The sprites a composition draws, from the back (the highest number) to
// the front: one walk over the table instead of one per drawing step.
struct DrawnSprites {
  int32_t count = 0;
  int16_t numbers[kMaxSprites];
};

// Shown sprites with a picture, unless `allsphide` hides them all; sprites
// 0-9 go while `mode_ovan` is on and the window is erased.
void listDrawnSprites(const Engine& e, DrawnSprites& out) {
  const SceneState& sc = e.scene;
  out.count = 0;
  if (sc.allSpritesHidden) return;
  const bool lowNumbersGone = sc.modeOvan && sc.windowErased;
  for (int32_t n = kMaxSprites - 1; n >= 0; --n) {
    const SpriteSlot& s = sc.sprites[size_t(n)];
    if (s.tag.empty() || !s.visible || (n < 10 && lowNumbersGone)) continue;
    out.numbers[out.count++] = int16_t(n);
  }
}

// Step 1's shortcut: an opaque full-screen sprite or character hides the
// background. A character needs full opacity too (`tal` may have thinned it),
// or the background would show through as whatever the scene held before.
bool backgroundHidden(const Engine& e, const DrawnSprites& drawn) {
  const SceneState& sc = e.scene;
  for (int32_t i = 0; i < drawn.count; ++i) {
    const SpriteSlot& s = sc.sprites[size_t(drawn.numbers[i])];
    if (isLayerTag(s.tag) || s.surface.alpha != 255) continue;
    if (coversScreen(e, s.surface, s.x, s.y)) return true;
  }
  if (!charactersDrawn(sc)) return false;
  for (const Character& c : sc.characters) {
    if (c.tag.empty() || (c.surface.alpha != -1 && c.surface.alpha != 255)) continue;
    if (coversScreen(e, c.surface, c.x, c.y)) return true;
  }
  return false;
}

void drawBackground(Engine& e, const ClipRect& r) {
  Surface& scene = e.screen.sceneSurface;
  const BgAlias& a = e.scene.bgAlias;
  const int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
  if (a.x == -1) {
    copyBlock(scene, r.left, r.top, w, h, e.screen.bgSurface, r.left, r.top);
    return;
  }
  fillSurface(scene, r.left, r.top, r.right + 1, r.bottom + 1, 0);
  // The part of the rectangle inside the alias box, taken from the alias-sized background.
  const int64_t left = std::max<int64_t>(r.left, a.x), top = std::max<int64_t>(r.top, a.y);
  const int64_t right = std::min<int64_t>(r.right, int64_t(a.x) + a.width - 1);
  const int64_t bottom = std::min<int64_t>(r.bottom, int64_t(a.y) + a.height - 1);
  if (right < left || bottom < top) return;
  copyBlock(scene, int32_t(left), int32_t(top), int32_t(right - left + 1), int32_t(bottom - top + 1),
            e.screen.bgSurface, int32_t(left - a.x), int32_t(top - a.y));
}

void drawSprite(Engine& e, int32_t n, const ClipRect& r) {
  SpriteSlot& s = e.scene.sprites[size_t(n)];
  // A layer sprite is drawn by its plug-in, over the whole rectangle being composed.
  if (isLayerTag(s.tag)) {
    const int32_t layer = layerOfTag(s.tag);
    const int32_t area[4] = {r.left, r.top, r.right, r.bottom};
    drawPluginLayer(e, layer, area);
    return;
  }
  blitSprite(s.surface, e.screen.sceneSurface, &r, s.x, s.y);
}

void drawCharacters(Engine& e, const ClipRect& r) {
  SceneState& sc = e.scene;
  if (!charactersDrawn(sc)) return;
  int32_t order[kCharacterCount] = {kLeft, kCentre, kRight};
  int32_t count = kCharacterCount;
  if (!sc.humanOrder.empty()) {
    // The letters from the last to the first, so the first ends on top.
    count = 0;
    const size_t letters = std::min<size_t>(sc.humanOrder.size(), kCharacterCount);
    for (size_t i = letters; i-- > 0;) {
      switch (std::tolower(static_cast<unsigned char>(sc.humanOrder[i]))) {
        case 'l': order[count++] = kLeft; break;
        case 'c': order[count++] = kCentre; break;
        case 'r': order[count++] = kRight; break;
        default: break;
      }
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    Character& c = sc.characters[order[i]];
    if (!c.tag.empty()) blitSprite(c.surface, e.screen.sceneSurface, &r, c.x, c.y);
  }
}

// `nega` and `monocro` over the rectangle of the scene.
void applySceneFilters(Engine& e, const ClipRect& r) {
  const SceneState& sc = e.scene;
  applyColourFilters(e.screen.sceneSurface, r, sc.negaMode, sc.monocroOn != 0, sc.monocroColour);
}

// Bars, then numbers, unless `mode_ovan` keeps them off while the window is erased.
void drawOverlays(Engine& e, const ClipRect& r) {
  SceneState& sc = e.scene;
  if (sc.modeOvan && sc.windowErased) return;
  drawBars(sc.overlays, e.screen.sceneSurface, r);
  drawNumbers(sc.overlays, e.screen.sceneSurface, r);
}

// The time the current cell is shown; per-cell times are looked up with the
// cell held inside the list.
int64_t currentCellTime(const Surface& s) {
  if (s.cellInterval != -1) return s.cellInterval;
  if (s.cellIntervals.empty()) return 0;
  const int32_t i = std::clamp(s.cell, 0, int32_t(s.cellIntervals.size()) - 1);
  return s.cellIntervals[size_t(i)];
}

// Advances one picture's cell when its time is up; true when it must be redrawn.
bool advanceCell(Surface& s, uint32_t now) {
  if (!s.hasImage || s.cellCount < 2) return false;
  // Pictures that never advance on their own (loop mode 3, text sprites).
  if (s.loopMode == 3 || uint32_t(s.cellInterval) == 0xFFFFFFu) return false;
  if (int64_t(uint32_t(now - s.lastCellTime)) <= currentCellTime(s)) return false;
  s.cell += s.cellStep;
  if (s.cell < 0 || s.cell >= s.cellCount) {
    switch (s.loopMode) {
      case 0: s.cell = 0; break;
      case 1: s.cell = s.cellCount - 1; return false;
      case 2:
        s.cellStep = -s.cellStep;
        s.cell = std::clamp(s.cell + 2 * s.cellStep, 0, s.cellCount - 1);
        break;
      default: break;
    }
  }
  s.lastCellTime = now;
  return true;
}

void addPictureDirty(Engine& e, const Surface& s, int32_t x, int32_t y) {
  const int64_t right = int64_t(x) + visibleCellWidth(s) + 1, bottom = int64_t(y) + s.bitmap.height + 1;
  addDirtyRect(e.screen, x, y, int32_t(std::min<int64_t>(right, INT32_MAX)),
               int32_t(std::min<int64_t>(bottom, INT32_MAX)));
}

}  // namespace

int32_t readSpriteNumber(Engine& e, bool allowAll) {
  const int32_t n = readNumber(e);
  if ((n >= 0 && n < kMaxSprites) || (allowAll && n == -1)) return n;
  reportErrorf(e, "エラー", "スプライト番号%dは使えません。（0～999）", n);
}

int32_t humanPosition(const Engine& e, int32_t position) {
  if (e.scene.humanPosSet) return e.scene.humanPos[position];
  const int32_t w = e.screen.width;
  return position == kLeft ? w / 4 : position == kCentre ? w / 2 : 3 * w / 4;
}

void addSpriteDirty(Engine& e, int32_t n) {
  const SpriteSlot& s = e.scene.sprites[size_t(n)];
  if (isLayerTag(s.tag)) {
    addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1);
    return;
  }
  addPictureDirty(e, s.surface, s.x, s.y);
}

void composeScene(Engine& e) {
  const DirtyRect& d = e.screen.dirtyRect;
  if (!e.screen.sceneSurface.hasImage || isDirtyRectEmpty(d)) return;
  const ClipRect r{std::max(d.left, 0), std::max(d.top, 0), std::min(d.right, e.screen.width - 1),
                   std::min(d.bottom, e.screen.height - 1)};
  if (r.right < r.left || r.bottom < r.top) return;
  SceneState& sc = e.scene;
  DrawnSprites drawn;
  listDrawnSprites(e, drawn);
  if (!backgroundHidden(e, drawn)) drawBackground(e, r);
  int32_t i = 0;
  for (; i < drawn.count && drawn.numbers[i] > sc.humanZ; ++i) drawSprite(e, drawn.numbers[i], r);
  drawCharacters(e, r);
  if (sc.windowBack) {
    applySceneFilters(e, r);
    if (sc.window.windowVisible) drawWindowLayer(e);
  }
  for (; i < drawn.count; ++i) drawSprite(e, drawn.numbers[i], r);
  if (!sc.windowBack) applySceneFilters(e, r);
  drawOverlays(e, r);
  if (!sc.windowBack && sc.window.windowVisible) drawWindowLayer(e);
}

void composeAndPresent(Engine& e, const EffectSpec& effect) {
  if (effect.kind == kEffectNone) return;
  composeScene(e);
  const DirtyRect rect = e.screen.dirtyRect;
  // Nothing changed: nothing to show, and no pause (an undefined number is
  // still reported).
  if (isDirtyRectEmpty(rect) && effect.kind != kEffectUndefined) return;
  e.scene.inEffectCommand = 1;
  presentScene(e, effect, &rect);
  e.scene.inEffectCommand = 0;
}

void readEffectAndPresent(Engine& e) {
  const int32_t number = readNumber(e);
  EffectSpec effect;
  if (skipSpaces(e) == ',') {
    expectComma(e);
    effect.kind = number;
    effect.duration = readNumber(e);
    if (skipSpaces(e) == ',') {
      expectComma(e);
      readString(e, effect.image);
    }
  } else {
    effect = effectNumberSpec(e, number);
  }
  composeAndPresent(e, effect);
}

namespace {

// A layer sprite's timer: true when its plug-in asked for the whole screen to be redrawn.
bool tickLayerSprite(Engine& e, const SpriteSlot& s, uint32_t now) {
  const int32_t layer = layerOfTag(s.tag);
  if (!tickPluginLayer(e, layer, now)) return false;
  addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1);
  return true;
}

}  // namespace

void animateCells(Engine& e) {
  // A running transition owns the display until it ends.
  if (e.effects.presenting || !e.screen.sceneSurface.hasImage) return;
  const uint32_t now = plat::nowMs();
  bool changed = false;
  for (SpriteSlot& s : e.scene.sprites) {
    if (s.tag.empty() || !s.visible) continue;
    if (isLayerTag(s.tag)) {
      changed |= tickLayerSprite(e, s, now);
      continue;
    }
    if (!advanceCell(s.surface, now)) continue;
    addPictureDirty(e, s.surface, s.x, s.y);
    changed = true;
  }
  for (Character& c : e.scene.characters) {
    if (c.tag.empty() || !advanceCell(c.surface, now)) continue;
    addPictureDirty(e, c.surface, c.x, c.y);
    changed = true;
  }
  if (!changed) return;
  EffectSpec instant;
  instant.kind = kEffectInstant;
  composeAndPresent(e, instant);
}

void appendSceneJson(const Engine& e, std::string& json) {
  const SceneState& sc = e.scene;
  auto quoted = [](const std::string& cp932) { return "\"" + plat::jsonEscape(plat::cp932ToUtf8(cp932)) + "\""; };
  json += ",\n  \"scene\": {\"bgTag\": " + quoted(sc.bgTag) + ", \"humanZ\": " + std::to_string(sc.humanZ) +
          ", \"allSpritesHidden\": " + std::to_string(sc.allSpritesHidden) + ",\n    \"sprites\": [";
  bool first = true;
  for (int32_t n = 0; n < kMaxSprites; ++n) {
    const SpriteSlot& s = sc.sprites[size_t(n)];
    if (s.tag.empty()) continue;
    json += std::string(first ? "" : ",") + "\n      {\"number\": " + std::to_string(n) + ", \"tag\": " +
            quoted(s.tag) + ", \"x\": " + std::to_string(s.x) + ", \"y\": " + std::to_string(s.y) +
            ", \"visible\": " + std::to_string(s.visible) + ", \"cell\": " + std::to_string(s.surface.cell) +
            ", \"alpha\": " + std::to_string(s.surface.alpha) + "}";
    first = false;
  }
  json += "],\n    \"characters\": [";
  for (int32_t i = 0; i < kCharacterCount; ++i) {
    const Character& c = sc.characters[i];
    json += std::string(i ? ", " : "") + "{\"tag\": " + quoted(c.tag) + ", \"x\": " + std::to_string(c.x) +
            ", \"y\": " + std::to_string(c.y) + "}";
  }
  const DirtyRect& d = e.screen.dirtyRect;
  json += "],\n    \"dirtyRect\": [" + std::to_string(d.left) + ", " + std::to_string(d.top) + ", " +
          std::to_string(d.right) + ", " + std::to_string(d.bottom) + "]";
  appendOverlayJson(e, json);
  json += "}";
}
