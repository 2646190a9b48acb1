// Files for the shell's tests: whole files as bytes, and settings records as file images.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/settings_record.h"

namespace qvx::test {

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> RecordBytes(const SettingsRecord& r) {
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  return std::vector<uint8_t>(p, p + sizeof r);
}

// A record that differs from the built-in values in every field a test looks at.
inline SettingsRecord StoredRecord(const std::string& loadDir) {
  SettingsRecord r = BuiltInSettings(loadDir);
  r.CompileMode = 2;
  r.FisheyeMode = 1;
  r.SoundOff = 1;
  r.DrumImages = 1;
  r.TooltipsOn = 0;
  r.JpegQualityIndex = 3;
  return r;
}

}  // namespace qvx::test
