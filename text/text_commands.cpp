// The command table of the text subsystem: window and fonts, text output,
// text sprites, click waits, traps and cursors.
#include "engine/commands.h"
#include "text/text_commands.h"

namespace {

// Each entry pairs a command name, spelled as scripts write it, with the handler that runs it. A
// handler may sit under more than one name, as cmdFont does for both font and setfont. The entries
// are grouped by the file that defines their handlers, but mojitype is listed among the text
// output commands although text/text_commands.h declares its handler with the window ones. A new
// command needs an entry here and a declaration in text/text_commands.h, the header this file
// includes for its handlers. The array stays in this file's unnamed namespace, so other files
// reach these commands only through kTextCommands.
const CommandDef kTextCommandDefs[] = {
    // text window and fonts
    {"setwindow", cmdSetwindow}, {"setwindow2", cmdSetwindow2}, {"setwindow3", cmdSetwindow3},
    {"textoff", cmdTextoff}, {"texton", cmdTexton}, {"texthide", cmdTexthide}, {"textshow", cmdTextshow},
    {"textmode", cmdTextmode}, {"erasetextwindow", cmdErasetextwindow}, {"windowback", cmdWindowback},
    {"noteraseman", cmdNoteraseman}, {"windowchip", cmdWindowchip}, {"tateyoko", cmdTateyoko},
    {"shadedistance", cmdShadedistance}, {"font", cmdFont}, {"setfont", cmdFont}, {"defaultfont", cmdDefaultfont},
    {"spfont", cmdSpfont}, {"underline", cmdUnderline},
    // text output
    {"textspeed", cmdTextspeed}, {"textspeeddefault", cmdTextspeeddefault}, {"defaultspeed", cmdDefaultspeed},
    {"settextspeed", cmdSettextspeed}, {"setcolor", cmdSetcolor}, {"linkcolor", cmdLinkcolor},
    {"textbtnstart", cmdTextbtnstart}, {"textbtnoff", cmdTextbtnoff}, {"gettextbtnstr", cmdGettextbtnstr},
    {"clickstr", cmdClickstr}, {"clickskippage", cmdClickskippage}, {"linepage", cmdLinepage},
    {"linepage2", cmdLinepage2}, {"textgosub", cmdTextgosub}, {"pretextgosub", cmdPretextgosub}, {"br", cmdBr},
    {"locate", cmdLocate}, {"puttext", cmdPuttext}, {"textclear", cmdTextclear}, {"texec", cmdTexec}, {"getcursorpos", cmdGetcursorpos},
    {"getnextline", cmdGetnextline}, {"ispage", cmdIspage}, {"isfull", cmdIsfull}, {"isskip", cmdIsskip},
    {"skipoff", cmdSkipoff}, {"automode_time", cmdAutomodeTime},
    {"automode_time2", cmdAutomodeTime2}, {"autoclick", cmdAutoclick}, {"kidokumode", cmdKidokumode},
    {"kidokuskip", cmdKidokuskip}, {"mojitype", cmdMojitype},
    // text sprites
    {"strsp", cmdStrsp}, {"strsph", cmdStrsph}, {"logsp", cmdLogsp}, {"logsph", cmdLogsph},
    {"logsp2", cmdLogsp2}, {"logsph2", cmdLogsph2},
    // line breaking and ruby
    {"kinsoku", cmdKinsoku}, {"setkinsoku", cmdSetkinsoku}, {"addkinsoku", cmdAddkinsoku}, {"indent", cmdIndent},
    {"rubyon", cmdRubyon}, {"rubyoff", cmdRubyoff}, {"zenkakko", cmdZenkakko},
    // single-byte text
    {"english", cmdEnglish}, {"language", cmdLanguage},
    // backlog
    {"lookbackon", cmdLookbackon}, {"lookbackoff", cmdLookbackoff}, {"lookbackflush", cmdLookbackflush},
    {"textcommit", cmdTextcommit}, {"maxkaisoupage", cmdMaxkaisoupage}, {"lookbackcolor", cmdLookbackcolor},
    {"lookbackbutton", cmdLookbackbutton}, {"lookbacksp", cmdLookbacksp}, {"getlog", cmdGetlog},
    {"getlogtext", cmdGetlogtext}, {"gettaglog", cmdGettaglog}, {"gettext", cmdGettext}, {"checkpage", cmdCheckpage},
    // click waits, traps and cursors
    {"click", cmdClick}, {"lrclick", cmdLrclick}, {"clickpos", cmdClickpos}, {"clickclear", cmdClickclear},
    {"getmousepos", cmdGetmousepos}, {"setcursor", cmdSetcursor}, {"abssetcursor", cmdAbssetcursor},
    {"trap", cmdTrap}, {"lr_trap", cmdLrTrap}, {"r_trap", cmdRTrap}, {"trap2", cmdTrap2}, {"lr_trap2", cmdLrTrap2},
    {"timertrap", cmdTimertrap}, {"lr_trap_value", cmdLrTrapValue}, {"spwait", cmdSpwait},
    {"movemousecursor", cmdMovemousecursor}, {"mousecursor", cmdMousecursor},
};

}  // namespace

// The group is built once, at namespace scope, from the whole array above, so it covers every
// entry listed there. It is the one name this file exports. Its type and makeCommandGroup come
// from engine/commands.h, and other files see it through the extern declaration in
// text/text_commands.h.
const CommandGroup kTextCommands = makeCommandGroup(kTextCommandDefs);
