/*
 * Builds a modal window from a table of controls and moves values between it and the global
 * `Settings` in both directions. ShowOptionsDialog creates the controls, adds the list entries,
 * then selects the stored ones, in that order because only an existing entry can be selected.
 * Small tables tie check boxes and lists to record fields, so filling and reading walk the same
 * pairs. Typed text stays in its control until ReadOptionsDialog runs, which also renews
 * `Engine.SeamSize`. With fewer than three rectangles some controls have no window, and the code
 * that touches them tests for that or relies on empty text.
 */
#include "shell/options_dialog.h"

#include <string>

#include "engine/seam_list.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/files.h"
#include "shell/gradient_button.h"
#include "shell/main_window.h"
#include "shell/options_numbers.h"
#include "shell/settings_file.h"
#include "shell/shell_state.h"
#include "shell/tools_panel.h"
#include "shell/ui_services.h"

namespace qvx {

using namespace ui;

namespace {

constexpr uint32_t kGreen = RGB(0, 255, 0), kBlack = RGB(0, 0, 0);
constexpr uint32_t kNameColour = RGB(0, 255, 0), kNameBack = RGB(0, 0, 0);
constexpr uint32_t kNoteColour = RGB(200, 210, 100), kNoteBack = RGB(10, 20, 245);
constexpr uint32_t kFieldColour = RGB(0, 0, 255), kFieldBack = RGB(255, 255, 0);
constexpr uint32_t kGroupColour = RGB(255, 255, 255), kGroupBack = RGB(0, 0, 127);
constexpr uint32_t kFolderColour = RGB(255, 255, 0), kFolderBack = RGB(50, 80, 220);
// A row with this value for both colours gets no SetColours call. The owner-drawn buttons use it,
// since DrawGradientButton paints them in answer to WM_DRAWITEM.
constexpr uint32_t kDefault = kDefaultColour;

constexpr uint32_t kSunken = SS_SUNKEN;
constexpr uint32_t kFieldStyle = ES_CENTER | ES_AUTOHSCROLL;
constexpr uint32_t kFieldEx = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;
// CBS_DROPDOWNLIST lets the user pick an entry but not type one, so a list is read by position and
// needs no parsing.
constexpr uint32_t kListStyle = CBS_DROPDOWNLIST | WS_VSCROLL;

// One row of the table that BuildOptionsDialog walks; place and size go to CreateControl as they
// stand. For a combo box the height includes the dropped list, hence 90 where neighbouring rows
// have 11 or 13.
struct OptionsControl {
  ControlClass cls;
  int id;
  const char* text;
  int x, y, w, h;
  uint32_t style, exStyle;
  uint32_t textColour, backColour;
  bool threeFisheyesOnly = false;  // rectangle 3's row and the drum box, absent with two
};

// In the order of creation: later controls draw over earlier ones.
constexpr OptionsControl kControls[] = {
    {ControlClass::Static, 2255, "", 3, 3, 394, 265, 0, WS_EX_DLGMODALFRAME, kBlack,
     RGB(70, 130, 180)},
    {ControlClass::Button, 3100, "Moving parameters", 6, 6, 382, 70, BS_GROUPBOX, 0, kGroupColour,
     kGroupBack},
    {ControlClass::Button, 3101, "Additional parameters", 6, 78, 382, 68, BS_GROUPBOX, 0,
     kGroupColour, kGroupBack},
    {ControlClass::Button, 3102, "Viewer parameters", 6, 148, 382, 29, BS_GROUPBOX, 0, kGroupColour,
     kGroupBack},
    {ControlClass::Button, 3103, "Auto modes", 6, 185, 382, 55, BS_GROUPBOX, 0, kGroupColour,
     kGroupBack},
    {ControlClass::Static, 3000, " X pos VEXA 3", 9, 18, 58, 11, kSunken, 0, kNameColour, kNameBack,
     true},
    {ControlClass::Static, 3001, " X pos VEXA 2", 9, 29, 58, 11, kSunken, 0, kNameColour,
     kNameBack},
    {ControlClass::Static, 3002, " Rotate angle", 9, 40, 58, 11, kSunken, 0, kNameColour,
     kNameBack},
    {ControlClass::Static, 3003, " Distance horz", 9, 51, 58, 11, kSunken, 0, kNameColour,
     kNameBack},
    {ControlClass::Static, 3004, " Distance vert", 9, 62, 58, 11, kSunken, 0, kNameColour,
     kNameBack},
    {ControlClass::Static, 3005, " Seam", 9, 90, 58, 13, kSunken, 0, kNameColour, kNameBack},
    {ControlClass::Static, 3006, " Lens", 9, 103, 58, 13, kSunken, 0, kNameColour, kNameBack},
    {ControlClass::Static, 3008, " Compile", 9, 116, 58, 13, kSunken, 0, kNameColour, kNameBack},
    {ControlClass::Static, 3009, " Fisheye mode", 9, 129, 58, 13, kSunken, 0, kNameColour,
     kNameBack},
    {ControlClass::Static, 3011, " Viewer size ", 9, 160, 58, 13, kSunken, 0, kNameColour,
     kNameBack},
    {ControlClass::Static, 3500, " X positions for left side Vexa 3 [-100 to 100]", 98, 18, 212, 11,
     kSunken, 0, kNoteColour, kNoteBack, true},
    {ControlClass::Static, 3501, " X positions for left side Vexa 2 [-100 to 100]", 98, 29, 212, 11,
     kSunken, 0, kNoteColour, kNoteBack},
    {ControlClass::Button, kOptionsCurrentPosition, "Current position", 315, 18, 67, 20,
     BS_OWNERDRAW, WS_EX_STATICEDGE, kDefault, kDefault},
    {ControlClass::Static, 3502, " value of angle for rotate all Vexas, in auto mode [-2 to 2]", 98,
     40, 286, 11, kSunken, 0, kNoteColour, kNoteBack},
    {ControlClass::Static, 3503,
     " horizontal value for \"barrel\" transfer in auto mode [1.00 to 1.20]", 98, 51, 286, 11,
     kSunken, 0, kNoteColour, kNoteBack},
    {ControlClass::Static, 3504,
     " vertical value for \"barrel\" transfer in auto mode [1.00 to 1.20]", 98, 62, 286, 11,
     kSunken, 0, kNoteColour, kNoteBack},
    {ControlClass::Static, 3505, " size of seam 0.30, 0.40 ,0.45, for true imposing of colors", 97,
     90, 287, 13, kSunken, 0, kNoteColour, kNoteBack},
    {ControlClass::Static, 3506, " value of the lens distance size, for any cameras", 97, 103, 287,
     13, kSunken, 0, kNoteColour, kNoteBack},
    {ControlClass::Static, 3508, " Compile mode, use manual mode only if you have good skill", 145,
     116, 239, 13, kSunken, 0, kNoteColour, kNoteBack},
    {ControlClass::Static, 3509, " \"fisheye\" mode", 145, 129, 239, 13, kSunken, 0, kNoteColour,
     kNoteBack},
    {ControlClass::Static, 3511, " size of the viewer's window , for fast you can use small size",
     145, 160, 239, 13, kSunken, 0, kNoteColour, kNoteBack},
    {ControlClass::Static, 3512, " automaticaly mode, for correct \"fisheyes\"", 110, 197, 274, 13,
     kSunken, 0, kNoteColour, kNoteBack},
    {ControlClass::Button, kOptionsRunAutoModeBox, " run auto mode", 9, 197, 100, 13,
     BS_AUTOCHECKBOX, WS_EX_STATICEDGE, kGreen, kBlack},
    {ControlClass::Static, 3513, " automaticaly rotate mode", 110, 210, 274, 13, kSunken, 0,
     kNoteColour, kNoteBack},
    {ControlClass::Button, kOptionsRunAutoRotateBox, " run auto rotate", 9, 210, 100, 13,
     BS_AUTOCHECKBOX, WS_EX_STATICEDGE, kGreen, kBlack},
    {ControlClass::Static, 3524, " automaticaly position mode", 110, 223, 274, 13, kSunken, 0,
     kNoteColour, kNoteBack},
    {ControlClass::Button, kOptionsRunAutoPositionBox, " run auto pos", 9, 223, 100, 13,
     BS_AUTOCHECKBOX, WS_EX_STATICEDGE, kGreen, kBlack},
    {ControlClass::Static, 3014, " JPG save quality", 9, 250, 70, 13, kSunken, 0, kGreen, kBlack},
    {ControlClass::ComboBox, kOptionsJpegQualityList, "", 80, 250, 32, 90, kListStyle,
     WS_EX_CLIENTEDGE, kDefault, kDefault},
    {ControlClass::Button, kOptionsSoundOffBox, "&Sound support OFF", 288, 250, 100, 13,
     BS_AUTOCHECKBOX, WS_EX_STATICEDGE, kGreen, kBlack},
    {ControlClass::Button, kOptionsNormalizeBox, " Normalize", 116, 250, 50, 13, BS_AUTOCHECKBOX,
     WS_EX_STATICEDGE, kGreen, kBlack},
    {ControlClass::Button, kOptionsDrumImagesBox, " Drum Fisheye images ", 170, 250, 85, 13,
     BS_AUTOCHECKBOX, WS_EX_STATICEDGE, RGB(255, 220, 20), kBlack, true},
    {ControlClass::Edit, kOptionsRect3XField, "", 67, 18, 30, 11, kFieldStyle, kFieldEx,
     kFieldColour, kFieldBack, true},
    {ControlClass::Edit, kOptionsRect2XField, "", 67, 29, 30, 11, kFieldStyle, kFieldEx,
     kFieldColour, kFieldBack},
    {ControlClass::Edit, kOptionsAngleField, "", 67, 40, 30, 11, kFieldStyle, kFieldEx,
     kFieldColour, kFieldBack},
    {ControlClass::Edit, kOptionsDistanceHorzField, "", 67, 51, 30, 11, kFieldStyle, kFieldEx,
     kFieldColour, kFieldBack},
    {ControlClass::Edit, kOptionsDistanceVertField, "", 67, 62, 30, 11, kFieldStyle, kFieldEx,
     kFieldColour, kFieldBack},
    {ControlClass::ComboBox, kOptionsSeamList, "", 67, 90, 30, 90, kListStyle, WS_EX_CLIENTEDGE,
     kFieldColour, kFieldBack},
    {ControlClass::Edit, kOptionsLensField, "", 67, 104, 30, 11, kFieldStyle, kFieldEx,
     kFieldColour, kFieldBack},
    {ControlClass::ComboBox, kOptionsCompileList, "", 67, 116, 78, 90, kListStyle, WS_EX_CLIENTEDGE,
     kFieldColour, kFieldBack},
    {ControlClass::ComboBox, kOptionsFisheyeModeList, "", 67, 129, 78, 90, kListStyle,
     WS_EX_CLIENTEDGE, kFieldColour, kFieldBack},
    {ControlClass::ComboBox, kOptionsViewerSizeList, "", 67, 160, 78, 90, kListStyle,
     WS_EX_CLIENTEDGE, kFieldColour, kFieldBack},
    {ControlClass::Static, 3802, " Set load DIR ", 4, 270, 170, 10, kSunken, 0, kFolderColour,
     kFolderBack},
    {ControlClass::Button, kOptionsBrowseLoad, "Browse...", 4, 282, 45, 13, BS_OWNERDRAW,
     WS_EX_STATICEDGE, kDefault, kDefault},
    {ControlClass::Static, 3803, " Set save DIR ", 4, 297, 170, 10, kSunken, 0, kFolderColour,
     kFolderBack},
    {ControlClass::Button, kOptionsBrowseSave, "Browse...", 4, 309, 45, 13, BS_OWNERDRAW,
     WS_EX_STATICEDGE, kDefault, kDefault},
    {ControlClass::Edit, kOptionsLoadDirField, "", 50, 282, 340, 13, ES_AUTOHSCROLL, 0, kDefault,
     kDefault},
    {ControlClass::Edit, kOptionsSaveDirField, "", 50, 309, 340, 13, ES_AUTOHSCROLL, 0, kDefault,
     kDefault},
    {ControlClass::Button, kOptionsOk, "Ok", 190, 328, 48, 15, BS_OWNERDRAW, WS_EX_STATICEDGE,
     kDefault, kDefault},
    {ControlClass::Button, kOptionsCancel, "Cancel", 240, 328, 48, 15, BS_OWNERDRAW,
     WS_EX_STATICEDGE, kDefault, kDefault},
    {ControlClass::Button, kOptionsSave, "Save", 290, 328, 48, 15, BS_OWNERDRAW, WS_EX_STATICEDGE,
     kDefault, kDefault},
    {ControlClass::Button, kOptionsDefault, "Default", 340, 328, 48, 15, BS_OWNERDRAW,
     WS_EX_STATICEDGE, kDefault, kDefault},
};

// A control and the settings field it shows.
struct SettingsField {
  int id;
  // A member pointer lets one loop serve a whole table: `Settings.*f.field` is the int32_t behind
  // the control, for reading and for writing. Fields of another type, such as the float lens
  // distance, cannot be listed this way.
  int32_t SettingsRecord::*field;
};

// Check boxes.
constexpr SettingsField kCheckFields[] = {
    {kOptionsRunAutoModeBox, &SettingsRecord::RunAutoMode},
    {kOptionsRunAutoRotateBox, &SettingsRecord::RunAutoRotate},
    {kOptionsSoundOffBox, &SettingsRecord::SoundOff},
    {kOptionsRunAutoPositionBox, &SettingsRecord::RunAutoPosition},
    {kOptionsNormalizeBox, &SettingsRecord::Normalize},
    {kOptionsDrumImagesBox, &SettingsRecord::DrumImages},
};

// Lists whose entry index (1-based) is the stored value.
constexpr SettingsField kListFields[] = {
    {kOptionsCompileList, &SettingsRecord::CompileMode},
    {kOptionsFisheyeModeList, &SettingsRecord::FisheyeMode},
    {kOptionsViewerSizeList, &SettingsRecord::ViewerSizeIndex},
    {kOptionsJpegQualityList, &SettingsRecord::JpegQualityIndex},
};

// The result may be kNoWindow for a control that BuildOptionsDialog skipped, so callers that touch
// such a control compare before using it.
Window Item(Window dialog, int id) {
  return GetDlgItem(dialog, id);
}

// The 0-based list position of a stored entry index (1 the first entry); a stored value
// below 1, which no entry has, selects nothing.
int EntryPosition(int32_t index) {
  // For example 1 gives 0 and 8 gives 7, while 0 and negative values give -1. ReadOptionsDialog
  // adds the 1 back.
  return index >= 1 ? index - 1 : -1;
}

std::string FieldText(Window dialog, int id) {
  return GetWindowText(Item(dialog, id));
}

// The settings keep positions and not texts, so the order of entries is part of the stored format:
// inserting or moving one here changes what an already saved value means. New entries belong at
// the end of a list.
void FillLists(Window dialog) {
  for (const std::string& seam : SeamListItems())
    AddString(Item(dialog, kOptionsSeamList), seam);
  for (const char* mode : {"Automatically", "Manually"})
    AddString(Item(dialog, kOptionsCompileList), mode);
  // "Portrait" is stored as 1, the value the positioning dialog compares FisheyeMode with to
  // choose its layout.
  for (const char* mode : {"Portrait", "Landscape"})
    AddString(Item(dialog, kOptionsFisheyeModeList), mode);
  for (const char* size : {"300x224", "320x240", "360x270", "400x300", "480x360", "640x480"})
    AddString(Item(dialog, kOptionsViewerSizeList), size);
  // The entries run from 65 to 100 in steps of 5: i = 1 gives 60 + 5 = 65 and i = 8 gives 60 + 40
  // = 100. A stored index of 4 therefore shows "80".
  for (int i = 1; i <= 8; ++i)
    AddString(Item(dialog, kOptionsJpegQualityList), std::to_string(60 + 5 * i));
}

// Creates the window and its controls but puts no settings into them; FillOptionsDialog has to
// follow before the dialog is run.
Window BuildOptionsDialog() {
  const Window dialog = CreateDialog({"Options", 90, 1, 400, 350, WS_CAPTION | WS_SYSMENU},
                                     Shell.MainWindows[kMainWindow]);
  SetIcon(dialog, LoadIconResource("VIDEO"));
  SetColours(dialog, RGB(255, 0, 0), RGB(180, 180, 160));
  for (const OptionsControl& c : kControls) {
    // The remaining rows keep their fixed coordinates, so a skipped control leaves a gap and does
    // not shift the others.
    if (c.threeFisheyesOnly && RectangleCount() < 3) continue;
    const Window control =
        CreateControl(dialog, {c.cls, c.id, c.text, c.x, c.y, c.w, c.h, c.style, c.exStyle});
    if (c.textColour != kDefault || c.backColour != kDefault)
      SetColours(control, c.textColour, c.backColour);
  }
  // The lists exist only after the loop, and they need their entries before FillOptionsDialog can
  // select one.
  FillLists(dialog);
  return dialog;
}

// The seam size of the entry shown (".40" gives 0.4); 0 without one.
float SeamSizeShown(Window dialog) {
  // Goes by the entry selected in the list and not by `Settings.SeamSizeIndex`, so the size agrees
  // with what the user sees even if the stored index matches no entry.
  return SeamSizeOfIndex(GetCurSel(Item(dialog, kOptionsSeamList)));
}

// The offset fields; the two-fisheye dialog shows only rectangle 2's.
void ShowOffsets(Window dialog) {
  const Window rect3 = Item(dialog, kOptionsRect3XField);
  if (rect3 != kNoWindow) SetWindowText(rect3, std::to_string(Settings.Rect3XOffset));
  SetWindowText(Item(dialog, kOptionsRect2XField), std::to_string(Settings.Rect2XOffset));
}

// The characters of a UTF-8 text: its bytes but those that continue a character.
size_t Utf8Characters(const std::string& text) {
  size_t count = 0;
  // A continuation byte has the bits 10xxxxxx, so masking it with 0xC0 leaves 0x80 and adds 0;
  // other bytes add 1. For "é", the bytes C3 A9, C3 masks to C0 and counts while A9 masks to 80
  // and does not, which gives 1.
  for (const char c : text)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// A folder field into its settings text. A text too long for the field is refused, so
// that a cut path never points elsewhere: the user is told and the stored folder stays.
// The field holds bytes, and a character of a UTF-8 path may take several.
void ReadFolderField(Window dialog, int id, char (&field)[kSettingsTextSize]) {
  const std::string text = FieldText(dialog, id);
  // A text of exactly 259 bytes still passes and one of 260 is refused, because the stored text
  // also needs room for its ending zero byte.
  if (text.size() > static_cast<size_t>(kMaxFolderText)) {
    // `field` has not been written at this point, so the message can quote the folder that stays
    // in force.
    MessageBox(dialog,
               "The folder\n" + text + "\ntakes " + std::to_string(text.size()) + " bytes (" +
                   std::to_string(Utf8Characters(text)) + " characters in UTF-8), more than the " +
                   std::to_string(kMaxFolderText) +
                   " bytes a folder setting holds, and cannot be stored.\nThe setting keeps the "
                   "folder\n" +
                   SettingsText(field),
               "Options", MB_OK | MB_ICONWARNING);
    // Only this one folder is given up. ReadOptionsDialog carries on with the rest, and "Ok" still
    // closes the dialog once the message has been answered.
    return;
  }
  SetSettingsText(field, text);
}

// A folder picker for a folder field, starting in the current folder. A cancelled picker
// leaves the field as it was.
void BrowseIntoField(Window dialog, int id) {
  const std::optional<std::string> folder =
      BrowseForFolder(dialog, kFolderPickerTitle, platform::CurrentFolder());
  if (!folder) return;
  // The folder goes into the edit field and not into `Settings`, so "Cancel" still discards it,
  // and its length is checked later by ReadFolderField, with the trailing slash counted in.
  SetWindowText(Item(dialog, id), platform::WithOneTrailingSlash(*folder));
}

}  // namespace

// Runs on opening and again after "Default", so it writes each control that shows a setting and
// does not depend on what the control held before.
void FillOptionsDialog(Window dialog) {
  ShowOffsets(dialog);
  SetWindowText(Item(dialog, kOptionsAngleField), FormatOptionsFloat(Settings.AutoRotateAngle));
  SetWindowText(Item(dialog, kOptionsDistanceHorzField), FormatOptionsFloat(Settings.DistanceHorz));
  SetWindowText(Item(dialog, kOptionsDistanceVertField), FormatOptionsFloat(Settings.DistanceVert));
  // The text has three decimals, so reading it back can change the setting: a lens of 1.23456 is
  // shown as "1.235", and "Ok" then stores 1.235.
  SetWindowText(Item(dialog, kOptionsLensField), FormatOptionsFloat(Settings.LensDistance));
  // The seam index counts from 0 and is used as it is, unlike the lists in kListFields, whose
  // stored values count from 1.
  SetCurSel(Item(dialog, kOptionsSeamList), Settings.SeamSizeIndex);
  // Has to come after the selection above, because it reads that selection back from the list.
  Engine.SeamSize = SeamSizeShown(dialog);
  for (const SettingsField& l : kListFields)
    SetCurSel(Item(dialog, l.id), EntryPosition(Settings.*l.field));
  for (const SettingsField& c : kCheckFields) {
    const Window box = Item(dialog, c.id);
    // A stored value other than 0 shows as checked, but reading the box back stores only 1 or 0,
    // so a stored 5 turns into 1.
    if (box != kNoWindow) SetCheck(box, Settings.*c.field != 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  SetWindowText(Item(dialog, kOptionsLoadDirField), SettingsText(Settings.LoadDir));
  SetWindowText(Item(dialog, kOptionsSaveDirField), SettingsText(Settings.SaveDir));
}

// Copies the controls back whether or not the user changed them, and one bad entry does not stop
// the rest: a text without a number counts as 0, moved into the field's range where it has one.
// The menu is not touched here, so callers run SyncMenuChecks afterwards.
void ReadOptionsDialog(Window dialog) {
  // Without its field (two fisheyes) rectangle 3's offset reads as empty text: 0.
  Settings.Rect3XOffset = ReadOffsetField(FieldText(dialog, kOptionsRect3XField));
  Settings.Rect2XOffset = ReadOffsetField(FieldText(dialog, kOptionsRect2XField));
  Settings.AutoRotateAngle = ReadAngleField(FieldText(dialog, kOptionsAngleField));
  Settings.DistanceHorz = ReadDistanceField(FieldText(dialog, kOptionsDistanceHorzField));
  Settings.DistanceVert = ReadDistanceField(FieldText(dialog, kOptionsDistanceVertField));
  Settings.LensDistance = ReadLensField(FieldText(dialog, kOptionsLensField));

  Settings.SeamSizeIndex = GetCurSel(Item(dialog, kOptionsSeamList));
  Engine.SeamSize = SeamSizeShown(dialog);
  // The panels use slots 1 to 3, and a slot without a window holds kNoWindow. Their seam lists
  // receive the same position as this one, so they must have the same entries in the same order.
  for (int i = 1; i <= 3; ++i) {
    const Window panel = Shell.ToolsPanels[i];
    if (panel != kNoWindow) SetCurSel(GetDlgItem(panel, kToolsSeamList), Settings.SeamSizeIndex);
  }

  // The reverse of EntryPosition: position 0 is stored as 1. A list with no selection reports -1
  // and is stored as 0, which selects nothing again at the next fill.
  for (const SettingsField& l : kListFields)
    Settings.*l.field = GetCurSel(Item(dialog, l.id)) + 1;
  // A box the build leaves out (the drum box, with two fisheyes) keeps its field.
  for (const SettingsField& c : kCheckFields) {
    const Window box = Item(dialog, c.id);
    if (box != kNoWindow) Settings.*c.field = GetCheck(box) == BST_CHECKED ? 1 : 0;
  }
  ReadFolderField(dialog, kOptionsLoadDirField, Settings.LoadDir);
  ReadFolderField(dialog, kOptionsSaveDirField, Settings.SaveDir);
}

// Receives the messages while RunModal runs. Apart from owner drawing each path returns 0, and
// within this procedure only "Ok" and "Cancel" call EndDialog.
intptr_t OptionsDialogProc(Window dialog, const Message& m) {
  switch (m.msg) {
    // Sent for the BS_OWNERDRAW buttons, which have no look of their own; 1 reports the drawing as
    // done.
    case WM_DRAWITEM:
      DrawGradientButton(m);
      return 1;
    case WM_SYSCOMMAND:
      // The close box arrives here and not as a button click, so it needs its own call for the
      // sound.
      if (m.code == SC_CLOSE) PlayResourceSound("mouse", "sound11");
      return 0;  // the close box ends the dialog as "Cancel" does
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  // Edit fields and lists send WM_COMMAND too, for instance while the user types. Their codes
  // differ from BN_CLICKED, so they stop here and make no sound.
  if (m.code != BN_CLICKED) return 0;
  // Placed before the switch so that the check boxes, which have no case of their own, are heard
  // as well.
  PlayResourceSound("mouse", "sound11");
  switch (m.id) {
    case kOptionsOk:
      // The menu checks and the fisheye folder follow from `Settings`, so the controls must be
      // read first. This case does not call WriteSettingsFile; that is left to "Save".
      ReadOptionsDialog(dialog);
      SyncMenuChecks();
      TakeFisheyeFolderFromSettings();
      EndDialog(dialog, IDOK);
      break;
    case kOptionsCancel:
      EndDialog(dialog, IDCANCEL);
      break;
    case kOptionsDefault:
      // Replaces the whole record, including values this dialog does not show, such as the saved
      // circle position. "Cancel" afterwards does not bring the earlier values back.
      Settings = DefaultSettings;
      FillOptionsDialog(dialog);
      SyncMenuChecks();
      break;
    case kOptionsSave:
      ReadOptionsDialog(dialog);
      SyncMenuChecks();
      // Written after the read, so the file gets the values just taken from the controls. The
      // argument tells the writer who is asking; the positioning dialog passes its own. There is
      // no EndDialog here, so the dialog stays open.
      WriteSettingsFile(SettingsWriter::OptionsSave);
      TakeFisheyeFolderFromSettings();
      break;
    case kOptionsCurrentPosition:
      StoreRectOffsets();
      // Refreshes the offset fields alone. A full FillOptionsDialog would overwrite text typed
      // into the other fields that has not been read yet.
      ShowOffsets(dialog);
      break;
    case kOptionsBrowseLoad:
      BrowseIntoField(dialog, kOptionsLoadDirField);
      break;
    case kOptionsBrowseSave:
      BrowseIntoField(dialog, kOptionsSaveDirField);
      break;
    default:
      break;
  }
  return 0;
}

// The outcome of RunModal is not used, because whatever the user confirmed is already in
// `Settings` by then.
void ShowOptionsDialog() {
  PlayResourceSound("config", "sound12");
  const Window dialog = BuildOptionsDialog();
  FillOptionsDialog(dialog);
  RunModal(dialog, OptionsDialogProc);
}

}  // namespace qvx
