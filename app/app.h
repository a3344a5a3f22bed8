// The application record: program-wide settings and modes of one run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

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

constexpr int32_t kMaxFontItems = 180;      // Font-menu entries (command ids 0-179)
constexpr int32_t kMaxFaceNameBytes = 999;  // a face name in the font table

// The menu bar as data (both backends draw or keep it through the platform),
// and the window state that goes with it.
struct MenuState {
  std::vector<plat::MenuItem> bar;  // top-level items, left first
  int32_t hasMenu = 1;              // the window carries the bar (built-in, or custom after `game`)
  int32_t menuHidden = 0;           // full screen: bar hidden until the pointer nears the top
  int32_t currentFontItem = -1;     // checked Font-menu entry: 40004 default, 0-179, -1 before `game`
  int32_t menuCustomised = 0;       // `resetmenu` was used
  int32_t menuBarRemoved = 0;       // `deletemenu` was used
  int32_t speedMenuUsed = 0;        // `insertmenu` added TEXTSPEED
  std::vector<std::string> fontNames;  // CP932 face of each Font-menu id
};

// What the player chooses in the menu bar and the settings dialogs. The text,
// sound and save subsystems read these values.
struct PlayerSettings {
  int32_t soundOn = 1;                  // 40017 / 40018
  int32_t cdAudioOn = 1;                // 40021 / 40022
  int32_t pageMode = 0;                 // 40007: page at a time (`@` waits ignored)
  int32_t textSpeedChoice = 1;          // menu speed: slow 0, normal 1, fast 2
  int32_t menuSpeeds[3] = {40, 10, 0};  // ms per character of the three choices (`defaultspeed`)
  int32_t textSpeed = 20;               // current text speed, set by the text-speed dialog
  int32_t textSpeedMin = 0, textSpeedMax = 100;  // its range (`settextspeed`)
  int32_t automodeTime = 1000;          // auto-mode wait in ms (`automode_time`)
  int32_t automodeMin = 0, automodeMax = 10000;  // the auto-speed dialog's range (`automode_time2`)
  int32_t voiceVolume = 100, seVolume = 100, musicVolume = 100;  // 0-100
  int32_t musicSliderOff = 0;           // `delbgmvol`: no music slider
  std::string cdDrive;                  // device chosen in the CD drive dialog; "" = default
  std::string fontFace;                 // CP932 face chosen in the Font menu; "" = the default face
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
  MenuState menu;
  PlayerSettings settings;
  int32_t lastClickX = -1, lastClickY = -1;  // position of the last left release
  int32_t cycleCount = 0;          // start-up cycles run so far
  std::string caption;             // window caption (CP932)
};
