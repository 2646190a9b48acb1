/*
 * Defines the converter's one shared state; after a reset the source buffer needs allocating
 * again.
 */
#include "converter/converter_state.h"

namespace qvx {

ConverterState Converter;

void ResetConverterState() {
  Converter = ConverterState{};
}

bool CreateSourceBuffer() {
  return Converter.LogoSourceBuffer.Allocate(kSourceBufferWidth, kSourceBufferHeight, 0, 0);
}

}  // namespace qvx
