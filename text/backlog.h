// The backlog's record: the text of the last pages and the name tags of the
// display lines, kept for the backlog viewer and saved with the game.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kDefaultBacklogPages = 16;   // pages kept (`maxkaisoupage`)
constexpr int32_t kMaxBacklogPageBytes = 4999; // text of one page

struct Backlog {
  std::vector<std::string> pages;  // closed pages, oldest first (CP932)
  std::vector<std::string> tags;   // name tags of the display lines, oldest first
  std::string current;             // the page on screen
  int32_t closed = 0;              // `current` was added to `pages` and nothing followed
  int32_t maxPages = kDefaultBacklogPages;
  int32_t recordingOn = 1;         // `lookbackon` / `lookbackoff`
};
