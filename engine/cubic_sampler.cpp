#include "engine/cubic_sampler.h"

#include "base/rounding.h"

namespace qvx {

ResampleTables SamplerTables;

void InitResampleTables() {
  for (int i = 0; i < 1025; ++i)
    SamplerTables.ByteToFloat[i] = i < 256 ? static_cast<float>(i) : 0.0f;
  SamplerTables.Clamp[0] = 0;
  for (int i = 1; i <= 4095; ++i) {
    const double v = i / 16.0;
    SamplerTables.Clamp[i] = v > 255.0 ? 255 : RoundToInt(v + 0.5);
  }
  SamplerTables.Clamp[4096] = 0;
}

}  // namespace qvx
