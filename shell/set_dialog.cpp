/*
 * Runs the dialog as a fixed sequence: build the controls, fill the list, preview the selection,
 * wait in a pump loop, collect the names, destroy the window, then load the slots. The dialog
 * procedure does not end the dialog; it writes Shell.SetDialogState, which WaitForSetDialog polls.
 * A list entry has to be selected before UpdateSetPreview is called, because the preview starts
 * from the selected text. That preview also sets SetNamesInvalid, so in automatic mode Open is
 * judged by the result of the latest preview.
 */
#include "shell/set_dialog.h"

#include <string>

#include "base/blanks.h"
#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "engine/set_memory.h"
#include "engine/settings_record.h"
#include "engine/slot_loader.h"
#include "engine/state.h"
#include "platform/canvas.h"
#include "platform/files.h"
#include "shell/main_window.h"
#include "shell/set_names.h"
#include "shell/set_preview.h"
#include "shell/shell_state.h"
#include "shell/ui_services.h"

namespace qvx {

SetDialogData SetDialog;

// Replaces the whole record, so the pane's handle is forgotten, not destroyed, and the next
// opening selects the first list entry again.
void ResetSetDialogState() {
  SetDialog = SetDialogData{};
}

namespace {

using namespace ui;

constexpr uint32_t kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0), kRed = RGB(255, 0, 0),
                   kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);
constexpr uint32_t kDialogBackground = RGB(180, 180, 160);
constexpr uint32_t kNameBoxBackground = RGB(225, 225, 195);
constexpr uint32_t kFieldBackground = RGB(255, 255, 195);

// A count other than 2 is treated as a set of three, which is also the size of the name arrays
// used below.
int FileCount() {
  return Variant.FisheyeCount == 2 ? 2 : 3;
}

Window Item(Window dialog, int id) {
  return GetDlgItem(dialog, id);
}

// The text of the list's selected item; empty when nothing is selected.
std::string SelectedItemText(Window dialog) {
  const Window list = Item(dialog, kSetFileList);
  const int index = GetCurSel(list);
  return index < 0 ? std::string() : GetItemText(list, index);
}

// Leaves the file list and the size label empty. LoadFisheyeSetDialog fills them afterwards, since
// ListImageFiles and UpdateSetPreview look the controls up by id and need them to exist.
Window BuildSetDialog() {
  const Window dialog =
      CreateDialog({"Load fisheye set", 97, 19, 300, 288, WS_CAPTION | WS_SYSMENU},
                   Shell.MainWindows[kMainWindow]);
  Shell.SetDialogHandle = dialog;
  SetWindowText(dialog, "Load fisheye set");
  SetColours(dialog, kDefaultColour, kDialogBackground);
  const Window pane = CreateChildDialog(dialog, 112, 39, 180, 160,
                                        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER);
  SetDialog.SetPreviewHandle = pane;
  SetColours(pane, kDefaultColour, RGB(30, 40, 80));

  // Returns the new control's handle, so that it can be coloured or disabled in the same
  // expression.
  auto control = [&](ControlClass cls, int id, const std::string& text, int x, int y, int w, int h,
                     uint32_t style, uint32_t exStyle = 0) {
    return CreateControl(dialog, {cls, id, text, x, y, w, h, style, exStyle});
  };
  SetColours(control(ControlClass::Static, kSetFolderLabel,
                     platform::WithOneTrailingSlash(Shell.FisheyeFolder), 50, 5, 245, 12, SS_LEFT,
                     WS_EX_CLIENTEDGE),
             kBlue, kFieldBackground);
  control(ControlClass::Button, kSetBrowseButton, "Browse...", 5, 6, 45, 12, BS_OWNERDRAW,
          WS_EX_STATICEDGE);
  control(ControlClass::Static, -1, "", 0, 22, 3001, 2, SS_ETCHEDFRAME);
  SetColours(control(ControlClass::Static, kSetListLabel, "List of a fisheye files", 10, 27, 80, 11,
                     SS_NOTIFY),
             RGB(50, 60, 100), kTransparent);
  SetColours(control(ControlClass::Static, kSetPreviewLabel, "Preview", 115, 27, 70, 11, SS_NOTIFY),
             RGB(50, 60, 100), kTransparent);
  SetColours(control(ControlClass::Static, kSetImageKindLabel,
                     Settings.DrumImages != 0 ? "Drum Images" : "Full Circular Images", 223, 26, 70,
                     11, SS_CENTER | SS_SUNKEN),
             kGreen, kBlack);
  SetColours(
      control(ControlClass::Static, kSetSizeLabel, "", 168, 204, 124, 13, SS_CENTER | SS_SUNKEN),
      kGreen, kBlack);
  control(ControlClass::Button, kSetOpenButton, "Open Fisheye Set", 168, 220, 124, 14, BS_OWNERDRAW,
          WS_EX_STATICEDGE);
  const Window orientation =
      control(ControlClass::ComboBox, kSetOrientationList, "", 112, 204, 55, 40, CBS_DROPDOWNLIST);
  SetColours(orientation, kBlue, kFieldBackground);
  SetColours(
      control(ControlClass::Button, kSetGroupBox, "Fisheye set ", 108, 237, 188, 46, BS_GROUPBOX),
      RGB(50, 60, 140), RGB(180, 170, 95));
  // Row k lies at y = 236 + 11 * k: three files give 247, 258 and 269, and the last row ends at
  // 279, inside the group box that reaches from 237 to 283.
  for (int k = 1; k <= FileCount(); ++k) {
    SetColours(
        control(ControlClass::Static, SetNameBoxId(k), "", 112, 236 + 11 * k, 155, 10, SS_SUNKEN),
        kBlue, kNameBoxBackground);
  }
  // The pickers start disabled because "Automatic" starts ticked; ToggleAutomatic enables them
  // once the tick is removed.
  for (int k = 1; k <= FileCount(); ++k) {
    EnableWindow(control(ControlClass::Button, SetPickerId(k), "Pic." + std::to_string(k), 268,
                         236 + 11 * k, 24, 10, BS_OWNERDRAW),
                 false);
  }
  SetColours(control(ControlClass::Button, kSetAutomaticBox, "Automatic", 112, 220, 55, 10,
                     BS_AUTOCHECKBOX | BS_LEFTTEXT | BS_VCENTER | BS_NOTIFY),
             kBlack, kDialogBackground);
  // The list sorts its entries itself, so the .jpg and .tif names, which are added one kind after
  // the other, appear merged, and index 0 is the first name in sorted order.
  SetColours(control(ControlClass::ListBox, kSetFileList, "", 5, 40, 100, 250,
                     LBS_SORT | LBS_NOTIFY | LBS_DISABLENOSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE),
             kBlack, RGB(200, 200, 150));

  // The order of these two entries carries meaning: index 0 is FisheyeMode 1, for which
  // UpdateSetPreview turns the picture, and index 1 is FisheyeMode 2.
  AddString(orientation, " Portait");
  AddString(orientation, " Landscape");
  // A stored mode below 1 (no entry) selects nothing.
  SetCurSel(orientation, Settings.FisheyeMode >= 1 ? Settings.FisheyeMode - 1 : -1);
  // The tick and AutoNaming must agree, so both are set here; a dialog reopened after manual
  // picking starts in automatic mode again.
  SetCheck(Item(dialog, kSetAutomaticBox), BST_CHECKED);
  SetDialog.AutoNaming = 1;
  return dialog;
}

// Owner-drawn buttons: pressed, the green ramp with a sunken edge and "Process"; at rest
// the blue ramp (Open, Browse) or the grey ramp (pickers) with the caption in white.
void DrawSetButton(const Message& m) {
  Canvas& canvas = *m.canvas;
  const Rect rect = m.item->rect;
  canvas.SetBackgroundTransparent(true);
  if (m.item->itemState & ODS_SELECTED) {
    PaintButtonGradient(canvas, kGreenRamp);
    canvas.DrawEdgeSunken(rect);
    canvas.SetTextColour(kGreen);
    canvas.DrawTextCentred(rect, "Process");
    return;
  }
  // The range test relies on the picker ids being consecutive, 2121 to 2123.
  const bool picker = m.id >= SetPickerId(1) && m.id <= SetPickerId(3);
  PaintButtonGradient(canvas, picker ? kGreyRamp : kBlueRamp);
  canvas.SetTextColour(kWhite);
  canvas.DrawTextCentred(rect, GetWindowText(m.item->control));
}

// UpdateWindow paints at once instead of leaving it to the message loop, so the pane already
// matches Decoded when the caller goes on.
void RepaintPane() {
  InvalidateRect(SetDialog.SetPreviewHandle, nullptr, true);
  UpdateWindow(SetDialog.SetPreviewHandle);
}

void Browse(Window dialog) {
  const std::optional<std::string> folder =
      BrowseForFolder(dialog, kFolderPickerTitle, Shell.FisheyeFolder);
  // Cancelling the picker leaves the folder, the list and the preview as they were.
  if (!folder) return;
  Shell.FisheyeFolder = platform::WithOneTrailingSlash(*folder);
  // The remembered position belongs to the previous folder's list.
  SetDialog.LastListIndex = 0;
  ListImageFiles(dialog, 0);
  // Cleared and repainted before the new preview, because UpdateSetPreview returns early when the
  // new folder lists no files and the old picture would otherwise stay in the pane.
  Decoded.DecodedPicture.Clear();
  RepaintPane();
  SetCurSel(Item(dialog, kSetFileList), 0);
  UpdateSetPreview(dialog);
}

// Removing the tick enables the pickers and empties the name boxes for manual choice. Setting it
// disables the pickers, and the preview at the end fills the boxes with derived names.
void ToggleAutomatic(Window dialog) {
  const bool ticked = GetCheck(Item(dialog, kSetAutomaticBox)) == BST_CHECKED;
  for (int k = 1; k <= FileCount(); ++k) {
    EnableWindow(Item(dialog, SetPickerId(k)), !ticked);
    if (!ticked) SetWindowText(Item(dialog, SetNameBoxId(k)), "");
  }
  // Has to be set before the preview runs, which reads it to decide whether to derive and check
  // the names.
  SetDialog.AutoNaming = ticked ? 1 : 0;
  UpdateSetPreview(dialog);
}

// Open asked for: accepted (SetDialogState -1) unless the names are no usable set.
void AskOpen(Window dialog) {
  if (SetDialog.AutoNaming == 0) {
    for (int k = 1; k <= FileCount(); ++k) {
      if (TrimBlanks(GetWindowText(Item(dialog, SetNameBoxId(k)))).empty()) {
        SetDialog.SetNamesInvalid = 1;
      }
    }
  }
  if (SetDialog.SetNamesInvalid == 1) {
    MessageBox(dialog, kSetNamesWarning, "Warning", MB_OK | MB_ICONWARNING);
    return;
  }
  Shell.SetDialogState = -1;
}

// Waits until the dialog is closed (1) or Open is accepted with a selection (-1). A
// dialog that disappears without either counts as closed.
int WaitForSetDialog(Window dialog) {
  for (;;) {
    // Set back to 0 on each round, so an Open accepted while nothing is selected is dropped and
    // the user can try again.
    Shell.SetDialogState = 0;
    // The IsWindow test ends the wait when the window is destroyed without a state being written.
    while (Shell.SetDialogState == 0 && IsWindow(dialog))
      PumpOrSleep();
    // An accepted Open whose window has gone also counts as closed, because the names still have
    // to be read from its controls.
    if (Shell.SetDialogState != -1 || !IsWindow(dialog)) return 1;
    if (!TrimBlanks(SelectedItemText(dialog)).empty()) return -1;
  }
}

// The set's files as Open takes them: derived from the selected file, or the picked
// names in the folder; each as spelled on disk when it is there.
void TakeSetFileNames(Window dialog, std::string (&files)[3]) {
  if (SetDialog.AutoNaming == 1) {
    // Derived afresh from the list rather than read from the boxes, whose automatic text has a
    // blank in front for display.
    const std::string first = SetFilePath(Shell.FisheyeFolder, SelectedItemText(dialog));
    for (int k = 1; k <= FileCount(); ++k) {
      files[k - 1] = OnDiskPath(k == 1 ? first : AutomaticSetName(first, k - 1));
    }
  } else {
    for (int k = 1; k <= FileCount(); ++k) {
      files[k - 1] = OnDiskPath(
          SetFilePath(Shell.FisheyeFolder, GetWindowText(Item(dialog, SetNameBoxId(k)))));
    }
  }
}

// Loads the files of the set into their slots, stopping at the first refusal, which
// leaves the program as EndLoadWithoutSet says (never half a set). The main window's title
// names the set once it is loaded (whether its names were derived or picked).
int LoadSet(const std::string (&files)[3]) {
  Engine.BusyFlag = 1;
  PlayResourceSound("cont", "sound8");
  for (int k = 1; k <= FileCount(); ++k) {
    // Slots count from 1 and the array from 0; a nonzero result is a refusal.
    if (LoadFisheyeSlot(files[k - 1], k) != 0) {
      EndLoadWithoutSet();
      UpdateToolsPanels();
      return 1;
    }
  }
  // Reached only when every slot was filled, so the set is never marked as present after a partial
  // load.
  Engine.SetInWorkImages = 1;
  SetWindowText(Shell.MainWindows[kMainWindow], " Vexa " + files[0]);
  Engine.PendingAction = kActionNone;
  Engine.LastAction = kActionNone;
  return -1;
}

}  // namespace

void ListImageFiles(Window dialog, int forLogo) {
  const Window list = Item(dialog, kSetFileList);
  // Emptying the list also loses its selection, so callers select an entry again before they ask
  // for a preview.
  ResetContent(list);
  const bool forSet = forLogo == 0;
  const std::string& folder = forSet ? Shell.FisheyeFolder : Shell.LogoFolder;
  if (forSet) SetWindowText(Item(dialog, kSetFolderLabel), platform::WithOneTrailingSlash(folder));
  AddStrings(list, ListedImageNames(folder, forSet));
}

void UpdateSetPreview(Window dialog) {
  const std::string item = SelectedItemText(dialog);
  if (TrimBlanks(item).empty()) return;
  const std::string first = SetFilePath(Shell.FisheyeFolder, item);
  if (!platform::FileExists(first)) return;

  // A file that cannot be decoded shows nothing rather than the picture before it; so does
  // one whose header claims a huge picture its few bytes cannot hold (not decoded at all).
  // Where memory ran out the size label says so: the file itself may be sound.
  const std::string onDisk = OnDiskPath(first);
  const bool decoded = !ClaimsMoreThanItHolds(onDisk) && DecodePictureFile(onDisk);
  // The problem is read before ResetDecodedState runs, so the label's text does not depend on what
  // that reset leaves in the report.
  const bool outOfMemory = !decoded && Decoded.Report.problem == DecodeProblem::OutOfMemory;
  if (!decoded) ResetDecodedState();
  // Turned before the repaint, so that the pane shows the picture in its portrait position.
  if (decoded && Settings.FisheyeMode == 1) RotatePreviewImage();
  RepaintPane();
  SetWindowText(Item(dialog, kSetSizeLabel),
                decoded ? "Size of Fisheye: " + std::to_string(Decoded.DecodedWidth) + "x" +
                              std::to_string(Decoded.DecodedHeight)
                : outOfMemory ? kPreviewOutOfMemoryText
                              : std::string());
  // Stored one higher than the index so that 0 can mean none: the third entry, index 2, is kept as
  // 3 and reselected as 3 - 1 at the next opening. This happens even when the picture could not be
  // decoded.
  SetDialog.LastListIndex = GetCurSel(Item(dialog, kSetFileList)) + 1;

  std::string names[3] = {first};
  for (int k = 2; k <= FileCount(); ++k)
    names[k - 1] = AutomaticSetName(first, k - 1);
  // Starts from a valid set with blue names, so red marks from the previous selection do not
  // linger. In manual mode the function ends just after this and leaves the picked names alone.
  SetDialog.SetNamesInvalid = 0;
  for (int k = 2; k <= FileCount(); ++k)
    SetTextColour(Item(dialog, SetNameBoxId(k)), kBlue);
  if (SetDialog.AutoNaming != 1) return;
  // File 1 needs no check here, as its existence was tested at the top. One missing later file
  // makes the whole set invalid and shows that name in red.
  for (int k = 2; k <= FileCount(); ++k) {
    if (!platform::FileExists(names[k - 1])) {
      SetDialog.SetNamesInvalid = 1;
      SetTextColour(Item(dialog, SetNameBoxId(k)), kRed);
    }
  }
  for (int k = 1; k <= FileCount(); ++k) {
    std::string shown = " ";
    shown += FileNamePart(names[k - 1]);
    SetWindowText(Item(dialog, SetNameBoxId(k)), shown);
  }
}

intptr_t LoadFisheyeSetDialogProc(Window dialog, const Message& m) {
  switch (m.msg) {
    case WM_SYSCOMMAND:
      // Other system commands, such as moving the window, are reported as not handled.
      if (m.code != SC_CLOSE) return 0;
      PlayResourceSound("mouse", "sound11");
      Shell.SetDialogState = 1;
      return 1;  // the wait loop ends the dialog
    case WM_DRAWITEM:
      DrawSetButton(m);
      return 1;
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  if (m.id == kSetOrientationList && m.code == CBN_SELENDOK) {
    // The reverse of the step in BuildSetDialog: index 1, landscape, is stored as mode 2.
    Settings.FisheyeMode = GetCurSel(Item(dialog, kSetOrientationList)) + 1;
    SyncMenuChecks();
  }
  if (m.code == BN_CLICKED) {
    switch (m.id) {
      case kSetOpenButton:
        AskOpen(dialog);
        break;
      case kSetBrowseButton:
        Browse(dialog);
        break;
      case kSetAutomaticBox:
        ToggleAutomatic(dialog);
        break;
      default:
        // A picker copies the list's selected name into the box with the same k. Only ids up to
        // FileCount() are compared, so a two-file build has no third picker to answer.
        for (int k = 1; k <= FileCount(); ++k) {
          if (m.id == SetPickerId(k)) {
            SetWindowText(Item(dialog, SetNameBoxId(k)), SelectedItemText(dialog));
          }
        }
        break;
    }
  }
  // The control's id is not tested. In Win32 the value 1 is the selection-change code of list
  // boxes and combo boxes alike, so the file list and the orientation list both refresh the
  // preview.
  if (m.code == 1) {
    // Decoding runs inside this call and holds up the message loop, hence the wait cursor.
    SetCursor(LoadStandardCursor(StandardCursor::Wait));
    UpdateSetPreview(dialog);
  }
  return 0;
}

int LoadFisheyeSetDialog() {
  const Window dialog = BuildSetDialog();
  ListImageFiles(dialog, 0);
  const Window list = Item(dialog, kSetFileList);
  if (SetDialog.LastListIndex > 0) {
    // Drops the picture left from the last opening, which would otherwise still be shown if the
    // preview returns early, for example because the folder is now empty.
    Decoded.DecodedPicture.Clear();
    SetCurSel(list, SetDialog.LastListIndex - 1);
  } else {
    SetCurSel(list, 0);
  }
  // Called directly because the dialog procedure is not attached until ShowModeless, so no
  // notification could trigger the first preview.
  UpdateSetPreview(dialog);
  SetIcon(dialog, LoadIconResource("VIDEO"));
  ShowModeless(dialog, LoadFisheyeSetDialogProc);
  ShowModeless(SetDialog.SetPreviewHandle, SetPreviewPaintProc);

  // On closing, the engine's file names and slots are left untouched.
  if (WaitForSetDialog(dialog) == 1) {
    DestroyWindow(dialog);
    return 1;
  }
  std::string files[3];
  // The names are copied out before DestroyWindow takes away the controls that hold them.
  TakeSetFileNames(dialog, files);
  for (int k = 1; k <= FileCount(); ++k)
    Engine.SetFileNames[k - 1] = files[k - 1];
  DestroyWindow(dialog);
  PumpMessage();
  return LoadSet(files);
}

}  // namespace qvx
