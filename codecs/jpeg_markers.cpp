// Marker segments of the file.
//
// In:  the picture size, the quantisation and Huffman tables.
// Out: each segment appended at JpegStreamLength: SOI, APP0 (JFIF), COM, DQT, SOF0, DHT, SOS,
//      EOI. 16-bit numbers are big-endian; a length counts itself but not the marker.

#include <cassert>

#include "codecs/jpeg_internal.h"

// The two lines of the comment are a build setting (QVX_JPEG_COMMENT_LINE1 and _LINE2 in
// CMake).
#if !defined(QVX_JPEG_COMMENT_LINE1) || !defined(QVX_JPEG_COMMENT_LINE2)
#error "QVX_JPEG_COMMENT_LINE1 and QVX_JPEG_COMMENT_LINE2 are set by the build"
#endif

namespace qvx {
namespace {

constexpr char kComment[] = QVX_JPEG_COMMENT_LINE1 "\r\n" QVX_JPEG_COMMENT_LINE2;
static_assert(sizeof kComment - 1 <= 65533, "the comment does not fit one COM segment");

void PutByte(JpegEncoder& enc, uint32_t byte) {
  enc.JpegStream[enc.JpegStreamLength++] = static_cast<uint8_t>(byte);
}

void Put16(JpegEncoder& enc, uint32_t value) {
  PutByte(enc, value >> 8);
  PutByte(enc, value & 0xFF);
}

// Starts a segment whose length is stored by EndSegment; returns where the length goes.
size_t BeginSegment(JpegEncoder& enc, uint32_t marker) {
  Put16(enc, marker);
  const size_t start = enc.JpegStreamLength;
  enc.JpegStreamLength += 2;
  return start;
}

void EndSegment(JpegEncoder& enc, size_t start) {
  const size_t length = enc.JpegStreamLength - start;
  enc.JpegStream[start] = static_cast<uint8_t>(length >> 8);
  enc.JpegStream[start + 1] = static_cast<uint8_t>(length & 0xFF);
}

}  // namespace

std::string_view JpegComment() {
  return {kComment, sizeof kComment - 1};
}

size_t MaxJpegHeaderBytes() {
  const size_t dht = 4 + 1 + 16 + 256;
  return 2 + 18 + (4 + JpegComment().size()) + 2 * 69 + 19 + 4 * dht + 14 + 2;
}

void WriteSoi(JpegEncoder& enc) {
  Put16(enc, 0xFFD8);
}

void WriteApp0(JpegEncoder& enc) {
  const size_t start = BeginSegment(enc, 0xFFE0);
  for (char c : {'J', 'F', 'I', 'F', '\0'})
    PutByte(enc, static_cast<uint8_t>(c));
  PutByte(enc, 1);  // version 1.01
  PutByte(enc, 1);
  PutByte(enc, 0);  // no unit: the density is an aspect ratio
  Put16(enc, 1);
  Put16(enc, 1);
  PutByte(enc, 0);  // no thumbnail
  PutByte(enc, 0);
  EndSegment(enc, start);
}

void WriteComment(JpegEncoder& enc, std::string_view text) {
  if (text.empty()) return;
  const size_t start = BeginSegment(enc, 0xFFFE);
  for (char c : text)
    PutByte(enc, static_cast<uint8_t>(c));
  EndSegment(enc, start);
}

void WriteDqt(JpegEncoder& enc, int table) {
  const size_t start = BeginSegment(enc, 0xFFDB);
  PutByte(enc, static_cast<uint32_t>(table));  // 8-bit precision, table id
  for (int32_t q : enc.QuantTables[table].Q) {
    assert(q >= 1 && q <= 255 && "quantiser values are limited to 1..255");
    PutByte(enc, static_cast<uint32_t>(q));
  }
  EndSegment(enc, start);
}

void WriteSof0(JpegEncoder& enc) {
  const size_t start = BeginSegment(enc, 0xFFC0);
  PutByte(enc, 8);
  Put16(enc, static_cast<uint32_t>(enc.JpegHeight));
  Put16(enc, static_cast<uint32_t>(enc.JpegWidth));
  PutByte(enc, kJpegComponents);
  for (int comp = 0; comp < kJpegComponents; ++comp) {
    PutByte(enc, static_cast<uint32_t>(comp + 1));
    PutByte(enc, 0x11);  // no subsampling
    PutByte(enc, static_cast<uint32_t>(kJpegQuantTableOf[comp]));
  }
  EndSegment(enc, start);
}

void WriteDht(JpegEncoder& enc, const HuffmanTable& table, uint8_t classAndId) {
  const size_t start = BeginSegment(enc, 0xFFC4);
  PutByte(enc, classAndId);
  int symbols = 0;
  for (uint8_t count : table.Bits) {
    PutByte(enc, count);
    symbols += count;
  }
  for (int i = 0; i < symbols; ++i)
    PutByte(enc, table.HuffVal[i]);
  EndSegment(enc, start);
}

void WriteSos(JpegEncoder& enc) {
  const size_t start = BeginSegment(enc, 0xFFDA);
  PutByte(enc, kJpegComponents);
  for (int comp = 0; comp < kJpegComponents; ++comp) {
    const uint32_t t = static_cast<uint32_t>(kJpegHuffTableOf[comp]);
    PutByte(enc, static_cast<uint32_t>(comp + 1));
    PutByte(enc, (t << 4) | t);  // DC table in the high 4 bits, AC in the low 4
  }
  PutByte(enc, 0);     // spectral start
  PutByte(enc, 0x3F);  // spectral end
  PutByte(enc, 0);     // successive approximation
  EndSegment(enc, start);
}

void WriteEoi(JpegEncoder& enc) {
  Put16(enc, 0xFFD9);
}

}  // namespace qvx
