#include "engine/set_files.h"

#include <filesystem>
#include <system_error>

#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "engine/host.h"

namespace qvx {

std::string TrimBlanks(const std::string& name) {
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = name.find_last_not_of(' ');
  return name.substr(first, last - first + 1);
}

void RefuseSetFile(const std::string& name, const std::string& reason) {
  TheHost().ShowMessage("Warning",
                        "The fisheye set cannot be loaded:\n\"" + name + "\" " + reason + ".");
}

std::string SizeMismatchReason(int width, int height, int setWidth, int setHeight) {
  return "measures " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, while the first picture of the set measures " + std::to_string(setWidth) +
         " x " + std::to_string(setHeight) + "; all pictures of a set must have one size";
}

std::string TooLargeReason(int width, int height) {
  return "measures " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, too large for the memory of this computer";
}

bool DecodeSetFile(const std::string& name) {
  std::error_code error;
  if (name.empty() || !std::filesystem::exists(name, error)) {
    RefuseSetFile(name, "cannot be found");
    return false;
  }
  if (!DecodePictureFile(name) || Decoded.DecodedWidth <= 0 || Decoded.DecodedHeight <= 0 ||
      Decoded.DecodedPicture.Empty()) {
    RefuseSetFile(name, "cannot be read as a picture");
    return false;
  }
  return true;
}

}  // namespace qvx
