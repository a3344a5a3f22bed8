// Movie playback at 800x600: decoding every frame and converting it into an
// engine-layout picture, as a fraction of the movie's own duration (below 1
// keeps up with real time; the rest of a frame's time is the engine's).
// Decoding alone, into no picture, is measured beside it to show the share
// of the conversion; and the engine's own road, where each new frame is also
// laid over the display and given to the window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "engine/engine.h"
#include "graphics/movie_player.h"
#include "graphics/screen.h"
#include "platform/movie.h"
#include "platform/platform.h"
#include "sound/movie.h"

namespace {

constexpr int32_t kWidth = 800, kHeight = 600;
constexpr int32_t kRate = 25;
constexpr int32_t kFrames = 100;                       // four seconds
constexpr int64_t kVideoBitRate = 4000000;             // a generous rate for a game's opening movie
constexpr double kMovieSeconds = double(kFrames) / kRate;

struct Codec {
  const char* name;
  const char* container;
  const char* encoder;
};
constexpr Codec kCodecs[] = {{"mpeg1.mpg", "mpeg", "mpeg1video"}, {"h264.mp4", "mp4", "libx264"}};

// Moving gradients with grain: motion to predict, detail to code.
void drawFrame(int32_t index, const plat::PictureView& v) {
  uint32_t seed = 2024u + uint32_t(index);
  for (int32_t y = 0; y < v.height; ++y) {
    uint8_t* row = v.pixels + size_t(v.height - 1 - y) * size_t(v.stride);
    for (int32_t x = 0; x < v.width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      double wave = 50.0 * std::sin((x + 6 * index) * 0.02) * std::cos((y - 3 * index) * 0.017);
      row[3 * x] = uint8_t(std::clamp(128.0 + wave + (seed >> 29), 0.0, 255.0));
      row[3 * x + 1] = uint8_t(std::clamp(60.0 + y * 0.2 - wave, 0.0, 255.0));
      row[3 * x + 2] = uint8_t(std::clamp(40.0 + ((x + 4 * index) % kWidth) * 0.25, 0.0, 255.0));
    }
  }
}

// The movie file for a codec, written once per run into a temporary folder.
const std::string& movieFile(const Codec& c) {
  // The folder goes with the program.
  struct Folder {
    std::string path = (std::filesystem::temp_directory_path() / "lumora-movie-bench").string();
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder;
  const std::string& dir = folder.path;
  static std::string paths[std::size(kCodecs)];
  std::string& path = paths[&c - kCodecs];
  if (!path.empty()) return path;
  plat::MovieWriteSpec spec;
  spec.container = c.container;
  spec.videoCodec = c.encoder;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.frameRate = kRate;
  spec.frameCount = kFrames;
  spec.videoBitRate = kVideoBitRate;
  spec.drawFrame = drawFrame;
  std::string error;
  std::string target = dir + "/" + c.name;
  if (plat::writeMovie(target, spec, error)) path = target;
  return path;
}

// Plays the whole movie frame by frame; `convert` false decodes into no picture.
void playMovie(benchmark::State& state, bool convert) {
  const Codec& c = kCodecs[state.range(0)];
  const std::string& file = movieFile(c);
  if (file.empty()) {
    state.SkipWithError("the encoder is missing");
    return;
  }
  int32_t stride = ((kWidth * 24 + 31) / 32) * 4;
  std::vector<uint8_t> pixels(size_t(stride) * kHeight);
  plat::PictureView target{convert ? pixels.data() : nullptr, kWidth, kHeight, stride};
  double seconds = 0;
  for (auto _ : state) {
    plat::MovieInfo info;
    std::string error;
    state.PauseTiming();
    plat::Movie* movie = plat::openMovie(file, info, error);
    state.ResumeTiming();
    if (movie == nullptr) {
      state.SkipWithError(error.c_str());
      return;
    }
    auto begin = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < kFrames; ++i) plat::movieFrameAt(movie, int64_t(i) * 1000 / kRate, target);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    benchmark::DoNotOptimize(pixels.data());
    state.PauseTiming();
    plat::closeMovie(movie);
    state.ResumeTiming();
  }
  state.SetLabel(c.name);
  state.counters["of_duration"] = seconds / (double(state.iterations()) * kMovieSeconds);
  state.counters["fps"] = double(state.iterations()) * kFrames / seconds;
}

void BM_MovieDecodeAndConvert(benchmark::State& state) { playMovie(state, true); }
void BM_MovieDecodeOnly(benchmark::State& state) { playMovie(state, false); }

// The MPEG-1 movie played as the engine plays an asynchronous one: a wait
// turn every frame brings it to the clock (free on the headless clock), the
// new frame is converted and the window is given it: the picture itself when
// it covers the screen (range 0), else the display copied with a 640 × 480
// picture laid over it (range 1).
void BM_MovieThroughTheEngine(benchmark::State& state) {
  static const bool ready = [] {
    plat::Options o;
    std::string error;
    return plat::init(o, error);
  }();
  const std::string& file = movieFile(kCodecs[0]);
  if (!ready || file.empty()) {
    state.SkipWithError("no headless platform or no encoder");
    return;
  }
  bool full = state.range(0) == 0;
  MovieRect rect = full ? MovieRect{0, 0, kWidth, kHeight} : MovieRect{80, 60, 640, 480};
  EnginePtr e = makeEngine();
  createScreenBuffers(e->screen, kWidth, kHeight);
  MovieState& m = e->movie;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string error;
    m.handle.reset(plat::openMovie(file, m.info, error));
    if (!m.handle) {
      state.SkipWithError(error.c_str());
      return;
    }
    m.play.rect = rect;
    m.play.async = true;
    m.playing = true;
    createBitmap(m.picture, rect.width, rect.height);
    m.passStartMs = plat::nowMs();
    state.ResumeTiming();
    auto begin = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < kFrames; ++i) {
      plat::sleepMs(1000 / kRate);
      movieUpkeep(*e);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.PauseTiming();
    closeGameMovie(*e);
    state.ResumeTiming();
  }
  state.SetLabel(full ? "mpeg1, full screen" : "mpeg1, 640x480 over the display");
  state.counters["of_duration"] = seconds / (double(state.iterations()) * kMovieSeconds);
}

BENCHMARK(BM_MovieDecodeAndConvert)->DenseRange(0, std::size(kCodecs) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieDecodeOnly)->DenseRange(0, std::size(kCodecs) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieThroughTheEngine)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
