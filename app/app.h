// The program's own record: the command line's choices, how the run ended,
// the menu bar and the define-block switches only the program reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"


// How this run was started: the command line's choices the program acts on
// (its limits and asset policy are the engine's RunPolicy).
struct RunOptions {
  bool headless = true;
  bool autoClick = false;            // answer every click wait at once
  bool trace = false;                // --trace: the debug window from the start (headless: stderr)
  std::vector<int32_t> choices;      // 1-based items for successive selections (the chooser keeps its place)
  std::string transcriptPath;        // "-" = standard output
  std::string dumpStatePath;
  std::string screenshotPath;
};

// How the run ended, for the exit status and the state dump.
struct ExitInfo {
  int status = 0;
  std::string reason = "end";  // "end", "quit", "error", "limit" or "signal"
  std::string title;           // UTF-8
  std::string message;         // UTF-8
};

// Switches set by the define-block mode commands that the program reads.
struct ModeSwitches {
  int32_t ext = 0;        // `mode_ext` / `automode`: auto mode and the volume dialog offered
};

constexpr int32_t kMaxFontItems = 180;      // Font-menu entries (command ids 0-179)
constexpr int32_t kMaxFaceNameBytes = 999;  // a face name in the font table

// Command ids of the menu bar and its accelerator.
enum MenuId : int32_t {
  kMenuQuit = 40001,
  kMenuFullScreen = 40002,
  kMenuWindow = 40003,
  kMenuDefaultFont = 40004,
  kMenuAbout = 40005,
  kMenuSkip = 40006,            // skip to the next choice
  kMenuPageAtATime = 40007,
  kMenuClickByClick = 40008,
  kMenuSpeedSlow = 40014,
  kMenuSpeedNormal = 40015,
  kMenuSpeedFast = 40016,
  kMenuSoundOn = 40017,
  kMenuSoundOff = 40018,
  kMenuAutoMode = 40019,
  kMenuCdDrive = 40020,
  kMenuCdOn = 40021,
  kMenuCdOff = 40022,
  kMenuVolume = 40024,
  kMenuMarkRead = 40025,        // read-text marking on
  kMenuMarkReadOff = 40026,
  kMenuReset = 40028,
  kMenuToggleDisplay = 40029,   // Alt+Enter
  kMenuTextSpeed = 40030,
  kMenuAutoSpeed = 40031,
};

// The menu bar as data (both backends draw or keep it through the platform),
// and the window state that goes with it.
struct MenuState {
  std::vector<plat::MenuItem> bar;  // top-level items, left first
  int32_t hasMenu = 1;              // the window carries the bar (built-in, or custom after `game`)
  int32_t menuHidden = 0;           // full screen: bar hidden until the pointer nears the top
  int32_t currentFontItem = -1;     // checked Font-menu entry: kMenuDefaultFont, 0-179, -1 before `game`
  int32_t menuCustomised = 0;       // `resetmenu` was used
  int32_t menuBarRemoved = 0;       // `deletemenu` was used
  int32_t speedMenuUsed = 0;        // `insertmenu` added TEXTSPEED
  std::vector<std::string> fontNames;  // CP932 face of each Font-menu id
  int32_t fontsListed = 0;          // the Font menu holds the faces (listed when first needed)
};

struct AppState {
  RunOptions options;
  ExitInfo exitInfo;
  int32_t debugMarker = 0;         // "trace.907" exists
  std::string versionText1 = "Lumora Version 2.75";
  std::string versionText2 = "Copyright (C) the Lumora developers";
  ModeSwitches modes;
  MenuState menu;
  int32_t cycleCount = 0;          // start-up cycles run so far
};
