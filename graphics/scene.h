// Scene composition: background, standing characters, sprites and the text
// window composed into sceneSurface over the dirty rectangle.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/filters.h"
#include "graphics/plugin_layers.h"
#include "graphics/surface.h"
#include "graphics/window_layer.h"

struct Engine;
struct EffectSpec;

constexpr int32_t kMaxSprites = 1000;       // sprite numbers 0..999
constexpr int32_t kCharacterCount = 3;      // standing characters: left, centre, right
constexpr int32_t kDefaultHumanZ = 499;
constexpr int32_t kMaxSceneTag = 255;       // bytes kept of a sprite or character tag
constexpr int32_t kMaxCoordinate = 1 << 24; // sprite positions are kept inside ±this
constexpr const char* kTextSpriteTag = "bklg";  // marks a sprite made by strsp / logsp

enum CharacterPosition : int32_t { kLeft = 0, kCentre = 1, kRight = 2 };

// One numbered sprite.
struct SpriteSlot {
  Surface surface;        // the picture, with its transparency mode, alpha and cells
  std::string tag;        // the image tag as written (CP932); empty = slot free
  int32_t x = 0, y = 0;   // top-left corner on screen
  int32_t visible = 0;    // 0 hidden, 1 shown
};

// One standing character (no visibility flag: a loaded character is shown).
struct Character {
  Surface surface;
  std::string tag;        // CP932; empty = no character
  int32_t x = 0, y = 0;
};

// `bgalia`: a background of this size placed at (x, y), black around it.
struct BgAlias {
  int32_t x = -1;         // -1 = off
  int32_t y = 0, width = 0, height = 0;
};

// Engine state of the composed scene.
struct SceneState {
  // In place rather than on the heap: the table is made again at every
  // start-up cycle, and fresh memory for it cost more than a short run.
  std::array<SpriteSlot, kMaxSprites> sprites;
  PluginLayers plugins;         // `setlayer`: drawn where their "*n" sprites are
  Character characters[kCharacterCount];
  std::string bgTag;            // argument of the last `bg` (CP932): colour, black, white or image tag
  int32_t humanZ = kDefaultHumanZ;  // sprites above it go under the characters
  std::string humanOrder;       // up to three of l, c, r: the first is drawn last (on top)
  bool humanPosSet = false;     // false: the centres are W/4, W/2, 3W/4 of the current screen
  int32_t humanPos[kCharacterCount] = {0, 0, 0};  // x of each character's centre (`humanpos`)
  int32_t underline = -1;       // y of the characters' bottom edge; -1 = the screen height
  BgAlias bgAlias;
  int32_t allSpritesHidden = 0; // `allsphide`
  int32_t notEraseMan = 0;      // characters stay while allSpritesHidden
  int32_t windowBack = 0;       // `windowback`: the text window goes under sprites 0…humanZ
  WindowLayer window;           // the text window as it is composed
  int32_t windowErased = 0;     // the right-click menu erased the text window for now
  int32_t modeOvan = 0;         // `mode_ovan`: sprites 0-9 go while windowErased
  int32_t negaMode = 0;         // 1 invert before the monochrome step, 2 after
  int32_t monocroOn = 0;
  uint32_t monocroColour = 0xFFFFFF;  // 0xRRGGBB
  SceneOverlays overlays;       // bars and numbers, drawn after the sprites
  int32_t inEffectCommand = 0;  // a scene command is presenting its effect
};

// Rebuilds bgSurface from a background tag as `bg` takes it: "#rrggbb",
// "black", "white" or an image tag; sets bgTag.
void loadBackgroundTag(Engine& e, const std::string& tag);

// Adds the "scene" section of the state dump (a `"scene": {...}` member,
// preceded by a comma) to `json`.
void appendSceneJson(const Engine& e, std::string& json);
// One step of sprite and character cell animation; every wait loop calls it.
void animateCells(Engine& e);
// Rebuilds sceneSurface inside the dirty rectangle in the fixed order.
void composeScene(Engine& e);

// The effect argument of the scene commands: an effect number of the table,
// or an inline kind, duration [, mask image]. A non-zero effect composes the
// dirty rectangle and presents it.
void readEffectAndPresent(Engine& e);
// Composes and presents the dirty rectangle with `effect` (kind 0 leaves it
// pending).
void composeAndPresent(Engine& e, const EffectSpec& effect);

// The x centre of a character position on the current screen.
int32_t humanPosition(const Engine& e, int32_t position);
// A sprite number 0..999 (or -1 when `allowAll`) read from the script;
// others are reported, since the table has no slot for them.
int32_t readSpriteNumber(Engine& e, bool allowAll = false);
// Sprite n's rectangle as the dirty rectangle takes it (a layer sprite
// dirties the whole screen).
void addSpriteDirty(Engine& e, int32_t n);

// The scene commands.
struct CommandGroup;
extern const CommandGroup kSceneCommands;
