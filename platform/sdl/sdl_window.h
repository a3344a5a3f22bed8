// State shared by the SDL backend's files: the window, its picture and menu
// bar, and the entry points of the Dear ImGui drawing of bar and dialogs.
#pragma once
#include <SDL.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/platform_state.h"

namespace plat {
namespace sdl {

constexpr int32_t kMenuFontPixels = 12;   // menu and dialog text (the bar of ten items fits 640 pixels)
constexpr int32_t kMenuBarHeight = 20;    // the font plus the item padding
constexpr uint32_t kUiFrameMs = 16;       // redraws of an open menu or dialog

struct SdlState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;        // the display surface, uploaded as it is presented
  int32_t width = 0, height = 0;         // screen size
  bool fullScreen = false;
  std::vector<MenuItem> bar;             // the menu bar as the app last handed it
  bool barAttached = false;
  std::deque<InputEvent> chosen;         // menu items chosen, delivered as Menu events
  bool uiReady = false;                  // ImGui context, font and renderer exist
  bool modalOpen = false;                // a dialog or question box runs its own loop
  int32_t uiFramesPending = 0;           // frames to draw so hover and clicks settle
  uint32_t lastUiFrameMs = 0;
  uint64_t scriptNextAt = 0;             // real time before which no scripted event is fed
  std::string readbackDir;               // LUMORA_SDL_READBACK: presented frames written here
  int32_t readbackCount = 0;
};

SdlState& sdlState();

// Height of the bar strip above the picture (0 in full screen or without a bar).
int32_t barStripHeight();
// Where the picture is drawn, in window pixels.
SDL_Rect pictureRect();
// Draws the whole window (picture, then bar or dialog) without presenting it.
// `dialog` draws the content of a modal dialog inside the ImGui frame.
void drawWindow(void (*dialog)(void*), void* context);
// Feeds due scripted events (from --input) into SDL's queue.
void feedScript();

// Dear ImGui (platform/sdl/sdl_ui.cpp).
bool uiInit();
void uiShutdown();
// Lets ImGui see an event; true when the event belongs to the bar, an open
// menu or a dialog (then the game does not see it).
bool uiTakesEvent(const SDL_Event& ev);
// Builds and draws one ImGui frame: the menu bar (when shown) and the dialog.
void uiFrame(void (*dialog)(void*), void* context);
// True while a menu of the bar is open.
bool uiMenuOpen();

// The ImGui draw-list renderer (platform/sdl/imgui_renderer.cpp).
bool rendererInit(SDL_Renderer* renderer);
void rendererShutdown();
void renderDrawData(SDL_Renderer* renderer);

// Backend entry points of the window services (dispatched from window_ui.cpp).
void setMenuBar(const std::vector<MenuItem>& bar, bool attached);
bool setFullScreen(bool on);
bool fullScreen();
void sliderDialog(std::string_view title, std::vector<Slider>& sliders,
                  const std::function<void(const std::vector<Slider>&)>& onChange);
int32_t choiceDialog(std::string_view title, std::string_view label, const std::vector<std::string>& choices,
                     int32_t selected);
// The text entry comes and goes: text input (for the input method) starts
// and stops with it, and the window is redrawn.
void openTextEntry();
void closeTextEntry();

}  // namespace sdl
}  // namespace plat
