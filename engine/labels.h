// Labels: the table built from the script, jumps, and the logs of visited
// labels and used files.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct Engine;
struct NameLog;

// Scans the whole script once and fills the label table.
void buildLabelTable(Engine& e);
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
