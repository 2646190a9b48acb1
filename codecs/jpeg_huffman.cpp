// Huffman tables made for the picture.
//
// In:  the quantised coefficients of the three components.
// Out: the DC and AC tables 0 (Y) and 1 (Cb and Cr): optimal code lengths limited to 16 bits
//      (JPEG standard, Annex K.2 and K.3), canonical codes (Annex C); and the size of the
//      entropy-coded data in bytes, stuffing bytes not included.
//
// Symbols: a DC symbol is the size category 0..11 of the difference from the previous block's
// DC; an AC symbol is run x 16 + size, with 0xF0 (ZRL) for 16 zeros and 0x00 (EOB) for a block
// whose remaining coefficients are all 0.

#include <algorithm>
#include <bit>
#include <limits>

#include "codecs/jpeg_internal.h"

namespace qvx {
namespace {

// CountBlocks, inlined into each of its forms.
[[gnu::always_inline]] inline void CountSymbols(const int16_t* coefficients, size_t firstBlock,
                                                size_t endBlock, int32_t previousDc,
                                                int64_t* dcCounts, int64_t* acCounts) {
  for (size_t b = firstBlock; b < endBlock; ++b) {
    const int16_t* block = coefficients + b * 64;
    ++dcCounts[BitLength(block[0] - previousDc)];
    previousDc = block[0];

    ForEachAcSymbol(block, [acCounts](int symbol, int, int) { ++acCounts[symbol]; });
  }
}

}  // namespace

void CountBlocks(const int16_t* coefficients, size_t firstBlock, size_t endBlock,
                 int32_t previousDc, int64_t* dcCounts, int64_t* acCounts) {
  CountSymbols(coefficients, firstBlock, endBlock, previousDc, dcCounts, acCounts);
}

__attribute__((target("bmi,bmi2,lzcnt"))) void CountBlocksWide(const int16_t* coefficients,
                                                               size_t firstBlock, size_t endBlock,
                                                               int32_t previousDc,
                                                               int64_t* dcCounts,
                                                               int64_t* acCounts) {
  CountSymbols(coefficients, firstBlock, endBlock, previousDc, dcCounts, acCounts);
}

void BuildOptimalHuffmanTable(HuffmanTable& table, int64_t counts[257]) {
  int codeSize[257] = {};
  int next[257];  // the symbol chained behind each symbol, -1 at the end of a chain
  std::fill(std::begin(next), std::end(next), -1);
  counts[256] = 1;  // reserved: no real symbol gets the code of all 1 bits

  for (;;) {
    // The least nonzero count c1 and the next least c2; among equal counts the higher
    // symbol comes first.
    int c1 = -1, c2 = -1;
    int64_t least = std::numeric_limits<int64_t>::max();
    int64_t second = least;
    for (int i = 0; i <= 256; ++i) {
      const int64_t n = counts[i];
      if (n == 0 || n > second) continue;
      if (n <= least) {
        second = least;
        c2 = c1;
        least = n;
        c1 = i;
      } else {
        second = n;
        c2 = i;
      }
    }
    if (c2 < 0) break;

    counts[c1] += counts[c2];
    counts[c2] = 0;
    ++codeSize[c1];
    while (next[c1] >= 0) {
      c1 = next[c1];
      ++codeSize[c1];
    }
    next[c1] = c2;
    ++codeSize[c2];
    while (next[c2] >= 0) {
      c2 = next[c2];
      ++codeSize[c2];
    }
  }

  int perLength[258] = {};  // a code can be as long as 256 bits before the limit
  int longest = 0;
  for (int i = 0; i <= 256; ++i) {
    if (codeSize[i] == 0) continue;
    ++perLength[codeSize[i]];
    longest = std::max(longest, codeSize[i]);
  }

  // Limit the lengths to 16 bits (Annex K.3): move pairs of the longest codes up.
  for (int i = longest; i > 16; --i) {
    while (perLength[i] > 0) {
      int j = i - 2;
      while (perLength[j] == 0)
        --j;
      perLength[i] -= 2;
      perLength[i - 1] += 1;
      perLength[j + 1] += 2;
      perLength[j] -= 1;
    }
  }
  // The reserved symbol's code is one of the longest: take it away.
  --perLength[std::min(longest, 16)];
  for (int len = 1; len <= 16; ++len)
    table.Bits[len - 1] = static_cast<uint8_t>(perLength[len]);

  int k = 0;
  for (int len = 1; len <= longest; ++len) {
    for (int symbol = 0; symbol < 256; ++symbol) {
      if (codeSize[symbol] == len) table.HuffVal[k++] = static_cast<uint8_t>(symbol);
    }
  }
  std::fill(counts, counts + 257, 0);
}

void BuildCanonicalCodes(HuffmanTable& table) {
  std::fill(std::begin(table.CodeLength), std::end(table.CodeLength), 0);
  std::fill(std::begin(table.CodeValue), std::end(table.CodeValue), -1);
  int32_t code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    for (int i = 0; i < table.Bits[len - 1]; ++i) {
      const int symbol = table.HuffVal[k++];
      table.CodeLength[symbol] = len;
      table.CodeValue[symbol] = code++;
    }
    code *= 2;
  }
}

namespace {

// The bits that the codes of `table` and the value bits after them take for `counts`.
int64_t CodedBits(const HuffmanTable& table, const int64_t* counts, bool dc) {
  int64_t bits = 0;
  for (int s = 0; s < 256; ++s) {
    if (counts[s] > 0) bits += counts[s] * (table.CodeLength[s] + (dc ? s : s & 15));
  }
  return bits;
}

}  // namespace

int64_t GatherStatistics(JpegEncoder& enc) {
  // Sums do not depend on the order of the bands.
  JpegSymbolCounts total{};
  for (const JpegSymbolCounts& band : enc.BandCounts) {
    for (int t = 0; t < 2; ++t) {
      for (int s = 0; s < 257; ++s) {
        total.dc[t][s] += band.dc[t][s];
        total.ac[t][s] += band.ac[t][s];
      }
    }
  }
  for (int t = 0; t < 2; ++t) {
    BuildOptimalHuffmanTable(enc.DcTables[t], total.dc[t]);
    BuildCanonicalCodes(enc.DcTables[t]);
    BuildOptimalHuffmanTable(enc.AcTables[t], total.ac[t]);
    BuildCanonicalCodes(enc.AcTables[t]);
  }
  int64_t bits = 0;
  enc.BandBits.assign(enc.BandCounts.size(), 0);
  for (size_t band = 0; band < enc.BandCounts.size(); ++band) {
    const JpegSymbolCounts& counts = enc.BandCounts[band];
    for (int t = 0; t < 2; ++t) {
      enc.BandBits[band] += CodedBits(enc.DcTables[t], counts.dc[t], /*dc=*/true) +
                            CodedBits(enc.AcTables[t], counts.ac[t], /*dc=*/false);
    }
    bits += enc.BandBits[band];
  }
  return (bits + 7) / 8;
}

}  // namespace qvx
