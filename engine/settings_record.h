// SettingsRecord: every option that outlives a run, as one 608-byte record.
//
// The settings file is this record's raw bytes, nothing else (little-endian, 32-bit
// integers and IEEE single floats, two 260-byte zero-terminated ANSI texts). The struct's
// memory image is the file image; the static_asserts in the .cpp pin every offset.
// `Settings` is the live copy; `DefaultSettings` holds the built-in values, filled at
// every start.
#pragma once

#include <cstdint>
#include <string>

namespace qvx {

inline constexpr int kSettingsRecordSize = 608;
inline constexpr int kSettingsTextSize = 260;

struct SettingsRecord {
  int32_t Rect3XOffset;
  int32_t Rect2XOffset;
  float AutoRotateAngle;
  float DistanceHorz;
  float DistanceVert;
  int32_t SeamSizeIndex;
  int32_t CompileMode;  // 1 automatic, 2 manual
  int32_t FisheyeMode;  // 1 portrait, 2 landscape
  int32_t ViewerSizeIndex;
  int32_t RunAutoMode;
  int32_t RunAutoRotate;
  int32_t JpegQualityIndex;
  int32_t CircleSquareX;
  int32_t CircleSquareY;
  float LensDistance;
  char LoadDir[kSettingsTextSize];
  char SaveDir[kSettingsTextSize];
  int32_t SoundOff;
  int32_t RunAutoPosition;
  int32_t Normalize;
  float Reserved592;
  int32_t DrumImages;
  int32_t TooltipsOn;
  int32_t Reserved604;
};

extern SettingsRecord Settings;
extern SettingsRecord DefaultSettings;

// The built-in values; both folder texts get `currentFolder` (cut to 259 characters).
SettingsRecord BuiltInSettings(const std::string& currentFolder);

// What the stitcher takes from `Settings` at start-up, once the record is read (the
// built-in one or a settings file's): Engine.SeamSize becomes the size of its seam index
// in the build's seam list (0 for an index outside it), the entry the tools panels then
// select; the two-fisheye build turns drum pictures off, whatever the record held. The
// programs' start-up and the headless road both start through it.
void ApplyStartupSettings();

// A text field as a string: the bytes up to the first zero, never beyond the field.
std::string SettingsText(const char (&field)[kSettingsTextSize]);
// Stores `text` into a text field: its first 259 characters and a zero; the bytes after
// the zero are left as they were.
void SetSettingsText(char (&field)[kSettingsTextSize], const std::string& text);

}  // namespace qvx
