// Handlers of the text subsystem's commands, gathered into kTextCommands by
// text/text_commands.cpp.
#pragma once

// Every handler takes only a reference to the engine, so a forward declaration is enough here and
// callers need not include engine/engine.h.
struct Engine;

// text window and fonts (text/text_window.cpp)
void cmdSetwindow(Engine& e);
void cmdSetwindow2(Engine& e);
void cmdSetwindow3(Engine& e);
void cmdTextoff(Engine& e);
void cmdTexton(Engine& e);
void cmdTexthide(Engine& e);
void cmdTextshow(Engine& e);
void cmdTextmode(Engine& e);
void cmdErasetextwindow(Engine& e);
void cmdWindowback(Engine& e);
void cmdNoteraseman(Engine& e);
void cmdWindowchip(Engine& e);
void cmdTateyoko(Engine& e);
void cmdShadedistance(Engine& e);
// Runs for both font and setfont in the command table.
void cmdFont(Engine& e);
void cmdDefaultfont(Engine& e);
void cmdSpfont(Engine& e);
void cmdUnderline(Engine& e);
// Declared with the window commands, though the table lists mojitype among the text output
// commands.
void cmdMojitype(Engine& e);

// text output (text/text_output_commands.cpp)
void cmdTextspeed(Engine& e);
void cmdTextspeeddefault(Engine& e);
void cmdDefaultspeed(Engine& e);
void cmdSettextspeed(Engine& e);
void cmdSetcolor(Engine& e);
void cmdLinkcolor(Engine& e);
void cmdTextbtnstart(Engine& e);
void cmdTextbtnoff(Engine& e);
void cmdGettextbtnstr(Engine& e);
void cmdClickstr(Engine& e);
void cmdClickskippage(Engine& e);
void cmdLinepage(Engine& e);
void cmdLinepage2(Engine& e);
void cmdTextgosub(Engine& e);
void cmdPretextgosub(Engine& e);
void cmdBr(Engine& e);
void cmdLocate(Engine& e);
void cmdPuttext(Engine& e);
void cmdTextclear(Engine& e);
void cmdTexec(Engine& e);
void cmdGetcursorpos(Engine& e);
void cmdGetnextline(Engine& e);
void cmdIspage(Engine& e);
void cmdIsfull(Engine& e);
void cmdIsskip(Engine& e);
void cmdSkipoff(Engine& e);
void cmdAutomodeTime(Engine& e);
void cmdAutomodeTime2(Engine& e);
void cmdAutoclick(Engine& e);
void cmdKidokumode(Engine& e);
void cmdKidokuskip(Engine& e);

// click waits, traps and cursors (text/click_wait.cpp)
void cmdClick(Engine& e);
void cmdLrclick(Engine& e);
void cmdClickpos(Engine& e);
void cmdClickclear(Engine& e);
void cmdGetmousepos(Engine& e);
void cmdSpwait(Engine& e);
void cmdMovemousecursor(Engine& e);
void cmdMousecursor(Engine& e);
void cmdSetcursor(Engine& e);
void cmdAbssetcursor(Engine& e);
void cmdTrap(Engine& e);
void cmdLrTrap(Engine& e);
void cmdRTrap(Engine& e);
void cmdTrap2(Engine& e);
void cmdLrTrap2(Engine& e);
void cmdTimertrap(Engine& e);
void cmdLrTrapValue(Engine& e);

// text sprites (text/text_sprite.cpp)
void cmdStrsp(Engine& e);
void cmdStrsph(Engine& e);
void cmdLogsp(Engine& e);
void cmdLogsph(Engine& e);
void cmdLogsp2(Engine& e);
void cmdLogsph2(Engine& e);

// line breaking and ruby (text/line_breaking.cpp)
void cmdKinsoku(Engine& e);
// Replaces both kinsoku tables with the two strings' two-byte characters, while addkinsoku below
// appends to them instead. Either way a table keeps at most 1024 bytes, whole characters only.
void cmdSetkinsoku(Engine& e);
void cmdAddkinsoku(Engine& e);
// Sets the indent of wrapped lines, clamped to 0 through 255 cells.
void cmdIndent(Engine& e);
// With nothing after it, both ruby sizes become -1, meaning half the glyph size. The ruby face is
// cleared in every case.
void cmdRubyon(Engine& e);
void cmdRubyoff(Engine& e);
void cmdZenkakko(Engine& e);
// Switches every later display line to single-byte text and prints a notice when run while the
// game runs. language english does the same.
void cmdEnglish(Engine& e);
void cmdLanguage(Engine& e);

// backlog (text/backlog.cpp)
void cmdLookbackon(Engine& e);
void cmdLookbackoff(Engine& e);
void cmdLookbackflush(Engine& e);
void cmdTextcommit(Engine& e);
void cmdMaxkaisoupage(Engine& e);
void cmdLookbackcolor(Engine& e);
void cmdLookbackbutton(Engine& e);
void cmdLookbacksp(Engine& e);
void cmdGetlog(Engine& e);
void cmdGetlogtext(Engine& e);
void cmdGettaglog(Engine& e);
void cmdGettext(Engine& e);
void cmdCheckpage(Engine& e);

// The text window, text output, text sprite and click-wait commands.
struct CommandGroup;
// Defined in text/text_commands.cpp from its name table. The forward declaration above is all this
// header needs to name it.
extern const CommandGroup kTextCommands;
