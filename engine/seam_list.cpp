/*
 * Looks up seam sizes and ramp factors in one of two constant tables, chosen anew on each call
 * from Variant.FisheyeCount.
 */
#include "engine/seam_list.h"

#include <cmath>
#include <cstdlib>

#include "engine/state.h"

namespace qvx {
namespace {

constexpr SeamListEntry kThreeFisheyeSeams[] = {
    {".30", 0.30f, 2.5f}, {".40", 0.40f, 5.0f}, {".45", 0.45f, 10.0f}, {".48", 0.48f, 25.0f}};
constexpr SeamListEntry kTwoFisheyeSeams[] = {{".10", 0.10f, 1.25f},
                                              {".25", 0.25f, 2.0f},
                                              {".30", 0.30f, 2.5f},
                                              {".40", 0.40f, 5.0f},
                                              {".45", 0.45f, 10.0f}};

}  // namespace

std::span<const SeamListEntry> SeamList() {
  // Any count other than 2 gets the three-fisheye list.
  if (Variant.FisheyeCount == 2) return kTwoFisheyeSeams;
  return kThreeFisheyeSeams;
}

std::vector<std::string> SeamListItems() {
  std::vector<std::string> items;
  for (const SeamListEntry& entry : SeamList())
    items.emplace_back(entry.text);
  return items;
}

double ListItemNumber(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  // strtod leaves end at start when it reads no number; it also accepts "inf" and "nan", which
  // become 0 here.
  return end == start || !std::isfinite(value) ? 0.0 : value;
}

float SeamSizeOfIndex(int index) {
  const std::span<const SeamListEntry> list = SeamList();
  if (index < 0 || index >= static_cast<int>(list.size())) return 0.0f;
  // Narrowing the parsed double gives the same float as the entry's seamSize, which the exact
  // comparison in RampFactorOf needs: with three fisheyes, index 2 gives 0.45f and so factor 10.
  return static_cast<float>(ListItemNumber(list[static_cast<size_t>(index)].text));
}

float RampFactorOf(float seamSize, float unchanged) {
  for (const SeamListEntry& entry : SeamList())
    if (seamSize == entry.seamSize) return entry.rampFactor;
  return unchanged;
}

}  // namespace qvx
