// Drawing and ticking the layers plug-ins provide.
#include "graphics/plugin_layers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/encoding.h"

namespace {

// A plug-in write up to this many bytes beyond either end of the scene copy lands in guard bytes
// and is noticed after Draw returns.
constexpr size_t kDrawGuardBytes = 4096;  // before and after the scene copy a layer draws into
constexpr uint8_t kGuardByte = 0xA5;

// Whether a guard area still holds only guard bytes.
bool guardIntact(const uint8_t* bytes, size_t count) {
  return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == kGuardByte; });
}

}  // namespace

void drawPluginLayer(Engine& e, int32_t layer, const int32_t area[4]) {
  if (layer < 0 || layer >= kLayerCount) return;
  PluginLayer& L = e.scene.plugins.layers[size_t(layer)];
  Bitmap& scene = e.screen.sceneSurface.bitmap;
  if (L.draw == nullptr || scene.pixels.empty()) return;
  std::vector<uint8_t>& scratch = e.scene.plugins.drawScratch;
  const size_t bytes = scene.imageSize();
  // Refilled on every call, so the guard check sees only this call's writes.
  scratch.assign(bytes + 2 * kDrawGuardBytes, kGuardByte);
  uint8_t* bits = scratch.data() + kDrawGuardBytes;
  std::memcpy(bits, scene.pixels.data(), bytes);
  LumoRect rect{area[0], area[1], area[2], area[3]};
  setPluginEngine(&e);
  L.draw(bits, &rect);
  // The area is inclusive at 3 bytes a pixel: left 10 and right 19 give 30 bytes a row.
  const size_t rowBytes = size_t(area[2] - area[0] + 1) * 3;
  for (int32_t y = area[1]; y <= area[3]; ++y) {
    // Bitmap rows run bottom-up: screen row 0 of a 480-high scene is bitmap row 479.
    const size_t at = size_t(scene.height - 1 - y) * size_t(scene.stride) + size_t(area[0]) * 3;
    std::memcpy(scene.pixels.data() + at, bits + at, rowBytes);
  }
  // After the copy-back, any remaining difference between the copy and the scene lies outside the
  // area.
  const bool outside = std::memcmp(bits, scene.pixels.data(), bytes) != 0 ||
                       !guardIntact(scratch.data(), kDrawGuardBytes) ||
                       !guardIntact(bits + bytes, kDrawGuardBytes);
  if (outside && !L.warnedOutside) {
    std::fprintf(stderr, "lumora: layer %d (%s) drew outside its rectangle; that part is dropped\n", layer,
                 plat::cp932ToUtf8(L.library).c_str());
    L.warnedOutside = true;
  }
  raisePendingPluginError(e);
}

bool tickPluginLayer(Engine& e, int32_t layer, uint32_t now) {
  if (layer < 0 || layer >= kLayerCount) return false;
  PluginLayer& L = e.scene.plugins.layers[size_t(layer)];
  // Due only when more than interval ms have passed; the unsigned difference survives clock wrap,
  // so lastTick 0xFFFFFF00 and now 0x100 give 512.
  if (L.interval <= 0 || L.timer == nullptr || now - L.lastTick <= uint32_t(L.interval)) return false;
  // Stored before the call, so the next period counts from this tick.
  L.lastTick = now;
  setPluginEngine(&e);
  const bool redraw = L.timer() != 0;
  raisePendingPluginError(e);
  return redraw;
}
