// Entropy coding: the one interleaved scan.
//
// In:  the quantised coefficients and the four Huffman tables.
// Out: the SOS segment and the entropy-coded data, appended to JpegStream: every MCU in raster
//      order, each the Y, Cb and Cr block of one 8 x 8 area; a 0x00 stuffed after every 0xFF
//      byte; the last byte completed with 1 bits.
//
// The stream was sized from the statistics pass (the coded size E, at most doubled by
// stuffing), so the writer appends without checks. The bands are coded side by side into
// plain bits, each sized by its exact bit count, then joined in order through the stuffing
// writer: the bytes are those of one pass over every block. Where the processor has the wide
// forms the band coder is compiled for its bit instructions as well.

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include <new>
#include <vector>

#include "base/parallel.h"
#include "codecs/jpeg_internal.h"

namespace qvx {
namespace {

// The code of `symbol`, followed by the `extraBits` low bits of `value` (of value - 1 when it is
// negative): at most 16 + 11 bits.
template <bool Stuffed>
inline void PutCoded(BitWriter<Stuffed>& writer, const HuffmanTable& table, int symbol,
                     int extraBits, int32_t value) {
  assert(table.CodeValue[symbol] >= 0 && "a symbol the statistics pass did not count");
  const uint32_t valueBits =
      static_cast<uint32_t>(value - (value < 0 ? 1 : 0)) & ((1u << extraBits) - 1);
  writer.Put((static_cast<uint32_t>(table.CodeValue[symbol]) << extraBits) | valueBits,
             table.CodeLength[symbol] + extraBits);
}

// The bytes a band's plain bits take, with room for the writer's last 8-byte flush.
size_t PlainBytes(int64_t bits) {
  return static_cast<size_t>((bits + 63) / 64) * 8 + 8;
}

// EncodeBlock, inlined into each form of the band coder.
template <bool Stuffed>
[[gnu::always_inline]] inline void CodeBlock(BitWriter<Stuffed>& writer,
                                             const int16_t* coefficients, size_t& index,
                                             int32_t& previousDc, const HuffmanTable& dcTable,
                                             const HuffmanTable& acTable) {
  const int16_t* block = coefficients + index;
  const int32_t difference = block[0] - previousDc;
  previousDc = block[0];
  const int category = BitLength(difference);
  PutCoded(writer, dcTable, category, category, difference);

  ForEachAcSymbol(block, [&](int symbol, int size, int value) {
    PutCoded(writer, acTable, symbol, size, value);
  });
  index += 64;
}

// Codes the blocks of one band, each MCU the Y, Cb and Cr block of one 8 x 8 area.
[[gnu::always_inline]] inline void CodeBand(const JpegEncoder& enc, int32_t band, uint8_t* out) {
  const size_t firstBlock =
      static_cast<size_t>(band) * kJpegBandBlockRows * static_cast<size_t>(enc.BlockColumns);
  const size_t endBlock = std::min(
      firstBlock + static_cast<size_t>(kJpegBandBlockRows) * static_cast<size_t>(enc.BlockColumns),
      enc.BlockCount());
  JpegPlainBitWriter writer(out);
  size_t index[kJpegComponents];
  int32_t previousDc[kJpegComponents];
  for (int comp = 0; comp < kJpegComponents; ++comp) {
    index[comp] = firstBlock * 64;
    previousDc[comp] = firstBlock == 0 ? 0 : enc.Coefficients[comp][(firstBlock - 1) * 64];
  }
  for (size_t mcu = firstBlock; mcu < endBlock; ++mcu) {
    for (int comp = 0; comp < kJpegComponents; ++comp) {
      const int t = kJpegHuffTableOf[comp];
      CodeBlock(writer, enc.Coefficients[comp].get(), index[comp], previousDc[comp],
                enc.DcTables[t], enc.AcTables[t]);
    }
  }
  writer.FlushPlain();
}

void EncodeBand(const JpegEncoder& enc, int32_t band, uint8_t* out) {
  CodeBand(enc, band, out);
}

// The same code for processors with the wide forms, which have BMI1, BMI2 and LZCNT: bit
// lengths without a test for 0, shifts that leave the flags alone.
__attribute__((target("bmi,bmi2,lzcnt"))) void EncodeBandWide(const JpegEncoder& enc, int32_t band,
                                                              uint8_t* out) {
  CodeBand(enc, band, out);
}

// Appends `bits` plain bits (most significant first) to the stuffed writer.
void AppendPlainBits(JpegBitWriter& writer, const uint8_t* in, int64_t bits) {
  for (; bits >= 64; bits -= 64, in += 8) {
    uint64_t word;
    std::memcpy(&word, in, 8);
    writer.Put64(__builtin_bswap64(word));
  }
  for (; bits >= 32; bits -= 32, in += 4) {
    uint32_t word;
    std::memcpy(&word, in, 4);
    writer.Put(__builtin_bswap32(word), 32);
  }
  for (; bits > 0; bits -= 8, ++in) {
    const int count = bits >= 8 ? 8 : static_cast<int>(bits);
    writer.Put(static_cast<uint32_t>(*in) >> (8 - count), count);
  }
}

}  // namespace

template <bool Stuffed>
void BitWriter<Stuffed>::PutBits(uint32_t topBit, uint32_t value) {
  if (topBit == 0) return;
  const int count = std::bit_width(topBit);
  const uint32_t mask = count == 32 ? ~0u : (1u << count) - 1;
  Put(value & mask, count);
}

template <bool Stuffed>
void BitWriter<Stuffed>::FlushBuffer() {
  // A byte 0xFF in the buffer is a zero byte in its complement.
  const uint64_t inverse = ~buffer_;
  if (!Stuffed || ((inverse - 0x0101010101010101ull) & ~inverse & 0x8080808080808080ull) == 0) {
    const uint64_t bigEndian = __builtin_bswap64(buffer_);
    std::memcpy(out_, &bigEndian, 8);
    out_ += 8;
    return;
  }
  for (int shift = 56; shift >= 0; shift -= 8) {
    const uint8_t byte = static_cast<uint8_t>(buffer_ >> shift);
    *out_++ = byte;
    if (byte == 0xFF) *out_++ = 0x00;
  }
}

template <bool Stuffed>
uint8_t* BitWriter<Stuffed>::Finish() {
  int pending = 64 - freeBits_;
  uint64_t bits = buffer_;
  const int pad = (8 - pending % 8) % 8;
  if (pad > 0) {
    bits = (bits << pad) | ((1u << pad) - 1);
    pending += pad;
  }
  for (int shift = pending - 8; shift >= 0; shift -= 8) {
    const uint8_t byte = static_cast<uint8_t>(bits >> shift);
    *out_++ = byte;
    if (byte == 0xFF) *out_++ = 0x00;
  }
  buffer_ = 0;
  freeBits_ = 64;
  return out_;
}

template <bool Stuffed>
uint8_t* BitWriter<Stuffed>::FlushPlain() {
  assert(!Stuffed && "the scan's last byte is completed with 1 bits: use Finish");
  if (freeBits_ < 64) {
    buffer_ <<= freeBits_;
    FlushBuffer();
  }
  buffer_ = 0;
  freeBits_ = 64;
  return out_;
}

template <bool Stuffed>
void EncodeBlock(BitWriter<Stuffed>& writer, const int16_t* coefficients, size_t& index,
                 int32_t& previousDc, const HuffmanTable& dcTable, const HuffmanTable& acTable) {
  CodeBlock(writer, coefficients, index, previousDc, dcTable, acTable);
}

bool CodeBands(JpegEncoder& enc) {
  const int32_t bands = enc.BandCount();
  enc.BandOffsets.assign(static_cast<size_t>(bands) + 1, 0);
  for (int32_t band = 0; band < bands; ++band)
    enc.BandOffsets[band + 1] = enc.BandOffsets[band] + PlainBytes(enc.BandBits[band]);
  enc.BandPlainBits.reset(new (std::nothrow) uint8_t[enc.BandOffsets[bands]]);
  if (!enc.BandPlainBits) return false;
  const auto encodeBand = WideVectorsInUse() ? EncodeBandWide : EncodeBand;
  ParallelBands(
      bands,
      [&](int begin, int end) {
        for (int32_t band = begin; band < end; ++band)
          encodeBand(enc, band, enc.BandPlainBits.get() + enc.BandOffsets[band]);
      },
      1);
  return true;
}

void WriteScans(JpegEncoder& enc) {
  WriteSos(enc);
  JpegBitWriter writer(enc.JpegStream.data() + enc.JpegStreamLength);
  for (int32_t band = 0; band < enc.BandCount(); ++band) {
    AppendPlainBits(writer, enc.BandPlainBits.get() + enc.BandOffsets[band], enc.BandBits[band]);
  }
  enc.JpegStreamLength = static_cast<size_t>(writer.Finish() - enc.JpegStream.data());
}

template class BitWriter<true>;
template class BitWriter<false>;
template void EncodeBlock(JpegBitWriter&, const int16_t*, size_t&, int32_t&, const HuffmanTable&,
                          const HuffmanTable&);
template void EncodeBlock(JpegPlainBitWriter&, const int16_t*, size_t&, int32_t&,
                          const HuffmanTable&, const HuffmanTable&);

}  // namespace qvx
