// The backlog's record: the text of the last pages and the name tags of the
// display lines, kept for the backlog viewer and saved with the game; the
// viewer's looks; the operations text output and the commands use.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/surface.h"

struct Engine;

constexpr int32_t kDefaultBacklogPages = 16;    // pages kept (`maxkaisoupage`)
constexpr int32_t kMaxBacklogPageBytes = 4999;  // text of one page
constexpr int32_t kMaxBacklogPagesLimit = 4096; // the most pages `maxkaisoupage` may keep
constexpr int32_t kMaxBacklogTags = 4096;       // name tags kept (a page may have many lines)
constexpr uint32_t kDefaultLookbackColour = 0xFFFF40;
constexpr int32_t kLookbackButtons = 4;         // older on/off, newer on/off

struct Backlog {
  std::vector<std::string> pages;  // closed pages, oldest first (CP932)
  std::vector<std::string> tags;   // name tags of the display lines, oldest first
  std::string current;             // the page on screen
  int32_t closed = 0;              // `current` was added to `pages` and nothing followed
  int32_t maxPages = kDefaultBacklogPages;
  int32_t recordingOn = 1;         // `lookbackon` / `lookbackoff`
  int32_t singleByteOpen = 0;      // `current` ends inside backquotes: its text is single-byte text
};

// The backlog viewer: its colour, its arrow buttons, and whether it is open.
struct BacklogViewer {
  uint32_t colour = kDefaultLookbackColour;        // `lookbackcolor`, 0xRRGGBB
  std::string buttonTags[kLookbackButtons] = {"uoncur.bmp", "uoffcur.bmp", "doncur.bmp", "doffcur.bmp"};  // image tags
  Surface buttons[kLookbackButtons];               // loaded when the viewer first needs them
  bool buttonsLoaded = false;
  int32_t olderSprite = -1, newerSprite = -1;      // `lookbacksp`: sprites as the buttons
  int32_t open = 0;                                // the viewer is on screen
  int32_t page = 0;                                // the page it shows (1 = the newest)
};

// Page record, as text output fills it (each does nothing while recording
// is off). A page longer than the record keeps its beginning.
void backlogAppend(Engine& e, std::string_view bytes);
void backlogAppendNewline(Engine& e);
// Characters drawn in single-byte text or not: the record puts a backquote
// where the two kinds meet, so the viewer lays them out as the window did.
void backlogAppendText(Engine& e, std::string_view chars, bool singleByte);
// A page record as the script reads it: without the backquotes that mark
// its single-byte text.
std::string withoutBackquotes(std::string_view page);
// Closes the page on screen: a page with text becomes the newest entry, and
// the oldest go once there are more than `maxkaisoupage`.
void endLogPage(Engine& e);
// A display line ran the name-tag routine: its name (or "").
void backlogAddTag(Engine& e, std::string_view tag);
// Empties pages, tags and the page on screen (reset, `setwindow`, `lookbackflush`).
void flushBacklog(Engine& e);
// n = 0: the page on screen; n >= 1: the n-th newest closed page; "" beyond.
std::string backlogPage(const Engine& e, int32_t n);
// The n-th newest name tag (n >= 1); "" for 0 and beyond.
std::string backlogTag(const Engine& e, int32_t n);

// Opens the backlog viewer in the text window and waits until the player
// leaves it. Returns 1 when it was shown, 0 when there was nothing to show
// (the refusal sound plays) or the game is resetting or quitting.
int32_t backlogViewer(Engine& e);

// Adds the "backlog" section of the state dump to `json`.
void appendBacklogJson(const Engine& e, std::string& json);
