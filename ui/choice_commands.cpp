// Choosing: `chooseItem` in its two forms, the selection commands that jump,
// call or store by the choice, the script-drawn `csel` choices, the choice
// colours, and what the transcript and the state dump say about choices.
#include <algorithm>
#include <cstdio>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/values.h"
#include "platform/encoding.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "sound/sound.h"
#include "text/backlog.h"
#include "text/text_output.h"
#include "text/text_window.h"
#include "ui/buttons.h"
#include "ui/choice_list.h"
#include "ui/choices.h"

namespace {

// `selectvoice` sounds.
constexpr int32_t kSelectShownVoice = 0, kSelectOverVoice = 1, kSelectChosenVoice = 2;

// ---- the two layouts

// The window form: every choice from the start column on rows of its own,
// drawn in the off colour as the rows are found.
ListRun windowLayout(Engine& e, const std::vector<std::string>& texts, int32_t column, int32_t line) {
  const ChoiceState& c = e.choices;
  const TextWindow& w = e.text.window;
  ListRun run;
  run.onColour = c.selectOnColour;
  run.rightClickAction = true;
  run.overVoice = e.sound.selectVoices[kSelectOverVoice];
  run.chosenVoice = e.sound.selectVoices[kSelectChosenVoice];
  std::vector<int32_t> rows{line};
  int32_t widest = 0;
  for (const std::string& text : texts) {
    int32_t col = column, row = rows.back();
    widest = std::max(widest, drawItemText(e, text, col, row, c.selectOffColour, false));
    rows.push_back(row);
  }
  const int32_t left = w.textX + column * w.pitchX;
  for (size_t j = 0; j < texts.size(); ++j) {
    ListItem item;
    item.text = texts[j];
    item.column = column;
    item.row = rows[j];
    item.offColour = c.selectOffColour;
    item.hitLeft = left;
    item.hitRight = w.textX + (column + widest) * w.pitchX;
    item.hitTop = rows[j] * w.pitchY + w.textY;
    item.hitBottom = rows[j + 1] * w.pitchY + w.textY;
    item.pointX = left + 1;
    item.pointY = item.hitTop;
    run.items.push_back(item);
  }
  return run;
}

// The menu form: the list centred on the screen by its longest text.
ListRun menuLayout(Engine& e, const std::vector<std::string>& texts) {
  const ChoiceState& c = e.choices;
  const MenuFont& f = c.menuFont;
  ListRun run = menuFormRun(e);
  size_t longest = 0;
  for (const std::string& t : texts) longest = std::max(longest, t.size());
  const int32_t half = int32_t(int64_t(f.pitchX) * int64_t(longest) / 4);
  const int32_t count = int32_t(texts.size());
  const int32_t midX = e.screen.width / 2, midY = e.screen.height / 2;
  for (int32_t j = 0; j < count; ++j) {
    ListItem item;
    item.text = texts[size_t(j)];
    item.hitLeft = midX - half;
    item.hitRight = midX + half;
    item.hitTop = midY - (count / 2 - j) * f.pitchY;
    item.hitBottom = item.hitTop + f.pitchY;
    item.column = -std::max(item.hitLeft, 1);
    item.row = -std::max(item.hitTop, 1);
    item.pointX = item.hitLeft;
    item.pointY = item.hitTop;
    item.offColour = c.menuOffColour;
    run.items.push_back(item);
  }
  drawList(e, run);
  return run;
}

// Window form: the window is put on the screen (with its effect when it
// was not there) and the whole scene recomposed.
void showWindowForChoices(Engine& e) {
  if (!e.scene.window.windowVisible) showTextWindow(e);
  recomposeWhole(e);
}

// --choices, and --auto without it, answer selections in the window form.
int32_t scriptedAnswer(Engine& e, size_t count) {
  ChoiceState& c = e.choices;
  const bool listed = c.nextAnswer < c.answers.size();
  if (!listed && !e.input.answerClicks) return -1;
  int32_t n = listed ? c.answers[c.nextAnswer++] : 1;
  return std::clamp(n, 1, int32_t(count)) - 1;
}

// The transcript: every choice offered, the one taken marked "> ".
void transcribeChoices(Engine& e, const std::vector<std::string>& texts, int32_t taken) {
  TextState& t = e.text;
  if (t.transcript == nullptr) return;
  endTranscriptLine(e);
  for (size_t j = 0; j < texts.size(); ++j) {
    std::string line = (int32_t(j) == taken ? "> " : "  ") + plat::cp932ToUtf8(withoutBackquotes(texts[j])) + "\n";
    std::fwrite(line.data(), 1, line.size(), t.transcript);
  }
  std::fflush(t.transcript);
  t.transcriptPageUsed = true;
}

}  // namespace

int32_t chooseItem(Engine& e, const std::vector<std::string>& texts, int32_t column, int32_t line) {
  ChoiceState& c = e.choices;
  const bool menu = c.menuMode != 0;
  c.rgosubStarted = 0;
  c.gameLoaded = 0;
  e.input.skipMode = 0;  // a choice always stops skipping
  if (texts.empty()) return -1;
  playSystemVoice(e, menu ? e.sound.menuVoices[kMenuShownVoice] : e.sound.selectVoices[kSelectShownVoice]);
  ListRun run;
  if (menu) {
    darkenForMenu(e);
    run = menuLayout(e, texts);
  } else {
    showWindowForChoices(e);
    run = windowLayout(e, texts, column, line);
  }
  presentDisplay(e);
  int32_t answer = menu ? -1 : scriptedAnswer(e, texts.size());
  int32_t result = answer >= 0 ? answer : runList(e, run);
  c.last.offered = texts;
  c.last.taken = result;
  c.last.menuForm = menu;
  ++c.last.selections;
  if (!menu && result >= 0) transcribeChoices(e, texts, result);
  return result;
}

namespace {

// Blanks, tabs and line ends between the arguments of a selection.
void skipArgumentGap(Engine& e) {
  const char* s = e.script.bytes();
  int32_t& p = e.loop.scriptPos;
  while (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r') ++p;
}

// Another argument follows when the next mark after the gap is a comma;
// otherwise the position stays at the end of the statement.
bool nextArgument(Engine& e) {
  int32_t before = e.loop.scriptPos;
  skipArgumentGap(e);
  if (e.script.bytes()[e.loop.scriptPos] == ',') {
    ++e.loop.scriptPos;
    skipArgumentGap(e);
    return true;
  }
  e.loop.scriptPos = before;
  return false;
}

void checkChoiceCount(Engine& e, size_t count) {
  if (count >= size_t(kMaxChoices)) reportError(e, "エラー", "選択肢が多すぎます。");
}

// Pairs of text and label up to the end of the list; texts the chooser
// draws keep the backquotes of their single-byte parts.
void readPairs(Engine& e, std::vector<std::string>& texts, std::vector<std::string>& labels, bool drawn) {
  texts.clear();
  labels.clear();
  skipArgumentGap(e);
  do {
    checkChoiceCount(e, texts.size());
    texts.emplace_back();
    if (drawn) readDisplayString(e, texts.back());
    else readString(e, texts.back());
    skipArgumentGap(e);
    expectComma(e);
    skipArgumentGap(e);
    labels.emplace_back();
    readLabel(e, labels.back());
  } while (nextArgument(e));
}

enum class SelectionKind { Jump, Call, Store };

// After a choice: the page is cleared, then the jump, call or store.
void runSelection(Engine& e, SelectionKind kind, int32_t variable) {
  ChoiceState& c = e.choices;
  const TextWindow& w = e.text.window;
  int32_t chosen = chooseItem(e, c.choiceTexts, w.column, w.line);
  // The right-click routine now runs, or a reset or a loaded game takes over.
  if (c.rgosubStarted || c.gameLoaded || e.loop.resetPending || chosen < 0) return;
  clearTextPage(e);
  // The backlog's page record is closed here once the backlog exists.
  if (kind == SelectionKind::Store) {
    numVar(e, variable) = chosen;
    return;
  }
  if (kind == SelectionKind::Call) pushReturn(e, e.loop.scriptPos, "gosub文のせいでスタックが溢れました。");
  jumpToLabel(e, c.choiceLabels[size_t(chosen)]);
}

void cmdSelect(Engine& e) {
  readPairs(e, e.choices.choiceTexts, e.choices.choiceLabels, true);
  runSelection(e, SelectionKind::Jump, 0);
}

void cmdSelgosub(Engine& e) {
  readPairs(e, e.choices.choiceTexts, e.choices.choiceLabels, true);
  runSelection(e, SelectionKind::Call, 0);
}

void cmdSelnum(Engine& e) {
  ChoiceState& c = e.choices;
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", "selnumの第一引数は数値変数です。");
  ++e.loop.scriptPos;
  int32_t variable = readVariableNumber(e);
  c.choiceTexts.clear();
  c.choiceLabels.clear();
  while (nextArgument(e)) {
    checkChoiceCount(e, c.choiceTexts.size());
    c.choiceTexts.emplace_back();
    readDisplayString(e, c.choiceTexts.back());
  }
  if (c.choiceTexts.empty()) reportError(e, "構文エラー", "コンマが必要なところにコンマが有りません。");
  runSelection(e, SelectionKind::Store, variable);
}

// ---- choices drawn by the script

// csel: the choices are kept for the `customsel` routine, which draws them.
void cmdCsel(Engine& e) {
  ChoiceState& c = e.choices;
  readPairs(e, c.customTexts, c.customLabels, false);
  if (!e.scene.window.windowVisible) showTextWindow(e);
  jumpToLabel(e, "customsel");
}

int32_t readCustomIndex(Engine& e, const char* command) {
  int32_t n = evalExpression(e);
  if (n < 0 || n >= int32_t(e.choices.customTexts.size())) {
    reportErrorf(e, "エラー", "%sの選択肢番号が範囲外です。", command);
  }
  return n;
}

void cmdCselgoto(Engine& e) {
  int32_t n = readCustomIndex(e, "cselgoto");
  clearTextPage(e);
  jumpToLabel(e, e.choices.customLabels[size_t(n)]);
}

void cmdGetcselnum(Engine& e) {
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", "getcselnumの第一引数は数字変数です。");
  ++e.loop.scriptPos;
  numVar(e, readVariableNumber(e)) = int32_t(e.choices.customTexts.size());
}

void cmdGetcselstr(Engine& e) {
  if (skipSpaces(e) != '$') reportError(e, "構文エラー", "getcselstrの第一引数は文字変数です。");
  ++e.loop.scriptPos;
  int32_t variable = readVariableNumber(e);
  expectComma(e);
  strVar(e, variable) = e.choices.customTexts[size_t(readCustomIndex(e, "getcselstr"))];
}

// cselbtn n, button, x, y: a button the size of custom choice n's text,
// drawn with that text.
void cmdCselbtn(Engine& e) {
  int32_t n = readCustomIndex(e, "cselbtn");
  expectComma(e);
  int32_t number = evalExpression(e);
  expectComma(e);
  int32_t x = evalExpression(e);
  expectComma(e);
  int32_t y = evalExpression(e);
  const std::string& text = e.choices.customTexts[size_t(n)];
  const TextWindow& w = e.text.window;
  const int64_t length = int64_t(text.size());
  Button b;
  b.number = number;
  b.left = x;
  b.top = y;
  b.width = int32_t(std::min<int64_t>(e.text.vertical ? w.pitchX : length * w.pitchX / 2, kMaxCoordinate));
  b.height = int32_t(std::min<int64_t>(e.text.vertical ? length * w.pitchY / 2 : w.pitchY, kMaxCoordinate));
  b.right = b.left + b.width - 1;
  b.bottom = b.top + b.height - 1;
  b.kind = ButtonKind::String;
  b.srcX = -1 - n;
  b.text = text;
  appendButton(e, b);
  drawStringButton(e, b, e.choices.selectOffColour);
  presentDisplay(e);
}

// ---- colours and the button table

uint32_t readHashColour(Engine& e, const char* message) {
  if (skipSpaces(e) != '#') reportError(e, "エラー", message);
  return uint32_t(readColorArgument(e));
}

void cmdSelectcolor(Engine& e) {
  ChoiceState& c = e.choices;
  const char* bad = "selectcolorのパラメータが違います。";
  c.selectOnColour = readHashColour(e, bad);
  expectComma(e);
  c.selectOffColour = readHashColour(e, bad);
}

void cmdMenuselectcolor(Engine& e) {
  ChoiceState& c = e.choices;
  const char* bad = "menuselectcolorのパラメータが違います。";
  c.menuOnColour = readHashColour(e, bad);
  expectComma(e);
  c.menuOffColour = readHashColour(e, bad);
  expectComma(e);
  c.menuThirdColour = readHashColour(e, bad);
}

void cmdMaskbtn(Engine& e) { e.buttons.buttonMask = evalExpression(e); }

// btncancel n: the last n definitions are forgotten (never more than there are).
void cmdBtncancel(Engine& e) {
  ButtonState& bs = e.buttons;
  int32_t n = std::clamp(evalExpression(e), 0, bs.buttonCount);
  if (bs.hovered >= bs.buttonCount - n) bs.hovered = -1;
  bs.buttonCount -= n;
}

}  // namespace

void startChoiceCycle(Engine& e) {
  ChoiceState& c = e.choices;
  ChoiceState fresh;
  fresh.answers = std::move(c.answers);
  fresh.nextAnswer = c.nextAnswer;
  fresh.last = c.last;
  c = std::move(fresh);
}

void appendChoicesJson(const Engine& e, std::string& json) {
  const ChoiceState& c = e.choices;
  json += ",\"choices\":{\"offered\":[";
  for (size_t i = 0; i < c.last.offered.size(); ++i) {
    json += i ? ",\"" : "\"";
    json += plat::jsonEscape(plat::cp932ToUtf8(withoutBackquotes(c.last.offered[i])));
    json += '"';
  }
  json += "],\"taken\":" + std::to_string(c.last.taken);
  json += ",\"form\":\"" + std::string(c.last.menuForm ? "menu" : "window") + "\"";
  json += ",\"selections\":" + std::to_string(c.last.selections);
  json += ",\"rmenuMode\":" + std::to_string(c.rmenuMode);
  json += ",\"menuItems\":" + std::to_string(c.menuItems.size());
  json += ",\"custom\":" + std::to_string(c.customTexts.size()) + "}";
}

namespace {

const CommandDef kDefs[] = {
    {"select", cmdSelect}, {"selgosub", cmdSelgosub}, {"selnum", cmdSelnum}, {"csel", cmdCsel},
    {"cselgoto", cmdCselgoto}, {"getcselnum", cmdGetcselnum}, {"getcselstr", cmdGetcselstr},
    {"cselbtn", cmdCselbtn}, {"selectcolor", cmdSelectcolor}, {"menuselectcolor", cmdMenuselectcolor},
    {"maskbtn", cmdMaskbtn}, {"btncancel", cmdBtncancel},
};

}  // namespace

const CommandGroup kChoiceCommands = makeCommandGroup(kDefs);
