// The text window as the compositor draws it: its rectangle, its back (a tint
// multiplied over the scene, or a picture) and the page's text with its
// shadows. The text subsystem sets these fields; the compositor draws the
// window in its place in the scene order.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/surface.h"

struct Engine;

struct WindowLayer {
  int32_t windowVisible = 0;               // the window is part of the scene and on the screen
  int32_t textMode = 1;                    // 0: no text output, and the window is not drawn
  int32_t left = 0, top = 0, right = 640, bottom = 480;  // inclusive, screen pixels
  int32_t windowColour = 0x999999;         // 0xRRGGBB multiplied over the scene; -1: the picture
  std::string windowImage;                 // image tag of the window picture (CP932)
  Surface windowSurface;                   // loaded from windowImage when windowColour is -1
  int32_t textHidden = 0;                  // `texthide`: the back without the text
  int32_t backlogShown = 0;                // the backlog viewer owns the window: the back without the page
  int32_t eraseMode = 1;                   // `erasetextwindow`: 0 keeps the window through scene changes
  int32_t eraseModeKeep = 0;               // `erasetextwindow 2`: kept through ld, cl and tal
  int32_t shadow = 1;                      // glyphs cast a shadow
  int32_t shadowOffsetSet = 0;             // `shadedistance` given: the shadow at (shadowDx, shadowDy)
  int32_t shadowDx = 0, shadowDy = 0;      // otherwise it falls one pixel to the right
};

// Who takes the window off the screen.
enum class WindowHide {
  Always,          // textoff, setwindow: whatever `erasetextwindow` says
  ForScene,        // a scene command about to change the scene; `erasetextwindow 0` keeps it
  ForCharacters,   // ld, cl and tal; `erasetextwindow 2` keeps it too
};

// Takes a visible window off the screen with the window effect, unless the
// erase mode keeps it for this kind of change.
void hideWindowLayer(Engine& e, WindowHide why);
// Recomposes the window rectangle grown by `extra` pixels right and down and
// presents it with `effect`.
struct EffectSpec;
void recomposeWindowArea(Engine& e, int32_t extra, const EffectSpec& effect);
// The window rectangle limited to the screen; false when nothing of it is on screen.
bool windowOnScreen(const Engine& e, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);
// Draws the window (its back, then the shadow and text passes from the text
// layer and coverage map) into sceneSurface over the dirty rectangle, or
// over the whole window when the dirty rectangle is empty.
void drawWindowLayer(Engine& e);
// The same into any screen-sized `target` (`drawtext` draws into the
// display), limited to `clip` when one is given.
struct ClipRect;
void drawWindowLayerOn(Engine& e, Surface& target, const ClipRect* clip);
