// blt at 800 x 600: the button picture copied into the window's picture, a
// whole screen and a 200 x 200 region, unscaled and stretched, each beside a
// memcpy of the same bytes measured in the same run (compare bytes_per_second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/draw.h"
#include "graphics/surface.h"

namespace {

constexpr int32_t kWidth = 800, kHeight = 600;

Surface makePicture(uint32_t seed) {
  Surface s;
  createSurface(s, kWidth, kHeight, 24);
  for (uint8_t& byte : s.bitmap.pixels) {
    seed = seed * 1664525u + 1013904223u;
    byte = uint8_t(seed >> 24);
  }
  return s;
}

// blt of a w x h block; `sourceSide` other than w stretches it.
void bltBlock(benchmark::State& state, int32_t w, int32_t h, int32_t sourceW, int32_t sourceH) {
  Surface button = makePicture(3), window = makePicture(5);
  for (auto _ : state) {
    stretchBlock(window, 0, 0, w, h, button, 0, 0, sourceW, sourceH);
    benchmark::DoNotOptimize(window.bitmap.pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 3);
}

void memcpyBlock(benchmark::State& state, int32_t w, int32_t h) {
  std::vector<uint8_t> from(size_t(w) * h * 3, 1), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}

void BM_BltFullScreen(benchmark::State& state) { bltBlock(state, kWidth, kHeight, kWidth, kHeight); }
void BM_MemcpyFullScreen(benchmark::State& state) { memcpyBlock(state, kWidth, kHeight); }
void BM_BltRegion200(benchmark::State& state) { bltBlock(state, 200, 200, 200, 200); }
void BM_MemcpyRegion200(benchmark::State& state) { memcpyBlock(state, 200, 200); }
// 200 x 200 drawn from 100 x 100 (enlarged) and from 400 x 400 (shrunk).
void BM_BltRegion200Enlarged(benchmark::State& state) { bltBlock(state, 200, 200, 100, 100); }
void BM_BltRegion200Shrunk(benchmark::State& state) { bltBlock(state, 200, 200, 400, 400); }

BENCHMARK(BM_BltFullScreen);
BENCHMARK(BM_MemcpyFullScreen);
BENCHMARK(BM_BltRegion200);
BENCHMARK(BM_MemcpyRegion200);
BENCHMARK(BM_BltRegion200Enlarged);
BENCHMARK(BM_BltRegion200Shrunk);

}  // namespace
