// Finding the sound files scripts name: a loose file in the game folder, else
// an archive member unpacked into the temporary folder, then a converter
// plug-in for an extension one is registered for; and what the player and
// the author see when a sound is missing or damaged.
#include <cstdio>

#include "archive/archive.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "sound/sound_internal.h"

namespace {

// Unpacked members go into a folder of their route, so a music file that
// streams on is never replaced by a member of the same name played as an effect.
const char* routeFolder(SoundRoute route) {
  static const char* const kFolders[] = {"channel", "wave", "midi", "music"};
  return kFolders[int(route)];
}

// The name a converter writes for a route (MIDI converters make MIDI files).
const char* convertedName(SoundRoute route) { return route == SoundRoute::Midi ? "Lumotmp.mid" : "Lumotmp.wav"; }

std::string lowerExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return ext;
}

// The extensions a route takes without a converter. Other files are given to
// a converter registered for their extension, or else to our own decoders.
bool takenDirectly(SoundRoute route, const std::string& ext) {
  switch (route) {
    case SoundRoute::Channel: return ext == "wav" || ext == "ogg";
    case SoundRoute::Wave: return ext == "wav";
    case SoundRoute::Midi: return ext == "mid";
    case SoundRoute::Music: return true;
  }
  return true;
}

// The library of the first converter entry whose extension part equals `ext`
// byte for byte; "" when there is none.
std::string converterFor(const SoundState& s, const std::string& ext) {
  for (const std::string& entry : s.soundPlugins) {
    size_t bar = entry.find('|');
    if (bar != std::string::npos && entry.compare(bar + 1, std::string::npos, ext) == 0) return entry.substr(0, bar);
  }
  return {};
}

std::string tempFolderFor(SoundRoute route) {
  std::string folder = plat::tempFolder() + "/" + routeFolder(route);
  plat::makeDirectory(folder);
  return folder;
}

// An archive member as a file of its own. A damaged archive is told to the
// author; the sound then counts as missing.
bool unpackMember(Engine& e, const std::string& name, SoundRoute route, SoundFile& out) {
  std::string path, error;
  if (!e.archives.archivesEnabled) return false;
  if (!extractToTemp(e.archives, name, tempFolderFor(route), path, error, &e.libraries)) {
    if (!error.empty()) soundWarning(plat::cp932ToUtf8(name) + ": " + plat::cp932ToUtf8(error));
    return false;
  }
  out.hostPath = out.tempPath = path;
  return true;
}

// A sound found nowhere: the load error, or silence (noloaderror; nodv for a
// channel; a warning under --lenient-assets). Returns false for "nothing plays".
bool missingSound(Engine& e, const std::string& name, SoundRoute route) {
  const SoundState& s = e.sound;
  if (s.noLoadError || (route == SoundRoute::Channel && s.noDv)) return false;
  if (e.policy.lenientAssets) {
    soundWarning("sound " + plat::cp932ToUtf8(name) + " not found; it stays silent");
    return false;
  }
  reportErrorf(e, "ロードエラー", "ファイル%sを開けません。", name.c_str());
}

// Runs the converter registered for the file's extension, if there is one,
// and puts its output in the file's place.
bool convertIfRegistered(Engine& e, const std::string& name, SoundRoute route, SoundFile& f) {
  std::string ext = lowerExtension(name);
  if (takenDirectly(route, ext)) return true;
  std::string library = converterFor(e.sound, ext);
  if (library.empty()) return true;
  std::string output = tempFolderFor(route) + "/" + convertedName(route);
  plat::removeFile(output);
  bool ran = runConverter(e, library, f.hostPath, output);
  releaseSoundFile(f);
  if (!ran) return false;
  // A converter that wrote nothing shows up as a file that cannot be played.
  f.hostPath = f.tempPath = output;
  return true;
}

}  // namespace

bool resolveSoundFile(Engine& e, const std::string& name, SoundRoute route, SoundFile& out) {
  out = SoundFile{};
  std::string error;
  bool found = plat::resolveGameFile(name, plat::FileAccess::Read, out.hostPath, error) ||
               unpackMember(e, name, route, out);
  if (!found) return missingSound(e, name, route);
  return convertIfRegistered(e, name, route, out);
}

void releaseSoundFile(SoundFile& file) { deleteTempFile(file.tempPath); }

void deleteTempFile(std::string& hostPath) {
  if (hostPath.empty()) return;
  plat::removeFile(hostPath);
  hostPath.clear();
}

void soundWarning(const std::string& utf8) { std::fprintf(stderr, "lumora: warning: %s\n", utf8.c_str()); }

void warnUnplayable(const std::string& name, const std::string& reason) {
  soundWarning("sound " + plat::cp932ToUtf8(name) + " cannot be played (" + reason + "); it stays silent");
}
