// The developer picture tools (font2bmp, chainbmp, bmpcut, the bw2a family,
// grptest, convgif, panoramatest) and the BMP writer every picture the
// engine writes goes through.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

struct Bitmap;

// Writes `b` as a BMP file named `cp932Name` below the game folder (or below
// `base`, the save folder), through a temporary file and a rename, so a crash
// never leaves half a file. A name that is absolute, climbs out with "..", or
// whose folder does not exist is refused with a message to the player; so is
// a failed write. Returns whether the file was written.
bool writeGamePicture(std::string_view cp932Name, const Bitmap& b, const std::string& base = {});
// The same for any bytes (the tools' text reports).
bool writeGameFile(std::string_view cp932Name, const void* data, size_t size, const std::string& base = {});

// The picture tool commands.
struct CommandGroup;
extern const CommandGroup kPictureToolCommands;
