/* lumora_plugin.h: the interface between Lumora and the plug-in libraries a
 * game loads. A plug-in exports some of the entry points below; while they
 * run it may call the functions Lumora exports, which it resolves from the
 * running program when it is loaded.
 *
 * A script names a plug-in by its Windows file name ("effects.dll"); Lumora
 * loads the native library of the same base name ("effects.so" here), from
 * the game folder or its "plugin" folder, and keeps it loaded until it exits.
 *
 * Plain C (C89 and later, and C++). int is 32 bits wide. Every function uses
 * the C calling convention: arguments pushed right to left, the caller
 * removes them. All calls happen on the program's main thread. Text is
 * Shift-JIS (code page 932), as in the scripts.
 *
 * Pictures are laid out as Windows device-independent bitmaps: rows stored
 * bottom-up (the first row in memory is the bottom row of the picture), each
 * padded to a multiple of 4 bytes; a 24-bit pixel is the bytes blue, green,
 * red. Rectangles give left, top, right, bottom, all inclusive, in pixels
 * from the top-left corner.
 */
#ifndef LUMORA_PLUGIN_H
#define LUMORA_PLUGIN_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define LUMO_CALL __cdecl
#define LUMO_PLUGIN_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define LUMO_CALL
#define LUMO_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define LUMO_CALL
#define LUMO_PLUGIN_EXPORT
#endif

/* Refuses to compile where int is not 32 bits: the interface counts on it. */
typedef char LumoIntIs32Bits[sizeof(int) == 4 ? 1 : -1];

#define LUMO_RESULT_TEXT_SIZE 256 /* bytes of a resultText buffer: up to 255 bytes and a NUL */
#define LUMO_FACE_NAME_SIZE 256   /* bytes of the face buffer of LumoGetFontType */
#define LUMO_PATH_SIZE 260        /* bytes of the archivePath buffer of LARGetFile */
#define LUMO_SPRITE_COUNT 1000    /* sprites are numbered 0 .. LUMO_SPRITE_COUNT - 1 */
#define LUMO_LAYER_COUNT 32       /* layers are numbered 0 .. LUMO_LAYER_COUNT - 1 */

/* ---- handles ---- */

/* The running program and its main window: opaque, only passed back. */
typedef struct LumoInstanceRecord* LumoInstance;
typedef struct LumoWindowRecord* LumoWindow;

/* A drawing context: a 24-bit picture in memory. Pixel (x, y), counted from
 * the top-left corner, starts at bits + (height - 1 - y) * stride + 3 * x.
 * Lumora hands out contexts of its own screen pictures (LumoGetDestDC,
 * LumoGetSrcDC); a plug-in that wants pictures copied to it (BltSpriteTo,
 * BltBGTo) fills one of these for its own pixel buffer and passes its
 * address. */
typedef struct LumoDrawingContext {
  unsigned char* bits; /* first byte of the bottom row */
  int width;           /* pixels */
  int height;          /* pixels */
  int stride;          /* bytes from one row to the next; Lumora's: (width * 3 + 3) / 4 * 4 */
} LumoDrawingContext;
typedef LumoDrawingContext* LumoDC;

typedef struct LumoRect {
  int left;
  int top;
  int right;  /* inclusive */
  int bottom; /* inclusive */
} LumoRect;

/* A picture copied out for a plug-in by AllocDIB; released with FreeDIB. */
typedef struct DibInfo {
  int width;        /* pixels; all four fields 0 when nothing loaded */
  int height;       /* pixels */
  int paletteCount; /* 0 for 24-bit pixels; 256 for 8-bit palette indices */
  void* bits;       /* the pixel rows, bottom-up, each padded to 4 bytes */
} DibInfo;

/* ---- entry points a plug-in exports (by these names) ----
 * Define each one with LUMO_PLUGIN_EXPORT so it is visible however the
 * library is built, e.g.
 *   LUMO_PLUGIN_EXPORT int LUMO_CALL Timer(void) { return 0; } */

/* "LumoPlugInMain": a one-shot plug-in, called by the exec_dll command with
 * the text after the first "/" of its string (empty when there is none).
 * *result and resultText (LUMO_RESULT_TEXT_SIZE bytes) become the values
 * the script reads with getret. Returning 1 repaints the whole window. */
typedef int(LUMO_CALL* LumoPlugInMainProc)(LumoInstance instance, LumoWindow window, const char* argument,
                                           int* result, char* resultText);

/* Layer plug-ins, attached to a layer by setlayer: */

/* "Initialize": once per layer when the game starts (again after a reset),
 * with the text after the first "/" of the setlayer string. */
typedef void(LUMO_CALL* LumoInitializeProc)(const char* argument);
/* "Finalize": when the program ends, whatever the way. */
typedef void(LUMO_CALL* LumoFinalizeProc)(void);
/* "Draw": while the scene is composed and a visible sprite shows the layer
 * (image tag "*" and the layer number). sceneBits are the pixels of the
 * screen-sized scene picture (LumoGetWindowSize gives its size); the plug-in
 * draws the part inside area into them. */
typedef void(LUMO_CALL* LumoDrawProc)(void* sceneBits, LumoRect* area);
/* "Timer": every interval milliseconds (as setlayer gave) while a sprite
 * shows the layer. Non-zero redraws the whole screen. */
typedef int(LUMO_CALL* LumoTimerProc)(void);
/* "Message": the layermessage command's text. Non-zero redraws the whole
 * screen; result and resultText as for LumoPlugInMain. */
typedef int(LUMO_CALL* LumoMessageProc)(const char* message, int* result, char* resultText);

/* Libraries the game names for other work (they may call the exported
 * functions below as well): */

/* "GetPicture": a picture decoder, registered by the spi command for a file
 * extension. Called with (file path, 0, 0, ...) for a file or (bytes,
 * length, 1, ...) for a file read from an archive; progress is NULL and
 * data 0. On success it returns 0 and hands back two blocks allocated with
 * malloc, which Lumora frees: *info holds a 40-byte BITMAPINFOHEADER
 * (little-endian: size 40, width, height (negative: rows top-down), planes,
 * bit count 1/4/8/16/24/32, compression 0, image size, two resolutions,
 * colours used, colours important) followed by the palette (4 bytes an
 * entry) of a picture of 8 bits or less; *pixels holds the rows, each padded
 * to a multiple of 4 bytes. */
typedef int(LUMO_CALL* LumoGetPictureProc)(const char* source, int length, unsigned int flags, void** info,
                                           void** pixels, void* progress, int data);

/* What GetFileInfo fills in for a foreign archive's entry (428 bytes). */
typedef struct LumoArchiveFileInfo {
  unsigned char method[8];     /* the plug-in's name for the entry's coding */
  unsigned int position;       /* where the entry is, as GetFile takes it; 0 = not found */
  unsigned int compressedSize;
  unsigned int fileSize;
  int timestamp;
  char path[200];
  char fileName[200];
  unsigned int crc;
} LumoArchiveFileInfo;

/* "GetFileInfo" and "GetFile": a foreign archive, named by the arc command
 * ("archive|plugin.dll"). GetFileInfo(archive path, 0, entry name, 128,
 * info) returns 0 and fills info (position non-zero) when the archive holds
 * the entry; GetFile(archive path, position, folder, 0, NULL, 0) then writes
 * the entry into that folder under the last component of its name and
 * returns 0. */
typedef int(LUMO_CALL* LumoGetFileInfoProc)(const char* archive, int length, const char* name, unsigned int flags,
                                            LumoArchiveFileInfo* info);
typedef int(LUMO_CALL* LumoGetFileProc)(const char* archive, int position, const char* destination, unsigned int flags,
                                        void* progress, int data);

/* "Effect": a transition (effect kind 99 with "library.dll/parameter"),
 * given the contexts of the window, of the picture the window shows and of
 * the new scene, those two pictures' pixels, the rectangle to change, the
 * text after the first "/" and the duration in ms. It draws the transition
 * itself (LumoRefreshWindow shows each frame, LumoDoEvents keeps the program
 * responsive); afterwards Lumora copies the rectangle of the scene to the
 * window. */
typedef void(LUMO_CALL* LumoEffectProc)(LumoDC window, LumoDC display, LumoDC scene, void* displayBits,
                                        void* sceneBits, LumoRect* rect, const char* parameter, int duration);

/* "expand": a sound converter, registered by soundpressplgin for a file
 * extension: writes a playable sound file at destination from source;
 * 0 = success. */
typedef int(LUMO_CALL* LumoExpandProc)(const char* source, const char* destination);

/* ---- functions Lumora exports to plug-ins ----
 * The drawing functions change only the pictures they name: nothing reaches
 * the window until LumoRefreshWindow or Lumora's next presentation. */

/* The main window. */
LumoWindow LUMO_CALL LumoGetWindow(void);
/* The screen size in pixels; returns the height. */
int LUMO_CALL LumoGetWindowSize(int* width, int* height);
/* Context of the picture the window shows. */
LumoDC LUMO_CALL LumoGetDestDC(void);
/* Context of the composed scene, the source of every transition. */
LumoDC LUMO_CALL LumoGetSrcDC(void);
/* Shows the window's picture (LumoGetDestDC) in the window. */
int LUMO_CALL LumoRefreshWindow(void);
/* Sleeps 2 ms and handles one pending window event, if any. Non-zero once the
 * program is quitting: the plug-in must then stop its work and return. */
int LUMO_CALL LumoDoEvents(void);
/* Copies the selected font face into face (LUMO_FACE_NAME_SIZE bytes); when
 * it is one of the fonts Lumora lists, *index = its position from 0,
 * otherwise *index is left alone. The return value carries no meaning. */
int LUMO_CALL LumoGetFontType(char* face, int* index);
/* Looks a file up in the game's archives: 1 when found, with the path of the
 * archive file as this system opens it (at most LUMO_PATH_SIZE bytes with
 * the NUL), the entry's offset and its unpacked length; 0 when not found. */
int LUMO_CALL LARGetFile(const char* name, char* archivePath, int* offset, int* length);
/* Loads a picture by image tag and hands out a copy of its pixels. */
void LUMO_CALL AllocDIB(DibInfo* out, const char* imageTag);
/* Frees the pixels AllocDIB handed out. */
void LUMO_CALL FreeDIB(DibInfo* dib);
/* Width of one visible cell, height and cell count of a sprite; returns the
 * cell count. */
int LUMO_CALL GetSpriteData(int sprite, int* cellWidth, int* height, int* cellCount);
/* Copies a sprite's whole picture (all cells) to dest at (0, 0). */
int LUMO_CALL BltSpriteTo(LumoDC dest, int sprite);
/* Copies the background picture to dest at (0, 0). */
int LUMO_CALL BltBGTo(LumoDC dest);
/* Copies the background picture to the window's picture. */
int LUMO_CALL DrawBG(void);
/* Draws the background scaled (percent) and rotated (degrees) around its
 * centre, centred at (centreX, centreY) of the window's picture. */
void LUMO_CALL DrawBG2(int centreX, int centreY, int scaleX, int scaleY, int angle);
/* Draws a cell of a sprite at (x, y) of the window's picture with an opacity
 * 0-255; the cell and opacity stay set on the sprite. */
void LUMO_CALL DrawSP(int sprite, int cell, int alpha, int x, int y);
/* DrawSP scaled (percent) and rotated (degrees) around (centreX, centreY). */
void LUMO_CALL DrawSP2(int sprite, int cell, int alpha, int centreX, int centreY, int scaleX, int scaleY,
                       int angle);
/* Draws a cell of a sprite into the scene picture at (x, y). */
void LUMO_CALL RenderSprite(int sprite, int cell, int x, int y, int alpha);
/* Fills the window's picture black. */
int LUMO_CALL DrawClear(void);
/* Fills the window's picture with a colour (0-255 each). */
int LUMO_CALL DrawFill(int red, int green, int blue);

#ifdef __cplusplus
}
#endif

#endif /* LUMORA_PLUGIN_H */
