// Transitions: the common frame every presentation goes through, the speed
// and skip rules, the effect commands, and the screen shakes.
#include "graphics/effects.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/values.h"
#include "engine/wait.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kQuakeStepMs = 100;
constexpr int32_t kMaxQuakeRounds = 100;  // quakex / quakey rounds; more would only repeat
constexpr int32_t kFlushoutFirst = 4, kFlushoutLast = 31;



bool isBuiltInKind(int32_t kind) { return (kind >= kEffectInstant && kind <= kEffectMaskFade) || kind == kEffectHold; }

// Marks a transition as running for as long as it runs, also when a report
// leaves it early.
struct PresentingGuard {
  Engine& e;
  int32_t before;
  explicit PresentingGuard(Engine& engine) : e(engine), before(engine.effects.presenting) { e.effects.presenting = 1; }
  ~PresentingGuard() { e.effects.presenting = before; }
};

void copySceneToDisplay(Engine& e, const ClipRect& r) {
  copyBlock(e.screen.displaySurface, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1,
            e.screen.sceneSurface, r.left, r.top);
}

// Shows `original` moved by (dx, dy), black where it no longer covers.
void showShifted(Engine& e, const Surface& original, int32_t dx, int32_t dy) {
  Surface& d = e.screen.displaySurface;
  const int32_t w = e.screen.width, h = e.screen.height;
  fillSurface(d, 0, 0, w, h, 0);
  copyBlock(d, dx, dy, w, h, original, 0, 0);
  presentDisplay(e);
}

// The display as it is, kept aside while a shake moves it about.
Surface snapshotDisplay(const Engine& e) {
  Surface copy;
  copy.bitmap = e.screen.displaySurface.bitmap;
  copy.hasImage = true;
  return copy;
}

void restoreDisplay(Engine& e, Surface& original) {
  e.screen.displaySurface.bitmap = std::move(original.bitmap);
  presentDisplay(e);
}

// Reads kind [, duration [, image]] as `effect` and `windoweffect` take them.
EffectSpec readEffectDefinition(Engine& e) {
  EffectSpec spec;
  spec.kind = readNumber(e);
  if (spec.kind == kEffectInstant) return spec;
  expectComma(e);
  spec.duration = readNumber(e);
  const bool needsImage = spec.kind == kEffectMaskWipe || spec.kind == kEffectMaskFade || spec.kind == kEffectLibrary;
  if (needsImage || skipSpaces(e) == ',') {
    expectComma(e);
    readString(e, spec.image);
  }
  return spec;
}

// A word argument: bare letters or a string.
std::string readWord(Engine& e) {
  std::string word;
  const char c = skipSpaces(e);
  if (isStringStart(c)) {
    readString(e, word);
  } else {
    const char* text = e.script.bytes();
    while (std::isalnum(static_cast<unsigned char>(text[e.loop.scriptPos])) || text[e.loop.scriptPos] == '_')
      word += char(std::tolower(static_cast<unsigned char>(text[e.loop.scriptPos++])));
    skipSpaces(e);
  }
  return word;
}

// The drawing context an effect library gets: the same layout as the one
// the exported functions hand to plug-ins.
struct EffectContext {
  uint8_t* bits;    // first byte of the bottom row
  int32_t width;
  int32_t height;
  int32_t stride;
};
struct EffectRect {
  int32_t left, top, right, bottom;  // inclusive
};
// An effect library's "Effect": window, display and scene contexts, the
// display and scene pixels, the rectangle, the parameter text, the duration.
using EffectProc = void (*)(EffectContext* window, EffectContext* display, EffectContext* scene, void* displayBits,
                            void* sceneBits, EffectRect* rect, const char* parameter, int32_t duration);

EffectContext effectContext(Surface& s) {
  return EffectContext{s.bitmap.pixels.data(), s.bitmap.width, s.bitmap.height, s.bitmap.stride};
}

// Kind 99: the library named before the first "/" of the effect's image
// runs the transition itself, with the text after it; the window shows the
// display picture, so it gets the display's context as the window's.
void runEffectLibrary(Engine& e, const EffectSpec& effect, const EffectRun& run) {
  const size_t slash = effect.image.find('/');
  const std::string library = effect.image.substr(0, slash);
  const std::string parameter = slash == std::string::npos ? std::string() : effect.image.substr(slash + 1);
  std::string reason;
  auto entry = reinterpret_cast<EffectProc>(plat::lookupLibraryEntry(e.libraries, library, "Effect", reason));
  if (entry == nullptr) {
    std::fprintf(stderr, "lumora: effect library: %s\n", reason.c_str());
    reportError(e, "エラー", "エフェクトに指定したDLLが不正です");
  }
  EffectContext display = effectContext(e.screen.displaySurface);
  EffectContext scene = effectContext(e.screen.sceneSurface);
  EffectRect rect{run.rect.left, run.rect.top, run.rect.right, run.rect.bottom};
  entry(&display, &display, &scene, display.bits, scene.bits, &rect, parameter.c_str(), run.duration);
  raisePendingPluginError(e);
}

}  // namespace


EffectSpec effectNumberSpec(const Engine& e, int32_t effectNumber) {
  if (effectNumber < 0 || effectNumber >= kEffectNumbers) return EffectSpec{};
  return e.effects.effectTable[effectNumber];
}

EffectTiming applySpeedRules(const Engine& e, int32_t kind, int32_t duration) {
  EffectTiming t{kind, std::max(duration, 0)};
  if (e.effects.effectSpeed == 1) t.duration /= 2;
  if (e.effects.effectSpeed == 2) t.kind = kEffectInstant;
  if (skipping(e.input)) {
    if (e.effects.effectCutOn) t.kind = kEffectInstant;
    else t.duration /= 8;
  }
  return t;
}

void presentScene(Engine& e, const EffectSpec& effect, const DirtyRect* rect) {
  if (effect.kind == kEffectNone) return;
  if (effect.kind == kEffectUndefined) reportError(e, "エラー", "未定義のエフェクトを使いました");
  EffectTiming timing = applySpeedRules(e, effect.kind, effect.duration);
  e.screen.dirtyRect = DirtyRect{};
  const int32_t w = e.screen.width, h = e.screen.height;
  if (!e.screen.displaySurface.hasImage || !e.screen.sceneSurface.hasImage) return;
  EffectRun run;
  run.rect = ClipRect{0, 0, w - 1, h - 1};
  if (rect) run.rect = ClipRect{std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, w - 1),
                                std::min(rect->bottom, h - 1)};
  if (run.rect.right < run.rect.left || run.rect.bottom < run.rect.top) return;
  if (!isBuiltInKind(timing.kind) && timing.kind != kEffectLibrary)
    reportError(e, "エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。");
  PresentingGuard guard(e);
  run.duration = timing.duration;
  run.start = plat::nowMs();
  if (timing.kind == kEffectLibrary) runEffectLibrary(e, effect, run);
  else if (timing.kind != kEffectInstant) runEffectKind(e, timing.kind, effect, run);
  if (timing.kind == kEffectMosaicOut || timing.kind == kEffectHold) {
    waitUntil(e, plat::nowMs() + uint32_t(std::max(e.effects.effectBlank, 0)));
    addDirtyRect(e.screen, 0, 0, w - 1, h - 1);
    return;
  }
  copySceneToDisplay(e, run.rect);
  presentDisplay(e);
  if (timing.kind != kEffectInstant) waitUntil(e, plat::nowMs() + uint32_t(std::max(e.effects.effectBlank, 0)));
}

void presentSceneNumber(Engine& e, int32_t effectNumber, const DirtyRect* rect) {
  presentScene(e, effectNumberSpec(e, effectNumber), rect);
}

// ---- commands

namespace {

void cmdEffect(Engine& e) {
  const int32_t n = readNumber(e);
  if (n < 2 || n >= kEffectNumbers) reportError(e, "パラメータエラー", "effect命令の第一パラメータは2～255です。");
  expectComma(e);
  e.effects.effectTable[n] = readEffectDefinition(e);
}

void cmdWindoweffect(Engine& e) { e.effects.windowEffect = readEffectDefinition(e); }
void cmdEffectblank(Engine& e) { e.effects.effectBlank = std::max(readNumber(e), 0); }
void cmdEffectcut(Engine& e) { e.effects.effectCutOn = 1; }
void cmdSeteffectspeed(Engine& e) { e.effects.effectSpeed = readNumber(e); }

void cmdGeteffectspeed(Engine& e) {
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", "geteffectspeedの第一引数は数字変数です。");
  ++e.loop.scriptPos;
  e.vars.numVars[readVariableNumber(e)] = e.effects.effectSpeed;
}

void cmdTransmode(Engine& e) {
  const std::string word = readWord(e);
  if (word == "leftup") e.images.defaultTransMode = kTransLeftUp;
  else if (word == "copy") e.images.defaultTransMode = kTransCopy;
  else if (word == "alpha") e.images.defaultTransMode = kTransAlpha;
}

// quake: d / 100 steps of 100 ms, each a random offset of up to 3 × amplitude
// on both axes.
void cmdQuake(Engine& e) {
  const int32_t amplitude = std::clamp(readNumber(e), -kMaxCoordinate, kMaxCoordinate);
  expectComma(e);
  const int32_t duration = std::max(readNumber(e), 0);
  if (!e.screen.displaySurface.hasImage) return;
  PresentingGuard guard(e);
  Surface original = snapshotDisplay(e);
  std::minstd_rand random(plat::nowMs());
  const uint32_t start = plat::nowMs();
  for (int32_t step = 0; step < duration / kQuakeStepMs; ++step) {
    const int32_t dx = amplitude * (int32_t(random() % 7) - 3), dy = amplitude * (int32_t(random() % 7) - 3);
    showShifted(e, original, dx, dy);
    waitUntil(e, start + uint32_t((step + 1) * kQuakeStepMs));
  }
  restoreDisplay(e, original);
}

// quakex / quakey: n rounds of swings of shrinking reach, 16 positions each.
void swing(Engine& e, bool horizontal) {
  const int32_t rounds = std::clamp(readNumber(e), 0, kMaxQuakeRounds);
  expectComma(e);
  const int64_t duration = std::max(readNumber(e), 0);
  if (!e.screen.displaySurface.hasImage || rounds == 0) return;
  PresentingGuard guard(e);
  Surface original = snapshotDisplay(e);
  const int32_t reachPerRound = horizontal ? 16 : 12;
  const uint32_t start = plat::nowMs();
  int64_t position = 0;
  for (int32_t k = 0; k < rounds; ++k) {
    const int32_t s = (reachPerRound / 4) * (rounds - k);
    // Out to +R, back, out to -R, back: four legs of four steps of s.
    const int32_t legs[4] = {s, -s, -s, s};
    int32_t offset = 0;
    for (int32_t leg : legs) {
      for (int32_t i = 0; i < 4; ++i) {
        offset += leg;
        showShifted(e, original, horizontal ? offset : 0, horizontal ? 0 : offset);
        ++position;
        waitUntil(e, start + uint32_t(position * duration / (16 * int64_t(rounds))));
      }
    }
  }
  restoreDisplay(e, original);
}

void cmdQuakex(Engine& e) { swing(e, true); }
void cmdQuakey(Engine& e) { swing(e, false); }

// One flushout step: the centred 3W/i × 3H/i part of `original` stretched
// over effectSurface and brightened by 8i, then laid over the scene at
// opacity 64.
void flushoutStep(Engine& e, const Surface& original, int32_t i) {
  const int32_t w = e.screen.width, h = e.screen.height;
  const int32_t sw = std::max(3 * w / i, 1), sh = std::max(3 * h / i, 1);
  const int32_t sx0 = (w - sw) / 2, sy0 = (h - sh) / 2;
  Surface& work = e.screen.effectSurface;
  const uint32_t raise = uint32_t(8 * i);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = original.bitmap.rowFromTop(sy0 + int32_t(int64_t(y) * sh / h));
    uint8_t* out = work.bitmap.rowFromTop(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = src + size_t(sx0 + int32_t(int64_t(x) * sw / w)) * 3;
      for (int ch = 0; ch < 3; ++ch) out[x * 3 + ch] = uint8_t(std::min<uint32_t>(255, p[ch] + raise));
    }
  }
  work.transMode = kTransCopy;
  work.alpha = 64;
  work.cell = 0;
  work.cellCount = 1;
  blitSprite(work, e.screen.sceneSurface, nullptr, 0, 0);
  work.alpha = -1;
}

void cmdFlushout(Engine& e) {
  const int64_t duration = std::max(readNumber(e), 0);
  if (!e.screen.displaySurface.hasImage) return;
  PresentingGuard guard(e);
  Surface original = snapshotDisplay(e);
  const int32_t w = e.screen.width, h = e.screen.height;
  const uint32_t start = plat::nowMs();
  for (int32_t i = kFlushoutFirst; i <= kFlushoutLast; ++i) {
    flushoutStep(e, original, i);
    copySceneToDisplay(e, ClipRect{0, 0, w - 1, h - 1});
    presentDisplay(e);
    waitUntil(e, start + uint32_t((i - kFlushoutFirst + 1) * duration / 27));
  }
  for (Surface* s : {&e.screen.displaySurface, &e.screen.sceneSurface, &e.screen.bgSurface})
    fillSurface(*s, 0, 0, s->bitmap.width, s->bitmap.height, 0xFFFFFF);
  presentDisplay(e);
}

void cmdYugami(Engine& e) {}

const CommandDef defs[] = {
    {"effect", cmdEffect},
    {"windoweffect", cmdWindoweffect},
    {"effectblank", cmdEffectblank},
    {"effectcut", cmdEffectcut},
    {"seteffectspeed", cmdSeteffectspeed},
    {"geteffectspeed", cmdGeteffectspeed},
    {"transmode", cmdTransmode},
    {"quake", cmdQuake},
    {"quakex", cmdQuakex},
    {"quakey", cmdQuakey},
    {"flushout", cmdFlushout},
    {"yugami", cmdYugami},
};

}  // namespace

const CommandGroup kEffectCommands = makeCommandGroup(defs);
