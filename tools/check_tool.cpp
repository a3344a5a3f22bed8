// lumora-tool check: the script checker on a game folder, for authors and CI.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/engine_host.h"
#include "check/script_check.h"
#include "platform/platform.h"
#include "tools/tool_commands.h"

namespace {

constexpr int kExitClean = 0;
constexpr int kExitErrors = 1;
// Exit codes: 0 when the check finds no errors, 1 when it finds any, 2 for bad arguments or a
// failed platform start.
constexpr int kExitUsage = 2;

int usage() {
  std::fputs("usage: lumora-tool check [--json] [--quiet] GAME_DIR\n", stderr);
  return kExitUsage;
}

}  // namespace

int checkToolMain(int argc, char** argv) {
  bool json = false, quiet = false;
  std::string dir;
  // Options may stand before or after the folder. An unknown dash option, or a second folder, ends
  // in the usage message.
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--json")) json = true;
    else if (!std::strcmp(argv[i], "--quiet")) quiet = true;
    else if (argv[i][0] == '-' || !dir.empty()) return usage();
    else dir = argv[i];
  }
  if (dir.empty()) return usage();
  plat::Options options;
  options.backend = plat::Backend::Headless;
  options.gameDir = dir;
  std::string error;
  if (!plat::init(options, error)) {
    std::fprintf(stderr, "lumora-tool: %s\n", error.c_str());
    return kExitUsage;
  }
  CheckResult result;
  {
    // The engine lives in its own block, so it is destroyed before plat::shutdown runs.
    EnginePtr engine = makeEngine();
    result = checkScript(*engine);
  }
  plat::shutdown();
  std::string out = json ? formatCheckJson(result, quiet) : formatCheckText(result, quiet);
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Only the error count sets the exit status; the quiet flag changes just the printed output.
  return result.summary.errors > 0 ? kExitErrors : kExitClean;
}
