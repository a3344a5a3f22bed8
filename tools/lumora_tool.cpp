// lumora-tool: the authors' tools — archives, script scrambling and the script checker.
#include <cstdio>
#include <cstring>

#include "tools/tool_commands.h"

namespace {

// Printed to stdout for --help or -h, and to stderr when no command is given or the command is
// unknown.
const char* kUsage =
    "usage: lumora-tool COMMAND ...\n"
    "  scramble SRC_DIR OUT_FILE       join 0.txt..99.txt into lumotale.dat or lumotale.zat\n"
    "                                  (the kind follows OUT_FILE's name)\n"
    "  unscramble IN_FILE OUT_FILE     turn lumotale.dat / lumotale.zat back into text\n"
    "  lar pack DIR OUT.lar            build an archive from a folder\n"
    "  lar list FILE.lar               list an archive\n"
    "  lar extract FILE.lar DIR        unpack an archive\n"
    "  demo-art DIR                    draw the demo's pictures into DIR\n"
    "  check [--json] [--quiet] DIR    find the script's faults without running it\n"
    "                                  (exit 0: no errors, 1: errors, 2: usage)\n";

}  // namespace

int main(int argc, char** argv) {
  // A bare "lumora-tool" is a usage error and exits 2 with the text on stderr; an explicit --help
  // or -h is a normal exit 0 with the text on stdout.
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  // Handlers get only the words after the command name, so "lumora-tool lar list x.lar" gives
  // larToolMain argc 2 with argv[0] "list"; scramble and unscramble share one handler, chosen by
  // the flag.
  if (!std::strcmp(argv[1], "scramble")) return scrambleToolMain(argc - 2, argv + 2, false);
  if (!std::strcmp(argv[1], "unscramble")) return scrambleToolMain(argc - 2, argv + 2, true);
  if (!std::strcmp(argv[1], "lar")) return larToolMain(argc - 2, argv + 2);
  if (!std::strcmp(argv[1], "check")) return checkToolMain(argc - 2, argv + 2);
  if (!std::strcmp(argv[1], "demo-art")) return demoArtToolMain(argc - 2, argv + 2);
  // An unknown command exits 2, the same code as other usage errors.
  std::fprintf(stderr, "lumora-tool: unknown command %s\n%s", argv[1], kUsage);
  return 2;
}
