// Scene benchmarks at 800 × 600: composing a full scene (background, three
// alpha characters, 50 colour-key sprites), with and without the colour
// filters, and one step of each transition kind, beside a memcpy of the
// frame measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/app.h"
#include "engine/engine.h"
#include "graphics/effects.h"
#include "graphics/filters.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/platform.h"
#include "app/engine_host.h"

namespace {

constexpr int32_t kW = 800, kH = 600;

void fillPattern(Surface& s, uint32_t seed) {
  for (size_t i = 0; i < s.bitmap.pixels.size(); ++i) s.bitmap.pixels[i] = uint8_t((i * 2654435761u + seed) >> 13);
}

// An engine holding the benchmark scene, every element marked dirty.
EnginePtr makeScene() {
  auto e = makeEngine();
  e->script.text = "\n";
  createScreenBuffers(e->screen, kW, kH);
  fillPattern(e->screen.bgSurface, 1);
  fillPattern(e->screen.displaySurface, 2);
  for (int32_t i = 0; i < kCharacterCount; ++i) {
    Character& c = e->scene.characters[i];
    createSurface(c.surface, 2 * 300, 500, 24);  // alpha: colour, then mask
    fillPattern(c.surface, 10 + i);
    c.surface.transMode = kTransAlpha;
    c.tag = "c";
    c.x = 50 + 250 * i;
    c.y = 100;
  }
  for (int32_t n = 0; n < 50; ++n) {
    SpriteSlot& s = e->scene.sprites[size_t(n * 20)];
    createSurface(s.surface, 64, 64, 24);
    fillPattern(s.surface, 100 + n);
    s.surface.transMode = kTransLeftUp;
    s.tag = "s";
    s.visible = 1;
    s.x = (n * 97) % (kW - 64);
    s.y = (n * 53) % (kH - 64);
  }
  return e;
}

void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<uint8_t> a(size_t(kW) * kH * 3, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_FrameMemcpy);

void BM_ComposeFullScene(benchmark::State& state) {
  auto e = makeScene();
  for (auto _ : state) {
    addDirtyRect(e->screen, 0, 0, kW - 1, kH - 1);
    composeScene(*e);
    benchmark::DoNotOptimize(e->screen.sceneSurface.bitmap.pixels.data());
  }
}
BENCHMARK(BM_ComposeFullScene)->Unit(benchmark::kMillisecond);

// The same scene as a monochrome flashback: inverted first, then tinted.
void BM_ComposeFullSceneMonocroNega(benchmark::State& state) {
  auto e = makeScene();
  e->scene.monocroOn = 1;
  e->scene.monocroColour = 0xFFC080;
  e->scene.negaMode = kNegaBeforeMonocro;
  for (auto _ : state) {
    addDirtyRect(e->screen, 0, 0, kW - 1, kH - 1);
    composeScene(*e);
    benchmark::DoNotOptimize(e->screen.sceneSurface.bitmap.pixels.data());
  }
}
BENCHMARK(BM_ComposeFullSceneMonocroNega)->Unit(benchmark::kMillisecond);

// The filters alone over a whole frame.
void BM_ColourFiltersFullFrame(benchmark::State& state) {
  auto e = makeScene();
  const ClipRect all{0, 0, kW - 1, kH - 1};
  for (auto _ : state) {
    applyColourFilters(e->screen.sceneSurface, all, kNegaBeforeMonocro, true, 0xFFC080);
    benchmark::DoNotOptimize(e->screen.sceneSurface.bitmap.pixels.data());
  }
}
BENCHMARK(BM_ColourFiltersFullFrame)->Unit(benchmark::kMillisecond);

// One transition of the kind with its whole duration squeezed into one
// step: the cost of a single frame of drawing (the virtual clock of the
// headless platform makes the waits free).
void BM_TransitionStep(benchmark::State& state) {
  static bool ready = [] {
    plat::Options o;
    std::string error;
    return plat::init(o, error);
  }();
  benchmark::DoNotOptimize(ready);
  auto e = makeScene();
  addDirtyRect(e->screen, 0, 0, kW - 1, kH - 1);
  composeScene(*e);
  e->effects.effectBlank = 0;
  const int32_t kind = int32_t(state.range(0));
  EffectRun run;
  run.rect = ClipRect{0, 0, kW - 1, kH - 1};
  EffectSpec spec{kind, 0, ""};
  for (auto _ : state) {
    run.start = plat::nowMs();
    runEffectKind(*e, kind, spec, run);
    benchmark::DoNotOptimize(e->screen.displaySurface.bitmap.pixels.data());
  }
  state.SetLabel("kind " + std::to_string(kind) + ", every step of a zero-length run");
}
BENCHMARK(BM_TransitionStep)->Arg(2)->Arg(6)->Arg(10)->Arg(11)->Arg(13)->Arg(16)->Arg(17)->Arg(90)
    ->Unit(benchmark::kMillisecond);

}  // namespace
