// Saved games. One routine walks the whole game state in the save file's
// order: it writes the snapshot at every save point and reads a file back.
// A file is walked twice when loaded: first only to check it against the
// running script, then, when nothing is wrong, into the live state; so a
// damaged file never leaves a half-loaded game behind.
#include "ui/save_game.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive/bitmap.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/values.h"
#include "graphics/blit.h"
#include "graphics/effects.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/platform.h"
#include "save/save_files.h"
#include "save/save_state.h"
#include "save/save_stream.h"
#include "sound/sound.h"
#include "sound/sound_save.h"
#include "text/text_window.h"

namespace {

constexpr int32_t kSaveVersion = 1;          // files with bars and numbers
constexpr int32_t kSaveVersionSingleByte = 2;  // and the single-byte text switch after the ruby (written only when on)
constexpr const char* kBgCopyTag = "*bgcpy";  // background copied from the screen: kept in save%d.ss
const char* const kDefaultCursorTags[kCursorSlots] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};

// The current cell and opacity of the characters and sprites, as a snapshot
// records them (and a load restores them once the pictures are loaded).
struct SceneCells {
  int32_t characterCells[kCharacterCount] = {}, characterAlphas[kCharacterCount] = {};
  std::array<int32_t, kMaxSprites> spriteCells{}, spriteAlphas{};
};

// One walk over the state.
struct Walk {
  Walk(SaveStream& stream, Engine& engine, SceneCells& sceneCells) : s(stream), e(engine), cells(sceneCells) {}
  SaveStream& s;
  Engine& e;
  SceneCells& cells;
  std::string problem;     // reading: the first reason the file cannot be loaded
  int32_t resumePos = -1;  // reading: where the script goes on (from the tail)
};

bool reading(const Walk& w) { return !w.s.writing; }
bool storing(const Walk& w) { return !w.s.writing && w.s.storing && !w.s.failed; }

constexpr const char* kCutShort = "the file ends inside a field, or a string in it has no end";

// Records the first reason a file cannot be loaded. Once the stream has run
// out, the values read since are not the file's: the cut is the reason.
void require(Walk& w, bool ok, const char* reason) {
  if (!reading(w) || !w.problem.empty()) return;
  if (w.s.failed) w.problem = kCutShort;
  else if (!ok) w.problem = reason;
}

// A picture's tag read from a file must be one the loader accepts.
void requireTag(Walk& w, std::string_view tag) {
  if (!reading(w) || tag.empty()) return;
  ImageTag parsed;
  require(w, parseImageTag(tag, parsed) == ImageTagError::None, "an image tag does not parse");
}

bool isColourBackground(std::string_view tag) {
  return tag.empty() || tag == "black" || tag == "white" || tag == kBgCopyTag || (tag.size() == 7 && tag[0] == '#');
}

// ---- the items of the file, in order

// Bold and shadow; the length of the page's backlog text (read and dropped:
// the page itself is not in the file); `rmode`; the text colour as red,
// blue, green.
void walkTextAttributes(Walk& w) {
  Engine& e = w.e;
  transferInt(w.s, e.text.window.bold);
  transferInt(w.s, e.scene.window.shadow);
  transferValue(w.s, int32_t(e.text.backlog.current.size()));
  transferInt(w.s, e.save.rmodeOn);
  uint32_t c = e.text.textColour;
  int32_t red = transferValue(w.s, int32_t((c >> 16) & 0xFF));
  int32_t blue = transferValue(w.s, int32_t(c & 0xFF));
  int32_t green = transferValue(w.s, int32_t((c >> 8) & 0xFF));
  if (storing(w)) e.text.textColour = uint32_t(red & 0xFF) << 16 | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF);
}

// The click-wait cursors' tags, then the window effect.
void walkCursorsAndWindowEffect(Walk& w) {
  for (ClickCursor& c : w.e.text.cursors) requireTag(w, transferString(w.s, c.tag));
  EffectSpec& effect = w.e.effects.windowEffect;
  transferInt(w.s, effect.kind);
  transferInt(w.s, effect.duration);
  transferString(w.s, effect.image);
}

// The text window: layout, colour or picture, speed, rectangle.
void walkTextWindow(Walk& w) {
  TextWindow& t = w.e.text.window;
  WindowLayer& l = w.e.scene.window;
  transferInt(w.s, t.textX);
  transferInt(w.s, t.textY);
  int32_t columns = transferInt(w.s, t.columns);
  int32_t rows = transferInt(w.s, t.rows);
  require(w, columns >= 0 && rows >= 0, "the text window has a negative size");
  transferInt(w.s, t.glyphWidth);
  transferInt(w.s, t.glyphHeight);
  transferInt(w.s, t.pitchX);
  transferInt(w.s, t.pitchY);
  transferInt(w.s, l.windowColour);
  transferInt(w.s, t.speed);
  transferInt(w.s, l.left);
  transferInt(w.s, l.top);
  transferInt(w.s, l.right);
  transferInt(w.s, l.bottom);
  requireTag(w, transferString(w.s, l.windowImage));
  if (storing(w)) boundTextWindow(t);
}

// Where the two cursors sit: both relative flags, both x, both y.
void walkCursorPlacement(Walk& w) {
  ClickCursor* c = w.e.text.cursors;
  transferInt(w.s, c[0].relative);
  transferInt(w.s, c[1].relative);
  transferInt(w.s, c[0].x);
  transferInt(w.s, c[1].x);
  transferInt(w.s, c[0].y);
  transferInt(w.s, c[1].y);
}

// Sprite slot n as nothing has touched it: no tag, and every saved field as
// a new slot has it.
bool untouchedSprite(const Walk& w, int32_t n) {
  static const SpriteSlot fresh;
  const SpriteSlot& sp = w.e.scene.sprites[size_t(n)];
  return sp.tag.empty() && sp.x == fresh.x && sp.y == fresh.y && sp.visible == fresh.visible &&
         w.cells.spriteCells[size_t(n)] == fresh.surface.cell && w.cells.spriteAlphas[size_t(n)] == fresh.surface.alpha;
}

bool untouchedBar(const Walk& w, int32_t i) { return w.e.scene.overlays.bars[i] == Bar{}; }
bool untouchedNumber(const Walk& w, int32_t i) { return w.e.scene.overlays.numbers[i] == NumberOverlay{}; }
bool untouchedVariable(const Walk& w, int32_t n) { return w.e.vars.numVars[n] == 0 && w.e.vars.strVars[n].empty(); }

// Appends `count` copies of the `size` bytes at `at` in `out`, doubling
// what is written with each copy.
void appendCopies(std::vector<uint8_t>& out, size_t at, size_t size, int32_t count) {
  size_t end = out.size(), total = size * size_t(std::max(count, 0));
  if (total == 0) return;
  out.resize(end + total);
  uint8_t* copies = out.data() + end;
  std::memcpy(copies, out.data() + at, size);
  for (size_t done = size; done < total;) {
    size_t more = std::min(done, total - done);
    std::memcpy(copies + done, copies, more);
    done += more;
  }
}

using UntouchedTest = bool (*)(const Walk& w, int32_t n);

// Where the bytes of a table's first untouched record lie in the output.
struct UntouchedBytes {
  size_t at = 0, size = 0;  // size 0: none written yet
};

// Writes the untouched record's bytes once for each untouched record from
// `n` on; returns the end of that run. Out of line, so the fuzz build's list
// of code without coverage hooks reaches it: inlined into the walk it would
// get a hook per record.
[[gnu::noinline]] int32_t appendUntouchedRun(Walk& w, int32_t n, int32_t count, UntouchedTest untouched,
                                             UntouchedBytes bytes) {
  int32_t end = n;
  while (end < count && untouched(w, end)) ++end;
  appendCopies(w.s.bytes, bytes.at, bytes.size, end - n);
  return end;
}

// Walks the records 0..count-1 of a table with `walkOne(n)`. A snapshot
// (taken at every save point) writes one untouched record field by field
// and copies its bytes over each run of them: most games use a few of the
// hundreds of sprites, bars and numbers, and leave most local variables
// empty.
template <class WalkOne>
void walkTable(Walk& w, int32_t count, UntouchedTest untouched, WalkOne&& walkOne) {
  UntouchedBytes first;  // writing: the first untouched record's bytes
  for (int32_t n = 0; n < count; ++n) {
    if (w.s.writing && first.size > 0) {
      n = appendUntouchedRun(w, n, count, untouched, first);
      if (n == count) return;
    }
    size_t start = w.s.bytes.size();
    walkOne(n);
    if (w.s.writing && first.size == 0 && untouched(w, n)) first = {start, w.s.bytes.size() - start};
  }
}

// The background's tag, the characters (tags, x, y, cells, opacities) and
// the 1000 sprites. Text sprites are saved without their tag: they are gone
// after a load.
void walkScene(Walk& w) {
  SceneState& sc = w.e.scene;
  std::string_view bg = transferString(w.s, sc.bgTag);
  if (!isColourBackground(bg)) requireTag(w, bg);
  for (Character& c : sc.characters) requireTag(w, transferString(w.s, c.tag));
  for (Character& c : sc.characters) transferInt(w.s, c.x);
  for (Character& c : sc.characters) transferInt(w.s, c.y);
  for (int32_t& cell : w.cells.characterCells) transferInt(w.s, cell);
  for (int32_t& alpha : w.cells.characterAlphas) transferInt(w.s, alpha);
  std::string none;
  walkTable(w, kMaxSprites, untouchedSprite, [&](int32_t n) {
    SpriteSlot& sp = sc.sprites[size_t(n)];
    std::string& tag = w.s.writing && sp.tag == kTextSpriteTag ? none : sp.tag;
    requireTag(w, transferString(w.s, tag));
    transferInt(w.s, sp.x);
    transferInt(w.s, sp.y);
    transferInt(w.s, sp.visible);
    transferInt(w.s, w.cells.spriteCells[size_t(n)]);
    transferInt(w.s, w.cells.spriteAlphas[size_t(n)]);
  });
}

void walkLocalVariables(Walk& w) {
  Variables& v = w.e.vars;
  walkTable(w, std::clamp(v.globalBorder, 0, kNumVariables), untouchedVariable, [&](int32_t n) {
    transferInt(w.s, v.numVars[n]);
    transferString(w.s, v.strVars[n]);
  });
}

// A call stack read from a file must be one the flow commands can run:
// walked from the top, a negative entry closes a `for` record of four
// (variable, end, step, minus the loop's start), anything else is a return
// position; every position lies inside the script.
void requireCallStack(Walk& w, const int32_t* entries, int32_t depth) {
  int32_t length = w.e.script.length();
  for (int32_t i = depth - 1; i >= 0 && w.problem.empty();) {
    int32_t top = entries[i];
    if (top >= 0) {
      require(w, top <= length, "a return position lies outside the script");
      --i;
      continue;
    }
    require(w, i >= 3, "the call stack holds a broken for record");
    if (i < 3) return;
    require(w, entries[i - 3] >= 0 && entries[i - 3] < kNumVariables, "a for record names no variable");
    require(w, top != INT32_MIN && -top <= length, "a for loop starts outside the script");
    i -= 4;
  }
}

void walkCallStack(Walk& w) {
  LoopState& L = w.e.loop;
  int32_t depth = transferInt(w.s, L.callDepth);
  bool inRange = depth >= 0 && depth <= kCallStackSize;
  require(w, inRange, "the call stack depth is out of range");
  if (!inRange) return;
  int32_t entries[kCallStackSize];
  for (int32_t i = 0; i < depth && !w.s.failed; ++i) entries[i] = transferInt(w.s, L.callStack[i]);
  if (reading(w) && !w.s.failed) requireCallStack(w, entries, depth);
}

// Monochrome on, its blue, green and red, then the negative mode.
void walkFilters(Walk& w) {
  SceneState& sc = w.e.scene;
  transferInt(w.s, sc.monocroOn);
  uint32_t c = sc.monocroColour;
  int32_t blue = transferValue(w.s, int32_t(c & 0xFF));
  int32_t green = transferValue(w.s, int32_t((c >> 8) & 0xFF));
  int32_t red = transferValue(w.s, int32_t((c >> 16) & 0xFF));
  if (storing(w)) sc.monocroColour = uint32_t(red & 0xFF) << 16 | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF);
  transferInt(w.s, sc.negaMode);
}

// A colour kept as uint32 0xRRGGBB, transferred as an int32.
void transferColour(Walk& w, uint32_t& colour) {
  int32_t v = transferValue(w.s, int32_t(colour));
  if (storing(w)) colour = uint32_t(v) & 0xFFFFFF;
}

// The 100 bars (value, x, y, width, height, maximum, colour), then the 100
// numbers (value, x, y, glyph width, glyph height, colour).
void walkBarsAndNumbers(Walk& w) {
  Bar* bars = w.e.scene.overlays.bars;
  NumberOverlay* numbers = w.e.scene.overlays.numbers;
  walkTable(w, kOverlaySlots, untouchedBar, [&](int32_t i) {
    Bar& b = bars[i];
    for (int32_t* f : {&b.value, &b.x, &b.y, &b.width, &b.height, &b.maximum}) transferInt(w.s, *f);
    transferColour(w, b.colour);
  });
  walkTable(w, kOverlaySlots, untouchedNumber, [&](int32_t i) {
    NumberOverlay& n = numbers[i];
    for (int32_t* f : {&n.value, &n.x, &n.y, &n.w, &n.h}) transferInt(w.s, *f);
    transferColour(w, n.colour);
  });
}

// The numeric arrays in declaration order; their number and sizes come
// from the script's `dim` statements, not from the file.
void walkArrays(Walk& w) {
  for (ArrayRecord& a : w.e.vars.arrays) {
    for (int32_t& v : a.data) transferInt(w.s, v);
  }
}

void walkRuby(Walk& w) {
  RubySettings& r = w.e.text.ruby;
  transferInt(w.s, r.rubyOn);
  transferInt(w.s, r.rubyWidth);
  transferInt(w.s, r.rubyHeight);
  transferString(w.s, r.rubyFace);
}

// Everything of the file before its tail, in the file's order.
void walkGame(Walk& w) {
  Engine& e = w.e;
  // A game in single-byte text writes the newer version, so the files of
  // every other game stay as they were.
  int32_t version = transferValue(w.s, e.text.singleByteGame ? kSaveVersionSingleByte : kSaveVersion);
  walkTextAttributes(w);
  walkCursorsAndWindowEffect(w);
  walkTextWindow(w);
  walkCursorPlacement(w);
  walkScene(w);
  walkLocalVariables(w);
  walkCallStack(w);
  walkFilters(w);
  transferSoundSave(w.s, e.sound);
  transferInt(w.s, e.scene.window.eraseMode);
  transferInt(w.s, e.scene.window.textMode);
  if (version > 0) walkBarsAndNumbers(w);
  transferValue(w.s, 0);  // reserved
  transferInt(w.s, e.scene.allSpritesHidden);
  transferInt(w.s, e.text.backlog.recordingOn);
  requireTag(w, transferString(w.s, e.images.buttonImageName));
  walkArrays(w);
  transferInt(w.s, e.effects.effectSpeed);
  transferInt(w.s, e.scene.window.eraseModeKeep);
  transferLoopBgm(w.s, e.sound);
  walkRuby(w);
  if (version >= kSaveVersionSingleByte) {
    int32_t on = transferInt(w.s, e.text.singleByteGame);
    if (storing(w)) e.text.singleByteGame = on != 0 ? 1 : 0;
  }
}

// ---- the tail: backlog pages, and the save point as a line and a colon count

// The save point as the file keeps it, so that it survives edits of the
// script that do not change the lines before it or the colons on its line:
// the newlines before `pos`, and the ':' from `pos` back to its line's start.
void positionOf(const ScriptBuffer& script, int32_t pos, int32_t& line, int32_t& colons) {
  const char* text = script.bytes();
  pos = std::clamp(pos, 0, script.length());
  line = int32_t(std::count(text, text + pos, '\n'));
  colons = 0;
  for (int32_t p = pos; p >= 0 && !(text[p] == '\n' && p != pos); --p) colons += text[p] == ':';
}

// The offset a line and colon count lead to, or -1 when the script has no
// such place (too few lines, or too few colons on the line).
int32_t offsetOf(const ScriptBuffer& script, int32_t line, int32_t colons) {
  if (line < 0 || colons < 0) return -1;
  const char* text = script.bytes();
  const int32_t length = script.length();
  int32_t p = 0;
  for (int32_t n = 0; n < line; ++n) {
    const void* feed = std::memchr(text + p, '\n', size_t(length - p));
    if (feed == nullptr) return -1;
    p = int32_t(static_cast<const char*>(feed) - text) + 1;
  }
  for (int32_t n = 0; n < colons; ++n) {
    while (p < length && text[p] != ':' && text[p] != '\n') ++p;
    if (p >= length || text[p] == '\n') return -1;
    ++p;
  }
  return p;
}

void writeTail(Engine& e) {
  SaveStream& s = e.save.snapshot;
  Backlog& b = e.text.backlog;
  transferValue(s, int32_t(b.pages.size()));
  std::string none;
  for (size_t i = 0; i < b.pages.size(); ++i) {
    transferString(s, b.pages[i]);
    transferString(s, i < b.tags.size() ? b.tags[i] : none);
  }
  int32_t line = 0, colons = 0;
  positionOf(e.script, e.save.savePointPos, line, colons);
  transferValue(s, line);
  transferValue(s, colons);
}

void readTail(Walk& w) {
  Backlog& b = w.e.text.backlog;
  int32_t pages = transferValue(w.s, 0);
  // Every page and tag takes at least its NUL.
  require(w, pages >= 0 && uint64_t(pages) * 2 <= bytesLeft(w.s), "the backlog page count is out of range");
  for (int32_t i = 0; i < pages && !w.s.failed && w.problem.empty(); ++i) {
    std::string page, tag;
    transferString(w.s, page);
    transferString(w.s, tag);
    if (!storing(w)) continue;
    b.pages.push_back(std::move(page));
    b.tags.push_back(std::move(tag));
  }
  int32_t line = transferValue(w.s, 0);
  int32_t colons = transferValue(w.s, 0);
  if (w.s.failed) return;
  w.resumePos = offsetOf(w.e.script, line, colons);
  require(w, w.resumePos >= 0, "the save point is not in the script");
}

// ---- restoring the screen after the state was read

void setCellAndAlpha(Surface& s, int32_t cell, int32_t alpha) {
  s.cell = std::clamp(cell, 0, std::max(s.cellCount - 1, 0));
  s.alpha = alpha < 0 ? -1 : std::min(alpha, 255);
}

int32_t clampCoordinate(int32_t v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

// "*bgcpy" comes from the slot's companion picture (black where it is
// missing); anything else is a background tag as `bg` takes it.
void restoreBackground(Engine& e, int32_t slot) {
  SceneState& sc = e.scene;
  if (sc.bgTag != kBgCopyTag) {
    loadBackgroundTag(e, sc.bgTag.empty() ? "black" : sc.bgTag);
    return;
  }
  Surface copy;
  std::string reason;
  std::string path = slotPicturePath(e, slot);
  bool loaded = loadBmpFile(copy, path, &reason) && isSurface24(copy);
  if (!loaded) std::fprintf(stderr, "lumora: the saved background %s cannot be read (%s); it is black\n", path.c_str(), reason.c_str());
  Surface& bg = e.screen.bgSurface;
  resetSurface(bg);
  createSurface(bg, e.screen.width, e.screen.height, 24);
  if (loaded) copyBlock(bg, 0, 0, std::min(copy.bitmap.width, e.screen.width), std::min(copy.bitmap.height, e.screen.height), copy, 0, 0);
}

void restoreCharactersAndSprites(Engine& e, const SceneCells& cells) {
  SceneState& sc = e.scene;
  for (int32_t i = 0; i < kCharacterCount; ++i) {
    Character& c = sc.characters[i];
    c.tag.resize(std::min(c.tag.size(), size_t(kMaxSceneTag)));
    if (c.tag.empty()) resetSurface(c.surface);
    else loadImageTagJpegFallback(e, c.surface, c.tag);
    c.x = clampCoordinate(c.x);
    c.y = clampCoordinate(c.y);
    setCellAndAlpha(c.surface, cells.characterCells[i], cells.characterAlphas[i]);
  }
  for (int32_t n = 0; n < kMaxSprites; ++n) {
    SpriteSlot& s = sc.sprites[size_t(n)];
    s.tag.resize(std::min(s.tag.size(), size_t(kMaxSceneTag)));
    if (s.tag.empty()) resetSurface(s.surface);
    else loadImageTagJpegFallback(e, s.surface, s.tag);
    s.x = clampCoordinate(s.x);
    s.y = clampCoordinate(s.y);
    s.visible = s.visible != 0;
    setCellAndAlpha(s.surface, cells.spriteCells[size_t(n)], cells.spriteAlphas[size_t(n)]);
  }
}

// The cursors from their tags (the default pair when the first is empty;
// loaded when first shown, with stand-ins for missing files), the window's
// picture, an empty page with the window not shown.
void restoreTextWindow(Engine& e) {
  TextState& t = e.text;
  if (t.cursors[0].tag.empty()) {
    for (int32_t i = 0; i < kCursorSlots; ++i) t.cursors[i].tag = kDefaultCursorTags[i];
  }
  for (ClickCursor& c : t.cursors) c.loaded = false;
  WindowLayer& l = e.scene.window;
  if (!l.windowImage.empty() && l.windowColour == -1) loadImageTagJpegFallback(e, l.windowSurface, l.windowImage);
  else resetSurface(l.windowSurface);
  l.windowVisible = 0;
  clearTextPage(e);
}

void restoreScreen(Engine& e, const SceneCells& cells, int32_t slot) {
  restoreTextWindow(e);
  restoreBackground(e, slot);
  restoreCharactersAndSprites(e, cells);
  if (!e.images.buttonImageName.empty()) loadImageTagJpegFallback(e, e.images.buttonImage, e.images.buttonImageName);
  addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1);
  composeScene(e);
  EffectSpec instant;
  instant.kind = kEffectInstant;
  presentScene(e, instant);
}

// The first problem of a file: one the stream met, or one the walk found.
std::string firstProblem(const Walk& w) {
  if (!w.problem.empty()) return w.problem;
  return w.s.failed ? kCutShort : "";
}

}  // namespace

void takeSnapshot(Engine& e) {
  SaveState& sv = e.save;
  startWriting(sv.snapshot);
  sv.savePointPos = e.loop.scriptPos;
  sv.tailWritten = 0;
  SceneCells cells;
  const SceneState& sc = e.scene;
  for (int32_t i = 0; i < kCharacterCount; ++i) {
    cells.characterCells[i] = sc.characters[i].surface.cell;
    cells.characterAlphas[i] = sc.characters[i].surface.alpha;
  }
  for (int32_t n = 0; n < kMaxSprites; ++n) {
    cells.spriteCells[size_t(n)] = sc.sprites[size_t(n)].surface.cell;
    cells.spriteAlphas[size_t(n)] = sc.sprites[size_t(n)].surface.alpha;
  }
  Walk w{sv.snapshot, e, cells};
  walkGame(w);
  // The copied background is kept as it is now: a save writes it beside the slot.
  sv.bgCopyAtSave.clear();
  if (sc.bgTag == kBgCopyTag && isSurface24(e.screen.bgSurface)) encodeBmp(e.screen.bgSurface.bitmap, sv.bgCopyAtSave);
}

void recordSavePoint(Engine& e) {
  takeSnapshot(e);
  e.loop.savePointArmed = 0;
}

bool saveSlot(Engine& e, int32_t slot, const std::string* saveString) {
  SaveState& sv = e.save;
  if (!sv.tailWritten) {
    writeTail(e);
    sv.tailWritten = 1;
  }
  const std::vector<uint8_t>* bytes = &sv.snapshot.bytes;
  std::vector<uint8_t> withString;
  if (saveString) {
    withString = sv.snapshot.bytes;
    std::string quoted = "\"" + *saveString + "\"*";
    withString.insert(withString.end(), quoted.begin(), quoted.end());
    bytes = &withString;
  }
  bool ok = writeSaveFile(e, slotPath(e, slot), bytes->data(), bytes->size());
  std::string picture = slotPicturePath(e, slot);
  if (ok && !sv.bgCopyAtSave.empty()) ok = writeSaveFile(e, picture, sv.bgCopyAtSave.data(), sv.bgCopyAtSave.size());
  else if (ok && !picture.empty()) plat::removeFile(picture);
  e.vars.returnNumber = ok ? 0 : 1;
  return ok;
}

std::string checkSaveData(Engine& e, const uint8_t* data, size_t size) {
  SaveStream s;
  SceneCells cells;
  startReading(s, data, size, false);
  Walk w{s, e, cells};
  walkGame(w);
  if (!s.failed && w.problem.empty()) readTail(w);
  return firstProblem(w);
}

std::string loadSaveData(Engine& e, const uint8_t* data, size_t size, int32_t slot) {
  std::string problem = checkSaveData(e, data, size);
  if (!problem.empty()) return problem;
  Backlog& b = e.text.backlog;
  b.pages.clear();
  b.tags.clear();
  b.current.clear();
  b.singleByteOpen = 0;
  SaveStream s;
  SceneCells cells;
  startReading(s, data, size, true);
  Walk w{s, e, cells};
  walkGame(w);
  readTail(w);
  e.loop.scriptPos = w.resumePos;
  restoreScreen(e, cells, slot);
  // What played stops at once; CD, MIDI, wave, music and the loopbgm pair
  // start again from the fields just read.
  restoreSoundAfterLoad(e);
  takeSnapshot(e);
  if (!e.save.loadGosubLabel.empty()) {
    pushReturn(e, e.loop.scriptPos, "gosub文のせいでスタックが溢れました。");
    jumpToLabel(e, e.save.loadGosubLabel);
  }
  return {};
}

bool loadSlot(Engine& e, int32_t slot) {
  std::string path = existingSlotPath(e, slot);
  if (path.empty()) return false;
  std::vector<uint8_t> bytes;
  std::string problem = plat::readFile(path, bytes) ? loadSaveData(e, bytes.data(), bytes.size(), slot) : "it cannot be read";
  if (problem.empty()) return true;
  std::fprintf(stderr, "lumora: %s cannot be loaded: %s\n", path.c_str(), problem.c_str());
  plat::messageBox("エラー", "セーブデータが壊れています。", plat::Buttons::Ok, plat::Icon::Error);
  return false;
}
