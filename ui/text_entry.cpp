// Text entry by the player: the input dialog of `input`, `inputstr` and
// `inputnum`, and `textfield`, an edit field on the game screen. What was
// typed is checked (length, full-width only, digits) on its CP932 bytes; the
// player is told what is wrong and asked again.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/error.h"
#include "engine/values.h"
#include "engine/wait.h"
#include "platform/platform.h"
#include "ui/buttons.h"

namespace {

constexpr size_t kMaxEntryBytes = 255;       // CP932 bytes taken from the edit
constexpr int32_t kPointsPerInch = 72;
constexpr int32_t kPixelsPerInch = 96;       // the resolution dialog sizes in points are drawn at
constexpr uint32_t kEntrySliceMs = 2;        // the field looks at its keys this often

const char* const kTextCaption = "文字列入力";
const char* const kNumberCaption = "数値入力";

// What one dialog asks for.
struct DialogParams {
  std::string prompt;           // CP932
  std::string defaultText;      // CP932; empty: the dialog cannot be cancelled
  int32_t maxLength = 0;        // bytes; -1: numeric mode
  bool fullWidthOnly = false;
  bool geometryGiven = false;
  int32_t dialogWidth = 0, dialogHeight = 0, fieldWidth = 0, fieldHeight = 0;  // points
};

bool numericMode(const DialogParams& d) { return d.maxLength < 0; }

// At most kMaxEntryBytes of the typed text as CP932, never half a character.
std::string typedText() {
  std::string text = plat::utf8ToCp932(plat::textEntryText());
  size_t n = 0;
  while (n < text.size()) {
    size_t step = plat::isLeadByte(text[n]) && n + 1 < text.size() ? 2 : 1;
    if (n + step > kMaxEntryBytes) break;
    n += step;
  }
  text.resize(n);
  return text;
}

bool allFullWidth(const std::string& text) {
  for (size_t i = 0; i < text.size(); i += 2)
    if (!plat::isLeadByte(text[i])) return false;
  return true;
}

// Digits with an optional leading minus sign; empty is accepted.
bool isDecimal(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 0 && text[i] == '-') continue;
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The message for an entry that is refused, or nullptr.
const char* refusal(const DialogParams& d, const std::string& text) {
  if (numericMode(d)) return isDecimal(text) ? nullptr : "数値を入力してください。";
  if (text.empty()) return "文字列を入力してください。";
  if (text.size() > size_t(std::max(d.maxLength, 0))) return "文字列が長すぎます。";
  if (d.fullWidthOnly && !allFullWidth(text)) return "全て全角文字で入力してください。";
  return nullptr;
}

int32_t toPixels(int32_t points) { return int32_t(int64_t(points) * kPixelsPerInch / kPointsPerInch); }

plat::TextEntry dialogForm(const DialogParams& d) {
  plat::TextEntry form;
  form.title = numericMode(d) ? kNumberCaption : kTextCaption;
  form.prompt = plat::cp932ToUtf8(d.prompt);
  form.okLabel = "決定";
  if (d.geometryGiven) {
    form.width = toPixels(d.dialogWidth);
    form.height = toPixels(d.dialogHeight);
    form.fieldWidth = toPixels(d.fieldWidth);
    form.fieldHeight = toPixels(d.fieldHeight);
  }
  return form;
}

// Ends a wait on the entry once an ending key was typed (kept in the context).
bool entryKeyTyped(Engine&, void* context) {
  plat::EntryKey& key = *static_cast<plat::EntryKey*>(context);
  key = plat::takeTextEntryKey();
  return key != plat::EntryKey::None;
}

// Closes the entry however its command ends (a reset, the close box).
struct EntryGuard {
  ~EntryGuard() { plat::closeTextEntry(); }
};

// Runs the dialog until an entry is accepted (or cancelled with a default).
// False when a reset ended it.
bool runDialog(Engine& e, const DialogParams& d, std::string& result) {
  // --auto answers at once with the default, as it answers every click.
  if (e.input.answerClicks) {
    result = d.defaultText;
    return true;
  }
  plat::openTextEntry(dialogForm(d), plat::cp932ToUtf8(d.defaultText));
  EntryGuard guard;
  for (;;) {
    plat::EntryKey key = plat::EntryKey::None;
    WaitRequest r;
    r.reasons = kWaitTurn;
    r.sliceMs = kEntrySliceMs;
    r.turn = entryKeyTyped;
    r.context = &key;
    if (waitFor(e, r) == WaitEnd::Reset) return false;
    if (key == plat::EntryKey::Escape) {
      if (d.defaultText.empty()) continue;
      result = d.defaultText;
      return true;
    }
    if (key != plat::EntryKey::Enter) continue;
    result = typedText();
    const char* why = refusal(d, result);
    if (why == nullptr) return true;
    plat::messageBox(numericMode(d) ? kNumberCaption : kTextCaption, why, plat::Buttons::Ok, plat::Icon::Error);
    plat::focusTextEntry();
  }
}

// A result argument: '$' for the string commands, '%' for inputnum.
int32_t readEntryVariable(Engine& e, char kind, const char* title, const char* message) {
  if (skipSpaces(e) != kind) reportError(e, title, message);
  ++e.loop.scriptPos;
  return readVariableNumber(e);
}

// The four optional sizes, present when a comma follows.
void readGeometry(Engine& e, DialogParams& d) {
  if (skipSpaces(e) != ',') return;
  int32_t* sizes[] = {&d.dialogWidth, &d.dialogHeight, &d.fieldWidth, &d.fieldHeight};
  for (int32_t* size : sizes) {
    expectComma(e);
    *size = evalExpression(e);
  }
  d.geometryGiven = true;
}

void stringDialog(Engine& e, const char* message, bool withDefault) {
  int32_t v = readEntryVariable(e, '$', "構文エラー", message);
  DialogParams d;
  expectComma(e);
  readString(e, d.prompt);
  if (withDefault) {
    expectComma(e);
    readString(e, d.defaultText);
  }
  expectComma(e);
  d.maxLength = std::max(evalExpression(e), 0);
  expectComma(e);
  d.fullWidthOnly = evalExpression(e) != 0;
  readGeometry(e, d);
  std::string result;
  if (runDialog(e, d, result)) strVar(e, v) = result;
}

void cmdInput(Engine& e) { stringDialog(e, "inputの第一引数は文字変数です。", true); }
void cmdInputstr(Engine& e) { stringDialog(e, "inputstrの第一引数は文字変数です。", false); }

void cmdInputnum(Engine& e) {
  int32_t v = readEntryVariable(e, '%', "構文エラー", "inputnumの第一引数は数字変数です。");
  DialogParams d;
  expectComma(e);
  readString(e, d.prompt);
  d.maxLength = -1;
  readGeometry(e, d);
  std::string result;
  if (!runDialog(e, d, result)) return;
  long long n = std::strtoll(result.c_str(), nullptr, 10);
  numVar(e, v) = int32_t(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

// ---- textfield

// textfield $v, left, top, right, bottom, glyph width, glyph height, full-width only
void cmdTextfield(Engine& e) {
  int32_t v = readEntryVariable(e, '$', "エラー", "textfield命令の第一引数は文字列変数です");
  int32_t args[7];
  for (int32_t& a : args) {
    expectComma(e);
    a = evalExpression(e);
  }
  e.vars.returnNumber = 0;
  plat::TextEntry form;
  form.dialog = false;
  form.left = args[0], form.top = args[1], form.right = args[2], form.bottom = args[3];
  form.glyphWidth = args[4], form.glyphHeight = args[5];
  const bool fullWidthOnly = args[6] != 0;
  if (e.input.answerClicks) return;  // --auto: the field is left as it is
  plat::openTextEntry(form, plat::cp932ToUtf8(strVar(e, v)));
  EntryGuard guard;
  e.input.clicked = 0;
  for (;;) {
    // Enter, Tab, Escape on an empty field, or a click on the game screen
    // outside the field.
    plat::EntryKey key = plat::EntryKey::None;
    WaitRequest r;
    r.reasons = kWaitTurn | kWaitClick;
    r.sliceMs = kEntrySliceMs;
    r.turn = entryKeyTyped;
    r.context = &key;
    if (waitFor(e, r) == WaitEnd::Reset) return;
    e.input.clicked = 0;
    if (key == plat::EntryKey::Tab) e.vars.returnNumber = 1;
    std::string text = typedText();
    if (fullWidthOnly && !allFullWidth(text)) {
      plat::messageBox(kTextCaption, "全て全角文字で入力してください。", plat::Buttons::Ok, plat::Icon::None);
      plat::focusTextEntry();
      continue;
    }
    strVar(e, v) = text;
    return;
  }
}

const CommandDef defs[] = {
    {"input", cmdInput},
    {"inputstr", cmdInputstr},
    {"inputnum", cmdInputnum},
    {"textfield", cmdTextfield},
};

}  // namespace

const CommandGroup kTextEntryCommands = makeCommandGroup(defs);
