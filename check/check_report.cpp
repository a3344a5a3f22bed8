// The script checker's output: one line per finding and a summary, or the
// same as JSON for editors and CI.
#include <cstdio>

#include "check/script_check.h"
#include "platform/encoding.h"

namespace {

// Any level other than Error is named "warning".
const char* levelName(FindingLevel level) { return level == FindingLevel::Error ? "error" : "warning"; }

// Quiet mode hides warnings and keeps errors; without it every finding is shown.
bool shown(const Finding& f, bool quiet) { return !quiet || f.level == FindingLevel::Error; }

std::string summaryLine(const CheckSummary& s) {
  char line[400];
  // The plural "s" is left off only for a count of exactly 1, so 0 gives "0 errors" and 1 gives "1
  // error". The label count appears only in the JSON form.
  std::snprintf(line, sizeof line,
                "%d error%s, %d warning%s; %lld statements, %lld commands read by shape, %lld only to the end of "
                "the statement, %lld user commands, %lld names built at run time not checked\n",
                s.errors, s.errors == 1 ? "" : "s", s.warnings, s.warnings == 1 ? "" : "s",
                (long long)s.statements, (long long)s.shapedCommands, (long long)s.tokenisedCommands,
                (long long)s.userCommands, (long long)s.runtimeNames);
  return line;
}

}  // namespace

// Each shown finding becomes "file:line: level: message". The summary line comes from r.summary as
// it is, so quiet does not change its counts.
std::string formatCheckText(const CheckResult& r, bool quiet) {
  std::string out;
  for (const Finding& f : r.findings) {
    if (!shown(f, quiet)) continue;
    out += f.file + ":" + std::to_string(f.line) + ": " + levelName(f.level) + ": " + f.message + "\n";
  }
  return out + summaryLine(r.summary);
}

std::string formatCheckJson(const CheckResult& r, bool quiet) {
  std::string out = "{\"findings\":[";
  bool first = true;
  for (const Finding& f : r.findings) {
    if (!shown(f, quiet)) continue;
    // Every entry except the first is preceded by a comma.
    out += first ? "" : ",";
    first = false;
    // File and message go through jsonEscape; the level name is one of two fixed ASCII words, so
    // it is written as is.
    out += "{\"file\":\"" + plat::jsonEscape(f.file) + "\",\"line\":" + std::to_string(f.line) + ",\"level\":\"" +
           levelName(f.level) + "\",\"message\":\"" + plat::jsonEscape(f.message) + "\"}";
  }
  const CheckSummary& s = r.summary;
  out += "],\"summary\":{\"errors\":" + std::to_string(s.errors) + ",\"warnings\":" + std::to_string(s.warnings) +
         ",\"statements\":" + std::to_string(s.statements) + ",\"shapedCommands\":" +
         std::to_string(s.shapedCommands) + ",\"tokenisedCommands\":" + std::to_string(s.tokenisedCommands) +
         ",\"userCommands\":" + std::to_string(s.userCommands) + ",\"runtimeNames\":" +
         std::to_string(s.runtimeNames) + ",\"labels\":" + std::to_string(s.labels) + ",\"source\":\"" +
         plat::jsonEscape(r.scriptSource) + "\"}}\n";
  return out;
}
