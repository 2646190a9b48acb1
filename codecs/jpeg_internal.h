// The JPEG encoder's stages and the state they share while one picture is encoded.
//
// One encode builds one JpegEncoder and passes it through the stages, in this order:
//
//   InitJpegEncoder       size, quality          -> block grid, quantisation tables
//   TransformComponents   the caller's pixels    -> quantised coefficients of Y, Cb, Cr and
//                                                   the symbol counts of every band
//   BuildJpegStream       coefficients, tables   -> the whole file in JpegStream:
//     GatherStatistics      band counts          -> four Huffman tables, coded size E,
//                                                   the coded bits of every band
//     CodeBands             coefficients, tables -> the plain bits of every band; the
//                                                   coefficients are released after it
//     segment writers       tables               -> SOI, APP0, COM, DQT, SOF0, DHT
//     WriteScans            bands' plain bits    -> SOS and the entropy-coded data, EOI
//
// Tables are held in zigzag order. Blocks are numbered in raster order, the top block row
// first; block b of a component occupies coefficients 64 b .. 64 b + 63.
//
// Bands: the block rows are cut into bands of kJpegBandBlockRows, a layout fixed by the
// picture alone. The symbols of a band are counted as soon as its blocks are quantised, and
// each band is entropy-coded on its own into plain bits (its first DC difference taken from
// the block before it, as the one scan codes it); the bands' bits are then joined in order
// and stuffed. The stream is the one a single pass over every block writes, whatever the
// number of cores.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "base/huge_pages.h"
#include "base/wide_vectors.h"

namespace qvx {

inline constexpr int kJpegComponents = 3;
inline constexpr int32_t kJpegMaxSide = 65535;

// Component c (0 = Y, 1 = Cb, 2 = Cr) has the id c + 1, uses quantisation table
// kJpegQuantTableOf[c] and the DC and AC Huffman tables kJpegHuffTableOf[c].
inline constexpr int kJpegQuantTableOf[kJpegComponents] = {0, 1, 1};
inline constexpr int kJpegHuffTableOf[kJpegComponents] = {0, 1, 1};

// The zigzag position 0..63 of the coefficient in row r, column c of a block:
// kZigzagIndex[8 r + c].
inline constexpr int32_t kZigzagIndex[64] = {
    0,  1,  5,  6,  14, 15, 27, 28,  //
    2,  4,  7,  13, 16, 26, 29, 42,  //
    3,  8,  12, 17, 25, 30, 41, 43,  //
    9,  11, 18, 24, 31, 40, 44, 53,  //
    10, 19, 23, 32, 39, 45, 52, 54,  //
    20, 22, 33, 38, 46, 51, 55, 60,  //
    21, 34, 37, 47, 50, 56, 59, 61,  //
    35, 36, 48, 49, 57, 58, 62, 63,
};

// The position 8 r + c in a block of the coefficient at zigzag position k: kNaturalOrder[k].
inline constexpr int32_t kNaturalOrder[64] = {
    0,  1,  8,  16, 9,  2,  3,  10,  //
    17, 24, 32, 25, 18, 11, 4,  5,   //
    12, 19, 26, 33, 40, 48, 41, 34,  //
    27, 20, 13, 6,  7,  14, 21, 28,  //
    35, 42, 49, 56, 57, 50, 43, 36,  //
    29, 22, 15, 23, 30, 37, 44, 51,  //
    58, 59, 52, 45, 38, 31, 39, 46,  //
    53, 60, 61, 54, 47, 55, 62, 63,
};

// The DCT's scale factors s[k] = 1 / (a[k] x 2 sqrt 2), a[0] = 1, a[k] = sqrt 2 cos(k pi / 16),
// as the 32-bit floats nearest to these decimals.
inline constexpr float kAanScale[8] = {0.353553391f, 0.254897790f, 0.270598050f, 0.300672443f,
                                       0.353553391f, 0.449988112f, 0.653281482f, 1.281457724f};

// The AAN rotation constants, in extended precision.
inline constexpr long double kAanC4 = 0.707106781186548L;
inline constexpr long double kAanC6 = 0.382683432365091L;
inline constexpr long double kAanC2m6 = 0.541196100146196L;
inline constexpr long double kAanC2p6 = 1.306562964876380L;

// A 32-bit float times an extended-precision constant, rounded to a 32-bit float. The product
// is taken in double with the constant rounded to double: for every float input whose product
// is a normal float this gives the same float as the extended product (a test checks every
// mantissa for each of the four constants), and it vectorises.
inline float MulAanConstant(float v, long double c) {
  return static_cast<float>(static_cast<double>(v) * static_cast<double>(c));
}

// The number of significant bits of |v|: the JPEG size category of a coefficient or a DC
// difference (0 for 0).
inline int BitLength(int32_t v) {
  return std::bit_width(static_cast<uint32_t>(v < 0 ? -v : v));
}

// Bit k set when zigzag coefficient k of the block is not 0.
inline uint64_t NonzeroMask(const int16_t* block) {
  const __m128i zero = _mm_setzero_si128();
  uint64_t mask = 0;
  for (int i = 0; i < 64; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + 8));
    const __m128i isZero = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    mask |= static_cast<uint64_t>(~_mm_movemask_epi8(isZero) & 0xFFFF) << i;
  }
  return mask;
}

// The AC symbols of a zigzag block, in the order the scan codes them: a ZRL for each run of
// 16 zeros before a non-zero coefficient, then that coefficient's run/size symbol, and an
// EOB when the block ends in zeros. visit(symbol, size, value) for each; the statistics pass
// counts them, the coding pass writes them.
inline constexpr int kJpegZrl = 0xF0;
inline constexpr int kJpegEob = 0x00;

template <typename Visit>
[[gnu::always_inline]] inline void ForEachAcSymbol(const int16_t* block, const Visit& visit) {
  uint64_t nonzero = NonzeroMask(block) & ~uint64_t{1};
  int last = 0;
  while (nonzero != 0) {
    const int pos = std::countr_zero(nonzero);
    nonzero &= nonzero - 1;
    int run = pos - last - 1;
    for (; run > 15; run -= 16)
      visit(kJpegZrl, 0, 0);
    const int size = BitLength(block[pos]);
    visit(run * 16 + size, size, block[pos]);
    last = pos;
  }
  if (last != 63) visit(kJpegEob, 0, 0);
}

struct JpegQuantTable {
  int32_t Q[64];          // quantiser values 1..255, zigzag order
  float Multipliers[64];  // s[c] s[r] / Q, zigzag order
};

// One Huffman table. A symbol with a code of length L has CodeLength L and its code,
// right-aligned, in CodeValue; a symbol without a code has 0 and -1.
struct HuffmanTable {
  int32_t CodeLength[256];
  int32_t CodeValue[256];
  uint8_t HuffVal[256];  // the symbols in code order, as the DHT segment lists them
  uint8_t Bits[16];      // Bits[i]: the number of codes of length i + 1
};

// Block rows per band of the transform, the statistics and the coding.
inline constexpr int32_t kJpegBandBlockRows = 8;

// Symbol counts of the DC and AC tables 0 (Y) and 1 (Cb and Cr); entry 256 is left 0.
struct JpegSymbolCounts {
  int64_t dc[2][257];
  int64_t ac[2][257];
};

struct JpegEncoder {
  struct FreeDeleter {
    void operator()(int16_t* p) const { FreeLargeBlock(p); }
  };

  int32_t JpegWidth = 0;
  int32_t JpegHeight = 0;
  int32_t BlockColumns = 0;  // (JpegWidth + 7) >> 3, also the MCUs per row
  int32_t BlockRows = 0;     // (JpegHeight + 7) >> 3, also the MCU rows
  JpegQuantTable QuantTables[2];
  // The quantised coefficients of Y, Cb and Cr, W8 x H8 entries each. 8-bit samples keep
  // every quantised coefficient within +-1100, so 16 bits hold them exactly.
  std::unique_ptr<int16_t[], FreeDeleter> Coefficients[kJpegComponents];
  // One entry per band, from TransformComponents.
  std::vector<JpegSymbolCounts> BandCounts;
  HuffmanTable DcTables[2];
  HuffmanTable AcTables[2];
  std::vector<int64_t> BandBits;  // the coded bits of every band, from GatherStatistics
  // The plain bits of band k, from CodeBands, start at BandPlainBits[BandOffsets[k]].
  std::unique_ptr<uint8_t[]> BandPlainBits;
  std::vector<size_t> BandOffsets;
  std::vector<uint8_t> JpegStream;
  size_t JpegStreamLength = 0;

  size_t BlockCount() const { return static_cast<size_t>(BlockColumns) * BlockRows; }
  int32_t BandCount() const { return (BlockRows + kJpegBandBlockRows - 1) / kJpegBandBlockRows; }
};

// The text of the COM segment: two lines joined by CR LF, set when the program is built.
std::string_view JpegComment();

// --- Tables (jpeg_tables.cpp) ---

// Grid and quantisation tables for a picture of JpegWidth x JpegHeight (already stored);
// a quality outside 50..100 is taken as 75.
void InitJpegEncoder(JpegEncoder& enc, int32_t quality);
// Both quantisation tables and their multipliers for quality 1..100.
void BuildQuantTables(JpegEncoder& enc, int32_t quality);
void ComputeQuantMultipliers(JpegQuantTable& table);

// --- Colour conversion, DCT and quantisation ---

// Converts one row of pixels into Y, Cb and Cr samples (jpeg_color.cpp). `samples[c]` gets
// `width` values; the caller fills the padding.
void ConvertPixelRow(const uint8_t* row, int32_t width, int32_t bytesPerPixel,
                     float* const samples[kJpegComponents]);
// DctBlock, 64 floats, element 8 r + c is (column c, row r), row 0 the top (jpeg_fdct.cpp).
void ForwardDctAan(float* block);
// Quantises a transformed block into 64 coefficients in zigzag order (jpeg_transform.cpp).
void QuantizeBlock(const float* block, const JpegQuantTable& table, int16_t* coefficients);

// The wide forms, in 256-bit registers; call them only where the processor has AVX2. Each
// gives every value of its narrow form exactly.
//
// ConvertPixelRow.
void ConvertPixelRowWide(const uint8_t* row, int32_t width, int32_t bytesPerPixel,
                         float* const samples[kJpegComponents]);
// ForwardDctAan of the block whose row r is samples[r stride .. r stride + 7]; the result is
// stored transposed: transposed[8 c + r] is element 8 r + c of ForwardDctAan's block.
void ForwardDctAanWide(const float* samples, size_t stride, float* transposed);
// The encoder uses its wide forms where base/wide_vectors.h allows them (the band coder's
// wide form is compiled for BMI1, BMI2 and LZCNT as well).
// Fills the three coefficient arrays from the caller's pixel block and the symbol counts of
// every band; false when the arrays cannot be allocated (jpeg_transform.cpp).
bool TransformComponents(JpegEncoder& enc, const uint8_t* pixels, int32_t bitsPerPixel);

// --- Huffman tables (jpeg_huffman.cpp) ---

// Adds the symbol counts of blocks firstBlock..endBlock-1 of one component to dcCounts and
// acCounts; the first DC difference is taken from previousDc.
void CountBlocks(const int16_t* coefficients, size_t firstBlock, size_t endBlock,
                 int32_t previousDc, int64_t* dcCounts, int64_t* acCounts);
// CountBlocks compiled for processors with the wide forms (see base/wide_vectors.h).
void CountBlocksWide(const int16_t* coefficients, size_t firstBlock, size_t endBlock,
                     int32_t previousDc, int64_t* dcCounts, int64_t* acCounts);
// Sums the band counts, builds the four tables, sets BandBits and returns the size in bytes
// of the entropy-coded data without stuffing bytes.
int64_t GatherStatistics(JpegEncoder& enc);
// Code lengths (limited to 16 bits) and HuffVal from 257 symbol counts; the counts are all
// 0 afterwards.
void BuildOptimalHuffmanTable(HuffmanTable& table, int64_t counts[257]);
void BuildCanonicalCodes(HuffmanTable& table);

// --- Entropy coding (jpeg_entropy.cpp) ---

// Appends bits to the stream, most significant first. The stuffed writer (JpegBitWriter)
// puts a 0x00 after every 0xFF, as the scan needs; the plain one (JpegPlainBitWriter) writes
// the bits as they are, for a band that is joined to the scan later.
template <bool Stuffed>
class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out) {}

  // The bits of `value` from bit `topBit` (a power of two, or 0 for none) down to bit 0.
  void PutBits(uint32_t topBit, uint32_t value);
  // The `count` (0..32) low bits of `bits`, which has no bits above them.
  void Put(uint32_t bits, int count) {
    freeBits_ -= count;
    if (freeBits_ >= 0) {
      buffer_ = (buffer_ << count) | bits;
    } else {
      buffer_ = (buffer_ << (count + freeBits_)) | (static_cast<uint64_t>(bits) >> -freeBits_);
      FlushBuffer();
      freeBits_ += 64;
      // The high bits of `bits` went out with the flush; they are shifted out of the buffer
      // before the next flush.
      buffer_ = bits;
    }
  }
  // The 64 bits of `bits`.
  void Put64(uint64_t bits) {
    // The pending bits and the high bits of `bits` make a whole buffer; the low bits of `bits`
    // stay pending, in the same number as before.
    buffer_ = freeBits_ == 64  ? bits
              : freeBits_ == 0 ? buffer_
                               : (buffer_ << freeBits_) | (bits >> (64 - freeBits_));
    FlushBuffer();
    buffer_ = bits;
  }
  // Completes the last byte with 1 bits and returns the end of the written bytes.
  uint8_t* Finish();
  // Writes the pending bits, the last byte completed with 0 bits, in 8 bytes; returns the
  // end of the written bytes (plain writer only).
  uint8_t* FlushPlain();

 private:
  void FlushBuffer();

  uint8_t* out_;
  uint64_t buffer_ = 0;
  int freeBits_ = 64;
};
using JpegBitWriter = BitWriter<true>;
using JpegPlainBitWriter = BitWriter<false>;

// Codes the block at coefficients[index..index + 63] (its DC as the difference from
// previousDc), then advances index by 64 and sets previousDc to the block's DC.
template <bool Stuffed>
void EncodeBlock(BitWriter<Stuffed>& writer, const int16_t* coefficients, size_t& index,
                 int32_t& previousDc, const HuffmanTable& dcTable, const HuffmanTable& acTable);
// Codes every band into plain bits, side by side; false when their buffer cannot be
// allocated.
bool CodeBands(JpegEncoder& enc);
// The SOS segment and the one interleaved scan (the bands' plain bits joined in order and
// stuffed), appended to JpegStream.
void WriteScans(JpegEncoder& enc);

// --- Stream (jpeg_markers.cpp, jpeg_stream.cpp) ---

// The largest number of bytes the segments before the entropy-coded data and the EOI take.
size_t MaxJpegHeaderBytes();
void WriteSoi(JpegEncoder& enc);
void WriteApp0(JpegEncoder& enc);
void WriteComment(JpegEncoder& enc, std::string_view text);
void WriteDqt(JpegEncoder& enc, int table);
void WriteSof0(JpegEncoder& enc);
void WriteDht(JpegEncoder& enc, const HuffmanTable& table, uint8_t classAndId);
void WriteSos(JpegEncoder& enc);
void WriteEoi(JpegEncoder& enc);

// Statistics, Huffman tables, every segment and the scan into JpegStream, cut to its length;
// the coefficients are released on the way. False when the stream or the bands' buffer
// cannot be allocated.
bool BuildJpegStream(JpegEncoder& enc);

}  // namespace qvx
