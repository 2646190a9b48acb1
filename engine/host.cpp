/*
 * Keeps the one installed host pointer that TheHost hands out, falling back to a static do-nothing
 * Host so it is never null.
 */
#include "engine/host.h"

#include "engine/circle_positioning.h"

namespace qvx {
namespace {

Host silent_host;
Host* installed_host = &silent_host;

}  // namespace

int Host::RunCirclePositioningDialog() {
  BeginCirclePositioning();
  PaintCirclePane();
  return AcceptCirclePositioning();
}

Host& TheHost() {
  return *installed_host;
}

void SetHost(Host* host) {
  installed_host = host != nullptr ? host : &silent_host;
}

}  // namespace qvx
