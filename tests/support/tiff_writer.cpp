/*
 * Builds an uncompressed RGB TIFF in memory and writes byte buffers to disk. RgbTiffBytes settles
 * the directory entries first, because their number fixes where everything after them lies, then
 * computes the block positions and finally appends the blocks through ByteWriter. The appends have
 * to follow the computed layout exactly, since nothing checks a position against the buffer's real
 * size. WriteRgbTiff only chooses a strip height and passes the result to WriteFileBytes.
 */
#include "tests/support/tiff_writer.h"

#include <algorithm>
#include <fstream>

namespace qvx::test {
namespace {

// A growing buffer with a fixed byte order. The Put methods overwrite bytes that must already
// exist; the Append methods grow the buffer first and then fill its new end.
class ByteWriter {
 public:
  explicit ByteWriter(bool bigEndian) : big_endian_(bigEndian) {}
  std::vector<uint8_t> bytes;

  size_t Size() const { return bytes.size(); }
  void Put16At(size_t at, uint32_t v) {
    bytes[at + (big_endian_ ? 1 : 0)] = static_cast<uint8_t>(v);
    bytes[at + (big_endian_ ? 0 : 1)] = static_cast<uint8_t>(v >> 8);
  }
  void Put32At(size_t at, uint32_t v) {
    // The halves swap places as the bytes within them do: 8 becomes 00 00 00 08 in big-endian
    // order and 08 00 00 00 otherwise.
    Put16At(at + (big_endian_ ? 2 : 0), v & 0xFFFF);
    Put16At(at + (big_endian_ ? 0 : 2), v >> 16);
  }
  void Append16(uint32_t v) {
    bytes.resize(bytes.size() + 2);
    Put16At(bytes.size() - 2, v);
  }
  void Append32(uint32_t v) {
    bytes.resize(bytes.size() + 4);
    Put32At(bytes.size() - 4, v);
  }

 private:
  bool big_endian_;
};

}  // namespace

std::vector<uint8_t> RgbTiffBytes(const PixelView& view, const TiffOptions& options) {
  const uint32_t width = view.width, height = view.height;
  const uint32_t rowBytes = 3 * width;
  const uint32_t rowsPerStrip = options.rowsPerStrip > 0 ? options.rowsPerStrip : height;
  // Rounds up, so 5 rows in strips of 2 give 3 strips. An empty picture counts as one strip, which
  // also avoids dividing by a zero rowsPerStrip.
  const uint32_t strips = height == 0 ? 1 : (height + rowsPerStrip - 1) / rowsPerStrip;

  std::vector<TiffEntry> entries = {
      {256, 4, 1, width},  {257, 3, 1, height}, {258, 3, 3, 0}, {259, 3, 1, 1},
      {262, 3, 1, 2},      {273, 4, strips, 0}, {277, 3, 1, 3}, {278, 4, 1, rowsPerStrip},
      {279, 4, strips, 0}, {284, 3, 1, 1},
  };
  // When the options repeat a tag, the last entry wins.
  for (const TiffEntry& e : options.entries) {
    auto same = std::find_if(entries.begin(), entries.end(),
                             [&](const TiffEntry& x) { return x.tag == e.tag; });
    if (same != entries.end()) {
      *same = e;
    } else {
      entries.push_back(e);
    }
  }
  std::erase_if(entries, [&](const TiffEntry& e) {
    return std::find(options.omit.begin(), options.omit.end(), e.tag) != options.omit.end();
  });
  // TIFF wants ascending tags, and entries that joined above sit at the end.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });

  // Layout: header, directory, then either [pixels, BitsPerSample] or
  // [BitsPerSample, strip offsets, strip byte counts, pixels].
  const uint32_t directorySize = 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
  // The header takes 8 bytes. With the ten default entries the directory takes 2 + 120 + 4 = 126,
  // so the next block starts at 134.
  const uint32_t afterDirectory = 8 + directorySize;
  const uint32_t pixelBytes = rowBytes * height;
  uint32_t bitsAt, offsetsAt = 0, countsAt = 0, dataAt;
  if (options.rowsPerStrip == 0) {
    dataAt = afterDirectory;
    bitsAt = dataAt + pixelBytes;
  } else {
    bitsAt = afterDirectory;
    offsetsAt = bitsAt + 6;
    countsAt = offsetsAt + 4 * strips;
    dataAt = countsAt + 4 * strips;
  }

  ByteWriter out(options.bigEndian);
  out.bytes = {static_cast<uint8_t>(options.bigEndian ? 'M' : 'I'),
               static_cast<uint8_t>(options.bigEndian ? 'M' : 'I')};
  out.Append16(42);
  out.Append32(8);
  out.Append16(static_cast<uint32_t>(entries.size()));
  for (TiffEntry e : entries) {
    // An entry given in the options keeps its value, even 0; computed positions go only into
    // default entries.
    const bool defaultEntry = std::none_of(options.entries.begin(), options.entries.end(),
                                           [&](const TiffEntry& x) { return x.tag == e.tag; });
    if (defaultEntry && e.tag == 258) e.value = bitsAt;
    // A single offset fits in the value field itself, so the table is referenced only from two
    // strips on.
    if (defaultEntry && e.tag == 273) e.value = strips == 1 ? dataAt : offsetsAt;
    if (defaultEntry && e.tag == 279) e.value = strips == 1 ? pixelBytes : countsAt;
    out.Append16(e.tag);
    out.Append16(e.type);
    out.Append32(e.count);
    out.Append32(0);
    if (e.type == 3) {
      out.Put16At(out.Size() - 4, e.value);
    } else {
      out.Put32At(out.Size() - 4, e.value);
    }
  }
  out.Append32(0);  // no further directory

  auto appendBits = [&] {
    for (int k = 0; k < 3; ++k)
      out.Append16(8);
  };
  auto appendPixels = [&] {
    // Rows are stored bottom-up, so the last one goes out first. The signed counter lets the loop
    // end below 0 and skip an empty picture.
    for (int r = view.height - 1; r >= 0; --r) {
      for (int x = 0; x < view.width; ++x) {
        const uint32_t p = view.At(x, r);
        out.bytes.insert(out.bytes.end(), {static_cast<uint8_t>(p >> 16),
                                           static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
      }
    }
  };
  if (options.rowsPerStrip == 0) {
    appendPixels();
    appendBits();
  } else {
    appendBits();
    for (uint32_t s = 0; s < strips; ++s)
      out.Append32(dataAt + s * rowsPerStrip * rowBytes);
    for (uint32_t s = 0; s < strips; ++s) {
      // The last strip may be shorter: 5 rows of 30 bytes in strips of 2 give 60, 60 and 30.
      out.Append32(std::min(rowsPerStrip, height - s * rowsPerStrip) * rowBytes);
    }
    appendPixels();
  }
  return out.bytes;
}

bool WriteRgbTiff(const std::string& path, const PixelView& view) {
  // Strips of at most 8 KiB, and at least two of them: the reader then finds the data
  // through the table of strip offsets, never through the first pixel bytes.
  const int rowBytes = 3 * std::max(view.width, 1);
  // For 100 x 100 pixels, 8192 / 300 gives 27 rows, below the half height of 50, hence 4 strips. A
  // row over 8192 bytes still gets its own strip, and the outer max keeps an empty picture from
  // yielding 0, which would select the other layout.
  const int rowsPerStrip =
      std::max(1, std::min((view.height + 1) / 2, std::max(1, 8192 / rowBytes)));
  TiffOptions options;
  options.rowsPerStrip = rowsPerStrip;
  return WriteFileBytes(path, RgbTiffBytes(view, options));
}

bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
  // Replaces an existing file. If opening fails, the write does nothing and the result is false.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace qvx::test
