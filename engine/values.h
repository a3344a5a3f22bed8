// Script values: numeric and string variables, aliases, arrays, numeric
// limits, and the readers that take values from the script text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr int32_t kNumVariables = 4096;     // %0-%4095 and $0-$4095
constexpr int32_t kMaxAliases = 10000;      // of each kind
constexpr int32_t kMaxArrays = 4096;
constexpr int32_t kMaxArrayDimensions = 20;
constexpr int32_t kMaxStringValue = 2047;   // bytes a reader handles
constexpr int32_t kMaxStringLiteral = 2046; // bytes of one quoted literal
constexpr int32_t kMaxNumberDigits = 18;    // a 19th digit is an error

struct NumericLimit {
  int32_t min = -1;
  int32_t max = -1;  // -1: no limit
};

struct ArrayRecord {
  int32_t number = 0;                          // the n of ?n
  int32_t dimensions = 0;                      // 1-20
  int32_t maxIndex[kMaxArrayDimensions] = {};  // declared maximum of each dimension
  std::vector<int32_t> data;                   // row-major, last index fastest
};

// Where the readers note the variables they read, for the script checker:
// the statement offset of each variable's first read (-1: never read). A
// variable named through another (%%1, $?0[1]) is not noted: its number is
// not known before the game runs.
struct VariableReads {
  std::vector<int32_t> numbers = std::vector<int32_t>(kNumVariables, -1);
  std::vector<int32_t> strings = std::vector<int32_t>(kNumVariables, -1);
  std::vector<int32_t> noted;  // every variable read, once: n for %n, kNumVariables + n for $n
};

struct Variables {
  int32_t numVars[kNumVariables] = {};
  std::string strVars[kNumVariables];
  NumericLimit limits[kNumVariables];
  std::vector<int32_t> limitedVars;            // variables whose max is not -1
  std::vector<std::pair<std::string, int32_t>> numAliases;       // definition order
  std::vector<std::pair<std::string, std::string>> strAliases;
  std::unordered_map<std::string, int32_t> numAliasIndex;        // name -> position
  std::unordered_map<std::string, int32_t> strAliasIndex;
  std::vector<ArrayRecord> arrays;             // declaration order
  int32_t readerDepth = 0;                     // nesting of the readers (bounds recursion)
  bool keepBackquotes = false;                 // readDisplayString: backquoted parts keep their quotes
  int32_t globalBorder = 200;                  // the first global variable (the script's header)
  uint32_t randomState = 1;                    // the `rnd` generator
  uint32_t timerBase = 0;                      // clock value of the last `resettimer`
  int32_t returnNumber = 0;                    // what `getret` reads: set by plug-ins and `lrclick`
  std::string returnText;
  VariableReads* reads = nullptr;              // set while the checker walks a script; null when playing
};

struct Engine;

// Steps over spaces and tabs; returns the byte there.
char skipSpaces(Engine& e);
// Requires a comma (else the syntax report), steps over it and the blanks after.
char expectComma(Engine& e);
// Reads a command or label name: lower-cased, at most 254 bytes, into `out`.
// Skips blanks before and after; returns the byte that follows.
char readToken(Engine& e, std::string& out);
// The same without a copy when the name is already lower case: the view
// points into the script, or into `buffer` (kMaxTokenLength + 1 bytes).
std::string_view scanToken(Engine& e, char* buffer);
// Reads a number: literal, %var, ?array element or numeric alias (no operators).
int32_t readNumber(Engine& e);
// Reads a variable number after '%' or '$' and checks it is 0-4095.
int32_t readVariableNumber(Engine& e);
// Reads a string value with '+' concatenation into `out`.
void readString(Engine& e, std::string& out);
// readString for text that will be drawn (choices, menu items): a part in
// backquotes keeps them, so the drawing lays it out as single-byte text.
void readDisplayString(Engine& e, std::string& out);
// Whether `c` begins a string value: a quoted literal or a string variable.
bool isStringStart(char c);
// One operand of readString, without concatenation.
void readStringPart(Engine& e, std::string& out);
// After a '?': the array number and its bracketed indexes. mode 0 no check,
// 1 check against the declaration, 2 the same with one dimension fewer.
int32_t readArrayRef(Engine& e, int32_t& arrayNumber, int32_t indexes[kMaxArrayDimensions], int32_t mode);
int32_t arrayGet(Engine& e, int32_t number, const int32_t* indexes, int32_t count);
void arraySet(Engine& e, int32_t number, const int32_t* indexes, int32_t count, int32_t value);
void arrayDeclare(Engine& e, int32_t number, const int32_t* maxima, int32_t count);
// `text` points at the six hex digits after '#'.
int32_t readColor(Engine& e, const char* text);
// A colour argument: a bare #rrggbb literal or a string value holding one.
int32_t readColorArgument(Engine& e);
// Evaluates an integer expression (+ - * / mod, parentheses).
int32_t evalExpression(Engine& e);
// Clamps every variable that has a numeric limit.
void applyNumericLimits(Engine& e);
// Checked access to a numeric or string variable by number.
int32_t& numVar(Engine& e, int32_t number);
std::string& strVar(Engine& e, int32_t number);
// The declared array of that number, or nullptr.
ArrayRecord* findArray(Engine& e, int32_t number);
// `intlimit`: stores the limit pair of a variable (max -1 removes the limit).
void setNumericLimit(Engine& e, int32_t number, int32_t min, int32_t max);
// Clears local variables (below the global border).
void clearLocalVariables(Engine& e);
// Aliases and arrays start over with each start-up cycle.
void clearDeclarations(Engine& e);
