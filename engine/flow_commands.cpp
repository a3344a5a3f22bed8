// Control-flow commands: goto, gosub/return, for/next/break, jumpf/jumpb,
// skip, tablegoto, user subroutines with getparam and gettag. All of
// them move scriptPos; calls and loops share the one call stack.
#include "engine/flow_commands.h"

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/values.h"
#include "platform/encoding.h"

namespace {

constexpr int32_t kLoopRecordSize = 4;  // variable, end, step, -body offset

using plat::isLeadByte;

// Bytes one character occupies at `p` (a lead byte before the NUL is alone).
int32_t charLength(const char* p) { return isLeadByte((unsigned char)p[0]) && p[1] != '\0' ? 2 : 1; }

LoopState& loop(Engine& e) { return e.loop; }

bool topIsLoopRecord(const Engine& e) {
  return e.loop.callDepth >= kLoopRecordSize && e.loop.callStack[e.loop.callDepth - 1] < 0;
}

[[noreturn]] void reportReturnFromLoop(Engine& e) {
  reportError(e, "スタックエラー",
              "おそらくfor文中からreturnしています。for文中からreturnでループの外に出ないようにしてください。");
}

// The index of the call entry under the loop records on top of the stack,
// or -1 when there is none under them. Leaving a routine from inside its
// loops (a search that returns as soon as it finds) drops those loops with it.
int32_t callEntryUnderLoops(const Engine& e) {
  const LoopState& L = e.loop;
  int32_t depth = L.callDepth;
  while (depth >= kLoopRecordSize && L.callStack[depth - 1] < 0) depth -= kLoopRecordSize;
  return depth > 0 && L.callStack[depth - 1] >= 0 ? depth - 1 : -1;
}

// The index of the return record on top of the stack, which holds the
// caller's argument position (getparam) or the tag position (gettag).
int32_t topReturnRecord(Engine& e, const char* command) {
  LoopState& L = loop(e);
  if (L.callDepth == 0 || L.callStack[L.callDepth - 1] < 0 || L.callStack[L.callDepth - 1] > e.script.length()) {
    reportErrorf(e, "スタックエラー", "%sがサブルーチンの外で使われました。", command);
  }
  return L.callDepth - 1;
}

// Skips forward to the first `next` (nesting is not counted) and continues
// after it; stops at the end of the text, where the main loop reports it.
void skipToNext(Engine& e) {
  const char* text = e.script.bytes();
  std::string token;
  for (;;) {
    if (skipSpaces(e) == '\0') return;
    readToken(e, token);
    if (token == "next") return;
    int32_t p = e.loop.scriptPos;
    while (text[p] != '\n' && text[p] != ':' && text[p] != '\0') ++p;
    if (text[p] != '\0') ++p;
    e.loop.scriptPos = p;
  }
}

bool loopFinished(int32_t value, int32_t end, int32_t step) {
  return (step > 0 && value > end) || (step < 0 && value < end);
}

[[noreturn]] void reportForForm(Engine& e) {
  reportError(e, "構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。");
}

void cmdGoto(Engine& e) {
  std::string storage;
  jumpToLabel(e, readLabelView(e, storage));
}

void cmdGosub(Engine& e) {
  std::string storage;
  std::string_view label = readLabelView(e, storage);
  pushReturn(e, e.loop.scriptPos, "gosub文のせいでスタックが溢れました。");
  jumpToLabel(e, label);
}

// Leaving the call entry at `entry`: when it was the right-click routine's,
// a plain return shows the click wait that routine interrupted again.
void leaveRightClickRoutine(LoopState& L, int32_t entry, bool plainReturn) {
  if (L.rgosubDepth == 0 || entry >= L.rgosubDepth) return;
  L.rgosubReturned = plainReturn && entry == L.rgosubDepth - 1 && L.rgosubReshowsWait;
  L.rgosubDepth = 0;
}

// return [label]: back to the caller, or drop the call entry and jump. Loops
// open inside the routine end with it; the stack is only changed once the
// call entry is known, so no record is ever left half-removed.
void cmdReturn(Engine& e) {
  LoopState& L = loop(e);
  if (L.callDepth == 0) reportError(e, "スタックエラー", "returnとgosub文が正しく対応していません。");
  char c = skipSpaces(e);
  const bool toLabel = c != '\n' && c != '\r' && c != ':' && c != ';' && c != '\0';
  std::string label;
  if (toLabel) readLabel(e, label);
  int32_t entry = callEntryUnderLoops(e);
  if (entry < 0) reportReturnFromLoop(e);
  int32_t offset = L.callStack[entry];
  if (!toLabel && offset > e.script.length()) reportError(e, "スタックエラー", "returnとgosub文が正しく対応していません。");
  L.callDepth = entry;
  leaveRightClickRoutine(L, entry, !toLabel);
  if (toLabel) jumpToLabel(e, label);
  else L.scriptPos = offset;
}

// noreturn: leave the routine (and the loops open inside it) and go on here.
void cmdNoreturn(Engine& e) {
  LoopState& L = loop(e);
  if (L.callDepth == 0) reportError(e, "スタックエラー", "noreturnとgosub文が正しく対応していません。");
  int32_t entry = callEntryUnderLoops(e);
  if (entry < 0) reportReturnFromLoop(e);
  L.callDepth = entry;
  leaveRightClickRoutine(L, entry, false);
}

// for %v = start to end [step s]: pushes a loop record whose body starts
// right after this statement; a loop finished at entry skips to `next`.
void cmdFor(Engine& e) {
  LoopState& L = loop(e);
  if (L.callDepth > kCallStackSize - kLoopRecordSize) {
    reportError(e, "スタックエラー", "for文のせいでスタックが溢れました。");
  }
  if (skipSpaces(e) != '%') reportForForm(e);
  ++L.scriptPos;
  int32_t var = readVariableNumber(e);
  if (skipSpaces(e) != '=') reportForForm(e);
  ++L.scriptPos;
  e.vars.numVars[var] = evalExpression(e);
  applyNumericLimits(e);
  std::string token;
  readToken(e, token);
  if (token != "to") reportForForm(e);
  int32_t end = evalExpression(e);
  int32_t step = 1;
  char c = skipSpaces(e);
  if (c == 's' || c == 'S') {
    readToken(e, token);
    if (token != "step") reportForForm(e);
    step = evalExpression(e);
  }
  int32_t* record = L.callStack + L.callDepth;
  record[0] = var;
  record[1] = end;
  record[2] = step;
  record[3] = -L.scriptPos;
  L.callDepth += kLoopRecordSize;
  if (loopFinished(e.vars.numVars[var], end, step)) {
    L.callDepth -= kLoopRecordSize;
    skipToNext(e);
  }
}

void cmdNext(Engine& e) {
  LoopState& L = loop(e);
  if (!topIsLoopRecord(e)) reportError(e, "スタックエラー", "next文とfor文が正しく対応していません。");
  const int32_t* record = L.callStack + L.callDepth - kLoopRecordSize;
  int32_t& value = numVar(e, record[0]);
  value = int32_t(uint32_t(value) + uint32_t(record[2]));
  applyNumericLimits(e);
  if (loopFinished(value, record[1], record[2])) {
    L.callDepth -= kLoopRecordSize;
    return;
  }
  L.scriptPos = -record[3];
}

void cmdBreak(Engine& e) {
  LoopState& L = loop(e);
  if (!topIsLoopRecord(e)) reportError(e, "スタックエラー", "break文とfor文が正しく対応していません。");
  char c = skipSpaces(e);
  L.callDepth -= kLoopRecordSize;
  if (c == '*') {
    std::string label;
    readLabel(e, label);
    jumpToLabel(e, label);
    return;
  }
  skipToNext(e);
}

// jumpf: continue after the next '~' (the second byte of a two-byte
// character is never taken for one).
void cmdJumpf(Engine& e) {
  const char* text = e.script.bytes();
  int32_t p = e.loop.scriptPos;
  while (text[p] != '~') {
    if (text[p] == '\0') reportError(e, "エラー", "jumpf命令が~を見つけられませんでした。");
    p += charLength(text + p);
  }
  e.loop.scriptPos = p + 1;
}

// The last '~' character in [lineStart, limit), or -1. Line starts are
// character boundaries, so scanning forward from one tells trail bytes apart.
int32_t lastTildeInLine(const char* text, int32_t lineStart, int32_t limit) {
  int32_t found = -1;
  for (int32_t p = lineStart; p < limit; p += charLength(text + p)) {
    if (text[p] == '~') found = p;
  }
  return found;
}

// jumpb: continue after the nearest '~' before scriptPos.
void cmdJumpb(Engine& e) {
  const char* text = e.script.bytes();
  int32_t limit = e.loop.scriptPos;
  for (;;) {
    int32_t lineStart = limit;
    while (lineStart > 0 && text[lineStart - 1] != '\n') --lineStart;
    int32_t found = lastTildeInLine(text, lineStart, limit);
    if (found >= 0) {
      e.loop.scriptPos = found + 1;
      return;
    }
    if (lineStart == 0) reportError(e, "エラー", "jumpb命令が~を見つけられませんでした。");
    limit = lineStart - 1;  // the line feed ending the line above
  }
}

[[noreturn]] void reportSkipRange(Engine& e) {
  reportError(e, "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。");
}

// skip n: continue at the start of the n-th line below (n > 0) or the
// |n|-th line above (n < 0) the current one.
void cmdSkip(Engine& e) {
  int32_t n = evalExpression(e);
  const char* text = e.script.bytes();
  int32_t p = e.loop.scriptPos;
  if (n > 0) {
    for (int32_t i = 0; i < n; ++i) {
      while (text[p] != '\n') {
        if (text[p] == '\0') reportSkipRange(e);
        ++p;
      }
      ++p;
    }
    e.loop.scriptPos = p;
    return;
  }
  if (n == 0) return;
  if (text[p] == '\n') --p;
  for (int64_t i = 0; i < 1 - int64_t(n); ++i) {
    while (p >= 0 && text[p] != '\n') --p;
    if (p < 0) reportSkipRange(e);
    --p;
  }
  e.loop.scriptPos = p + 1;
}

// tablegoto n, label0, label1, …: jumps to label n. An n past the list runs
// into whatever follows and is reported by the comma or label reader; a
// negative n selects label0.
void cmdTablegoto(Engine& e) {
  int32_t n = evalExpression(e);
  std::string label;
  for (int32_t i = 0; i < n; ++i) {
    expectComma(e);
    readLabel(e, label);
  }
  expectComma(e);
  readLabel(e, label);
  jumpToLabel(e, label);
}

void cmdDefsub(Engine& e) {
  std::string name;
  readToken(e, name);
  if (!name.empty() && name[0] == '_') reportError(e, "エラー", "defsubサブルーチンの一文字目に_は使えません。");
  e.loop.userSubroutineSet.insert(name);
  e.loop.userSubroutines.push_back(std::move(name));
  clearDispatchCache(e);  // a cached built-in of that name is now the subroutine
}

// One getparam form: reads the form at scriptPos, then the caller's argument
// at argPos (both advance).
void readParameter(Engine& e, int32_t& argPos) {
  const char* text = e.script.bytes();
  LoopState& L = loop(e);
  char kind = skipSpaces(e);
  if (kind == 'i' || kind == 'I' || kind == 's' || kind == 'S') {
    if (text[L.scriptPos + 1] != '%') reportError(e, "エラー", "getparam指定が間違っています。");
    L.scriptPos += 1;
  } else if (kind != '%' && kind != '$') {
    reportError(e, "エラー", "getparam指定が間違っています。");
  }
  ++L.scriptPos;
  int32_t var = readVariableNumber(e);
  int32_t formPos = L.scriptPos;
  L.scriptPos = argPos;
  char c = skipSpaces(e);
  if (kind == '%') {
    e.vars.numVars[var] = evalExpression(e);
  } else if (kind == '$') {
    std::string value;
    if (c == '*') {
      readLabel(e, value);
      value.insert(0, 1, '*');
    } else {
      readString(e, value);
    }
    e.vars.strVars[var] = std::move(value);
  } else if (kind == 'i' || kind == 'I') {
    if (c != '%') reportError(e, "エラー", "数字変数があるべきところで数字変数がありません");
    ++L.scriptPos;
    e.vars.numVars[var] = readVariableNumber(e);
  } else {
    if (c != '$') reportError(e, "エラー", "文字変数があるべきところで数字変数がありません");
    ++L.scriptPos;
    e.vars.numVars[var] = readVariableNumber(e);
  }
  argPos = L.scriptPos;
  L.scriptPos = formPos;
}

// getparam form, …: takes the caller's arguments of a user subroutine; the
// return record then points after them, so `return` continues there.
void cmdGetparam(Engine& e) {
  LoopState& L = loop(e);
  int32_t record = topReturnRecord(e, "getparam");
  int32_t argPos = L.callStack[record];
  for (;;) {
    readParameter(e, argPos);
    if (skipSpaces(e) != ',') break;
    expectComma(e);
    int32_t formPos = L.scriptPos;
    L.scriptPos = argPos;
    expectComma(e);
    argPos = L.scriptPos;
    L.scriptPos = formPos;
  }
  L.callStack[record] = argPos;
}

bool endsTagField(char c) { return c == '/' || c == ']' || c == '\0' || c == '\n'; }

// The next '/'-separated field of the tag at tagPos (leading blanks skipped).
std::string readTagField(const char* text, int32_t& tagPos) {
  while (text[tagPos] == ' ' || text[tagPos] == '\t') ++tagPos;
  int32_t start = tagPos;
  while (!endsTagField(text[tagPos])) tagPos += charLength(text + tagPos);
  return std::string(text + start, size_t(tagPos - start));
}

// gettag $v or %v, …: the fields of the tag that started the tag routine.
// Fields run out at ']'; the remaining variables get "" or 0.
void cmdGettag(Engine& e) {
  LoopState& L = loop(e);
  const char* text = e.script.bytes();
  int32_t record = topReturnRecord(e, "gettag");
  int32_t tagPos = L.callStack[record];
  bool hasTag = text[tagPos] == '[';
  if (hasTag) ++tagPos;
  bool ended = !hasTag;
  for (;;) {
    char kind = skipSpaces(e);
    if (kind != '$' && kind != '%') reportError(e, "エラー", "gettag指定が間違っています。");
    ++L.scriptPos;
    int32_t var = readVariableNumber(e);
    if (kind == '$') {
      e.vars.strVars[var] = ended ? std::string() : readTagField(text, tagPos);
    } else if (ended) {
      e.vars.numVars[var] = 0;
    } else {
      int32_t listPos = L.scriptPos;
      L.scriptPos = tagPos;
      e.vars.numVars[var] = readNumber(e);
      tagPos = L.scriptPos;
      L.scriptPos = listPos;
    }
    if (skipSpaces(e) != ',') break;
    expectComma(e);
    if (ended) continue;
    while (text[tagPos] == ' ' || text[tagPos] == '\t') ++tagPos;
    if (text[tagPos] == ']' || text[tagPos] == '\0' || text[tagPos] == '\n') {
      ended = true;
      continue;
    }
    ++tagPos;
    while (text[tagPos] == ' ' || text[tagPos] == '\t') ++tagPos;
  }
  if (!hasTag) return;
  while (text[tagPos] != ']' && text[tagPos] != '\0' && text[tagPos] != '\n') tagPos += charLength(text + tagPos);
  while (text[tagPos] == ']') ++tagPos;
  L.callStack[record] = tagPos;
}


const CommandDef kFlowCommands_defs[] = {
    {"getparam", cmdGetparam}, {"gettag", cmdGettag}, {"tablegoto", cmdTablegoto}, {"jumpf", cmdJumpf},
    {"jumpb", cmdJumpb},       {"goto", cmdGoto},     {"skip", cmdSkip},           {"gosub", cmdGosub},
    {"for", cmdFor},           {"next", cmdNext},     {"break", cmdBreak},         
    {"noreturn", cmdNoreturn}, {"return", cmdReturn}, {"cmp", cmdCmp},             {"notif", cmdNotif},
    {"if", cmdIf},             {"defsub", cmdDefsub},
};

}  // namespace

const CommandGroup kFlowCommands = makeCommandGroup(kFlowCommands_defs);
