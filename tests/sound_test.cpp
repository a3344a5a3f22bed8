// The sound commands on the headless clock: channels and their end, the wave
// player, music, MIDI and CD tracks on the one stream, the loop pair, volumes,
// fades and skip mode, the voice waits, the restart after a load, archived
// and converted files, the decoder libraries, bad input; and one run on
// SDL's real mixer (dummy driver).
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "app/events.h"
#include "archive/archive_writer.h"
#include "engine/wait.h"
#include "platform/audio.h"
#include "platform/library.h"
#include "sound/sound.h"
#include "sound/voice.h"
#include "tests/test_support.h"
#include "text/click_wait.h"
#include "text/text_window.h"

namespace {

using testkit::InProcessGame;
using testkit::Report;
using testkit::TempGame;

void put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}

void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// `ms` milliseconds of a 440 Hz tone as 16-bit mono PCM at 22050 Hz; a
// `claimed` data size other than 0 lies about the length.
std::string toneWav(uint32_t ms, uint32_t claimed = 0) {
  constexpr uint32_t kRate = 22050;
  uint32_t frames = kRate * ms / 1000;
  std::string data;
  for (uint32_t i = 0; i < frames; ++i) put16(data, uint16_t(int16_t(8000 * std::sin(2 * M_PI * 440 * i / kRate))));
  std::string w = "RIFF";
  put32(w, uint32_t(36 + data.size()));
  w += "WAVEfmt ";
  put32(w, 16);
  put16(w, 1);
  put16(w, 1);
  put32(w, kRate);
  put32(w, kRate * 2);
  put16(w, 2);
  put16(w, 16);
  w += "data";
  put32(w, claimed ? claimed : uint32_t(data.size()));
  return w + data;
}

// A Standard MIDI File with one note.
std::string tinyMidi() {
  std::string track("\0\x90\x3C\x60\x60\x80\x3C\0\0\xFF\x2F\0", 12);
  std::string m("MThd\0\0\0\6\0\0\0\1\0\x60MTrk", 18);
  put32(m, 0);
  m[m.size() - 1] = char(track.size());
  return m + track;
}

// An engine on the headless clock over a game folder whose files the test
// writes first.
class SoundGame : public ::testing::Test {
 protected:
  void start() { run = std::make_unique<InProcessGame>(game); }
  Engine& e() { return run->e(); }
  // Runs one command on its arguments (UTF-8) and returns the report it raised, if any.
  Report cmd(const char* name, const std::string& args = "") { return testkit::commandReport(e(), name, args); }
  void tone(const std::string& name, uint32_t ms) { game.write(name, toneWav(ms), true); }
  std::string channelFile(int32_t ch) { return e().sound.channelFile[size_t(ch)]; }
  plat::AudioInfo info() {
    plat::AudioInfo i;
    plat::audioInfo(i);
    return i;
  }
  // The clock time a command takes (its fades and waits).
  uint32_t timed(const char* name, const std::string& args = "") {
    uint32_t t0 = plat::nowMs();
    cmd(name, args);
    return plat::nowMs() - t0;
  }
  // Places the stand-in sound library under the name the game looks for.
  void placeLibrary(const std::string& name) {
    std::filesystem::copy_file(LUMORA_TEST_SOUND_LIBRARY, game.path(name));
  }
  // What the stand-in library placed as `name` was asked, and a fresh log.
  std::string libraryLog(const std::string& name) {
    std::string error;
    auto log = reinterpret_cast<const char* (*)()>(plat::lookupLibraryEntry(cache, name, "TestCallLog", error));
    auto clear = reinterpret_cast<void (*)()>(plat::lookupLibraryEntry(cache, name, "TestClearLog", error));
    if (log == nullptr || clear == nullptr) return "no library: " + error;
    std::string text = log();
    clear();
    return text;
  }
  TempGame game;
  std::unique_ptr<InProcessGame> run;
  plat::LibraryCache cache;  // the test's own view of the stand-in library
};

TEST_F(SoundGame, ChannelsSoundForTheirLengthAndFinishedOnesAreReleased) {
  tone("a.wav", 250);
  tone("b.wav", 1000);
  start();
  cmd("dwave", "1,\"a.wav\"");
  EXPECT_TRUE(plat::channelPlaying(1));
  plat::sleepMs(249);
  EXPECT_TRUE(plat::channelPlaying(1));
  plat::sleepMs(1);
  EXPECT_FALSE(plat::channelPlaying(1));
  EXPECT_EQ(channelFile(1), "a.wav");  // until a wait's upkeep releases it
  timedWait(e(), 10, false);
  EXPECT_EQ(channelFile(1), "");

  // A loop never counts as playing and is never released.
  cmd("dwaveloop", "2,\"a.wav\"");
  timedWait(e(), 5000, false);
  EXPECT_FALSE(plat::channelPlaying(2));
  EXPECT_TRUE(info().channels[2].playing);
  EXPECT_EQ(channelFile(2), "a.wav");
  // An empty name stops the channel and starts nothing.
  cmd("dwave", "2,\"\"");
  EXPECT_FALSE(info().channels[2].playing);
  EXPECT_EQ(channelFile(2), "");

  // Loaded first, played later; chvol -1 stops.
  cmd("dwaveload", "3,\"b.wav\"");
  EXPECT_FALSE(info().channels[3].playing);
  cmd("dwaveplay", "3");
  EXPECT_TRUE(plat::channelPlaying(3));
  cmd("chvol", "3,-1");
  EXPECT_FALSE(info().channels[3].playing);
  EXPECT_EQ(channelFile(3), "");
}

TEST_F(SoundGame, VolumesAreStoredAsAttenuationsAndBecomeGain) {
  tone("a.wav", 1000);
  start();
  cmd("loopbgm", "\"a.wav\",\"a.wav\"");
  for (int32_t ch : {0, 1, 49}) cmd("dwaveloop", std::to_string(ch) + ",\"a.wav\"");
  struct Row {
    const char* command;
    const char* args;
    int32_t channel;
    int32_t gain;        // of `channel` afterwards
    const char* report;  // "" or the message (title エラー)
  };
  const Row rows[] = {
      {"voicevol", "40", 0, -1500, ""},
      {"sevol", "80", 1, -500, ""},
      {"sevol", "80", 49, -500, ""},
      {"sevol", "80", 50, 0, ""},           // the loop pair keeps its own
      {"defsevol", "60", 51, -1000, ""},    // ... unless defsevol
      {"sevol", "0", 1, -10000, ""},        // silence
      {"chvol", "1,20", 1, -2000, ""},      // one channel, the stored volume untouched
      {"voicevol", "-4", 0, -2600, "ボリュームは０～１００です。"},
      {"bgmvol", "101", 51, 25, "ボリュームは０～１００です。"},  // attenuation -1, clamped to full gain
  };
  for (const Row& r : rows) {
    Report rep = cmd(r.command, r.args);
    EXPECT_EQ(rep.message, testkit::cp932(r.report)) << r.command << " " << r.args;
    EXPECT_EQ(info().channels[r.channel].gain, std::min(r.gain, 0)) << r.command << " " << r.args;
  }
  EXPECT_EQ(e().sound.seVolume, 0);
  EXPECT_EQ(musicAtten(e().sound), -1);
  EXPECT_EQ(e().sound.musicVolume, 101);
  const struct { const char* command; int32_t want; } getters[] = {
      {"getvoicevol", -4}, {"getsevol", 0}, {"getbgmvol", 101}, {"getmp3vol", 101}};
  for (const auto& g : getters) {
    cmd(g.command, "%7");
    EXPECT_EQ(e().vars.numVars[7], g.want) << g.command;
  }
}

TEST_F(SoundGame, SkipModeStartsNoSoundAndShortensMusicFadesEightfold) {
  tone("a.wav", 250);
  tone("long.wav", 60000);
  start();
  e().input.skipMode = 1;
  cmd("dwave", "1,\"a.wav\"");
  cmd("wave", "\"a.wav\"");
  EXPECT_EQ(channelFile(1), "");
  EXPECT_EQ(e().sound.waveFile, "");
  e().sound.waveDemo = 1;  // mode_wave_demo: sounds start while skipping too
  cmd("dwave", "1,\"a.wav\"");
  EXPECT_EQ(channelFile(1), "a.wav");

  cmd("bgmfadeout", "800");
  for (int32_t skip : {0, 1}) {
    e().input.skipMode = skip;
    cmd("bgm", "\"long.wav\"");
    EXPECT_TRUE(plat::musicPlaying());
    EXPECT_EQ(timed("bgmstop"), skip ? 100u : 800u) << "skip " << skip;
    EXPECT_FALSE(plat::musicPlaying());
    EXPECT_EQ(e().sound.musicFile, "");
  }
  // The fade-in steps the volume up from silence over its time.
  e().input.skipMode = 0;
  cmd("bgmfadein", "400");
  cmd("bgmvol", "80");
  EXPECT_EQ(timed("bgm", "\"long.wav\""), 400u);
  EXPECT_EQ(info().music.volume, 80);
}

TEST_F(SoundGame, MusicLowersBehindTheVoiceAndComesBack) {
  tone("voice.wav", 500);
  tone("long.wav", 60000);
  start();
  cmd("bgmvol", "80");
  cmd("bgmdownmode", "1");
  cmd("bgm", "\"long.wav\"");
  cmd("dwave", "0,\"voice.wav\"");
  timedWait(e(), 300, false);
  int32_t lowered = info().music.volume;
  EXPECT_LE(lowered, 40);
  EXPECT_GE(lowered, 20);
  EXPECT_EQ(e().sound.musicVolume, 80);
  timedWait(e(), 1000, false);  // the voice ended at 500 ms
  EXPECT_EQ(info().music.volume, 80);
  // A volume set from outside the commands (the dialog, the player's saved
  // settings) is what the music plays at next.
  e().sound.musicVolume = 50;
  applyVolumes(e());
  EXPECT_EQ(info().music.volume, 50);
}

TEST_F(SoundGame, LoopPairSwitchesAtTheIntroLengthAndStopsWithTheFade) {
  tone("intro.wav", 300);
  tone("loop.wav", 200);
  start();
  cmd("bgmvol", "60");
  cmd("loopbgm", "\"intro.wav\",\"loop.wav\"");
  EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Intro);
  EXPECT_EQ(info().channels[plat::kLoopIntroChannel].gain, -1000);  // the music volume
  EXPECT_EQ(e().sound.musicSave, 1);
  plat::sleepMs(299);
  EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Intro);
  plat::sleepMs(1);
  EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Loop);
  plat::sleepMs(10000);
  EXPECT_TRUE(info().channels[plat::kLoopBodyChannel].playing);
  EXPECT_EQ(e().sound.loopBgmIntro, "intro.wav");
  cmd("bgmfadeout", "400");
  EXPECT_EQ(timed("loopbgmstop"), 400u);
  EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Idle);
  EXPECT_EQ(e().sound.loopBgmLoop, "");
}

TEST_F(SoundGame, CdTracksComeFromFilesAndShareTheStream) {
  tone("cd/track02.wav", 1000);
  tone("cd/track03.wav", 1000);
  game.write("tune.mid", tinyMidi(), true);
  start();
  cmd("cdfadeout", "0");
  cmd("play", "\"*9\"");  // past the last track: the last one
  EXPECT_EQ(plat::musicFile(), game.path("cd/track03.wav"));
  EXPECT_EQ(e().sound.cdTrack, 9);
  // The track that plays is not started again.
  cmd("playonce", "\"*3\"");
  plat::sleepMs(600);
  cmd("playonce", "\"*3\"");
  plat::sleepMs(600);
  EXPECT_FALSE(plat::musicPlaying());
  // The menu's CD switch: off keeps the track chosen, on plays it again.
  cmd("play", "\"*2\"");
  switchCdAudio(e(), false);
  EXPECT_FALSE(plat::musicPlaying());
  cmd("play", "\"*3\"");
  EXPECT_FALSE(plat::musicPlaying());
  switchCdAudio(e(), true);
  EXPECT_EQ(plat::musicFile(), game.path("cd/track03.wav"));
  // MIDI takes the one stream from the CD, and music takes it from MIDI.
  cmd("play", "\"tune.mid\"");
  EXPECT_EQ(e().sound.cdTrack, -1);
  EXPECT_EQ(plat::musicFile(), game.path("tune.mid"));
  cmd("bgm", "\"cd/track02.wav\"");
  EXPECT_EQ(e().sound.midiFile, "");
  EXPECT_EQ(e().sound.musicFile, "cd/track02.wav");
  cmd("stop");
  EXPECT_FALSE(plat::musicPlaying());
}

TEST_F(SoundGame, CdFadeOutStepsTheVolumeDownThenStopsAndWaits) {
  tone("cd/track02.wav", 60000);
  start();
  cmd("cdfadeout", "2000");
  // Stopped part way by a run limit, the fade shows how far the volume fell.
  int32_t last = plat::kMaxMusicVolume + 1;
  for (uint32_t at : {200u, 1000u, 1800u}) {
    cmd("play", "\"*2\"");
    e().policy.maxMs = plat::nowMs() + at;
    EXPECT_THROW(cmd("playstop"), ProgramExit);
    e().policy.maxMs = -1;
    EXPECT_EQ(e().sound.fading, SoundFade::CdOut);
    int32_t volume = info().music.volume;
    EXPECT_LT(volume, last) << at;
    if (at == 1000) {
      EXPECT_NEAR(volume, 76, 1);  // half the amplitude: 6 dB down
    }
    last = volume;
    silenceAllSound(e());
  }
  cmd("play", "\"*2\"");
  EXPECT_EQ(timed("playstop"), 3000u);  // the fade, then a second before the volume returns
  EXPECT_EQ(e().sound.cdTrack, -1);
  EXPECT_EQ(e().sound.cdVolume, kCdVolumeMax);
}

TEST_F(SoundGame, GameWithoutCdFilesIsSilentWithOneNotice) {
  start();
  testing::internal::CaptureStderr();
  cmd("play", "\"*2\"");
  cmd("play", "\"*3\"");
  std::string err = testing::internal::GetCapturedStderr();
  size_t first = err.find("no CD track files");
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("no CD track files", first + 1), std::string::npos) << err;
  EXPECT_FALSE(plat::musicPlaying());
}

// After a load the loader has put the saved names and flags in place; the
// restart plays them again.
TEST_F(SoundGame, LoadedGameRestartsItsMusicLoopsAndPair) {
  tone("music.wav", 500);
  tone("intro.wav", 300);
  tone("loop.wav", 200);
  tone("w.wav", 200);
  tone("cd/track02.wav", 500);
  tone("cd/track03.wav", 500);
  game.write("tune.mid", tinyMidi(), true);
  start();
  struct Row {
    const char* name;
    std::function<void(SoundState&)> saved;
    std::string streamFile;  // what the stream plays afterwards
  };
  const Row rows[] = {
      {"music and pair", [](SoundState& s) { s.musicFile = "music.wav", s.musicLoop = 1, s.musicSave = 1; },
       game.path("music.wav")},
      {"midi and pair", [](SoundState& s) { s.midiFile = "tune.mid", s.midiLoop = 1; }, game.path("tune.mid")},
      {"cd and pair", [](SoundState& s) { s.cdTrack = 3, s.cdLoop = 1; }, game.path("cd/track03.wav")},
  };
  for (const Row& r : rows) {
    silenceAllSound(e());
    SoundState& s = e().sound;
    r.saved(s);
    s.loopBgmIntro = "intro.wav";
    s.loopBgmLoop = "loop.wav";
    s.waveFile = "w.wav";
    s.waveLoop = 1;
    // Before the load: a one-shot effect, which plays on, and a loop, which stops.
    cmd("dwave", "5,\"music.wav\"");
    cmd("dwaveloop", "6,\"w.wav\"");
    restoreSoundAfterLoad(e());
    EXPECT_TRUE(plat::channelPlaying(5)) << r.name;
    EXPECT_EQ(channelFile(6), "") << r.name;
    EXPECT_EQ(plat::musicFile(), r.streamFile) << r.name;
    EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Intro) << r.name;
    plat::sleepMs(5000);
    EXPECT_TRUE(plat::musicPlaying()) << r.name << ": looping";
    EXPECT_EQ(plat::loopbgmState(), plat::LoopbgmState::Loop) << r.name;
    EXPECT_TRUE(info().channels[plat::kWaveChannel].playing) << r.name;
    EXPECT_EQ(s.waveFile, "w.wav") << r.name;
  }
}

TEST_F(SoundGame, AutomaticModeWaitsForTheVoice) {
  tone("voice.wav", 1000);
  tone("voice/hello.wav", 1000);
  tone("voice/hello.mp3", 1000);  // a WAV under the music voice's name: the decoders go by content
  start();
  e().input.autoMode = 1;
  e().text.reading.automodeTime = 100;
  struct Row {
    const char* name;
    std::function<void()> voice;
    uint32_t waitMs;
  };
  const Row rows[] = {
      {"no voice", [] {}, 100},
      {"voice channel", [&] { cmd("dwave", "0,\"voice.wav\""); }, 1000},
      {"v shorthand", [&] { playVoiceShorthand(e(), VoiceShorthand::Wave, "hello", "vhello"); }, 1000},
      {"mv shorthand", [&] { playVoiceShorthand(e(), VoiceShorthand::Mp3, "hello", "mvhello"); }, 1000},
      {"looping voice", [&] { cmd("dwaveloop", "0,\"voice.wav\""); }, 100},
      {"effect channel", [&] { cmd("dwave", "5,\"voice.wav\""); }, 100},
  };
  for (const Row& r : rows) {
    silenceAllSound(e());
    r.voice();
    uint32_t t0 = plat::nowMs();
    waitClick(e(), CursorKind::None);
    EXPECT_NEAR(double(plat::nowMs() - t0), double(r.waitMs), 5.0) << r.name;
  }
}

TEST_F(SoundGame, ALeftClickStopsOnlyAVoiceOfTheVShorthand) {
  tone("voice/hello.wav", 1000);
  tone("a.wav", 1000);
  start();
  struct Row {
    const char* name;
    std::function<void()> play;
    int32_t channel;  // where it plays
    bool playsOn;     // after the click
  };
  const Row rows[] = {
      {"v voice", [&] { playVoiceShorthand(e(), VoiceShorthand::Wave, "hello", "vhello"); }, plat::kWaveChannel, false},
      {"wave", [&] { cmd("wave", "\"a.wav\""); }, plat::kWaveChannel, true},
      {"dv voice", [&] { playVoiceShorthand(e(), VoiceShorthand::Channel0, "hello", "dvhello"); }, plat::kVoiceChannel,
       true},
  };
  for (const Row& r : rows) {
    silenceAllSound(e());
    r.play();
    ASSERT_TRUE(plat::channelPlaying(r.channel)) << r.name;
    plat::InputEvent up;
    up.type = plat::EventType::ButtonUp;
    up.button = 1;
    handleEvent(e(), up);
    EXPECT_EQ(plat::channelPlaying(r.channel), r.playsOn) << r.name;
  }
}

TEST_F(SoundGame, ArchivedSoundsAreUnpackedAndTheirCopiesDeleted) {
  std::vector<uint8_t> wav;
  for (char c : toneWav(500)) wav.push_back(uint8_t(c));
  std::vector<uint8_t> arc;
  std::string error;
  ASSERT_TRUE(writeArchive({{"bgm\\a.wav", wav}, {"se\\b.wav", wav}}, 0, arc, error)) << error;
  game.write("arc.lar", std::string(arc.begin(), arc.end()), true);
  start();
  cmd("lar");
  cmd("dwave", "1,\"se\\b.wav\"");
  EXPECT_EQ(plat::channelLengthMs(1), 500u);
  EXPECT_EQ(info().channels[1].file.rfind(plat::tempFolder(), 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(info().channels[1].file));  // decoded, then the copy went
  cmd("bgm", "\"BGM/A.WAV\"");
  std::string streamed = plat::musicFile();
  EXPECT_TRUE(std::filesystem::exists(streamed));  // the stream reads it while it plays
  cmd("bgmstop");
  EXPECT_FALSE(std::filesystem::exists(streamed));
}

TEST_F(SoundGame, SoundEngineLibraryTakesTheChannelsAndTheMusic) {
  game.write("a.ogg", "any bytes: the library decodes", true);
  tone("refuse.wav", 250);
  std::vector<uint8_t> wav;
  for (char c : toneWav(250)) wav.push_back(uint8_t(c));
  std::vector<uint8_t> arc;
  std::string error;
  ASSERT_TRUE(writeArchive({{"se\\x.wav", wav}}, 0, arc, error)) << error;
  game.write("arc.lar", std::string(arc.begin(), arc.end()), true);
  placeLibrary("lrogg.so");
  start();
  startSoundDevices(e());
  EXPECT_EQ(libraryLog("lrogg.dll"), "Initialize\n");
  cmd("sevol", "50");
  cmd("dwave", "1,\"a.ogg\"");
  EXPECT_EQ(libraryLog("lrogg.dll"), "Open 1 a.ogg 0 0\nVolume 1 -1250\nPlay 1 0\n");
  cmd("dwaveloop", "0,\"a.ogg\"");
  EXPECT_FALSE(voiceChannelPlaying(e()));  // a looping voice never counts
  cmd("dwave", "0,\"a.ogg\"");
  EXPECT_TRUE(voiceChannelPlaying(e()));
  libraryLog("lrogg.dll");
  // A file the library refuses plays on our own mixer.
  cmd("dwave", "2,\"refuse.wav\"");
  EXPECT_EQ(plat::channelLengthMs(2), 250u);
  libraryLog("lrogg.dll");
  cmd("lar");
  cmd("dwave", "3,\"se\\x.wav\"");
  std::string log = libraryLog("lrogg.dll");
  EXPECT_NE(log.find("Open 3 arc.lar "), std::string::npos) << log;
  cmd("bgm", "\"a.ogg\"");
  EXPECT_EQ(libraryLog("lrogg.dll"), "Open 99 a.ogg 0 0\nVolume 99 0\nPlay 99 1\n");
  cmd("bgmstop");
  EXPECT_EQ(libraryLog("lrogg.dll"), "Close 99\n");
  shutdownSound(e());
  EXPECT_NE(libraryLog("lrogg.dll").find("Finalize"), std::string::npos);
}

TEST_F(SoundGame, OggDecoderLibraryAndConverterPlugInsFeedTheChannels) {
  game.write("b.ogg", "any bytes: the library decodes", true);
  game.write("x.snd", toneWav(250), true);
  tone("y.wav", 250);
  placeLibrary("oggdec.so");
  placeLibrary("conv.so");
  start();
  startSoundDevices(e());
  cmd("dwave", "1,\"b.ogg\"");
  EXPECT_EQ(libraryLog("oggdec.dll"), "OggOpen b.ogg\nOggDecode 16000\nOggClose\n");
  EXPECT_EQ(plat::channelLengthMs(1), 1000u);
  cmd("soundpressplgin", "\"conv.dll|snd\"");
  cmd("soundpressplgin", "\"none.dll|abc\"");
  cmd("dwave", "2,\"x.snd\"");
  EXPECT_EQ(libraryLog("conv.dll"), "expand x.snd Lumotmp.wav\n");
  EXPECT_EQ(plat::channelLengthMs(2), 250u);
  EXPECT_FALSE(std::filesystem::exists(plat::tempFolder() + "/channel/Lumotmp.wav"));
  // A converter that cannot be loaded stops the command: nothing plays.
  game.write("z.abc", toneWav(250), true);
  plat::invalidateDirectoryCache();
  cmd("dwave", "3,\"z.abc\"");
  EXPECT_EQ(channelFile(3), "");
  // Only registered extensions are converted.
  cmd("dwave", "4,\"y.wav\"");
  EXPECT_EQ(libraryLog("conv.dll"), "");
  for (int i = 0; i < 48; ++i) cmd("soundpressplgin", "\"conv.dll|q\"");
  EXPECT_EQ(cmd("soundpressplgin", "\"conv.dll|r\"").message, testkit::cp932("Sound press plug-in設定が多すぎます。"));
}

// An Ogg Vorbis file from Debian's encoder plays; cut short it plays what it
// has or stays silent, and the game goes on.
TEST_F(SoundGame, CutOggPlaysWhatItHasOrStaysSilent) {
  if (std::system("command -v oggenc >/dev/null 2>&1") != 0) GTEST_SKIP() << "oggenc (vorbis-tools) is not installed";
  tone("src.wav", 750);
  ASSERT_EQ(std::system(("oggenc -Q -o '" + game.path("tone.ogg") + "' '" + game.path("src.wav") + "'").c_str()), 0);
  std::string bytes = game.read("tone.ogg");
  game.write("cut.ogg", bytes.substr(0, bytes.size() / 2), true);
  game.write("stub.ogg", bytes.substr(0, 60), true);
  start();
  for (const char* name : {"tone.ogg", "cut.ogg", "stub.ogg"}) {
    std::string quoted = std::string("\"") + name + "\"";
    EXPECT_FALSE(cmd("dwave", "1," + quoted).raised) << name;
    EXPECT_LE(plat::channelLengthMs(1), 755u) << name;
    EXPECT_FALSE(cmd("bgm", quoted).raised) << name;
    EXPECT_FALSE(cmd("wave", quoted).raised) << name;
  }
  cmd("dwave", "1,\"tone.ogg\"");
  EXPECT_NEAR(double(plat::channelLengthMs(1)), 750.0, 5.0);
}

// Whole games through the binary: what bad input and missing files end in.
TEST(SoundRun, BadInputIsReportedOrSilent) {
  struct Row {
    const char* name;
    const char* script;  // the start block
    const char* args;    // an extra option, or ""
    int status;
    const char* title;
    const char* message;
    const char* warning;  // part of stderr, or ""
  };
  const Row rows[] = {
      {"channel out of range", "dwave 60,\"a.wav\"\n", "", 0, "", "", "no sound channel 60"},
      {"negative channel", "dwavestop -1\n", "", 0, "", "", "no sound channel -1"},
      {"lying WAV", "dwave 1,\"lying.wav\"\nwait 300\n", "", 0, "", "", ""},
      {"garbage WAV", "dwave 1,\"garbage.wav\"\n", "", 0, "", "", "garbage.wav cannot be played"},
      {"garbage MIDI", "play \"garbage.mid\"\n", "", 0, "", "", "garbage.mid cannot be played"},
      {"truncated MP3", "bgm \"cut.mp3\"\n", "", 0, "", "", "cut.mp3 cannot be played"},
      {"missing file", "dwave 1,\"none.wav\"\n", "", 1, "ロードエラー", "ファイルnone.wavを開けません。", ""},
      {"missing music", "bgm \"none.ogg\"\n", "", 1, "ロードエラー", "ファイルnone.oggを開けません。", ""},
      {"missing, lenient", "bgm \"none.ogg\"\n", "--lenient-assets", 0, "", "", "none.ogg not found"},
      {"missing under nodv", "dwave 1,\"none.wav\"\n", "", 0, "", "", ""},
      {"volume too low", "sevol -1\n", "", 1, "エラー", "ボリュームは０～１００です。", ""},
      {"getter on a number", "getsevol 5\n", "", 1, "構文エラー", "getsevolの第一引数は数字変数です。", ""},
      {"cd getter on a string", "getcdvol $1\n", "", 1, "構文エラー", "getcdvolの第一引数は数字変数です。", ""},
  };
  for (const Row& r : rows) {
    std::string define = std::string(r.name) == "missing under nodv" ? "nodv\n" : "";
    TempGame game("*define\n" + define + "game\n*start\n" + r.script + "end\n");
    game.write("a.wav", toneWav(100), true);
    game.write("lying.wav", toneWav(100, 10 << 20), true);
    game.write("garbage.wav", std::string("RIFF\x10\0\0\0WAVEjunkjunkjunk", 20), true);
    game.write("garbage.mid", "MThd this is no MIDI file at all", true);
    game.write("cut.mp3", std::string("\xFF\xFB\x90\x64", 4) + std::string(20, '\0'), true);
    std::vector<std::string> args;
    if (*r.args) args.push_back(r.args);
    testkit::RunResult run = testkit::runGame(game, args);
    EXPECT_EQ(run.status, r.status) << r.name << "\n" << run.err;
    EXPECT_EQ(run.title, r.title) << r.name;
    EXPECT_EQ(run.message, r.message) << r.name;
    EXPECT_NE(run.err.find(r.warning), std::string::npos) << r.name << "\n" << run.err;
  }
}

TEST(SoundRun, DumpShowsTheSoundAndDefineresetStopsTheMusic) {
  TempGame game(
      "*define\ngame\n*start\n"
      "if %300 == 1 goto *second\nmov %300,1\nbgm \"m.wav\"\ndefinereset\n"
      "*second\nloopbgm \"m.wav\",\"m.wav\"\ndwaveloop 7,\"m.wav\"\nvoicevol 30\nwait 300\nend\n");
  game.write("m.wav", toneWav(200), true);
  testkit::RunResult run = testkit::runGame(game);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json& sound = run.state["sound"];
  EXPECT_EQ(sound["music"]["file"], "");
  EXPECT_EQ(sound["music"]["playing"], false);
  EXPECT_EQ(sound["loopbgm"]["intro"], "m.wav");
  EXPECT_EQ(sound["loopbgm"]["state"], "loop");
  EXPECT_EQ(sound["volumes"]["voice"], 30);
  ASSERT_EQ(sound["channels"].size(), 1u) << sound.dump();
  EXPECT_EQ(sound["channels"][0]["channel"], 7);
  EXPECT_EQ(sound["channels"][0]["file"], "m.wav");
  EXPECT_EQ(sound["channels"][0]["loop"], true);
  EXPECT_EQ(sound["cd"]["track"], -1);
}

// ---- SDL's real mixer, on its dummy driver

void countLoud(const int16_t* frames, int32_t count, void* context) {
  auto* loud = static_cast<std::atomic<int32_t>*>(context);
  for (int32_t i = 0; i < count * 2; ++i) {
    if (frames[i] > 1000 || frames[i] < -1000) {
      ++*loud;
      return;
    }
  }
}

// SDL's drivers for one test, unset however it ends.
struct DummyDrivers {
  DummyDrivers() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  ~DummyDrivers() {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_VIDEODRIVER");
  }
};

TEST(SoundRealMixer, CommandsPlayThroughSdlMixer) {
  DummyDrivers drivers;
  TempGame game;
  game.write("a.wav", toneWav(500), true);
  game.write("m.wav", toneWav(2000), true);
  plat::Options o;
  o.gameDir = game.dir();
  o.backend = plat::Backend::Sdl;
  std::string error;
  ASSERT_TRUE(plat::init(o, error)) << error;
  {
    EnginePtr engine = makeEngine();
    Engine& e = *engine;
    ASSERT_TRUE(plat::audioDeviceOpen());
    testkit::commandReport(e, "bgm", "\"m.wav\"");
    testkit::commandReport(e, "dwaveloop", "3,\"a.wav\"");
    testkit::commandReport(e, "loopbgm", "\"a.wav\",\"m.wav\"");
    std::atomic<int32_t> loud{0};
    plat::setAudioTap(countLoud, &loud);
    for (int i = 0; i < 300 && loud < 10; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    plat::setAudioTap(nullptr, nullptr);
    EXPECT_GE(loud.load(), 10);
    EXPECT_TRUE(plat::musicPlaying());
    testkit::commandReport(e, "dwave", "1,\"a.wav\"");
    EXPECT_TRUE(plat::channelPlaying(1));
    testkit::commandReport(e, "stop", "");
    EXPECT_FALSE(plat::musicPlaying());
    silenceAllSound(e);
  }
  plat::shutdown();
}

}  // namespace
