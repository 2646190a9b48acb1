// The whole file in memory.
//
// In:  the quantised coefficients and the quantisation tables.
// Out: JpegStream holding every byte of the file, in this order: SOI, APP0, COM, DQT 0,
//      DQT 1, SOF0, DHT DC 0, DHT AC 0, DHT DC 1, DHT AC 1, SOS, the entropy-coded data, EOI.

#include <cassert>
#include <new>

#include "codecs/jpeg_internal.h"

namespace qvx {

bool BuildJpegStream(JpegEncoder& enc) {
  const int64_t codedBytes = GatherStatistics(enc);
  if (!CodeBands(enc)) return false;
  // The coefficients are coded: they go before the stream comes, to keep the peak low.
  for (auto& coefficients : enc.Coefficients)
    coefficients.reset();
  // Stuffing adds at most one byte after each coded byte, so this holds every picture.
  const size_t capacity = MaxJpegHeaderBytes() + 2 * static_cast<size_t>(codedBytes);
  try {
    enc.JpegStream.assign(capacity, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  enc.JpegStreamLength = 0;

  WriteSoi(enc);
  WriteApp0(enc);
  WriteComment(enc, JpegComment());
  WriteDqt(enc, 0);
  WriteDqt(enc, 1);
  WriteSof0(enc);
  WriteDht(enc, enc.DcTables[0], 0x00);
  WriteDht(enc, enc.AcTables[0], 0x10);
  WriteDht(enc, enc.DcTables[1], 0x01);
  WriteDht(enc, enc.AcTables[1], 0x11);
  WriteScans(enc);
  WriteEoi(enc);

  assert(enc.JpegStreamLength <= capacity && "the stream outgrew its bound");
  enc.JpegStream.resize(enc.JpegStreamLength);
  return true;
}

}  // namespace qvx
