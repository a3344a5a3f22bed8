// The SDL backend's output of a movie's sound: added to the mixer's output
// when the mixer is open (an output device may be open only once), else an
// audio device of its own whose callback pulls readMovieAudio.
#include <SDL.h>

#include <cstring>

#include "platform/audio_state.h"
#include "platform/movie_internal.h"

namespace plat {
namespace sdl {
namespace {

constexpr int32_t kMovieAudioBufferFrames = 1024;  // about 23 ms: the picture and sound stay close

void SDLCALL pullMovieAudio(void* userdata, Uint8* stream, int len) {
  Movie* movie = static_cast<Movie*>(userdata);
  int32_t frames = len / int32_t(sizeof(int16_t) * kMovieAudioChannels);
  int32_t got = readMovieAudio(movie, reinterpret_cast<int16_t*>(stream), frames);
  size_t filled = size_t(got) * sizeof(int16_t) * kMovieAudioChannels;
  std::memset(stream + filled, 0, size_t(len) - filled);  // silence after the end
}

int pullIntoMix(int16_t* samples, int frames, void* context) {
  return readMovieAudio(static_cast<Movie*>(context), samples, frames);
}

// The device id that stands for the mixer's output.
constexpr uint32_t kThroughMixer = 0xFFFFFFFFu;

Movie* gMixedMovie = nullptr;  // the movie whose sound the mixer takes once started

}  // namespace

uint32_t openMovieAudio(Movie* movie) {
  if (mixerOpen()) {
    gMixedMovie = movie;
    return kThroughMixer;
  }
  // A machine without sound plays the movie silent: not an error.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec want{};
  want.freq = kMovieAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = Uint8(kMovieAudioChannels);
  want.samples = Uint16(kMovieAudioBufferFrames);
  want.callback = pullMovieAudio;
  want.userdata = movie;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return device;
}

void startMovieAudio(uint32_t device) {
  if (device == kThroughMixer) setMovieSound(pullIntoMix, gMixedMovie);
  else SDL_PauseAudioDevice(device, 0);
}

void closeMovieAudio(uint32_t device) {
  if (device == kThroughMixer) {
    setMovieSound(nullptr, nullptr);  // returns once a mix in progress is done
    return;
  }
  SDL_CloseAudioDevice(device);  // returns once the callback has finished
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace sdl
}  // namespace plat
