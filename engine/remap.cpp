#include "engine/remap.h"

namespace qvx {

RemapJobRecord RemapJob;

// Pending: the resampler lands with its own change.
void RemapImage(const RemapJobRecord& job) {}

}  // namespace qvx
