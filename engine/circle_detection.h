// Fisheye circle detection: the centre and the lens value of the fisheye circle of a set,
// found once from all its shots together.
//
// In: the shots of the set (equal sizes W x H, bottom-up 0x00RRGGBB rows of W cells).
// Out: the centre in picture pixels (y counted from the bottom row) and the lens value,
// the diameter over the picture height cut to three decimals.
//
// The shots are merged per channel (the darkest of the three values dropped, the other
// two averaged), so that a subject in one shot does not hide the disc. Each row's border
// points of the disc are the outermost columns whose 20 neighbours towards the centre are
// brighter than a fifth of the row's mean on a 16-level contrast curve. Eight patterns of
// three border points each give a centre where the perpendicular bisectors of two chords
// meet, and a radius; their means are the result. Steps that find nothing fall back to the
// picture centre and the lens value 1.0.
#pragma once

#include <cstdint>
#include <vector>

namespace qvx {

// The merged value of one channel of three shots: the smallest value dropped (the first
// shot's on a tie), the other two averaged, half to even.
int MergeChannel(int a, int b, int c);

// The contrast curve: 30 below 30, else round(sqrt(v - 30))^2 + 30; 16 levels 30..255.
int ContrastLevel(int v);

// The border point of the disc in each row: the column of its left (side 0) and right
// (side 1) edge, 0 where none was found; rows 0..H.
struct BorderPoints {
  std::vector<int32_t> left, right;
  int32_t At(int row, int side) const { return side == 0 ? left[row] : right[row]; }
};
// Merge, brightness, contrast curve, row means and edge search over the three shots. With
// wide vectors (base/wide_vectors.h) a row is merged eight columns at a time.
BorderPoints FindBorderPoints(const uint32_t* const shots[3], int width, int height);

// What one chord pattern gives: its centre and radius in picture pixels.
struct PatternCircle {
  int32_t x = 0;
  int32_t y = 0;
  int32_t radius = 0;
};

// The circle as stored: centre (portrait: in the turned picture) and lens value.
struct DetectedCircle {
  int32_t x = 0;
  int32_t y = 0;
  float lens = 1.0f;
};

// The mean of the eight pattern circles, the lens value with its limits (0.2..2.0, else
// 1.0), the centre limits (200..W and 200..H, else the picture centre) and, for portrait
// sets, the centre turned with the picture. The two-fisheye build widens the diameter by
// 2.16 / 2.
DetectedCircle CircleFromPatterns(const PatternCircle (&patterns)[8], int width, int height,
                                  bool portrait);

// The eight chord patterns over the border points, and CircleFromPatterns.
DetectedCircle CircleFromBorderPoints(const BorderPoints& edges, int width, int height,
                                      bool portrait);

// The whole detection on three shots held in memory (the two-fisheye build passes its
// second shot twice). Rows are spread over every core; the result does not depend on it.
DetectedCircle FindFisheyeCircle(const uint32_t* const shots[3], int width, int height,
                                 bool portrait);

// Decodes the files of the set (Engine.SetFileNames; two of them in the two-fisheye build),
// side by side where the set's memory allows, and stores the circle in
// Engine.DetectedCircleX, DetectedCircleY and DetectedLens. The decoded shots stay in
// Engine.KeptShots for the loader, and `Decoded` holds no picture. Returns false, after a
// message naming the file, when a file is missing, cannot be decoded or differs in size
// from the first (the first such file in the order of the set); the detected values are
// then left as they were, and `Decoded` holds the last picture decoded.
bool DetectFisheyeCircle();

}  // namespace qvx
