// Forward DCT: the floating-point factorisation of Arai, Agui and Nakajima.
//
// In:  an 8 x 8 block of 32-bit float samples, element 8 r + c in row r, column c.
// Out: in place, the DCT coefficients times 8 a[u] a[v] (u the column frequency, v the row
//      frequency); the quantisation multipliers remove that scale.
//
// First each of the 8 columns is transformed (over its 8 rows), then each of the 8 rows.
// Every intermediate value is a 32-bit float; the four rotation constants are extended
// precision (see MulAanConstant).

#include "codecs/jpeg_internal.h"

namespace qvx {
namespace {

// The one-dimensional transform over d0..d7 = data[8 k + lane], for all 8 lanes at once.
void TransformLanes(float* data) {
  for (int lane = 0; lane < 8; ++lane) {
    float* d = data + lane;
    const float t0 = d[0] + d[56], t7 = d[0] - d[56];
    const float t1 = d[8] + d[48], t6 = d[8] - d[48];
    const float t2 = d[16] + d[40], t5 = d[16] - d[40];
    const float t3 = d[24] + d[32], t4 = d[24] - d[32];

    const float e10 = t0 + t3, e13 = t0 - t3;
    const float e11 = t1 + t2, e12 = t1 - t2;
    d[0] = e10 + e11;
    d[32] = e10 - e11;
    const float z1 = MulAanConstant(e12 + e13, kAanC4);
    d[16] = e13 + z1;
    d[48] = e13 - z1;

    const float p10 = t4 + t5, p11 = t5 + t6, p12 = t6 + t7;
    const float z5 = MulAanConstant(p10 - p12, kAanC6);
    const float z2 = MulAanConstant(p10, kAanC2m6) + z5;
    const float z4 = MulAanConstant(p12, kAanC2p6) + z5;
    const float z3 = MulAanConstant(p11, kAanC4);
    const float z11 = t7 + z3, z13 = t7 - z3;
    d[40] = z13 + z2;
    d[24] = z13 - z2;
    d[8] = z11 + z4;
    d[56] = z11 - z4;
  }
}

void Transpose(const float* in, float* out) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c)
      out[8 * c + r] = in[8 * r + c];
  }
}

}  // namespace

void ForwardDctAan(float* block) {
  TransformLanes(block);  // columns: lane c reads rows 0..7 of column c
  float rows[64];
  Transpose(block, rows);
  TransformLanes(rows);  // rows: lane r reads columns 0..7 of row r
  Transpose(rows, block);
}

}  // namespace qvx
