#include "engine/remap_core.h"

namespace qvx {

void RemapUniformScaleRows(const RemapJobRecord& job, int y0, int y1) {
  const RemapCentres c = CentresOf(job);
  const float scale = job.Scale;
  auto uniform_scale = [scale](float dx, float dy) { return MapUniformScale(dx, dy, scale); };
  RemapRowsParallel(job, c.sx0, c.sy0, y0, y1, EachColumn(job, c.cx, c.cy, uniform_scale));
}

}  // namespace qvx
