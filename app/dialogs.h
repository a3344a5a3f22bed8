// The settings dialogs of the menu bar (volume, text speed, auto speed, CD
// drive) and the About box.
#pragma once

struct Engine;

// Three sliders 0-100 (voice, effects, music); moves apply at once.
void volumeDialog(Engine& e);
// One slider over the `settextspeed` range: the current text speed and the
// slow menu speed follow it.
void textSpeedDialog(Engine& e);
// One slider over the `automode_time2` range; closing stores the auto-mode wait.
void autoSpeedDialog(Engine& e);
// "デフォルト" and the CD drives; OK stores the choice.
void cdDriveDialog(Engine& e);
// The two `versionstr` lines.
void aboutBox(Engine& e);
