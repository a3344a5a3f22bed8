// The command table: all built-in command names, and a hash from name to the
// handler that a subsystem provides for it.
#include <cstring>
#include <vector>

#include "engine/commands.h"

const char* const kCommandNames[] = {
    // labels
    "labelexist",
    // control flow
    "getparam", "gettag", "tablegoto", "jumpf", "jumpb", "goto", "skip", "gosub", "for", "next",
    "break", "texec", "noreturn", "return", "cmp", "notif", "if", "defsub",
    // variables, strings, math
    "getversion", "date", "time", "split", "movl", "mov", "mov3", "mov4", "mov5", "mov6", "mov7",
    "mov8", "mov9", "mov10", "rnd", "rnd2", "sin", "cos", "tan", "getreg", "getini", "itoa",
    "itoa2", "atoi", "add", "sub", "inc", "dec", "mul", "div", "mod", "len", "mid", "dim",
    "intlimit", "stralias", "numalias", "delay", "wait", "resettimer", "waittimer", "gettimer",
    "getret",
    // files, CSV, system
    "caption", "end", "winexec", "filecreate", "fileremove", "shell", "testfunc", "mesbox",
    "yesnobox", "okcancelbox", "csvopen", "csvclose", "csvread", "csveof", "csvwrite", "readfile",
    "fileexist",
    // text window and fonts
    "spfont", "shadedistance", "windowchip", "windowback", "noteraseman", "defaultfont",
    "underline", "tateyoko", "textoff", "texton", "textmode", "erasetextwindow", "texthide",
    "textshow", "setfont", "font", "setwindow", "setwindow3", "setwindow2",
    // text output
    "automode_time", "automode_time2", "linkcolor", "mojitype", "kidokumode", "setcolor",
    "textbtnstart", "textgosub", "pretextgosub", "automode", "clickskippage", "linepage",
    "linepage2", "kidokuskip", "defaultspeed", "settextspeed", "clickstr", "locate", "puttext",
    "autoclick", "br", "ispage", "isfull", "skipoff", "isskip", "textcommit", "textclear",
    "textspeed", "textspeeddefault", "textbtnoff", "gettextbtnstr", "getcursorpos", "getnextline",
    "erasetextbtn",
    // line breaking
    "rubyoff", "rubyon", "zenkakko", "addkinsoku", "setkinsoku", "kinsoku", "indent",
    // click waits, traps, cursors
    "mousecursor", "lr_trap", "r_trap", "lr_trap2", "trap2", "timertrap", "trap", "setcursor",
    "abssetcursor", "spwait", "movemousecursor", "click", "lrclick", "clickclear", "lr_trap_value",
    "clickpos", "getmousepos",
    // backlog
    "maxkaisoupage", "lookbacksp", "lookbackbutton", "lookbackcolor", "lookbackon", "lookbackoff",
    "getlog", "gettaglog", "getlogtext", "lookbackflush", "checkpage", "gettext",
    // image loading
    "jpegmode", "spi", "createdummy",
    // scene composition
    "getspmode", "bgalia", "humanz", "humanpos", "getspsize", "getwindowsize", "bg", "ld", "lsph",
    "logsp", "logsp2", "strsph", "strsp", "logsph", "logsph2", "lsp", "spstr", "csp", "allsphide",
    "allspresume", "vsp", "cell", "msp", "amsp", "cl", "tal", "repaint", "humanorder", "print",
    "spreload",
    // transition effects
    "seteffectspeed", "geteffectspeed", "windoweffect", "effectblank", "effect", "transmode",
    "effectcut", "quake", "yugami", "flushout", "quakex", "quakey",
    // filters and drawing
    "grptest", "bw2a", "bw2a2", "bw2a3", "bmpcut", "font2bmp", "chainbmp", "convgif", "monocro",
    "nega", "panoramatest", "ofscpy", "ofscopy", "drawclear", "drawfill", "drawbg", "drawbg2",
    "bgcopy", "bgcpy", "drawsp", "drawsp2", "drawsp3", "drawtext", "draw", "blt", "barclear",
    "prnumclear", "bar", "prnum", "sp_rgb_gradation",
    // sound
    "mp3fadeout", "bgmfadeout", "mp3fadein", "bgmfadein", "bgmdownmode", "delbgmvol", "defvoicevol",
    "defsevol", "defmp3vol", "defbgmvol", "soundpressplgin", "lookbackvoice", "clickvoice",
    "selectvoice", "menuselectvoice", "getvoicevol", "getsevol", "chvol", "voicevol", "sevol",
    "mp3vol", "bgmvol", "getmp3vol", "getbgmvol", "voltest", "mp3", "bgmonce", "mp3save", "bgmsave",
    "mp3loop", "bgm", "loopbgm", "loopbgmstop", "play", "playonce", "stop", "mp3stop", "bgmstop",
    "wave", "dwave", "dwaveload", "dwaveplay", "dwaveplayloop", "dwaveloop", "dwavestop",
    "wavestop", "playstop", "waveloop",
    // sound device
    "dsound",
    // CD and mixer
    "cdfadeout", "getcdvol", "setcdvol", "setcdrestorevol", "resetcdrestorevol", "restorecdvol",
    // movies
    "mpegplay", "movie", "mpegplay2", "swf", "avi",
    // archives
    "addlardir", "lar", "lr2", "lr3", "lardir", "arc",
    // save games
    "getsavestr", "savetime", "savetime2", "noloaderror", "loadgosub", "savenumber", "savename",
    "rmode", "savegame", "savegame2", "getscreenshot", "savescreenshot", "savescreenshot2",
    "deletescreenshot", "loadgame", "savefileexist", "saveon", "saveoff",
    // persistent data
    "filelog", "labellog", "globalon",
    // selections
    "selectcolor", "menuselectcolor", "select", "cselgoto", "maskbtn", "btncancel", "csel",
    "getcselnum", "selgosub", "selnum", "getcselstr", "cselbtn",
    // right-click menu
    "rgosub", "roff", "rmenu", "menusetwindow", "systemcall", "reset", "rlookback",
    // input dialogs
    "textfield", "inputstr", "input", "inputnum",
    // buttons
    "transbtn", "btnnowindowerase", "getmouseover", "btndef", "btn", "spbtn2", "spbtn",
    "cellcheckspbtn", "existspbtn", "delbtn", "exbtn_d", "btnarea", "btndown", "spclclk",
    "getpageup", "getskipoff", "getinsert", "getzxc", "getpage", "getcursor", "getfunction",
    "gettab", "getenter", "escoutcursor", "exbtn", "textexbtn", "cellcheckexbtn", "isdown",
    "btnwait", "btntime", "btntimer", "btntime2", "btnwait2", "getbtntimer", "textbtnwait",
    "selectbtnwait", "tbtnwait",
    // start-up and modes
    "game", "definereset", "mode_ext", "mode_wave_demo", "usewheel", "useescspc", "nodv", "ctrlalt",
    "errorsave", "savedir", "mode_merilo", "mode_ovan", "versionstr", "minimizewindow",
    // menu bar
    "resetmenu", "insertmenu", "deletemenu", "killmenu", "menu_full", "menu_click_page",
    "menu_automode", "menu_dwavvol", "menu_click_def", "menu_cd_on", "menu_end", "menu_cd_off",
    "menu_window",
    // plug-ins
    "exec_dll", "setlayer", "layermessage",
    // debug aids
    "debuglog", "createdebugwindow", "chkdbg",
};
const size_t kCommandNameCount = sizeof kCommandNames / sizeof kCommandNames[0];

namespace {

// The groups of handlers, one per subsystem; a name with no handler in any
// group is a command whose subsystem is not built yet.
const CommandGroup* const kGroups[] = {
    &kLabelCommands, &kFlowCommands, &kVariableCommands, &kStartupCommands, &kSystemCommands,
    &kPersistentCommands, &kMenuCommands, &kImageCommands,
    &kArchiveCommands, &kSceneCommands, &kEffectCommands, &kTextCommands,
};

constexpr size_t kSlots = 2048;  // power of two, well above the name count

struct Slot {
  std::string_view name;  // empty = free
  uint32_t hash = 0;
  CommandHandler handler = nullptr;
};

uint32_t hashName(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ uint8_t(c)) * 16777619u;
  return h;
}

// Names are short: a plain loop beats a call to memcmp.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) if (a[i] != b[i]) return false;
  return true;
}

// Open addressing over every known name; built once, read on every statement.
struct CommandHash {
  Slot slots[kSlots];
  CommandHash() {
    for (size_t i = 0; i < kCommandNameCount; ++i) {
      Slot& s = slotFor(kCommandNames[i]);
      s.name = kCommandNames[i];
      s.hash = hashName(s.name);
    }
    for (const CommandGroup* g : kGroups) {
      for (size_t i = 0; i < g->count; ++i) {
        Slot& s = slotFor(g->commands[i].name);
        if (!s.name.empty()) s.handler = g->commands[i].handler;
      }
    }
  }
  Slot& slotFor(std::string_view name) {
    uint32_t i = hashName(name) & (kSlots - 1);
    while (!slots[i].name.empty() && !sameName(name, slots[i].name)) i = (i + 1) & (kSlots - 1);
    return slots[i];
  }
  const Slot* find(std::string_view name) const {
    uint32_t h = hashName(name);
    uint32_t i = h & (kSlots - 1);
    while (!slots[i].name.empty()) {
      if (slots[i].hash == h && sameName(name, slots[i].name)) return &slots[i];
      i = (i + 1) & (kSlots - 1);
    }
    return nullptr;
  }
};

const CommandHash& commandHash() {
  static const CommandHash table;
  return table;
}

void notImplemented(Engine&) {}

}  // namespace

CommandHandler findCommand(std::string_view name) {
  const Slot* s = commandHash().find(name);
  if (s == nullptr) return nullptr;
  return s->handler != nullptr ? s->handler : notImplemented;
}

bool isCommandName(std::string_view name) { return commandHash().find(name) != nullptr; }

bool isNotImplemented(CommandHandler h) { return h == notImplemented; }
