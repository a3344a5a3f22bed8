// Parsing of the lumora command line.
#include "app/cli.h"

#include <cstdlib>
#include <cstring>

namespace {

// Accepts only a whole non-negative base-10 number: "12" gives 12, "12x" fails because strtoll
// stops at 'x', "" fails because nothing is read, and "-3" fails the sign check.
bool parseInt64(const char* text, int64_t& out) {
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || v < 0) return false;
  out = v;
  return true;
}

// Splits at commas and appends each field to `out` without clearing it, so a second --choices adds
// to the first. The loop runs while pos <= size, so an empty last field is still parsed and fails:
// "1,2,1" gives 1, 2, 1, while "1,", "1,,2" and "" fail. Any value below 1, such as "0", also
// fails.
bool parseChoices(const std::string& text, std::vector<int32_t>& out) {
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    int64_t v;
    if (!parseInt64(text.substr(pos, comma - pos).c_str(), v) || v < 1) return false;
    out.push_back(int32_t(v));
    // Stepping past the comma can land at size(), which parses the empty tail; when no comma was
    // found, pos becomes size()+1 and the loop ends.
    pos = comma + 1;
  }
  return !out.empty();
}

}  // namespace

const char* usageText() {
  return "usage: lumora [GAME_DIR] [options]        GAME_DIR defaults to the current directory\n"
         "  --headless            headless backend (also chosen, with a notice, when no display exists)\n"
         "  --auto                headless: answer every click wait at once; choices from --choices\n"
         "  --choices 1,2,1       which item (1-based) to take at successive selections; default 1\n"
         "  --input FILE          scripted events, one a line: click [X Y], rclick, move X Y, key NAME,\n"
         "                        keydown NAME ... keyup NAME (held between), wheel +1|-1, wait MS,\n"
         "                        answer yes|no|ok|cancel, text \"...\", menu ID, close,\n"
         "                        step on|off (the debug window's step-execution box)\n"
         "  --max-ms N            stop after N ms of virtual time (exit status 3); headless runs stop\n"
         "                        after one hour of virtual time unless this is given\n"
         "  --max-steps N         stop after N statements (exit status 3)\n"
         "  --transcript FILE     the story as the player reads it, UTF-8: an empty line at each page end\n"
         "                        (\"-\" = standard output)\n"
         "  --trace               open the debug window at start; headless: its trace lines go to stderr\n"
         "  --dump-state FILE     JSON of the engine state at exit\n"
         "  --screenshot FILE     PNG (or BMP for .bmp) of the display at exit\n"
         "  --frames DIR          a PNG at every presentation\n"
         "  --save-dir DIR        where saves and persistent files go (default: the game folder; when\n"
         "                        that is not writable, $XDG_DATA_HOME/lumora/<folder name>-<hash>)\n"
         "  --lenient-assets      missing images become a placeholder, missing sounds silence\n"
         "  --scale N, --fullscreen, --version, --help\n"
         "exit status: 0 normal end, 1 script error, 2 usage or start-up failure, 3 a --max-* limit\n";
}

// Reads argv in one pass. Options that take a value consume the next argument whatever it is, so
// "--input --auto" makes "--auto" the input file. Repeating a value option replaces the earlier
// value, except --choices, which appends. Flags such as --help only set fields, and parsing goes
// on, so a later error still returns false.
bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string& error) {
  bool haveDir = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i past the consumed value. The error message names the option that ran out of
    // arguments.
    auto value = [&](std::string& dest) {
      if (i + 1 >= argc) { error = a + " needs a value"; return false; }
      dest = argv[++i];
      return true;
    };
    auto number = [&](int64_t& dest) {
      std::string v;
      if (!value(v)) return false;
      // Negative numbers are rejected here, so every numeric option is at least 0.
      if (!parseInt64(v.c_str(), dest)) { error = a + " needs a whole number"; return false; }
      return true;
    };
    std::string text;
    int64_t n = 0;
    if (a == "--headless") out.headless = true;
    else if (a == "--auto") out.run.autoClick = true;
    else if (a == "--trace") out.run.trace = true;
    else if (a == "--fullscreen") out.fullscreen = true;
    else if (a == "--lenient-assets") out.policy.lenientAssets = true;
    else if (a == "--version") out.showVersion = true;
    else if (a == "--help" || a == "-h") out.showHelp = true;
    else if (a == "--choices") {
      if (!value(text)) return false;
      if (!parseChoices(text, out.run.choices)) { error = "--choices takes numbers from 1 on, e.g. 1,2,1"; return false; }
    } else if (a == "--input") { if (!value(out.inputFile)) return false; }
    else if (a == "--max-ms") { if (!number(out.policy.maxMs)) return false; }
    else if (a == "--max-steps") { if (!number(out.policy.maxSteps)) return false; }
    else if (a == "--transcript") { if (!value(out.run.transcriptPath)) return false; }
    else if (a == "--dump-state") { if (!value(out.run.dumpStatePath)) return false; }
    else if (a == "--screenshot") { if (!value(out.run.screenshotPath)) return false; }
    else if (a == "--frames") { if (!value(out.framesDir)) return false; }
    else if (a == "--save-dir") { if (!value(out.saveDir)) return false; }
    else if (a == "--scale") {
      if (!number(n)) return false;
      // When --scale is not given, CommandLine keeps its default of 0.
      if (n < 1 || n > 8) { error = "--scale takes 1 to 8"; return false; }
      out.scale = int(n);
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (!haveDir) {
      out.gameDir = a;
      haveDir = true;
    } else {
      error = "only one game folder can be given";
      return false;
    }
  }
  // Success does not mean a run follows: showHelp and showVersion are left for the caller to act
  // on.
  return true;
}
