// The save-game commands: saving and loading slots, what the save screens
// show (slot count, captions, save strings, times, screenshots) and the
// switches saved games depend on.
#include <cstdio>
#include <string>
#include <vector>

#include "archive/bitmap.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/values.h"
#include "graphics/image.h"
#include "graphics/screen.h"
#include "graphics/screenshot.h"
#include "ui/save_game.h"
#include "platform/platform.h"
#include "save/save_files.h"
#include "save/save_point.h"
#include "save/save_state.h"
#include "sound/sound.h"

namespace {

constexpr int32_t kYearBase = 1900;  // `savetime2` counts years from it

// A numeric variable argument; anything else reports `message` under `title`.
int32_t& readNumericTarget(Engine& e, const char* title, const char* message) {
  if (skipSpaces(e) != '%') reportError(e, title, message);
  ++e.loop.scriptPos;
  return e.vars.numVars[readVariableNumber(e)];
}

std::string& readStringTarget(Engine& e, const char* title, const char* message) {
  if (skipSpaces(e) != '$') reportError(e, title, message);
  ++e.loop.scriptPos;
  return e.vars.strVars[readVariableNumber(e)];
}

// savegame n: slot n from the last save point (the current statement when
// the game has passed none yet).
void cmdSavegame(Engine& e) {
  int32_t slot = readNumber(e);
  if (e.save.savePointPos < 0) takeSnapshot(e);
  saveSlot(e, slot);
}

// savegame2 n, "text": the same, with a save string the save screen can show.
void cmdSavegame2(Engine& e) {
  int32_t slot = readNumber(e);
  expectComma(e);
  std::string text;
  readString(e, text);
  if (e.save.savePointPos < 0) takeSnapshot(e);
  saveSlot(e, slot, &text);
}

void cmdLoadgame(Engine& e) { loadSlot(e, readNumber(e)); }

void cmdSavefileexist(Engine& e) {
  int32_t& out = readNumericTarget(e, "エラー", "savefileexistの第一引数は数字変数です。");
  expectComma(e);
  out = existingSlotPath(e, readNumber(e)).empty() ? 0 : 1;
}

// getsavestr $v, n: the save string of slot n; the result value is 1 when
// the slot cannot be read.
void cmdGetsavestr(Engine& e) {
  std::string& out = readStringTarget(e, "構文エラー", "getsavestrの第一引数は文字変数です。");
  expectComma(e);
  std::string text;
  e.vars.returnNumber = readSaveString(e, readNumber(e), text) ? 0 : 1;
  out = text;
}

// savetime n, %month, %day, %hour, %minute (and savetime2 with the year
// first, counted from 1900): a missing slot sets only the month, to 0.
void readSaveTime(Engine& e, const char* const* messages, int32_t count, bool withYear) {
  int32_t slot = readNumber(e);
  int32_t* targets[5] = {};
  for (int32_t i = 0; i < count; ++i) {
    expectComma(e);
    targets[i] = &readNumericTarget(e, "構文エラー", messages[i]);
  }
  int32_t* month = targets[withYear ? 1 : 0];
  int32_t t[6];
  if (!slotTime(e, slot, t)) {
    *month = 0;
    return;
  }
  int32_t values[5] = {t[0] - kYearBase, t[1], t[2], t[3], t[4]};
  for (int32_t i = 0; i < count; ++i) *targets[i] = values[withYear ? i : i + 1];
}

void cmdSavetime(Engine& e) {
  static const char* const kMessages[] = {"savedateの第二引数は数字変数です。", "savedateの第三引数は数字変数です。",
                                          "savedateの第四引数は数字変数です。", "savedateの第五引数は数字変数です。"};
  readSaveTime(e, kMessages, 4, false);
}

void cmdSavetime2(Engine& e) {
  static const char* const kMessages[] = {"savedate2の第二引数は数字変数です。", "savedate2の第三引数は数字変数です。",
                                          "savedate2の第四引数は数字変数です。", "savedate2の第五引数は数字変数です。",
                                          "savedate2の第六引数は数字変数です。"};
  readSaveTime(e, kMessages, 5, true);
}

void cmdSaveon(Engine& e) { setSavePoints(e, true); }
void cmdSaveoff(Engine& e) { setSavePoints(e, false); }
void cmdSavenumber(Engine& e) { e.save.saveSlots = readNumber(e); }

void cmdSavename(Engine& e) {
  for (int32_t i = 0; i < 3; ++i) {
    if (i > 0) expectComma(e);
    readString(e, e.save.saveNames[i]);
  }
}

void cmdLoadgosub(Engine& e) { readLabel(e, e.save.loadGosubLabel); }
void cmdRmode(Engine& e) { e.save.rmodeOn = readNumber(e); }
void cmdNoloaderror(Engine& e) {
  e.images.noLoadError = 1;
  e.sound.noLoadError = 1;
}

// getscreenshot w, h: the display scaled into the screenshot picture.
void cmdGetscreenshot(Engine& e) {
  int32_t w = readNumber(e);
  expectComma(e);
  int32_t h = readNumber(e);
  if (!scaleHalftone(e.screen.displaySurface, e.screen.screenshotSurface, w, h))
    std::fprintf(stderr, "lumora: getscreenshot %d, %d: no screenshot of that size\n", w, h);
}

// Writes the screenshot as a BMP file (crash-safe); the result value is 1
// when it cannot be written.
void writeScreenshot(Engine& e, bool keep) {
  std::string name;
  readString(e, name);
  Surface& shot = e.screen.screenshotSurface;
  std::string path, error;
  bool ok = false;
  if (!isSurface24(shot)) {
    error = "there is no screenshot (getscreenshot makes one)";
  } else if (plat::resolveGameFile(name, plat::FileAccess::Write, path, error, plat::saveDir())) {
    std::vector<uint8_t> bmp;
    encodeBmp(shot.bitmap, bmp);
    ok = writeSaveFile(e, path, bmp.data(), bmp.size());
  }
  if (!ok && !error.empty()) std::fprintf(stderr, "lumora: savescreenshot: %s\n", error.c_str());
  e.vars.returnNumber = ok ? 0 : 1;
  if (!keep) resetSurface(shot);
}

void cmdSavescreenshot(Engine& e) { writeScreenshot(e, false); }
void cmdSavescreenshot2(Engine& e) { writeScreenshot(e, true); }
void cmdDeletescreenshot(Engine& e) { resetSurface(e.screen.screenshotSurface); }

const CommandDef kDefs[] = {
    {"savegame", cmdSavegame},
    {"savegame2", cmdSavegame2},
    {"loadgame", cmdLoadgame},
    {"savefileexist", cmdSavefileexist},
    {"getsavestr", cmdGetsavestr},
    {"savetime", cmdSavetime},
    {"savetime2", cmdSavetime2},
    {"saveon", cmdSaveon},
    {"saveoff", cmdSaveoff},
    {"savenumber", cmdSavenumber},
    {"savename", cmdSavename},
    {"loadgosub", cmdLoadgosub},
    {"rmode", cmdRmode},
    {"noloaderror", cmdNoloaderror},
    {"getscreenshot", cmdGetscreenshot},
    {"savescreenshot", cmdSavescreenshot},
    {"savescreenshot2", cmdSavescreenshot2},
    {"deletescreenshot", cmdDeletescreenshot},
};

}  // namespace

const CommandGroup kSaveGameCommands = makeCommandGroup(kDefs);
