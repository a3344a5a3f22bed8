// Blit kernels at 800x600: per-pixel-alpha and colour-key sprites in pixels
// per second, and a cross-fade step next to a memcpy of the same frame, so
// their ratio can be read from one run (compare bytes_per_second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/blit.h"
#include "graphics/surface.h"

namespace {

constexpr int32_t kWidth = 800, kHeight = 600;
constexpr int64_t kPixels = int64_t(kWidth) * kHeight;

// Deterministic, busy picture content (no two neighbouring bytes alike).
void paintNoise(Surface& s, uint32_t seed) {
  for (uint8_t& byte : s.bitmap.pixels) {
    seed = seed * 1664525u + 1013904223u;
    byte = uint8_t(seed >> 24);
  }
}

// A screen-wide alpha image: colour on the left, a mask on the right that
// runs from opaque through every partial value to transparent.
Surface makeAlphaSprite() {
  Surface s;
  createSurface(s, kWidth * 2, kHeight);
  paintNoise(s, 7);
  s.transMode = kTransAlpha;
  for (int32_t y = 0; y < kHeight; ++y) {
    uint8_t* mask = s.bitmap.rowFromTop(y) + size_t(kWidth) * 3;
    for (int32_t x = 0; x < kWidth; ++x) mask[x * 3] = uint8_t((x + y) & 255);
  }
  return s;
}

// A screen-wide colour-key image: a disc of noise on the key colour, so about
// 40% of its pixels are transparent, in runs as in real sprites.
Surface makeKeySprite() {
  Surface s;
  createSurface(s, kWidth, kHeight);
  paintNoise(s, 11);
  s.transMode = kTransKeyColour;
  s.keyRed = 0, s.keyGreen = 255, s.keyBlue = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const int32_t dx = x - kWidth / 2, dy = y - kHeight / 2;
      if (dx * dx + dy * dy > 300 * 300) {
        uint8_t* p = s.bitmap.rowFromTop(y) + size_t(x) * 3;
        p[0] = 0, p[1] = 255, p[2] = 0;
      }
    }
  return s;
}

Surface makeScreen(uint32_t seed) {
  Surface s;
  createSurface(s, kWidth, kHeight);
  paintNoise(s, seed);
  return s;
}

void BM_AlphaSpriteBlit(benchmark::State& state) {
  Surface sprite = makeAlphaSprite();
  Surface dest = makeScreen(3);
  sprite.alpha = int32_t(state.range(0));
  for (auto _ : state) {
    blitSprite(sprite, dest, nullptr, 0, 0);
    benchmark::DoNotOptimize(dest.bitmap.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_AlphaSpriteBlit)->Arg(-1)->Arg(128);

void BM_KeySpriteBlit(benchmark::State& state) {
  Surface sprite = makeKeySprite();
  Surface dest = makeScreen(5);
  sprite.alpha = int32_t(state.range(0));
  for (auto _ : state) {
    blitSprite(sprite, dest, nullptr, 0, 0);
    benchmark::DoNotOptimize(dest.bitmap.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_KeySpriteBlit)->Arg(-1)->Arg(128);

// One frame of the cross-fade: every second byte of the frame blended.
void BM_CrossFadeStep(benchmark::State& state) {
  Surface older = makeScreen(13), newer = makeScreen(17), out = makeScreen(19);
  const size_t n = older.bitmap.imageSize();
  int32_t frame = 0;
  for (auto _ : state) {
    crossFadeAlternateBytes(out.bitmap.pixels.data(), newer.bitmap.pixels.data(), older.bitmap.pixels.data(), n,
                            100, frame++ & 1);
    benchmark::DoNotOptimize(out.bitmap.pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(n));
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_CrossFadeStep);

// Every byte of the frame blended (the fade's last step, and other effects).
void BM_CrossFadeFull(benchmark::State& state) {
  Surface older = makeScreen(13), newer = makeScreen(17), out = makeScreen(19);
  const size_t n = older.bitmap.imageSize();
  for (auto _ : state) {
    crossFadeBytes(out.bitmap.pixels.data(), newer.bitmap.pixels.data(), older.bitmap.pixels.data(), n, 100);
    benchmark::DoNotOptimize(out.bitmap.pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(n));
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_CrossFadeFull);

// The peer: one memcpy of the same frame.
void BM_FrameMemcpy(benchmark::State& state) {
  Surface from = makeScreen(13), to = makeScreen(19);
  const size_t n = from.bitmap.imageSize();
  for (auto _ : state) {
    std::memcpy(to.bitmap.pixels.data(), from.bitmap.pixels.data(), n);
    benchmark::DoNotOptimize(to.bitmap.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(n));
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_FrameMemcpy);

}  // namespace
