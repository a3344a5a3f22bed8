// The commands that tune text output: speeds, colours, text buttons,
// `clickstr`, `linepage`, the text hooks, the page position and its queries,
// skip and automatic modes.
#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/labels.h"
#include "platform/platform.h"
#include "save/persistent.h"
#include "save/save_state.h"
#include "engine/values.h"
#include "text/text_commands.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace {

// A result argument: `%n` (kind '%') or `$n` (kind '$'); reports `message`
// under "構文エラー" for anything else.
int32_t readResultVariable(Engine& e, char kind, const char* message) {
  if (skipSpaces(e) != kind) reportError(e, "構文エラー", message);
  ++e.loop.scriptPos;
  return readVariableNumber(e);
}

// Two numeric result variables separated by a comma.
void storePair(Engine& e, const char* message, int32_t x, int32_t y) {
  int32_t vx = readResultVariable(e, '%', message);
  expectComma(e);
  int32_t vy = readResultVariable(e, '%', message);
  e.vars.numVars[vx] = x;
  e.vars.numVars[vy] = y;
}

int32_t readLinkColour(Engine& e, const char* message) {
  if (skipSpaces(e) != '#') reportError(e, "エラー", message);
  return readColorArgument(e);
}

}  // namespace

void cmdTextspeed(Engine& e) { e.text.window.speed = evalExpression(e); }
void cmdTextspeeddefault(Engine& e) { e.text.window.speed = defaultTextSpeed(e); }

void cmdDefaultspeed(Engine& e) {
  int32_t* speeds = e.text.reading.menuSpeeds;
  for (int32_t i = 0; i < 3; ++i) {
    if (i > 0) expectComma(e);
    speeds[i] = evalExpression(e);
  }
}

void cmdSettextspeed(Engine& e) {
  ReadingSettings& s = e.text.reading;
  s.textSpeedMin = evalExpression(e);
  expectComma(e);
  s.textSpeedMax = evalExpression(e);
}

void cmdSetcolor(Engine& e) {
  int32_t n = evalExpression(e);
  expectComma(e);
  int32_t colour = readColorArgument(e);
  if (n < 0 || n >= kColourTableSize) reportError(e, "エラー", "setcolorの番号は0-255です");
  e.text.colourTable[size_t(n)] = uint32_t(colour);
}

void cmdLinkcolor(Engine& e) {
  int32_t normal = readLinkColour(e, "linkcolor命令の第一引数はリンク部分の#カラー指定です。");
  expectComma(e);
  int32_t active = readLinkColour(e, "linkcolor命令の第ニ引数はアクティブ時の#カラー指定です。");
  e.text.linkColour = uint32_t(normal);
  e.text.linkActiveColour = uint32_t(active);
}

void cmdTextbtnstart(Engine& e) { e.text.textButtonBase = evalExpression(e); }
void cmdTextbtnoff(Engine& e) { e.text.textButtonsOn = 0; }

void cmdGettextbtnstr(Engine& e) {
  int32_t v = readResultVariable(e, '$', "gettextbtnstrの第１引数は文字変数です。");
  expectComma(e);
  int32_t number = evalExpression(e);
  std::string text;
  for (const TextButton& b : e.text.textButtons) {
    if (b.number == number) {
      text = b.text;
      break;
    }
  }
  e.vars.strVars[v] = text;
}

void cmdClickstr(Engine& e) {
  readString(e, e.text.clickChars);
  expectComma(e);
  e.text.clickMargin = evalExpression(e);
}

void cmdClickskippage(Engine& e) { e.text.clickSkipPage = 1; }
void cmdLinepage(Engine& e) { e.text.linePageOn = 1; }

void cmdLinepage2(Engine& e) {
  e.text.clickMargin = evalExpression(e);
  e.text.linePage2On = 1;
}

void cmdTextgosub(Engine& e) {
  readLabel(e, e.text.textgosubLabel);
  e.text.textGosubOn = 1;
}

void cmdPretextgosub(Engine& e) {
  readLabel(e, e.loop.tagRoutineLabel);
  e.loop.tagRoutineOn = 1;
}

void cmdBr(Engine& e) {
  endTranscriptLine(e);
  newLine(e);
}

void cmdLocate(Engine& e) {
  int32_t column = evalExpression(e);
  expectComma(e);
  int32_t line = evalExpression(e);
  // A cursor further off the page than a window can reach is off it either way.
  e.text.window.column = std::clamp(column, -kMaxWindowCells, kMaxWindowCells);
  e.text.window.line = std::clamp(line, -kMaxWindowCells, kMaxWindowCells);
  e.text.window.half = 0;
}

// puttext string: the string shown as a display line. A reset requested
// during its waits is carried out by the interpreter before the next statement.
void cmdPuttext(Engine& e) {
  std::string text;
  readString(e, text);
  showTextLine(e, text, 0);
}

void cmdTextclear(Engine& e) { clearTextPage(e); }

// texec finishes the wait that a `textgosub` routine stands in for.
void cmdTexec(Engine& e) { finishTextgosub(e); }

void cmdGetcursorpos(Engine& e) {
  int32_t x, y;
  textCellPosition(e, x, y);
  storePair(e, "getcurposの第１，２引数は数字変数です。", x, y);
}

void cmdGetnextline(Engine& e) {
  const TextWindow& w = e.text.window;
  storePair(e, "getnextlineの第１，２引数は数字変数です。", w.textX, w.textY + (w.line + 1) * w.pitchY);
}

void cmdIspage(Engine& e) {
  int32_t v = readResultVariable(e, '%', "ispageの引数は数字変数です。");
  e.vars.numVars[v] = e.text.textgosubWaitKind;
}

void cmdIsfull(Engine& e) {
  int32_t v = readResultVariable(e, '%', "isfullの引数は数字変数です。");
  e.vars.numVars[v] = plat::fullScreen() ? 1 : 0;
}

void cmdIsskip(Engine& e) {
  int32_t v = readResultVariable(e, '%', "isskipの引数は数字変数です。");
  e.vars.numVars[v] = e.input.autoMode ? 2 : e.input.skipMode ? 1 : 0;
}

void cmdSkipoff(Engine& e) { e.input.skipMode = e.input.autoMode = 0; }
void cmdAutomodeTime(Engine& e) { e.text.reading.automodeTime = evalExpression(e); }

void cmdAutomodeTime2(Engine& e) {
  ReadingSettings& s = e.text.reading;
  s.automodeMin = evalExpression(e);
  expectComma(e);
  s.automodeTime = evalExpression(e);
  expectComma(e);
  s.automodeMax = evalExpression(e);
}

void cmdAutoclick(Engine& e) {
  int32_t ms = evalExpression(e);
  e.text.autoclickOn = ms != 0;
  e.text.autoclickTime = ms;
}

void cmdKidokumode(Engine& e) { e.save.readTextMarkingOn = evalExpression(e) != 0; }

// The read marks (one bit per script byte) exist only from kidokuskip on,
// kept in kidoku.dat and consulted: without them skipping starts anywhere and
// never stops at unread text. A later cycle (definereset) keeps the marks.
void cmdKidokuskip(Engine& e) {
  loadReadTextMarks(e);
  e.save.readTextMarkingOn = 1;
}
