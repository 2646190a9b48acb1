// The baseline JPEG encoder: pixels in, a JFIF file out.
//
// What it writes: 8-bit samples, three components (Y, Cb, Cr) without subsampling, one
// interleaved scan, Huffman tables made for the very picture (a statistics pass over the
// quantised coefficients first). The layout of every segment is fixed, byte for byte.
//
// What it reads: a bottom-up block of `width` x `height` pixels (row 0 is the bottom row of
// the picture). At 32 bits per pixel each pixel is blue, green, red and a fourth byte that
// is ignored, and a row is 4 x width bytes; at 24 bits a pixel is blue, green, red and each
// row is padded to a multiple of 4 bytes. A depth of 0 is taken as 32; other depths are
// refused. Sides are 1..65535 pixels; larger pictures do not fit the frame header and are
// refused. A quality outside 50..100 is encoded as 75.
//
// The file is written whole: to a new file in the target's folder, which then replaces the
// target, so a failed write never leaves a cut-off file where a good one stood.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvx {

enum class JpegStatus : int32_t {
  Ok = 0,
  SizeRefused = 1,      // a side is 0, negative or above 65535
  DepthRefused = 2,     // bits per pixel other than 0, 24 or 32
  OutOfMemory = 3,      // the coefficient arrays or the stream could not be allocated
  FileNotWritten = 4,   // the file could not be created, written or put in place
  MissingArgument = 5,  // no pixel block or no file name was given
};

struct JpegResult {
  JpegStatus status = JpegStatus::Ok;
  std::string reason;  // empty on success; otherwise a sentence for the user
  bool Ok() const { return status == JpegStatus::Ok; }
};

// Encodes the block into `stream` (the whole file). `stream` is untouched on failure.
JpegResult EncodeJpeg(const void* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                      int32_t quality, std::vector<uint8_t>& stream);

// Encodes the block and writes the file `fileName`, replacing any file of that name.
JpegResult WriteJpegFile(const std::string& fileName, const void* pixels, int32_t width,
                         int32_t height, int32_t bitsPerPixel, int32_t quality);

}  // namespace qvx

// The encoder's exported entry, found by name in each program. The path is a zero-terminated
// 8-bit string; the other arguments are those of WriteJpegFile. Returns 0 when the file was
// written, otherwise the JpegStatus value of the failure.
//
// A program exports it from its executable with qvx_export_jpegmain(<target>) of the
// top-level CMakeLists.txt (the link flags -Wl,--undefined=JPEGMAIN and
// -Wl,--export-dynamic-symbol=JPEGMAIN).
extern "C" __attribute__((visibility("default"))) int32_t JPEGMAIN(const char* fileName,
                                                                   const void* pixels,
                                                                   int32_t width, int32_t height,
                                                                   int32_t bitsPerPixel,
                                                                   int32_t quality);
