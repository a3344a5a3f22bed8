// The built-in transition kinds: blinds, soft wipes, cross-fade, scrolls,
// mask wipe and mask cross-fade, mosaics and the hold. Each draws its frames
// into displaySurface (old picture at the start) from sceneSurface (new).
#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/wait.h"
#include "graphics/effects.h"
#include "graphics/image.h"
#include "graphics/screen.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kBlindSteps = 16;
constexpr int32_t kWipeBand = 24;         // columns (rows) one soft-wipe step touches
constexpr int32_t kWipeSpacing = 23;      // distance between them
constexpr int32_t kScrollColumns = 8, kScrollRows = 6;
constexpr int32_t kHoldFrames = 10;
// Shortest frame of the blended kinds: faster frames would not be seen, and
// each one costs a whole presentation.
constexpr int64_t kMinFrameMs = 10;

// Waits for the end of a step that ends `endMs` after the transition began.
void waitStepEnd(Engine& e, const EffectRun& run, int64_t endMs) {
  waitUntil(e, run.start + uint32_t(std::max<int64_t>(endMs, 0)));
}

uint32_t elapsedMs(const EffectRun& run) { return plat::nowMs() - run.start; }

void copyColumn(Engine& e, int32_t x, int32_t top, int32_t bottom) {
  Bitmap& d = e.screen.displaySurface.bitmap;
  const Bitmap& s = e.screen.sceneSurface.bitmap;
  for (int32_t y = top; y <= bottom; ++y) std::memcpy(d.rowFromTop(y) + x * 3, s.rowFromTop(y) + x * 3, 3);
}

void copyRow(Engine& e, int32_t y, int32_t left, int32_t right) {
  std::memcpy(e.screen.displaySurface.bitmap.rowFromTop(y) + left * 3,
              e.screen.sceneSurface.bitmap.rowFromTop(y) + left * 3, size_t(right - left + 1) * 3);
}

// Kinds 2-5: every sixteenth column (row) per step.
void blinds(Engine& e, EffectRun& run, bool columns, bool reverse) {
  const ClipRect& r = run.rect;
  for (int32_t step = 0; step < kBlindSteps; ++step) {
    const int32_t s = reverse ? kBlindSteps - 1 - step : step;
    if (columns) {
      for (int32_t x = r.left + s; x <= r.right; x += kBlindSteps) copyColumn(e, x, r.top, r.bottom);
    } else {
      for (int32_t y = r.top + s; y <= r.bottom; y += kBlindSteps) copyRow(e, y, r.left, r.right);
    }
    presentDisplay(e);
    waitStepEnd(e, run, int64_t(step + 1) * run.duration / kBlindSteps);
  }
}

// Kinds 6-9: a band of 24 lines spread over 530, moved 24 further per step.
// `extent` is the screen side scaled to the band's travel (W·1170/640 or
// H·1010/480); `stepNumerator` / `stepDenominator` is the step time per ms
// of duration.
void softWipe(Engine& e, EffectRun& run, bool columns, bool reverse, int64_t extent, int64_t stepNumerator,
              int64_t stepDenominator) {
  const ClipRect& r = run.rect;
  const int64_t steps = (extent + kWipeBand - 1) / kWipeBand;
  for (int64_t k = 0; k < steps; ++k) {
    const int64_t p = reverse ? extent - 1 - kWipeBand * k : kWipeBand * k;
    for (int32_t j = 0; j < kWipeBand; ++j) {
      const int64_t line = p - int64_t(kWipeSpacing) * j;
      if (columns && line >= r.left && line <= r.right) copyColumn(e, int32_t(line), r.top, r.bottom);
      if (!columns && line >= r.top && line <= r.bottom) copyRow(e, int32_t(line), r.left, r.right);
    }
    presentDisplay(e);
    waitStepEnd(e, run, (k + 1) * run.duration * stepNumerator / stepDenominator);
  }
}

// The next value of a level that follows the clock, level = 1 + elapsed ×
// scale / d: it grows by at least one per frame, and a frame lasts at least
// kMinFrameMs (`frameStart` ms after the start), waiting for the clock when
// the frame was quicker.
int32_t nextLevel(Engine& e, const EffectRun& run, int32_t level, int64_t scale, int64_t frameStart) {
  if (run.duration <= 0) return INT32_MAX;
  const int64_t unitDue = (int64_t(level) * run.duration + scale - 1) / scale;
  waitStepEnd(e, run, std::max(unitDue, frameStart + kMinFrameMs));
  const int64_t next = 1 + int64_t(elapsedMs(run)) * scale / run.duration;
  return int32_t(std::clamp<int64_t>(next, level + 1, INT32_MAX));
}

// The blended kinds mix the old picture, kept in effectSurface, with the scene.
void keepOldPicture(Engine& e, const ClipRect& r) {
  const Bitmap& d = e.screen.displaySurface.bitmap;
  Bitmap& old = e.screen.effectSurface.bitmap;
  const size_t offset = size_t(r.left) * 3, n = size_t(r.right - r.left + 1) * 3;
  for (int32_t y = r.top; y <= r.bottom; ++y) std::memcpy(old.rowFromTop(y) + offset, d.rowFromTop(y) + offset, n);
}

// Kind 10: alternate bytes of the rectangle blended at opacity P per frame.
void crossFade(Engine& e, EffectRun& run) {
  const ClipRect& r = run.rect;
  Bitmap& d = e.screen.displaySurface.bitmap;
  const Bitmap& s = e.screen.sceneSurface.bitmap;
  Bitmap& old = e.screen.effectSurface.bitmap;
  const size_t offset = size_t(r.left) * 3, n = size_t(r.right - r.left + 1) * 3;
  keepOldPicture(e, r);
  int32_t p = 1, parity = 0;
  for (;;) {
    const int64_t frameStart = elapsedMs(run);
    for (int32_t y = r.top; y <= r.bottom; ++y)
      crossFadeAlternateBytes(d.rowFromTop(y) + offset, s.rowFromTop(y) + offset, old.rowFromTop(y) + offset, n, p,
                              parity);
    parity ^= 1;
    presentDisplay(e);
    if (p == 255) return;
    p = std::min(nextLevel(e, run, p, 256, frameStart), 255);
  }
}

// Kinds 11-14: the whole picture moves by one band, and the next band of the
// new picture enters at the edge it leaves open.
void scroll(Engine& e, EffectRun& run, int32_t kind) {
  Bitmap& d = e.screen.displaySurface.bitmap;
  const Surface& scene = e.screen.sceneSurface;
  const int32_t w = d.width, h = d.height;
  const bool horizontal = kind == kEffectScrollRight || kind == kEffectScrollLeft;
  const int32_t band = horizontal ? kScrollColumns : kScrollRows;
  const int32_t steps = (horizontal ? w : h) / band;
  const int64_t perStep = horizontal ? 51200 : 38400;  // step time = d × side / perStep
  const int64_t side = horizontal ? w : h;
  for (int32_t i = 0; i < steps; ++i) {
    switch (kind) {
      case kEffectScrollRight:
        for (int32_t y = 0; y < h; ++y) std::memmove(d.rowFromTop(y) + band * 3, d.rowFromTop(y), size_t(w - band) * 3);
        copyBlock(e.screen.displaySurface, 0, 0, band, h, scene, w - band - band * i, 0);
        break;
      case kEffectScrollLeft:
        for (int32_t y = 0; y < h; ++y) std::memmove(d.rowFromTop(y), d.rowFromTop(y) + band * 3, size_t(w - band) * 3);
        copyBlock(e.screen.displaySurface, w - band, 0, band, h, scene, band * i, 0);
        break;
      case kEffectScrollDown:
        for (int32_t y = h - 1; y >= band; --y) std::memcpy(d.rowFromTop(y), d.rowFromTop(y - band), size_t(d.stride));
        copyBlock(e.screen.displaySurface, 0, 0, w, band, scene, 0, h - band - band * i);
        break;
      default:
        for (int32_t y = 0; y < h - band; ++y) std::memcpy(d.rowFromTop(y), d.rowFromTop(y + band), size_t(d.stride));
        copyBlock(e.screen.displaySurface, 0, h - band, w, band, scene, 0, band * i);
        break;
    }
    presentDisplay(e);
    waitStepEnd(e, run, int64_t(i + 1) * run.duration * side / perStep);
  }
}

// Loads the mask image and tiles its first byte per pixel over the screen.
// A mask that loaded nothing (silent loads) is all zero: the new picture
// appears in the first frame.
void prepareMask(Engine& e, const std::string& image) {
  EffectState& fx = e.effects;
  loadImageTagJpegFallback(e, fx.maskSurface, image);
  fx.maskSurface.transMode = kTransCopy;
  const int32_t w = e.screen.displaySurface.bitmap.width, h = e.screen.displaySurface.bitmap.height;
  fx.maskBytes.assign(size_t(w) * size_t(h), 0);
  const Surface& m = fx.maskSurface;
  const int32_t mw = m.bitmap.width, mh = m.bitmap.height;
  const bool wide = isSurface24(m), indexed = isSurface8(m);
  if (!m.hasImage || mw < 1 || mh < 1 || (!wide && !indexed)) return;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = m.bitmap.rowFromTop(y % mh);
    uint8_t* out = fx.maskBytes.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = x % mw;
      out[x] = wide ? src[sx * 3] : m.bitmap.palette[size_t(src[sx]) * 4];
    }
  }
}

// Kind 15: every pixel whose mask byte is at most the threshold appears.
void maskWipe(Engine& e, EffectRun& run, const EffectSpec& effect) {
  prepareMask(e, effect.image);
  const ClipRect& r = run.rect;
  Bitmap& d = e.screen.displaySurface.bitmap;
  const Bitmap& s = e.screen.sceneSurface.bitmap;
  uint8_t* mask = e.effects.maskBytes.data();
  const size_t w = size_t(d.width);
  for (int32_t threshold = 1;;) {
    const int64_t frameStart = elapsedMs(run);
    for (int32_t y = r.top; y <= r.bottom; ++y) {
      uint8_t* out = d.rowFromTop(y);
      const uint8_t* in = s.rowFromTop(y);
      uint8_t* m = mask + size_t(y) * w;
      for (int32_t x = r.left; x <= r.right; ++x) {
        if (m[x] > threshold) continue;
        std::memcpy(out + x * 3, in + x * 3, 3);
        m[x] = 255;
      }
    }
    presentDisplay(e);
    threshold = nextLevel(e, run, threshold, 256, frameStart);
    if (threshold >= 255) return;
  }
}

// Kind 18: each pixel fades in over the 255 threshold steps after its mask
// byte is passed.
void maskFade(Engine& e, EffectRun& run, const EffectSpec& effect) {
  prepareMask(e, effect.image);
  const ClipRect& r = run.rect;
  Bitmap& d = e.screen.displaySurface.bitmap;
  const Bitmap& s = e.screen.sceneSurface.bitmap;
  Bitmap& old = e.screen.effectSurface.bitmap;
  keepOldPicture(e, r);
  const uint8_t* mask = e.effects.maskBytes.data();
  const size_t w = size_t(d.width);
  for (int32_t t = 1;;) {
    const int64_t frameStart = elapsedMs(run);
    for (int32_t y = r.top; y <= r.bottom; ++y) {
      uint8_t* out = d.rowFromTop(y);
      const uint8_t* in = s.rowFromTop(y);
      const uint8_t* was = old.rowFromTop(y);
      const uint8_t* m = mask + size_t(y) * w;
      for (int32_t x = r.left; x <= r.right; ++x) {
        const int32_t diff = t - m[x];
        if (diff <= 0) continue;
        for (int32_t c = x * 3; c < x * 3 + 3; ++c)
          out[c] = diff > 254 ? in[c] : uint8_t(mulTable[diff][in[c]] + mulTable[255 - diff][was[c]]);
      }
    }
    presentDisplay(e);
    t = nextLevel(e, run, t, 512, frameStart);
    if (t > 511) return;
  }
}

// Fills `dest` with blocks of `size` laid out from the bottom-left corner,
// each the colour of its bottom-left pixel in `source`.
void drawMosaic(Bitmap& dest, const Bitmap& source, int32_t size) {
  const int32_t w = dest.width, h = dest.height;
  // Rows in memory run bottom-up, so block rows start at memory row 0.
  for (int32_t by = 0; by < h; by += size) {
    const uint8_t* base = source.pixels.data() + size_t(by) * size_t(source.stride);
    for (int32_t row = by; row < std::min(by + size, h); ++row) {
      uint8_t* out = dest.pixels.data() + size_t(row) * size_t(dest.stride);
      for (int32_t bx = 0; bx < w; bx += size) {
        const uint8_t* c = base + size_t(bx) * 3;
        for (int32_t x = bx; x < std::min(bx + size, w); ++x) std::memcpy(out + x * 3, c, 3);
      }
    }
  }
}

// Kinds 16 (old picture, growing blocks) and 17 (new picture, shrinking).
void mosaic(Engine& e, EffectRun& run, bool intoNew) {
  Bitmap& d = e.screen.displaySurface.bitmap;
  const bool small = d.width < 640;
  const int32_t largest = small ? 80 : 160;
  const int64_t stepDivisor = small ? 5 : 10;  // d / 10 per size, twice that on small screens
  Bitmap& old = e.screen.effectSurface.bitmap;
  if (!intoNew) std::memcpy(old.pixels.data(), d.pixels.data(), std::min(old.pixels.size(), d.pixels.size()));
  const Bitmap& source = intoNew ? e.screen.sceneSurface.bitmap : old;
  int32_t step = 0;
  for (int32_t size = intoNew ? largest : 5; intoNew ? size >= 5 : size <= largest;
       size = intoNew ? size / 2 : size * 2, ++step) {
    drawMosaic(d, source, size);
    presentDisplay(e);
    waitStepEnd(e, run, int64_t(step + 1) * run.duration / stepDivisor);
  }
}

void hold(Engine& e, EffectRun& run) {
  for (int32_t i = 0; i < kHoldFrames; ++i) {
    presentDisplay(e);
    waitStepEnd(e, run, int64_t(i + 1) * run.duration / kHoldFrames);
  }
}

}  // namespace

bool runEffectKind(Engine& e, int32_t kind, const EffectSpec& effect, EffectRun& run) {
  const int64_t w = e.screen.displaySurface.bitmap.width, h = e.screen.displaySurface.bitmap.height;
  switch (kind) {
    case kEffectBlindsRight: blinds(e, run, true, false); return true;
    case kEffectBlindsLeft: blinds(e, run, true, true); return true;
    case kEffectBlindsDown: blinds(e, run, false, false); return true;
    case kEffectBlindsUp: blinds(e, run, false, true); return true;
    case kEffectWipeRight: softWipe(e, run, true, false, w * 1170 / 640, w, 30720); return true;
    case kEffectWipeLeft: softWipe(e, run, true, true, w * 1170 / 640, w, 30720); return true;
    case kEffectWipeDown: softWipe(e, run, false, false, h * 1010 / 480, h, 20160); return true;
    case kEffectWipeUp: softWipe(e, run, false, true, h * 1010 / 480, h, 20160); return true;
    case kEffectCrossFade: crossFade(e, run); return true;
    case kEffectScrollRight:
    case kEffectScrollLeft:
    case kEffectScrollDown:
    case kEffectScrollUp:
      run.rect = ClipRect{0, 0, int32_t(w) - 1, int32_t(h) - 1};
      scroll(e, run, kind);
      return true;
    case kEffectMaskWipe: maskWipe(e, run, effect); return true;
    case kEffectMosaicOut:
    case kEffectMosaicIn:
      run.rect = ClipRect{0, 0, int32_t(w) - 1, int32_t(h) - 1};
      mosaic(e, run, kind == kEffectMosaicIn);
      return true;
    case kEffectMaskFade: maskFade(e, run, effect); return true;
    case kEffectHold: hold(e, run); return true;
    default: return false;
  }
}
