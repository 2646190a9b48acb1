// The settings file: the 608 raw bytes of `Settings` (engine/settings_record.h), named
// "QVX.INI" ("QVX2.INI" in the two-fisheye build).
//
// At start-up it is read from the program's folder; a file there of another length is
// deleted and the built-in values are used. A user's settings file chosen from the menu
// is only ever read: a wrong one gives the built-in values but stays as it is. Four
// writers store `Settings`; each replaces the file as a whole with exactly its 608 bytes
// (a new file beside it, flushed and renamed over it), so a file that grew or a write cut
// short by a full disk never leaves a file that the next start would delete. A writer
// that cannot write says so in a message naming the file, and the old file stays.
#pragma once

#include <string>

#include "platform/ui.h"

namespace qvx {

// "QVX.INI" or "QVX2.INI", by the build's fisheye count.
std::string SettingsFileName();

// The writers of the settings file and where each writes:
// - MenuSave: "&Save a user's INI file", the program's folder;
// - ToolsStore: the tools panel's store button, Shell.StartFolder;
// - OptionsSave: the options dialog's "Save", Shell.StartFolder;
// - PositioningSave: the positioning dialog's "Save", Shell.StartFolder.
enum class SettingsWriter { MenuSave, ToolsStore, OptionsSave, PositioningSave };

std::string SettingsFilePath(SettingsWriter writer);
// Replaces that writer's file with the 608 bytes of `Settings`. When the file cannot be
// written the user is told which file (a message through the host), the file stays as it
// was and false is returned; callers play their sound only after a true result.
bool WriteSettingsFile(SettingsWriter writer);

// The start-up read from the program's folder into `Settings`: a missing file (or a
// folder of that name) gives `DefaultSettings`; a file that is not exactly 608 bytes
// long, or cannot be read, is deleted and gives `DefaultSettings`.
void ReadStartupSettingsFile();

// Shell.FisheyeFolder := Settings.LoadDir, or the current folder when that is blank.
void TakeFisheyeFolderFromSettings();

// Reads a user's settings file into `Settings`. A file that is not exactly 608 bytes
// long (or cannot be read) gives `DefaultSettings` and nothing else happens; the file is
// never changed. Otherwise the fisheye folder and the tick of "&Enable tooltip help"
// follow the record, and the click sound plays.
void ReadSettingsFile(const std::string& fileName);

// "&Load a user's INI file": the open dialog "Orbivista User's INI Files (*.INI)" in
// `startFolder`, then ReadSettingsFile of the chosen file.
void LoadUserSettingsFile(ui::Window owner, const std::string& startFolder,
                          const std::string& title);

// Stores the rectangle offsets of the current set into `Settings`, by the build's
// formulas: three fisheyes both offsets, round(Rect3X - S/6) and round(Rect2X - (S -
// S/6)); two fisheyes only the offset of rectangle 2, round(Rect2X - (S/2) x 0.9f).
void StoreRectOffsets();

// "&Save a user's INI file": StoreRectOffsets, then the MenuSave writer and the click.
void SaveSettingsFile();

}  // namespace qvx
