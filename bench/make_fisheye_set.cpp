// make_fisheye_set: writes a fisheye set rendered from the test pattern, for the pipeline
// driver and the comparison with other stitchers.
//
//   make_fisheye_set --fisheyes 3|2 --height H --out FOLDER [--tif]
//
// Writes FOLDER/shot_0001.jpg (or .tif), _0002, ... : 4:3 frames H high, the circle in the
// middle, at the yaws of the set, with sensor grain that gives the JPEG files (quality 92)
// about the size of a camera's. The lens is the demo's (DemoLens): for three shots a circle
// 0.967 H across covering 180 / 0.95 degrees, for two a circle 0.89 H across covering 185
// degrees. Prints the files, the true circle (centre as a pixel index from the left and
// from the bottom) and the lens value that fits the set in the stitcher of its count.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/fisheye_set.h"

int main(int argc, char** argv) {
  int fisheyes = 0, height = 0;
  std::string folder;
  qvx::test::ShotFormat format = qvx::test::ShotFormat::Jpeg;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fisheyes") == 0 && i + 1 < argc) {
      fisheyes = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--height") == 0 && i + 1 < argc) {
      height = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else if (std::strcmp(argv[i], "--tif") == 0) {
      format = qvx::test::ShotFormat::Tiff;
    } else {
      folder.clear();
      break;
    }
  }
  if ((fisheyes != 2 && fisheyes != 3) || height < 12 || height > 20000 || folder.empty()) {
    std::fprintf(stderr,
                 "usage: make_fisheye_set --fisheyes 3|2 --height H --out FOLDER [--tif]\n");
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  qvx::test::FisheyeLens lens = qvx::test::DemoLens(height, fisheyes);
  lens.grain = 12;
  const qvx::PixelImage pattern = qvx::test::MakeEquirectPattern(2 * height);
  const auto files =
      qvx::test::WriteFisheyeSet(folder, "shot", pattern, lens, fisheyes, format, 92, 2);
  if (files.empty()) {
    std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
    return 1;
  }
  for (const std::string& file : files) {
    std::printf("file: %s\n", file.c_str());
  }
  std::printf("frame: %d x %d\n", lens.frameWidth, lens.frameHeight);
  std::printf("circle x: %.1f\n", lens.centreX - 0.5);
  std::printf("circle y: %.1f\n", lens.centreY - 0.5);
  std::printf("diameter: %.1f\n", lens.diameter);
  std::printf("lens: %.3f\n", qvx::test::FittingLensValue(lens, fisheyes));
  std::printf("field of view: %.2f\n", lens.fieldOfView);
  return 0;
}
