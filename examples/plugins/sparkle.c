/* sparkle: an example plug-in for Lumora, used by the demo game.
 *
 * As a layer (setlayer n, interval, "sparkle.dll/COUNT") it draws COUNT
 * small twinkling stars over the part of the screen being composed, and its
 * timer moves them on, asking for a redraw each time. layermessage n,
 * "colour RRGGBB" changes their colour and answers with the colour it had.
 *
 * As a one-shot (exec_dll "sparkle.dll/NAME") it greets NAME: getret $v reads
 * the greeting, getret %v the screen width it found.
 *
 * Build it with the lumora_add_plugin() CMake helper, or by hand:
 *   cc -shared -fPIC -I include -o sparkle.so sparkle.c
 * and put sparkle.so beside the game or in its "plugin" folder. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lumora_plugin.h"

#define MAX_STARS 64
#define STAR_RADIUS 3

static int starCount = 8;
static int phase;                                    /* advanced by each timer tick */
static unsigned char red = 255, green = 240, blue = 160;

/* Where star i is at the current phase: a slow drift over the screen. */
static void starPosition(int i, int width, int height, int* x, int* y) {
  *x = (i * 97 + phase * (3 + i % 5)) % width;
  *y = (i * 61 + phase * (1 + i % 3)) % height;
}

/* Plots one pixel of the scene if it lies inside the area being composed,
 * which is all a layer may change. */
static void plot(unsigned char* bits, int stride, int height, const LumoRect* area, int x, int y, int level) {
  unsigned char* p;
  if (x < area->left || x > area->right || y < area->top || y > area->bottom) return;
  p = bits + (size_t)(height - 1 - y) * (size_t)stride + (size_t)x * 3;
  p[0] = (unsigned char)(p[0] + ((blue - p[0]) * level >> 8));
  p[1] = (unsigned char)(p[1] + ((green - p[1]) * level >> 8));
  p[2] = (unsigned char)(p[2] + ((red - p[2]) * level >> 8));
}

LUMO_PLUGIN_EXPORT void LUMO_CALL Initialize(const char* argument) {
  int n = atoi(argument);
  if (n > 0) starCount = n < MAX_STARS ? n : MAX_STARS;
  phase = 0;
}

LUMO_PLUGIN_EXPORT void LUMO_CALL Finalize(void) {}

LUMO_PLUGIN_EXPORT void LUMO_CALL Draw(void* sceneBits, LumoRect* area) {
  int width = 0, height = 0, stride, i, d;
  LumoGetWindowSize(&width, &height);
  if (width <= 0 || height <= 0) return;
  stride = (width * 3 + 3) / 4 * 4;
  for (i = 0; i < starCount; ++i) {
    int x, y;
    /* Every star brightens and fades on its own beat. */
    int level = 96 + ((phase + i * 7) % 16) * 10;
    starPosition(i, width, height, &x, &y);
    for (d = -STAR_RADIUS; d <= STAR_RADIUS; ++d) {
      int fade = level - abs(d) * 40;
      if (fade <= 0) continue;
      plot((unsigned char*)sceneBits, stride, height, area, x + d, y, fade);
      if (d != 0) plot((unsigned char*)sceneBits, stride, height, area, x, y + d, fade);
    }
  }
}

LUMO_PLUGIN_EXPORT int LUMO_CALL Timer(void) {
  ++phase;
  return 1;
}

LUMO_PLUGIN_EXPORT int LUMO_CALL Message(const char* message, int* result, char* resultText) {
  unsigned int rgb = 0;
  sprintf(resultText, "%02x%02x%02x", red, green, blue);
  *result = 0;
  if (sscanf(message, "colour %x", &rgb) != 1) return 0;
  red = (unsigned char)(rgb >> 16);
  green = (unsigned char)(rgb >> 8);
  blue = (unsigned char)rgb;
  return 1;
}

LUMO_PLUGIN_EXPORT int LUMO_CALL LumoPlugInMain(LumoInstance instance, LumoWindow window, const char* argument,
                                                int* result, char* resultText) {
  int width = 0, height = 0;
  (void)instance;
  (void)window;
  LumoGetWindowSize(&width, &height);
  *result = width;
  /* The result text holds LUMO_RESULT_TEXT_SIZE bytes with the NUL. */
  snprintf(resultText, LUMO_RESULT_TEXT_SIZE, "Hello, %s.", argument[0] ? argument : "player");
  return 0;
}
