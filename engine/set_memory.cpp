#include "engine/set_memory.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "base/huge_pages.h"
#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "engine/set_files.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/memory.h"

namespace qvx {
namespace {

// The height after the aspect step: about 3:2 becomes 4:3.
int64_t PaddedHeight(int64_t width, int64_t height) {
  const double ratio = static_cast<double>(width) / static_cast<double>(height);
  return ratio > 1.48 && ratio < 1.52 ? static_cast<int64_t>(width / 1.333333) + 1 : height;
}

constexpr int64_t kGB = int64_t{1} << 30, kMB = int64_t{1} << 20;

// `bytes` in GB or MB (`unit`) with `decimals` decimals.
std::string Figure(int64_t bytes, int64_t unit, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f %s", decimals,
                static_cast<double>(bytes) / static_cast<double>(unit), unit == kGB ? "GB" : "MB");
  return text;
}

// `needed` and `room` in words that show how they differ: in GB with one decimal (MB
// when both are below a GB), more decimals or MB where the two would read the same, and
// at last in bytes.
std::pair<std::string, std::string> NeedAndRoomFigures(int64_t needed, int64_t room) {
  for (const int64_t unit : {kGB, kMB}) {
    if (unit == kGB && std::max(needed, room) < kGB) continue;
    for (int decimals = 1; decimals <= 3; ++decimals) {
      std::string a = Figure(needed, unit, decimals), b = Figure(room, unit, decimals);
      if (a != b) return {a, b};
    }
  }
  return {std::to_string(needed) + " bytes", std::to_string(room) + " bytes"};
}

// What leaves `room` (a figure in words) for new memory: the limit of `bound`, or the
// computer's free memory.
std::string RoomText(const std::string& room, platform::MemoryBound bound) {
  const std::string limit = platform::MemoryBoundName(bound);
  return limit.empty() ? "this computer has " + room + " available" : limit + " leaves " + room;
}

// The decoder's buffers and the unpadded picture while one file decodes.
int64_t DecodingBytes(int64_t width, int64_t height) {
  return 8 * width * height;
}

// The claimed sizes of the set's files; false when a header gives none.
bool ReadSetSizes(ClaimedSize (&sizes)[3], int count) {
  bool all = true;
  for (int k = 0; k < count; ++k) {
    const std::string name = TrimBlanks(Engine.SetFileNames[k]);
    if (!ReadPictureSize(name, sizes[k].width, sizes[k].height) || sizes[k].width <= 0 ||
        sizes[k].height <= 0) {
      sizes[k] = ClaimedSize{};
      all = false;
    }
  }
  return all;
}

int SetFileCount() {
  return Variant.FisheyeCount == 2 ? 2 : 3;
}

// The work images of a set whose largest picture is width x height: seven S x S images
// and two 2S x S images, each with its spare rows, and the stitch's temporaries (two
// more S x S).
int64_t WorkImageBytes(int64_t width, int64_t height, bool drum) {
  const int64_t side = drum ? width : PaddedHeight(width, height);
  const int64_t rows = side + kWorkSpareRows;
  return 4 * (9 * side * rows + 2 * 2 * side * rows);
}

// The largest of the files (0 x 0 when none gives a size).
ClaimedSize LargestOf(std::span<const ClaimedSize> files) {
  ClaimedSize largest;
  for (const ClaimedSize& file : files) {
    if (file.width * file.height > largest.width * largest.height) largest = file;
  }
  return largest;
}

}  // namespace

int64_t SetMemoryNeeded(std::span<const ClaimedSize> files, bool drum) {
  const auto [width, height] = LargestOf(files);
  if (width <= 0 || height <= 0) return 0;
  const int64_t padded = PaddedHeight(width, height);
  const int64_t shot = 4 * width * (padded + kDecodedSpareRows);
  // Each shot stays decoded until its slot is loaded. Decoding one takes the decoder's own
  // buffers (at most 4 bytes a pixel for libjpeg's coefficients or stb's RGBA) and the
  // unpadded picture beside the padded one.
  const int64_t shots = static_cast<int64_t>(files.size()) * shot;
  const int64_t decoding = DecodingBytes(width, height);
  // The cut makes one turned or enlarged copy of the picture.
  const int64_t copy = drum ? 4 * (width * 4 / 3 + 1) * width : shot;
  return shots + std::max(decoding, copy) + WorkImageBytes(width, height, drum);
}

bool ClaimsMoreThanItHolds(const std::string& name, ClaimedSize size, std::string& reason) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(name, error);
  if (error || !HeaderClaimsMoreThanFileHolds(size.width, size.height, int64_t(bytes))) {
    return false;
  }
  reason = DecodeProblemText({.problem = DecodeProblem::ClaimsMoreThanItHolds,
                              .width = size.width,
                              .height = size.height,
                              .fileBytes = int64_t(bytes)});
  return true;
}

bool ClaimsMoreThanItHolds(const std::string& name) {
  ClaimedSize size;
  std::string reason;
  return ReadPictureSize(name, size.width, size.height) &&
         ClaimsMoreThanItHolds(name, size, reason);
}

std::string MemoryShortfallText(int64_t needed, int64_t available, platform::MemoryBound bound) {
  const auto [need, room] = NeedAndRoomFigures(needed, available);
  return "the set needs about " + need + "; " + RoomText(room, bound);
}

std::string SetOutOfMemoryReason(int64_t width, int64_t height) {
  const int count = SetFileCount();
  ClaimedSize sizes[3];
  ReadSetSizes(sizes, count);
  for (ClaimedSize& size : std::span(sizes, count)) {
    if (size.width <= 0) size = {width, height};
  }
  const std::string file = width > 0 && height > 0 ? "measures " + std::to_string(width) + " x " +
                                                         std::to_string(height) + " pixels: "
                                                   : "cannot be decoded: ";
  const int64_t needed = SetMemoryNeeded(std::span(sizes, count), Settings.DrumImages == 1);
  const platform::MemoryRoom room = platform::AvailableMemory();
  if (room.bytes < 0 || needed <= 0) return file + "there is not enough memory to load the set";
  const int64_t available = room.bytes + static_cast<int64_t>(KeptBlockBytes());
  if (needed > available) return file + MemoryShortfallText(needed, available, room.bound);
  return file + "the memory ran out while the set was loading; " +
         RoomText(Figure(available, available >= kGB ? kGB : kMB, 1), room.bound);
}

// The work images are set up while every shot is still held, so the set's peak is at
// least the shots and the work images; decoding side by side holds the shots and every
// decoder's buffers at once.
bool DecodesFitSideBySide(std::span<const ClaimedSize> files, bool drum) {
  int64_t decoding = 0;
  for (const ClaimedSize& file : files) {
    if (!PictureSizeAllowed(file.width, file.height)) return false;
    decoding += DecodingBytes(file.width, file.height);
  }
  const ClaimedSize largest = LargestOf(files);
  return decoding <= WorkImageBytes(largest.width, largest.height, drum);
}

bool SetDecodesSideBySide() {
  const int count = SetFileCount();
  ClaimedSize sizes[3];
  return ReadSetSizes(sizes, count) &&
         DecodesFitSideBySide(std::span(sizes, count), Settings.DrumImages == 1);
}

bool SetFitsInMemory() {
  const int count = SetFileCount();
  ClaimedSize sizes[3];
  ReadSetSizes(sizes, count);
  int largest = -1;
  for (int k = 0; k < count; ++k) {
    if (sizes[k].width <= 0) continue;
    if (largest < 0 ||
        sizes[k].width * sizes[k].height > sizes[largest].width * sizes[largest].height) {
      largest = k;
    }
  }
  if (largest < 0) return true;
  for (int k = 0; k < count; ++k) {
    const std::string name = TrimBlanks(Engine.SetFileNames[k]);
    std::string reason;
    if (ClaimsMoreThanItHolds(name, sizes[k], reason)) {
      RefuseSetFile(name, reason);
      return false;
    }
  }
  // Sizes beyond the decoders' limits are refused by the decoder with their own reason.
  if (!PictureSizeAllowed(sizes[largest].width, sizes[largest].height)) return true;
  const int64_t needed = SetMemoryNeeded(std::span(sizes, count), Settings.DrumImages == 1);
  // Blocks this process keeps from earlier pictures are handed out again first.
  const platform::MemoryRoom room = platform::AvailableMemory();
  if (room.bytes < 0) return true;
  const int64_t available = room.bytes + static_cast<int64_t>(KeptBlockBytes());
  if (needed <= available) return true;
  RefuseSetFile(TrimBlanks(Engine.SetFileNames[largest]),
                "measures " + std::to_string(sizes[largest].width) + " x " +
                    std::to_string(sizes[largest].height) +
                    " pixels: " + MemoryShortfallText(needed, available, room.bound));
  return false;
}

}  // namespace qvx
