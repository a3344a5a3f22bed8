// The SDL backend: a real window showing the display surface (scaled with its
// aspect kept), SDL input events, message boxes and the real clock.
#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/platform_state.h"

namespace plat {
namespace sdl {
namespace {

struct SdlState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int32_t width = 0, height = 0;  // screen size (logical)
};

SdlState& sdlState() {
  static SdlState s;
  return s;
}

int32_t mapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return KeyReturn;
    case SDLK_SPACE: return KeySpace;
    case SDLK_ESCAPE: return KeyEscape;
    case SDLK_UP: return KeyUp;
    case SDLK_DOWN: return KeyDown;
    case SDLK_LEFT: return KeyLeft;
    case SDLK_RIGHT: return KeyRight;
    case SDLK_PAGEUP: return KeyPageUp;
    case SDLK_PAGEDOWN: return KeyPageDown;
    case SDLK_TAB: return KeyTab;
    case SDLK_INSERT: return KeyInsert;
    case SDLK_DELETE: return KeyDelete;
    case SDLK_BACKSPACE: return KeyBackspace;
    case SDLK_HOME: return KeyHome;
    case SDLK_END: return KeyEnd;
    case SDLK_LCTRL: case SDLK_RCTRL: return KeyCtrl;
    case SDLK_LALT: case SDLK_RALT: return KeyAlt;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return KeyShift;
    default: break;
  }
  if (k >= SDLK_F1 && k <= SDLK_F12) return KeyF1 + int32_t(k - SDLK_F1);
  if ((k >= 'a' && k <= 'z') || (k >= '0' && k <= '9')) return int32_t(k);
  return KeyNone;
}

void windowSizeFor(int32_t width, int32_t height, int32_t& outW, int32_t& outH) {
  int scale = state().options.scale;
  if (scale <= 0) {
    scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      while ((scale + 1) * width <= usable.w && (scale + 1) * height <= usable.h - 60 && scale < 2) ++scale;
      if (width > usable.w || height > usable.h) scale = 1;
    }
  }
  outW = width * scale;
  outH = height * scale;
}

}  // namespace

bool available() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

bool init(std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start SDL: ") + SDL_GetError();
    return false;
  }
  return true;
}

void shutdown() {
  SdlState& s = sdlState();
  if (s.texture) SDL_DestroyTexture(s.texture);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.window) SDL_DestroyWindow(s.window);
  s = SdlState{};
  SDL_Quit();
}

uint32_t nowMs() { return SDL_GetTicks(); }
void sleepMs(uint32_t ms) { SDL_Delay(ms); }

void openWindow(int32_t width, int32_t height) {
  SdlState& s = sdlState();
  if (s.window) { resizeWindow(width, height); return; }
  int32_t w, h;
  windowSizeFor(width, height, w, h);
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (state().options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  s.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!s.window) return;
  s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
  resizeWindow(width, height);
}

void resizeWindow(int32_t width, int32_t height) {
  SdlState& s = sdlState();
  if (!s.window || !s.renderer) return;
  if (s.width != width || s.height != height) {
    if (s.texture) SDL_DestroyTexture(s.texture);
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (s.width != 0) {
      int32_t w, h;
      windowSizeFor(width, height, w, h);
      SDL_SetWindowSize(s.window, w, h);
      SDL_SetWindowPosition(s.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    s.width = width;
    s.height = height;
  }
  // Letterboxed scaling that keeps the aspect; mouse events arrive in screen pixels.
  SDL_RenderSetLogicalSize(s.renderer, width, height);
}

void setWindowCaption(std::string_view utf8) {
  if (sdlState().window) SDL_SetWindowTitle(sdlState().window, std::string(utf8).c_str());
}

void minimizeWindow() {
  if (sdlState().window) SDL_MinimizeWindow(sdlState().window);
}

void presentFrame(const FrameView& frame) {
  SdlState& s = sdlState();
  if (!s.renderer || !s.texture || frame.width != s.width || frame.height != s.height) return;
  // Rows are stored bottom-up: upload the last row first, then flip while drawing.
  SDL_UpdateTexture(s.texture, nullptr, frame.pixels, frame.stride);
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  SDL_RenderCopyEx(s.renderer, s.texture, nullptr, nullptr, 0.0, nullptr, SDL_FLIP_VERTICAL);
  SDL_RenderPresent(s.renderer);
}

bool pollEvent(InputEvent& event) {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    event = InputEvent{};
    switch (ev.type) {
      case SDL_QUIT:
        event.type = EventType::Close;
        return true;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) { event.type = EventType::Close; return true; }
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
          const PlatformState& p = state();
          if (!p.frame.empty()) presentFrame({p.frame.data(), p.frameWidth, p.frameHeight, p.frameStride});
        }
        break;
      case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
        if (ev.button.button != SDL_BUTTON_LEFT && ev.button.button != SDL_BUTTON_RIGHT) break;
        event.type = ev.type == SDL_MOUSEBUTTONDOWN ? EventType::ButtonDown : EventType::ButtonUp;
        event.button = ev.button.button == SDL_BUTTON_LEFT ? 1 : 3;
        event.x = ev.button.x;
        event.y = ev.button.y;
        return true;
      case SDL_MOUSEMOTION:
        event.type = EventType::MouseMove;
        event.x = ev.motion.x;
        event.y = ev.motion.y;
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
  return false;
}

Answer messageBox(std::string_view title, std::string_view body, Buttons buttons, Icon icon) {
  SDL_MessageBoxButtonData data[2];
  int count = 0;
  Answer answers[2];
  if (buttons == Buttons::YesNo) {
    data[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "はい"};
    data[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "いいえ"};
    answers[0] = Answer::Yes;
    answers[1] = Answer::No;
    count = 2;
  } else if (buttons == Buttons::OkCancel) {
    data[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"};
    data[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "キャンセル"};
    answers[0] = Answer::Ok;
    answers[1] = Answer::Cancel;
    count = 2;
  } else {
    data[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    answers[0] = Answer::Ok;
    count = 1;
  }
  std::string t(title), b(body);
  SDL_MessageBoxData box{};
  box.flags = icon == Icon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  box.window = sdlState().window;
  box.title = t.c_str();
  box.message = b.c_str();
  box.numbuttons = count;
  box.buttons = data;
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0 || pressed >= count) {
    return buttons == Buttons::YesNo ? Answer::No : buttons == Buttons::OkCancel ? Answer::Cancel : Answer::Ok;
  }
  return answers[pressed];
}

}  // namespace sdl
}  // namespace plat
