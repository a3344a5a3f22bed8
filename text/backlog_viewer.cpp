// The backlog viewer: one stored page at a time in the text window, in its
// own colour, with arrow buttons, keys and the wheel to move between pages.
#include <algorithm>

#include "engine/engine.h"
#include "engine/wait.h"
#include "graphics/blit.h"
#include "graphics/effects.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "text/backlog.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace {

constexpr uint32_t kKeyRepeatMs = 125;      // keys turn at most one page this often
constexpr int32_t kRefusalVoice = 4;        // the menu sound played when there is nothing to show
constexpr int32_t kOlderOn = 0, kOlderOff = 1, kNewerOn = 2, kNewerOff = 3;

enum class Arrow { None, Older, Newer };

EffectSpec instantEffect() {
  EffectSpec s;
  s.kind = kEffectInstant;
  return s;
}
enum class Move { None, Older, Newer, Leave };

// What the viewer's wait has seen.
struct ViewerRun {
  uint32_t clicks = 0, rightClicks = 0, wheels = 0, keys = 0;  // counts when this wait began
  uint32_t lastKeyMove = 0;     // clock of the last page turned by a key
  bool keyMoved = false;
  Arrow pointed = Arrow::None;  // the button under the pointer
  Move move = Move::None;       // what the player asked for
};

bool spriteMode(const BacklogViewer& v) {
  return v.olderSprite >= 0 && v.olderSprite < kMaxSprites && v.newerSprite >= 0 && v.newerSprite < kMaxSprites;
}

// The button rectangles: older at the window's top-right corner, newer at
// its bottom-right one (image mode), or the sprites' own places.
bool overArrow(Engine& e, Arrow which, int32_t px, int32_t py) {
  BacklogViewer& v = e.text.lookback;
  const WindowLayer& w = e.scene.window;
  const Surface* s;
  int32_t x, y;
  if (spriteMode(v)) {
    const SpriteSlot& slot = e.scene.sprites[size_t(which == Arrow::Older ? v.olderSprite : v.newerSprite)];
    s = &slot.surface;
    x = slot.x;
    y = slot.y;
  } else {
    s = &v.buttons[which == Arrow::Older ? kOlderOff : kNewerOff];
    x = w.right - visibleCellWidth(*s);
    y = which == Arrow::Older ? w.top : w.bottom - s->bitmap.height;
  }
  if (!s->hasImage) return false;
  return px >= x && px < x + visibleCellWidth(*s) && py >= y && py < y + s->bitmap.height;
}

Arrow arrowAt(Engine& e, int32_t page, int32_t px, int32_t py) {
  int32_t pages = int32_t(e.text.backlog.pages.size());
  if (page < pages && overArrow(e, Arrow::Older, px, py)) return Arrow::Older;
  if (page > 1 && overArrow(e, Arrow::Newer, px, py)) return Arrow::Newer;
  return Arrow::None;
}

void loadButtons(Engine& e) {
  BacklogViewer& v = e.text.lookback;
  if (v.buttonsLoaded) return;
  // Missing button files draw nothing rather than stopping the game.
  int32_t before = e.images.dummyOnMissing;
  e.images.dummyOnMissing = 1;
  for (int32_t i = 0; i < kLookbackButtons; ++i) loadImageTag(e, v.buttons[i], v.buttonTags[i]);
  e.images.dummyOnMissing = before;
  v.buttonsLoaded = true;
}

// Image mode: the buttons drawn on the display over the page.
void drawButtonImages(Engine& e, int32_t page, Arrow pointed) {
  BacklogViewer& v = e.text.lookback;
  const WindowLayer& w = e.scene.window;
  loadButtons(e);
  if (page < int32_t(e.text.backlog.pages.size())) {
    Surface& s = v.buttons[pointed == Arrow::Older ? kOlderOn : kOlderOff];
    blitSprite(s, e.screen.displaySurface, nullptr, w.right - visibleCellWidth(s), w.top);
  }
  if (page > 1) {
    Surface& s = v.buttons[pointed == Arrow::Newer ? kNewerOn : kNewerOff];
    blitSprite(s, e.screen.displaySurface, nullptr, w.right - visibleCellWidth(s), w.bottom - s.bitmap.height);
  }
}

// Sprite mode: the two sprites shown while their direction has a page.
void showButtonSprites(Engine& e, int32_t page, Arrow pointed, bool open) {
  BacklogViewer& v = e.text.lookback;
  if (!spriteMode(v)) return;
  SpriteSlot& older = e.scene.sprites[size_t(v.olderSprite)];
  SpriteSlot& newer = e.scene.sprites[size_t(v.newerSprite)];
  older.visible = open && page < int32_t(e.text.backlog.pages.size());
  newer.visible = open && page > 1;
  older.surface.cell = std::min(pointed == Arrow::Older ? 1 : 0, std::max(older.surface.cellCount - 1, 0));
  newer.surface.cell = std::min(pointed == Arrow::Newer ? 1 : 0, std::max(newer.surface.cellCount - 1, 0));
  for (SpriteSlot* s : {&older, &newer}) {
    if (!s->surface.hasImage) continue;
    addDirtyRect(e.screen, s->x, s->y, s->x + visibleCellWidth(s->surface), s->y + s->surface.bitmap.height);
  }
}

// Shows page n: the window without its page, the page in the viewer's
// colour, the buttons. The first page comes with the window effect.
void showPage(Engine& e, int32_t n, Arrow pointed, bool first) {
  BacklogViewer& v = e.text.lookback;
  WindowLayer& w = e.scene.window;
  v.page = n;
  if (first) hideTextWindow(e);
  w.windowVisible = 1;
  showButtonSprites(e, n, pointed, true);
  recomposeWindowArea(e, 2, first ? e.effects.windowEffect : instantEffect());
  typesetBacklogPage(e, backlogPage(e, n), v.colour);
  if (!spriteMode(v)) drawButtonImages(e, n, pointed);
  presentDisplay(e);
}

// A turn of the viewer's wait: the first thing the player asked for.
bool viewerTurn(Engine& e, void* context) {
  ViewerRun& run = *static_cast<ViewerRun*>(context);
  InputState& in = e.input;
  int32_t page = e.text.lookback.page;
  Arrow pointed = arrowAt(e, page, in.mouseX, in.mouseY);
  if (pointed != run.pointed) {
    run.pointed = pointed;
    showPage(e, page, pointed, false);
  }
  if (in.rightClickCount != run.rightClicks) return run.move = Move::Leave, true;
  if (in.clickCount != run.clicks) {
    Arrow at = arrowAt(e, page, in.lastClickX, in.lastClickY);
    run.move = at == Arrow::Older ? Move::Older : at == Arrow::Newer ? Move::Newer : Move::Leave;
    return true;
  }
  if (in.wheelCount != run.wheels) return run.move = in.wheel > 0 ? Move::Older : Move::Newer, true;
  if (in.keyDownCount != run.keys) {
    run.keys = in.keyDownCount;
    int32_t key = in.lastKeyDown;
    if (key == plat::KeyEscape) return run.move = Move::Leave, true;
    bool older = key == plat::KeyUp || key == plat::KeyPageUp;
    bool newer = key == plat::KeyDown || key == plat::KeyPageDown;
    uint32_t now = plat::nowMs();
    if ((older || newer) && (!run.keyMoved || now - run.lastKeyMove >= kKeyRepeatMs)) {
      run.keyMoved = true;
      run.lastKeyMove = now;
      return run.move = older ? Move::Older : Move::Newer, true;
    }
  }
  return false;
}

// Takes the viewer down: the window with its own page again.
void closeViewer(Engine& e) {
  BacklogViewer& v = e.text.lookback;
  v.open = 0;
  v.page = 0;
  e.scene.window.backlogShown = 0;
  hideTextWindow(e);
  e.scene.window.windowVisible = 1;
  showButtonSprites(e, 0, Arrow::None, false);
  addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1);
  composeScene(e);
  presentScene(e, e.effects.windowEffect);
}

}  // namespace

int32_t backlogViewer(Engine& e) {
  BacklogViewer& v = e.text.lookback;
  InputState& in = e.input;
  int32_t pages = int32_t(e.text.backlog.pages.size());
  if (pages == 0 || v.open) {
    if (pages == 0) playSystemVoice(e, e.sound.menuVoices[kRefusalVoice]);
    return 0;
  }
  v.open = 1;
  e.scene.window.backlogShown = 1;
  ViewerRun run;
  run.pointed = arrowAt(e, 1, in.mouseX, in.mouseY);
  showPage(e, 1, run.pointed, true);
  for (;;) {
    run.clicks = in.clickCount;
    run.rightClicks = in.rightClickCount;
    run.wheels = in.wheelCount;
    run.keys = in.keyDownCount;
    run.move = Move::None;
    WaitRequest r;
    r.reasons = kWaitTurn;
    r.turn = viewerTurn;
    r.context = &run;
    WaitEnd end = waitFor(e, r);
    in.clicked = in.rightClicked = 0;
    if (end == WaitEnd::Reset || e.loop.quitRequested) {
      closeViewer(e);
      return 0;
    }
    int32_t n = v.page;
    if (run.move == Move::Leave || (run.move == Move::Newer && n <= 1)) break;
    if (run.move == Move::Older && n < pages) ++n;
    else if (run.move == Move::Newer) --n;
    playSystemVoice(e, e.sound.lookbackVoice);
    showPage(e, n, run.pointed, false);
  }
  closeViewer(e);
  return 1;
}
