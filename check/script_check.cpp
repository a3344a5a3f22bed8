// The script checker's walk: every statement of the loaded script read with
// the runtime's own readers, arguments by their shape, in a mode that notes
// labels, variables and file names instead of acting on them.
#include "check/script_check.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "archive/archive.h"
#include "check/command_shapes.h"
#include "check/script_lines.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/flow_commands.h"
#include "engine/labels.h"
#include "engine/values.h"
#include "graphics/image.h"
#include "platform/platform.h"

namespace {

using plat::isLeadByte;

// A fault the checker itself finds in an argument (the runtime's readers
// throw ScriptError for theirs).
struct ShapeFault {
  std::string message;  // UTF-8
};

enum StatementFlag : uint8_t {
  kIsFor = 1,         // `for`
  kIsNext = 2,        // `next`
  kStops = 4,         // the script does not run on after it
  kConditional = 8,   // after an `if`/`notif` on its line
  kIsGame = 16,       // `game`
  kDefineOnly = 32,   // a define-block setting
  kIsText = 64,       // a display line
};

struct Statement {
  int32_t offset = 0;  // first byte
  uint8_t flags = 0;   // StatementFlag bits
};

// A literal label named by a statement.
struct LabelRef {
  int32_t label = 0;      // position in the label table
  int32_t statement = 0;  // the statement naming it
};

// A label line that starts a block of the table: its '*' and the first statement after it.
struct LabelMark {
  int32_t starOffset = 0;
  int32_t label = 0;           // position in the label table
  int32_t firstStatement = 0;  // statements from here on belong to its block
};

struct PendingFinding {
  int32_t offset;
  FindingLevel level;
  std::string message;
};

// The state of one check.
struct Walk {
  explicit Walk(Engine& engine) : e(engine) {}
  Engine& e;
  CheckSummary summary;
  std::vector<PendingFinding> findings;
  std::vector<Statement> statements;
  std::vector<LabelRef> refs;           // in statement order
  std::vector<LabelMark> marks;         // in text order
  std::vector<uint8_t> numWritten = std::vector<uint8_t>(kNumVariables, 0);
  std::vector<uint8_t> strWritten = std::vector<uint8_t>(kNumVariables, 0);
  VariableReads reads;
  std::unordered_map<std::string, bool> assets;  // name -> found (loose or archived)
  std::unordered_set<std::string> userCommandNames;
  int32_t conditionalUntil = -1;        // statements before this offset follow an `if` on their line
  char valueKind = '%';                 // kind of the last V/M argument
  std::string command;                  // the command being read ("" on other lines), UTF-8
};

void addFinding(Walk& w, int32_t offset, FindingLevel level, std::string message) {
  w.findings.push_back({offset, level, std::move(message)});
}

const char* text(const Walk& w) { return w.e.script.bytes(); }

bool isNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameByte(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// Past the quoted literal that starts at `pos` ('"' or '`'), or at the end
// of its line when it is not closed. Inside backquotes a two-byte character
// is whole: its second byte may be 0x60.
int32_t quotedEnd(const char* t, int32_t pos) {
  const char quote = t[pos++];
  while (t[pos] != quote && t[pos] != '\n' && t[pos] != '\0') {
    pos += quote == '`' && isLeadByte((unsigned char)t[pos]) && t[pos + 1] != '\n' && t[pos + 1] != '\0' ? 2 : 1;
  }
  return t[pos] == quote ? pos + 1 : pos;
}

// The end of the statement at `pos`: the next ':' or line feed outside a
// quoted string, a comment, or the final NUL.
int32_t statementEnd(const Walk& w, int32_t pos) {
  const char* t = text(w);
  while (t[pos] != '\0' && t[pos] != '\n' && t[pos] != ':' && t[pos] != ';') {
    if (t[pos] == '"' || t[pos] == '`') {
      pos = quotedEnd(t, pos);
      continue;
    }
    pos += isLeadByte((unsigned char)t[pos]) && t[pos + 1] != '\0' ? 2 : 1;
  }
  return pos;
}

int32_t lineEnd(const Walk& w, int32_t pos) {
  const char* t = text(w);
  while (t[pos] != '\0' && t[pos] != '\n') ++pos;
  return pos;
}

std::string utf8(std::string_view cp932) { return plat::cp932ToUtf8(cp932); }

// ---- arguments

// Whether the value read from `start` to scriptPos was one quoted literal
// and nothing else (a name known before the game runs). The literal is read
// again by the value reader, so a backquote inside a two-byte character is
// never taken for its end.
bool pureLiteral(Walk& w, int32_t start) {
  const char* t = text(w);
  if (t[start] != '"' && t[start] != '`') return false;
  const int32_t end = w.e.loop.scriptPos;
  w.e.loop.scriptPos = start;
  std::string scratch;
  readStringPart(w.e, scratch);  // read once already: it cannot fail now
  int32_t afterOne = w.e.loop.scriptPos;
  w.e.loop.scriptPos = end;
  while (afterOne < end && (t[afterOne] == ' ' || t[afterOne] == '\t')) ++afterOne;
  return afterOne == end;
}

// Reads a string argument into `value`; true when it was one literal. A
// name built at run time is counted, not checked.
bool readLiteralArgument(Walk& w, std::string& value) {
  const int32_t start = w.e.loop.scriptPos;
  readString(w.e, value);
  if (pureLiteral(w, start)) return true;
  ++w.summary.runtimeNames;
  return false;
}

void noteLabel(Walk& w, const std::string& name) {
  int32_t label = findLabel(w.e, name);
  if (label < 0) {
    addFinding(w, w.statements.back().offset, FindingLevel::Error, "label *" + utf8(name) + " does not exist");
    return;
  }
  w.refs.push_back({label, int32_t(w.statements.size()) - 1});
}

void readLabelArgument(Walk& w) {
  int32_t start = w.e.loop.scriptPos;
  char c = skipSpaces(w.e);
  start = w.e.loop.scriptPos;
  std::string name;
  readLabel(w.e, name);
  if (c == '*' || pureLiteral(w, start)) noteLabel(w, name);
  else ++w.summary.runtimeNames;
}

bool lookUpAsset(Walk& w, const std::string& name) {
  auto it = w.assets.find(name);
  if (it != w.assets.end()) return it->second;
  std::string host, error;
  bool found = plat::resolveGameFile(name, plat::FileAccess::Read, host, error);
  if (!found && w.e.archives.archivesEnabled) {
    ArchiveEntry entry;
    found = findArchiveEntry(w.e.archives, name, entry, host, error);
  }
  w.assets.emplace(name, found);
  return found;
}

// A picture may also be found under "jpg" for "bmp" (`jpegmode`).
bool pictureExists(Walk& w, const std::string& name) {
  if (lookUpAsset(w, name)) return true;
  size_t n = name.size();
  if (n < 4 || name[n - 4] != '.') return false;
  std::string ext = name.substr(n - 3);
  for (char& ch : ext) ch = char(std::tolower((unsigned char)ch));
  return ext == "bmp" && lookUpAsset(w, name.substr(0, n - 3) + "jpg");
}

const char* kindWord(char kind) { return kind == 'i' ? "picture" : kind == 'a' ? "sound" : "movie"; }

void checkAsset(Walk& w, char kind, const std::string& value) {
  std::string name = value;
  if (kind == 'i') {
    ImageTag tag;
    if (parseImageTag(value, tag) != ImageTagError::None) {
      throw ShapeFault{"the picture tag \"" + utf8(value) + "\" is malformed"};
    }
    if (tag.isLayer || tag.isText) return;
    name = tag.name;
  }
  if (kind == 'a' && !name.empty() && name[0] == '*') return;  // a CD track
  if (name.empty()) return;
  bool found = kind == 'i' ? pictureExists(w, name) : lookUpAsset(w, name);
  if (!found) {
    addFinding(w, w.statements.back().offset, FindingLevel::Warning,
               std::string(kindWord(kind)) + " \"" + utf8(name) +
                   "\" is neither a file of the game nor in its archives");
  }
}

void readAssetArgument(Walk& w, char kind) {
  skipSpaces(w.e);
  std::string value;
  if (readLiteralArgument(w, value)) checkAsset(w, kind, value);
}

// A bare word (l, c, r, a …) or a string holding one.
void readWordArgument(Walk& w) {
  if (isStringStart(skipSpaces(w.e))) {
    std::string value;
    readString(w.e, value);
    return;
  }
  int32_t& pos = w.e.loop.scriptPos;
  if (!isNameByte((unsigned char)text(w)[pos])) throw ShapeFault{"a position word is needed here"};
  while (isNameByte((unsigned char)text(w)[pos])) ++pos;
  skipSpaces(w.e);
}

bool takeWord(Walk& w, std::string_view word) {
  const char* p = text(w) + w.e.loop.scriptPos;
  for (size_t i = 0; i < word.size(); ++i) {
    if (std::tolower((unsigned char)p[i]) != word[i]) return false;
  }
  if (isNameByte((unsigned char)p[word.size()])) return false;
  w.e.loop.scriptPos += int32_t(word.size());
  skipSpaces(w.e);
  return true;
}

void readBackgroundArgument(Walk& w) {
  if (skipSpaces(w.e) == '#') {
    readColorArgument(w.e);
    return;
  }
  if (takeWord(w, "black") || takeWord(w, "white")) return;
  std::string value;
  if (!readLiteralArgument(w, value)) return;
  if (value == "black" || value == "white" || (value.size() == 7 && value[0] == '#')) return;
  checkAsset(w, 'i', value);
}

// The effect argument of the scene commands: a number, or kind, time and picture.
void readEffectArgument(Walk& w) {
  readNumber(w.e);
  if (skipSpaces(w.e) != ',') return;
  expectComma(w.e);
  readNumber(w.e);
  if (skipSpaces(w.e) != ',') return;
  expectComma(w.e);
  readAssetArgument(w, 'i');
}

// A written variable: '%' (and '$' when `strings`, '?' when `arrays`).
void readTarget(Walk& w, bool strings, bool arrays) {
  char c = skipSpaces(w.e);
  bool allowed = c == '%' || (strings && c == '$') || (arrays && c == '?');
  if (!allowed) {
    throw ShapeFault{strings ? "a variable is needed here" : "a numeric variable (%) is needed here"};
  }
  ++w.e.loop.scriptPos;
  w.valueKind = c == '$' ? '$' : '%';
  if (c == '?') {
    int32_t number = 0, indexes[kMaxArrayDimensions];
    readArrayRef(w.e, number, indexes, 1);
    return;
  }
  int32_t var = readVariableNumber(w.e);
  (c == '$' ? w.strWritten : w.numWritten)[size_t(var)] = 1;
}

void readArgument(Walk& w, char kind) {
  Engine& e = w.e;
  std::string value;
  switch (kind) {
    case 'n': evalExpression(e); return;
    case 'r': readNumber(e); return;
    case 's': readString(e, value); return;
    case 'c': readColorArgument(e); return;
    case 'N': readTarget(w, false, false); return;
    case 'S':
      if (skipSpaces(e) != '$') throw ShapeFault{"a string variable ($) is needed here"};
      readTarget(w, true, false);
      return;
    case 'V': readTarget(w, true, false); return;
    case 'M': readTarget(w, true, true); return;
    case 'v':
      if (w.valueKind == '$') readString(e, value);
      else evalExpression(e);
      return;
    case 'l': readLabelArgument(w); return;
    case 'i': case 'a': case 'm': readAssetArgument(w, kind); return;
    case 'b': readBackgroundArgument(w); return;
    case 'w': readWordArgument(w); return;
    case 'e': readEffectArgument(w); return;
    default: return;
  }
}

// Steps over blanks, and line ends too in a list that may span lines.
void skipGap(Walk& w, bool lines) {
  const char* t = text(w);
  int32_t& p = w.e.loop.scriptPos;
  while (t[p] == ' ' || t[p] == '\t' || (lines && (t[p] == '\n' || t[p] == '\r'))) ++p;
}

// Whether a comma comes next (over the gap); if not, the position stays.
bool commaFollows(Walk& w, bool lines) {
  int32_t before = w.e.loop.scriptPos;
  skipGap(w, lines);
  if (text(w)[w.e.loop.scriptPos] == ',') return true;
  w.e.loop.scriptPos = before;
  return false;
}

// Reads the arguments of a shaped command (command_shapes.cpp has the letters).
void readShape(Walk& w, std::string_view shape) {
  const bool lines = !shape.empty() && shape[0] == '~';
  if (lines) shape.remove_prefix(1);
  size_t i = 0, repeatAt = std::string_view::npos;
  bool optional = false, first = true;
  for (;;) {
    if (i == shape.size()) {
      if (repeatAt == std::string_view::npos || !commaFollows(w, lines)) return;
      i = repeatAt;
    }
    char k = shape[i++];
    if (k == '[') { optional = true; continue; }
    if (k == '*') {
      repeatAt = i;
      if (!commaFollows(w, lines)) return;
      continue;
    }
    skipGap(w, lines);
    if (!first) {
      if (optional && !commaFollows(w, lines)) return;
      expectComma(w.e);
      skipGap(w, lines);
    }
    readArgument(w, k);
    first = false;
  }
}

// for %v = a to b [step c], read without running.
void readFor(Walk& w) {
  static const ShapeFault kForm{"for needs the form: for %var = start to end [step n]"};
  readTarget(w, false, false);
  if (skipSpaces(w.e) != '=') throw kForm;
  ++w.e.loop.scriptPos;
  evalExpression(w.e);
  std::string word;
  readToken(w.e, word);
  if (word != "to") throw kForm;
  evalExpression(w.e);
  char c = skipSpaces(w.e);
  if (c != 's' && c != 'S') return;
  readToken(w.e, word);
  if (word != "step") throw kForm;
  evalExpression(w.e);
}

// The conditions of if/notif; the command after them is the next statement.
void readConditions(Walk& w) {
  for (;;) {
    readCondition(w.e);
    if (skipSpaces(w.e) != '&') break;
    w.e.loop.scriptPos += text(w)[w.e.loop.scriptPos + 1] == '&' ? 2 : 1;
  }
  w.conditionalUntil = lineEnd(w, w.e.loop.scriptPos);
}

// A command read only to the end of its statement: every variable it names
// counts as written (it may be), and every *label after a comma as named.
void tokeniseRest(Walk& w) {
  const char* t = text(w);
  int32_t end = statementEnd(w, w.e.loop.scriptPos);
  bool afterComma = true;
  for (int32_t p = w.e.loop.scriptPos; p < end;) {
    unsigned char c = (unsigned char)t[p];
    if (c == '"' || c == '`') {
      p = std::min(quotedEnd(t, p), end);
      afterComma = false;
      continue;
    }
    if ((c == '%' || c == '$') && p + 1 < end) {
      int32_t q = p + 1;
      std::string name;
      while (q < end && isNameByte((unsigned char)t[q])) name += char(std::tolower((unsigned char)t[q++]));
      int32_t var = -1;
      if (!name.empty() && name[0] >= '0' && name[0] <= '9') {
        var = name.size() <= 4 ? std::atoi(name.c_str()) : -1;
      } else if (auto it = w.e.vars.numAliasIndex.find(name); it != w.e.vars.numAliasIndex.end()) {
        var = w.e.vars.numAliases[size_t(it->second)].second;
      }
      if (var >= 0 && var < kNumVariables) (c == '$' ? w.strWritten : w.numWritten)[size_t(var)] = 1;
      p = q;
      afterComma = false;
      continue;
    }
    if (c == '*' && afterComma && p + 1 < end && isNameStart((unsigned char)t[p + 1])) {
      w.e.loop.scriptPos = p;
      std::string name;
      readLabel(w.e, name);
      noteLabel(w, name);
      p = w.e.loop.scriptPos;
      afterComma = false;
      continue;
    }
    if (c == ',') afterComma = true;
    else if (c != ' ' && c != '\t') afterComma = false;
    p += isLeadByte(c) && p + 1 < end ? 2 : 1;
  }
  w.e.loop.scriptPos = end;
}

bool isVoiceShorthand(std::string_view name) {
  if (name.size() > 1 && name[0] == 'v') return true;
  return name.size() > 2 && (name.substr(0, 2) == "dv" || name.substr(0, 2) == "mv");
}

// Reads one command statement whose name starts at scriptPos.
void readCommand(Walk& w) {
  Engine& e = w.e;
  std::string name;
  readToken(e, name);
  w.command = name;  // names are ASCII
  Statement& s = w.statements.back();
  if (s.offset < w.conditionalUntil) s.flags |= kConditional;
  bool builtinOnly = !name.empty() && name[0] == '_';
  if (builtinOnly) name.erase(0, 1);
  if (!builtinOnly && w.userCommandNames.count(name)) {
    ++w.summary.userCommands;
    tokeniseRest(w);
    return;
  }
  if (!isCommandName(name)) {
    if (isVoiceShorthand(name)) {
      tokeniseRest(w);
      return;
    }
    addFinding(w, s.offset, FindingLevel::Error, "unknown command \"" + utf8(name) + "\"");
    e.loop.scriptPos = statementEnd(w, e.loop.scriptPos);
    return;
  }
  const CommandTraits& traits = commandTraits(name);
  if (traits.stopsFlow) s.flags |= kStops;
  if (traits.defineOnly) s.flags |= kDefineOnly;
  if (name == "game") s.flags |= kIsGame;
  if (traits.declares) {
    e.loop.scriptPos = statementEnd(w, e.loop.scriptPos);  // run before the walk
    return;
  }
  if (name == "if" || name == "notif") return readConditions(w);
  if (name == "for") {
    s.flags |= kIsFor;
    ++w.summary.shapedCommands;
    return readFor(w);
  }
  if (name == "next") {
    s.flags |= kIsNext;
    return;
  }
  if (traits.shape != nullptr) {
    ++w.summary.shapedCommands;
    return readShape(w, traits.shape);
  }
  ++w.summary.tokenisedCommands;
  tokeniseRest(w);
}

// A fault inside a command's arguments names the command first.
std::string withCommand(const Walk& w, const std::string& message) {
  return w.command.empty() ? message : w.command + ": " + message;
}

// Runs `step` at scriptPos; a fault becomes an error finding and the walk
// goes on at the next line.
template <typename F>
void guarded(Walk& w, F&& step) {
  w.command.clear();
  try {
    step();
    return;
  } catch (const ScriptError& err) {
    addFinding(w, w.e.loop.scriptPos, FindingLevel::Error, withCommand(w, err.message));
  } catch (const ShapeFault& fault) {
    addFinding(w, w.statements.empty() ? w.e.loop.scriptPos : w.statements.back().offset, FindingLevel::Error,
               withCommand(w, fault.message));
  }
  int32_t end = lineEnd(w, w.e.loop.scriptPos);
  w.e.loop.scriptPos = text(w)[end] == '\n' ? end + 1 : end;
  w.e.vars.readerDepth = 0;
}

// A '*' where a statement starts: a label line when the table has a label
// that begins right after it.
void readLabelLine(Walk& w, int32_t star) {
  std::string name;
  readLabel(w.e, name);
  int32_t after = w.e.loop.scriptPos;
  const char* t = text(w);
  while (t[after] == ' ' || t[after] == '\t') ++after;
  if (t[after] == '\n') ++after;
  int32_t label = findLabel(w.e, name);
  if (label >= 0 && w.e.labels.labels[size_t(label)].offset == after) {
    w.marks.push_back({star, label, int32_t(w.statements.size())});
  }
}

// Walks every statement in text order. Returns at the end of the script or
// at a NUL byte inside it (where the runtime stops reading).
void walkStatements(Walk& w) {
  Engine& e = w.e;
  int32_t& pos = e.loop.scriptPos;
  pos = 0;
  const int32_t length = e.script.length();
  while (pos < length) {
    const unsigned char c = (unsigned char)text(w)[pos];
    const int32_t start = pos;
    switch (c) {
      case '\0':
        addFinding(w, pos, FindingLevel::Error, "a NUL byte: the runtime reads no further than here");
        return;
      case '\t': case '\n': case ' ': case ':': case '~':
        ++pos;
        continue;
      case ';':
        pos = lineEnd(w, pos);
        continue;
      case '*':
        guarded(w, [&] { readLabelLine(w, start); });
        break;
      default:
        ++w.summary.statements;
        w.statements.push_back({start, 0});
        e.loop.commandStart = start;
        if (isNameStart(c)) {
          guarded(w, [&] { readCommand(w); });
        } else {
          w.statements.back().flags |= kIsText;
          pos = lineEnd(w, pos);
        }
    }
    if (pos <= start) pos = start + 1;
  }
}

// ---- before the walk: labels and declarations

void buildLabels(Walk& w) {
  std::vector<int32_t> duplicates;
  try {
    buildLabelTable(w.e, &duplicates);
  } catch (const ScriptError& err) {
    addFinding(w, w.e.loop.scriptPos, FindingLevel::Error, err.message);
  }
  w.summary.labels = int32_t(w.e.labels.labels.size());
  for (int32_t offset : duplicates) {
    w.e.loop.scriptPos = offset;
    std::string name;
    readLabel(w.e, name);
    addFinding(w, offset, FindingLevel::Error,
               "label *" + utf8(name) + " is defined twice: the runtime refuses to start (the first one is kept here)");
  }
  w.e.loop.scriptPos = 0;
}

// Runs the declaration commands (aliases, arrays, user commands, archive
// settings) wherever they stand, so the walk reads names as the game would.
void runDeclarations(Walk& w) {
  Engine& e = w.e;
  const CommandTable& table = *e.commands;
  int32_t& pos = e.loop.scriptPos;
  const int32_t length = e.script.length();
  for (pos = 0; pos < length;) {
    const char* t = text(w);
    unsigned char c = (unsigned char)t[pos];
    if (c == '\0') return;
    int32_t start = pos;
    if (c == ' ' || c == '\t' || c == ':' || c == '\n' || c == '~') {
      ++pos;
      continue;
    }
    if (!isNameStart(c)) {
      pos = lineEnd(w, pos) + 1;
      continue;
    }
    // Only the declarations are reported here; the walk reports the rest.
    std::string name;
    try {
      readToken(e, name);
    } catch (const ScriptError&) {
      name.clear();
    }
    if (!commandTraits(name).declares) {
      pos = name.empty() ? lineEnd(w, std::max(pos, start)) : statementEnd(w, pos);
    } else {
      guarded(w, [&] {
        e.loop.commandStart = start;
        findCommand(table, name)(e);
        if (name == "defsub") w.userCommandNames.insert(e.loop.userSubroutines.back());
      });
    }
    if (pos <= start) pos = start + 1;
  }
}

// ---- after the walk: blocks, flow, the define block, variables

struct Block {
  int32_t first = 0, last = 0;  // statements [first, last)
};

Block blockAt(const Walk& w, size_t k) {  // k = 0: before the first label; k = i + 1: after marks[i]
  int32_t first = k == 0 ? 0 : w.marks[k - 1].firstStatement;
  int32_t last = k < w.marks.size() ? w.marks[k].firstStatement : int32_t(w.statements.size());
  return {first, last};
}

bool unconditional(const Statement& s, uint8_t flag) { return (s.flags & flag) && !(s.flags & kConditional); }

bool fallsThrough(const Walk& w, Block b) {
  return b.first == b.last || !unconditional(w.statements[size_t(b.last - 1)], kStops);
}

void checkLoops(Walk& w, Block b) {
  std::vector<int32_t> open;
  for (int32_t i = b.first; i < b.last; ++i) {
    const Statement& s = w.statements[size_t(i)];
    if (s.flags & kIsFor) open.push_back(s.offset);
    if (!(s.flags & kIsNext)) continue;
    if (open.empty()) addFinding(w, s.offset, FindingLevel::Error, "next without a for in this label's block");
    else open.pop_back();
  }
  for (int32_t offset : open) addFinding(w, offset, FindingLevel::Error, "for without a next in this label's block");
}

std::string labelName(const Walk& w, int32_t label) {
  return utf8(w.e.labels.nameOf(w.e.labels.labels[size_t(label)]));
}

void checkReach(Walk& w) {
  std::vector<uint8_t> named(w.e.labels.labels.size(), 0);
  for (const LabelRef& r : w.refs) named[size_t(r.label)] = 1;
  // Where the program starts, and where `csel` goes to draw its choices.
  for (const std::string& entry : {std::string("define"), std::string("start"), std::string("customsel")}) {
    if (int32_t l = findLabel(w.e, entry); l >= 0) named[size_t(l)] = 1;
  }
  for (const std::string& sub : w.userCommandNames) {
    if (int32_t l = findLabel(w.e, sub); l >= 0) named[size_t(l)] = 1;
  }
  for (size_t k = 0; k < w.marks.size(); ++k) {
    const LabelMark& m = w.marks[k];
    if (named[size_t(m.label)] || fallsThrough(w, blockAt(w, k))) continue;
    addFinding(w, m.starOffset, FindingLevel::Warning,
               "label *" + labelName(w, m.label) + " is never jumped to and no line runs into it");
  }
}

// The statements the define block runs: from *define up to `game`, with the
// blocks it jumps to or runs into.
std::vector<uint8_t> defineStatements(const Walk& w) {
  std::vector<uint8_t> inDefine(w.statements.size(), 0);
  std::vector<int32_t> blockOfLabel(w.e.labels.labels.size(), -1);
  for (size_t k = 0; k < w.marks.size(); ++k) blockOfLabel[size_t(w.marks[k].label)] = int32_t(k + 1);
  int32_t define = findLabel(w.e, "define");
  if (define < 0 || blockOfLabel[size_t(define)] < 0) return inDefine;
  std::vector<uint8_t> seen(w.marks.size() + 1, 0);
  std::vector<int32_t> todo{blockOfLabel[size_t(define)]};
  auto refsOf = [&](int32_t statement) {
    return std::equal_range(w.refs.begin(), w.refs.end(), LabelRef{0, statement},
                            [](const LabelRef& a, const LabelRef& b) { return a.statement < b.statement; });
  };
  while (!todo.empty()) {
    int32_t k = todo.back();
    todo.pop_back();
    if (k < 0 || seen[size_t(k)]) continue;
    seen[size_t(k)] = 1;
    Block b = blockAt(w, size_t(k));
    bool runsOn = true;
    for (int32_t i = b.first; i < b.last && runsOn; ++i) {
      const Statement& s = w.statements[size_t(i)];
      inDefine[size_t(i)] = 1;
      auto [from, to] = refsOf(i);
      for (auto r = from; r != to; ++r) todo.push_back(blockOfLabel[size_t(r->label)]);
      runsOn = !unconditional(s, kIsGame) && !unconditional(s, kStops);
    }
    if (runsOn && size_t(k) < w.marks.size()) todo.push_back(k + 1);
  }
  return inDefine;
}

void checkDefineBlock(Walk& w) {
  std::vector<uint8_t> inDefine = defineStatements(w);
  for (size_t i = 0; i < w.statements.size(); ++i) {
    const Statement& s = w.statements[i];
    if (inDefine[i] && (s.flags & kIsText)) {
      addFinding(w, s.offset, FindingLevel::Error, "display text in the define block");
    }
    if (inDefine[i] || !(s.flags & kDefineOnly)) continue;
    w.e.loop.scriptPos = s.offset;
    std::string name;
    readToken(w.e, name);
    addFinding(w, s.offset, FindingLevel::Error,
               "\"" + name + "\" belongs in the define block, but this line runs after `game`");
  }
}

// "%200" or "%200 (visits)" when an alias names it.
std::string variableName(const Walk& w, char sigil, int32_t number) {
  std::string shown = sigil + std::to_string(number);
  if (sigil != '%') return shown;
  for (const auto& [alias, value] : w.e.vars.numAliases) {
    if (value == number) return shown + " (" + utf8(alias) + ")";
  }
  return shown;
}

void checkVariables(Walk& w) {
  // By number, %n before $n: the order of findings at one statement.
  std::vector<int32_t> noted = w.reads.noted;
  auto order = [](int32_t x) { return (x % kNumVariables) * 2 + (x >= kNumVariables ? 1 : 0); };
  std::sort(noted.begin(), noted.end(), [&](int32_t a, int32_t b) { return order(a) < order(b); });
  for (int32_t x : noted) {
    bool isString = x >= kNumVariables;
    size_t v = size_t(x % kNumVariables);
    if ((isString ? w.strWritten : w.numWritten)[v]) continue;
    addFinding(w, (isString ? w.reads.strings : w.reads.numbers)[v], FindingLevel::Warning,
               "variable " + variableName(w, isString ? '$' : '%', int32_t(v)) + " is read but never written");
  }
}

void checkBlocks(Walk& w) {
  for (size_t k = 0; k <= w.marks.size(); ++k) checkLoops(w, blockAt(w, k));
  checkReach(w);
  checkDefineBlock(w);
  checkVariables(w);
}

// ---- results

CheckResult finish(Walk& w) {
  CheckResult r;
  ScriptLines lines(w.e.script);
  r.scriptSource = lines.source();
  std::stable_sort(w.findings.begin(), w.findings.end(),
                   [](const PendingFinding& a, const PendingFinding& b) { return a.offset < b.offset; });
  for (PendingFinding& p : w.findings) {
    ScriptPlace place = lines.placeOf(p.offset);
    r.findings.push_back({place.file, place.line, p.level, std::move(p.message), p.offset});
    (p.level == FindingLevel::Error ? w.summary.errors : w.summary.warnings) += 1;
  }
  r.summary = w.summary;
  return r;
}

}  // namespace

CheckResult checkScript(Engine& e) {
  Walk w(e);
  clearDeclarations(e);
  e.loop.userSubroutines.clear();
  e.loop.userSubroutineSet.clear();
  loadScript(e);
  buildLabels(w);
  runDeclarations(w);
  if (e.archives.archivesEnabled) {
    std::string error;
    if (!buildArchiveIndex(e.archives, error)) addFinding(w, 0, FindingLevel::Warning, "archives: " + error);
  }
  e.vars.reads = &w.reads;
  walkStatements(w);
  e.vars.reads = nullptr;
  checkBlocks(w);
  return finish(w);
}
