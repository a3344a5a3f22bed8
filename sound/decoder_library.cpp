// The native libraries a game may ship for its sound: "lrogg.dll" (a sound
// engine of its own that takes over the channels and the music), "oggdec.dll"
// (an ogg decoder for the channels) and the converter plug-ins' "expand".
// Only their call shapes are ours; without them our own decoders serve.
#include <vector>

#include "archive/archive.h"
#include "engine/engine.h"
#include "platform/library.h"
#include "platform/platform.h"
#include "sound/sound_internal.h"

namespace {

constexpr const char* kLroggName = "lrogg.dll";
constexpr const char* kOggdecName = "oggdec.dll";
constexpr uint32_t kMaxDecodedBytes = 512u << 20;  // more than an hour of CD-quality sound: a lying library
constexpr uint16_t kMaxOggChannels = 8;
constexpr uint32_t kMaxOggRate = 384000;
constexpr uint16_t kPcmCoding = 1;
constexpr uint16_t kBitsPerSample = 16;
// Twelve bytes of RIFF header, a 24-byte fmt chunk and the 8-byte data chunk header give 44, so
// the sound starts at this offset.
constexpr uint32_t kWavHeaderBytes = 44;

template <class Proc>
Proc entry(Engine& e, const char* library, const char* name) {
  std::string error;
  // The lookup's error text is dropped, so a missing library or entry comes back only as a null
  // pointer of the requested type.
  return reinterpret_cast<Proc>(plat::lookupLibraryEntry(e.libraries, library, name, error));
}

// "lrogg.dll" is used only with every entry the runtime calls.
void takeLrogg(Engine& e) {
  DecoderLibraries& L = e.sound.libraries;
  auto initialize = entry<LroggPlain>(e, kLroggName, "Initialize");
  L.finalize = entry<LroggPlain>(e, kLroggName, "Finalize");
  L.open = entry<LroggOpen>(e, kLroggName, "Open");
  L.play = entry<LroggPlay>(e, kLroggName, "Play");
  L.close = entry<LroggClose>(e, kLroggName, "Close");
  L.isPlaying = entry<LroggIsPlaying>(e, kLroggName, "IsPlaying");
  L.volume = entry<LroggVolume>(e, kLroggName, "Volume");
  // Initialize and Finalize may be absent, but the library is taken only when all five playing
  // entries are found.
  L.lrogg = L.open && L.play && L.close && L.isPlaying && L.volume;
  if (!L.lrogg) {
    soundWarning("lrogg.dll lacks some of Open, Play, Close, IsPlaying and Volume; it is not used");
    return;
  }
  // Initialize runs only after the library has been accepted, so a library that is turned down is
  // never initialized.
  if (initialize) initialize();
}

void takeOggdec(Engine& e) {
  DecoderLibraries& L = e.sound.libraries;
  L.oggOpen = entry<OggOpenProc>(e, kOggdecName, "OggOpen");
  L.oggDecode = entry<OggDecodeProc>(e, kOggdecName, "OggDecode");
  L.oggClose = entry<OggCloseProc>(e, kOggdecName, "OggClose");
  // The decoder is used only when all three entries are present.
  L.oggdec = L.oggOpen && L.oggDecode && L.oggClose;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
  // Little-endian: the low byte goes first, and bits above 16 are dropped.
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  // Low half first, keeping the whole value little-endian.
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A PCM WAVE header for `bytes` of 16-bit sound.
std::vector<uint8_t> wavHeader(uint16_t channels, uint32_t rate, uint32_t bytes) {
  std::vector<uint8_t> h;
  // Bytes per frame: stereo gives 2 * 16 / 8 = 4.
  uint16_t block = uint16_t(channels * kBitsPerSample / 8);
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after its own id and size field, that is 36 + bytes.
  put32(h, kWavHeaderBytes - 8 + bytes);
  h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // 16 is the fmt chunk length for plain PCM.
  put32(h, 16);
  put16(h, kPcmCoding);
  put16(h, channels);
  put32(h, rate);
  // Byte rate: 44100 Hz stereo gives 44100 * 4 = 176400.
  put32(h, rate * block);
  put16(h, block);
  put16(h, kBitsPerSample);
  h.insert(h.end(), {'d', 'a', 't', 'a'});
  put32(h, bytes);
  return h;
}

}  // namespace

void probeDecoderLibraries(Engine& e) {
  DecoderLibraries& L = e.sound.libraries;
  // Probing happens once per engine, and startSoundCycle carries the libraries over from cycle to
  // cycle.
  if (L.probed) return;
  L.probed = true;
  // A library that is not there is the normal case: nothing is said.
  std::string error;
  // Once lrogg.dll's Open is found, oggdec.dll is not looked at, even when takeLrogg then turns
  // lrogg.dll down.
  if (plat::lookupLibraryEntry(e.libraries, kLroggName, "Open", error) != nullptr) {
    takeLrogg(e);
    return;
  }
  if (plat::lookupLibraryEntry(e.libraries, kOggdecName, "OggOpen", error) != nullptr) takeOggdec(e);
}

bool libraryOpen(Engine& e, int32_t channel, const std::string& name) {
  const DecoderLibraries& L = e.sound.libraries;
  if (!L.lrogg) return false;
  std::string hostPath, error;
  int32_t offset = 0, length = 0;
  // A loose file is tried before an archive member; for a loose file, offset and length stay 0.
  bool found = plat::resolveGameFile(name, plat::FileAccess::Read, hostPath, error) ||
               (e.archives.archivesEnabled && larGetFile(e.archives, name, hostPath, offset, length));
  // A nonzero result from Open means the channel is ready.
  return found && L.open(channel, hostPath.c_str(), offset, length) != 0;
}

void libraryClose(Engine& e, int32_t channel) {
  if (e.sound.libraries.lrogg) e.sound.libraries.close(channel);
}

bool libraryPlaying(const Engine& e, int32_t channel) {
  return e.sound.libraries.lrogg && e.sound.libraries.isPlaying(channel) != 0;
}

void libraryVolume(Engine& e, int32_t channel, int32_t gain) {
  if (e.sound.libraries.lrogg) e.sound.libraries.volume(channel, gain);
}

void libraryPlay(Engine& e, int32_t channel, bool loop) {
  if (e.sound.libraries.lrogg) e.sound.libraries.play(channel, loop ? 1 : 0);
}

bool decodeWithOggdec(Engine& e, const std::string& hostPath, std::string& wavPath, std::string& reason) {
  const DecoderLibraries& L = e.sound.libraries;
  // The comma operator sets the reason and returns false in one statement.
  if (!L.oggdec) return reason = "no ogg decoder library", false;
  uint16_t channels = 0;
  uint32_t rate = 0, bytes = 0;
  // The outputs start at zero, so a call that leaves them untouched fails the checks below.
  L.oggOpen(hostPath.c_str(), &channels, &rate, &bytes);
  uint32_t block = uint32_t(channels) * kBitsPerSample / 8;
  if (channels == 0 || channels > kMaxOggChannels || rate == 0 || rate > kMaxOggRate || bytes < block ||
      bytes > kMaxDecodedBytes) {
    L.oggClose();
    return reason = "oggdec.dll gave no usable sound", false;
  }
  // Trims to whole frames: with a block of 4, 1003 bytes become 1000.
  bytes -= bytes % block;
  std::vector<uint8_t> file = wavHeader(channels, rate, bytes);
  file.resize(file.size() + bytes);
  // Decoding writes straight after the header, into the space added by resize.
  L.oggDecode(file.data() + kWavHeaderBytes, bytes);
  L.oggClose();
  // The name is fixed, so each decode replaces the file from the previous one.
  wavPath = plat::tempFolder() + "/channel-oggdec.wav";
  if (!plat::writeFileAtomic(wavPath, file.data(), file.size())) {
    // Cleared so that the caller never holds a path to a file that was not written.
    wavPath.clear();
    return reason = "cannot write the decoded sound", false;
  }
  return true;
}

bool runConverter(Engine& e, const std::string& library, const std::string& source, const std::string& destination) {
  // Plug-in call site: converters load through the one library cache every plug-in goes through.
  std::string error;
  // On failure, the lookup fills error, and that text goes into the warning.
  auto expand = reinterpret_cast<ExpandProc>(plat::lookupLibraryEntry(e.libraries, library, "expand", error));
  if (expand == nullptr) {
    soundWarning("sound converter: " + error);
    return false;
  }
  expand(source.c_str(), destination.c_str());
  // True only means that expand was found and called, because its result is not read.
  return true;
}
