// The logo converter's program-wide state: the source picture, its size, the preview's
// bitmap header, the listed folder and the dialog's handles.
#pragma once

#include <cstdint>
#include <string>

#include "base/bitmap_header.h"
#include "base/pixel_image.h"
#include "platform/ui.h"

namespace qvx {

// The source buffer: 500 x 510 cells, rows top row first, 2000 bytes a row.
inline constexpr int kSourceBufferWidth = 500;
inline constexpr int kSourceBufferHeight = 510;

struct ConverterState {
  PixelImage LogoSourceBuffer;  // lower bound 0, zero-filled at start
  // The size of the picture last loaded; 480 x 480 after a refused picture, 240 x 240
  // for an empty list (the buffer is then zeroed).
  int32_t SourceWidth = 0;
  int32_t SourceHeight = 0;
  // The file of an accepted picture, and whether its data end early or are broken (its
  // band is then made with the missing part as decoded, after a warning).
  std::string SourcePath;
  bool SourceDamaged = false;
  BitmapInfoHeader PreviewBitmapInfo;  // SourceWidth x -SourceHeight: top-down rows
  std::string ImageFolder;             // the listed folder, with one trailing '/'
  ui::Cursor HandCursor{};
  ui::Window Dialog{};
  ui::Window Preview{};
};
extern ConverterState Converter;

// Back to the state before start, the buffer released.
void ResetConverterState();
// Allocates the zeroed source buffer (and releases nothing else). False when the memory
// cannot be had.
bool CreateSourceBuffer();

}  // namespace qvx
