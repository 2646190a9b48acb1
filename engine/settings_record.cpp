/*
 * Pins the byte layout of the settings record at compile time, fills it with the built-in values
 * and converts its fixed-size text fields to and from strings. Both global records are built
 * during static initialisation, so they hold usable values before a settings file is read.
 * ApplyStartupSettings then derives engine state from the live record, so it has to run after that
 * record has its final start-up contents.
 */
#include "engine/settings_record.h"

#include <cstddef>
#include <cstring>

#include "engine/seam_list.h"
#include "engine/state.h"

namespace qvx {

static_assert(sizeof(SettingsRecord) == kSettingsRecordSize, "the settings file is 608 bytes");
// The fields leave no padding: fifteen 4-byte fields put LoadDir at 60, two 260-byte texts end at
// 580, and seven more 4-byte fields end at 608. Moving or resizing a field would misread existing
// files.
static_assert(offsetof(SettingsRecord, Rect3XOffset) == 0);
static_assert(offsetof(SettingsRecord, Rect2XOffset) == 4);
static_assert(offsetof(SettingsRecord, AutoRotateAngle) == 8);
static_assert(offsetof(SettingsRecord, DistanceHorz) == 12);
static_assert(offsetof(SettingsRecord, DistanceVert) == 16);
static_assert(offsetof(SettingsRecord, SeamSizeIndex) == 20);
static_assert(offsetof(SettingsRecord, CompileMode) == 24);
static_assert(offsetof(SettingsRecord, FisheyeMode) == 28);
static_assert(offsetof(SettingsRecord, ViewerSizeIndex) == 32);
static_assert(offsetof(SettingsRecord, RunAutoMode) == 36);
static_assert(offsetof(SettingsRecord, RunAutoRotate) == 40);
static_assert(offsetof(SettingsRecord, JpegQualityIndex) == 44);
static_assert(offsetof(SettingsRecord, CircleSquareX) == 48);
static_assert(offsetof(SettingsRecord, CircleSquareY) == 52);
static_assert(offsetof(SettingsRecord, LensDistance) == 56);
static_assert(offsetof(SettingsRecord, LoadDir) == 60);
static_assert(offsetof(SettingsRecord, SaveDir) == 320);
static_assert(offsetof(SettingsRecord, SoundOff) == 580);
static_assert(offsetof(SettingsRecord, RunAutoPosition) == 584);
static_assert(offsetof(SettingsRecord, Normalize) == 588);
static_assert(offsetof(SettingsRecord, Reserved592) == 592);
static_assert(offsetof(SettingsRecord, DrumImages) == 596);
static_assert(offsetof(SettingsRecord, TooltipsOn) == 600);
static_assert(offsetof(SettingsRecord, Reserved604) == 604);

// The folder texts stay empty here, as no current folder is passed.
SettingsRecord Settings = BuiltInSettings("");
SettingsRecord DefaultSettings = BuiltInSettings("");

SettingsRecord BuiltInSettings(const std::string& currentFolder) {
  SettingsRecord r;
  // Zeroes the text fields' tails too, which SetSettingsText leaves untouched, so equal settings
  // give equal bytes.
  std::memset(&r, 0, sizeof r);
  r.Rect3XOffset = 0;
  r.Rect2XOffset = 0;
  r.AutoRotateAngle = 0.0f;
  r.DistanceHorz = 1.0f;
  r.DistanceVert = 1.02f;
  r.SeamSizeIndex = 1;
  r.CompileMode = 1;
  r.FisheyeMode = 2;
  r.ViewerSizeIndex = 4;
  r.RunAutoMode = 1;
  r.RunAutoRotate = 0;
  r.JpegQualityIndex = 7;
  r.CircleSquareX = 207;
  r.CircleSquareY = 6;
  r.LensDistance = 0.967f;
  SetSettingsText(r.LoadDir, currentFolder);
  SetSettingsText(r.SaveDir, currentFolder);
  r.SoundOff = 0;
  r.RunAutoPosition = 0;
  r.Normalize = 0;
  r.Reserved592 = 7.5f;
  r.DrumImages = 0;
  r.TooltipsOn = 1;
  r.Reserved604 = 0;
  return r;
}

void ApplyStartupSettings() {
  Engine.SeamSize = SeamSizeOfIndex(Settings.SeamSizeIndex);
  if (Variant.FisheyeCount == 2) Settings.DrumImages = 0;
}

std::string SettingsText(const char (&field)[kSettingsTextSize]) {
  // A field without a zero yields all 260 bytes instead of reading past its end.
  return std::string(field, strnlen(field, kSettingsTextSize));
}

void SetSettingsText(char (&field)[kSettingsTextSize], const std::string& text) {
  // A 300-character text is cut to n = 259, leaving field[259] for the zero.
  const size_t n = text.size() < kSettingsTextSize - 1 ? text.size() : kSettingsTextSize - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace qvx
