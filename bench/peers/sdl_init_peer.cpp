// The start-up peer: a process that only starts and stops SDL's video
// subsystem on the dummy driver, as the cheapest windowing program can.
#include <SDL.h>

#include <cstdlib>

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Quit();
  return 0;
}
