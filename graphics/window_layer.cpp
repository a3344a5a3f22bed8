// The text window's pixels in the composed scene: the back (tint or picture),
// then the shadow and text passes from the text layer and coverage map.
// Every blend goes through the 255-division that mulTable defines.
#include "graphics/window_layer.h"

#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "graphics/blit.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/screen.h"

namespace {

constexpr size_t kGroupBytes = 3 * kZeroRun;  // a group of 24-bit pixels the tint looks at together

// True when the kGroupBytes at `p` are all 0.
bool blackGroup(const uint8_t* p) { return zeroRun(p) && zeroRun(p + kZeroRun) && zeroRun(p + 2 * kZeroRun); }

// Multiplies every channel of the rectangle by the tint's channel. A black
// group of pixels stays black and is only read: dark scenes, and the black
// screen a game starts on, cost a scan instead of a blend.
void tintArea(Surface& scene, const ClipRect& r, int32_t colour) {
  uint8_t tint[kGroupBytes];  // the tint of every byte of a group: blue, green, red, blue...
  for (size_t i = 0; i < kGroupBytes; ++i) tint[i] = uint8_t(uint32_t(colour) >> (8 * (i % 3)));
  const size_t bytes = size_t(r.right - r.left + 1) * 3;
  for (int32_t y = r.top; y <= r.bottom; ++y) {
    uint8_t* row = scene.bitmap.rowFromTop(y) + size_t(r.left) * 3;
    size_t i = 0;
    for (; i + kGroupBytes <= bytes; i += kGroupBytes) {
      if (blackGroup(row + i)) continue;
      for (size_t k = 0; k < kGroupBytes; ++k) row[i + k] = uint8_t(mul255(row[i + k], tint[k]));
    }
    for (; i < bytes; ++i) row[i] = uint8_t(mul255(row[i], tint[i % 3]));
  }
}

void drawBack(Surface& scene, WindowLayer& w, const ClipRect& r) {
  if (w.windowColour == -1) {
    if (w.windowSurface.hasImage) blitSprite(w.windowSurface, scene, &r, w.left, w.top);
  } else if ((w.windowColour & 0xFFFFFF) != 0xFFFFFF) {
    tintArea(scene, r, w.windowColour);
  }
}

// `shadedistance`: every inked pixel darkens the pixel at the offset.
void offsetShadowPass(Surface& scene, const WindowLayer& w, const std::vector<uint8_t>& cov, const ClipRect& r) {
  const int32_t width = scene.bitmap.width, height = scene.bitmap.height;
  for (int32_t y = r.top; y <= r.bottom; ++y) {
    int32_t sy = y + w.shadowDy;
    if (sy < 0 || sy >= height) continue;
    uint8_t* srow = scene.bitmap.rowFromTop(sy);
    for (int32_t x = r.left; x <= r.right; ++x) {
      uint8_t a = cov[size_t(y) * size_t(width) + size_t(x)];
      int32_t sx = x + w.shadowDx;
      if (a == 0 || sx < 0 || sx >= width) continue;
      for (int c = 0; c < 3; ++c) srow[sx * 3 + c] = uint8_t(mul255(srow[sx * 3 + c], 255u - a));
    }
  }
}

// The text over the scene; the default shadow darkens the pixel to the right.
void textPass(Surface& scene, const Surface& layer, const std::vector<uint8_t>& cov, const ClipRect& r,
              bool rightShadow) {
  const int32_t width = scene.bitmap.width;
  for (int32_t y = r.top; y <= r.bottom; ++y) {
    uint8_t* row = scene.bitmap.rowFromTop(y);
    const uint8_t* lrow = layer.bitmap.rowFromTop(y);
    const uint8_t* crow = cov.data() + size_t(y) * size_t(width);
    for (int32_t x = r.left; x <= r.right; ++x) {
      // Most of a window has no text: skip it a group at a time.
      while (x + kZeroRun <= r.right && zeroRun(crow + x)) x += kZeroRun;
      uint32_t a = crow[x];
      if (a == 0) continue;
      for (int c = 0; c < 3; ++c)
        row[x * 3 + c] = uint8_t(std::min(255u, mul255(row[x * 3 + c], 255u - a) + lrow[x * 3 + c]));
      if (rightShadow && x + 1 <= r.right)
        for (int c = 0; c < 3; ++c) row[x * 3 + 3 + c] = uint8_t(mul255(row[x * 3 + 3 + c], 255u - a));
    }
  }
}

}  // namespace

bool windowOnScreen(const Engine& e, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
  const WindowLayer& w = e.scene.window;
  left = std::max(w.left, 0);
  top = std::max(w.top, 0);
  right = std::min(w.right, e.screen.width - 1);
  bottom = std::min(w.bottom, e.screen.height - 1);
  return left <= right && top <= bottom;
}

void drawWindowLayer(Engine& e) {
  const DirtyRect& d = e.screen.dirtyRect;
  const ClipRect clip{d.left, d.top, d.right, d.bottom};
  drawWindowLayerOn(e, e.screen.sceneSurface, isDirtyRectEmpty(d) ? nullptr : &clip);
}

void drawWindowLayerOn(Engine& e, Surface& scene, const ClipRect* clip) {
  WindowLayer& w = e.scene.window;
  if (w.textMode == 0) return;
  if (!isSurface24(scene) || scene.bitmap.width != e.screen.width || scene.bitmap.height != e.screen.height) return;
  ClipRect r;
  if (!windowOnScreen(e, r.left, r.top, r.right, r.bottom)) return;
  if (clip) {
    r = {std::max(r.left, clip->left), std::max(r.top, clip->top), std::min(r.right, clip->right),
         std::min(r.bottom, clip->bottom)};
    if (r.left > r.right || r.top > r.bottom) return;
  }
  drawBack(scene, w, r);
  if (w.textHidden || w.backlogShown) return;
  const Surface& layer = e.screen.textLayerSurface;
  const std::vector<uint8_t>& cov = e.screen.textCoverage;
  if (!isSurface24(layer) || cov.size() < size_t(scene.bitmap.width) * size_t(scene.bitmap.height)) return;
  if (w.shadowOffsetSet && w.shadow) offsetShadowPass(scene, w, cov, r);
  textPass(scene, layer, cov, r, w.shadow && !w.shadowOffsetSet);
}

void recomposeWindowArea(Engine& e, int32_t extra, const EffectSpec& effect) {
  const WindowLayer& w = e.scene.window;
  DirtyRect r{w.left, w.top, w.right + extra, w.bottom + extra};
  addDirtyRect(e.screen, r.left, r.top, r.right, r.bottom);
  composeScene(e);
  presentScene(e, effect, &r);
}

void hideWindowLayer(Engine& e, WindowHide why) {
  WindowLayer& w = e.scene.window;
  if (!w.windowVisible) return;
  if (why != WindowHide::Always && w.eraseMode == 0) return;
  if (why == WindowHide::ForCharacters && w.eraseModeKeep) return;
  w.windowVisible = 0;
  recomposeWindowArea(e, 0, e.effects.windowEffect);
}
