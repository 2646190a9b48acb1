// The road from "Open Fisheyes" to a stitched panorama, without windows, as the stitcher
// takes it in the automatic mode: the set dialog's Open (the set's file names, every file
// through the slot loader; a refused set keeps the work images only while they still hold
// the set before, as EndLoadWithoutSet in shell/main_window.h says), then what the main
// window does after a set was loaded (the pending stitch step, the distances from the
// settings, the angle range 2 pi, the preview, the full projection, the automatic rotation
// and colour normalisation as the settings ask, compose and seams).
//
// The positioning dialog of the first file is answered by the installed host (the
// default host accepts the square where the dialog puts it: on the detected circle when
// auto-lock is on).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qvx::test {

// The road starts as the stitcher does (engine/settings_record.h, ApplyStartupSettings):
// the built-in settings, with both folders `currentFolder`, become `DefaultSettings` and
// `Settings`, and the engine takes the seam size of their seam index (".40" with three
// fisheyes, ".25" with two).
void UseBuiltInSettings(const std::string& currentFolder);

// Takes a settings file as the stitcher takes QVX.INI at start: its 608 bytes become
// `Settings` (the cut square, the lens, auto-lock, the distances, the automatic mode),
// and the engine takes them as at start-up (the seam size of its seam index; with two
// fisheyes drum pictures off). A file of another length, or one that cannot be read, is
// refused: the result is why, and nothing changed; an empty result means the file is in
// use.
std::string UseSettingsFile(const std::string& path);

// Called after every stage with its name, for timing.
using StageDone = std::function<void(const std::string& stage)>;

// Loads the files as one set into the slots 1, 2, ... Returns false when a slot was
// refused (the host was told why); the rest of the set is then not loaded.
bool LoadSet(const std::vector<std::string>& files, const StageDone& done = {});

// The main window's steps after a successful load.
void StitchLoadedSet(const StageDone& done = {});

}  // namespace qvx::test
