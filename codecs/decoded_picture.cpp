/*
 * Holds the program's one shared decoding result and resets it.
 */
#include "codecs/decoded_picture.h"

namespace qvx {

DecodedState Decoded;

void ResetDecodedState() {
  Decoded = DecodedState{};
}

}  // namespace qvx
