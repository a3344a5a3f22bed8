// Integer expressions (+ - * / mod and parentheses) and the condition
// commands `if`, `notif` and `cmp`.
#include <climits>
#include <cstring>

#include "engine/engine.h"
#include "engine/flow_commands.h"
#include "engine/labels.h"
#include "engine/values.h"

namespace {

constexpr int32_t kMaxExpressionDepth = 64;  // parentheses inside one expression
// Each parenthesis level holds at most three operands and three operators
// (its '(' and one pending operator of each precedence).
constexpr int32_t kExpressionStack = 3 * (kMaxExpressionDepth + 2);

enum ExprOp : uint8_t { OpParen, OpAdd, OpSub, OpMul, OpDiv, OpMod };

int32_t precedence(uint8_t op) { return op >= OpMul ? 2 : 1; }

// One evaluation in progress. The expression is checked and evaluated in a
// single left-to-right pass; structural faults and divisions by zero are only
// remembered, so that they are reported after the whole expression was read,
// in the order: reader faults, unbalanced parentheses, malformed expression,
// division by zero.
struct ExprState {
  int32_t values[kExpressionStack];
  uint8_t ops[kExpressionStack];
  int32_t valueCount = 0;
  int32_t opCount = 0;
  bool malformed = false;
  int32_t zeroDivisor = 0;  // 0 none, OpDiv or OpMod: the first division by zero
};

int32_t applyOperator(ExprState& s, uint8_t op, int32_t left, int32_t right) {
  switch (op) {
    case OpAdd: return int32_t(uint32_t(left) + uint32_t(right));
    case OpSub: return int32_t(uint32_t(left) - uint32_t(right));
    case OpMul: return int32_t(uint32_t(left) * uint32_t(right));
    default: break;
  }
  if (right == 0) {
    if (s.zeroDivisor == 0) s.zeroDivisor = op;
    return 0;
  }
  // INT_MIN / -1 does not fit; the wrapped results are INT_MIN and 0.
  if (right == -1) return op == OpDiv ? int32_t(0u - uint32_t(left)) : 0;
  return op == OpDiv ? left / right : left % right;
}

// Applies the operator on top of the stack to the two newest operands.
void reduce(ExprState& s) {
  uint8_t op = s.ops[--s.opCount];
  if (s.valueCount < 2) {
    s.malformed = true;
    return;
  }
  int32_t right = s.values[--s.valueCount];
  int32_t& left = s.values[s.valueCount - 1];
  left = applyOperator(s, op, left, right);
}

void pushOperator(ExprState& s, uint8_t op) {
  if (s.malformed) return;
  while (!s.malformed && s.opCount > 0 && s.ops[s.opCount - 1] != OpParen &&
         precedence(s.ops[s.opCount - 1]) >= precedence(op)) {
    reduce(s);
  }
  s.ops[s.opCount++] = op;
}

void pushValue(ExprState& s, int32_t value) {
  if (!s.malformed) s.values[s.valueCount++] = value;
}

void closeParen(ExprState& s, bool expectOperand) {
  if (s.malformed) return;
  if (expectOperand) {
    s.malformed = true;
    return;
  }
  while (!s.malformed && s.opCount > 0 && s.ops[s.opCount - 1] != OpParen) reduce(s);
  if (s.malformed || s.opCount == 0) {
    s.malformed = true;
    return;
  }
  --s.opCount;
}

[[noreturn]] void reportBadExpression(Engine& e) { reportError(e, "エラー", "式が間違っています"); }

// "mod" followed by a space, tab or line feed.
bool atModOperator(const char* p) {
  return (p[0] | 0x20) == 'm' && (p[1] | 0x20) == 'o' && (p[2] | 0x20) == 'd' &&
         (p[3] == ' ' || p[3] == '\t' || p[3] == '\n');
}

enum CompareOp { CmpEq, CmpNe, CmpLt, CmpLe, CmpGt, CmpGe };

[[noreturn]] void reportBadCondition(Engine& e) { reportError(e, "エラー", "if条件式が間違っています。"); }

CompareOp readCompareOperator(Engine& e) {
  const char* text = e.script.bytes();
  int32_t& pos = e.loop.scriptPos;
  char c = skipSpaces(e);
  char next = text[pos + 1];
  switch (c) {
    case '=': pos += next == '=' ? 2 : 1; return CmpEq;
    case '!':
      if (next != '=') reportBadCondition(e);
      pos += 2;
      return CmpNe;
    case '<':
      if (next == '>') { pos += 2; return CmpNe; }
      if (next == '=') { pos += 2; return CmpLe; }
      pos += 1;
      return CmpLt;
    case '>':
      if (next == '=') { pos += 2; return CmpGe; }
      pos += 1;
      return CmpGt;
    default: reportBadCondition(e);
  }
}

bool compareResult(CompareOp op, int32_t order) {
  switch (op) {
    case CmpEq: return order == 0;
    case CmpNe: return order != 0;
    case CmpLt: return order < 0;
    case CmpLe: return order <= 0;
    case CmpGt: return order > 0;
    case CmpGe: return order >= 0;
  }
  return false;
}

// The C-string order: unsigned bytes, a shorter prefix is smaller.
int32_t compareBytes(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int r = std::memcmp(a.data(), b.data(), n);
  if (r != 0) return r < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool readLogCondition(Engine& e) {
  int32_t start = e.loop.scriptPos;
  std::string word;
  readToken(e, word);
  if (word == "fchk") {
    if (e.loop.runMode == RunMode::Define) reportError(e, "エラー", "fchk条件式は、定義ブロックでは使えません。");
    std::string name;
    readString(e, name);
    return fileLogHas(e, name);
  }
  if (word == "lchk") {
    if (e.loop.runMode == RunMode::Define) reportError(e, "エラー", "lchk条件式は、定義ブロックでは使えません。");
    std::string label;
    readLabel(e, label);
    return labelLogHas(e, label);
  }
  e.loop.scriptPos = start;
  reportBadCondition(e);
}

}  // namespace

bool readCondition(Engine& e) {
  char c = skipSpaces(e);
  if (c == 'f' || c == 'F' || c == 'l' || c == 'L') return readLogCondition(e);
  if (isStringStart(c)) {
    std::string left, right;
    readString(e, left);
    CompareOp op = readCompareOperator(e);
    readString(e, right);
    return compareResult(op, compareBytes(left, right));
  }
  int32_t left = evalExpression(e);
  CompareOp op = readCompareOperator(e);
  int32_t right = evalExpression(e);
  return compareResult(op, left < right ? -1 : left > right ? 1 : 0);
}

namespace {

// `if` (negate false) runs the rest of the line when every condition holds;
// `notif` (negate true) when none does. The first deciding condition ends it.
void runConditional(Engine& e, bool negate) {
  for (;;) {
    bool holds = readCondition(e);
    bool decided = holds == negate;  // if: a false condition; notif: a true one
    bool more = skipSpaces(e) == '&';
    if (more) e.loop.scriptPos += e.script.bytes()[e.loop.scriptPos + 1] == '&' ? 2 : 1;
    if (decided) {
      skipPastLineEnd(e);
      return;
    }
    if (!more) return;
  }
}

bool startsOperand(const char* p) {
  char c = *p;
  return c != '\0' && c != '(' && c != ')' && c != '+' && c != '-' && c != '*' && c != '/' && !atModOperator(p);
}

bool continuesExpression(const char* p) {
  char c = *p;
  return c == '(' || c == ')' || c == '+' || c == '-' || c == '*' || c == '/' || atModOperator(p);
}

// The general evaluation; `first` is an operand already read, or nullptr.
int32_t evaluate(Engine& e, const int32_t* first) {
  ExprState s;
  const char* text = e.script.bytes();
  int32_t& pos = e.loop.scriptPos;
  bool expectOperand = first == nullptr;
  if (first != nullptr) pushValue(s, *first);
  int32_t depth = 0;
  for (;;) {
    while (text[pos] == ' ' || text[pos] == '\t') ++pos;
    char c = text[pos];
    if (c == '\0') break;
    if (c == '(') {
      if (depth >= kMaxExpressionDepth) reportError(e, "エラー", "式のカッコが深すぎます");
      ++depth;
      ++pos;
      if (!expectOperand) s.malformed = true;
      if (!s.malformed) s.ops[s.opCount++] = OpParen;
      expectOperand = true;
      continue;
    }
    if (c == ')') {
      --depth;
      ++pos;
      closeParen(s, expectOperand);
      expectOperand = false;
      continue;
    }
    uint8_t op = c == '+' ? OpAdd : c == '*' ? OpMul : c == '/' ? OpDiv : c == '-' ? OpSub : OpParen;
    int32_t length = 1;
    if (op == OpParen && atModOperator(text + pos)) {
      op = OpMod;
      length = 4;
    }
    if (op != OpParen) {
      if (expectOperand) {
        if (op != OpSub) reportBadExpression(e);
        pushValue(s, 0);  // unary minus
      }
      pos += length;
      pushOperator(s, op);
      expectOperand = true;
      continue;
    }
    if (!expectOperand) break;
    pushValue(s, readNumber(e));
    expectOperand = false;
  }
  if (depth != 0) reportError(e, "エラー", "式のカッコの対応が間違っています");
  if (expectOperand) s.malformed = true;
  while (!s.malformed && s.opCount > 0) reduce(s);
  if (s.malformed || s.valueCount != 1) reportBadExpression(e);
  if (s.zeroDivisor == OpDiv) reportError(e, "０除算エラー", "０で除算しました。");
  if (s.zeroDivisor == OpMod) reportError(e, "０除算エラー", "０で剰余演算しました。");
  return s.values[0];
}

}  // namespace

// Reads one expression at scriptPos and leaves scriptPos on the first byte
// that cannot continue it. A '-' where an operand is expected is entered as
// the operand 0 and a subtraction, so 3*-2 is 3*0-2. Most arguments are a
// single operand, which is returned without setting up the stacks.
int32_t evalExpression(Engine& e) {
  const char* text = e.script.bytes();
  int32_t& pos = e.loop.scriptPos;
  while (text[pos] == ' ' || text[pos] == '\t') ++pos;
  if (!startsOperand(text + pos)) return evaluate(e, nullptr);
  int32_t first = readNumber(e);
  if (!continuesExpression(text + pos)) return first;
  return evaluate(e, &first);
}

void cmdIf(Engine& e) { runConditional(e, false); }
void cmdNotif(Engine& e) { runConditional(e, true); }

// cmp %n, a, b: %n = -1, 0 or 1 by byte order; no numeric limits.
void cmdCmp(Engine& e) {
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", "cmpの第一引数は数字変数です。");
  ++e.loop.scriptPos;
  int32_t number = readVariableNumber(e);
  std::string a, b;
  expectComma(e);
  readString(e, a);
  expectComma(e);
  readString(e, b);
  e.vars.numVars[number] = compareBytes(a, b);
}
