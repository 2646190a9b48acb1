/*
 * Builds the program's main window, turns its menu, toolbar and shortcut commands into calls to
 * the engine and the dialogs, and takes a fisheye set from its dialog to a composed panorama.
 * RunMainWindow creates the window, fills Shell.Menus and the controls, then hands over to
 * MainDialogProc, which passes commands to DispatchCommand unless the engine is busy. Settings,
 * Shell and Engine hold the shared state, and the menu ticks and greyed items must be kept in step
 * with them. The view windows do not exist until the first set has been loaded, so code that
 * touches them outside OpenFisheyeSet tests for them first.
 */
#include "shell/main_window.h"

#include <ctime>

#include "engine/auto_mode.h"
#include "engine/colour.h"
#include "engine/compose.h"
#include "engine/host.h"
#include "engine/projection.h"
#include "engine/settings_record.h"
#include "engine/sharpen.h"
#include "engine/state.h"
#include "engine/work_images.h"
#include "platform/files.h"
#include "platform/process.h"
#include "shell/about_box.h"
#include "shell/logo_dialog.h"
#include "shell/options_dialog.h"
#include "shell/product_texts.h"
#include "shell/set_dialog.h"
#include "shell/settings_file.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "shell/tools_panel.h"
#include "shell/ui_services.h"
#include "shell/viewer_window.h"
#include "shell/work_view.h"

namespace qvx {

using namespace ui;

namespace {

constexpr uint32_t kGreen = RGB(0, 255, 0);
constexpr uint32_t kBlack = RGB(0, 0, 0);

// The id doubles as control id and command, so a button press reaches the same case in
// DispatchCommand as the menu item and the shortcut do.
struct ToolbarButton {
  int id;
  // Name of the bitmap resource that BuildMainControls loads for the button's face.
  const char* bitmap;
  int x;
  const char* tooltip;  // the menu text as the user reads it
};
// In the order of creation.
constexpr ToolbarButton kToolbar[] = {
    {kCmdOpenFisheyes, "OPENT", 101, "Open Fisheyes"},
    {kCmdSave, "SAVET", 118, "Save"},
    {kCmdUndo, "UNDOT", 137, "Undo"},
    {kCmdAddLogo, "BACKT", 154, "Add the Logo"},
    {kCmdSharpen, "SHARPT", 171, "Sharpen"},
    {kCmdOptions, "PROPT", 190, "Options"},
    {kCmdEmblemer, "LOGOT", 207, "Emblemer"},
    {kCmdUsersGuide, "HELPT", 225, "User's guide"},
};
// The toolbar buttons and menu items that need a loaded set.
constexpr int kSetButtons[] = {kCmdSave, kCmdUndo, kCmdAddLogo, kCmdSharpen};
// The viewer-size popup also depends on a set but has no command id, so it is missing here and is
// switched by its position in the Modes menu instead.
constexpr int kLoadedSetMenuItems[] = {kCmdUndo, kCmdSave, kCmdAddLogo, kCmdSharpen, kCmdGaussian};
// The fisheye size label before any set.
constexpr const char* kFisheyeSizeText = " Size of fisheye:";

// With both colours at kDefaultColour the label is left uncoloured; if either one differs, both
// are passed on to SetColours.
Window Label(Window parent, int id, const std::string& text, int x, int y, int w, int h,
             uint32_t style, uint32_t textColour, uint32_t backColour) {
  Window label = CreateControl(parent, {ControlClass::Static, id, text, x, y, w, h, style, 0});
  if (textColour != kDefaultColour || backColour != kDefaultColour)
    SetColours(label, textColour, backColour);
  return label;
}

// Flips the tick of a menu item: ticked (a state of exactly 8) becomes plain, anything
// else ticked. Returns the state that was read.
int FlipMenuTick(int command) {
  const int state = GetMenuState(Shell.Menus.MenuBar, command, MF_BYCOMMAND);
  CheckMenuItem(Shell.Menus.MenuBar, command, state == MF_CHECKED ? MF_UNCHECKED : MF_CHECKED);
  return state;
}

// The flag toggle of a settings field: 0 when the item was ticked, else 1.
void ToggleSettingsFlag(int command, int32_t& field) {
  // The new value comes from the tick, not from the field's old value, so tick and field have to
  // agree before the click: a ticked item gives 0 whatever the field held.
  field = FlipMenuTick(command) == MF_CHECKED ? 0 : 1;
}

// The Help menu's manuals open with the desktop's PDF viewer. Where none starts (no
// opener, or one that ends with an error: no program here shows PDF files, or the file is
// missing), a message names the manual's file so that the user can open it; the opener's
// verdict is picked up by a timer, so the windows never wait for it.
constexpr int kOpenerTimerId = 1406, kOpenerTimerMs = 250;

// The wording depends on whether the file exists at this moment: a present file points to a
// lacking viewer, an absent one to the place where it should be.
void TellManualNotOpened(const std::string& path) {
  const std::string text =
      platform::FileExists(path)
          ? "No program to show PDF files could be started. The manual is the file\n" + path
          : "The manual cannot be found. It should be the file\n" + path;
  MessageBox(Shell.MainWindows[kMainWindow], text, "Help", MB_OK | MB_ICONINFORMATION);
}

void OpenManual(const char* name) {
  const std::string path = platform::JoinPath(Shell.StartFolder, name);
  // A true result means no more than that an opener was started; it can still fail later, which
  // CheckManualOpeners finds out on the timer. A false result is reported at once.
  if (platform::OpenDocument(path)) {
    SetTimer(Shell.MainWindows[kMainWindow], kOpenerTimerId, kOpenerTimerMs);
  } else {
    TellManualNotOpened(path);
  }
}

void CheckManualOpeners(Window main) {
  const std::vector<std::string> failed = platform::TakeFailedDocuments();
  // The timer stops before any message box opens, because a box holds this function until the user
  // answers it. While other openers are still undecided the timer keeps running for them.
  if (!platform::DocumentOpenersPending()) KillTimer(main, kOpenerTimerId);
  for (const std::string& path : failed)
    TellManualNotOpened(path);
}

// The logo converter from the start-up folder, or from the program's own folder where
// the build puts it.
void StartEmblemer() {
  // The first folder that holds the file wins, so a copy in the start-up folder takes precedence
  // over the program's own. If neither has it, the command ends without a message.
  for (const std::string& folder : {Shell.StartFolder, Shell.ProgramFolder}) {
    const std::string path = platform::JoinPath(folder, "Emblemer");
    if (!platform::FileExists(path)) continue;
    // If the path cannot be resolved, the joined path is used as it is.
    platform::StartProgram(platform::ResolvePath(path).value_or(path));
    return;
  }
}

void ShowInfoBox() {
  // The box is opened without an owner window, so this flag is what keeps a second one from
  // opening while the first still waits for an answer.
  if (Shell.InfoBoxShown == 1) return;
  Shell.InfoBoxShown = 1;
  MessageBox(kNoWindow, InfoBoxText(), "Info:", MB_OK | MB_ICONINFORMATION);
  Shell.InfoBoxShown = 0;
}

void RepaintNow(Window window) {
  // The whole window is marked for painting without erasing its background, and UpdateWindow then
  // paints it at once instead of leaving it to the message queue.
  InvalidateRect(window, nullptr, false);
  UpdateWindow(window);
}

// Runs one command to its end before returning; ids without a case are ignored. The busy test lies
// in MainDialogProc, so a call from elsewhere would have to make it itself.
void DispatchCommand(Window window, int command) {
  switch (command) {
    case kCmdOpenFisheyes:
      OpenFisheyeSet(LoadFisheyeSetDialog);
      break;
    case kCmdInfo:
      ShowInfoBox();
      break;
    case kCmdUndo:
      UpdateToolsPanels();
      UndoAdjustments();
      break;
    case kCmdSave:
      UpdateToolsPanels();
      // The pending action is cleared first, so RunPendingAutoStep starts with kActionNone and not
      // with whatever was left over; saving comes after that step.
      Engine.PendingAction = kActionNone;
      RunPendingAutoStep();
      SavePanoramaAs(window, SettingsText(Settings.SaveDir), "Save OV frame");
      break;
    case kCmdAddLogo:
      // A second request while the dialog is open is dropped, unlike OpenFisheyeSet, which moves
      // the focus to its open dialog. The flag must go back to 0 afterwards or the command would
      // stay dead. The options dialog works the same way.
      if (Shell.LogoDialogRunning == 1) break;
      Shell.LogoDialogRunning = 1;
      AddLogoDialog();
      Shell.LogoDialogRunning = 0;
      break;
    case kCmdOptions:
      if (Shell.OptionsDialogRunning == 1) break;
      Shell.OptionsDialogRunning = 1;
      ShowOptionsDialog();
      Shell.OptionsDialogRunning = 0;
      break;
    case kCmdSharpen:
      SharpenPanorama();
      TheHost().RefreshPanoramaView();
      break;
    case kCmdCompileAutomatic:
    case kCmdCompileManual:
      // The setting is written first and SyncMenuChecks then derives both ticks from it, so the
      // two items behave as a pair of radio buttons.
      Settings.CompileMode = command == kCmdCompileAutomatic ? 1 : 2;
      SyncMenuChecks();
      break;
    case kCmdPortrait:
    case kCmdLandscape:
      Settings.FisheyeMode = command == kCmdPortrait ? 1 : 2;
      SyncMenuChecks();
      break;
    case kCmdViewerSize1:
    case kCmdViewerSize1 + 1:
    case kCmdViewerSize1 + 2:
    case kCmdViewerSize1 + 3:
    case kCmdViewerSize1 + 4:
    case kCmdViewerSize6:
      // The six size commands must keep consecutive ids, because the 1-based index is computed
      // from them: 512 - 509 + 1 = 4, the 400x300 item.
      Settings.ViewerSizeIndex = command - kCmdViewerSize1 + 1;
      ApplyViewerSize();
      break;
    case kCmdDrumImages:
      ToggleSettingsFlag(kCmdDrumImages, Settings.DrumImages);
      break;
    case kCmdEmblemer:
      StartEmblemer();
      break;
    case kCmdGaussian:
      // Here the field leads and the tick follows, the reverse of ToggleSettingsFlag: 0 ^ 1 = 1
      // ticks the item, 1 ^ 1 = 0 clears it. The panorama is then composed again to show the
      // change.
      Engine.GaussianSeamFilter ^= 1;
      CheckMenuItem(Shell.Menus.MenuBar, kCmdGaussian,
                    Engine.GaussianSeamFilter == 1 ? MF_CHECKED : MF_UNCHECKED);
      ComposePanorama();
      break;
    case kCmdTooltips:
      ToggleSettingsFlag(kCmdTooltips, Settings.TooltipsOn);
      break;
    case kCmdSeamLines:
      // Takes the state from before the flip: an item that was ticked (lines shown) gives
      // MF_CHECKED, which is 8, so hidden is any nonzero value and not necessarily 1.
      Shell.SeamLinesHidden = FlipMenuTick(kCmdSeamLines);
      // The work view is missing until the first set is loaded; the choice is kept in Shell until
      // then.
      if (Shell.MainWindows[kWorkViewWindow] != kNoWindow)
        RepaintNow(Shell.MainWindows[kWorkViewWindow]);
      break;
    case kCmdLoadUserIni:
      LoadUserSettingsFile(window, SettingsText(Settings.SaveDir), "Load INI file");
      break;
    case kCmdSaveUserIni:
      SaveSettingsFile();
      break;
    case kCmdSoundOff:
      ToggleSettingsFlag(kCmdSoundOff, Settings.SoundOff);
      break;
    case kCmdUsersGuide:
      OpenManual("qvx.pdf");
      break;
    case kCmdQuickStart:
      OpenManual("quickstart.pdf");
      break;
    case kCmdEquipmentGuide:
      OpenManual("equipment.pdf");
      break;
    case kCmdEquipmentNew:
      platform::OpenLink(MakerEquipmentPage());
      break;
    case kCmdOnTheNet:
      PlayResourceSound("join", "sound15");
      platform::OpenLink(MakerHomePage());
      break;
    case kCmdAbout:
      ShowAboutDialog();
      break;
    case kCmdExit:
      AskExitQuestion(ExitRequest::ExitCommand);
      break;
    default:
      break;
  }
}

}  // namespace

// The result is ten characters, such as 03-09-2024, which with the closing zero fits the 16-byte
// buffer. The label receives it once, when the controls are built, so it does not change at
// midnight.
std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

std::string InfoBoxText() {
  const Window main = Shell.MainWindows[kMainWindow];
  // Falls back to the program title when there is no main window to read a caption from.
  const std::string caption = main != kNoWindow ? GetWindowText(main) : ProgramTitle();
  return "This is " + caption + ", " + kVersionText +
         "\n"
         "Transforms two or three fisheye shots to 360 orbivista\n"
         "\n"
         "System Requriments:\n"
         "\tMin Screen Resolution 1024x768\n"
         "\tMin CPU 1000Mhz\n"
         "\tMin 500Mb RAM\n"
         "\tMin 64Mb VIDEORAM\n" +
         std::string(46, '_') +
         "\n"
         "Support OS MS Windows 98,XP,Win7,Win8,Win10";
}

// Stores every menu handle in Shell.Menus, since later code finds items through them. Several
// items are addressed by position, with separators counted, so inserting, removing or moving an
// entry means adjusting SyncMenuChecks, EnableLoadedSetCommands and ShowNoSetLoaded too.
Menu BuildMainMenu() {
  ShellMenus& m = Shell.Menus;
  m.MenuBar = CreateMenu();

  m.File = CreateMenu();
  AppendMenu(m.File, MF_STRING, kCmdOpenFisheyes, "&Open Fisheyes\tCtrl+O");
  AppendMenu(m.File, MF_SEPARATOR, 0, "");
  AppendMenu(m.File, MF_STRING, kCmdInfo, "&Info\tCtrl+N");
  AppendMenu(m.File, MF_STRING | MF_GRAYED, kCmdUndo, "&Undo\tCtrl+Z");
  AppendMenu(m.File, MF_SEPARATOR, 0, "");
  AppendMenu(m.File, MF_STRING | MF_GRAYED, kCmdSave, "&Save\tCtrl+S");
  AppendMenu(m.File, MF_SEPARATOR, 0, "");
  AppendMenu(m.File, MF_STRING, kCmdExit, "&Exit\tAlt+F4");

  m.Modes = CreateMenu();
  m.FisheyeMode = CreateMenu();
  // This tick is fixed, whatever the settings say; SyncMenuChecks corrects it from
  // Settings.FisheyeMode when the dialog starts.
  AppendMenu(m.FisheyeMode, MF_STRING | MF_CHECKED, kCmdPortrait, "&Portait");
  AppendMenu(m.FisheyeMode, MF_SEPARATOR, 0, "");
  AppendMenu(m.FisheyeMode, MF_STRING, kCmdLandscape, "&Landscape");
  AppendPopup(m.Modes, m.FisheyeMode, "&Fisheye mode");
  m.ViewerSize = CreateMenu();
  const char* sizes[] = {" 300x224", " 320x240", " 360x270", " 400x300", " 480x360", " 640x480"};
  // The entry with i = 3 starts ticked: " 400x300", with the command 509 + 3 = 512.
  for (int i = 0; i < 6; ++i)
    AppendMenu(m.ViewerSize, MF_STRING | (i == 3 ? MF_CHECKED : 0), kCmdViewerSize1 + i,
               std::string("&Size") + sizes[i]);
  // Must stay at position 1 of the Modes menu, where it is enabled and greyed by position.
  AppendPopup(m.Modes, m.ViewerSize, "&Viewer window size", MF_GRAYED);
  AppendMenu(m.Modes, MF_SEPARATOR, 0, "");
  m.CompileOptions = CreateMenu();
  AppendMenu(m.CompileOptions, MF_STRING | (Settings.CompileMode == 1 ? MF_CHECKED : 0),
             kCmdCompileAutomatic, "&Compile automatic");
  AppendMenu(m.CompileOptions, MF_SEPARATOR, 0, "");
  AppendMenu(m.CompileOptions, MF_STRING | (Settings.CompileMode != 1 ? MF_CHECKED : 0),
             kCmdCompileManual, "&Compile manual");
  AppendPopup(m.Modes, m.CompileOptions, "&Compile options");
  AppendMenu(m.Modes, MF_STRING | (Settings.DrumImages != 0 ? MF_CHECKED : 0), kCmdDrumImages,
             "Drum Fisheye images");

  m.Tools = CreateMenu();
  AppendMenu(m.Tools, MF_STRING, kCmdEmblemer, "Emblemer\tF7");
  AppendMenu(m.Tools, MF_STRING | MF_GRAYED, kCmdAddLogo, "&Add the Logo\tCtrl+A");
  AppendMenu(m.Tools, MF_SEPARATOR, 0, "");
  AppendMenu(m.Tools, MF_STRING | MF_GRAYED, kCmdSharpen, "Sharpen\tF8");
  // The item is left out for the two-fisheye variant; MainAccelerators makes the same test for F9,
  // and the two must agree.
  if (Variant.FisheyeCount != 2)
    AppendMenu(m.Tools, MF_STRING | MF_GRAYED, kCmdGaussian, "Gaussian\tF9");

  m.Options = CreateMenu();
  AppendMenu(m.Options, MF_STRING, kCmdOptions, "&Options\tCtrl+T");
  AppendMenu(m.Options, MF_SEPARATOR, 0, "");
  AppendMenu(m.Options, MF_STRING | (Settings.TooltipsOn == 1 ? MF_CHECKED : 0), kCmdTooltips,
             "&Enable tooltip help");
  AppendMenu(m.Options, MF_STRING | MF_CHECKED, kCmdSeamLines, "&Enable line of the seam center");
  AppendMenu(m.Options, MF_SEPARATOR, 0, "");
  AppendMenu(m.Options, MF_STRING, kCmdLoadUserIni, "&Load a user's INI file");
  AppendMenu(m.Options, MF_STRING, kCmdSaveUserIni, "&Save a user's INI file");
  AppendMenu(m.Options, MF_SEPARATOR, 0, "");
  // Position 8 of the Options menu, counting from 0 with the three separators included;
  // SyncMenuChecks relies on it.
  AppendMenu(m.Options, MF_STRING | (Settings.SoundOff == 1 ? MF_CHECKED : 0), kCmdSoundOff,
             "&Sound support OFF\tCtrl+C");

  m.Help = CreateMenu();
  AppendMenu(m.Help, MF_STRING, kCmdUsersGuide, "User's guide\tF1");
  AppendMenu(m.Help, MF_STRING, kCmdQuickStart, "&Quick Start Guide");
  AppendMenu(m.Help, MF_STRING, kCmdEquipmentGuide, "&Equipment Guide");
  AppendMenu(m.Help, MF_SEPARATOR, 0, "");
  AppendMenu(m.Help, MF_STRING, kCmdEquipmentNew, "&Equipment New");
  AppendMenu(m.Help, MF_STRING, kCmdOnTheNet, "&Orbivista on the Net");
  AppendMenu(m.Help, MF_SEPARATOR, 0, "");
  AppendMenu(m.Help, MF_STRING, kCmdAbout, "&About Stitcher");

  AppendPopup(m.MenuBar, m.File, "&File");
  AppendPopup(m.MenuBar, m.Modes, "&Modes");
  AppendPopup(m.MenuBar, m.Tools, "&Tools");
  AppendPopup(m.MenuBar, m.Options, "&Options");
  AppendPopup(m.MenuBar, m.Help, "&Help");
  return m.MenuBar;
}

void BuildMainControls(Window main) {
  Label(main, kTransformLabel, "Image transformation", 245, 0, 80, 10, SS_CENTER | SS_SUNKEN,
        kGreen, kBlack);
  Label(main, -1, "", 325, 0, 114, 10, SS_SUNKEN, kDefaultColour, kDefaultColour);
  // Starts with width 0 inside the sunken frame made just before it, which spans 325 to 439.
  Label(main, kStatusField, " transform", 326, 1, 0, 8, SS_LEFT, RGB(255, 255, 0), RGB(0, 0, 255));
  for (const ToolbarButton& b : kToolbar) {
    Window button =
        CreateControl(main, {ControlClass::Button, b.id, "", b.x, 1, 16, 16, BS_BITMAP, 0});
    SetButtonImage(button, LoadBitmapResource(b.bitmap));
  }
  Label(main, kFisheyeSizeLabel, kFisheyeSizeText, 440, 0, 101, 10, SS_CENTER | SS_SUNKEN,
        RGB(255, 220, 20), kBlack);
  Label(main, kStitcherLabel, StitcherLabelText(), 541, 0, 90, 10, SS_CENTER | SS_SUNKEN, kGreen,
        kBlack);
  Label(main, kDateLabel, TodayText(), 631, 0, 42, 10, SS_CENTER | SS_SUNKEN, kGreen, kBlack);
  // Each button is looked up again by its id, so the buttons must already exist when this loop
  // runs.
  for (const ToolbarButton& b : kToolbar)
    qvx::AddTooltip(GetDlgItem(main, b.id), b.tooltip);
  // These stay disabled until EnableLoadedSetCommands, matching the menu items that BuildMainMenu
  // creates greyed.
  for (int id : kSetButtons)
    EnableWindow(GetDlgItem(main, id), false);
}

std::vector<Accel> MainAccelerators() {
  constexpr uint8_t ctrl = FVIRTKEY | FCONTROL;
  // Relies on the function key codes being consecutive: f(4) is VK_F1 + 3, which is VK_F4.
  auto f = [](int n) { return static_cast<uint16_t>(VK_F1 + n - 1); };
  std::vector<Accel> table = {{ctrl, 'O', kCmdOpenFisheyes},  {ctrl, 'N', kCmdInfo},
                              {ctrl, 'S', kCmdSave},          {FVIRTKEY | FALT, f(4), kCmdExit},
                              {ctrl, 'H', kCmdOnTheNet},      {ctrl, 'C', kCmdSoundOff},
                              {ctrl, 'T', kCmdOptions},       {FVIRTKEY, f(1), kCmdUsersGuide},
                              {ctrl, 'Z', kCmdUndo},          {ctrl, 'A', kCmdAddLogo},
                              {ctrl, f(2), kCmdEquipmentNew}, {ctrl, f(3), kCmdQuickStart},
                              {FVIRTKEY, f(7), kCmdEmblemer}, {FVIRTKEY, f(8), kCmdSharpen}};
  if (Variant.FisheyeCount != 2) table.push_back({FVIRTKEY, f(9), kCmdGaussian});
  // Pads the 14 entries, or 15 with F9, to a fixed 20 with value-initialised ones. A table grown
  // beyond 20 entries would lose its last ones here.
  table.resize(20);
  return table;
}

void RunMainWindow() {
  Shell.WindowCount = 1;
  Window main = CreateDialog(
      {ProgramTitle(), 0, 0, 678, 30, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX}, kNoWindow);
  Shell.MainWindows[kMainWindow] = main;
  Shell.SavedWindowProcs[kMainWindow] = SetWindowProc(main, ToolsSubclassProc);
  SetIcon(main, LoadIconResource("VIDEO"));
  SetMenu(main, BuildMainMenu());
  BuildMainControls(main);
  // The menu has to be complete before RunModal, because the WM_INITDIALOG handler ticks its items
  // through the handles in Shell.Menus.
  SetAccelerators(main, MainAccelerators());
  RunModal(main, MainDialogProc);
}

intptr_t MainDialogProc(Window window, const Message& m) {
  switch (m.msg) {
    case WM_SETCURSOR:
      // The pointer follows BusyFlag each time it is asked for, so whoever changes the flag need
      // not set a cursor; returning 1 marks the message as handled.
      SetCursor(
          LoadStandardCursor(Engine.BusyFlag == 1 ? StandardCursor::Wait : StandardCursor::Arrow));
      return 1;
    case WM_INITDIALOG:
      PlayResourceSound("options", "sound5");
      SyncMenuChecks();
      return 0;
    case WM_SYSCOMMAND:
      if (m.code == SC_CLOSE) return AskExitQuestion(ExitRequest::CloseBox);
      return 0;
    case WM_TIMER:
      if (m.id == kOpenerTimerId) CheckManualOpeners(window);
      return 0;
    case WM_COMMAND:
      // Long work pumps messages, so a click can arrive in the middle of it. Such commands are
      // dropped, not queued, and without the click sound.
      if (Engine.BusyFlag == 1) return 0;
      PlayResourceSound("mouse", "sound11");
      DispatchCommand(window, m.id);
      return 0;
    default:
      return 0;
  }
}

// Call this after changing one of these settings in code. The viewer-size, tooltip, seam-line and
// Gaussian ticks are not covered.
void SyncMenuChecks() {
  const ShellMenus& m = Shell.Menus;
  auto tick = [](Menu menu, int position, bool on) {
    CheckMenuItem(menu, position, MF_BYPOSITION | (on ? MF_CHECKED : MF_UNCHECKED));
  };
  // Positions 0 and 2 are the two choices; position 1 is the separator between them.
  tick(m.CompileOptions, 0, Settings.CompileMode == 1);
  tick(m.CompileOptions, 2, Settings.CompileMode == 2);
  tick(m.FisheyeMode, 0, Settings.FisheyeMode == 1);
  tick(m.FisheyeMode, 2, Settings.FisheyeMode == 2);
  tick(m.Options, 8, Settings.SoundOff == 1);
  // Addressed by its command through the menu bar, so its place in the Modes menu does not matter.
  CheckMenuItem(m.MenuBar, kCmdDrumImages, Settings.DrumImages == 1 ? MF_CHECKED : MF_UNCHECKED);
}

void EnableLoadedSetCommands() {
  const ShellMenus& m = Shell.Menus;
  EnableMenuItem(m.Modes, 1, MF_BYPOSITION | MF_ENABLED);
  for (int id : kLoadedSetMenuItems) {
    EnableMenuItem(m.MenuBar, id, MF_ENABLED);
    // Only the Gaussian item carries a meaningful tick among these, so it is restored from the
    // engine's flag and the others are cleared.
    const bool ticked = id == kCmdGaussian && Engine.GaussianSeamFilter == 1;
    CheckMenuItem(m.MenuBar, id, ticked ? MF_CHECKED : MF_UNCHECKED);
  }
  for (int id : kSetButtons)
    EnableWindow(GetDlgItem(Shell.MainWindows[kMainWindow], id), true);
}

void EndLoadWithoutSet() {
  // A value of 1 means the earlier set is still whole in the work images, so nothing on screen may
  // be touched.
  if (Engine.SetInWorkImages == 1) return;
  ReleaseWorkImages();
  ShowNoSetLoaded();
  SetWindowText(GetDlgItem(Shell.MainWindows[kMainWindow], kFisheyeSizeLabel), kFisheyeSizeText);
}

void ShowNoSetLoaded() {
  const ShellMenus& m = Shell.Menus;
  // Greys the items but leaves their ticks; EnableLoadedSetCommands sets those again with the next
  // set.
  EnableMenuItem(m.Modes, 1, MF_BYPOSITION | MF_GRAYED);
  for (int id : kLoadedSetMenuItems)
    EnableMenuItem(m.MenuBar, id, MF_GRAYED);
  const Window main = Shell.MainWindows[kMainWindow];
  for (int id : kSetButtons)
    EnableWindow(GetDlgItem(main, id), false);
  SetWindowText(main, ProgramTitle());
  ShowWorkAreaInTitle();
}

void UpdateToolsPanels() {
  for (int i = 1; i <= 3; ++i)
    if (Shell.ToolsPanels[i] != kNoWindow) UpdateWindow(Shell.ToolsPanels[i]);
}

void CreateViewWindows() {
  const Window main = Shell.MainWindows[kMainWindow];
  const Bitmap icon = LoadIconResource("VIDEO");
  // Set first, because OpenFisheyeSet tests it to create the windows a single time. WindowCount is
  // likewise raised before each window is created, to 2 and then to 3.
  Shell.ViewWindowsCreated = 1;
  Shell.WindowCount = 2;
  Window work = CreateDialog({kWorkViewCaption, 98, 19, 576, 370,
                              WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                  WS_MAXIMIZEBOX | WS_HSCROLL | WS_VSCROLL},
                             main);
  Shell.MainWindows[kWorkViewWindow] = work;
  Shell.SavedWindowProcs[kWorkViewWindow] = SetWindowProc(work, ToolsSubclassProc);
  SetIcon(work, icon);
  SetColours(work, RGB(255, 255, 255), RGB(180, 180, 160));
  Shell.WindowCount = 3;
  Window viewer =
      CreateDialog({"[360] panoramic viewer", 98, 130, 267, 185, WS_CAPTION | WS_SYSMENU}, main);
  Shell.MainWindows[kViewerWindow] = viewer;
  Shell.SavedWindowProcs[kViewerWindow] = SetWindowProc(viewer, ToolsSubclassProc);
  ShowModeless(work, RectViewProc, true);
  ShowModeless(viewer, PanoViewerProc, false);
  // The viewer is started hidden, yet its timer is set right away and belongs to that window.
  ShowWindow(viewer, SW_HIDE);
  SetIcon(viewer, icon);
  SetTimer(viewer, kViewerTimerId, kViewerTimerMs);
  TheHost().InitPanoramaBitmapInfo();
}

void OpenFisheyeSet(int (*runSetDialog)()) {
  if (Shell.OpenSetRunning == 1) {
    if (Shell.SetDialogHandle != kNoWindow) SetFocus(Shell.SetDialogHandle);
    return;
  }
  Engine.CirclePositioned = 0;
  // Raised before PumpMessage, so an open command handled inside the pump meets the guard above.
  // The dialog may not have a handle yet at that point, hence the test there.
  Shell.OpenSetRunning = 1;
  PumpMessage();
  UpdateToolsPanels();
  PlayResourceSound("name", "sound4");
  const int result = runSetDialog();
  Shell.OpenSetRunning = 0;
  Shell.SetDialogHandle = kNoWindow;
  // Both this exit and the successful one clear BusyFlag; left at 1, it would make MainDialogProc
  // drop every command and keep the wait cursor.
  if (result != -1) {
    Engine.BusyFlag = 0;
    return;
  }
  if (Shell.ViewWindowsCreated == 0) CreateViewWindows();
  const Window work = Shell.MainWindows[kWorkViewWindow];
  // Set before RunPendingAutoStep, which thus runs with the stitch pending, and put back to
  // kActionNone at the end. The view windows already exist here, as the fitting and focus calls
  // need them.
  Engine.PendingAction = kActionStitch;
  TheHost().FitPanoramaToWindow();
  RunPendingAutoStep();
  Engine.DistanceHorz = Settings.DistanceHorz;
  Engine.DistanceVert = Settings.DistanceVert;
  // One full turn in radians, 360 degrees.
  Engine.AngleRange = 2.0 * Engine.Pi;
  SetFocus(work);
  UpdateWindow(Shell.ToolsPanels[kWorkViewWindow]);
  if (Settings.RunAutoMode == 1) {
    PlayResourceSoundSync("auto", "sound3");
    ApplyStitchAdjustments();
    ComposePanorama();
    TheHost().RefreshPanoramaView();
    SetFocus(work);
    UpdateWindow(Shell.ToolsPanels[kWorkViewWindow]);
    RepaintNow(Shell.MainWindows[kMainWindow]);
    // The first composed result is shown and waiting messages are handled before
    // ProjectFisheyesFull starts; the compose after this block then runs on the full projection.
    PumpMessage();
    ProjectFisheyesFull();
  }
  Engine.WorkArea = kWorkAreaRect1;
  ShowWorkAreaInTitle();
  // Rotation comes before the compose and normalising after it. The commands are enabled only once
  // the panorama exists, and BusyFlag is cleared after that.
  ApplyAutoRotate();
  ComposePanorama();
  ApplyAutoNormalize();
  EnableLoadedSetCommands();
  Engine.BusyFlag = 0;
  Engine.PendingAction = kActionNone;
  Engine.LastAction = kActionNone;
  PlayResourceSound("mouse", "sound11");
  SetFocus(work);
}

}  // namespace qvx
