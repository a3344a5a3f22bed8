// The command table: all built-in command names, and a hash from name to the
// handler that a subsystem provides for it.
#include <cstring>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "platform/encoding.h"

// Builds a fixed-size open-addressing hash table holding every built-in command name, then
// attaches the handlers that command groups supply to names already in it; a group's name that is
// not in the list is collected in unknownHandlerNames instead of being added. Lookup hashes the
// name, starts at the masked hash, and probes linearly until it reaches an empty slot, comparing
// the stored hash before the bytes. A listed name with no handler resolves to an empty handler, so
// callers can tell "known but not implemented" from "unknown", which is null. A separate static
// table holding only names answers isCommandName without an engine.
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
    // single-byte text
    "english", "language",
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
// Derived from the array's size, so adding a name above needs no other change.
const size_t kCommandNameCount = sizeof kCommandNames / sizeof kCommandNames[0];

namespace {

// Masking with kSlots - 1 works as a modulo only because kSlots is a power of two, and probing
// ends only because some slot stays empty, which needs more slots than names.
constexpr size_t kSlots = 2048;  // power of two, well above the name count

// Names are short: a plain loop beats a call to memcmp.
bool sameName(std::string_view a, std::string_view b) {
  // Checking the lengths first keeps the loop from reading past the end of the shorter name.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) if (a[i] != b[i]) return false;
  return true;
}

// An unbuilt table, with no slots, returns null here instead of being indexed, so findCommand on
// it gives null for every name.
const CommandTable::Slot* findSlot(const CommandTable& table, std::string_view name) {
  if (table.slots.empty()) return nullptr;
  uint32_t h = plat::hashName(name);
  uint32_t i = h & (kSlots - 1);
  // Builds only ever fill slots and never empty them, so a name that is absent always reaches an
  // empty slot on its probe path.
  while (!table.slots[i].name.empty()) {
    // The stored hash rules out most colliding names before any bytes are compared.
    if (table.slots[i].hash == h && sameName(name, table.slots[i].name)) return &table.slots[i];
    i = (i + 1) & (kSlots - 1);
  }
  return nullptr;
}

// Returns the slot already holding the name, or else the first empty slot on its probe path, and
// leaves filling it to the caller. There is no empty-table guard, so slots must already hold
// kSlots entries, as buildCommandTable ensures. A name listed twice lands in the same slot.
CommandTable::Slot& slotFor(CommandTable& table, std::string_view name) {
  uint32_t i = plat::hashName(name) & (kSlots - 1);
  while (!table.slots[i].name.empty() && !sameName(name, table.slots[i].name)) i = (i + 1) & (kSlots - 1);
  return table.slots[i];
}

// The names alone, for isCommandName.
const CommandTable& namesOnly() {
  // Built once, on first use, as a function-local static. Passing no groups leaves every handler
  // null, which isCommandName never reads.
  static const CommandTable table = [] {
    CommandTable t;
    buildCommandTable(t, nullptr, 0);
    return t;
  }();
  return table;
}

// Bound to listed names that have no handler; isNotImplemented recognises it by comparing
// addresses.
void notImplemented(Engine&) {}

}  // namespace

void buildCommandTable(CommandTable& table, const CommandGroup* const* groups, size_t groupCount) {
  // Reassigning every slot discards names and handlers from any earlier build of the same table.
  table.slots.assign(kSlots, {});
  table.unknownHandlerNames.clear();
  // Names go in first, so the handler pass below can only attach handlers to listed names.
  for (size_t i = 0; i < kCommandNameCount; ++i) {
    CommandTable::Slot& s = slotFor(table, kCommandNames[i]);
    s.name = kCommandNames[i];
    s.hash = plat::hashName(s.name);
  }
  for (size_t g = 0; g < groupCount; ++g) {
    for (size_t i = 0; i < groups[g]->count; ++i) {
      const CommandDef& def = groups[g]->commands[i];
      CommandTable::Slot& s = slotFor(table, def.name);
      // For an unlisted name, slotFor returns an empty slot that stays unwritten, so the table is
      // unchanged and only the name is recorded. When two groups define the same listed name, the
      // later group's handler replaces the earlier one.
      if (s.name.empty()) table.unknownHandlerNames.push_back(def.name);
      else s.handler = def.handler;
    }
  }
}

// For example, a listed name with a handler returns that handler, a listed name without one
// returns notImplemented, and an unlisted name such as "gotox" returns nullptr.
CommandHandler findCommand(const CommandTable& table, std::string_view name) {
  const CommandTable::Slot* s = findSlot(table, name);
  if (s == nullptr) return nullptr;
  return s->handler != nullptr ? s->handler : notImplemented;
}

// Dereferences e.commands without a check, so the engine must already point at a table.
CommandHandler findCommand(const Engine& e, std::string_view name) { return findCommand(*e.commands, name); }

bool isCommandName(std::string_view name) { return findSlot(namesOnly(), name) != nullptr; }

bool isNotImplemented(CommandHandler h) { return h == notImplemented; }

void clearDispatchCache(Engine& e) {
  // Sets pos to -1 in every entry and changes no other field.
  for (DispatchCacheEntry& c : e.loop.dispatchCache) c.pos = -1;
}
