/*
 * Holds the engine's two globals; only one is reset.
 */
#include "engine/state.h"

namespace qvx {

EngineState Engine;
BuildVariant Variant;

void ResetEngineState() {
  // Variant keeps its value.
  Engine = EngineState{};
}

}  // namespace qvx
