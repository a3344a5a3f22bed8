// The platform's sound: the WAV header reader, the clock model of channels,
// the loop pair and the music, CD track lookup, and the real SDL_mixer path
// on SDL's dummy audio driver (sample values checked through the tap).
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/audio.h"
#include "platform/wav.h"
#include "tests/test_support.h"

namespace {

using testkit::TempGame;

// The WAVE format code for plain PCM samples.
constexpr uint16_t kPcm = 1;

// What a generated WAV file holds.
struct WavSpec {
  uint16_t coding = kPcm;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  uint32_t frames = 22050 / 4;  // 250 ms
  int64_t claimedData = -1;     // the data chunk's stated size; -1: the true one
  bool dataFirst = false;       // put the data chunk before fmt
  std::string before;           // raw chunks between fmt and data
  int16_t level = 0;            // a constant level instead of a 440 Hz sine
};

// Little-endian, as RIFF stores every number.
void put16(std::string& s, uint32_t v) { s += char(v & 0xFF); s += char((v >> 8) & 0xFF); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF); put16(s, v >> 16); }

// A RIFF chunk: four-byte id, body size, body, and a zero pad after an odd body. The size counts
// only the body, so "abc" is stated as 3 but takes 4 bytes after the 8-byte head.
std::string chunk(const char* id, const std::string& body) {
  std::string c(id, 4);
  put32(c, uint32_t(body.size()));
  c += body;
  if (body.size() & 1) c += '\0';
  return c;
}

std::string makeWav(const WavSpec& w) {
  std::string fmt;
  // Bytes per frame. With 12 bits and one channel the integer division gives 1, so the fmt chunk
  // states a block that holds no whole sample.
  uint16_t block = uint16_t(w.channels * w.bits / 8);
  put16(fmt, w.coding);
  put16(fmt, w.channels);
  put32(fmt, w.rate);
  put32(fmt, w.rate * block);
  put16(fmt, block);
  put16(fmt, w.bits);
  std::string data;
  for (uint32_t i = 0; i < w.frames; ++i) {
    double t = double(i) / w.rate;
    // A 440 Hz sine of amplitude 8000 unless a level is given; a level of 0 therefore means the
    // sine.
    int v = w.level ? w.level : int(8000 * std::sin(2 * M_PI * 440 * t));
    for (uint16_t c = 0; c < w.channels; ++c) {
      // 8-bit WAV samples are unsigned around 128, so the 16-bit value is divided by 256 and
      // shifted up.
      if (w.bits == 8) data += char(128 + v / 256);
      else put16(data, uint16_t(int16_t(v)));
    }
  }
  std::string dataChunk = chunk("data", data);
  // A claimed size is written as it is, with no pad, so the chunk can state more data than
  // follows.
  if (w.claimedData >= 0) {
    dataChunk = "data";
    put32(dataChunk, uint32_t(w.claimedData));
    dataChunk += data;
  }
  std::string body = "WAVE";
  // With dataFirst the `before` chunks are left out; otherwise they sit between fmt and data.
  body += w.dataFirst ? dataChunk + chunk("fmt ", fmt) : chunk("fmt ", fmt) + w.before + dataChunk;
  std::string file = "RIFF";
  // The RIFF size covers everything after itself, "WAVE" included.
  put32(file, uint32_t(body.size()));
  return file + body;
}

// A tiny Standard MIDI File: one note on channel 1.
std::string tinyMidi() {
  std::string m("MThd\0\0\0\6\0\0\0\1\0\x60", 14);
  std::string track("\0\x90\x3C\x60\x60\x80\x3C\0\0\xFF\x2F\0", 12);
  m += "MTrk";
  // MIDI lengths are big-endian, unlike put32, so the placeholder becomes three zeros with the
  // track size as its last byte, which holds while the track is under 256 bytes.
  put32(m, 0);
  m.replace(m.size() - 4, 4, std::string{0, 0, 0, char(track.size())});
  return m + track;
}

// Runs the platform on the headless backend (virtual clock) over a folder.
class AudioClock : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Options o;
    o.gameDir = game.dir();
    std::string error;
    ASSERT_TRUE(plat::init(o, error)) << error;
  }
  // Each test shuts the platform down, so every test initializes its own.
  void TearDown() override { plat::shutdown(); }
  std::string wav(const std::string& name, const WavSpec& spec) {
    game.write(name, makeWav(spec), true);
    return game.path(name);
  }
  TempGame game;
};

// 500 ms of 8-bit stereo at 11025 Hz.
WavSpec eightBitStereo() {
  WavSpec w;
  w.channels = 2;
  w.rate = 11025;
  w.bits = 8;
  // 5512 frames at 11025 Hz is 499.95 ms, which is read back as 500.
  w.frames = 11025 / 2;
  return w;
}

struct HeaderRow {
  const char* name;
  std::string bytes;
  bool ok;
  uint32_t lengthMs;   // when ok
  const char* reason;  // part of the reason when not
};

TEST(AudioWavHeader, ReadsLengthsAndRefusesDamage) {
  WavSpec stereo8 = eightBitStereo();
  WavSpec lying;
  // 10 << 20 is 10 485 760 bytes. The row still expects 250 ms, so the length must come from the
  // bytes actually present.
  lying.claimedData = 10 << 20;  // ten megabytes claimed, 250 ms present
  WavSpec odd;
  // chunk pads "abc" to 4 bytes; the reader must skip the pad to find the data.
  odd.before = chunk("LIST", "abc");  // an odd-sized chunk is padded
  WavSpec first;
  first.dataFirst = true;
  WavSpec mp3InWav;
  mp3InWav.coding = 0x55;
  WavSpec empty;
  empty.frames = 0;
  WavSpec bits12;
  bits12.bits = 12;
  std::string shortFmt = makeWav({});
  // 12 bytes of RIFF head and 8 of fmt head put the fmt body at 20 to 36, so a cut at 30 lands
  // inside it.
  shortFmt.resize(30);  // the file ends inside the fmt chunk
  // 5512 frames at 22050 Hz is 249.98 ms, and 250 is expected. The coding 0x55 is reported in
  // decimal, as 85.
  const HeaderRow rows[] = {
      {"16-bit mono", makeWav({}), true, 250, ""},
      {"8-bit stereo", makeWav(stereo8), true, 500, ""},
      {"data size lies", makeWav(lying), true, 250, ""},
      {"odd chunk before data", makeWav(odd), true, 250, ""},
      {"data before fmt", makeWav(first), false, 0, "data chunk before the fmt chunk"},
      {"unknown coding", makeWav(mp3InWav), false, 0, "unsupported WAVE coding 85"},
      {"no frames", makeWav(empty), false, 0, "no sound data"},
      {"odd sample size", makeWav(bits12), false, 0, "12 bits"},
      {"cut in fmt", shortFmt, false, 0, "truncated fmt chunk"},
      {"not RIFF", std::string("RIFX\0\0\0\0WAVEfmt ", 16), false, 0, "not a RIFF WAVE file"},
  };
  for (const HeaderRow& r : rows) {
    plat::WavInfo info;
    std::string error;
    const auto* p = reinterpret_cast<const uint8_t*>(r.bytes.data());
    bool ok = plat::readWavHeader(p, r.bytes.size(), r.bytes.size(), info, error);
    EXPECT_EQ(ok, r.ok) << r.name << ": " << error;
    if (ok) {
      EXPECT_EQ(plat::wavLengthMs(info), r.lengthMs) << r.name;
    } else {
      EXPECT_NE(error.find(r.reason), std::string::npos) << r.name << ": " << error;
    }
  }
}

TEST_F(AudioClock, BadFilesFailWithAReasonAndLeaveTheChannelEmpty) {
  game.write("garbage.wav", "this is not a sound file at all, only words", true);
  game.write("empty.ogg", "", true);
  game.write("fake.ogg", "OggS but nothing that a demuxer can read", true);
  // Three files that are not usable sound and one that is missing, each with its own reason.
  const struct { const char* name; const char* reason; } rows[] = {
      {"missing.wav", "cannot open"},
      {"garbage.wav", "not a sound file"},
      {"empty.ogg", "not a sound file"},
      {"fake.ogg", "cannot decode"},
  };
  for (const auto& r : rows) {
    std::string error;
    EXPECT_FALSE(plat::loadChannel(3, game.path(r.name), error)) << r.name;
    EXPECT_NE(error.find(r.reason), std::string::npos) << r.name << ": " << error;
    // After a failed load the channel has nothing to play and no length.
    EXPECT_FALSE(plat::playChannel(3, false)) << r.name;
    EXPECT_EQ(plat::channelLengthMs(3), 0u) << r.name;
  }
  std::string error;
  // A channel number equal to kMixChannels is refused even with a good file.
  EXPECT_FALSE(plat::loadChannel(plat::kMixChannels, wav("ok.wav", {}), error));
}

TEST_F(AudioClock, OneShotSoundsUntilItsLengthPassesAndALoopNeverCounts) {
  std::string error;
  ASSERT_TRUE(plat::loadChannel(1, wav("a.wav", {}), error)) << error;
  ASSERT_TRUE(plat::loadChannel(plat::kVoiceChannel, wav("v.wav", {}), error)) << error;
  EXPECT_EQ(plat::channelLengthMs(1), 250u);
  EXPECT_FALSE(plat::channelPlaying(1));  // loaded, not started
  plat::playChannel(1, false);
  // The voice channel loops. channelPlaying counts only one-shot plays, so it reads false while
  // the loop runs.
  plat::playChannel(plat::kVoiceChannel, true);
  // 5512 frames make the sound 250 ms long: still on at 249 ms, over at 250.
  plat::sleepMs(249);
  EXPECT_TRUE(plat::channelPlaying(1));
  EXPECT_FALSE(plat::channelPlaying(plat::kVoiceChannel));
  plat::sleepMs(1);
  EXPECT_FALSE(plat::channelPlaying(1));
  plat::sleepMs(10000);
  plat::AudioInfo info;
  plat::audioInfo(info);
  EXPECT_FALSE(info.channels[1].playing);
  EXPECT_EQ(info.channels[1].file, game.path("a.wav"));  // a finished play stays loaded
  EXPECT_TRUE(info.channels[0].playing);
  EXPECT_TRUE(info.channels[0].loop);
  plat::playChannel(1, false);  // plays again from the start
  EXPECT_TRUE(plat::channelPlaying(1));
  plat::stopChannel(1);
  EXPECT_FALSE(plat::channelPlaying(1));
  EXPECT_FALSE(plat::playChannel(1, false));  // stopping released the sound
}

TEST_F(AudioClock, GainIsClampedAndKeptAcrossLoads) {
  std::string error;
  // Gains set before anything is loaded: -20000 is raised to kSilentGain, 300 is lowered to
  // kFullGain, and channel 5 keeps its gain through the load.
  plat::setChannelGain(5, -20000);
  plat::setChannelGain(6, 300);
  ASSERT_TRUE(plat::loadChannel(5, wav("a.wav", {}), error));
  plat::stopChannel(5);
  plat::AudioInfo info;
  plat::audioInfo(info);
  EXPECT_EQ(info.channels[5].gain, plat::kSilentGain);
  EXPECT_EQ(info.channels[6].gain, plat::kFullGain);
  // No audio device is reported in this fixture.
  EXPECT_FALSE(info.device);
}

TEST_F(AudioClock, LoopPairHandsOverAtTheIntroLength) {
  WavSpec intro, body;
  intro.frames = 22050 * 3 / 10;  // 300 ms
  body.frames = 22050 / 5;        // 200 ms
  std::string error;
  // The -500 gain goes to the loop body, as audioInfo shows after the hand-over.
  ASSERT_TRUE(plat::startLoopbgm(wav("intro.wav", intro), wav("loop.wav", body), -500, error)) << error;
  EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Intro);
  EXPECT_TRUE(plat::channelPlaying(plat::kLoopIntroChannel));
  plat::sleepMs(299);
  EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Intro);
  // The hand-over comes exactly when the intro's 300 ms have passed.
  plat::sleepMs(1);
  EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Loop);
  // A minute later the body is still looping, far past its own 200 ms.
  plat::sleepMs(60000);
  plat::AudioInfo info;
  plat::audioInfo(info);
  EXPECT_EQ(info.loopbgm, plat::LoopbgmState::Loop);
  EXPECT_TRUE(info.channels[plat::kLoopBodyChannel].playing);
  EXPECT_TRUE(info.channels[plat::kLoopBodyChannel].loop);
  EXPECT_EQ(info.channels[plat::kLoopBodyChannel].gain, -500);
  EXPECT_EQ(info.channels[plat::kLoopIntroChannel].file, "");  // the intro is released
  // Channel 50 is free after the hand-over: using it leaves the loop alone.
  plat::stopChannel(plat::kLoopIntroChannel);
  ASSERT_TRUE(plat::loadChannel(plat::kLoopIntroChannel, wav("fx.wav", {}), error));
  plat::playChannel(plat::kLoopIntroChannel, false);
  EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Loop);
  EXPECT_TRUE(plat::channelPlaying(plat::kLoopIntroChannel));
  // Channel 51 is the pair's own: touching it ends the pair.
  plat::stopChannel(plat::kLoopBodyChannel);
  EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Idle);
  // The pair starts again from the files already written, and stopLoopbgm stops the body and
  // returns to Idle.
  ASSERT_TRUE(plat::startLoopbgm(game.path("intro.wav"), game.path("loop.wav"), 0, error)) << error;
  plat::stopLoopbgm();
  plat::audioInfo(info);
  EXPECT_EQ(info.loopbgm, plat::LoopbgmState::Idle);
  EXPECT_FALSE(info.channels[plat::kLoopBodyChannel].playing);
}

TEST_F(AudioClock, LoopPairWithoutItsIntroStartsTheLoopAtOnce) {
  std::string error;
  // The call reports failure and names the missing intro, even though the body is already running.
  EXPECT_FALSE(plat::startLoopbgm(game.path("none.wav"), wav("loop.wav", {}), 0, error));
  EXPECT_NE(error.find("none.wav"), std::string::npos) << error;
  EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Loop);
  plat::AudioInfo info;
  plat::audioInfo(info);
  EXPECT_TRUE(info.channels[plat::kLoopBodyChannel].playing);
  // Both missing: nothing runs.
  EXPECT_FALSE(plat::startLoopbgm(game.path("none.wav"), game.path("none2.wav"), 0, error));
  EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Idle);
}

TEST_F(AudioClock, MusicPlaysFadesAndStops) {
  WavSpec piece;
  piece.frames = 22050 * 2;  // 2 s
  std::string path = wav("bgm.wav", piece), error;
  ASSERT_TRUE(plat::playMusic(path, false, 500, error)) << error;
  plat::AudioInfo info;
  plat::audioInfo(info);
  EXPECT_EQ(info.music.fading, plat::MusicFade::In);
  // The fade-in ends exactly at its 500 ms.
  plat::sleepMs(500);
  plat::audioInfo(info);
  EXPECT_EQ(info.music.fading, plat::MusicFade::None);
  EXPECT_TRUE(plat::musicPlaying());
  plat::stopMusic(300);  // fades out over 300 ms, then ends
  plat::audioInfo(info);
  EXPECT_EQ(info.music.fading, plat::MusicFade::Out);
  EXPECT_EQ(plat::musicFile(), path);
  plat::sleepMs(300);
  EXPECT_FALSE(plat::musicPlaying());
  // When the fade-out ends, the current file is cleared as well.
  EXPECT_EQ(plat::musicFile(), "");

  ASSERT_TRUE(plat::playMusic(path, false, 0, error));
  plat::sleepMs(2000);
  EXPECT_FALSE(plat::musicPlaying());      // a one-shot piece ends at its length
  EXPECT_EQ(plat::musicFile(), path);      // and is still the current piece
  ASSERT_TRUE(plat::playMusic(path, true, 0, error));
  plat::sleepMs(60000);
  EXPECT_TRUE(plat::musicPlaying());
  plat::setMusicVolume(150);
  plat::audioInfo(info);
  // 150 is above the top, so the volume is clamped to kMaxMusicVolume.
  EXPECT_EQ(info.music.volume, plat::kMaxMusicVolume);
  plat::stopMusic(0);
  EXPECT_FALSE(plat::musicPlaying());

  // MIDI: the file does not tell its length, so a piece plays until stopped.
  game.write("tune.mid", tinyMidi(), true);
  ASSERT_TRUE(plat::playMusic(game.path("tune.mid"), false, 0, error)) << error;
  plat::sleepMs(60000);
  EXPECT_TRUE(plat::musicPlaying());
  game.write("garbage.mid", std::string("MThd\0\0\0\6\0\0\0\0\0\x60", 14), true);  // no tracks
  // A failed play leaves no current piece: the MIDI file that was playing is gone from musicFile
  // too.
  EXPECT_FALSE(plat::playMusic(game.path("garbage.mid"), true, 0, error));
  EXPECT_NE(error.find("invalid MIDI header"), std::string::npos) << error;
  EXPECT_EQ(plat::musicFile(), "");
}

TEST_F(AudioClock, CdTracksAreFoundByNumberAndKind) {
  // Mixed-case names and five extensions; the .txt file is not a sound kind and is never found.
  for (const char* name : {"cd/track02.ogg", "cd/TRACK03.MP3", "cd/track03.wav", "cd/track10.flac", "cd/track11.txt"}) {
    game.write(name, "x", true);
  }
  EXPECT_EQ(plat::findCdTrack(1), "");
  EXPECT_EQ(plat::findCdTrack(2), game.path("cd/track02.ogg"));
  EXPECT_EQ(plat::findCdTrack(3), game.path("cd/TRACK03.MP3"));  // .mp3 before .wav
  EXPECT_EQ(plat::findCdTrack(10), game.path("cd/track10.flac"));
  EXPECT_EQ(plat::findCdTrack(11), "");
  EXPECT_EQ(plat::findCdTrack(0), "");
  // Three tracks exist, yet the count is 10, which matches the highest track number found, gaps
  // included.
  EXPECT_EQ(plat::cdTrackCount(), 10);
}

// An Ogg Vorbis file from Debian's encoder: measured whole, and cut short.
TEST_F(AudioClock, OggVorbisIsMeasuredAndACutFileStaysSafe) {
  if (std::system("command -v oggenc >/dev/null 2>&1") != 0) GTEST_SKIP() << "oggenc (vorbis-tools) is not installed";
  WavSpec source;
  source.rate = 44100;
  source.frames = 44100 * 3 / 4;  // 750 ms
  std::string src = wav("src.wav", source), ogg = game.path("tone.ogg"), error;
  ASSERT_EQ(std::system(("oggenc -Q -o '" + ogg + "' '" + src + "'").c_str()), 0);
  ASSERT_TRUE(plat::loadChannel(2, ogg, error)) << error;
  // The Vorbis length comes from the file, within 5 ms of the 750 ms source.
  EXPECT_NEAR(double(plat::channelLengthMs(2)), 750.0, 5.0);
  std::string bytes = game.read("tone.ogg");
  // A 60-byte head and half the file. Loading may fail with a reason, but a cut file must never
  // claim more than the whole length.
  for (size_t keep : {size_t(60), bytes.size() / 2}) {
    game.write("cut.ogg", bytes.substr(0, keep), true);
    bool ok = plat::loadChannel(2, game.path("cut.ogg"), error);
    if (ok) {
      EXPECT_LE(plat::channelLengthMs(2), 750u) << keep;
    } else {
      EXPECT_FALSE(error.empty()) << keep;
    }
  }
}

// ---- the real mixer, on SDL's dummy driver (no hardware)

// Collects what the mixer puts out, from its thread.
struct Capture {
  // `left` has room for `frames` samples before the mixer thread starts writing into it.
  explicit Capture(size_t frames = 44100) : left(frames) {}  // one second by default
  std::vector<int16_t> left;  // the left channel of each frame
  // Read and written from both threads; the tap stops advancing it once `left` is full.
  std::atomic<size_t> count{0};
};

// Runs on the mixer thread with interleaved stereo frames. Index 2 × i is frame i's left sample,
// and frames beyond the end of `left` are dropped.
void captureTap(const int16_t* frames, int32_t frameCount, void* context) {
  auto* c = static_cast<Capture*>(context);
  size_t at = c->count.load();
  for (int32_t i = 0; i < frameCount && at < c->left.size(); ++i) c->left[at++] = frames[2 * i];
  c->count.store(at);
}

// Captures what the mixer puts out next (waiting in real time); false after a few seconds.
bool capture(Capture& c) {
  plat::setAudioTap(captureTap, &c);
  // At most 500 waits of 10 ms, about five seconds of real time.
  for (int i = 0; i < 500 && c.count.load() < c.left.size(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The tap is removed before returning, since `c` is usually a local of the caller.
  plat::setAudioTap(nullptr, nullptr);
  return c.count.load() >= c.left.size();
}

// Sets an environment variable for one test (SDL reads them at init).
class EnvOverride {
 public:
  EnvOverride(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // The old value is copied before setenv runs, since setenv may replace the string that getenv
    // returned.
    if (had_) old_ = old;
    setenv(name, value, 1);
  }
  // Restores the earlier value, or removes the variable if it had none.
  ~EnvOverride() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

class AudioSdl : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Options o;
    o.gameDir = game.dir();
    o.backend = plat::Backend::Sdl;
    std::string error;
    ASSERT_TRUE(plat::init(o, error)) << error;
    // The dummy driver counts as an open device.
    ASSERT_TRUE(plat::audioDeviceOpen());
  }
  void TearDown() override {
    plat::setAudioTap(nullptr, nullptr);
    plat::shutdown();
  }
  std::string wav(const std::string& name, const WavSpec& spec) {
    game.write(name, makeWav(spec), true);
    return game.path(name);
  }
  // Members are built before SetUp runs, so the dummy drivers are in the environment when
  // plat::init starts SDL; they are restored after TearDown.
  EnvOverride audioDriver{"SDL_AUDIODRIVER", "dummy"};
  EnvOverride videoDriver{"SDL_VIDEODRIVER", "dummy"};
  TempGame game;
};

TEST(AudioNoDevice, SdlWithoutADeviceRunsOnTheClockAfterOneNotice) {
  // A driver name that does not exist, so no audio device opens.
  EnvOverride audioDriver("SDL_AUDIODRIVER", "no-such-driver");
  EnvOverride videoDriver("SDL_VIDEODRIVER", "dummy");
  TempGame game;
  game.write("a.wav", makeWav({}), true);
  plat::Options o;
  o.gameDir = game.dir();
  o.backend = plat::Backend::Sdl;
  std::string error;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(plat::init(o, error)) << error;
  std::string notices = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(plat::audioDeviceOpen());
  size_t first = notices.find("no audio device");
  EXPECT_NE(first, std::string::npos) << notices;
  // The notice is printed once only: a second search from just after the first finds nothing.
  EXPECT_EQ(notices.find("no audio device", first + 1), std::string::npos) << notices;
  ASSERT_TRUE(plat::loadChannel(1, game.path("a.wav"), error)) << error;
  // Without a device the exact clock length of 250 ms comes back, where the mixer tests below
  // allow 2 ms either way.
  EXPECT_EQ(plat::channelLengthMs(1), 250u);
  plat::playChannel(1, false);
  EXPECT_TRUE(plat::channelPlaying(1));
  plat::shutdown();
}

// Device-rate stereo at a constant level, so mixed samples can be compared exactly.
WavSpec level(int16_t value, uint32_t frames) {
  WavSpec w;
  w.channels = 2;
  w.rate = 44100;
  w.frames = frames;
  w.level = value;
  return w;
}

TEST_F(AudioSdl, ChannelsLoadPlayStopAndTakeTheirGain) {
  std::string error;
  WavSpec stereo8 = eightBitStereo();
  WavSpec lying;
  lying.claimedData = 10 << 20;
  ASSERT_TRUE(plat::loadChannel(1, wav("a.wav", {}), error)) << error;
  EXPECT_NEAR(double(plat::channelLengthMs(1)), 250.0, 2.0);
  ASSERT_TRUE(plat::loadChannel(2, wav("b.wav", stereo8), error)) << error;
  EXPECT_NEAR(double(plat::channelLengthMs(2)), 500.0, 2.0);
  ASSERT_TRUE(plat::loadChannel(4, wav("lying.wav", lying), error)) << error;
  // The lying header again gives the length of the data actually present.
  EXPECT_NEAR(double(plat::channelLengthMs(4)), 250.0, 2.0);
  game.write("garbage.wav", "this is not a sound file at all, only words", true);
  WavSpec first;
  first.dataFirst = true;
  EXPECT_FALSE(plat::loadChannel(5, game.path("garbage.wav"), error));
  EXPECT_FALSE(plat::loadChannel(5, wav("first.wav", first), error));
  EXPECT_FALSE(error.empty());

  ASSERT_TRUE(plat::playChannel(1, false));
  EXPECT_TRUE(plat::channelPlaying(1));
  plat::stopChannel(1);
  EXPECT_FALSE(plat::channelPlaying(1));

  // -6 dB is SDL_mixer volume 64 of 128: a level of 8000 comes out as 4000.
  ASSERT_TRUE(plat::loadChannel(3, wav("dc.wav", level(8000, 4410)), error)) << error;
  plat::setChannelGain(3, -600);
  ASSERT_TRUE(plat::playChannel(3, true));
  EXPECT_FALSE(plat::channelPlaying(3));  // looping
  // 4410 frames is 100 ms at 44100 Hz; the last one is taken well after the start.
  Capture cap(4410);
  ASSERT_TRUE(capture(cap));
  EXPECT_EQ(cap.left.back(), 4000);
  plat::stopChannel(3);
}

TEST_F(AudioSdl, LoopPairJoinsWithoutAGapOrOverlap) {
  constexpr uint32_t kIntroFrames = 4410;  // 100 ms
  std::string error;
  Capture cap;
  plat::setAudioTap(captureTap, &cap);  // from before the start, so the first intro sample is seen
  ASSERT_TRUE(plat::startLoopbgm(wav("intro.wav", level(1000, kIntroFrames)), wav("loop.wav", level(3000, 2205)),
                                 plat::kFullGain, error)) << error;
  ASSERT_TRUE(capture(cap));
  size_t start = 0;
  while (start < cap.left.size() && cap.left[start] == 0) ++start;
  // The capture must hold the whole intro and at least one full loop round after it.
  ASSERT_LT(start + kIntroFrames + 2205, cap.left.size());
  // Every intro sample, then the loop from the next sample on, repeating.
  for (size_t i = start; i < cap.left.size(); ++i) {
    // A gap would show as 0 and an overlap as 4000 (1000 + 3000), so every sample must be exactly
    // one of the two levels.
    int16_t want = i < start + kIntroFrames ? 1000 : 3000;
    ASSERT_EQ(cap.left[i], want) << "frame " << i - start << " after the intro began";
  }
  EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Loop);
  plat::AudioInfo info;
  plat::audioInfo(info);
  EXPECT_TRUE(info.channels[plat::kLoopBodyChannel].playing);
  EXPECT_FALSE(info.channels[plat::kLoopIntroChannel].playing);
  // Channel 50 is free after the hand-over: a sound on it adds to the loop,
  // and stopping it leaves the loop playing.
  ASSERT_TRUE(plat::loadChannel(plat::kLoopIntroChannel, wav("fx.wav", level(500, 4410)), error)) << error;
  plat::playChannel(plat::kLoopIntroChannel, true);
  Capture both(4410);
  ASSERT_TRUE(capture(both));
  // 3000 from the loop plus 500 from the new sound on channel 50.
  EXPECT_EQ(both.left.back(), 3500);
  plat::stopChannel(plat::kLoopIntroChannel);
  Capture after(4410);
  ASSERT_TRUE(capture(after));
  // Stopping channel 50 leaves the loop's 3000 alone.
  EXPECT_EQ(after.left.back(), 3000);
  plat::stopLoopbgm();
  plat::audioInfo(info);
  EXPECT_FALSE(info.channels[plat::kLoopBodyChannel].playing);
}

TEST_F(AudioSdl, MusicPlaysWavAndMidiAndTakesVolumeAndFades) {
  std::string error;
  WavSpec piece;
  piece.frames = 22050 * 2;
  std::string path = wav("bgm.wav", piece);
  ASSERT_TRUE(plat::playMusic(path, true, 0, error)) << error;
  EXPECT_TRUE(plat::musicPlaying());
  plat::setMusicVolume(40);
  EXPECT_EQ(plat::musicFile(), path);
  plat::stopMusic(50);
  plat::AudioInfo info;
  plat::audioInfo(info);
  EXPECT_EQ(info.music.fading, plat::MusicFade::Out);
  // Waits up to a second of real time for the 50 ms fade-out to end.
  for (int i = 0; i < 100 && plat::musicPlaying(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(plat::musicPlaying());
  EXPECT_EQ(plat::musicFile(), "");

  game.write("tune.mid", tinyMidi(), true);
  ASSERT_TRUE(plat::playMusic(game.path("tune.mid"), false, 100, error)) << error;
  EXPECT_TRUE(plat::musicPlaying());
  plat::stopMusic(0);
  EXPECT_FALSE(plat::musicPlaying());
  // Four bytes only: the header id with nothing after it.
  game.write("bad.mid", "MThd", true);
  EXPECT_FALSE(plat::playMusic(game.path("bad.mid"), false, 0, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
