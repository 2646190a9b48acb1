#include "engine/compose.h"

namespace qvx {

// Pending: placement and seams land with their own change.
void ComposePanorama() {}
void PlaceRect1IntoPanorama() {}
void PlaceRect2IntoPanorama() {}
void PlaceRect3IntoPanorama() {}
void BlendAllSeams() {}
void UpdateColourOffsets() {}

}  // namespace qvx
