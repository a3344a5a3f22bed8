// The SDL backend: a real window showing the display surface below its menu
// bar (scaled by an integer factor or to fit, aspect kept; desktop full
// screen letterboxed), SDL input mapped back to screen pixels, scripted
// --input events fed through SDL's own queue, and the real clock.
#include <cstdlib>
#include <string>

#include "platform/sdl/sdl_window.h"

namespace plat {
namespace sdl {
namespace {

struct KeyName {
  SDL_Keycode sdl;
  SDL_Scancode scancode;
  int32_t key;
};

constexpr KeyName kKeys[] = {
    {SDLK_RETURN, SDL_SCANCODE_RETURN, KeyReturn}, {SDLK_SPACE, SDL_SCANCODE_SPACE, KeySpace},
    {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KeyEscape}, {SDLK_UP, SDL_SCANCODE_UP, KeyUp},
    {SDLK_DOWN, SDL_SCANCODE_DOWN, KeyDown}, {SDLK_LEFT, SDL_SCANCODE_LEFT, KeyLeft},
    {SDLK_RIGHT, SDL_SCANCODE_RIGHT, KeyRight}, {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KeyPageUp},
    {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KeyPageDown}, {SDLK_TAB, SDL_SCANCODE_TAB, KeyTab},
    {SDLK_INSERT, SDL_SCANCODE_INSERT, KeyInsert}, {SDLK_DELETE, SDL_SCANCODE_DELETE, KeyDelete},
    {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KeyBackspace}, {SDLK_HOME, SDL_SCANCODE_HOME, KeyHome},
    {SDLK_END, SDL_SCANCODE_END, KeyEnd}, {SDLK_LCTRL, SDL_SCANCODE_LCTRL, KeyCtrl},
    {SDLK_RCTRL, SDL_SCANCODE_RCTRL, KeyCtrl}, {SDLK_LALT, SDL_SCANCODE_LALT, KeyAlt},
    {SDLK_RALT, SDL_SCANCODE_RALT, KeyAlt}, {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KeyShift},
    {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KeyShift}, {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KeyReturn},
};

int32_t mapKey(SDL_Keycode k) {
  for (const KeyName& n : kKeys) if (n.sdl == k) return n.key;
  if (k >= SDLK_F1 && k <= SDLK_F12) return KeyF1 + int32_t(k - SDLK_F1);
  if ((k >= 'a' && k <= 'z') || (k >= '0' && k <= '9')) return int32_t(k);
  return KeyNone;
}

// The SDL key of one of our keys, for scripted key events.
bool sdlKeyFor(int32_t key, SDL_Keycode& sym, SDL_Scancode& scancode) {
  for (const KeyName& n : kKeys) {
    if (n.key == key) {
      sym = n.sdl;
      scancode = n.scancode;
      return true;
    }
  }
  if (key >= KeyF1 && key <= KeyF12) {
    sym = SDLK_F1 + (key - KeyF1);
    scancode = SDL_Scancode(SDL_SCANCODE_F1 + (key - KeyF1));
    return true;
  }
  if ((key >= 'a' && key <= 'z') || (key >= '0' && key <= '9')) {
    sym = SDL_Keycode(key);
    scancode = SDL_GetScancodeFromKey(sym);
    return true;
  }
  return false;
}

// The integer scale of a new window: --scale, else the largest of 1 and 2
// that fits the desktop.
int32_t windowScale(int32_t width, int32_t height) {
  int32_t scale = state().options.scale;
  if (scale > 0) return scale;
  scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && 2 * width <= usable.w &&
      2 * height + kMenuBarHeight <= usable.h - 60) {
    scale = 2;
  }
  return scale;
}

// Gives the window the size of the picture plus the bar strip, centred.
void sizeWindow() {
  SdlState& s = sdlState();
  if (s.window == nullptr || s.fullScreen) return;
  int32_t scale = windowScale(s.width, s.height);
  SDL_SetWindowSize(s.window, s.width * scale, s.height * scale + barStripHeight());
  SDL_SetWindowPosition(s.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// Window pixels to screen pixels, kept inside the screen.
void toScreen(int32_t wx, int32_t wy, int32_t& x, int32_t& y) {
  SdlState& s = sdlState();
  SDL_Rect r = pictureRect();
  if (r.w <= 0 || r.h <= 0) {
    x = y = 0;
    return;
  }
  x = int32_t((int64_t(wx) - r.x) * s.width / r.w);
  y = int32_t((int64_t(wy) - r.y) * s.height / r.h);
  x = x < 0 ? 0 : x >= s.width ? s.width - 1 : x;
  y = y < 0 ? 0 : y >= s.height ? s.height - 1 : y;
}

// Screen pixels to the window pixel at the middle of that screen pixel.
void toWindow(int32_t x, int32_t y, int32_t& wx, int32_t& wy) {
  SdlState& s = sdlState();
  SDL_Rect r = pictureRect();
  wx = r.x + int32_t((2 * int64_t(x) + 1) * r.w / (2 * int64_t(s.width > 0 ? s.width : 1)));
  wy = r.y + int32_t((2 * int64_t(y) + 1) * r.h / (2 * int64_t(s.height > 0 ? s.height : 1)));
}

}  // namespace

void warpMouse(int32_t x, int32_t y) {
  SdlState& s = sdlState();
  if (!s.window) return;
  int32_t wx, wy;
  toWindow(x, y, wx, wy);
  SDL_WarpMouseInWindow(s.window, wx, wy);
}

void setMouseCursor(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, int32_t hotX, int32_t hotY) {
  // The cursor keeps the pixels it was made from; both live until replaced.
  static SDL_Cursor* current = nullptr;
  static std::vector<uint8_t> pixels;
  SDL_Cursor* next = nullptr;
  if (!rgba.empty() && width > 0 && height > 0) {
    pixels = rgba;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (surface) {
      next = SDL_CreateColorCursor(surface, hotX, hotY);
      SDL_FreeSurface(surface);
    }
  }
  SDL_SetCursor(next ? next : SDL_GetDefaultCursor());
  if (current) SDL_FreeCursor(current);
  current = next;
}

namespace {

// Puts one scripted event into SDL's queue, so it takes the path a real one takes.
void pushScripted(const InputEvent& in) {
  SdlState& s = sdlState();
  SDL_Event ev{};
  Uint32 windowId = s.window ? SDL_GetWindowID(s.window) : 0;
  int32_t wx = 0, wy = 0;
  switch (in.type) {
    case EventType::MouseMove:
      toWindow(in.x, in.y, wx, wy);
      ev.type = SDL_MOUSEMOTION;
      ev.motion.windowID = windowId;
      ev.motion.x = wx;
      ev.motion.y = wy;
      break;
    case EventType::ButtonDown: case EventType::ButtonUp:
      toWindow(in.x, in.y, wx, wy);
      ev.type = in.type == EventType::ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      ev.button.windowID = windowId;
      ev.button.button = Uint8(in.button == 3 ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT);
      ev.button.state = in.type == EventType::ButtonDown ? SDL_PRESSED : SDL_RELEASED;
      ev.button.clicks = 1;
      ev.button.x = wx;
      ev.button.y = wy;
      break;
    case EventType::Wheel:
      ev.type = SDL_MOUSEWHEEL;
      ev.wheel.windowID = windowId;
      ev.wheel.y = in.wheel;
      break;
    case EventType::KeyDown: case EventType::KeyUp:
      if (!sdlKeyFor(in.key, ev.key.keysym.sym, ev.key.keysym.scancode)) return;
      ev.type = in.type == EventType::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
      ev.key.windowID = windowId;
      ev.key.state = in.type == EventType::KeyDown ? SDL_PRESSED : SDL_RELEASED;
      break;
    case EventType::Text:
      ev.type = SDL_TEXTINPUT;
      ev.text.windowID = windowId;
      SDL_strlcpy(ev.text.text, in.text.c_str(), sizeof ev.text.text);
      break;
    case EventType::Menu:
      s.chosen.push_back(in);  // as if the item had been chosen in the bar
      return;
    case EventType::Close:
      ev.type = SDL_QUIT;
      break;
  }
  SDL_PushEvent(&ev);
}

// Reads back a rectangle of the drawn window and writes it (bottom-up rows).
void writeReadback(const SDL_Rect& rect, const std::string& path) {
  SdlState& s = sdlState();
  if (rect.w <= 0 || rect.h <= 0) return;
  int32_t pitch = rect.w * 3;
  std::vector<uint8_t> topDown(size_t(pitch) * size_t(rect.h));
  if (SDL_RenderReadPixels(s.renderer, &rect, SDL_PIXELFORMAT_BGR24, topDown.data(), pitch) != 0) return;
  int32_t stride = (pitch + 3) & ~3;
  std::vector<uint8_t> bottomUp(size_t(stride) * size_t(rect.h));
  for (int32_t row = 0; row < rect.h; ++row) {
    std::copy_n(&topDown[size_t(row) * size_t(pitch)], size_t(pitch),
                &bottomUp[size_t(rect.h - 1 - row) * size_t(stride)]);
  }
  writeImageFile(path, {bottomUp.data(), rect.w, rect.h, stride});
}

// Whether an engine frame has been uploaded to the picture texture.
bool gHaveFrame = false;

}  // namespace

SdlState& sdlState() {
  static SdlState s;
  return s;
}

int32_t barStripHeight() {
  const SdlState& s = sdlState();
  return s.barAttached && !s.fullScreen ? kMenuBarHeight : 0;
}

SDL_Rect pictureRect() {
  SdlState& s = sdlState();
  int ww = 0, wh = 0;
  if (s.renderer) SDL_GetRendererOutputSize(s.renderer, &ww, &wh);
  int32_t top = barStripHeight();
  int32_t aw = ww, ah = wh - top;
  if (aw <= 0 || ah <= 0 || s.width <= 0 || s.height <= 0) return {0, top, 0, 0};
  int32_t w, h;
  // --scale sizes the window; full screen always fills the display.
  int32_t scale = s.fullScreen ? 0 : state().options.scale;
  if (scale > 0 && s.width * scale <= aw && s.height * scale <= ah) {
    w = s.width * scale;
    h = s.height * scale;
  } else if (int64_t(aw) * s.height <= int64_t(ah) * s.width) {  // fit, aspect kept
    w = aw;
    h = int32_t(int64_t(aw) * s.height / s.width);
  } else {
    h = ah;
    w = int32_t(int64_t(ah) * s.width / s.height);
  }
  return {(aw - w) / 2, top + (ah - h) / 2, w, h};
}

void drawWindow(void (*dialog)(void*), void* context) {
  SdlState& s = sdlState();
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  if (s.texture && gHaveFrame) {
    SDL_Rect r = pictureRect();
    // The texture holds bottom-up rows: flip while drawing.
    SDL_RenderCopyEx(s.renderer, s.texture, nullptr, &r, 0.0, nullptr, SDL_FLIP_VERTICAL);
  }
  if (s.uiReady) uiFrame(dialog, context);
  s.lastUiFrameMs = SDL_GetTicks();
  if (s.uiFramesPending > 0) --s.uiFramesPending;
}

void feedScript() {
  PlatformState& p = state();
  SdlState& s = sdlState();
  uint64_t now = SDL_GetTicks64();
  while (!p.script.empty() && now >= s.scriptNextAt) {
    ScriptedEvent& front = p.script.front();
    if (front.isWait) {
      s.scriptNextAt = now + front.waitMs;
    } else if (front.isStep) {
      p.debug.stepChecked = front.stepOn;
    } else if (front.isAnswer) {
      // An answer waits for its question, and then presses the box's key.
      if (!s.modalOpen) return;
      SDL_Event ev{};
      ev.type = SDL_KEYDOWN;
      bool yes = front.answer == Answer::Yes || front.answer == Answer::Ok;
      ev.key.keysym.sym = yes ? SDLK_RETURN : SDLK_ESCAPE;
      ev.key.keysym.scancode = yes ? SDL_SCANCODE_RETURN : SDL_SCANCODE_ESCAPE;
      SDL_PushEvent(&ev);
    } else if (front.atPointer) {
      InputEvent at = front.event;
      at.x = p.mouseX;
      at.y = p.mouseY;
      pushScripted(at);
    } else {
      pushScripted(front.event);
    }
    p.script.pop_front();
  }
}

bool available() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

bool init(std::string& error) {
  // Ctrl+C and SIGTERM end the program (platform.cpp's handlers); SDL would
  // turn them into a close request that asks the player first.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // An input method shows its own composition window over the text entry.
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start SDL: ") + SDL_GetError();
    return false;
  }
  SdlState& s = sdlState();
  s = SdlState{};
  gHaveFrame = false;
  const char* readback = std::getenv("LUMORA_SDL_READBACK");
  if (readback != nullptr) s.readbackDir = readback;
  // --input works here too: the same file, fed through SDL's queue in real time.
  return headless::init(error);
}

void shutdown() {
  SdlState& s = sdlState();
  uiShutdown();
  if (s.texture) SDL_DestroyTexture(s.texture);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.window) SDL_DestroyWindow(s.window);
  s = SdlState{};
  gHaveFrame = false;
  SDL_Quit();
}

uint32_t nowMs() { return SDL_GetTicks(); }
void sleepMs(uint32_t ms) { SDL_Delay(ms); }

void openWindow(int32_t width, int32_t height) {
  SdlState& s = sdlState();
  if (s.window) {
    resizeWindow(width, height);
    return;
  }
  s.width = width;
  s.height = height;
  s.fullScreen = state().options.fullscreen;
  int32_t scale = windowScale(width, height);
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (s.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  s.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                              height * scale + barStripHeight(), flags);
  if (!s.window) return;
  // No vsync: the engine paces its own waits and presents often while text is typed.
  s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED);
  if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
  if (!s.renderer) return;
  s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, width, height);
  // Text input runs only while the player types into a text entry, so an
  // input method never takes the game's keys.
  SDL_StopTextInput();
  uiInit();
  drawWindow(nullptr, nullptr);
  SDL_RenderPresent(s.renderer);
}

void resizeWindow(int32_t width, int32_t height) {
  SdlState& s = sdlState();
  if (!s.window || !s.renderer || (s.width == width && s.height == height)) return;
  if (s.texture) SDL_DestroyTexture(s.texture);
  s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, width, height);
  gHaveFrame = false;
  s.width = width;
  s.height = height;
  sizeWindow();
}

void setWindowCaption(std::string_view utf8) {
  if (sdlState().window) SDL_SetWindowTitle(sdlState().window, std::string(utf8).c_str());
}

void minimizeWindow() {
  if (sdlState().window) SDL_MinimizeWindow(sdlState().window);
}

void setMenuBar(const std::vector<MenuItem>& bar, bool attached) {
  SdlState& s = sdlState();
  bool stripChanges = (s.barAttached != attached) && !s.fullScreen;
  s.bar = bar;
  s.barAttached = attached;
  s.uiFramesPending = 2;
  if (stripChanges) sizeWindow();  // the picture keeps its size; the window grows or shrinks
}

bool setFullScreen(bool on) {
  SdlState& s = sdlState();
  if (!s.window) return false;
  if (s.fullScreen == on) return true;
  if (SDL_SetWindowFullscreen(s.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
  s.fullScreen = on;
  if (!on) sizeWindow();
  s.uiFramesPending = 2;
  return true;
}

bool fullScreen() { return sdlState().fullScreen; }

void presentFrame(const FrameView& frame) {
  SdlState& s = sdlState();
  if (!s.renderer || !s.texture || frame.width != s.width || frame.height != s.height) return;
  SDL_UpdateTexture(s.texture, nullptr, frame.pixels, frame.stride);
  gHaveFrame = true;
  drawWindow(nullptr, nullptr);
  if (!s.readbackDir.empty()) {
    char name[64];
    std::snprintf(name, sizeof name, "-%05d.bmp", s.readbackCount++);
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(s.renderer, &ww, &wh);
    writeReadback({0, 0, ww, wh}, s.readbackDir + "/window" + name);
    writeReadback(pictureRect(), s.readbackDir + "/picture" + name);
  }
  SDL_RenderPresent(s.renderer);
}

bool pollEvent(InputEvent& event) {
  SdlState& s = sdlState();
  feedScript();
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    if (uiTakesEvent(ev)) continue;
    event = InputEvent{};
    switch (ev.type) {
      case SDL_QUIT:
        event.type = EventType::Close;
        return true;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
          event.type = EventType::Close;
          return true;
        }
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // Keys released while another window had the focus are never seen.
          for (bool& k : state().keys) k = false;
        }
        // The window's own repaint: the last presented picture and the bar.
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          s.uiFramesPending = s.uiFramesPending > 1 ? s.uiFramesPending : 1;
        }
        break;
      case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
        if (ev.button.button != SDL_BUTTON_LEFT && ev.button.button != SDL_BUTTON_RIGHT) break;
        event.type = ev.type == SDL_MOUSEBUTTONDOWN ? EventType::ButtonDown : EventType::ButtonUp;
        event.button = ev.button.button == SDL_BUTTON_LEFT ? 1 : 3;
        toScreen(ev.button.x, ev.button.y, event.x, event.y);
        event.windowY = ev.button.y;
        return true;
      case SDL_MOUSEMOTION:
        event.type = EventType::MouseMove;
        toScreen(ev.motion.x, ev.motion.y, event.x, event.y);
        event.windowY = ev.motion.y;
        return true;
      case SDL_MOUSEWHEEL:
        if (ev.wheel.y == 0) break;
        event.type = EventType::Wheel;
        event.wheel = ev.wheel.y > 0 ? 1 : -1;
        return true;
      case SDL_KEYDOWN: case SDL_KEYUP: {
        int32_t key = mapKey(ev.key.keysym.sym);
        if (key == KeyNone) break;
        event.type = ev.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
        event.key = key;
        return true;
      }
      case SDL_TEXTINPUT:
        event.type = EventType::Text;
        event.text = ev.text.text;
        return true;
      default:
        break;
    }
  }
  if (!s.chosen.empty()) {
    event = s.chosen.front();
    s.chosen.pop_front();
    return true;
  }
  // Nothing for the game: keep an open menu (or a changed bar) drawn.
  bool uiLive = s.uiFramesPending > 0 || uiMenuOpen() || state().entry.open || state().debug.open;
  if (s.renderer && uiLive && SDL_GetTicks() - s.lastUiFrameMs >= kUiFrameMs) {
    drawWindow(nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
  }
  return false;
}

}  // namespace sdl
}  // namespace plat
