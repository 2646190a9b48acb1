// Seam blending: where two neighbouring rectangles overlap in the panorama, the overlap
// is replaced by a mixture of the two.
//
// Each seam walks the panorama rows Y = 1..S and the columns X of its zone. A and B are
// the two rectangle pixels that meet at (X, Y); t runs across the zone from where A
// stands alone (0) to where B stands alone (1); ov is the zone's overlap:
//
//   left    X = Rect3X..HalfSize              ov = HalfSize - Rect3X
//           t = (X - Rect3X) / ov             A = WorkRect1(X + HalfSize, Y)
//           B = WorkRect3(X - Rect3X + 1, Y - Rect3Y)      rows 1 <= Y - Rect3Y <= S - 1
//   right   X = Rect1LeftHalfX..S + Rect2X    ov = S + Rect2X - Rect1LeftHalfX
//           t = 1 - j / ov, j = X - Rect1LeftHalfX + 1      A = WorkRect1(j, Y)
//           B = WorkRect2(X - Rect2X + 1, Y - Rect2Y)      rows 2 <= Y - Rect2Y <= S
//   middle  X = Rect2X + 1..S + Rect3X        ov = S + Rect3X - Rect2X
//           t = 1 - j / ov, j = X - Rect2X    A = WorkRect2(j, Y - Rect2Y)
//           B = WorkRect3(X - Rect3X, Y - Rect3Y)
//           rows 2 <= Y - Rect2Y <= S and 2 <= Y - Rect3Y <= S - 1
//
// The two-fisheye build (rectangles 1 and 2 only) has the left and the right seam. Its
// left seam is that of rectangle 2: X = Rect2X..HalfSize, ov = HalfSize - Rect2X,
// t = (X - Rect2X) / ov, A = WorkRect1(min(X + HalfSize, S), Y), B = WorkRect2(X - Rect2X
// + 1, Y - Rect2Y), rows 1 <= Y - Rect2Y <= S - 1, pens 1 toward A and 2 toward B; its
// right seam is the one above. Its ramp blends with w squared (w2 = w x w, a 32-bit float).
//
// Rows outside a seam's rows keep what the placement wrote. Per pixel:
// - MorphMode: the byte-wise average of A and B, rounded down; nothing else applies.
// - Otherwise t <= SeamSize gives A, t >= 1 - SeamSize gives B, and between them the ramp
//   gives round(w (B - A) + A) for blue, green and red with w = k (t - SeamSize). With
//   GaussianSeamFilter the weaker side (B while t <= 0.5, else A) is first replaced by the
//   mean of the 16 x 16 block above and to the right of it, when its rectangle column and
//   row both lie in 9..S - 9.
// - Then, with ClearLogicOn, an ImpositionMask cell of weight m (low 16 bits) and pen p
//   (high 16 bits) pulls the pixel toward a target by wm = m x 0.0039215679f: pen 0
//   toward A while t <= 0.5 and B beyond, pen n toward rectangle n when it is A or B.
// - Last the colour offsets are added with saturation and the pixel is stored.
// t and w are 32-bit floats computed from exact intermediates; the ramp factor k of each
// blender follows SeamSize by the build's seam list (engine/seam_list.h: 0.30, 0.40, 0.45,
// 0.48 give 2.5, 5, 10, 25; with two fisheyes 0.10, 0.25, 0.30, 0.40, 0.45 give 1.25, 2,
// 2.5, 5, 10) and keeps its last value for any other SeamSize. With ov = 0 the left seam
// writes its one column as B, the right seam as A, and the middle seam nothing; a negative
// ov writes nothing.
//
// A read that reaches past a row's last column continues in storage order into the next
// row, which the spare rows above each rectangle keep inside the image. A zone column
// outside the panorama (1..W), or a pixel whose A or B lies outside its rectangle's
// storage (possible only for rectangles moved far away), is left untouched.
//
// Each blender reads only the working rectangles and the mask, so re-blending gives the
// same result for the same inputs. The optional row range (panorama rows, clipped to
// 1..S) re-blends only those rows: each gets exactly what a run over all rows gives it.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/compose.h"

namespace qvx {

inline constexpr int kAllRows = std::numeric_limits<int>::max();

void BlendLeftSeam(int firstRow = 1, int lastRow = kAllRows);
void BlendRightSeam(int firstRow = 1, int lastRow = kAllRows);
void BlendMiddleSeam(int firstRow = 1, int lastRow = kAllRows);

enum class Seam { Left, Right, Middle };

// One run of a seam blender made ready: the seam's ramp factor follows SeamSize and what
// each zone column contributes is worked out once; the pass then blends one panorama row
// per call (rows outside the seam are left alone). A pass that does nothing when the
// work images do not match the geometry.
PanoramaRowPass PrepareSeam(Seam seam);

// An ImpositionMask cell: the weight 0..255 in the low 16 bits, the pen (0 standard,
// 1..3 toward rectangle 1..3) in the high 16 bits.
constexpr uint32_t ImpositionMaskCell(int pen, int weight) {
  return (static_cast<uint32_t>(pen) << 16) | (static_cast<uint32_t>(weight) & 0xFFFF);
}

}  // namespace qvx
