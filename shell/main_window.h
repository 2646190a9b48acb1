// The main window: the program's control strip with its menu bar, toolbar, progress
// field and labels, run as the program's modal dialog; its callback MainDialogProc
// dispatches every menu, toolbar and accelerator command. On the first successful set
// load it creates the two view windows, the work view and the viewer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace qvx {

// Commands of the menus, the toolbar and the accelerators.
inline constexpr int kCmdOpenFisheyes = 402, kCmdExit = 404, kCmdUsersGuide = 405,
                     kCmdEquipmentNew = 406, kCmdQuickStart = 407, kCmdInfo = 409, kCmdSave = 410,
                     kCmdUndo = 429, kCmdAddLogo = 430, kCmdAbout = 442, kCmdCompileAutomatic = 444,
                     kCmdCompileManual = 445, kCmdTooltips = 478, kCmdOnTheNet = 479,
                     kCmdSoundOff = 487, kCmdViewerSize1 = 509, kCmdViewerSize6 = 514,
                     kCmdPortrait = 522, kCmdLandscape = 523, kCmdOptions = 594, kCmdEmblemer = 614,
                     kCmdSharpen = 615, kCmdLoadUserIni = 616, kCmdSaveUserIni = 617,
                     kCmdGaussian = 618, kCmdDrumImages = 619, kCmdEquipmentGuide = 620,
                     kCmdSeamLines = 3020;

// Labels of the main window.
inline constexpr int kStatusField = 441;  // the progress field the engine writes
inline constexpr int kTransformLabel = 501, kFisheyeSizeLabel = 505, kStitcherLabel = 503,
                     kDateLabel = 504;

// Builds the main window (caption, icon, menus, toolbar, labels, tooltips, accelerators)
// into Shell.MainWindows[1] and runs it as a modal dialog until ExitProgram ends it.
void RunMainWindow();
// The pieces of the window, each built into `main`.
ui::Menu BuildMainMenu();
void BuildMainControls(ui::Window main);
std::vector<ui::Accel> MainAccelerators();
// The date label's text: MM-DD-YYYY of today.
std::string TodayText();

intptr_t MainDialogProc(ui::Window window, const ui::Message& message);

// The ticks of the compile, fisheye-mode, sound and drum items follow `Settings`.
void SyncMenuChecks();
// The menu items and toolbar buttons that need a loaded set become available.
void EnableLoadedSetCommands();
// How a load that ends without a new set leaves the program (a set dialog closed without
// Open never gets this far and changes nothing).
//
// The set on screen stays exactly as it was, title and commands included, when the load
// ends before the new set's work images are set up, as every refusal that can be judged
// that early does: a file missing, a set too large for the memory available (from the
// files' headers), a file that the circle detection cannot decode or that differs in size,
// a first picture that cannot be decoded or enlarged. The set-up reuses or releases the
// images of the set before (holding both would raise the load's peak memory), so a load
// that ends after it (the positioning dialog's close box, work images too large to
// allocate, a later file that changed since the detection) returns the program to its
// state before any set: no work images, the panorama commands greyed, the work view and
// the viewer empty, no set named in a title and no size in the size label. So the title
// always names the set on screen, and Save only ever writes its panorama.
void EndLoadWithoutSet();
// The main window without a set to work on: the panorama commands greyed, no set named in
// a title. Also shown while a new set's circle is placed, once the set before is gone from
// the work images; the size label keeps the size the loader wrote, that of the set being
// loaded.
void ShowNoSetLoaded();
// Paints at once what is pending in the three tools panels (those that exist).
void UpdateToolsPanels();

// "&Open Fisheyes": runs the set dialog `runSetDialog` (-1 when every file of the set
// was loaded, 1 when it was cancelled or a file failed) and, on success, creates the
// view windows on the first set, runs the automatic stitch when Settings.RunAutoMode is
// 1, and makes the set-dependent commands available. While a set dialog is open a second
// request only brings it to the front.
void OpenFisheyeSet(int (*runSetDialog)());
// Creates the work view and the hidden viewer (once), with the viewer's timer.
void CreateViewWindows();

// The ten lines of the "Info:" box, joined by line breaks; the first names the main
// window's caption as it stands (after a set is loaded, " Vexa " and its first file).
std::string InfoBoxText();

}  // namespace qvx
