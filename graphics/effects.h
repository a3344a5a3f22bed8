// Transition effects: the only road from the composed scene to the display,
// the effect table, the window effect, and the screen shakes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/blit.h"
#include "graphics/surface.h"

struct Engine;

constexpr int32_t kEffectNumbers = 256;
constexpr int32_t kDefaultEffectBlank = 30;  // ms

// Built-in transition kinds.
enum EffectKind : int32_t {
  kEffectUndefined = -1,
  kEffectNone = 0,
  kEffectInstant = 1,
  kEffectBlindsRight = 2, kEffectBlindsLeft = 3, kEffectBlindsDown = 4, kEffectBlindsUp = 5,
  kEffectWipeRight = 6, kEffectWipeLeft = 7, kEffectWipeDown = 8, kEffectWipeUp = 9,
  kEffectCrossFade = 10,
  kEffectScrollRight = 11, kEffectScrollLeft = 12, kEffectScrollDown = 13, kEffectScrollUp = 14,
  kEffectMaskWipe = 15,
  kEffectMosaicOut = 16, kEffectMosaicIn = 17,
  kEffectMaskFade = 18,
  kEffectHold = 90,
  kEffectLibrary = 99,
};

// One transition: its kind, duration (ms) and mask image or library name.
struct EffectSpec {
  int32_t kind = -1;       // -1 undefined, 0 none, 1 instant, 2… the built-in kinds, 99 a library
  int32_t duration = 0;
  std::string image;       // mask image tag (kinds with masks) or library name (kind 99), CP932
};

struct EffectState {
  EffectSpec effectTable[kEffectNumbers];  // filled by `effect`; 0 and 1 predefined
  EffectSpec windowEffect;                 // `windoweffect`: showing and hiding the text window
  int32_t effectSpeed = 0;                 // 0 normal, 1 halved, 2 instant
  int32_t effectBlank = kDefaultEffectBlank;  // ms paused after a transition that is not instant
  int32_t effectCutOn = 0;                 // while skipping, transitions become instant
  int32_t presenting = 0;                  // a transition is running (cell animation waits)
  Surface maskSurface;                     // the last mask image of kinds 15 and 18
  std::vector<uint8_t> maskBytes;          // the mask tiled over the screen, one byte per pixel

  EffectState() {
    effectTable[0].kind = kEffectNone;
    effectTable[1].kind = kEffectInstant;
    windowEffect.kind = kEffectInstant;
  }
};

// Puts the scene on the display with a transition over `rect` (inclusive;
// null = the whole screen) and returns when it is over.
void presentScene(Engine& e, const EffectSpec& effect, const DirtyRect* rect = nullptr);
// The same for an effect number of the table (reports an undefined number).
void presentSceneNumber(Engine& e, int32_t effectNumber, const DirtyRect* rect = nullptr);
// The table entry of an effect number; numbers outside 0..255 are undefined.
EffectSpec effectNumberSpec(const Engine& e, int32_t effectNumber);

// The kind and duration after the speed and skip rules.
struct EffectTiming {
  int32_t kind = 0;
  int32_t duration = 0;
};
EffectTiming applySpeedRules(const Engine& e, int32_t kind, int32_t duration);

// ---- the transition kinds (graphics/effect_kinds.cpp)

// What a running transition works on: the rectangle (inclusive, inside the
// screen), the step clock, and the duration after the speed rules.
struct EffectRun {
  ClipRect rect;
  int32_t duration = 0;
  uint32_t start = 0;      // clock at the first step
};

// Runs one built-in kind from 2 to 90 with display = old, scene = new; the
// frames go to the window. Returns false for a kind it does not know.
bool runEffectKind(Engine& e, int32_t kind, const EffectSpec& effect, EffectRun& run);

// The transition and shake commands.
struct CommandGroup;
extern const CommandGroup kEffectCommands;
