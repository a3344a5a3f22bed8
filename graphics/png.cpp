// The PNG decoder: libpng from memory into a 24-bit surface; transparency
// becomes the engine's alpha layout (each cell's colour, then its mask).
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "graphics/image.h"

namespace {

struct PngSource {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  char message[128] = {};  // libpng's error text
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
  PngSource* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > src->size - src->pos) png_error(png, "file cut short");
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

void onError(png_structp png, png_const_charp message) {
  PngSource* src = static_cast<PngSource*>(png_get_error_ptr(png));
  std::strncpy(src->message, message ? message : "error", sizeof src->message - 1);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Every PNG ends up as 8-bit BGRA rows: palette, grey and 16-bit pictures
// are expanded, a tRNS chunk becomes alpha, and opaque pictures get 255.
void requestBgra(png_structp png, png_infop info) {
  const int colourType = png_get_color_type(png, info);
  png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// Reads the whole picture into `bgra` (rows from the top). Kept apart from
// the caller so that libpng's longjmp crosses no C++ object with a destructor
// that was built after setjmp.
bool readBgra(PngSource& src, std::vector<uint8_t>& bgra, std::vector<png_bytep>& rows, png_uint_32& width,
              png_uint_32& height, bool& transparent) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, onError, onWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &src, readFromMemory);
  png_set_user_limits(png, kMaxBitmapSide, kMaxBitmapSide);
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  if (int64_t(width) * int64_t(height) > kMaxDecodedPixels) png_error(png, "picture too large");
  const int colourType = png_get_color_type(png, info);
  transparent = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  requestBgra(png, info);
  bgra.resize(size_t(width) * size_t(height) * 4);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = bgra.data() + size_t(y) * size_t(width) * 4;
  png_read_image(png, rows.data());
  // The chunks after the pixels are not read: a damaged text chunk at the
  // end should not cost the picture.
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Colour only, for opaque pictures.
void storeOpaque(const std::vector<uint8_t>& bgra, int32_t w, int32_t h, Surface& s) {
  createSurface(s, w, h, 24);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* in = bgra.data() + size_t(y) * size_t(w) * 4;
    uint8_t* out = s.bitmap.rowFromTop(y);
    for (int32_t x = 0; x < w; ++x) {
      out[x * 3 + 0] = in[x * 4 + 0];
      out[x * 3 + 1] = in[x * 4 + 1];
      out[x * 3 + 2] = in[x * 4 + 2];
    }
  }
}

// Cell k of width cw becomes 2·cw columns: its colour, then its mask
// (255 − alpha, so 0 is opaque). Columns beyond the last whole cell are
// dropped; they belong to no cell and are never drawn.
void storeWithMask(const std::vector<uint8_t>& bgra, int32_t w, int32_t h, int32_t cellCount, Surface& s) {
  if (cellCount < 1 || cellCount > w) cellCount = 1;
  const int32_t cw = w / cellCount;
  createSurface(s, 2 * cw * cellCount, h, 24);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* in = bgra.data() + size_t(y) * size_t(w) * 4;
    uint8_t* out = s.bitmap.rowFromTop(y);
    for (int32_t k = 0; k < cellCount; ++k) {
      const uint8_t* cellIn = in + size_t(k) * size_t(cw) * 4;
      uint8_t* colour = out + size_t(2 * k * cw) * 3;
      uint8_t* mask = colour + size_t(cw) * 3;
      for (int32_t x = 0; x < cw; ++x) {
        colour[x * 3 + 0] = cellIn[x * 4 + 0];
        colour[x * 3 + 1] = cellIn[x * 4 + 1];
        colour[x * 3 + 2] = cellIn[x * 4 + 2];
        const uint8_t m = uint8_t(255 - cellIn[x * 4 + 3]);
        mask[x * 3 + 0] = m;
        mask[x * 3 + 1] = m;
        mask[x * 3 + 2] = m;
      }
    }
  }
}

}  // namespace

bool decodePng(const uint8_t* data, size_t size, int32_t cellCount, Surface& s, bool& hasAlpha, std::string& reason) {
  hasAlpha = false;
  destroySurface(s);
  if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    reason = "PNG: not a PNG file";
    return false;
  }
  PngSource src;
  src.data = data;
  src.size = size;
  std::vector<uint8_t> bgra;
  std::vector<png_bytep> rows;
  png_uint_32 width = 0, height = 0;
  bool transparent = false;
  if (!readBgra(src, bgra, rows, width, height, transparent)) {
    reason = std::string("PNG: ") + (src.message[0] ? src.message : "cannot be read");
    return false;
  }
  if (transparent)
    storeWithMask(bgra, int32_t(width), int32_t(height), cellCount, s);
  else
    storeOpaque(bgra, int32_t(width), int32_t(height), s);
  hasAlpha = transparent;
  return true;
}
