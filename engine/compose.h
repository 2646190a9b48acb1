// Placement of the working rectangles into the panorama, and the compose step that every
// correction ends in.
#pragma once

namespace qvx {

void ComposePanorama();
void PlaceRect1IntoPanorama();
void PlaceRect2IntoPanorama();
void PlaceRect3IntoPanorama();
void BlendAllSeams();
void UpdateColourOffsets();

}  // namespace qvx
