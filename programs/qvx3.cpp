// QVX3: the stitcher for sets of 3 fisheye shots. The command line is ignored.
#include "engine/state.h"
#include "platform/files.h"
#include "shell/startup.h"

int main() {
  qvx::Variant.FisheyeCount = 3;
  return qvx::StitcherMain(qvx::platform::ProgramFolder());
}
