// LZSS decoding beside zlib inflate on the same files (throughput in decoded bytes).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "archive/lzss.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kPictureWidth = 800, kPictureHeight = 600;  // a full-screen background
// 2u << 20 is 2,097,152 bytes; textSample stops at the first word that reaches it, so the text can
// run a few bytes longer.
constexpr size_t kTextBytes = 2u << 20;

// A 24-bit background as it sits in a BMP: smooth shading with grain.
Bytes pictureSample() {
  // The fixed seed keeps the bytes the same on every run, and rng() % 8 == 0 adds 1 to about one
  // byte in eight as grain; for example x = 8, y = 3, c = 1 gives (2 + 1) * 2 = 6 or 7.
  std::mt19937 rng(1);
  Bytes out;
  out.reserve(size_t(kPictureWidth) * kPictureHeight * 3);
  for (int32_t y = 0; y < kPictureHeight; ++y)
    for (int32_t x = 0; x < kPictureWidth; ++x)
      for (int32_t c = 0; c < 3; ++c) out.push_back(uint8_t((x / 4 + y / 3) * (c + 1) + (rng() % 8 == 0)));
  return out;
}

// Script-like text: lines drawn from a small vocabulary.
Bytes textSample() {
  static const char* const kWords[] = {"bg ", "\"image\\\\bg01.jpg\"", ",10", "\r\n", "wait 500", "mov %0,",
                                       "\x82\xa0\x82\xa2\x82\xa4", "@", "\\", "lsp 1,", "if %1==2 goto *", "print 1"};
  std::mt19937 rng(2);
  Bytes out;
  while (out.size() < kTextBytes) {
    const char* w = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    while (*w) out.push_back(uint8_t(*w++));
  }
  return out;
}

const Bytes& sample(int64_t which) {
  // Both samples are built once, on the first call, and shared by both benchmarks; 0 picks the
  // picture and any other value picks the text.
  static const Bytes picture = pictureSample(), text = textSample();
  return which == 0 ? picture : text;
}

void BM_LzssDecode(benchmark::State& state) {
  const Bytes& original = sample(state.range(0));
  Bytes coded, out(original.size());
  // Encoding runs before the timed loop, so only decoding is measured.
  lzssEncode(original.data(), original.size(), coded);
  for (auto _ : state) {
    size_t n = lzssDecode(coded.data(), coded.size(), out.data(), out.size());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  // This checks only the last decode, after timing; a mismatch marks the run as an error.
  if (out != original) state.SkipWithError("LZSS round trip differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(original.size()));
  state.counters["ratio"] = double(coded.size()) / double(original.size());
  state.SetLabel(state.range(0) == 0 ? "picture" : "text");
}

void BM_ZlibInflate(benchmark::State& state) {
  const Bytes& original = sample(state.range(0));
  // compressBound is zlib's worst case, and compress2 then shrinks codedSize to the real length
  // that uncompress reads.
  uLongf codedSize = compressBound(uLong(original.size()));
  Bytes coded(codedSize), out(original.size());
  compress2(coded.data(), &codedSize, original.data(), uLong(original.size()), Z_DEFAULT_COMPRESSION);
  for (auto _ : state) {
    // outSize is reset every turn because uncompress writes the decoded length back into it.
    uLongf outSize = uLongf(out.size());
    int rc = uncompress(out.data(), &outSize, coded.data(), codedSize);
    benchmark::DoNotOptimize(rc);
    benchmark::ClobberMemory();
  }
  if (out != original) state.SkipWithError("zlib round trip differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(original.size()));
  state.counters["ratio"] = double(codedSize) / double(original.size());
  state.SetLabel(state.range(0) == 0 ? "picture" : "text");
}

}  // namespace

// Arg 0 runs the picture sample and Arg 1 the text.
BENCHMARK(BM_LzssDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
