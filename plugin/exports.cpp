// The functions the program exports to plug-ins, as C functions of the
// executable (it is linked with its symbols exported, so a plug-in resolves
// them when it is loaded). They work on the one running engine.
//
// A script error raised inside one of them cannot unwind through the
// plug-in's C frames: it is caught here, kept in the engine, and raised again
// when the plug-in returns. Bad arguments (null pointers, sprite numbers out
// of range, nonsense sizes) make a function do nothing and return 0.
#include <algorithm>
#include <cstring>
#include <string>

#include "archive/archive.h"
#include "engine/engine.h"
#include "engine/wait.h"
#include "graphics/image.h"
#include "graphics/plugin_draw.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/platform.h"
#include "plugin/plugin.h"
#include "text/text_window.h"

namespace {

constexpr int32_t kLargestContextSide = 16384;  // a plug-in's drawing context larger than this is refused
constexpr uint32_t kDoEventsSleepMs = 2;
constexpr size_t kListedFaces = 180;            // as many faces as the Font menu lists

// Runs `f` on the running engine; on a raised error keeps it and returns `fallback`.
template <class R, class F>
R guarded(R fallback, F&& f) noexcept {
  Engine* e = pluginEngine();
  if (e == nullptr) return fallback;
  try {
    return f(*e);
  } catch (...) {
    if (!e->pluginError) e->pluginError = std::current_exception();
    return fallback;
  }
}

LumoDC contextOf(Surface& s, LumoDrawingContext& out) {
  out.bits = s.bitmap.pixels.data();
  out.width = s.bitmap.width;
  out.height = s.bitmap.height;
  out.stride = s.bitmap.stride;
  return &out;
}

Surface* spriteSurface(Engine& e, int sprite) {
  if (sprite < 0 || sprite >= kMaxSprites) return nullptr;
  return &e.scene.sprites[size_t(sprite)].surface;
}

// Whether a plug-in's context can be written: its pixels, a sane size and a
// stride that holds a 24-bit row.
bool usableContext(const LumoDrawingContext* dc) {
  return dc != nullptr && dc->bits != nullptr && dc->width > 0 && dc->height > 0 &&
         dc->width <= kLargestContextSide && dc->height <= kLargestContextSide &&
         int64_t(dc->stride) >= int64_t(dc->width) * 3;
}

// Copies a picture into a plug-in's context through a surface of the
// context's size: what the picture does not cover keeps its pixels.
template <class Copy>
int copyIntoContext(LumoDC dest, Copy&& copy) {
  if (!usableContext(dest)) return 0;
  Surface target;
  createSurface(target, dest->width, dest->height, 24);
  const size_t rowBytes = size_t(dest->width) * 3;
  for (int32_t y = 0; y < dest->height; ++y) {
    std::memcpy(target.bitmap.pixels.data() + size_t(y) * size_t(target.bitmap.stride),
                dest->bits + size_t(y) * size_t(dest->stride), rowBytes);
  }
  copy(target);
  for (int32_t y = 0; y < dest->height; ++y) {
    std::memcpy(dest->bits + size_t(y) * size_t(dest->stride),
                target.bitmap.pixels.data() + size_t(y) * size_t(target.bitmap.stride), rowBytes);
  }
  return 1;
}

}  // namespace

extern "C" {

LumoWindow LUMO_CALL LumoGetWindow(void) { return reinterpret_cast<LumoWindow>(pluginEngine()); }

int LUMO_CALL LumoGetWindowSize(int* width, int* height) {
  return guarded(0, [&](Engine& e) {
    if (width) *width = e.screen.width;
    if (height) *height = e.screen.height;
    return e.screen.height;
  });
}

LumoDC LUMO_CALL LumoGetDestDC(void) {
  return guarded(LumoDC(nullptr), [](Engine& e) { return contextOf(e.screen.displaySurface, e.plugins.destContext); });
}

LumoDC LUMO_CALL LumoGetSrcDC(void) {
  return guarded(LumoDC(nullptr), [](Engine& e) { return contextOf(e.screen.sceneSurface, e.plugins.srcContext); });
}

int LUMO_CALL LumoRefreshWindow(void) {
  return guarded(0, [](Engine& e) {
    presentDisplay(e);
    return 1;
  });
}

int LUMO_CALL LumoDoEvents(void) {
  // Asked to stop on any failure: the program is ending then.
  return guarded(1, [](Engine& e) {
    WaitRequest request;
    request.reasons = kWaitTime;
    request.deadline = plat::nowMs() + kDoEventsSleepMs;
    request.sliceMs = kDoEventsSleepMs;
    const bool reset = waitFor(e, request) == WaitEnd::Reset;
    return e.loop.quitRequested || reset ? 1 : 0;
  });
}

int LUMO_CALL LumoGetFontType(char* face, int* index) {
  return guarded(0, [&](Engine& e) {
    const std::string& selected = e.text.selectedFace;
    if (face) {
      const size_t n = std::min(selected.size(), size_t(LUMO_FACE_NAME_SIZE - 1));
      std::memcpy(face, selected.data(), n);
      face[n] = '\0';
    }
    const std::vector<std::string> faces = plat::japaneseFixedPitchFaces(kListedFaces);
    for (size_t i = 0; i < faces.size(); ++i) {
      if (index && plat::utf8ToCp932(faces[i]) == selected) *index = int(i);
    }
    return 0;
  });
}

int LUMO_CALL LARGetFile(const char* name, char* archivePath, int* offset, int* length) {
  return guarded(0, [&](Engine& e) {
    if (name == nullptr) return 0;
    std::string path;
    int32_t at = 0, size = 0;
    if (!larGetFile(e.archives, name, path, at, size)) return 0;
    if (archivePath) {
      const size_t n = std::min(path.size(), size_t(LUMO_PATH_SIZE - 1));
      std::memcpy(archivePath, path.data(), n);
      archivePath[n] = '\0';
    }
    if (offset) *offset = at;
    if (length) *length = size;
    return 1;
  });
}

void LUMO_CALL AllocDIB(DibInfo* out, const char* imageTag) {
  if (out == nullptr) return;
  *out = DibInfo{0, 0, 0, nullptr};
  guarded(0, [&](Engine& e) {
    if (imageTag == nullptr) return 0;
    Surface loaded;
    loadImageTag(e, loaded, imageTag);
    DibCopy copy;
    allocDIB(loaded, copy);
    *out = DibInfo{copy.width, copy.height, copy.paletteCount, copy.pixels};
    return 1;
  });
}

void LUMO_CALL FreeDIB(DibInfo* dib) {
  if (dib == nullptr) return;
  DibCopy copy;
  copy.pixels = static_cast<uint8_t*>(dib->bits);
  freeDIB(copy);
  *dib = DibInfo{0, 0, 0, nullptr};
}

int LUMO_CALL GetSpriteData(int sprite, int* cellWidth, int* height, int* cellCount) {
  return guarded(0, [&](Engine& e) {
    Surface* s = spriteSurface(e, sprite);
    if (s == nullptr) return 0;
    int32_t w = 0, h = 0, cells = 0;
    const int32_t count = getSpriteData(*s, w, h, cells);
    if (cellWidth) *cellWidth = w;
    if (height) *height = h;
    if (cellCount) *cellCount = cells;
    return int(count);
  });
}

int LUMO_CALL BltSpriteTo(LumoDC dest, int sprite) {
  return guarded(0, [&](Engine& e) {
    Surface* s = spriteSurface(e, sprite);
    if (s == nullptr) return 0;
    return copyIntoContext(dest, [&](Surface& target) { bltSpriteTo(*s, target); });
  });
}

int LUMO_CALL BltBGTo(LumoDC dest) {
  return guarded(0, [&](Engine& e) {
    return copyIntoContext(dest, [&](Surface& target) { bltBGTo(e.screen, target); });
  });
}

int LUMO_CALL DrawBG(void) {
  return guarded(0, [](Engine& e) {
    drawBG(e.screen);
    return 1;
  });
}

void LUMO_CALL DrawBG2(int centreX, int centreY, int scaleX, int scaleY, int angle) {
  guarded(0, [&](Engine& e) {
    drawBG2(e.screen, centreX, centreY, scaleX, scaleY, angle);
    return 1;
  });
}

void LUMO_CALL DrawSP(int sprite, int cell, int alpha, int x, int y) {
  guarded(0, [&](Engine& e) {
    if (Surface* s = spriteSurface(e, sprite)) drawSP(e.screen, *s, cell, alpha, x, y);
    return 1;
  });
}

void LUMO_CALL DrawSP2(int sprite, int cell, int alpha, int centreX, int centreY, int scaleX, int scaleY, int angle) {
  guarded(0, [&](Engine& e) {
    if (Surface* s = spriteSurface(e, sprite)) drawSP2(e.screen, *s, cell, alpha, centreX, centreY, scaleX, scaleY, angle);
    return 1;
  });
}

void LUMO_CALL RenderSprite(int sprite, int cell, int x, int y, int alpha) {
  guarded(0, [&](Engine& e) {
    if (Surface* s = spriteSurface(e, sprite)) renderSprite(e.screen, *s, cell, x, y, alpha);
    return 1;
  });
}

int LUMO_CALL DrawClear(void) {
  return guarded(0, [](Engine& e) {
    drawClear(e.screen);
    return 1;
  });
}

int LUMO_CALL DrawFill(int red, int green, int blue) {
  return guarded(0, [&](Engine& e) {
    drawFill(e.screen, red, green, blue);
    return 1;
  });
}

}  // extern "C"
