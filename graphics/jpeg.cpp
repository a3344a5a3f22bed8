// The JPEG decoder: libjpeg-turbo's TurboJPEG API straight into the bottom-up
// BGR rows of a 24-bit surface.
#include <turbojpeg.h>

#include <climits>
#include <vector>

#include "graphics/image.h"

namespace {

// One decompressor for the whole run: creating it costs more than decoding
// a small picture.
struct JpegDecoder {
  tjhandle handle = tjInitDecompress();
  ~JpegDecoder() {
    if (handle != nullptr) tjDestroy(handle);
  }
};

tjhandle decoder() {
  static JpegDecoder d;
  return d.handle;
}

bool fail(Surface& s, std::string& reason, const std::string& why) {
  destroySurface(s);
  reason = "JPEG: " + why;
  return false;
}

// A decode that ended with only a warning (data cut short, stray bytes) has
// produced a whole picture; anything else is a failure.
bool decodedWell(tjhandle h, int result) { return result == 0 || tjGetErrorCode(h) == TJERR_WARNING; }

// CMYK and YCCK files (Adobe's, stored inverted) decoded to CMYK and turned
// into BGR: each channel is the inverted ink times the inverted black.
bool decodeCmyk(tjhandle h, const uint8_t* data, unsigned long size, Surface& s, std::string& reason) {
  Bitmap& b = s.bitmap;
  const int32_t w = b.width, height = b.height;
  std::vector<uint8_t> cmyk(size_t(w) * size_t(height) * 4);
  if (!decodedWell(h, tjDecompress2(h, data, size, cmyk.data(), w, w * 4, height, TJPF_CMYK, 0)))
    return fail(s, reason, tjGetErrorStr2(h));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = cmyk.data() + size_t(y) * size_t(w) * 4;
    uint8_t* out = b.rowFromTop(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t k = in[x * 4 + 3];
      out[x * 3 + 0] = uint8_t(in[x * 4 + 2] * k / 255);
      out[x * 3 + 1] = uint8_t(in[x * 4 + 1] * k / 255);
      out[x * 3 + 2] = uint8_t(in[x * 4 + 0] * k / 255);
    }
  }
  return true;
}

}  // namespace

bool decodeJpeg(const uint8_t* data, size_t size, Surface& s, std::string& reason) {
  tjhandle h = decoder();
  if (h == nullptr) return fail(s, reason, "the decoder could not be started");
  if (data == nullptr || size == 0 || size > ULONG_MAX) return fail(s, reason, "no data");
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  const unsigned long length = static_cast<unsigned long>(size);
  if (tjDecompressHeader3(h, data, length, &width, &height, &subsampling, &colourspace) != 0)
    return fail(s, reason, tjGetErrorStr2(h));
  if (width <= 0 || height <= 0) return fail(s, reason, "no picture size");
  if (width > kMaxBitmapSide || height > kMaxBitmapSide || int64_t(width) * height > kMaxDecodedPixels)
    return fail(s, reason, "picture too large");
  createSurface(s, width, height, 24);
  if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK) return decodeCmyk(h, data, length, s, reason);
  Bitmap& b = s.bitmap;
  // Bottom-up straight into the surface: no second copy of the pixels.
  if (!decodedWell(h, tjDecompress2(h, data, length, b.pixels.data(), width, b.stride, height, TJPF_BGR,
                                    TJFLAG_BOTTOMUP)))
    return fail(s, reason, tjGetErrorStr2(h));
  return true;
}
