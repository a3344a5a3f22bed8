// The chooser: a list of choices drawn into the text window where the text
// stopped, or centred over the darkened screen as the system menu, with the
// highlight under the pointer, the arrow keys and the click that picks one.
// The yes/no question and the slot menus use the same list runner.
#include "ui/choice_list.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/wait.h"
#include "graphics/blit.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/encoding.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "text/backlog.h"
#include "text/text_output.h"
#include "text/text_window.h"
#include "ui/choices.h"

namespace {

constexpr uint32_t kChooserSliceMs = 5;   // the chooser looks at the input this often
constexpr uint32_t kArrowRepeatMs = 125;  // a held arrow moves the pointer at most this often
constexpr int32_t kStillChoosing = -2;

// The outline of `mojitype 2`: black copies at these offsets, then the colour.
constexpr int32_t kOutline[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

bool cellInside(const Engine& e, int32_t x, int32_t y, const ClipRect& clip) {
  const TextWindow& w = e.text.window;
  // One pixel around the glyph stays free for the outline and the shadow.
  return x - 1 >= clip.left && y - 1 >= clip.top && x + w.glyphWidth + 1 < clip.right &&
         y + w.glyphHeight + 1 < clip.bottom && x + w.glyphWidth + 1 < e.screen.width &&
         y + w.glyphHeight + 1 < e.screen.height;
}

// One character cell of a choice: the composed scene under it first, so a
// change of colour does not pile up on the old ink.
// `half`: a single-byte character's half cell.
void drawChoiceCell(Engine& e, std::string_view chars, int32_t x, int32_t y, uint32_t colour, bool half = false) {
  const TextWindow& w = e.text.window;
  int32_t width = half ? w.pitchX - w.pitchX / 2 : w.pitchX;
  copyBlock(e.screen.displaySurface, x - 1, y - 1, width + 2, w.pitchY + 2, e.screen.sceneSurface, x - 1, y - 1);
  if (e.text.mojiType == 2) {
    for (const auto& d : kOutline) blendGlyphCell(e, chars, x + d[0], y + d[1], 0, half);
  }
  blendGlyphCell(e, chars, x, y, colour, half);
}

// A choice that holds single-byte text (backquoted, or every text of the
// game): Latin characters in half cells; in the window, a word that does
// not fit on the rest of the row starts the next, and blanks that would
// begin it are dropped.
struct ItemCursor {
  int32_t halves = 0;       // half cells of the row used
  bool singleByte = false;
  bool midWord = false;
  bool dropBlanks = false;
};

bool needsSingleByteLayout(const Engine& e, std::string_view text) {
  return e.text.singleByteGame || text.find('`') != std::string_view::npos;
}

ClipRect itemClip(const Engine& e, bool menu) {
  if (menu) return {0, 0, e.screen.width, e.screen.height};
  const WindowLayer& w = e.scene.window;
  return {std::max(w.left, 0), std::max(w.top, 0), std::min(w.right + 1, e.screen.width),
          std::min(w.bottom + 1, e.screen.height)};
}

int32_t drawSingleByteItemText(Engine& e, std::string_view text, int32_t& column, int32_t& row, uint32_t colour,
                               bool menu) {
  const TextWindow& w = e.text.window;
  const ClipRect clip = itemClip(e, menu);
  const bool absolute = column < 0;
  const int32_t lineHalves = 2 * std::max(w.columns, 1);
  int32_t ax = -column, ay = -row;
  int32_t widest = 0;
  ItemCursor c;
  c.singleByte = e.text.singleByteGame != 0;
  c.halves = absolute ? 0 : 2 * column;
  auto halfX = [&](int32_t halves) { return (halves / 2) * w.pitchX + (halves % 2) * (w.pitchX / 2); };
  auto wrap = [&] {
    widest = std::max(widest, c.halves);
    c = ItemCursor{0, c.singleByte, false, true};
    ++row;
  };
  for (size_t p = 0; p < text.size();) {
    unsigned char b = (unsigned char)text[p];
    if (b == '`') {
      c.singleByte = !c.singleByte;
      c.midWord = false;
      ++p;
      continue;
    }
    size_t n = plat::isLeadByte(b) && p + 1 < text.size() ? 2 : 1;
    bool half = n == 1 && c.singleByte;
    if (b == '\t' || (half && !isSingleByteChar(b)) || (b == ' ' && (!c.singleByte || c.dropBlanks))) {
      ++p;
      continue;
    }
    NextUnit u = c.singleByte ? nextUnit(text, p, {true, c.midWord}, lineHalves) : NextUnit{2, true};
    if (!half) c.halves += c.halves & 1;  // a two-byte character keeps a whole cell
    if (!menu && !absolute && c.halves > 0 && c.halves + u.halves > lineHalves) {
      wrap();
      if (b == ' ') {
        ++p;
        continue;
      }
    }
    std::string_view chars = text.substr(p, n);
    p += n;
    int32_t x = absolute ? ax + halfX(c.halves) : halfX(c.halves) + w.textX;
    int32_t y = absolute ? ay : row * w.pitchY + w.textY;
    if (clip.left < clip.right && clip.top < clip.bottom && cellInside(e, x, y, clip)) {
      drawChoiceCell(e, chars, x, y, colour, half);
    }
    c.halves += half ? 1 : 2;
    c.midWord = half && b != ' ';
    c.dropBlanks = false;
  }
  widest = std::max(widest, c.halves);
  if (!absolute && c.halves != 0) {
    column = 0;
    ++row;
  }
  return std::min((widest + 1) / 2, std::max(w.columns, 1));
}

}  // namespace

// ---- the menu form's glyphs

MenuFontScope::MenuFontScope(Engine& e, bool active) : e_(e), active_(active) {
  if (!active) return;
  saved_ = e.text.window;
  savedShadow_ = e.scene.window.shadow;
  const MenuFont& f = e.choices.menuFont;
  TextWindow& w = e.text.window;
  w.glyphWidth = f.glyphWidth;
  w.glyphHeight = f.glyphHeight;
  w.pitchX = f.pitchX;
  w.pitchY = f.pitchY;
  w.bold = f.bold;
  e.scene.window.shadow = f.shadow;
}

MenuFontScope::~MenuFontScope() {
  if (!active_) return;
  e_.text.window = saved_;
  e_.scene.window.shadow = savedShadow_;
}

int32_t drawItemText(Engine& e, std::string_view text, int32_t& column, int32_t& row, uint32_t colour, bool menu) {
  if (needsSingleByteLayout(e, text)) return drawSingleByteItemText(e, text, column, row, colour, menu);
  const TextWindow& w = e.text.window;
  const ClipRect clip = itemClip(e, menu);
  const bool absolute = column < 0;
  int32_t ax = -column, ay = -row;
  int32_t cells = 0;
  for (size_t p = 0; p < text.size();) {
    if (text[p] == ' ' || text[p] == '\t') { ++p; continue; }
    size_t n = plat::isLeadByte(text[p]) && p + 1 < text.size() ? 2 : 1;
    std::string_view chars = text.substr(p, n);
    p += n;
    int32_t x = absolute ? ax : column * w.pitchX + w.textX;
    int32_t y = absolute ? ay : row * w.pitchY + w.textY;
    if (clip.left < clip.right && clip.top < clip.bottom && cellInside(e, x, y, clip)) {
      drawChoiceCell(e, chars, x, y, colour);
    }
    ++cells;
    if (absolute) {
      ax += w.pitchX;
      continue;
    }
    ++column;
    int32_t k = p < text.size() ? keepTogether(e, text, p) : 0;
    if (!menu && p < text.size() && column + k >= w.columns) {
      column = 0;
      ++row;
    }
  }
  if (!absolute && column != 0) {
    column = 0;
    ++row;
  }
  return std::min(cells, std::max(w.columns, 1));
}


// ---- the screen behind the menu

ListRun menuFormRun(const Engine& e) {
  ListRun run;
  run.menuFont = true;
  run.onColour = e.choices.menuOnColour;
  run.overVoice = e.sound.menuVoices[kMenuOverVoice];
  run.chosenVoice = e.sound.menuVoices[kMenuChosenVoice];
  run.cancelVoice = e.sound.menuVoices[kMenuCancelVoice];
  return run;
}

void darkenForMenu(Engine& e) {
  WindowLayer& window = e.scene.window;
  const int32_t shown = window.windowVisible;
  window.windowVisible = 0;
  addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1);
  composeScene(e);
  window.windowVisible = shown;
  Surface& scene = e.screen.sceneSurface;
  const uint32_t c = e.choices.menuWindowColour;
  const uint32_t tint[3] = {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};  // blue, green, red
  for (int32_t y = 0; y < scene.bitmap.height && isSurface24(scene); ++y) {
    uint8_t* row = scene.bitmap.rowFromTop(y);
    for (int32_t x = 0; x < scene.bitmap.width; ++x)
      for (int c3 = 0; c3 < 3; ++c3) row[x * 3 + c3] = uint8_t(mul255(row[x * 3 + c3], tint[c3]));
  }
  copyBlock(e.screen.displaySurface, 0, 0, e.screen.width, e.screen.height, scene, 0, 0);
  presentDisplay(e);
}

void recomposeWhole(Engine& e) {
  addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1);
  composeScene(e);
  copyBlock(e.screen.displaySurface, 0, 0, e.screen.width, e.screen.height, e.screen.sceneSurface, 0, 0);
  presentDisplay(e);
}

// ---- the list runner

namespace {

void drawItem(Engine& e, const ListRun& run, size_t i, uint32_t colour) {
  const ListItem& item = run.items[i];
  int32_t column = item.column, row = item.row;
  MenuFontScope font(e, run.menuFont);
  drawItemText(e, item.text, column, row, colour, run.menuFont);
}

void showItem(Engine& e, const ListRun& run, int32_t i, bool on) {
  if (i < 0) return;
  const ListItem& item = run.items[size_t(i)];
  drawItem(e, run, size_t(i), on ? run.onColour : item.offColour);
  presentDisplay(e);
}

int32_t hitItem(const ListRun& run, int32_t x, int32_t y) {
  for (size_t i = 0; i < run.items.size(); ++i) {
    const ListItem& it = run.items[i];
    if (x >= it.hitLeft && x < it.hitRight && y >= it.hitTop && y < it.hitBottom) return int32_t(i);
  }
  return -1;
}

void highlight(Engine& e, ListRun& run, int32_t target) {
  if (target == run.current) return;
  if (target >= 0) playSystemVoice(e, run.overVoice);
  showItem(e, run, run.current, false);
  run.current = target;
  showItem(e, run, target, true);
}

void pointerTurn(Engine& e, ListRun& run) {
  const InputState& in = e.input;
  if (in.mouseX == run.pointerX && in.mouseY == run.pointerY) return;
  run.pointerX = in.mouseX;
  run.pointerY = in.mouseY;
  highlight(e, run, hitItem(run, in.mouseX, in.mouseY));
}

int32_t arrowTarget(const ListRun& run, bool back) {
  const int32_t count = int32_t(run.items.size());
  if (run.pairKeys) return run.current < 0 ? (back ? 0 : 1) : 1 - run.current;
  if (back) return run.current <= 0 ? count - 1 : run.current - 1;
  return run.current < 0 || run.current >= count - 1 ? 0 : run.current + 1;
}

// The arrows move the pointer onto the next item; the move lights it.
void arrowTurn(Engine& e, ListRun& run) {
  bool back = plat::keyHeld(plat::KeyUp) || (run.pairKeys && plat::keyHeld(plat::KeyLeft));
  bool forward = plat::keyHeld(plat::KeyDown) || (run.pairKeys && plat::keyHeld(plat::KeyRight));
  if (!back && !forward) {
    run.arrowHeld = false;
    return;
  }
  if (run.items.empty() || (run.arrowHeld && plat::nowMs() - run.lastArrowMs < kArrowRepeatMs)) return;
  run.arrowHeld = true;
  run.lastArrowMs = plat::nowMs();
  const ListItem& target = run.items[size_t(arrowTarget(run, back))];
  plat::warpMouse(target.pointX, target.pointY);
  e.input.mouseX = target.pointX;
  e.input.mouseY = target.pointY;
}

bool clickTurn(Engine& e, ListRun& run) {
  InputState& in = e.input;
  if (in.clickCount == run.clicks) return false;
  run.clicks = in.clickCount;
  in.clicked = 0;
  if (run.current < 0) return false;
  if (!run.items[size_t(run.current)].usable) {
    playSystemVoice(e, run.refusedVoice);
    return false;
  }
  const std::string& voice = run.items[size_t(run.current)].chosenVoice;
  playSystemVoice(e, voice.empty() ? run.chosenVoice : voice);
  showItem(e, run, run.current, false);
  run.result = run.current;
  return true;
}

// Escape is answered once it is released.
bool cancelAsked(Engine& e, ListRun& run) {
  InputState& in = e.input;
  bool right = in.rightClickCount != run.rightClicks;
  run.rightClicks = in.rightClickCount;
  if (plat::keyHeld(plat::KeyEscape)) run.escapeDown = true;
  bool escape = run.escapeDown && !plat::keyHeld(plat::KeyEscape);
  if (escape) run.escapeDown = false;
  if (!right && !escape) return false;
  in.rightClicked = 0;
  return true;
}

bool cancelTurn(Engine& e, ListRun& run) {
  if (!cancelAsked(e, run)) return false;
  showItem(e, run, run.current, false);
  if (!run.rightClickAction) {
    playSystemVoice(e, run.cancelVoice);
    run.result = -1;
    return true;
  }
  run.current = -1;
  if (rightClickDuringWait(e, true)) {
    run.result = -1;
    return true;
  }
  // The action drew over the list: look at the pointer and the input afresh.
  run.pointerX = run.pointerY = -1;
  run.clicks = e.input.clickCount;
  run.rightClicks = e.input.rightClickCount;
  return false;
}

void wheelTurn(Engine& e, ListRun& run) {
  if (e.input.wheelCount == run.wheels) return;
  run.wheels = e.input.wheelCount;
  if (e.input.wheel > 0) backlogViewer(e);
}

bool listTurn(Engine& e, void* context) {
  ListRun& run = *static_cast<ListRun*>(context);
  arrowTurn(e, run);
  pointerTurn(e, run);
  if (clickTurn(e, run)) return true;
  if (run.rightClickAction) wheelTurn(e, run);
  return cancelTurn(e, run);
}

}  // namespace

int32_t runList(Engine& e, ListRun& run) {
  InputState& in = e.input;
  for (int32_t button : {1, 3}) {
    plat::InputEvent dropped;
    while (plat::takeEvent(plat::EventType::ButtonUp, button, dropped)) {}
  }
  in.clicked = in.rightClicked = 0;
  run.clicks = in.clickCount;
  run.rightClicks = in.rightClickCount;
  run.wheels = in.wheelCount;
  run.escapeDown = plat::keyHeld(plat::KeyEscape);
  run.result = kStillChoosing;
  // The item under the pointer lights at once, unless the game asks not to.
  run.pointerX = in.modeMerilo ? in.mouseX : -1;
  run.pointerY = in.modeMerilo ? in.mouseY : -1;
  WaitRequest r;
  r.reasons = kWaitTurn;
  r.sliceMs = kChooserSliceMs;
  r.turn = listTurn;
  r.context = &run;
  if (waitFor(e, r) == WaitEnd::Reset) return -1;
  return run.result;
}

void drawList(Engine& e, const ListRun& run) {
  for (size_t i = 0; i < run.items.size(); ++i) drawItem(e, run, i, run.items[i].offColour);
  presentDisplay(e);
}
