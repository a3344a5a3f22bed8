// Variable, string and math commands: mov…, arithmetic, rnd, trigonometry,
// number/string conversion, len/mid/split, declarations (dim, aliases,
// intlimit), date/time, getini/getreg, the script timer and timed waits.
#include "engine/variable_commands.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/wait.h"
#include "engine/values.h"
#include "platform/platform.h"

namespace {

// Used as degrees times this value, so whole-degree arguments reach the library functions in
// radians.
constexpr double kDegreesToRadians = 0.01745329277777778;  // 3.1415927 / 180, as scripts expect
// getini stops before a value passes this many bytes, cutting only between whole characters.
constexpr int32_t kMaxIniValue = 255;                       // bytes of a profile string

using plat::isLeadByte;

// ---- argument forms

// Steps over the sigil of a variable argument (reporting `message`, a
// format taking the command name, when the byte is another) and reads its number.
int32_t variableArgument(Engine& e, char sigil, const char* command, const char* message,
                         const char* title = "構文エラー") {
  // The report takes `message` as a printf-style format with the command name as its one argument,
  // so each message needs exactly one %s.
  if (skipSpaces(e) != sigil) reportErrorf(e, title, message, command);
  // Steps over the sigil so readVariableNumber starts on the digits or alias.
  ++e.loop.scriptPos;
  return readVariableNumber(e);
}

constexpr const char* kNumericFirst = "%sの第一引数は数字変数です。";
constexpr const char* kStringFirst = "%sの第一引数は文字変数です。";

int32_t numericTarget(Engine& e, const char* command) {
  return variableArgument(e, '%', command, kNumericFirst);
}

int32_t stringTarget(Engine& e, const char* command) {
  return variableArgument(e, '$', command, kStringFirst);
}

// The comma separating this argument from the previous one is required; a missing comma is
// reported before the expression is read.
int32_t nextExpression(Engine& e) {
  expectComma(e);
  return evalExpression(e);
}

std::string nextString(Engine& e) {
  expectComma(e);
  std::string value;
  readString(e, value);
  return value;
}

// Adding as unsigned wraps on overflow instead of being undefined, e.g. 2147483647 + 1 gives
// -2147483648.
int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The leading decimal number of a text: blanks, an optional sign, digits
// (wrapping like the literal reader); 0 when there are none.
int32_t leadingNumber(std::string_view text) {
  // Leading space, tab, newline and carriage return are skipped; other bytes end the number at
  // once, so "x12" gives 0.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  bool negative = false;
  // A sign is consumed only when it comes before any digit; "-12ab" gives -12 and "--3" gives 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') value = value * 10 + uint32_t(text[i++] - '0');
  return int32_t(negative ? 0u - value : value);
}

[[noreturn]] void reportZeroDivisor(Engine& e, bool remainder) {
  reportError(e, "０除算エラー", remainder ? "０で剰余演算しました。" : "０で除算しました。");
}

// ---- assignment and arithmetic

void cmdMov(Engine& e) {
  // The sigil byte picks the target kind; the position is advanced past it before the branch and
  // moved back in the error branch so the report points at the unexpected byte.
  char c = skipSpaces(e);
  ++e.loop.scriptPos;
  if (c == '%') {
    int32_t var = readVariableNumber(e);
    e.vars.numVars[var] = nextExpression(e);
    // Limits are applied after every numeric store, so a variable with an intlimit is clamped
    // before the next command sees it.
    applyNumericLimits(e);
  } else if (c == '$') {
    int32_t var = readVariableNumber(e);
    e.vars.strVars[var] = nextString(e);
  } else if (c == '?') {
    int32_t number = 0, indexes[kMaxArrayDimensions];
    // Mode 1 checks the indexes against the dim declaration before arraySet stores into the
    // element.
    int32_t count = readArrayRef(e, number, indexes, 1);
    arraySet(e, number, indexes, count, nextExpression(e));
  } else {
    --e.loop.scriptPos;
    reportError(e, "構文エラー", "movの第一引数は数字／文字変数／配列です。");
  }
}

// mov3 … mov10: N consecutive variables from %v get N values in order.
template <int32_t N>
void cmdMovN(Engine& e) {
  char command[8];
  // "mov10" is five bytes plus the NUL, so eight bytes hold every name this template builds.
  std::snprintf(command, sizeof command, "mov%d", N);
  int32_t first = numericTarget(e, command);
  // numVar is the checked accessor, so a run that would go past %4095 is caught there instead of
  // writing out of bounds; all N values are stored before limits are applied once.
  for (int32_t i = 0; i < N; ++i) numVar(e, first + i) = nextExpression(e);
  applyNumericLimits(e);
}

// movl ?n[i]…, v0, v1, …: fills the last dimension at the given leading indexes.
void cmdMovl(Engine& e) {
  if (skipSpaces(e) != '?') reportError(e, "エラー", "movlの第一引数は?数字です。");
  ++e.loop.scriptPos;
  int32_t number = 0, indexes[kMaxArrayDimensions];
  // Mode 2 accepts one index fewer than the array's dimensions; `count` is then the position of
  // the dimension that the loop fills.
  int32_t count = readArrayRef(e, number, indexes, 2);
  // The loop reads exactly maxIndex+1 comma-separated values, e.g. a dimension declared with
  // maximum 3 takes four values, for indexes 0 to 3.
  int32_t last = findArray(e, number)->maxIndex[count];
  for (int32_t j = 0; j <= last; ++j) {
    indexes[count] = j;
    arraySet(e, number, indexes, count + 1, nextExpression(e));
  }
}

void cmdAdd(Engine& e) {
  char c = skipSpaces(e);
  // A string target appends the string value; only the numeric branch below applies limits.
  if (c == '$') {
    ++e.loop.scriptPos;
    int32_t var = readVariableNumber(e);
    e.vars.strVars[var] += nextString(e);
    return;
  }
  if (c != '%') reportError(e, "構文エラー", "addの第一引数は数字／文字変数です。");
  ++e.loop.scriptPos;
  int32_t var = readVariableNumber(e);
  int32_t& value = e.vars.numVars[var];
  value = wrapAdd(value, nextExpression(e));
  applyNumericLimits(e);
}

void cmdSub(Engine& e) {
  int32_t var = numericTarget(e, "sub");
  int32_t operand = nextExpression(e);
  // Subtraction and multiplication go through uint32_t so overflow wraps instead of being
  // undefined signed behaviour.
  e.vars.numVars[var] = int32_t(uint32_t(e.vars.numVars[var]) - uint32_t(operand));
  applyNumericLimits(e);
}

void cmdMul(Engine& e) {
  int32_t var = numericTarget(e, "mul");
  int32_t operand = nextExpression(e);
  e.vars.numVars[var] = int32_t(uint32_t(e.vars.numVars[var]) * uint32_t(operand));
  applyNumericLimits(e);
}

// div and mod truncate toward zero; INT_MIN by -1 wraps instead of trapping.
void divideVariable(Engine& e, const char* command, bool remainder) {
  int32_t var = numericTarget(e, command);
  int32_t divisor = nextExpression(e);
  // A zero divisor stops the command before the target changes.
  if (divisor == 0) reportZeroDivisor(e, remainder);
  int32_t& value = e.vars.numVars[var];
  // Dividing INT_MIN by -1 overflows in signed arithmetic, so -1 is handled as an unsigned
  // negation, and the remainder for -1 is always 0.
  if (divisor == -1) value = remainder ? 0 : int32_t(0u - uint32_t(value));
  else value = remainder ? value % divisor : value / divisor;
  applyNumericLimits(e);
}

void cmdDiv(Engine& e) { divideVariable(e, "div", false); }
void cmdMod(Engine& e) { divideVariable(e, "mod", true); }

void stepVariable(Engine& e, const char* command, int32_t delta) {
  int32_t var = variableArgument(e, '%', command, "%sの引数は数字変数です。");
  e.vars.numVars[var] = wrapAdd(e.vars.numVars[var], delta);
  applyNumericLimits(e);
}

void cmdInc(Engine& e) { stepVariable(e, "inc", 1); }
void cmdDec(Engine& e) { stepVariable(e, "dec", -1); }

// ---- random numbers and trigonometry

// %v = random mod n; a modulus of 0 or less is reported like a division by zero.
void cmdRnd(Engine& e) {
  int32_t var = numericTarget(e, "rnd");
  int32_t modulus = nextExpression(e);
  // nextRandom yields 0 to 32767, so a modulus above 32768 never limits the result further.
  if (modulus <= 0) reportZeroDivisor(e, true);
  e.vars.numVars[var] = nextRandom(e) % modulus;
  applyNumericLimits(e);
}

// %v = a + random mod (b - a + 1).
void cmdRnd2(Engine& e) {
  int32_t var = numericTarget(e, "rnd2");
  int32_t low = nextExpression(e);
  int32_t high = nextExpression(e);
  // Computing the span in 64 bits keeps high - low + 1 from overflowing; for rnd2 %0, 5, 10 the
  // modulus is 6 and the result lies in 5 to 10.
  int64_t modulus = int64_t(high) - int64_t(low) + 1;
  if (modulus <= 0) reportZeroDivisor(e, true);
  // Adding the offset as unsigned avoids signed overflow when low is near INT_MIN.
  e.vars.numVars[var] = int32_t(uint32_t(low) + uint32_t(nextRandom(e) % modulus));
  applyNumericLimits(e);
}

// f(degrees) × 1000 rounded half away from zero; results beyond 32 bits
// (tan near 90°) are held at the nearest 32-bit value.
void trigonometry(Engine& e, const char* command, double (*f)(double)) {
  int32_t var = numericTarget(e, command);
  int32_t degrees = nextExpression(e);
  double r = f(degrees * kDegreesToRadians) * 1000.0;
  // Rounding is done by hand before the truncating cast; sin 30 gives about 500.00001, plus 0.5,
  // truncated to 500.
  r = r >= 0 ? r + 0.5 : r - 0.5;
  // The clamp comes before the cast, because converting a double outside the int32 range is
  // undefined.
  int32_t value = r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : int32_t(r);
  e.vars.numVars[var] = value;
  applyNumericLimits(e);
}

void cmdSin(Engine& e) { trigonometry(e, "sin", [](double x) { return std::sin(x); }); }
void cmdCos(Engine& e) { trigonometry(e, "cos", [](double x) { return std::cos(x); }); }
void cmdTan(Engine& e) { trigonometry(e, "tan", [](double x) { return std::tan(x); }); }

// ---- numbers and text

void cmdItoa(Engine& e) {
  int32_t var = stringTarget(e, "itoa");
  char digits[16];
  // Sixteen bytes hold any int32 in decimal with its sign and NUL (at most twelve).
  std::snprintf(digits, sizeof digits, "%d", nextExpression(e));
  e.vars.strVars[var] = digits;
}

// The decimal text in full-width characters: "－" and "０"…"９".
void cmdItoa2(Engine& e) {
  int32_t var = stringTarget(e, "itoa");
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", nextExpression(e));
  std::string wide;
  for (const char* p = digits; *p != '\0'; ++p) {
    // Each ASCII minus or digit becomes a two-byte character; only '-' and digits occur in the
    // snprintf output.
    if (*p == '-') wide += "\x81\x7C";
    else if (*p >= '0' && *p <= '9') wide += {'\x82', char(0x4F + (*p - '0'))};
  }
  e.vars.strVars[var] = std::move(wide);
}

void cmdAtoi(Engine& e) {
  int32_t var = numericTarget(e, "atoi");
  // The whole string is read first; leadingNumber then takes its leading digits and ignores the
  // rest, so "42abc" gives 42. No numeric limit is applied here.
  e.vars.numVars[var] = leadingNumber(nextString(e));
}

void cmdLen(Engine& e) {
  int32_t var = numericTarget(e, "len");
  // The length is in bytes, so a two-byte character counts as 2.
  e.vars.numVars[var] = int32_t(nextString(e).size());
}

// mid $v, str, start, length: bytes start … start+length-1; a start past
// the end, or a negative start or length, gives "".
void cmdMid(Engine& e) {
  int32_t var = stringTarget(e, "mid");
  std::string text = nextString(e);
  int32_t start = nextExpression(e);
  int32_t length = nextExpression(e);
  // Start is compared with the size only after the negative checks, so the size_t conversion never
  // sees a negative number.
  if (start < 0 || length < 0 || size_t(start) >= text.size()) {
    e.vars.strVars[var].clear();
    return;
  }
  // substr clamps a length running past the end: mid on "abcdef" with start 2 and length 3 gives
  // "cde", and start 4 with length 10 gives "ef".
  e.vars.strVars[var] = text.substr(size_t(start), size_t(length));
}

// The next field of `text` from `pos` up to the separator (consumed); a
// two-byte character is copied whole and never taken for the separator.
std::string nextField(const std::string& text, size_t& pos, char separator) {
  size_t start = pos;
  while (pos < text.size() && text[pos] != separator) {
    // A lead byte steps two bytes only when its trail byte exists; a lone lead byte at the end
    // steps one byte.
    pos += isLeadByte((unsigned char)text[pos]) && pos + 1 < text.size() ? 2 : 1;
  }
  std::string field = text.substr(start, pos - start);
  // The separator is consumed so the next call starts on the following field; once `pos` reaches
  // the end, later calls return "".
  if (pos < text.size()) ++pos;
  return field;
}

// split str, separator, target, …: each target takes the next field.
void cmdSplit(Engine& e) {
  std::string text;
  // The source string has no comma before it; each target after it does.
  readString(e, text);
  std::string separator = nextString(e);
  // The separator must be exactly one byte, so a two-byte character cannot be a separator.
  if (separator.size() != 1) reportError(e, "エラー", "splitの分割文字は一文字です");
  size_t pos = 0;
  // Targets are read for as long as a comma follows; with more targets than fields, the extra
  // string targets get "" and the numeric ones 0, e.g. "a,,b" split on ',' gives "a", "", "b".
  while (skipSpaces(e) == ',') {
    // expectComma returns the byte after the comma and its blanks, which is the target's sigil.
    char kind = expectComma(e);
    if (kind != '$' && kind != '%') {
      reportError(e, "エラー", "splitに指定できるのは数字変数か文字変数です（配列は現在のところ不可）");
    }
    ++e.loop.scriptPos;
    int32_t var = readVariableNumber(e);
    std::string field = nextField(text, pos, separator[0]);
    if (kind == '$') e.vars.strVars[var] = std::move(field);
    else e.vars.numVars[var] = leadingNumber(field);
  }
}

// ---- declarations

void cmdDim(Engine& e) {
  if (skipSpaces(e) != '?') reportError(e, "エラー", "Dim文の第一引数は~数字です。");
  ++e.loop.scriptPos;
  int32_t number = 0, maxima[kMaxArrayDimensions];
  // Mode 0 skips the index check: the bracketed numbers are the maxima being declared, not indexes
  // into an existing array.
  int32_t count = readArrayRef(e, number, maxima, 0);
  arrayDeclare(e, number, maxima, count);
}

void cmdNumalias(Engine& e) {
  Variables& v = e.vars;
  // The count is checked before the name is read, so the report comes at the start of the
  // statement.
  if (int32_t(v.numAliases.size()) >= kMaxAliases) reportError(e, "エラー", "数字エイリアスが多すぎます。");
  std::string name;
  readToken(e, name);
  // Duplicates are rejected before the value is read, so a failed definition never changes either
  // container.
  if (v.numAliasIndex.count(name)) reportErrorf(e, "エラー", "数字エイリアス%sが二重定義されています。", name.c_str());
  int32_t value = nextExpression(e);
  // The index entry records the position the pair is about to take, i.e. the vector size before
  // emplace_back.
  v.numAliasIndex.emplace(name, int32_t(v.numAliases.size()));
  v.numAliases.emplace_back(std::move(name), value);
}

void cmdStralias(Engine& e) {
  Variables& v = e.vars;
  if (int32_t(v.strAliases.size()) >= kMaxAliases) reportError(e, "エラー", "文字列エイリアスが多すぎます。");
  std::string name;
  readToken(e, name);
  if (v.strAliasIndex.count(name)) {
    reportErrorf(e, "エラー", "文字列エイリアス%sが二重定義されています。", name.c_str());
  }
  std::string value = nextString(e);
  v.strAliasIndex.emplace(name, int32_t(v.strAliases.size()));
  v.strAliases.emplace_back(std::move(name), std::move(value));
}

// intlimit v, min, max: v is a plain number, not a %variable.
void cmdIntlimit(Engine& e) {
  // readNumber accepts no operators, so the variable number is a literal, alias, variable or array
  // element rather than an expression.
  int32_t var = readNumber(e);
  int32_t min = nextExpression(e);
  int32_t max = nextExpression(e);
  setNumericLimit(e, var, min, max);
}

// ---- system values

// One of the three %-arguments of date/time; the number after '%' is an expression.
int32_t& dateArgument(Engine& e, const char* command, const char* ordinal) {
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", std::string(command) + "の" + ordinal + "引数は数字変数です。");
  ++e.loop.scriptPos;
  // The whole expression after '%' is the variable number, e.g. %%1 or %10+2; numVar checks its
  // range.
  return numVar(e, evalExpression(e));
}

void storeClockFields(Engine& e, const char* command, int32_t first, int32_t second, int32_t third) {
  // Each field is stored as soon as its argument is read, so a later argument's expression sees
  // the earlier fields already written.
  int32_t& a = dateArgument(e, command, "第一");
  a = first;
  expectComma(e);
  int32_t& b = dateArgument(e, command, "第ニ");
  b = second;
  expectComma(e);
  int32_t& c = dateArgument(e, command, "第三");
  c = third;
}

void cmdDate(Engine& e) {
  int32_t now[6];
  plat::localDateTime(now);
  // The first field keeps only the last two digits of the year.
  storeClockFields(e, "date", now[0] % 100, now[1], now[2]);
}

void cmdTime(Engine& e) {
  int32_t now[6];
  plat::localDateTime(now);
  storeClockFields(e, "time", now[3], now[4], now[5]);
}

// There is no registry here: every value reads as "".
void cmdGetreg(Engine& e) {
  int32_t var = stringTarget(e, "getreg");
  // Both string arguments are read and discarded so the script position ends after the whole
  // command.
  nextString(e);
  nextString(e);
  e.vars.strVars[var].clear();
}

void cmdGetini(Engine& e) {
  int32_t var = stringTarget(e, "getini");
  std::string file = nextString(e);
  std::string section = nextString(e);
  std::string key = nextString(e);
  std::string path = plat::findFile(file);
  std::vector<uint8_t> bytes;
  std::string value;
  // A file that cannot be found or read leaves the value "", the same result as a missing key.
  if (!path.empty() && plat::readFile(path, bytes)) {
    // The file's bytes are viewed as text without a copy; the view is used only while `bytes` is
    // alive.
    value = iniLookup(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), section, key);
  }
  e.vars.strVars[var] = std::move(value);
}

void cmdGetversion(Engine& e) {
  int32_t var = numericTarget(e, "getversion");
  e.vars.numVars[var] = kVersionNumber;
}

// getret %v / ?n[…] / $v: the last plug-in result.
void cmdGetret(Engine& e) {
  char c = skipSpaces(e);
  ++e.loop.scriptPos;
  if (c == '%') {
    // Only numeric targets have limits applied; the string and array branches store without them.
    e.vars.numVars[readVariableNumber(e)] = e.vars.returnNumber;
    applyNumericLimits(e);
  } else if (c == '$') {
    e.vars.strVars[readVariableNumber(e)] = e.vars.returnText;
  } else if (c == '?') {
    int32_t number = 0, indexes[kMaxArrayDimensions];
    int32_t count = readArrayRef(e, number, indexes, 1);
    arraySet(e, number, indexes, count, e.vars.returnNumber);
  } else {
    --e.loop.scriptPos;
    reportError(e, "構文エラー", "getretの第一引数は数字／文字変数／配列です。");
  }
}

// ---- timer and waits

void cmdResettimer(Engine& e) { e.vars.timerBase = plat::nowMs(); }

void cmdGettimer(Engine& e) {
  int32_t var = numericTarget(e, "gettimer");
  // Unsigned subtraction gives the elapsed milliseconds even when the clock wraps between
  // resettimer and gettimer.
  e.vars.numVars[var] = int32_t(plat::nowMs() - e.vars.timerBase);
  applyNumericLimits(e);
}

// waittimer t: waits until `resettimer` + t; nothing ends it early.
void cmdWaittimer(Engine& e) { waitUntil(e, e.vars.timerBase + uint32_t(evalExpression(e))); }

void cmdDelay(Engine& e) { timedWait(e, evalExpression(e), true); }
void cmdWait(Engine& e) { timedWait(e, evalExpression(e), false); }

// Each entry maps a lower-case command name to its handler; makeCommandGroup below turns this
// table into kVariableCommands.
const CommandDef kVariableCommands_defs[] = {
    {"getversion", cmdGetversion}, {"date", cmdDate},     {"time", cmdTime},         {"split", cmdSplit},
    {"movl", cmdMovl},             {"mov", cmdMov},       {"mov3", cmdMovN<3>},      {"mov4", cmdMovN<4>},
    {"mov5", cmdMovN<5>},          {"mov6", cmdMovN<6>},  {"mov7", cmdMovN<7>},      {"mov8", cmdMovN<8>},
    {"mov9", cmdMovN<9>},          {"mov10", cmdMovN<10>}, {"rnd", cmdRnd},          {"rnd2", cmdRnd2},
    {"sin", cmdSin},               {"cos", cmdCos},       {"tan", cmdTan},           {"getreg", cmdGetreg},
    {"getini", cmdGetini},         {"itoa", cmdItoa},     {"itoa2", cmdItoa2},       {"atoi", cmdAtoi},
    {"add", cmdAdd},               {"sub", cmdSub},       {"inc", cmdInc},           {"dec", cmdDec},
    {"mul", cmdMul},               {"div", cmdDiv},       {"mod", cmdMod},           {"len", cmdLen},
    {"mid", cmdMid},               {"dim", cmdDim},       {"intlimit", cmdIntlimit}, {"stralias", cmdStralias},
    {"numalias", cmdNumalias},     {"delay", cmdDelay},   {"wait", cmdWait},         {"resettimer", cmdResettimer},
    {"waittimer", cmdWaittimer},   {"gettimer", cmdGettimer}, {"getret", cmdGetret},
};

// ---- INI text

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Compares names without regard to the case of single-byte letters; the
// bytes of two-byte characters are compared exactly.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The lead-byte test uses `a` only; the equal lengths checked above keep the b[i + 1] read
    // inside `b`.
    if (isLeadByte((unsigned char)a[i]) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    // Only A-Z are folded, so other bytes must match exactly.
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  }
  return true;
}

std::string_view trimBlanks(std::string_view s) {
  // Carriage return counts as a blank, which strips the '\r' left at each line end of a CRLF file
  // split on '\n'.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// Built once at namespace scope from the table above.
const CommandGroup kVariableCommands = makeCommandGroup(kVariableCommands_defs);

void seedRandom(Engine& e, uint32_t seed) { e.vars.randomState = seed; }

// The linear congruential generator of the C library's reference rand().
int32_t nextRandom(Engine& e) {
  // The state is uint32_t, so the multiply-add wraps modulo 2^32 as the reference generator
  // requires.
  e.vars.randomState = e.vars.randomState * 1103515245u + 12345u;
  // Bits 16 to 30 of the new state are returned, giving 0 to 32767.
  return int32_t((e.vars.randomState >> 16) & 0x7FFF);
}

std::string iniLookup(std::string_view text, std::string_view section, std::string_view key) {
  // Keys before the first section header never match, because this starts false.
  bool inSection = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trimBlanks(text.substr(pos, end - pos));
    // Moving past the newline; on the last line this goes one past the size and ends the loop.
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // A header without ']' is skipped and leaves the current section as it was.
      if (close == std::string_view::npos) continue;
      // Every later header sets the flag again, so only the lines under a matching header are
      // searched.
      inSection = sameName(trimBlanks(line.substr(1, close - 1)), section);
      continue;
    }
    size_t equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    // The first matching key in a matching section wins; later duplicates are never reached.
    if (!sameName(trimBlanks(line.substr(0, equals)), key)) continue;
    std::string_view value = trimBlanks(line.substr(equals + 1));
    // Only one pair of matching quotes is removed; a value like "abc' keeps both quote bytes.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    size_t take = 0;
    while (take < value.size()) {
      size_t step = isLeadByte((unsigned char)value[take]) && take + 1 < value.size() ? 2 : 1;
      // A two-byte character that would end past byte 255 is dropped whole, e.g. with 254 bytes
      // taken a lead byte stops the copy at 254.
      if (take + step > size_t(kMaxIniValue)) break;
      take += step;
    }
    return std::string(value.substr(0, take));
  }
  return std::string();
}
