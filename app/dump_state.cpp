// The --dump-state JSON. Keys are fixed: later features add sections, never
// rename them.
#include "app/dump_state.h"

#include <cstdio>

#include "engine/engine.h"
#include "platform/platform.h"

std::string jsonEscape(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  return out;
}

namespace {

std::string quoted(const std::string& utf8) { return "\"" + jsonEscape(utf8) + "\""; }

}  // namespace

std::string dumpStateJson(const Engine& e) {
  std::string j = "{\n";
  const ExitInfo& x = e.exitInfo;
  j += "  \"exit\": {\"status\": " + std::to_string(x.status) + ", \"reason\": " + quoted(x.reason) +
       ", \"title\": " + quoted(x.title) + ", \"message\": " + quoted(x.message) + "},\n";
  j += "  \"clockMs\": " + std::to_string(plat::nowMs()) + ", \"steps\": " + std::to_string(e.loop.steps) + ",\n";
  j += "  \"screen\": {\"width\": " + std::to_string(e.app.screenWidth) +
       ", \"height\": " + std::to_string(e.app.screenHeight) + "}, \"globalBorder\": " +
       std::to_string(e.app.globalBorder) + ",\n";
  j += "  \"numVars\": {";
  bool first = true;
  for (int32_t i = 0; i < kNumVariables; ++i) {
    if (e.vars.numVars[i] == 0) continue;
    j += (first ? "\"" : ", \"") + std::to_string(i) + "\": " + std::to_string(e.vars.numVars[i]);
    first = false;
  }
  j += "},\n  \"strVars\": {";
  first = true;
  for (int32_t i = 0; i < kNumVariables; ++i) {
    if (e.vars.strVars[i].empty()) continue;
    j += (first ? "\"" : ", \"") + std::to_string(i) + "\": " + quoted(plat::cp932ToUtf8(e.vars.strVars[i]));
    first = false;
  }
  j += "},\n  \"callDepth\": " + std::to_string(e.loop.callDepth) + "\n}\n";
  return j;
}

bool writeStateDump(const Engine& e, const std::string& hostPath) {
  std::string json = dumpStateJson(e);
  return plat::writeFileAtomic(hostPath, json.data(), json.size());
}
