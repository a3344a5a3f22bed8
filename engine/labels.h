// Labels: the table built from the script, jumps, and the logs of visited
// labels and used files.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/encoding.h"

struct Engine;

constexpr int32_t kMaxLabels = 10000;        // label table entries
constexpr int32_t kMaxLabelLog = 10000;      // entries of a name log
constexpr int32_t kMaxTokenLength = 254;     // command and label names
constexpr size_t kLabelSlots = 32768;        // hash slots: every label at half load at most

// A set of names looked up by string_view without a copy.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return plat::hashName(s); }
};
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

struct Label {
  uint32_t nameStart = 0;   // the lower-case name, without '*', in LabelState::names
  uint32_t nameLength = 0;
  uint32_t nameHash = 0;    // of the name, for the lookup
  int32_t offset = 0;       // where execution continues after a jump
  bool logged = false;      // already in the label log (saves a lookup per jump)
};

// A log of names (labels visited, files used): upper case, '/' made '\\',
// each name once, at most kMaxLabelLog entries.
struct NameLog {
  std::vector<std::string> names;  // in the order they were added
  NameSet set;                     // the same names, for lookups
};

// Labels of the loaded script and the logs of labels visited and files used.
struct LabelState {
  std::vector<Label> labels;       // in text order
  std::string names;               // every label name, one after the other
  std::vector<int32_t> slots;      // open-addressing hash: position in `labels` + 1, 0 = free
  NameLog log;                     // labels jumped to or passed
  NameLog fileLog;                 // image and sound files used

  std::string_view nameOf(const Label& l) const { return std::string_view(names).substr(l.nameStart, l.nameLength); }
};

// Scans the whole script once and fills the label table. A second label of
// a name already taken is a script error; when `duplicates` is given it is
// noted there instead (the offset of its '*') and the first one is kept.
void buildLabelTable(Engine& e, std::vector<int32_t>* duplicates = nullptr);
// Empties the label table. The hash keeps its size and only the slots its
// labels held are cleared, so a script of few labels costs few stores.
void clearLabelTable(LabelState& ls);
// Reads a label argument (`*name`, or a string value starting with '*') into
// `out`, the name without '*', lower-cased.
void readLabel(Engine& e, std::string& out);
// The same as a view: for the `*name` form no copy is made (the view points
// into the script or the engine's token buffer); string forms use `storage`.
std::string_view readLabelView(Engine& e, std::string& storage);
// Sets scriptPos to the label and logs it; reports a missing label.
void jumpToLabel(Engine& e, std::string_view name);
// Position of a label in the table, or -1.
int32_t findLabel(const Engine& e, std::string_view name);

// Name logs: names are upper-cased with '/' made '\' before they are kept or compared.
void nameLogAdd(NameLog& log, std::string_view name);
bool nameLogHas(const NameLog& log, std::string_view name);
void labelLogAdd(Engine& e, std::string_view name);
bool labelLogHas(const Engine& e, std::string_view name);
bool fileLogHas(const Engine& e, std::string_view name);

// The label commands.
struct CommandGroup;
extern const CommandGroup kLabelCommands;
