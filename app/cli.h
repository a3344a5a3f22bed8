// The command line of the lumora program.
#pragma once
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/engine.h"
#include "platform/platform.h"

struct CommandLine {
  std::string gameDir = ".";
  bool headless = false;
  bool fullscreen = false;
  int scale = 0;
  std::string inputFile, framesDir, saveDir;
  RunOptions run;
  RunPolicy policy;
  bool showVersion = false, showHelp = false;
};

// Parses argv; on a usage error returns false with a message.
bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string& error);
const char* usageText();
