// Save-point benchmark: the snapshot the main loop takes at every page, with
// all 1000 sprites set, beside a memcpy of as many bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "engine/engine.h"
#include "graphics/scene.h"
#include "ui/save_game.h"
#include "save/save_state.h"

namespace {

constexpr int32_t kSpriteSide = 8;  // sprite pictures are tiny: only their records are saved

// An engine with every sprite holding a tag, a place, a cell and an opacity,
// and the local variables holding numbers and short strings.
EnginePtr makeSavedGame() {
  auto e = makeEngine();
  e->script.text = "*start\nあいう\\\n";
  e->loop.scriptPos = 7;
  for (int32_t n = 0; n < kMaxSprites; ++n) {
    SpriteSlot& s = e->scene.sprites[size_t(n)];
    s.tag = ":a/2,0,3;sprites/sprite" + std::to_string(n) + ".bmp";
    createSurface(s.surface, kSpriteSide, kSpriteSide, 24);
    s.surface.cellCount = 2;
    s.surface.cell = n % 2;
    s.surface.alpha = n % 256;
    s.x = n;
    s.y = 2 * n;
    s.visible = n % 3 != 0;
  }
  for (int32_t n = 0; n < e->vars.globalBorder; ++n) {
    e->vars.numVars[n] = n * 7;
    e->vars.strVars[n] = "string " + std::to_string(n);
  }
  return e;
}

void BM_SnapshotWith1000Sprites(benchmark::State& state) {
  auto e = makeSavedGame();
  for (auto _ : state) {
    takeSnapshot(*e);
    benchmark::DoNotOptimize(e->save.snapshot.bytes.data());
  }
  state.counters["bytes"] = double(e->save.snapshot.bytes.size());
}
BENCHMARK(BM_SnapshotWith1000Sprites)->Unit(benchmark::kMicrosecond);

// The peer: copying the bytes such a snapshot holds.
void BM_SnapshotBytesMemcpy(benchmark::State& state) {
  auto e = makeSavedGame();
  takeSnapshot(*e);
  const std::vector<uint8_t> from = e->save.snapshot.bytes;
  std::vector<uint8_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.counters["bytes"] = double(from.size());
}
BENCHMARK(BM_SnapshotBytesMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
