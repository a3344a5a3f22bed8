// lumora-tool scramble / unscramble: a game's numbered script files as one
// scrambled file ("lumotale.dat" or "lumotale.zat"), and back.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/script_buffer.h"
#include "platform/platform.h"
#include "tools/tool_commands.h"

namespace {

// The key follows the file name: "*.zat" is the first kind, anything else the second.
uint8_t keyForName(const std::string& name) {
  std::string lower;
  for (char c : name) lower += char(std::tolower((unsigned char)c));
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".zat") == 0 ? kScrambleKeyZat : kScrambleKeyDat;
}

// Joins SRC/0.txt..99.txt (00.txt..09.txt as alternatives) the way the loader
// does for numbered files, so line numbers in reports stay meaningful.
bool joinNumberedFiles(const std::string& dir, std::vector<uint8_t>& out) {
  bool any = false;
  for (int i = 0; i < kMaxScriptFiles; ++i) {
    std::vector<uint8_t> bytes;
    std::string path = plat::findFile(std::to_string(i) + ".txt", dir);
    if (path.empty() && i < 10) path = plat::findFile("0" + std::to_string(i) + ".txt", dir);
    if (!path.empty() && plat::readFile(path, bytes)) {
      any = true;
      out.insert(out.end(), bytes.begin(), bytes.end());
      if (!bytes.empty() && bytes.back() != '\n') out.push_back('\n');
    }
  }
  return any;
}

}  // namespace

int scrambleToolMain(int argc, char** argv, bool unscramble) {
  if (argc != 2) {
    std::fprintf(stderr, unscramble ? "usage: lumora-tool unscramble IN_FILE OUT_FILE\n"
                                    : "usage: lumora-tool scramble SRC_DIR OUT_FILE\n");
    return 2;
  }
  std::string in = argv[0], out = argv[1];
  std::vector<uint8_t> bytes;
  uint8_t key;
  if (unscramble) {
    if (!plat::readFile(in, bytes)) {
      std::fprintf(stderr, "lumora-tool: cannot read %s\n", in.c_str());
      return 1;
    }
    key = keyForName(in);
  } else {
    if (!joinNumberedFiles(in, bytes)) {
      std::fprintf(stderr, "lumora-tool: no numbered script files (0.txt ...) in %s\n", in.c_str());
      return 1;
    }
    key = keyForName(out);
  }
  for (uint8_t& b : bytes) b ^= key;
  if (!plat::writeFileAtomic(out, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "lumora-tool: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
