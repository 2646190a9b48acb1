// Named resources embedded into a program at build time.
//
// A program lists its resources in a manifest, one a line:
//
//   NAME TYPE relative/path [key=value ...]     # '#' starts a comment line
//
// for example `OPENT BITMAP bitmaps/opent.png`, `OK SOUND6 sounds/ok.wav` or
// `H_POINT CURSOR cursors/h_point.png hotspot=3,2`. The CMake function
// `qvx_embed_resources(target manifest)` turns the manifest and its files into a
// generated source of the target: the bytes of every file and a table of names, types
// and attributes. Bitmaps, cursors and icons are PNG files, sounds WAV files, the title
// picture a JPEG; the bytes are kept as they are, and the reader decides what they mean.
//
// Names and types are compared without regard to case ("mouse" of type "sound11" finds
// MOUSE SOUND11). A program without a manifest simply has no resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qvx::platform {

struct Resource {
  std::string_view name;
  std::string_view type;
  std::span<const uint8_t> bytes;
  std::string_view attributes;  // the manifest's key=value words, separated by blanks

  // The value of `key` among the attributes ("hotspot" gives "3,2"), or nothing.
  std::optional<std::string_view> Attribute(std::string_view key) const;
};

// The resource of that name and type, or nothing.
std::optional<Resource> FindResource(std::string_view name, std::string_view type);
// How many resources the program holds, and the i-th of them in manifest order.
size_t ResourceCount();
Resource ResourceAt(size_t index);

// The layout of the generated table (used by the generated source only).
struct EmbeddedResource {
  const char* name;
  const char* type;
  const unsigned char* begin;
  const unsigned char* end;
  const char* attributes;
};
struct EmbeddedResourceTable {
  const EmbeddedResource* entries;
  size_t count;
};

}  // namespace qvx::platform
