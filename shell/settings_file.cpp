/*
 * Reads and writes the settings record as raw bytes, so the memory layout of Settings is the file
 * format. Reads go through ReadRecordBytes, which yields a whole record or nothing; on nothing the
 * callers fall back to DefaultSettings. Writes go through WriteSettingsFile, which picks the
 * folder by the writer. Saving from the menu first refreshes the rectangle offsets from the
 * engine, since the record is written exactly as it stands in memory.
 */
#include "shell/settings_file.h"

#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "base/blanks.h"
#include "base/rounding.h"
#include "codecs/replace_file.h"
#include "engine/host.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/files.h"
#include "shell/main_window.h"
#include "shell/shell_state.h"
#include "shell/ui_services.h"
#include "shell/viewer.h"

namespace qvx {
namespace {

// The 608 bytes of a settings file, or nothing when the file has another length or
// cannot be read. A file that claims some other size is never read whole.
std::optional<std::vector<uint8_t>> ReadRecordBytes(const std::string& path) {
  if (platform::FileSize(path) != kSettingsRecordSize) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path);
  // The length is tested again because the file can change between the size query and the read;
  // the callers' memcpy of sizeof Settings bytes relies on it.
  if (!bytes || bytes->size() != static_cast<size_t>(kSettingsRecordSize)) return std::nullopt;
  return bytes;
}

}  // namespace

std::string SettingsFileName() {
  return Variant.FisheyeCount == 2 ? "QVX2.INI" : "QVX.INI";
}

std::string SettingsFilePath(SettingsWriter writer) {
  const std::string& folder =
      writer == SettingsWriter::MenuSave ? Shell.ProgramFolder : Shell.StartFolder;
  return platform::JoinPath(folder, SettingsFileName());
}

bool WriteSettingsFile(SettingsWriter writer) {
  const std::string path = SettingsFilePath(writer);
  // An existing file of another spelling is the one replaced, as a case-blind system would.
  const std::string target = platform::ResolvePath(path).value_or(path);
  const std::span<const uint8_t> record(reinterpret_cast<const uint8_t*>(&Settings),
                                        sizeof Settings);
  const std::span<const uint8_t> parts[] = {record};
  const FileWriteResult result = ReplaceFileContents(target, parts);
  if (!result.ok)
    TheHost().ShowMessage("Settings file",
                          "The settings could not be written to\n" + path + "\n" + result.reason);
  return result.ok;
}

void ReadStartupSettingsFile() {
  const std::string path = platform::JoinPath(Shell.ProgramFolder, SettingsFileName());
  const platform::FileAttributes attributes = platform::GetFileAttributes(path);
  // A hidden file counts as missing, but unlike one of a wrong length it stays on disk.
  if (!attributes.exists || attributes.folder || attributes.hidden) {
    Settings = DefaultSettings;
    return;
  }
  std::optional<std::vector<uint8_t>> bytes = ReadRecordBytes(path);
  if (!bytes) {
    platform::DeleteFile(path);
    Settings = DefaultSettings;
    return;
  }
  std::memcpy(&Settings, bytes->data(), sizeof Settings);
}

void TakeFisheyeFolderFromSettings() {
  Shell.FisheyeFolder = SettingsText(Settings.LoadDir);
  // Only the test is trimmed; a folder text with blanks around it is kept as stored.
  if (TrimBlanks(Shell.FisheyeFolder).empty()) Shell.FisheyeFolder = platform::CurrentFolder();
}

void ReadSettingsFile(const std::string& fileName) {
  std::optional<std::vector<uint8_t>> bytes = ReadRecordBytes(fileName);
  if (!bytes) {
    Settings = DefaultSettings;
    return;
  }
  std::memcpy(&Settings, bytes->data(), sizeof Settings);
  TakeFisheyeFolderFromSettings();
  // Without a menu bar there is nothing to tick, and the rest of the read still counts.
  if (Shell.Menus.MenuBar != ui::Menu{})
    ui::CheckMenuItem(Shell.Menus.MenuBar, kCmdTooltips,
                      Settings.TooltipsOn == 1 ? ui::MF_CHECKED : ui::MF_UNCHECKED);
  PlayResourceSound("mouse", "sound11");
}

void LoadUserSettingsFile(ui::Window owner, const std::string& startFolder,
                          const std::string& title) {
  ClearViewerMotionFlags();
  std::string name;
  uint32_t flags = kFileDialogFlags;
  if (RunFileDialog(owner, title, name, startFolder,
                    {{"Orbivista User's INI Files (*.INI)", "*.INI"}}, "", flags,
                    kOpenFileDialog) == 0)
    return;
  // An accepted dialog with a blank name is treated like a cancel: nothing is refreshed or read.
  if (TrimBlanks(name).empty()) return;
  UpdateToolsPanels();
  ui::UpdateWindow(Shell.MainWindows[kMainWindow]);
  TheHost().RefreshPanoramaView();
  ReadSettingsFile(name);
}

// Example for three fisheyes: size 1200 makes S/6 = 200, so Rect3X 230 stores 30 and Rect2X 1010
// stores 10. For two, size 1000 and Rect2X 460 give 460 - 449.99999, stored as 10; the float
// constant lies slightly below 0.9, and Rect3XOffset keeps its former value.
void StoreRectOffsets() {
  const long double s = Engine.FisheyeSize;
  if (Variant.FisheyeCount == 2) {
    Settings.Rect2XOffset = RoundToInt(Engine.Rect2X - (s / 2) * static_cast<long double>(0.9f));
    return;
  }
  Settings.Rect3XOffset = RoundToInt(Engine.Rect3X - s / 6);
  Settings.Rect2XOffset = RoundToInt(Engine.Rect2X - (s - s / 6));
}

void SaveSettingsFile() {
  StoreRectOffsets();
  if (WriteSettingsFile(SettingsWriter::MenuSave)) PlayResourceSound("mouse", "sound11");
}

}  // namespace qvx
