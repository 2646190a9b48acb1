// Fisheye sets rendered from a known equirectangular pattern, so that a stitched panorama
// can be compared with the pattern it came from.
//
// The pattern is W x W/2 (rows bottom-up): column u covers longitudes u..u+1 of W equal
// steps of 360 degrees, longitude growing to the right; row v covers elevations -90 +
// 180 v / (W/2) .. -90 + 180 (v + 1) / (W/2) degrees. Its colours turn once around the
// hue circle along the horizon (so a shot in the wrong place shows in the wrong colour),
// with smooth noise at every scale from 90 degrees down to four pattern pixels, and thin
// dark lines every 10 degrees of longitude and elevation.
//
// The shots are circular fisheyes of an equidistant lens on a level camera, turned to
// the yaws 0, 120, 240 degrees (three shots) or 0, 180 (two): a direction q radians off
// the optical axis lands q / (fov / 2) x diameter / 2 pixels from the circle's centre, in
// its own direction (right is right, up is up); outside the circle the frame is black.
// A vertical squeeze divides the vertical offsets.
//
// The stitcher's lens model, for comparison: the lens value L scales the cut square by
// f = 0.95 L (L < 1; 29/30 L from 1 on) about its centre, and the full projection with the
// angle range 2 pi puts the direction q at q x S / pi pixels of the scaled square
// (horizontal distance 1; the vertical offsets divided by the vertical distance). A cut
// pixel at r pixels from the centre thus sees q = r pi / (f S): the circle of diameter
// L S covers pi / 0.95 radians, 180 / 0.95 degrees, whatever L is (below 1). Shots with
// diameter = L x S (S the frame height), fov = 180 / 0.95 and a vertical squeeze equal to
// the vertical distance fit the three-fisheye build exactly. The two-fisheye build shows a
// full turn in 1.9 S columns, so its rectangles must span 360 / 1.9 degrees, not 180, for
// the seams to meet: the lens value that fits its shots is 1 / 0.95 larger (FittingLensValue).
#pragma once

#include <string>
#include <vector>

#include "base/pixel_image.h"

namespace qvx::test {

// The pattern, `width` x width / 2 (width even), lower bound 0, no spare rows.
PixelImage MakeEquirectPattern(int width);

struct FisheyeLens {
  int frameWidth = 0;
  int frameHeight = 0;
  // The circle's centre in pixels: from the left edge and from the bottom edge, pixel
  // centres at x + 0.5 and y + 0.5.
  double centreX = 0;
  double centreY = 0;
  double diameter = 0;              // pixels
  double fieldOfView = 180 / 0.95;  // degrees across the diameter
  double verticalSqueeze = 1.0;     // vertical offsets divided by this
  // Sensor grain: every channel of every pixel in the circle moves by a fixed pseudo-random
  // amount of up to +- grain levels (camera files of a realistic size need some).
  int grain = 0;
};

// A 4:3 frame `height` high with the circle in its middle, 0.967 x height across.
FisheyeLens CentredLens(int height);
// The same circle 70 pixels right of the middle and 3 below it, as a lens on an adapter
// puts it: in frames as small as the tests' the detection's margins (left edges searched
// from column 150, right edges up to W - 10) find the circle only off the middle. Vertical
// offsets are squeezed by `verticalSqueeze`.
FisheyeLens OffCentreLens(int height, double verticalSqueeze);

// The lens of the demo set of `fisheyes` shots (bench/make_fisheye_set), frames `height`
// high. Three shots: CentredLens, which the three-fisheye build fits with its built-in lens
// value 0.967. Two shots: a rig of two 185-degree circular fisheyes back to back, on bodies
// with 4:3 frames, the circle 0.89 x height across. The two-fisheye detection widens the
// diameter it finds by 8 % (2.16 / 2), which fits lenses of about 185 degrees: it reads
// this one about 2 % high in frames 1200 high (fitting value 0.959), as the three-fisheye
// detection reads CentredLens. Lenses of 190 degrees or more it reads 5 % or more high, and
// from a circle of about 0.91 x height on its value passes 1, where the lens factor steps up
// from 0.95 L to 29/30 L and the seams take in black at every height.
//
// No rig fills the two-fisheye stitch with the detected value. A rectangle spans 189.5
// degrees, so all four of its borders (the sides at every height, the top and bottom rows)
// lie 94.7 degrees from the shot's axis. The detected value puts them 0.95 x 1.08 = 2.6 %
// beyond the circle it measured (0.6 % at the top and bottom, whose offsets the built-in
// vertical distance 1.02 divides), whatever the lens, and it measures a sharp circle some
// 20 pixels wide: black stays at the nadir and in the seams towards the poles, about 3 % of
// this demo's saved frame. The value that fits a lens of 189.5 degrees or more fills them
// (the built-in 0.967 fits a lens of 190 degrees whose circle is 0.92 x height), and so
// does 0.955 this demo's, with the square on its circle.
FisheyeLens DemoLens(int height, int fisheyes);

// The lens value with which the build of `fisheyes` shots maps `lens` exactly (frames as
// high as the cut square, no squeeze): the one whose lens factor gives a rectangle the span
// that the build's panorama width asks of it (180 degrees, or 360 / 1.9 with two fisheyes).
// 1 where the factor needed lies between 0.95 and 29/30, which no lens value gives.
double FittingLensValue(const FisheyeLens& lens, int fisheyes);

// One shot of the camera turned to `yawDegrees`, frame-sized, lower bound 0, five spare
// rows (as decoded pictures are). Every pixel is the mean of supersample x supersample
// bilinear samples of the pattern.
PixelImage RenderFisheyeShot(const PixelImage& pattern, const FisheyeLens& lens, double yawDegrees,
                             int supersample = 1);

// The yaws of a set of `count` shots (3 or 2), in the order of its files.
std::vector<double> SetYaws(int count);

enum class ShotFormat { Jpeg, Tiff };

// Renders the set and writes it as folder/stem_0001.jpg (or .tif), _0002, ...; returns
// the paths in set order. JPEG files are written by libjpeg-turbo at `jpegQuality`.
std::vector<std::string> WriteFisheyeSet(const std::string& folder, const std::string& stem,
                                         const PixelImage& pattern, const FisheyeLens& lens,
                                         int count, ShotFormat format, int jpegQuality = 95,
                                         int supersample = 1);

// The peak signal-to-noise ratio in dB of `a` against `b` (equal widths) over the rows
// firstRow..lastRow (0-based, bottom-up) of all three channels.
double BandPsnr(const PixelImage& a, const PixelImage& b, int firstRow, int lastRow);

}  // namespace qvx::test
