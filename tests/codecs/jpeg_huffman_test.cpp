// Huffman tables, the bit writer and block coding of the JPEG encoder.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codecs/jpeg_internal.h"

namespace qvx {
namespace {

// Checks the entropy coding of the JPEG encoder: table building against codes worked out by hand,
// the bit writer against a slow one that emits a bit at a time, and block coding against bit
// strings joined from known codes. A HuffmanTable is filled in two steps: Bits and HuffVal first,
// then BuildCanonicalCodes derives CodeLength and CodeValue from them. Spelling a code as text
// therefore works only after the second step. The block test joins such texts and lets the slow
// writer pack them, with stuffing and padding, into the bytes it expects.
std::string CodeOf(const HuffmanTable& t, int symbol) {
  std::string s;
  for (int bit = t.CodeLength[symbol] - 1; bit >= 0; --bit)
    s += (t.CodeValue[symbol] >> bit) & 1 ? '1' : '0';
  return s;
}

// Two codes are equally cheap here. Symbol 3 and the reserved symbol, counted as 1, merge to 2;
// symbol 2 can then join that group or symbol 1, whose count is also 2. The first choice gives
// lengths 1, 2, 3, 4, the second 1, 3, 3, 3, and the expected Bits accept only the first.
TEST(JpegHuffman, OptimalLengthsWithTiesToTheHigherSymbol) {
  int64_t counts[257] = {};
  counts[0] = 5;
  counts[1] = 2;
  counts[2] = 1;
  counts[3] = 1;
  HuffmanTable t{};
  BuildOptimalHuffmanTable(t, counts);
  BuildCanonicalCodes(t);
  const uint8_t bits[16] = {1, 1, 1, 1};
  EXPECT_EQ(std::vector<uint8_t>(t.Bits, t.Bits + 16), std::vector<uint8_t>(bits, bits + 16));
  EXPECT_EQ(std::vector<uint8_t>(t.HuffVal, t.HuffVal + 4), (std::vector<uint8_t>{0, 1, 2, 3}));
  EXPECT_EQ(CodeOf(t, 0), "0");
  EXPECT_EQ(CodeOf(t, 1), "10");
  EXPECT_EQ(CodeOf(t, 2), "110");
  EXPECT_EQ(CodeOf(t, 3), "1110");  // 1111 was the reserved symbol's
  // An absent symbol has length 0 and value -1, which keeps it distinct from a symbol whose code
  // is 0.
  EXPECT_EQ(t.CodeLength[4], 0);
  EXPECT_EQ(t.CodeValue[4], -1);
  // Building the table consumes the counts and leaves all 257 at zero, so a caller that needs them
  // later has to copy them first.
  for (int64_t n : counts)
    EXPECT_EQ(n, 0);
}

TEST(JpegHuffman, OneSymbolGetsTheOneBitCodeZero) {
  int64_t counts[257] = {};
  counts[0x00] = 1000;
  HuffmanTable t{};
  BuildOptimalHuffmanTable(t, counts);
  BuildCanonicalCodes(t);
  EXPECT_EQ(t.Bits[0], 1);
  for (int i = 1; i < 16; ++i)
    EXPECT_EQ(t.Bits[i], 0);
  EXPECT_EQ(t.HuffVal[0], 0x00);
  EXPECT_EQ(CodeOf(t, 0x00), "0");
}

TEST(JpegHuffman, SkewedCountsAreLimitedToSixteenBits) {
  // Fibonacci counts give a code of 30 lengths without the limit.
  int64_t counts[257] = {};
  int64_t a = 1, b = 1;
  for (int s = 0; s < 32; ++s) {
    counts[s * 7] = a;
    const int64_t next = a + b;
    a = b;
    b = next;
  }
  HuffmanTable t{};
  BuildOptimalHuffmanTable(t, counts);
  BuildCanonicalCodes(t);
  int codes = 0;
  double kraft = 0;
  for (int len = 1; len <= 16; ++len) {
    codes += t.Bits[len - 1];
    // A code of len bits takes 1/2^len of the code space. Lengths 1, 2, 3, 4 add up to 0.9375, and
    // the missing 1/16 is the unused code 1111.
    kraft += t.Bits[len - 1] / static_cast<double>(1 << len);
  }
  EXPECT_EQ(codes, 32);
  EXPECT_LT(kraft, 1.0);  // room for the reserved code: no code is all 1 bits
  EXPECT_GT(t.Bits[15], 0);
  for (int s = 0; s < 32; ++s) {
    const std::string code = CodeOf(t, s * 7);
    EXPECT_FALSE(code.empty()) << s;
    EXPECT_LE(code.size(), 16u);
    EXPECT_NE(code, std::string(code.size(), '1'));
  }
}

// The bit writer as plainly as it can be said: one bit at a time, a 0x00 after every 0xFF,
// the last byte completed with 1 bits.
class ReferenceBitWriter {
 public:
  // topBit is a mask with one bit set: 0x8 with value 0x3 writes 0011, and a topBit of 0 writes
  // nothing.
  void PutBits(uint32_t topBit, uint32_t value) {
    for (uint32_t mask = topBit; mask > 0; mask >>= 1) {
      if (value & mask) pending_ |= pendingMask_;
      if (pendingMask_ == 1) {
        bytes.push_back(pending_);
        if (pending_ == 0xFF) bytes.push_back(0x00);
        pending_ = 0;
        pendingMask_ = 128;
      } else {
        pendingMask_ >>= 1;
      }
    }
  }
  void PutString(const std::string& bits) {
    for (char c : bits)
      PutBits(1, c == '1');
  }
  void Finish() {
    // The mask of the next free bit is also the top of the unfilled part, so passing it as topBit
    // fills exactly the rest of the byte: after seven bits it is 1 and a single 1 bit follows.
    // Going through PutBits also stuffs a last byte that becomes 0xFF.
    if (pendingMask_ != 128) PutBits(pendingMask_, 0xFF);
  }
  std::vector<uint8_t> bytes;

 private:
  uint8_t pending_ = 0;
  uint8_t pendingMask_ = 128;
};

TEST(JpegBitWriter, StuffsAfterEveryFfAndPadsWithOnes) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> puts;  // topBit, value
    std::vector<uint8_t> bytes;
  } cases[] = {
      {{{0x80, 0xFF}}, {0xFF, 0x00}},
      {{{0x40, 0x7F}}, {0xFF, 0x00}},  // seven 1 bits, padded to 0xFF
      {{{0x8, 0x0}, {0x0, 0x5}}, {0x0F}},
      {{{0x800, 0xFFF}, {0x8, 0x3}}, {0xFF, 0x00, 0xF3}},
      {{{0x80000000u, 0xFFFFFFFFu}}, {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}},
      {{{0x2, 0xFFFF}}, {0xFF, 0x00}},  // only the bits up to topBit count
  };
  for (const Case& c : cases) {
    uint8_t out[64];
    JpegBitWriter w(out);
    for (auto [top, value] : c.puts)
      w.PutBits(top, value);
    const size_t n = static_cast<size_t>(w.Finish() - out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes);
  }
}

TEST(JpegBitWriter, EqualsTheBitByBitWriter) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 50; ++trial) {
    ReferenceBitWriter reference;
    // At most 2000 puts of 64 bits make 16000 bytes, and stuffing can at most double them, so
    // 40000 is enough.
    std::vector<uint8_t> out(40000);
    JpegBitWriter w(out.data());
    for (int i = 0; i < 2000; ++i) {
      // Mostly 1 bits, so that many bytes come out as 0xFF.
      const auto bitsOf = [&rng] { return rng() % 4 == 0 ? rng() : 0xFFFFFFFFu; };
      const int count = static_cast<int>(rng() % 29);
      if (count == 28) {  // 64 bits at once, at any alignment
        const uint32_t high = bitsOf(), low = bitsOf();
        reference.PutBits(0x80000000u, high);
        reference.PutBits(0x80000000u, low);
        w.Put64(uint64_t{high} << 32 | low);
        continue;
      }
      // Zero bits need a case of their own, because a shift by -1 is undefined.
      const uint32_t top = count == 0 ? 0 : 1u << (count - 1);
      const uint32_t value = bitsOf();
      reference.PutBits(top, value);
      w.PutBits(top, value);
    }
    reference.Finish();
    out.resize(static_cast<size_t>(w.Finish() - out.data()));
    ASSERT_EQ(out, reference.bytes) << trial;
  }
}

// Tables with simple codes: DC category k has the 4-bit code k; the AC symbols EOB, run/size
// for every run 0..15 and size 1..10, and ZRL have 8-bit codes 0, 1, 2, ..., 161.
struct SimpleTables {
  HuffmanTable dc{};
  HuffmanTable ac{};
  SimpleTables() {
    dc.Bits[3] = 12;
    for (int k = 0; k < 12; ++k)
      dc.HuffVal[k] = static_cast<uint8_t>(k);
    int n = 0;
    ac.HuffVal[n++] = 0x00;
    for (int run = 0; run < 16; ++run) {
      for (int size = 1; size <= 10; ++size)
        ac.HuffVal[n++] = static_cast<uint8_t>(run * 16 + size);
    }
    ac.HuffVal[n++] = 0xF0;
    // n is 162 here: EOB, 16 x 10 run/size symbols and ZRL. Run/size gets the code 10 x run +
    // size, so 0x31 has code 31.
    ac.Bits[7] = static_cast<uint8_t>(n);
    BuildCanonicalCodes(dc);
    BuildCanonicalCodes(ac);
  }
};

// Negative values are sent as the low bits of value - 1: -3 has category 2 and sends the low two
// bits of -4, 00. A coefficient at position 20 follows 19 zeros: ZRL covers 16, and 0x31 stands
// for the other three and a one-bit value. No EOB follows when position 63 is coded.
TEST(JpegEncodeBlock, CategoriesRunsZrlAndEob) {
  const SimpleTables t;
  const auto dc = [&](int k) { return CodeOf(t.dc, k); };
  const auto ac = [&](int symbol) { return CodeOf(t.ac, symbol); };
  struct Case {
    const char* name;
    int32_t previousDc;
    std::vector<std::pair<int, int16_t>> coefficients;  // zigzag position, value
    std::string bits;
  } cases[] = {
      {"difference -1", 0, {{0, -1}}, dc(1) + "0" + ac(0x00)},
      {"difference +1", 4, {{0, 5}}, dc(1) + "1" + ac(0x00)},
      {"difference -3", 0, {{0, -3}}, dc(2) + "00" + ac(0x00)},
      {"difference 0", 7, {{0, 7}}, dc(0) + ac(0x00)},
      {"19 zeros", 0, {{20, 1}}, dc(0) + ac(0xF0) + ac(0x31) + "1" + ac(0x00)},
      {"16 zeros", 0, {{17, -1}}, dc(0) + ac(0xF0) + ac(0x01) + "0" + ac(0x00)},
      {"trailing zeros", 0, {{1, 3}}, dc(0) + ac(0x02) + "11" + ac(0x00)},
      {"last coefficient", 0, {{63, -2}}, dc(0) + ac(0xF0) + ac(0xF0) + ac(0xF0) + ac(0xE2) + "01"},
      {"every coefficient", 0,
       [] {
         std::vector<std::pair<int, int16_t>> all = {{0, 2047}};
         for (int i = 1; i < 64; ++i)
           all.push_back({i, -1023});
         return all;
       }(),
       [&] {
         std::string s = dc(11) + "11111111111";  // DC 2047
         for (int i = 1; i < 64; ++i)
           s += ac(0x0A) + "0000000000";  // -1023
         return s;
       }()},
  };
  for (const Case& c : cases) {
    int16_t coefficients[128] = {};  // the block coded is the second one
    for (auto [pos, v] : c.coefficients)
      coefficients[64 + pos] = v;
    uint8_t out[256];
    JpegBitWriter w(out);
    size_t index = 64;
    int32_t previousDc = c.previousDc;
    EncodeBlock(w, coefficients, index, previousDc, t.dc, t.ac);
    const size_t n = static_cast<size_t>(w.Finish() - out);

    ReferenceBitWriter expected;
    expected.PutString(c.bits);
    expected.Finish();
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), expected.bytes) << c.name;
    // The index moves on by one block and previousDc becomes this block's DC, so that successive
    // calls can code successive blocks.
    EXPECT_EQ(index, 128u) << c.name;
    EXPECT_EQ(previousDc, coefficients[64]) << c.name;
  }
}

}  // namespace
}  // namespace qvx
