// Script values: the readers that take numbers, strings, array references and
// colours from the script text at scriptPos, and the variable, alias, array
// and numeric-limit stores they read.
#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/trace.h"
#include "engine/values.h"
#include "platform/encoding.h"

namespace {

constexpr int32_t kMaxReaderNesting = 100;          // %%%…, ?n[?n[…]], ((…)) chains
constexpr int64_t kMaxArrayElements = 1 << 24;      // one array: 64 MB of int32

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
using plat::isLeadByte;

// Counts how deeply the readers have re-entered themselves, so that a line of
// thousands of '%' or '(' is reported instead of exhausting the machine stack.
struct ReaderNesting {
  Engine& e;
  explicit ReaderNesting(Engine& engine) : e(engine) {
    if (e.vars.readerDepth >= kMaxReaderNesting) {
      reportError(e, "エラー", "値の入れ子が深すぎます。");
    }
    ++e.vars.readerDepth;
  }
  ~ReaderNesting() { --e.vars.readerDepth; }
};

void skipBlanksAt(Engine& e) {
  const char* text = e.script.bytes();
  int32_t pos = e.loop.scriptPos;
  while (isBlank(text[pos])) ++pos;
  e.loop.scriptPos = pos;
}

// Notes a read of variable `number` at the running statement for the
// checker, when the number was written as a literal or an alias (`written`
// is the byte after the '%' or '$').
[[gnu::noinline, gnu::cold]] void noteRead(Engine& e, bool isString, int32_t number, char written) {
  VariableReads& reads = *e.vars.reads;
  std::vector<int32_t>& firstReads = isString ? reads.strings : reads.numbers;
  if (written == '%' || written == '$' || written == '?' || firstReads[size_t(number)] >= 0) return;
  firstReads[size_t(number)] = e.loop.commandStart;
  reads.noted.push_back(isString ? kNumVariables + number : number);
}

// A decimal literal at scriptPos: optional sign, at most 18 digits. Values
// beyond 32 bits keep their low 32 bits (the machine's wrap-around).
int32_t readLiteral(Engine& e) {
  const char* text = e.script.bytes();
  int32_t pos = e.loop.scriptPos;
  bool negative = false;
  if (text[pos] == '-') { negative = true; ++pos; }
  else if (text[pos] == '+') ++pos;
  uint64_t value = 0;
  int32_t digits = 0;
  while (isDigit(text[pos])) {
    if (digits == kMaxNumberDigits) {
      e.loop.scriptPos = pos + 1;
      std::string shown(text + pos - digits, size_t(digits + 1));
      reportErrorf(e, "構文エラー", "数字が長すぎます。:%s", shown.c_str());
    }
    value = value * 10 + uint64_t(text[pos] - '0');
    ++digits;
    ++pos;
  }
  while (isBlank(text[pos])) ++pos;
  e.loop.scriptPos = pos;
  uint32_t low = uint32_t(value);
  return int32_t(negative ? 0u - low : low);
}

// The debug window's line for a value read: a UTF-8 format with one
// number (or a CP932 name) and the value. Kept out of line: the readers
// run it only while the window exists.
[[gnu::noinline, gnu::cold]] void traceNumberRead(Engine& e, const char* utf8Format, int32_t number, int32_t value) {
  char line[160];
  std::snprintf(line, sizeof line, utf8Format, number, value);
  traceText(e, plat::utf8ToCp932(line));
}

[[gnu::noinline, gnu::cold]] void traceAliasRead(Engine& e, const std::string& name, int32_t value) {
  traceText(e, plat::utf8ToCp932("エイリアス") + name + plat::utf8ToCp932("へアクセス：値") + std::to_string(value));
}

[[gnu::noinline, gnu::cold]] void traceStringRead(Engine& e, int32_t number, const std::string& value) {
  const std::string head = "文字列変数$" + std::to_string(number) + "へアクセス：値\"";
  traceText(e, plat::utf8ToCp932(head) + value + "\"");
}

int32_t readNumericAlias(Engine& e) {
  std::string name;
  readToken(e, name);
  auto it = e.vars.numAliasIndex.find(name);
  if (name.empty() || it == e.vars.numAliasIndex.end()) {
    reportError(e, "構文エラー", "数字がくるべきところに数字がありません。");
  }
  const int32_t value = e.vars.numAliases[size_t(it->second)].second;
  if (e.loop.traceOn) [[unlikely]] traceAliasRead(e, name, value);
  return value;
}

// Appends to `out` without letting it grow past what a reader handles; a
// cut never leaves half of a two-byte character.
void appendBounded(std::string& out, std::string_view value) {
  size_t room = size_t(kMaxStringValue) > out.size() ? size_t(kMaxStringValue) - out.size() : 0;
  if (value.size() <= room) {
    out.append(value);
    return;
  }
  size_t take = 0;
  while (take < room) {
    size_t step = isLeadByte((unsigned char)value[take]) ? 2 : 1;
    if (take + step > room) break;
    take += step;
  }
  out.append(value.substr(0, take));
}

void appendStringPart(Engine& e, std::string& out);

// A quoted literal: the bytes up to the closing quote (`"` or a backquote),
// no escapes. A backquote can be the second byte of a two-byte character, so
// that literal steps over whole characters; a `"` never can.
void appendQuoted(Engine& e, std::string& out, char quote) {
  const char* text = e.script.bytes();
  int32_t start = e.loop.scriptPos + 1;
  int32_t pos = start;
  while (text[pos] != quote) {
    if (text[pos] == '\n' || text[pos] == '\0') {
      e.loop.scriptPos = pos;
      reportError(e, "構文エラー", "文字列中に改行が有ります。");
    }
    if (pos - start >= kMaxStringLiteral) {
      e.loop.scriptPos = pos;
      std::string shown(text + start, size_t(pos - start));
      reportErrorf(e, "構文エラー", "文字列が長すぎます。:%s", shown.c_str());
    }
    bool wholeCharacter = quote == '`' && isLeadByte((unsigned char)text[pos]) && text[pos + 1] != '\n' &&
                          text[pos + 1] != '\0';
    pos += wholeCharacter ? 2 : 1;
  }
  appendBounded(out, std::string_view(text + start, size_t(pos - start)));
  e.loop.scriptPos = pos + 1;
  skipBlanksAt(e);
}

// The two choices after a file or label condition: A when it holds, else B.
void appendChoice(Engine& e, std::string& out, bool condition) {
  std::string first, second;
  appendStringPart(e, first);
  appendStringPart(e, second);
  appendBounded(out, condition ? first : second);
}

void reportConditionForm(Engine& e) {
  reportError(e, "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。");
}

void appendStringPart(Engine& e, std::string& out) {
  ReaderNesting nesting(e);
  skipBlanksAt(e);
  const char* text = e.script.bytes();
  char c = text[e.loop.scriptPos];
  if (c == '$') {
    ++e.loop.scriptPos;
    const char written = text[e.loop.scriptPos];
    int32_t number = readVariableNumber(e);
    if (e.vars.reads != nullptr) [[unlikely]] noteRead(e, true, number, written);
    if (e.loop.traceOn) [[unlikely]] traceStringRead(e, number, e.vars.strVars[number]);
    appendBounded(out, e.vars.strVars[number]);
    return;
  }
  if (c == '"' || c == '`') {
    // A backquoted part read for display text keeps its quotes: they switch
    // the single-byte layout on and off where the text is drawn.
    bool marked = c == '`' && e.vars.keepBackquotes;
    if (marked) out += '`';
    appendQuoted(e, out, c);
    if (marked) appendBounded(out, "`");
    return;
  }
  if (c == '(') {
    ++e.loop.scriptPos;
    std::string name;
    appendStringPart(e, name);
    if (e.script.bytes()[e.loop.scriptPos] != ')') reportConditionForm(e);
    ++e.loop.scriptPos;
    appendChoice(e, out, fileLogHas(e, name));
    return;
  }
  if (c == '[') {
    ++e.loop.scriptPos;
    std::string label;
    readLabel(e, label);
    if (e.script.bytes()[e.loop.scriptPos] != ']') reportConditionForm(e);
    ++e.loop.scriptPos;
    appendChoice(e, out, labelLogHas(e, label));
    return;
  }
  std::string name;
  readToken(e, name);
  auto it = e.vars.strAliasIndex.find(name);
  if (name.empty() || it == e.vars.strAliasIndex.end()) {
    reportError(e, "構文エラー", "文字列が来るべきところに文字列がありません。");
  }
  appendBounded(out, e.vars.strAliases[size_t(it->second)].second);
}

void reportIndexCount(Engine& e) { reportError(e, "エラー", "配列の添字指定が間違っています。"); }

// Checks one index against its dimension (k counted from 1).
void checkIndex(Engine& e, int32_t k, int32_t maximum, int32_t index) {
  if (index < 0) {
    reportErrorf(e, "エラー", "配列の添字が負の値です（第%d次元 指定値%d）", k, index);
  }
  if (index > maximum) {
    reportErrorf(e, "エラー", "配列の添字が宣言された範囲を超えています（第%d次元 最大値%d 指定値%d）", k,
                 maximum, index);
  }
}

// Row-major position of an element; every dimension needs a valid index.
size_t flatIndex(Engine& e, const ArrayRecord& array, const int32_t* indexes, int32_t count) {
  if (array.dimensions == 0) return 0;
  if (count < array.dimensions) reportIndexCount(e);
  size_t flat = 0;
  for (int32_t k = 0; k < array.dimensions; ++k) {
    checkIndex(e, k + 1, array.maxIndex[k], indexes[k]);
    flat = flat * size_t(array.maxIndex[k] + 1) + size_t(indexes[k]);
  }
  return flat;
}

ArrayRecord& declaredArray(Engine& e, int32_t number) {
  ArrayRecord* array = findArray(e, number);
  if (array == nullptr) reportError(e, "エラー", "未宣言の配列変数を使いました。");
  return *array;
}

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int32_t hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace

char skipSpaces(Engine& e) {
  skipBlanksAt(e);
  return e.script.bytes()[e.loop.scriptPos];
}

char expectComma(Engine& e) {
  if (skipSpaces(e) != ',') reportError(e, "構文エラー", "コンマが必要なところにコンマが有りません。");
  ++e.loop.scriptPos;
  return skipSpaces(e);
}

// Reads a number: a literal, %var, ?array element or a numeric alias. No
// operators (evalExpression handles those). Leaves scriptPos after the blanks
// that follow the value.
int32_t readNumber(Engine& e) {
  ReaderNesting nesting(e);
  skipBlanksAt(e);
  char c = e.script.bytes()[e.loop.scriptPos];
  if (c == '%') {
    ++e.loop.scriptPos;
    const char written = e.script.bytes()[e.loop.scriptPos];
    const int32_t number = readVariableNumber(e);
    if (e.vars.reads != nullptr) [[unlikely]] noteRead(e, false, number, written);
    if (e.loop.traceOn) [[unlikely]] traceNumberRead(e, "数字変数%%%dへアクセス：値%d", number, e.vars.numVars[number]);
    return e.vars.numVars[number];
  }
  if (isDigit(c) || c == '-' || c == '+') return readLiteral(e);
  if (c == '?') {
    ++e.loop.scriptPos;
    int32_t number = 0;
    int32_t indexes[kMaxArrayDimensions];
    int32_t count = readArrayRef(e, number, indexes, 1);
    const int32_t value = arrayGet(e, number, indexes, count);
    if (e.loop.traceOn) [[unlikely]] traceNumberRead(e, "配列変数?%dへアクセス：値%d", number, value);
    return value;
  }
  return readNumericAlias(e);
}

int32_t readVariableNumber(Engine& e) {
  int32_t number = readNumber(e);
  if (number < 0 || number >= kNumVariables) {
    reportErrorf(e, "エラー", "変数番号が範囲外です（指定値%d 範囲0～%d）", number, kNumVariables - 1);
  }
  skipBlanksAt(e);
  return number;
}

bool isStringStart(char c) { return c == '"' || c == '`' || c == '$'; }

void readDisplayString(Engine& e, std::string& out) {
  bool before = e.vars.keepBackquotes;
  e.vars.keepBackquotes = true;
  readString(e, out);
  e.vars.keepBackquotes = before;
}

void readStringPart(Engine& e, std::string& out) {
  out.clear();
  appendStringPart(e, out);
}

// Reads parts joined by '+'. `out` must not be a string variable that the
// value itself reads: read into a temporary and assign afterwards.
void readString(Engine& e, std::string& out) {
  out.clear();
  appendStringPart(e, out);
  while (skipSpaces(e) == '+') {
    ++e.loop.scriptPos;
    appendStringPart(e, out);
  }
}

// After a '?': the array number, then up to 20 bracketed index expressions.
// Mode 1 checks count and ranges against the declaration, mode 2 expects one
// index fewer than declared (the last dimension is filled by `movl`).
int32_t readArrayRef(Engine& e, int32_t& arrayNumber, int32_t indexes[kMaxArrayDimensions], int32_t mode) {
  arrayNumber = readNumber(e);
  int32_t count = 0;
  while (skipSpaces(e) == '[') {
    if (count == kMaxArrayDimensions) reportIndexCount(e);
    ++e.loop.scriptPos;
    indexes[count++] = evalExpression(e);
    if (skipSpaces(e) != ']') reportError(e, "エラー", "配列変数指定が間違っています。");
    ++e.loop.scriptPos;
  }
  if (mode == 0) return count;
  const ArrayRecord* array = findArray(e, arrayNumber);
  int32_t expected = array == nullptr ? -1 : array->dimensions - (mode == 2 ? 1 : 0);
  if (count != expected) reportIndexCount(e);
  for (int32_t k = 0; k < count; ++k) checkIndex(e, k + 1, array->maxIndex[k], indexes[k]);
  return count;
}

ArrayRecord* findArray(Engine& e, int32_t number) {
  for (ArrayRecord& array : e.vars.arrays) {
    if (array.number == number) return &array;
  }
  return nullptr;
}

int32_t arrayGet(Engine& e, int32_t number, const int32_t* indexes, int32_t count) {
  ArrayRecord& array = declaredArray(e, number);
  return array.data[flatIndex(e, array, indexes, count)];
}

void arraySet(Engine& e, int32_t number, const int32_t* indexes, int32_t count, int32_t value) {
  ArrayRecord& array = declaredArray(e, number);
  array.data[flatIndex(e, array, indexes, count)] = value;
}

// `dim`: appends a zero-filled array whose dimension k holds 0 … maxima[k].
void arrayDeclare(Engine& e, int32_t number, const int32_t* maxima, int32_t count) {
  if (findArray(e, number) != nullptr) reportError(e, "エラー", "配列変数の二重宣言です。");
  if (int32_t(e.vars.arrays.size()) >= kMaxArrays) reportError(e, "エラー", "配列変数が多すぎます。");
  int64_t elements = 1;
  for (int32_t k = 0; k < count; ++k) {
    if (maxima[k] < 0) {
      reportErrorf(e, "エラー", "配列の添字が負の値です（第%d次元 指定値%d）", k + 1, maxima[k]);
    }
    elements *= int64_t(maxima[k]) + 1;
    if (elements > kMaxArrayElements) reportError(e, "エラー", "配列変数が大きすぎます。");
  }
  ArrayRecord array;
  array.number = number;
  array.dimensions = count;
  std::copy(maxima, maxima + count, array.maxIndex);
  array.data.assign(size_t(elements), 0);
  e.vars.arrays.push_back(std::move(array));
}

// `text` points at the six characters after '#'; stops at the first bad one,
// so a short string is reported without reading past its end.
int32_t readColor(Engine& e, const char* text) {
  int32_t value = 0;
  for (int32_t i = 0; i < 6; ++i) {
    if (!isHexDigit(text[i])) {
      reportError(e, "構文エラー",
                  "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
    }
    value = value * 16 + hexValue(text[i]);
  }
  return value;
}

int32_t readColorArgument(Engine& e) {
  if (skipSpaces(e) == '#') {
    int32_t value = readColor(e, e.script.bytes() + e.loop.scriptPos + 1);
    e.loop.scriptPos += 7;
    skipBlanksAt(e);
    return value;
  }
  std::string text;
  readString(e, text);
  if (text.empty() || text[0] != '#') {
    reportError(e, "構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
  }
  return readColor(e, text.c_str() + 1);
}

void applyNumericLimits(Engine& e) {
  for (int32_t number : e.vars.limitedVars) {
    const NumericLimit& limit = e.vars.limits[number];
    int32_t& value = e.vars.numVars[number];
    if (value > limit.max) value = limit.max;
    if (value < limit.min) value = limit.min;
  }
}

void setNumericLimit(Engine& e, int32_t number, int32_t min, int32_t max) {
  numVar(e, number);  // range check
  // Only the limited variables keep a limit, so a reset clears only those.
  e.vars.limits[number] = max == -1 ? NumericLimit{} : NumericLimit{min, max};
  std::vector<int32_t>& limited = e.vars.limitedVars;
  auto it = std::find(limited.begin(), limited.end(), number);
  if (max == -1 && it != limited.end()) limited.erase(it);
  if (max != -1 && it == limited.end()) limited.push_back(number);
}

int32_t& numVar(Engine& e, int32_t number) {
  if (number < 0 || number >= kNumVariables) {
    reportErrorf(e, "エラー", "変数番号が範囲外です（指定値%d 範囲0～%d）", number, kNumVariables - 1);
  }
  return e.vars.numVars[number];
}

std::string& strVar(Engine& e, int32_t number) {
  if (number < 0 || number >= kNumVariables) {
    reportErrorf(e, "エラー", "変数番号が範囲外です（指定値%d 範囲0～%d）", number, kNumVariables - 1);
  }
  return e.vars.strVars[number];
}

void clearLocalVariables(Engine& e) {
  int32_t border = std::clamp(e.vars.globalBorder, 0, kNumVariables);
  for (int32_t i = 0; i < border; ++i) {
    e.vars.numVars[i] = 0;
    e.vars.strVars[i].clear();
  }
}

void clearDeclarations(Engine& e) {
  Variables& v = e.vars;
  v.numAliases.clear();
  v.strAliases.clear();
  v.numAliasIndex.clear();
  v.strAliasIndex.clear();
  v.arrays.clear();
  for (int32_t number : v.limitedVars) v.limits[number] = NumericLimit{};
  v.limitedVars.clear();
  v.readerDepth = 0;
}
