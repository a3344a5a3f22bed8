// JPEG background loads at 800x600: libjpeg-turbo's own decode of the bytes
// beside our decoder on the same bytes and beside a whole loadImageTag of the
// same file (lookup, read, decode), so their ratio can be read from one run.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "graphics/image.h"
#include "platform/platform.h"
#include "app/engine_host.h"

namespace {

constexpr int32_t kWidth = 800, kHeight = 600;
constexpr int kQuality = 90;

// A photo-like background (smooth gradients, soft shapes, some grain),
// compressed as games ship them: 4:2:0 at quality 90.
const std::vector<uint8_t>& backgroundJpeg() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const double wave = 40.0 * std::sin(x * 0.013) * std::cos(y * 0.021);
        uint8_t* p = rgb.data() + (size_t(y) * kWidth + size_t(x)) * 3;
        p[0] = uint8_t(std::clamp(90.0 + x * 0.15 + wave + (seed >> 29), 0.0, 255.0));
        p[1] = uint8_t(std::clamp(120.0 + y * 0.12 - wave + ((seed >> 26) & 7), 0.0, 255.0));
        p[2] = uint8_t(std::clamp(160.0 - (x + y) * 0.08 + wave * 0.5, 0.0, 255.0));
      }
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(h, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &out, &size, TJSAMP_420, kQuality, 0);
    std::vector<uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(h);
    return jpeg;
  }();
  return bytes;
}

// The peer: TurboJPEG alone, header and decode into a buffer allocated once.
void BM_JpegBareTurboJpeg(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = backgroundJpeg();
  tjhandle h = tjInitDecompress();
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
  for (auto _ : state) {
    int w = 0, hgt = 0, sub = 0, cs = 0;
    tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &w, &hgt, &sub, &cs);
    tjDecompress2(h, jpeg.data(), jpeg.size(), out.data(), w, w * 3, hgt, TJPF_BGR, 0);
    benchmark::ClobberMemory();
  }
  tjDestroy(h);
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// Our decoder on the same bytes, into a fresh surface as every load makes.
void BM_JpegDecodeJpeg(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = backgroundJpeg();
  std::string reason;
  for (auto _ : state) {
    Surface s;
    if (!decodeJpeg(jpeg.data(), jpeg.size(), s, reason)) state.SkipWithError(reason.c_str());
    benchmark::DoNotOptimize(s.bitmap.pixels.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// The whole road of a `bg` picture: loadImageTag on a loose file of a game
// folder (lookup, read, decode), headless.
void BM_JpegLoadImageTag(benchmark::State& state) {
  namespace fs = std::filesystem;
  char folder[] = "/tmp/lumora-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return state.SkipWithError("no temporary folder");
  {
    std::ofstream f(std::string(folder) + "/bg.jpg", std::ios::binary);
    f.write(reinterpret_cast<const char*>(backgroundJpeg().data()), std::streamsize(backgroundJpeg().size()));
  }
  plat::Options options;
  options.gameDir = folder;
  std::string error;
  if (!plat::init(options, error)) return state.SkipWithError(error.c_str());
  auto e = makeEngine();
  e->script.text = "\n";
  Surface s;
  for (auto _ : state) {
    resetSurface(s);  // else the same tag only rewinds
    loadImageTag(*e, s, "bg.jpg");
    benchmark::DoNotOptimize(s.bitmap.pixels.data());
  }
  if (s.bitmap.width != kWidth) state.SkipWithError("the picture did not load");
  plat::shutdown();
  fs::remove_all(folder);
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

BENCHMARK(BM_JpegBareTurboJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoadImageTag)->Unit(benchmark::kMillisecond);

}  // namespace
