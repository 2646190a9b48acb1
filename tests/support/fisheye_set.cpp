/*
 * Makes fisheye photographs of an invented surrounding whose true picture is known. A pattern
 * covering the full sphere by longitude and latitude is painted first; each shot then traces its
 * pixels back to a viewing direction and samples the pattern there, turned by the camera's yaw.
 * Writing a set repeats this for two or three yaws and stores the files, and the PSNR function
 * measures how closely two pictures agree. Noise and grain come from a hash of position and a
 * fixed seed, so results repeat exactly however the rows are shared among threads. Row 0 is the
 * bottom row throughout.
 */
#include "tests/support/fisheye_set.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/parallel.h"
#include "tests/support/libjpeg_encode.h"
#include "tests/support/tiff_writer.h"

namespace qvx::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}

// Smooth value noise in -1..1 on a grid of cellsX x cellsY cells over the unit square,
// wrapping around in x (the longitude).
double ValueNoise(double u, double v, int cellsX, int cellsY, uint32_t seed) {
  const double x = u * cellsX, y = v * cellsY;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  // This easing has zero slope at both ends of a cell, so neighbouring cells join without a
  // visible crease.
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  auto corner = [&](int i, int j) {
    // Column cellsX becomes column 0 again, which makes the pattern's right edge continue into its
    // left one.
    const uint32_t wrapped = static_cast<uint32_t>(((i % cellsX) + cellsX) % cellsX);
    // Half the largest 32-bit value as divisor maps the hash to 0..2, and subtracting 1 centres it
    // on zero.
    return Hash(wrapped, static_cast<uint32_t>(std::clamp(j, 0, cellsY)), seed) / 2147483647.5 -
           1.0;
  };
  const double top = corner(x0, y0 + 1) + sx * (corner(x0 + 1, y0 + 1) - corner(x0, y0 + 1));
  const double bottom = corner(x0, y0) + sx * (corner(x0 + 1, y0) - corner(x0, y0));
  return bottom + sy * (top - bottom);
}

// Octaves from 4 x 2 cells (90 degrees) down to cells of about four pattern pixels, each
// `persistence` times the one before.
double Octaves(double u, double v, int width, uint32_t seed, double persistence) {
  double sum = 0, amplitude = 0.5;
  // A width of 4096 gives nine octaves, from 4 to 1024 cells; below 16 the loop does not run and
  // the sum is 0. Adding the cell count to the seed gives each octave its own noise.
  for (int cells = 4; width / cells >= 4; cells *= 2, amplitude *= persistence) {
    sum += amplitude * ValueNoise(u, v, cells, cells / 2, seed + cells);
  }
  return sum;
}

// 1 on a line of the 10-degree grid, fading to 0 one pixel away.
double GridLine(double position, double pixelsPerStep) {
  const double offset = std::fmod(position, pixelsPerStep);
  // The nearer of the two neighbouring lines counts: with a step of 100, position 199.5 is half a
  // pixel from the line at 200 and gives 0.5.
  const double distance = std::min(offset, pixelsPerStep - offset);
  return std::clamp(1.0 - distance, 0.0, 1.0);
}

uint32_t PackRgb(double r, double g, double b) {
  auto byte = [](double c) {
    // Clamping here lets callers pass sums that overshoot 0..1, as the pattern's noise and the
    // grain can.
    return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
  };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Bilinear sample of the pattern at (u, v) in pattern pixels (centres at +0.5), wrapping
// in u and clamped in v; the channels as doubles.
void SamplePattern(const PixelImage& pattern, double u, double v, double rgb[3]) {
  const int w = pattern.Width(), h = pattern.Height();
  // Pixel centres lie at half positions, so u = 0.25 becomes -0.25 and blends the last column (a
  // quarter) with the first (three quarters). This needs floor, as a plain cast would round -0.25
  // to 0.
  u -= 0.5;
  v = std::clamp(v - 0.5, 0.0, h - 1.0);
  const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
  const double fu = u - u0, fv = v - v0;
  // The remainder of a negative number is negative in C++, hence the added width. Longitudes
  // arrive below 0 and beyond a full turn.
  const int ua = ((u0 % w) + w) % w, ub = (ua + 1) % w;
  const int va = v0, vb = std::min(v0 + 1, h - 1);
  const uint32_t* p = pattern.FirstPixel();
  const uint32_t c[4] = {p[va * w + ua], p[va * w + ub], p[vb * w + ua], p[vb * w + ub]};
  for (int ch = 0; ch < 3; ++ch) {
    const int shift = 16 - 8 * ch;
    auto at = [&](int k) { return static_cast<double>((c[k] >> shift) & 255); };
    const double bottom = at(0) + fu * (at(1) - at(0));
    const double top = at(2) + fu * (at(3) - at(2));
    rgb[ch] = bottom + fv * (top - bottom);
  }
}

}  // namespace

PixelImage MakeEquirectPattern(int width) {
  const int height = width / 2;
  PixelImage pattern;
  pattern.Allocate(width, height, 0, 0);
  uint32_t* cells = pattern.FirstPixel();
  // One step serves both axes, since the height is half the width and covers half as many degrees.
  const double pixelsPer10Degrees = width / 36.0;
  ParallelBands(height, [&](int begin, int end) {
    for (int v = begin; v < end; ++v) {
      const double vn = (v + 0.5) / height;
      const double elevation = (vn - 0.5) * kPi;
      for (int u = 0; u < width; ++u) {
        const double un = (u + 0.5) / width;
        const double lon = un * 2 * kPi;
        const double lines =
            std::max(GridLine(u + 0.5, pixelsPer10Degrees), GridLine(v + 0.5, pixelsPer10Degrees));
        // Colour noise fades towards the fine scales; the brightness keeps its detail.
        const double texture = 1 + 0.5 * Octaves(un, vn, width, 51, 0.8);
        const double shade = (0.9 + 0.1 * std::sin(elevation)) * (1 - 0.55 * lines) * texture;
        // The three channels peak 120 degrees apart in longitude, so the hue tells directions
        // apart, and separate seeds keep their noise unrelated.
        const double r = 0.5 + 0.3 * std::cos(lon) + 0.4 * Octaves(un, vn, width, 11, 0.62);
        const double g =
            0.5 + 0.3 * std::cos(lon - 2 * kPi / 3) + 0.4 * Octaves(un, vn, width, 23, 0.62);
        const double b =
            0.5 + 0.3 * std::cos(lon + 2 * kPi / 3) + 0.4 * Octaves(un, vn, width, 37, 0.62);
        cells[static_cast<size_t>(v) * width + u] =
            PackRgb(0.08 + 0.9 * r * shade, 0.08 + 0.9 * g * shade, 0.08 + 0.9 * b * shade);
      }
    }
  });
  return pattern;
}

FisheyeLens CentredLens(int height) {
  FisheyeLens lens;
  lens.frameHeight = height;
  // The integer division comes first, so the frame is exactly 4:3 only for heights divisible by 3:
  // 1000 gives 1332.
  lens.frameWidth = height / 3 * 4;
  lens.centreX = lens.frameWidth / 2.0;
  lens.centreY = height / 2.0;
  lens.diameter = 0.967 * height;
  return lens;
}

FisheyeLens OffCentreLens(int height, double verticalSqueeze) {
  FisheyeLens lens = CentredLens(height);
  // The shift is in pixels whatever the frame height: 70 to the right and, as y points up, 3
  // downwards.
  lens.centreX += 70;
  lens.centreY -= 3;
  lens.verticalSqueeze = verticalSqueeze;
  return lens;
}

FisheyeLens DemoLens(int height, int fisheyes) {
  FisheyeLens lens = CentredLens(height);
  if (fisheyes == 2) {
    lens.diameter = 0.89 * height;
    // Two shots facing opposite ways at 185 degrees overlap by 5 degrees along their common edge.
    lens.fieldOfView = 185;
  }
  return lens;
}

double FittingLensValue(const FisheyeLens& lens, int fisheyes) {
  const double span = fisheyes == 2 ? 360 / 1.9 : 180;
  // The demo lens for two fisheyes gives 0.89 * 189.47 / 185 = 0.912, which is below 0.95 and
  // returns 0.959. Factors from 0.95 up to 29 / 30 all return exactly 1.
  const double factor = lens.diameter / lens.frameHeight * span / lens.fieldOfView;
  if (factor < 0.95) return factor / 0.95;
  return std::max(1.0, factor * 30 / 29);
}

std::vector<double> SetYaws(int count) {
  // Any count other than 2 gets three yaws, so the loop over a set must not ask for more than
  // three shots.
  return count == 2 ? std::vector<double>{0, 180} : std::vector<double>{0, 120, 240};
}

PixelImage RenderFisheyeShot(const PixelImage& pattern, const FisheyeLens& lens, double yawDegrees,
                             int supersample) {
  PixelImage shot;
  shot.Allocate(lens.frameWidth, lens.frameHeight, 5, 0);
  const double radius = lens.diameter / 2;
  const double halfFov = lens.fieldOfView / 2 * kPi / 180;
  const double yaw = yawDegrees * kPi / 180;
  const double patternWidth = pattern.Width(), patternHeight = pattern.Height();
  uint32_t* cells = shot.FirstPixel();
  ParallelBands(lens.frameHeight, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      for (int x = 0; x < lens.frameWidth; ++x) {
        double sum[3] = {0, 0, 0};
        int inside = 0;
        for (int sy = 0; sy < supersample; ++sy) {
          for (int sx = 0; sx < supersample; ++sx) {
            // Samples sit at the centres of equal sub-squares: with supersample 2, at 0.25 and
            // 0.75 of the pixel.
            const double dx = x + (sx + 0.5) / supersample - lens.centreX;
            const double dy = (y + (sy + 0.5) / supersample - lens.centreY) * lens.verticalSqueeze;
            const double r = std::hypot(dx, dy);
            if (r > radius) continue;
            // The angle from the optical axis grows in proportion to the radius: with a field of
            // view of 180 degrees, halfway out is 45 degrees.
            const double q = r / radius * halfFov;
            // At the exact centre there is no direction to divide out. Zero is right there, since
            // sin(q) is 0 and the ray points straight ahead.
            const double ux = r > 0 ? dx / r : 0, uy = r > 0 ? dy / r : 0;
            // The direction in the camera: x right, y up, z forward.
            const double cx = std::sin(q) * ux, cy = std::sin(q) * uy, cz = std::cos(q);
            const double lon = yaw + std::atan2(cx, cz);
            // Rounding can push cy slightly past 1, where asin would return NaN.
            const double elevation = std::asin(std::clamp(cy, -1.0, 1.0));
            double rgb[3];
            SamplePattern(pattern, lon / (2 * kPi) * patternWidth,
                          (elevation / kPi + 0.5) * patternHeight, rgb);
            for (int ch = 0; ch < 3; ++ch) {
              sum[ch] += rgb[ch];
            }
            ++inside;
          }
        }
        if (inside == 0) continue;
        // Dividing by all samples, not just those inside, softens the circle's rim: one of four
        // inside gives a quarter of the brightness.
        const double n = supersample * supersample;  // samples outside the circle are black
        double rgb[3];
        for (int ch = 0; ch < 3; ++ch) {
          // A grain of 2 gives whole steps from -2 to 2. The yaw is not part of the hash, so every
          // shot of a set carries the same grain, like a fixed sensor pattern.
          const int noise =
              lens.grain == 0
                  ? 0
                  : static_cast<int>(Hash(x, y, 101 + ch) % (2 * lens.grain + 1)) - lens.grain;
          rgb[ch] = (sum[ch] / n + noise) / 255;
        }
        cells[static_cast<size_t>(y) * lens.frameWidth + x] = PackRgb(rgb[0], rgb[1], rgb[2]);
      }
    }
  });
  return shot;
}

std::vector<std::string> WriteFisheyeSet(const std::string& folder, const std::string& stem,
                                         const PixelImage& pattern, const FisheyeLens& lens,
                                         int count, ShotFormat format, int jpegQuality,
                                         int supersample) {
  std::vector<std::string> paths;
  const std::vector<double> yaws = SetYaws(count);
  for (int k = 0; k < count; ++k) {
    PixelImage shot = RenderFisheyeShot(pattern, lens, yaws[k], supersample);
    char name[32];
    std::snprintf(name, sizeof name, "_%04d", k + 1);
    PixelView view{shot.FirstPixel(), shot.Width(), shot.Height(), shot.Width()};
    std::string path = folder + "/" + stem + name;
    if (format == ShotFormat::Jpeg) {
      path += ".jpg";
      LibjpegOptions options;
      options.quality = jpegQuality;
      // The first failed write gives up and returns an empty list; shots already written stay on
      // disk.
      if (!WriteFileBytes(path, EncodeWithLibjpeg(view, options))) return {};
    } else {
      path += ".tif";
      if (!WriteRgbTiff(path, view)) return {};
    }
    paths.push_back(path);
  }
  return paths;
}

// Both row limits are included and must exist in both pictures, as nothing checks them. Widths may
// differ: each picture steps by its own, and only the shared columns are compared.
double BandPsnr(const PixelImage& a, const PixelImage& b, int firstRow, int lastRow) {
  const int w = std::min(a.Width(), b.Width());
  double squares = 0;
  long count = 0;
  for (int r = firstRow; r <= lastRow; ++r) {
    const uint32_t* pa = a.FirstPixel() + static_cast<size_t>(r) * a.Width();
    const uint32_t* pb = b.FirstPixel() + static_cast<size_t>(r) * b.Width();
    for (int c = 0; c < w; ++c) {
      for (int shift = 0; shift <= 16; shift += 8) {
        const double d = static_cast<double>((pa[c] >> shift) & 255) - ((pb[c] >> shift) & 255);
        squares += d * d;
        ++count;
      }
    }
  }
  // Equal bands would divide by zero, so 99 stands for a perfect match; a band with no rows
  // returns it too.
  if (squares == 0) return 99;
  // A mean squared error of 65.025 is a thousandth of 255 squared and gives 30 dB.
  return 10 * std::log10(255.0 * 255.0 * count / squares);
}

}  // namespace qvx::test
