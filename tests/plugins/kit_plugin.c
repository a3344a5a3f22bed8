/* A plug-in of every kind for the tests, in one library: a one-shot
 * (LumoPlugInMain), a layer (Initialize, Finalize, Draw, Timer, Message), a
 * picture decoder for a made-up format, a foreign-archive reader for a
 * made-up format, and an effect. Copied into a game folder as kit.so. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lumora_plugin.h"

#define REPORT_BYTES 2048

static char logPath[512];         /* the Initialize argument: where layer calls are logged */
static unsigned char drawRgb[3];  /* the colour Draw fills its rectangle with: red, green, blue */
static int drawOutside;           /* Draw also writes over the whole scene and before its pixels */
static int timerResult;           /* what Timer returns */
static int ticks;                 /* Timer calls so far */
static char lastEffect[256];      /* the arguments of the last Effect call */

static void logLine(const char* line) {
  FILE* f;
  if (logPath[0] == '\0') return;
  f = fopen(logPath, "a");
  if (f == NULL) return;
  fprintf(f, "%s\n", line);
  fclose(f);
}

static void copyText(char* out, const char* text) {
  strncpy(out, text, LUMO_RESULT_TEXT_SIZE - 1);
  out[LUMO_RESULT_TEXT_SIZE - 1] = '\0';
}

/* "rrggbb" of pixel (x, y) of a context. */
static void pixelHex(LumoDC dc, int x, int y, char* out) {
  const unsigned char* p = dc->bits + (size_t)(dc->height - 1 - y) * (size_t)dc->stride + (size_t)x * 3;
  sprintf(out, "%02x%02x%02x", p[2], p[1], p[0]);
}

/* Calls every exported function and reports what each gave, in order. */
static void callEveryExport(char* report) {
  int w = 0, h = 0, cw = 0, ch = 0, cells = 0, index = -1, offset = 0, length = 0;
  char face[LUMO_FACE_NAME_SIZE] = "", path[LUMO_PATH_SIZE] = "", hex[8];
  unsigned char own[4 * 16];
  LumoDrawingContext ownDc;
  LumoDC dest, src;
  DibInfo dib;
  int r;
  ownDc.bits = own;
  ownDc.width = 4;
  ownDc.height = 4;
  ownDc.stride = 16;
  r = LumoGetWindowSize(&w, &h);
  sprintf(report, "window=%d size=%dx%d/%d", LumoGetWindow() != NULL, w, h, r);
  dest = LumoGetDestDC();
  src = LumoGetSrcDC();
  sprintf(report + strlen(report), " dest=%dx%d/%d src=%dx%d", dest->width, dest->height, dest->stride, src->width,
          src->height);
  r = DrawFill(0x10, 0x20, 0x30);
  pixelHex(dest, 0, 0, hex);
  sprintf(report + strlen(report), " fill=%s/%d", hex, r);
  r = DrawClear();
  pixelHex(dest, 0, 0, hex);
  sprintf(report + strlen(report), " clear=%s/%d", hex, r);
  r = DrawBG();
  pixelHex(dest, 5, 5, hex);
  sprintf(report + strlen(report), " bg=%s/%d", hex, r);
  memset(own, 0, sizeof own);
  r = BltBGTo(&ownDc);
  pixelHex(&ownDc, 3, 3, hex);
  sprintf(report + strlen(report), " bltbg=%s/%d", hex, r);
  r = GetSpriteData(5, &cw, &ch, &cells);
  sprintf(report + strlen(report), " sprite=%dx%dx%d/%d bad=%d", cw, ch, cells, r, GetSpriteData(1000, &cw, &ch, &cells));
  memset(own, 0, sizeof own);
  r = BltSpriteTo(&ownDc, 5);
  pixelHex(&ownDc, 0, 0, hex);
  sprintf(report + strlen(report), " bltsp=%s/%d", hex, r);
  pixelHex(&ownDc, 3, 3, hex);
  sprintf(report + strlen(report), ",%s nulldc=%d", hex, BltSpriteTo(NULL, 5));
  DrawClear();
  DrawSP(5, 0, 255, 10, 10);
  pixelHex(dest, 10, 10, hex);
  sprintf(report + strlen(report), " drawsp=%s", hex);
  DrawSP2(5, 0, 255, 100, 100, 100, 100, 0);
  pixelHex(dest, 100, 100, hex);
  sprintf(report + strlen(report), " drawsp2=%s", hex);
  DrawBG2(320, 240, 100, 100, 0);
  pixelHex(dest, 320, 240, hex);
  sprintf(report + strlen(report), " drawbg2=%s", hex);
  RenderSprite(5, 0, 20, 20, 255);
  pixelHex(src, 20, 20, hex);
  sprintf(report + strlen(report), " render=%s", hex);
  AllocDIB(&dib, "p.bmp");
  sprintf(report + strlen(report), " dib=%dx%d/%d", dib.width, dib.height, dib.bits != NULL);
  FreeDIB(&dib);
  sprintf(report + strlen(report), ",%d", dib.bits == NULL);
  r = LARGetFile("inner.txt", path, &offset, &length);
  sprintf(report + strlen(report), " lar=%d/%d/%s", r, length, strrchr(path, '/') ? strrchr(path, '/') + 1 : path);
  sprintf(report + strlen(report), ",%d", LARGetFile("nothing.txt", path, &offset, &length));
  LumoGetFontType(face, &index);
  sprintf(report + strlen(report), " face=%s", face);
  sprintf(report + strlen(report), " refresh=%d events=%d", LumoRefreshWindow(), LumoDoEvents());
}

/* ---- the one-shot: what it does is named by its argument */
LUMO_PLUGIN_EXPORT int LUMO_CALL LumoPlugInMain(LumoInstance instance, LumoWindow window, const char* argument,
                                                int* result, char* resultText) {
  (void)instance;
  (void)window;
  if (strcmp(argument, "exports") == 0) {
    char report[REPORT_BYTES];
    callEveryExport(report);
    /* The report is longer than a result text: it goes to the log, a number to the script. */
    logLine(report);
    *result = (int)strlen(report);
    copyText(resultText, "done");
    return 0;
  }
  if (strcmp(argument, "raise") == 0) {
    DibInfo dib;
    AllocDIB(&dib, "missing.bmp"); /* a load error, raised once this returns */
    copyText(resultText, "after");
    return 0;
  }
  if (strcmp(argument, "long") == 0) {
    memset(resultText, 'x', 1000); /* past the 256 bytes it was given */
    resultText[1000] = '\0';
    *result = 1000;
    return 0;
  }
  if (strncmp(argument, "log ", 4) == 0) {
    strncpy(logPath, argument + 4, sizeof logPath - 1);
    return 0;
  }
  *result = (int)strlen(argument) * 10;
  copyText(resultText, argument);
  return 1;
}

/* ---- the layer */
/* A library stays loaded for the whole process, which may run several
 * games: each starts the layer afresh. */
LUMO_PLUGIN_EXPORT void LUMO_CALL Initialize(const char* argument) {
  strncpy(logPath, argument, sizeof logPath - 1);
  ticks = 0;
  timerResult = 0;
  drawOutside = 0;
  logLine("Initialize");
}

LUMO_PLUGIN_EXPORT void LUMO_CALL Finalize(void) { logLine("Finalize"); }

LUMO_PLUGIN_EXPORT void LUMO_CALL Draw(void* sceneBits, LumoRect* area) {
  int w = 0, h = 0, x, y;
  int stride;
  unsigned char* bits = (unsigned char*)sceneBits;
  LumoGetWindowSize(&w, &h);
  stride = (w * 3 + 3) / 4 * 4;
  if (drawOutside) {
    memset(bits, 0x77, (size_t)stride * (size_t)h);
    bits[-1] = 0x77;
    bits[(size_t)stride * (size_t)h] = 0x77;
  }
  for (y = area->top; y <= area->bottom; ++y) {
    for (x = area->left; x <= area->right; ++x) {
      unsigned char* p = bits + (size_t)(h - 1 - y) * (size_t)stride + (size_t)x * 3;
      p[0] = drawRgb[2];
      p[1] = drawRgb[1];
      p[2] = drawRgb[0];
    }
  }
}

LUMO_PLUGIN_EXPORT int LUMO_CALL Timer(void) {
  ++ticks;
  return timerResult;
}

LUMO_PLUGIN_EXPORT int LUMO_CALL Message(const char* message, int* result, char* resultText) {
  unsigned int rgb = 0;
  if (sscanf(message, "colour %x", &rgb) == 1) {
    drawRgb[0] = (unsigned char)(rgb >> 16);
    drawRgb[1] = (unsigned char)(rgb >> 8);
    drawRgb[2] = (unsigned char)rgb;
    copyText(resultText, "coloured");
    return 1;
  }
  if (sscanf(message, "timer %d", &timerResult) == 1) return 0;
  if (strcmp(message, "outside") == 0) {
    drawOutside = 1; /* no redraw asked: the next one covers only what changes */
    return 0;
  }
  if (strcmp(message, "effect") == 0) {
    copyText(resultText, lastEffect);
    return 0;
  }
  *result = ticks;
  copyText(resultText, message);
  return 0;
}

/* ---- a picture decoder. The made-up format: "KIT" and a colour letter
 * (r, g or b), then width and height as text: "KITr 3 2". A negative size
 * is handed back as it is. */
static int makePicture(const char* text, void** info, void** pixels) {
  char colour = 0;
  int w = 0, h = 0, x, y, stride;
  unsigned char* header;
  unsigned char* rows;
  if (sscanf(text, "KIT%c %d %d", &colour, &w, &h) != 3) return 2;
  stride = (abs(w) * 3 + 3) / 4 * 4;
  header = (unsigned char*)calloc(1, 40);
  rows = (unsigned char*)calloc(1, (size_t)stride * (size_t)abs(h) + 1);
  header[0] = 40;
  memcpy(header + 4, &w, 4);
  memcpy(header + 8, &h, 4);
  header[12] = 1;
  header[14] = 24;
  for (y = 0; y < abs(h); ++y) {
    for (x = 0; x < abs(w); ++x) {
      unsigned char* p = rows + (size_t)y * (size_t)stride + (size_t)x * 3;
      p[0] = colour == 'b' ? 255 : 0;
      p[1] = colour == 'g' ? 255 : 0;
      p[2] = colour == 'r' ? 255 : 0;
    }
  }
  *info = header;
  *pixels = rows;
  return 0;
}

LUMO_PLUGIN_EXPORT int LUMO_CALL GetPicture(const char* source, int length, unsigned int flags, void** info,
                                            void** pixels, void* progress, int data) {
  char text[64] = "";
  (void)progress;
  (void)data;
  if (flags & 1) {
    memcpy(text, source, length < 63 ? (size_t)length : 63);
  } else {
    FILE* f = fopen(source, "rb");
    if (f == NULL) return 1;
    if (fgets(text, sizeof text, f) == NULL) text[0] = '\0';
    fclose(f);
  }
  return makePicture(text, info, pixels);
}

/* ---- a foreign-archive reader. The made-up format: lines "name=content";
 * an entry's position is its line number from 1. */
static int findLine(const char* archive, const char* name, int wanted, char* foundName, char* content) {
  char line[512];
  int number = 0;
  FILE* f = fopen(archive, "rb");
  if (f == NULL) return 0;
  while (fgets(line, sizeof line, f) != NULL) {
    char* eq = strchr(line, '=');
    ++number;
    if (eq == NULL) continue;
    *eq = '\0';
    if ((name != NULL && strcmp(line, name) == 0) || number == wanted) {
      strcpy(foundName, line);
      strcpy(content, eq + 1);
      fclose(f);
      return number;
    }
  }
  fclose(f);
  return 0;
}

LUMO_PLUGIN_EXPORT int LUMO_CALL GetFileInfo(const char* archive, int length, const char* name, unsigned int flags,
                                             LumoArchiveFileInfo* info) {
  char foundName[512], content[512];
  (void)length;
  (void)flags;
  memset(info, 0, sizeof *info);
  info->position = (unsigned int)findLine(archive, name, -1, foundName, content);
  return info->position == 0 ? 1 : 0;
}

LUMO_PLUGIN_EXPORT int LUMO_CALL GetFile(const char* archive, int position, const char* destination,
                                         unsigned int flags, void* progress, int data) {
  char foundName[512], content[512], path[1024];
  FILE* f;
  (void)flags;
  (void)progress;
  (void)data;
  if (findLine(archive, NULL, position, foundName, content) == 0) return 1;
  sprintf(path, "%s/%s", destination, foundName);
  f = fopen(path, "wb");
  if (f == NULL) return 1;
  fputs(content, f);
  fclose(f);
  return 0;
}

/* ---- an effect: fills the window's picture with the colour its parameter
 * names, shows it, and notes what it was given */
LUMO_PLUGIN_EXPORT void LUMO_CALL Effect(LumoDC window, LumoDC display, LumoDC scene, void* displayBits,
                                         void* sceneBits, LumoRect* rect, const char* parameter, int duration) {
  unsigned int rgb = 0;
  int right = rect->right;
  sscanf(parameter, "%x", &rgb);
  DrawFill((int)(rgb >> 16), (int)((rgb >> 8) & 255), (int)(rgb & 255));
  LumoRefreshWindow();
  sprintf(lastEffect, "%s %d %d,%d,%d,%d %d %d", parameter, duration, rect->left, rect->top, right, rect->bottom,
          window == display && displayBits == display->bits, sceneBits == scene->bits);
}
