// Labels: the label table, label arguments and jumps, the label and file logs,
// and the `labelexist` command.
#include "engine/labels.h"

#include <cstring>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/values.h"
#include "platform/encoding.h"

namespace {

std::string normaliseLogName(std::string_view name) {
  std::string n(name);
  for (size_t i = 0; i < n.size(); ++i) {
    unsigned char c = (unsigned char)n[i];
    if (plat::isLeadByte(c)) { ++i; continue; }
    if (c >= 'a' && c <= 'z') n[i] = char(c - 'a' + 'A');
    else if (c == '/') n[i] = '\\';
  }
  return n;
}

std::string lowerCase(std::string_view name) {
  std::string n(name);
  for (char& c : n) if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return n;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void nameLogAdd(NameLog& log, std::string_view name) {
  if (int32_t(log.names.size()) >= kMaxLabelLog) return;  // full: stop adding
  std::string n = normaliseLogName(name);
  if (log.set.insert(n).second) log.names.push_back(std::move(n));
}

bool nameLogHas(const NameLog& log, std::string_view name) {
  return log.set.count(normaliseLogName(name)) != 0;
}

void labelLogAdd(Engine& e, std::string_view name) { nameLogAdd(e.labels.log, name); }
bool labelLogHas(const Engine& e, std::string_view name) { return nameLogHas(e.labels.log, name); }
bool fileLogHas(const Engine& e, std::string_view name) { return nameLogHas(e.labels.fileLog, name); }

namespace {

// The slot of `name` in the hash: the one holding it, or the free one where it belongs.
size_t labelSlot(const LabelState& ls, std::string_view name) {
  size_t mask = ls.slots.size() - 1;
  uint32_t h = plat::hashName(name);
  size_t i = h & mask;
  while (ls.slots[i] != 0) {
    const Label& l = ls.labels[size_t(ls.slots[i] - 1)];
    if (l.nameHash == h && ls.nameOf(l) == name) break;
    i = (i + 1) & mask;
  }
  return i;
}

}  // namespace

static_assert((kLabelSlots & (kLabelSlots - 1)) == 0 && kLabelSlots >= 2 * size_t(kMaxLabels),
              "the label hash is a power of two with room for every label at half load");

void clearLabelTable(LabelState& ls) {
  if (ls.slots.size() != kLabelSlots) {
    ls.slots.assign(kLabelSlots, 0);
  } else {
    // Latest first: each label's probe run then still holds every label
    // that was in the table before it, so the lookup finds its slot.
    for (size_t i = ls.labels.size(); i-- > 0;) ls.slots[labelSlot(ls, ls.nameOf(ls.labels[i]))] = 0;
  }
  ls.labels.clear();
  ls.names.clear();
}

// A '*' starts a label when only blanks stand between it and the start of its
// line, or the end of a label just read on the same line ("*a *b" holds two).
// Every other line is skipped whole, and the first NUL ends the scan.
void buildLabelTable(Engine& e, std::vector<int32_t>* duplicates) {
  LabelState& ls = e.labels;
  clearLabelTable(ls);
  const char* text = e.script.bytes();
  int32_t pos = 0;
  int32_t lastLabelEnd = -1;
  std::string name;
  for (;;) {
    // strchr stops at the first NUL too, which ends the scan.
    const char* star = std::strchr(text + pos, '*');
    if (star == nullptr) break;
    int32_t q = int32_t(star - text);
    int32_t b = q;
    while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    pos = q + 1;
    if (!(b == 0 || text[b - 1] == '\n' || q == lastLabelEnd)) continue;
    e.loop.scriptPos = q;
    readLabel(e, name);
    size_t slot = labelSlot(ls, name);
    const bool taken = ls.slots[slot] != 0;
    if (taken && duplicates == nullptr) reportErrorf(e, "エラー", "ラベル*%sの多重定義です。", name.c_str());
    if (!taken && int32_t(ls.labels.size()) >= kMaxLabels) reportError(e, "エラー", "ラベルが5000を超えました。");
    pos = e.loop.scriptPos;
    while (isBlank(text[pos])) ++pos;
    if (text[pos] == '\n') ++pos;
    lastLabelEnd = pos;
    if (taken) {
      duplicates->push_back(q);
      continue;
    }
    ls.labels.push_back({uint32_t(ls.names.size()), uint32_t(name.size()), plat::hashName(name), pos, false});
    ls.names += name;
    ls.slots[slot] = int32_t(ls.labels.size());
  }
  e.loop.scriptPos = 0;
}

void readLabel(Engine& e, std::string& out) {
  char c = skipSpaces(e);
  if (isStringStart(c)) {
    std::string value;
    readString(e, value);
    if (value.empty() || value[0] != '*') {
      reportError(e, "実行時エラー",
                  "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。");
    }
    out = lowerCase(std::string_view(value).substr(1));
    return;
  }
  if (c != '*') reportError(e, "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。");
  ++e.loop.scriptPos;
  readToken(e, out);
}

std::string_view readLabelView(Engine& e, std::string& storage) {
  if (skipSpaces(e) != '*') {
    readLabel(e, storage);
    return storage;
  }
  ++e.loop.scriptPos;
  return scanToken(e, e.loop.tokenBuffer);
}

int32_t findLabel(const Engine& e, std::string_view name) {
  const LabelState& ls = e.labels;
  if (ls.slots.empty()) return -1;
  bool lower = true;
  for (char c : name) lower &= !(c >= 'A' && c <= 'Z');
  if (lower) return ls.slots[labelSlot(ls, name)] - 1;
  return ls.slots[labelSlot(ls, lowerCase(name))] - 1;
}

void jumpToLabel(Engine& e, std::string_view name) {
  int32_t i = findLabel(e, name);
  if (i < 0) reportErrorf(e, "ラベルエラー", "ラベル*%sは存在しません", std::string(name).c_str());
  Label& label = e.labels.labels[size_t(i)];
  e.loop.scriptPos = label.offset;
  if (!label.logged) {
    labelLogAdd(e, e.labels.nameOf(label));
    label.logged = true;
  }
}

namespace {

// labelexist %n, label: %n = 1 when the label is in the table.
void cmdLabelexist(Engine& e) {
  if (skipSpaces(e) != '%') reportError(e, "エラー", "labelexistの第一引数は数字変数です。");
  ++e.loop.scriptPos;
  int32_t var = readVariableNumber(e);
  expectComma(e);
  std::string name;
  readLabel(e, name);
  numVar(e, var) = findLabel(e, name) >= 0 ? 1 : 0;
}

const CommandDef kDefs[] = {{"labelexist", cmdLabelexist}};

}  // namespace

const CommandGroup kLabelCommands = makeCommandGroup(kDefs);
