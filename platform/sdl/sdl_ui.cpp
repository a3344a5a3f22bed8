// The menu bar and the modal boxes of the SDL window, drawn with Dear ImGui in
// a Japanese face: the bar strip above the picture, question and message
// boxes, the slider dialogs, the drop-down dialog and the text entry (a
// dialog or an edit field on the picture).
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui_freetype.h>

#include <string>

#include "platform/sdl/sdl_window.h"

namespace plat {
namespace sdl {
namespace {

constexpr float kDebugWindowWidth = 480;   // the debug window's first size, window pixels
constexpr float kDebugWindowHeight = 160;
SDL_Rect gDebugRect{};                     // where the debug window was last drawn

// Whether the bar is on screen (in full screen it shows over the picture).
bool barShown() {
  const SdlState& s = sdlState();
  return s.barAttached;
}

bool pointerOverBar(int32_t windowY) { return barShown() && windowY >= 0 && windowY < kMenuBarHeight; }

void drawMenuItems(const std::vector<MenuItem>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    // "##" keeps items with equal (or empty) captions apart.
    std::string label = item.caption + "##" + std::to_string(i);
    if (item.popup) {
      if (ImGui::BeginMenu(label.c_str())) {
        drawMenuItems(item.items);
        ImGui::EndMenu();
      }
    } else if (ImGui::MenuItem(label.c_str(), nullptr, item.checked)) {
      InputEvent ev;
      ev.type = EventType::Menu;
      ev.menuId = item.id;
      sdlState().chosen.push_back(ev);
    }
  }
}

bool entryDialogOpen() { return state().entry.open && state().entry.form.dialog; }

void drawMenuBar() {
  if (!ImGui::BeginMainMenuBar()) return;
  // A text dialog is modal: the bar stays visible but cannot be used.
  ImGui::BeginDisabled(entryDialogOpen());
  drawMenuItems(sdlState().bar);
  ImGui::EndDisabled();
  ImGui::EndMainMenuBar();
}

// One modal box: its content is drawn by `body` inside a centred popup.
struct Modal {
  std::string id;                     // popup id (title plus a suffix)
  bool (*body)(Modal& m) = nullptr;   // draws the content; true when the box ends
  void* data = nullptr;
  int32_t keyAnswer = -1;             // 0 Enter, 1 Escape, seen since the last frame
  bool done = false;
};

void drawModal(void* context) {
  Modal& m = *static_cast<Modal*>(context);
  if (!ImGui::IsPopupOpen(m.id.c_str())) ImGui::OpenPopup(m.id.c_str());
  ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
  ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  if (ImGui::BeginPopupModal(m.id.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
    if (m.body(m)) {
      m.done = true;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  m.keyAnswer = -1;
}

// Runs a modal box until it ends: events go to the box only (scripted answers
// arrive as Enter or Escape), the window is redrawn every frame.
void runModal(Modal& m) {
  SdlState& s = sdlState();
  s.modalOpen = true;
  int32_t frames = 0;
  while (!m.done) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      if (ev.type == SDL_KEYDOWN && (ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER)) {
        m.keyAnswer = 0;
      } else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_ESCAPE) {
        m.keyAnswer = 1;
      }
      ImGui_ImplSDL2_ProcessEvent(&ev);
    }
    drawWindow(drawModal, &m);
    SDL_RenderPresent(s.renderer);
    // Scripted answers only once the box has been on screen.
    if (++frames >= 2) feedScript();
    if (!m.done) SDL_Delay(kUiFrameMs);
  }
  s.modalOpen = false;
  s.uiFramesPending = 2;  // one more frame without the box
}

// Buttons in a row; the index pressed, or -1.
int32_t buttonRow(const char* const* labels, int32_t count) {
  int32_t pressed = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) ImGui::SameLine();
    if (ImGui::Button(labels[i], ImVec2(88, 0))) pressed = i;
  }
  return pressed;
}

struct BoxData {
  std::string body;
  const char* const* labels;
  int32_t count;
  int32_t answer;
};

bool boxBody(Modal& m) {
  BoxData& d = *static_cast<BoxData*>(m.data);
  ImGui::TextUnformatted(d.body.c_str());
  ImGui::Spacing();
  int32_t pressed = buttonRow(d.labels, d.count);
  if (m.keyAnswer == 0) pressed = 0;
  if (m.keyAnswer == 1) pressed = d.count - 1;
  if (pressed < 0) return false;
  d.answer = pressed;
  return true;
}

struct SliderData {
  std::vector<Slider>* sliders;
  const std::function<void(const std::vector<Slider>&)>* onChange;
};

bool sliderBody(Modal& m) {
  SliderData& d = *static_cast<SliderData*>(m.data);
  bool moved = false;
  for (size_t i = 0; i < d.sliders->size(); ++i) {
    Slider& sl = (*d.sliders)[i];
    ImGui::TextUnformatted(sl.label.c_str());
    ImGui::BeginDisabled(!sl.enabled);
    std::string id = "##slider" + std::to_string(i);
    ImGui::SetNextItemWidth(260);
    moved |= ImGui::SliderInt(id.c_str(), &sl.value, sl.min, sl.max);
    ImGui::EndDisabled();
  }
  if (moved) (*d.onChange)(*d.sliders);
  static const char* const kClose[] = {"閉じる"};
  return buttonRow(kClose, 1) == 0 || m.keyAnswer >= 0;
}

struct ChoiceData {
  std::string label;
  const std::vector<std::string>* choices;
  int32_t selected;
  int32_t answer = -1;
};

bool choiceBody(Modal& m) {
  ChoiceData& d = *static_cast<ChoiceData*>(m.data);
  ImGui::TextUnformatted(d.label.c_str());
  ImGui::SetNextItemWidth(260);
  const char* preview = d.selected >= 0 && d.selected < int32_t(d.choices->size()) ? (*d.choices)[size_t(d.selected)].c_str() : "";
  if (ImGui::BeginCombo("##choice", preview)) {
    for (size_t i = 0; i < d.choices->size(); ++i) {
      if (ImGui::Selectable((*d.choices)[i].c_str(), int32_t(i) == d.selected)) d.selected = int32_t(i);
    }
    ImGui::EndCombo();
  }
  static const char* const kButtons[] = {"OK", "キャンセル"};
  int32_t pressed = buttonRow(kButtons, 2);
  if (m.keyAnswer >= 0) pressed = m.keyAnswer;
  if (pressed < 0) return false;
  d.answer = pressed == 0 ? d.selected : -1;
  return true;
}

// ---- text entry

constexpr float kEntryFieldWidth = 260;     // the dialog's edit without a size given
constexpr float kEntryPadding = 12;         // around the dialog's content

// A rectangle of screen pixels in window pixels.
SDL_Rect screenToWindow(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const SdlState& s = sdlState();
  SDL_Rect r = pictureRect();
  if (s.width <= 0 || s.height <= 0) return {0, 0, 0, 0};
  auto wx = [&](int64_t x) { return int32_t(r.x + x * r.w / s.width); };
  auto wy = [&](int64_t y) { return int32_t(r.y + y * r.h / s.height); };
  return {wx(left), wy(top), wx(int64_t(right) + 1) - wx(left), wy(int64_t(bottom) + 1) - wy(top)};
}

SDL_Rect fieldRect() {
  const TextEntry& f = state().entry.form;
  return screenToWindow(f.left, f.top, f.right, f.bottom);
}

// The edit of the entry: a fresh widget after the field was emptied, with
// the keyboard focus when asked.
void drawEdit(float width) {
  TextEntryState& t = state().entry;
  if (t.focusPending) {
    ImGui::SetKeyboardFocusHere();
    t.focusPending = false;
  }
  ImGui::SetNextItemWidth(width);
  std::string id = "##entry" + std::to_string(t.generation);
  ImGui::InputText(id.c_str(), t.text, sizeof t.text);
}

// The dialog: prompt, edit and OK button, centred, over a dimmed picture.
void drawEntryDialog() {
  const TextEntry& d = state().entry.form;
  ImGuiViewport* view = ImGui::GetMainViewport();
  ImGui::GetBackgroundDrawList()->AddRectFilled(view->Pos, ImVec2(view->Pos.x + view->Size.x, view->Pos.y + view->Size.y),
                                                IM_COL32(0, 0, 0, 96));
  ImGui::SetNextWindowPos(view->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  if (d.width > 0 && d.height > 0) ImGui::SetNextWindowSize(ImVec2(float(d.width), float(d.height)));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                           ImGuiWindowFlags_NoSavedSettings;
  if (d.width <= 0 || d.height <= 0) flags |= ImGuiWindowFlags_AlwaysAutoResize;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kEntryPadding, kEntryPadding));
  std::string id = d.title + "##textentry";
  ImGui::Begin(id.c_str(), nullptr, flags);
  ImGui::TextUnformatted(d.prompt.c_str());
  drawEdit(d.fieldWidth > 0 ? float(d.fieldWidth) : kEntryFieldWidth);
  ImGui::SameLine();
  if (ImGui::Button(d.okLabel.c_str(), ImVec2(0, d.fieldHeight > 0 ? float(d.fieldHeight) : 0))) entryKey(EntryKey::Enter);
  ImGui::End();
  ImGui::PopStyleVar();
}

// The field: a bare edit on the picture at its rectangle, in characters of
// the asked height.
void drawEntryField() {
  const TextEntry& f = state().entry.form;
  SDL_Rect r = fieldRect();
  ImGui::SetNextWindowPos(ImVec2(float(r.x), float(r.y)));
  ImGui::SetNextWindowSize(ImVec2(float(r.w), float(r.h)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##textfield", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  SDL_Rect picture = pictureRect();
  const SdlState& s = sdlState();
  float scale = s.height > 0 ? float(picture.h) / float(s.height) : 1.0f;
  float glyph = float(f.glyphHeight > 0 ? f.glyphHeight : kMenuFontPixels) * scale;
  ImGui::SetWindowFontScale(glyph / float(kMenuFontPixels));
  drawEdit(float(r.w));
  ImGui::End();
  ImGui::PopStyleVar(2);
}

// The debug window: a panel over the picture's lower left corner with the
// trace text and the step-execution box; the player may move it.
void drawDebugWindow() {
  DebugWindowState& d = state().debug;
  if (!d.open) return;
  SDL_Rect picture = pictureRect();
  ImGui::SetNextWindowPos(ImVec2(float(picture.x), float(picture.y + picture.h) - kDebugWindowHeight),
                          ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(kDebugWindowWidth, kDebugWindowHeight), ImGuiCond_FirstUseEver);
  ImGui::Begin("Debug##debugwindow", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse);
  ImGui::Checkbox("ステップ実行", &d.stepChecked);
  ImGui::BeginChild("##tracetext");
  ImGui::TextUnformatted(d.text.c_str());
  ImGui::EndChild();
  ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  gDebugRect = {int(pos.x), int(pos.y), int(size.x), int(size.y)};
  ImGui::End();
}

bool pointerOverDebug(int32_t x, int32_t y) {
  if (!state().debug.open) return false;
  SDL_Point p{x, y};
  return SDL_PointInRect(&p, &gDebugRect);
}

void drawEntry() {
  if (!state().entry.open) return;
  if (state().entry.form.dialog) drawEntryDialog();
  else drawEntryField();
}

// The ending keys of the entry, taken before the edit sees them.
bool entryKeyEvent(const SDL_Event& ev) {
  if (ev.type != SDL_KEYDOWN) return false;
  switch (ev.key.keysym.sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: entryKey(EntryKey::Enter); return true;
    case SDLK_TAB: entryKey(EntryKey::Tab); return true;
    case SDLK_ESCAPE: entryKey(EntryKey::Escape); return true;
    default: return false;
  }
}

bool insideFieldWindow(int32_t wx, int32_t wy) {
  SDL_Rect r = fieldRect();
  return wx >= r.x && wx < r.x + r.w && wy >= r.y && wy < r.y + r.h;
}

// Whether an event is the entry's: every input event while a dialog is open;
// keys, text and the pointer over the field while a field is.
bool entryTakesEvent(const SDL_Event& ev) {
  const TextEntryState& t = state().entry;
  if (!t.open) return false;
  bool mine = false;
  switch (ev.type) {
    case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT: case SDL_TEXTEDITING: mine = true; break;
    case SDL_MOUSEMOTION: mine = t.form.dialog || insideFieldWindow(ev.motion.x, ev.motion.y); break;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
      mine = t.form.dialog || insideFieldWindow(ev.button.x, ev.button.y);
      break;
    case SDL_MOUSEWHEEL: mine = t.form.dialog; break;
    default: return false;
  }
  if (!mine) return false;
  if (!entryKeyEvent(ev)) ImGui_ImplSDL2_ProcessEvent(&ev);
  sdlState().uiFramesPending = 2;
  return true;
}

}  // namespace

void openTextEntry() {
  // The input method composes where the field is (a dialog's edit is central).
  if (!state().entry.form.dialog) {
    SDL_Rect r = fieldRect();
    SDL_SetTextInputRect(&r);
  }
  SDL_StartTextInput();
  sdlState().uiFramesPending = 2;
}

void closeTextEntry() {
  SDL_StopTextInput();
  sdlState().uiFramesPending = 2;
}

bool uiInit() {
  SdlState& s = sdlState();
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the UI is kept between runs
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0;
  style.PopupRounding = 0;
  style.FramePadding.y = float(kMenuBarHeight - kMenuFontPixels) / 2;
  style.ItemSpacing.x = 6;
  // FreeType's hinting keeps small kanji sharp.
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  io.Fonts->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  std::string file = menuFontFile();
  ImFont* font = nullptr;
  if (!file.empty()) {
    font = io.Fonts->AddFontFromFileTTF(file.c_str(), float(kMenuFontPixels), nullptr,
                                        io.Fonts->GetGlyphRangesJapanese());
  }
  if (font == nullptr) io.Fonts->AddFontDefault();
  if (!ImGui_ImplSDL2_InitForSDLRenderer(s.window)) return false;
  if (!rendererInit(s.renderer)) {
    ImGui_ImplSDL2_Shutdown();
    return false;
  }
  s.uiReady = true;
  return true;
}

void uiShutdown() {
  SdlState& s = sdlState();
  if (!s.uiReady) return;
  rendererShutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  s.uiReady = false;
}

bool uiMenuOpen() {
  return sdlState().uiReady && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

bool uiTakesEvent(const SDL_Event& ev) {
  SdlState& s = sdlState();
  if (!s.uiReady) return false;
  bool menuOpen = uiMenuOpen();
  if (!menuOpen && entryTakesEvent(ev)) return true;
  bool forUi = false;
  switch (ev.type) {
    case SDL_MOUSEMOTION:
      forUi = menuOpen || pointerOverBar(ev.motion.y) || pointerOverDebug(ev.motion.x, ev.motion.y);
      // Hover highlights change as the pointer crosses the bar.
      if (barShown()) s.uiFramesPending = 2;
      break;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
      forUi = menuOpen || pointerOverBar(ev.button.y) || pointerOverDebug(ev.button.x, ev.button.y);
      break;
    case SDL_MOUSEWHEEL: {
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      forUi = menuOpen || pointerOverBar(y) || pointerOverDebug(x, y);
      break;
    }
    case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT:
      forUi = menuOpen;
      break;
    case SDL_WINDOWEVENT:
      ImGui_ImplSDL2_ProcessEvent(&ev);  // focus changes
      return false;
    default:
      return false;
  }
  if (forUi) {
    ImGui_ImplSDL2_ProcessEvent(&ev);
    s.uiFramesPending = 3;
  }
  return forUi;
}

void uiFrame(void (*dialog)(void*), void* context) {
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  if (barShown()) drawMenuBar();
  drawEntry();
  drawDebugWindow();
  if (dialog != nullptr) dialog(context);
  ImGui::Render();
  renderDrawData(sdlState().renderer);
}

Answer messageBox(std::string_view title, std::string_view body, Buttons buttons, Icon icon) {
  static const char* const kYesNo[] = {"はい", "いいえ"};
  static const char* const kOkCancel[] = {"OK", "キャンセル"};
  static const char* const kOk[] = {"OK"};
  BoxData data;
  data.body = std::string(body);
  data.labels = buttons == Buttons::YesNo ? kYesNo : buttons == Buttons::OkCancel ? kOkCancel : kOk;
  data.count = buttons == Buttons::Ok ? 1 : 2;
  data.answer = data.count - 1;
  if (!sdlState().uiReady) {
    // No window yet (a start-up failure): the system's own box.
    SDL_MessageBoxButtonData bd[2];
    for (int32_t i = 0; i < data.count; ++i) {
      Uint32 flags = i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
      if (i == data.count - 1) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      bd[i] = {flags, i, data.labels[i]};
    }
    std::string t(title);
    SDL_MessageBoxData box{};
    box.flags = icon == Icon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    box.title = t.c_str();
    box.message = data.body.c_str();
    box.numbuttons = data.count;
    box.buttons = bd;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) == 0 && pressed >= 0 && pressed < data.count) data.answer = pressed;
  } else {
    Modal m;
    m.id = std::string(title) + "##box";
    m.body = boxBody;
    m.data = &data;
    runModal(m);
  }
  if (buttons == Buttons::YesNo) return data.answer == 0 ? Answer::Yes : Answer::No;
  if (buttons == Buttons::OkCancel) return data.answer == 0 ? Answer::Ok : Answer::Cancel;
  return Answer::Ok;
}

void sliderDialog(std::string_view title, std::vector<Slider>& sliders,
                  const std::function<void(const std::vector<Slider>&)>& onChange) {
  if (sdlState().uiReady) {
    SliderData data{&sliders, &onChange};
    Modal m;
    m.id = std::string(title) + "##sliders";
    m.body = sliderBody;
    m.data = &data;
    runModal(m);
  }
  onChange(sliders);  // closing applies the values once more
}

int32_t choiceDialog(std::string_view title, std::string_view label, const std::vector<std::string>& choices,
                     int32_t selected) {
  if (!sdlState().uiReady) return -1;
  ChoiceData data;
  data.label = std::string(label);
  data.choices = &choices;
  data.selected = selected;
  Modal m;
  m.id = std::string(title) + "##choice";
  m.body = choiceBody;
  m.data = &data;
  runModal(m);
  return data.answer;
}

}  // namespace sdl
}  // namespace plat
