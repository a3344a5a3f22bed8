// The clock model of the platform's sound: no device is opened; each sound is
// measured when it is loaded and "sounds" from its start until its length has
// passed on plat::nowMs (virtual in headless runs, so tests can wait on it).
// The SDL backend falls back to this when it finds no audio device.
#include "platform/audio_state.h"
#include "platform/platform.h"

namespace plat {
namespace headless {
namespace {

// Whether `lengthMs` has not yet passed since `startMs` (wrap-safe on the 32-bit clock).
bool within(uint32_t startMs, uint32_t lengthMs) { return nowMs() - startMs < lengthMs; }

}  // namespace

bool loadChannel(int32_t channel, const std::string& hostPath, uint32_t& lengthMs, std::string& error) {
  AudioProbe probe;
  if (!probeAudio(hostPath, false, probe, error)) return false;
  lengthMs = probe.lengthMs;
  return true;
}

bool channelSounding(int32_t channel) {
  const ChannelSlot& slot = audio().channels[channel];
  if (!slot.started) return false;
  return slot.loop || within(slot.startMs, slot.lengthMs);
}

void startPair(bool introLoaded) {
  AudioState& a = audio();
  std::lock_guard<std::mutex> lock(a.pairLock);
  a.pairState = introLoaded ? LoopbgmState::Intro : LoopbgmState::Loop;
}

// The intro hands over when its length has passed; the loop's start is dated
// at that moment, not at the query, so its phase stays exact.
void syncPair() {
  AudioState& a = audio();
  const ChannelSlot& intro = a.channels[kLoopIntroChannel];
  uint32_t introEndMs = nowMs();
  {
    std::lock_guard<std::mutex> lock(a.pairLock);
    if (a.pairState == LoopbgmState::Intro && !within(intro.startMs, intro.lengthMs)) {
      a.pairState = LoopbgmState::Loop;
      introEndMs = intro.startMs + intro.lengthMs;
    }
    if (a.pairState != LoopbgmState::Loop || a.pairApplied) return;
  }
  applyPairHandOver(introEndMs);
}

bool loadMusic(const std::string& hostPath, uint32_t& lengthMs, std::string& error) {
  AudioProbe probe;
  if (!probeAudio(hostPath, true, probe, error)) return false;
  lengthMs = probe.lengthMs;
  return true;
}

bool musicSounding() {
  const MusicSlot& m = audio().music;
  if (!m.started) return false;
  if (m.stopping && !within(m.fadeOutStartMs, m.fadeOutMs)) return false;
  // A length the file does not tell (MIDI) plays until it is stopped.
  return m.loop || m.lengthMs == 0 || within(m.startMs, m.lengthMs);
}

MusicFade musicFading() {
  const MusicSlot& m = audio().music;
  if (!musicSounding()) return MusicFade::None;
  if (m.stopping) return MusicFade::Out;
  return within(m.startMs, m.fadeInMs) ? MusicFade::In : MusicFade::None;
}

}  // namespace headless
}  // namespace plat
