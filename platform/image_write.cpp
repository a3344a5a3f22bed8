// Writes frames to PNG (libpng) or BMP files for screenshots and frame dumps.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace plat {
namespace {

// Writes a frame to an image file: BMP when the path ends in ".bmp" (any case), PNG otherwise. BMP
// rows are copied as they lie and saved through writeFileAtomic. PNG is written to "<path>.tmp"
// with libpng and renamed over the path. The PNG writer reverses the row order and swaps each
// pixel's first and third bytes. Any failure removes the temporary file.
bool endsWithBmp(const std::string& p) {
  if (p.size() < 4) return false;
  std::string ext = p.substr(p.size() - 4);
  for (char& c : ext) c = char(std::tolower((unsigned char)c));
  return ext == ".bmp";
}

// Little-endian byte order; put32 is built from two put16 calls, low half first.
void put16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
void put32(std::vector<uint8_t>& v, uint32_t x) { put16(v, x & 0xFFFF); put16(v, x >> 16); }

bool writeBmp(const std::string& path, const FrameView& f) {
  // Each row of 3-byte pixels is rounded up to a multiple of 4 bytes: width 5 gives 15 bytes, so
  // ((120+31)/32)*4 = 16.
  uint32_t stride = uint32_t(((f.width * 24 + 31) / 32) * 4);
  uint32_t imageSize = stride * uint32_t(f.height);
  std::vector<uint8_t> out;
  // 54 is the 14-byte file header plus the 40-byte info header.
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  put32(out, 54 + imageSize);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, uint32_t(f.width));
  put32(out, uint32_t(f.height));
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, imageSize);
  // 2835 pixels per metre is about 72 dpi.
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  for (int32_t y = 0; y < f.height; ++y) {
    const uint8_t* row = f.pixels + size_t(y) * size_t(f.stride);
    out.insert(out.end(), row, row + f.width * 3);
    // Zero padding up to the 4-byte row stride.
    out.resize(out.size() + (stride - uint32_t(f.width) * 3), 0);
  }
  return writeFileAtomic(path, out.data(), out.size());
}

bool writePng(const std::string& path, const FrameView& f) {
  std::string tmp = path + ".tmp";
  std::FILE* fp = std::fopen(tmp.c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    std::remove(tmp.c_str());
    return false;
  }
  std::vector<uint8_t> rgb(size_t(f.width) * 3);
  // libpng jumps back here on any write error, so the same cleanup runs.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    std::remove(tmp.c_str());
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, png_uint_32(f.width), png_uint_32(f.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < f.height; ++y) {
    // PNG rows run top-down, so source rows are read from the last one back.
    const uint8_t* src = f.pixels + size_t(f.height - 1 - y) * size_t(f.stride);
    for (int32_t x = 0; x < f.width; ++x) {
      rgb[size_t(x) * 3 + 0] = src[x * 3 + 2];
      rgb[size_t(x) * 3 + 1] = src[x * 3 + 1];
      rgb[size_t(x) * 3 + 2] = src[x * 3 + 0];
    }
    png_write_row(png, rgb.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  bool ok = std::fclose(fp) == 0;
  // The rename happens only if fclose succeeded.
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  invalidateDirectoryCache();
  return true;
}

}  // namespace

bool writeImageFile(const std::string& hostPath, const FrameView& frame) {
  if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return false;
  return endsWithBmp(hostPath) ? writeBmp(hostPath, frame) : writePng(hostPath, frame);
}

}  // namespace plat
