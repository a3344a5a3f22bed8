// The script checker: reads a game's script as the runtime loads it and,
// without running it, lists its faults with file and line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Engine;

enum class FindingLevel { Error, Warning };

struct Finding {
  std::string file;      // "0.txt", "05.txt" or the scrambled file's name
  int32_t line = 0;      // from 1, as the runtime's error reports count
  FindingLevel level = FindingLevel::Error;
  std::string message;   // UTF-8
  int32_t offset = 0;    // where in the loaded script it was found
};

// What was looked at besides the findings.
struct CheckSummary {
  int64_t statements = 0;        // commands and display lines walked
  int64_t shapedCommands = 0;    // commands whose arguments were read by their shape
  int64_t tokenisedCommands = 0; // commands only read to the end of the statement
  int64_t userCommands = 0;      // calls of `defsub` commands
  int64_t runtimeNames = 0;      // labels and file names built at run time (not checked)
  int32_t labels = 0;            // labels in the table
  int32_t errors = 0;
  int32_t warnings = 0;
};

struct CheckResult {
  std::vector<Finding> findings;  // sorted by file and line
  CheckSummary summary;
  std::string scriptSource;       // "numbered files", "lumotale.dat", "lumotale.zat" or "given bytes"
};

// Checks the script of the game in the platform's game folder (or the bytes
// handed in as e.script.given). `e` is a fresh engine used only for reading:
// its variables, aliases and labels are the checker's. Never throws for a
// fault of the script: every fault becomes a finding.
CheckResult checkScript(Engine& e);

// The findings one per line ("FILE:LINE: level: message"), then the summary
// line; `quiet` leaves out the warnings.
std::string formatCheckText(const CheckResult& r, bool quiet);
// The same as one JSON object: {"findings":[…],"summary":{…}}.
std::string formatCheckJson(const CheckResult& r, bool quiet);
