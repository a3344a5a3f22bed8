// The application record: program-wide settings and modes of one run.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t kVersionNumber = 275;

// Switches set by the define-block mode commands.
struct ModeSwitches {
  int32_t ext = 0;        // `mode_ext` / `automode`: auto mode and the volume dialog offered
  int32_t waveDemo = 0;   // `mode_wave_demo`
  int32_t useWheel = 0;   // `usewheel`
  int32_t useEscSpc = 0;  // `useescspc`
  int32_t noDv = 0;       // `nodv`
  int32_t ctrlAlt = 0;    // `ctrlalt`
  int32_t merilo = 0;     // `mode_merilo`
  int32_t ovan = 0;       // `mode_ovan`
};

struct App {
  int32_t fullScreen = 0;          // the display fills the screen
  int32_t screenWidth = 640, screenHeight = 480;
  int32_t globalBorder = 200;      // first global variable
  int32_t cdFadeOff = 0;           // `config.txt`: cdfadeoff
  int32_t debugMarker = 0;         // "trace.907" exists
  int32_t errorSaveOn = 0;         // `errorsave`
  std::string saveDir;             // `savedir` (CP932, trailing '\' removed)
  std::string fileLogName = "Lumoflog.dat";
  std::string labelLogName = "Lumollog.dat";
  std::string versionText1 = "Lumora Version 2.75";
  std::string versionText2 = "Copyright (C) the Lumora developers";
  ModeSwitches modes;
  int32_t menuDeleted = 0;         // `deletemenu` was used
  int32_t customMenu = 0;          // `resetmenu` was used
  int32_t soundOn = 1, cdAudioOn = 1;
  int32_t textSpeedChoice = 1;     // menu: slow 0, normal 1, fast 2
  int32_t cycleCount = 0;          // start-up cycles run so far
  std::string caption;             // window caption (CP932)
};
