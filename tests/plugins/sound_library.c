/* A stand-in for the sound libraries a game may ship, for the tests: the
 * entry points of a sound engine with channels of its own, of an ogg
 * decoder and of a sound converter. Each call is written to a log the tests
 * read back (file names without their folders). Copied into a game folder
 * under the name the runtime looks for. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "lumora_plugin.h"

#define LOG_BYTES 16384
#define CHANNELS 100
#define DECODED_BYTES 16000 /* one second of 16-bit mono at 8000 Hz */
#define DECODED_LEVEL 1000

static char callLog[LOG_BYTES];
static unsigned char playing[CHANNELS];

static const char* baseName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

static void note(const char* format, ...) {
  size_t used = strlen(callLog);
  va_list args;
  va_start(args, format);
  vsnprintf(callLog + used, LOG_BYTES - used, format, args);
  va_end(args);
  used = strlen(callLog);
  if (used + 1 < LOG_BYTES) strcat(callLog, "\n");
}

/* ---- for the tests */
LUMO_PLUGIN_EXPORT const char* TestCallLog(void) { return callLog; }
LUMO_PLUGIN_EXPORT void TestClearLog(void) { callLog[0] = '\0'; }
LUMO_PLUGIN_EXPORT void TestEndPlay(int channel) { playing[channel] = 0; }

/* ---- a sound engine (the channels 0-51 and 99 for music) */
LUMO_PLUGIN_EXPORT void Initialize(void) { note("Initialize"); }
LUMO_PLUGIN_EXPORT void Finalize(void) { note("Finalize"); }

/* Opens anything but a file whose name holds "refuse". */
LUMO_PLUGIN_EXPORT unsigned char Open(int channel, const char* file, int offset, int length) {
  note("Open %d %s %d %d", channel, baseName(file), offset, length);
  return strstr(file, "refuse") == NULL;
}

LUMO_PLUGIN_EXPORT void Play(int channel, int loop) {
  note("Play %d %d", channel, loop);
  if (channel >= 0 && channel < CHANNELS) playing[channel] = 1;
}

LUMO_PLUGIN_EXPORT void Close(int channel) {
  note("Close %d", channel);
  if (channel >= 0 && channel < CHANNELS) playing[channel] = 0;
}

LUMO_PLUGIN_EXPORT unsigned char IsPlaying(int channel) {
  return channel >= 0 && channel < CHANNELS ? playing[channel] : 0;
}

LUMO_PLUGIN_EXPORT void Volume(int channel, int gain) { note("Volume %d %d", channel, gain); }

/* ---- an ogg decoder: every file decodes to one second of a constant level */
LUMO_PLUGIN_EXPORT int OggOpen(const char* file, unsigned short* channels, unsigned int* samplesPerSecond,
                               unsigned int* decodedBytes) {
  note("OggOpen %s", baseName(file));
  *channels = 1;
  *samplesPerSecond = 8000;
  *decodedBytes = DECODED_BYTES;
  return 0;
}

LUMO_PLUGIN_EXPORT int OggDecode(void* destination, unsigned int bytes) {
  unsigned char* out = (unsigned char*)destination;
  unsigned int i;
  note("OggDecode %u", bytes);
  for (i = 0; i + 1 < bytes; i += 2) {
    out[i] = DECODED_LEVEL & 0xFF;
    out[i + 1] = DECODED_LEVEL >> 8;
  }
  return 0;
}

LUMO_PLUGIN_EXPORT int OggClose(void) {
  note("OggClose");
  return 0;
}

/* ---- a sound converter: its files are WAV files under another name */
LUMO_PLUGIN_EXPORT int expand(const char* source, const char* destination) {
  FILE* in = fopen(source, "rb");
  FILE* out = fopen(destination, "wb");
  char buffer[4096];
  size_t n;
  note("expand %s %s", baseName(source), baseName(destination));
  while (in && out && (n = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, n, out);
  if (in) fclose(in);
  if (out) fclose(out);
  return 0;
}
