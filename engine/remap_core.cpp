/*
 * Runs the uniform scale through the separable resampler, building its grid per call.
 */
#include "engine/remap_core.h"

#include "engine/separable_remap.h"

namespace qvx {

void RemapUniformScaleRows(const RemapJobRecord& job, int y0, int y1) {
  RemapSeparableRows(job, UniformScaleGrid(job), y0, y1);
}

}  // namespace qvx
