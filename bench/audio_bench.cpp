// Mixing speed of the real SDL_mixer path: 8 busy channels plus looping music,
// reported as seconds of audio mixed per second of wall time (x real time).
//
// How it is driven: SDL's "disk" audio driver with no delay between buffers
// writes the mix to /dev/null as fast as the mixer makes it, so the mixing
// thread does exactly the work a sound card would ask for (music decoding,
// channel mixing with gain, the post-mix), only unthrottled. The tap counts
// the frames; one iteration is the wall time the mixer takes for one second
// of audio.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/audio.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kBusyChannels = 8;
constexpr int32_t kSourceRate = 22050;    // typical of effects and voices: the mixer resamples
constexpr int32_t kToneFrames = kSourceRate;  // one second each, looping
constexpr int32_t kMusicSeconds = 4;

struct FrameCounter {
  std::mutex lock;
  std::condition_variable moved;
  uint64_t frames = 0;
};

void countFrames(const int16_t*, int32_t frameCount, void* context) {
  auto* c = static_cast<FrameCounter*>(context);
  {
    std::lock_guard<std::mutex> guard(c->lock);
    c->frames += uint64_t(frameCount);
  }
  c->moved.notify_one();
}

void put(std::ofstream& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(char((v >> (8 * i)) & 0xFF));
}

// A 16-bit stereo sine tone as a PCM WAV file.
void writeTone(const std::string& path, double hz, int32_t rate, int32_t frames) {
  std::ofstream out(path, std::ios::binary);
  uint32_t data = uint32_t(frames) * 4;
  out << "RIFF";
  put(out, 36 + data, 4);
  out << "WAVEfmt ";
  put(out, 16, 4);
  put(out, 1, 2);
  put(out, 2, 2);
  put(out, uint32_t(rate), 4);
  put(out, uint32_t(rate) * 4, 4);
  put(out, 4, 2);
  put(out, 16, 2);
  out << "data";
  put(out, data, 4);
  for (int32_t i = 0; i < frames; ++i) {
    uint32_t v = uint16_t(int16_t(6000 * std::sin(2 * M_PI * hz * i / rate)));
    put(out, v, 2);
    put(out, v, 2);
  }
}

// Music as games ship it: Ogg Vorbis when the encoder is there, else WAV.
std::string writeMusic(const std::string& dir) {
  std::string wav = dir + "/music.wav", ogg = dir + "/music.ogg";
  writeTone(wav, 330.0, 44100, 44100 * kMusicSeconds);
  std::string cmd = "oggenc -Q -o '" + ogg + "' '" + wav + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0 ? ogg : wav;
}

void BM_MixEightChannelsAndMusic(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string dir = std::filesystem::temp_directory_path() / "lumora-audio-bench";
  std::filesystem::create_directories(dir);
  plat::Options options;
  options.backend = plat::Backend::Sdl;
  options.gameDir = dir;
  std::string error;
  if (!plat::init(options, error) || !plat::audioDeviceOpen()) {
    plat::shutdown();
    return state.SkipWithError(("no mixer: " + error).c_str());
  }
  for (int32_t ch = 1; ch <= kBusyChannels; ++ch) {
    std::string path = dir + "/tone" + std::to_string(ch) + ".wav";
    writeTone(path, 220.0 * ch, kSourceRate, kToneFrames);
    if (!plat::loadChannel(ch, path, error)) return state.SkipWithError(error.c_str());
    plat::setChannelGain(ch, -300 * ch);
    plat::playChannel(ch, true);
  }
  std::string music = writeMusic(dir);
  if (!plat::playMusic(music, true, 0, error)) return state.SkipWithError(error.c_str());
  plat::setMusicVolume(80);
  state.SetLabel(music.substr(music.size() - 3) + " music");

  FrameCounter counter;
  plat::setAudioTap(countFrames, &counter);
  double wallSeconds = 0;
  for (auto _ : state) {
    std::unique_lock<std::mutex> guard(counter.lock);
    uint64_t target = counter.frames + plat::kAudioRate;
    auto start = std::chrono::steady_clock::now();
    counter.moved.wait(guard, [&] { return counter.frames >= target; });
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    wallSeconds += took.count();
  }
  plat::setAudioTap(nullptr, nullptr);
  plat::shutdown();
  std::filesystem::remove_all(dir);
  // Each iteration is one second of audio.
  if (wallSeconds > 0) state.counters["x_realtime"] = double(state.iterations()) / wallSeconds;
}
BENCHMARK(BM_MixEightChannelsAndMusic)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
