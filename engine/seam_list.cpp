#include "engine/seam_list.h"

#include <cmath>
#include <cstdlib>

namespace qvx {

std::vector<std::string> SeamListItems() {
  return {".30", ".40", ".45", ".48"};
}

double ListItemNumber(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  return end == start || !std::isfinite(value) ? 0.0 : value;
}

float SeamSizeOfIndex(int index) {
  const std::vector<std::string> items = SeamListItems();
  if (index < 0 || index >= static_cast<int>(items.size())) return 0.0f;
  return static_cast<float>(ListItemNumber(items[static_cast<size_t>(index)]));
}

}  // namespace qvx
