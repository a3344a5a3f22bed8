// The button table: the kinds of entry, appending with the overflow report,
// the hit test (with transparent sprite pixels under `transbtn`, and the
// text buttons of the page), and the normal and active looks of hovering.
#include <algorithm>

#include "engine/engine.h"
#include "engine/error.h"
#include "graphics/blit.h"
#include "graphics/effects.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "text/text_window.h"
#include "ui/buttons.h"
#include "ui/choice_list.h"
#include "ui/choices.h"

namespace {

constexpr uint32_t kMaxOpaqueMask = 240;  // alpha mode: a mask value up to this is a hit

const Button* tableEntry(const Engine& e, int32_t index) {
  const ButtonState& b = e.buttons;
  return index >= 0 && index < b.buttonCount ? &b.table[size_t(index)] : nullptr;
}

const TextButton* textButtonAt(const Engine& e, int32_t index) {
  size_t i = size_t(index - e.buttons.buttonCount);
  if (index < e.buttons.buttonCount || i >= e.text.textButtons.size()) return nullptr;
  return &e.text.textButtons[i];
}

// The key colour a keyed picture is transparent in (blue, green, red), or
// the palette index of an 8-bit one; false when no pixel can match.
bool keyOf(const Surface& s, uint8_t key[3], int32_t& keyIndex) {
  const Bitmap& b = s.bitmap;
  const uint8_t* top = b.rowFromTop(0);
  const int32_t column = s.transMode == kTransRightUp ? b.width - 1 : 0;
  if (b.bitCount == 8) {
    keyIndex = s.transMode == kTransKeyColour ? s.keyIndex : top[column];
    return true;
  }
  if (s.transMode == kTransKeyColour) {
    if (s.keyBlue < 0 || s.keyBlue > 255 || s.keyGreen < 0 || s.keyGreen > 255 || s.keyRed < 0 || s.keyRed > 255)
      return false;
    key[0] = uint8_t(s.keyBlue), key[1] = uint8_t(s.keyGreen), key[2] = uint8_t(s.keyRed);
    return true;
  }
  std::copy_n(top + size_t(column) * 3, 3, key);
  return true;
}

}  // namespace

bool pixelShows(const Surface& s, int32_t x, int32_t y) {
  const Bitmap& b = s.bitmap;
  if (!s.hasImage || (b.bitCount != 24 && b.bitCount != 8)) return false;
  const int32_t cells = std::max(s.cellCount, 1);
  const int32_t cell = std::clamp(s.cell, 0, cells - 1);
  if (x < 0 || y < 0 || x >= visibleCellWidth(s) || y >= b.height) return false;
  const int32_t column = cell * cellWidth(s) + x;
  const uint8_t* row = b.rowFromTop(y);
  if (s.transMode == kTransCopy) return true;
  if (s.transMode == kTransAlpha) {
    if (b.bitCount != 24) return true;
    return row[size_t(column + visibleCellWidth(s)) * 3] <= kMaxOpaqueMask;
  }
  uint8_t key[3];
  int32_t keyIndex = -1;
  if (!keyOf(s, key, keyIndex)) return true;
  if (b.bitCount == 8) return row[column] != keyIndex;
  const uint8_t* p = row + size_t(column) * 3;
  return p[0] != key[0] || p[1] != key[1] || p[2] != key[2];
}

void drawStringButton(Engine& e, const Button& b, uint32_t colour) {
  // Non-positive coordinates would be read as cells: the text starts at 1 at least.
  int32_t column = -std::max(b.left, 1), row = -std::max(b.top, 1);
  drawItemText(e, b.text, column, row, colour, false);
}

namespace {

bool hitsEntry(const Engine& e, const Button& b, int32_t x, int32_t y) {
  if (b.number <= e.buttons.buttonMask) return false;
  if (x < b.left || x > b.right || y < b.top || y > b.bottom) return false;
  const int32_t sprite = buttonSprite(b);
  if (!e.buttons.switches.transparent || sprite < 0 || sprite >= kMaxSprites) return true;
  return pixelShows(e.scene.sprites[size_t(sprite)].surface, x - b.left, y - b.top);
}

// A text button is hit inside its line (bounds strict); one that wraps is
// hit on its first line to the text area's right edge and on the next line
// from the text origin.
bool hitsTextButton(const Engine& e, const TextButton& t, int32_t x, int32_t y) {
  if (t.number <= e.buttons.buttonMask) return false;
  const TextWindow& w = e.text.window;
  auto onLine = [&](int32_t lineY, int32_t fromX, int32_t toX) {
    return fromX < x && x < toX && lineY < y && y < lineY + w.pitchY;
  };
  if (t.right >= t.x) return onLine(t.y, t.x, t.right);
  const int32_t areaRight = w.textX + w.pitchX * w.columns;
  return onLine(t.y, t.x, areaRight) || onLine(t.y + w.pitchY, w.textX, t.right);
}

// ---- looks

void setSpriteCell(Engine& e, int32_t n, int32_t cell, bool show) {
  if (n < 0 || n >= kMaxSprites) return;
  SpriteSlot& s = e.scene.sprites[size_t(n)];
  s.surface.cell = cell;
  if (show) s.visible = 1;
  if (!s.tag.empty()) addSpriteDirty(e, n);
}

bool anyExtendedStrings(const Engine& e) {
  const ButtonState& b = e.buttons;
  for (int32_t i = 0; i < b.buttonCount; ++i)
    if (b.table[size_t(i)].kind == ButtonKind::Extended) return true;
  for (const TextButton& t : e.text.textButtons)
    if (!t.exbtn.empty()) return true;
  return false;
}

// The pixel rows and columns of text button `t`'s characters, one rectangle
// per line it covers (two when it wraps).
int32_t textButtonRects(const Engine& e, const TextButton& t, ClipRect out[2]) {
  const TextWindow& w = e.text.window;
  const int32_t bottom = t.y + std::max(w.pitchY, w.glyphHeight) - 1;
  if (t.right >= t.x) {
    out[0] = {t.x, t.y, t.right, bottom};
    return 1;
  }
  out[0] = {t.x, t.y, w.textX + w.pitchX * w.columns - 1, bottom};
  out[1] = {w.textX, t.y + w.pitchY, t.right, bottom + w.pitchY};
  return 2;
}

// Image and string buttons draw their looks on the display itself.
bool drawnOnDisplay(const Button* b) {
  return b != nullptr && (b->kind == ButtonKind::Image || b->kind == ButtonKind::String);
}

// The normal look of a table entry or text button.
void normalLook(Engine& e, int32_t index) {
  if (const Button* b = tableEntry(e, index)) {
    switch (b->kind) {
      case ButtonKind::Image:
        copyBlock(e.screen.displaySurface, b->left, b->top, b->width, b->height, e.screen.sceneSurface, b->left,
                  b->top);
        break;
      case ButtonKind::Sprite: case ButtonKind::Extended: setSpriteCell(e, buttonSprite(*b), 0, true); break;
      case ButtonKind::String: drawStringButton(e, *b, e.choices.selectOffColour); break;
    }
  } else if (textButtonAt(e, index) != nullptr) {
    recolourTextButton(e, size_t(index - e.buttons.buttonCount), e.text.linkColour);
  }
}

// The active look of the entry; image buttons are drawn later, after the
// marked areas are shown, so that the composition does not cover them.
void activeLook(Engine& e, int32_t index) {
  ButtonState& bs = e.buttons;
  if (const Button* b = tableEntry(e, index)) {
    const int32_t sprite = buttonSprite(*b);
    if (b->kind == ButtonKind::Sprite) setSpriteCell(e, sprite, 1, false);
    if (b->kind != ButtonKind::Extended || sprite >= kMaxSprites) return;
    if (e.scene.sprites[size_t(sprite)].surface.cellCount > 1) setSpriteCell(e, sprite, 1, false);
    std::string exbtn = b->exbtnString;  // the table may not change under it, but a copy is cheap
    applyExbtnString(e, bs.exbtnDefault);
    applyExbtnString(e, exbtn);
  } else if (const TextButton* t = textButtonAt(e, index)) {
    std::string exbtn = t->exbtn;
    recolourTextButton(e, size_t(index - bs.buttonCount), e.text.linkActiveColour);
    if (exbtn.empty()) return;
    applyExbtnString(e, bs.exbtnDefault);
    applyExbtnString(e, exbtn);
  }
}

// The active looks drawn on the display over the composed scene: image and
// string buttons.
void drawLateActiveLook(Engine& e, int32_t index) {
  const Button* b = tableEntry(e, index);
  if (b != nullptr && b->kind == ButtonKind::String) {
    drawStringButton(e, *b, e.choices.selectOnColour);
    presentDisplay(e);
  }
  if (b == nullptr || b->kind != ButtonKind::Image) return;
  const Surface& image = e.images.buttonImage;
  if (!image.hasImage) return;
  copyBlock(e.screen.displaySurface, b->left, b->top, b->width, b->height, image, b->srcX, b->srcY);
  presentDisplay(e);
}

}  // namespace

int32_t buttonSprite(const Button& b) {
  switch (b.kind) {
    case ButtonKind::Extended: return kExtendedSrcY - b.srcY;
    case ButtonKind::Sprite: return -1 - b.srcY;
    default: return -1;
  }
}

void appendButton(Engine& e, const Button& b) {
  ButtonState& bs = e.buttons;
  // The table never grows past its size: the overflow is reported when the
  // last usable index is stored, so an index of 512 never exists.
  if (bs.buttonCount >= kMaxButtons) return;
  bs.table[size_t(bs.buttonCount)] = b;
  ++bs.buttonCount;
  if (bs.buttonCount > kButtonOverflowAt) {
    reportError(e, "エラー", "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？");
  }
}

int32_t hitButton(Engine& e, int32_t x, int32_t y) {
  const ButtonState& bs = e.buttons;
  int32_t hit = -1;
  for (int32_t i = 0; i < bs.buttonCount; ++i)
    if (hitsEntry(e, bs.table[size_t(i)], x, y)) hit = i;
  if (!e.text.textButtonsOn) return hit;
  const std::vector<TextButton>& texts = e.text.textButtons;
  for (size_t i = 0; i < texts.size(); ++i)
    if (hitsTextButton(e, texts[i], x, y)) hit = bs.buttonCount + int32_t(i);
  return hit;
}

int32_t hitNumber(const Engine& e, int32_t index) {
  if (const Button* b = tableEntry(e, index)) return b->number;
  if (const TextButton* t = textButtonAt(e, index)) return t->number;
  return 0;
}

void recolourTextButton(Engine& e, size_t i, uint32_t colour) {
  if (i >= e.text.textButtons.size()) return;
  Surface& layer = e.screen.textLayerSurface;
  const std::vector<uint8_t>& cov = e.screen.textCoverage;
  const int32_t width = e.screen.width, height = e.screen.height;
  if (!isSurface24(layer) || layer.bitmap.width != width || cov.size() < size_t(width) * size_t(height)) return;
  const uint32_t ink[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};  // blue, green, red
  ClipRect rects[2];
  const int32_t count = textButtonRects(e, e.text.textButtons[i], rects);
  for (int32_t k = 0; k < count; ++k) {
    const ClipRect r{std::max(rects[k].left, 0), std::max(rects[k].top, 0), std::min(rects[k].right, width - 1),
                     std::min(rects[k].bottom, std::min(height, layer.bitmap.height) - 1)};
    if (r.left > r.right || r.top > r.bottom) continue;
    for (int32_t y = r.top; y <= r.bottom; ++y) {
      uint8_t* row = layer.bitmap.rowFromTop(y);
      const uint8_t* crow = cov.data() + size_t(y) * size_t(width);
      for (int32_t x = r.left; x <= r.right; ++x)
        for (int c = 0; c < 3; ++c) row[x * 3 + c] = uint8_t(mul255(ink[c], crow[x]));
    }
    addDirtyRect(e.screen, r.left, r.top, r.right + 1, r.bottom + 1);  // the shadow falls one to the right
  }
}

void showMarkedAreas(Engine& e) {
  EffectSpec instant;
  instant.kind = kEffectInstant;
  composeAndPresent(e, instant);
}

void changeHover(Engine& e, int32_t index) {
  ButtonState& bs = e.buttons;
  const int32_t old = bs.hovered;
  if (old == index) return;
  bs.hovered = index;
  normalLook(e, old);
  const Button* oldEntry = tableEntry(e, old);
  bool oldExtended = oldEntry != nullptr && oldEntry->kind == ButtonKind::Extended;
  if (index < 0 && (oldExtended || anyExtendedStrings(e))) applyExbtnString(e, bs.exbtnDefault);
  if (drawnOnDisplay(oldEntry)) presentDisplay(e);
  activeLook(e, index);
  showMarkedAreas(e);
  drawLateActiveLook(e, index);
}

void forgetHover(Engine& e) {
  ButtonState& bs = e.buttons;
  const int32_t old = bs.hovered;
  bs.hovered = -1;
  normalLook(e, old);
  const Button* entry = tableEntry(e, old);
  if (drawnOnDisplay(entry)) presentDisplay(e);
}

void showButtonsNormal(Engine& e) {
  ButtonState& bs = e.buttons;
  for (int32_t i = 0; i < bs.buttonCount; ++i) {
    const int32_t n = buttonSprite(bs.table[size_t(i)]);
    if (n < 0 || n >= kMaxSprites) continue;
    const SpriteSlot& s = e.scene.sprites[size_t(n)];
    if (!s.visible || s.surface.cell != 0) setSpriteCell(e, n, 0, true);
  }
  for (size_t i = 0; i < e.text.textButtons.size(); ++i) recolourTextButton(e, i, e.text.linkColour);
  if (anyExtendedStrings(e)) applyExbtnString(e, bs.exbtnDefault);
  showMarkedAreas(e);
  bool strings = false;
  for (int32_t i = 0; i < bs.buttonCount; ++i) {
    if (bs.table[size_t(i)].kind != ButtonKind::String) continue;
    drawStringButton(e, bs.table[size_t(i)], e.choices.selectOffColour);
    strings = true;
  }
  if (strings) presentDisplay(e);
}
