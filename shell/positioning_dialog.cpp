/*
 * Lets the user lay a square and a circle over a fisheye picture, by dragging or with buttons,
 * until the result is accepted or the window closed. ShowCirclePositioningDialog builds the window
 * and pumps messages itself until `Positioning.EndValue` is non-zero, which the dialog procedure
 * brings about. The position and lens being tried live in `Engine`; "Save" copies them to
 * `Settings` and to the file. Clicks and drags change that state and then repaint the pane, and
 * painting also renews the position read-outs.
 */
#include "shell/positioning_dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "base/rounding.h"
#include "engine/circle_positioning.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/canvas.h"
#include "shell/settings_file.h"
#include "shell/shell_state.h"
#include "shell/ui_services.h"

namespace qvx {

// Serves one dialog at a time. The window handles are set while it is built, and EndValue stays 0
// until there is an answer.
PositioningDialogData Positioning;

void ResetPositioningDialogState() {
  Positioning = PositioningDialogData{};
}

namespace {

using namespace ui;

constexpr uint32_t kYellow = RGB(255, 255, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0),
                   kWhite = RGB(255, 255, 255), kGrey = RGB(128, 128, 128);
constexpr uint32_t kAutoLockOnBackground = RGB(255, 0, 0);
constexpr uint32_t kAutoLockOffBackground = RGB(120, 50, 20);
// The distance from the square's corner to its centre, needed to draw the cross, to centre the
// square on the pointer and to work out the read-outs.
constexpr int kHalfSquare = kPaneSquareSide / 2;

// Building uses one answer for the whole layout, but painting asks again each time, so FisheyeMode
// must not change while the window is open.
bool Portrait() {
  return Settings.FisheyeMode == 1;
}

// One control of the table: its place in landscape and in portrait dialogs.
struct PositioningControl {
  ControlClass cls;
  int id;
  const char* text;  // the caption, or the bitmap of a BS_BITMAP button
  // Width and height serve both layouts. The frame is the exception: BuildPositioningDialog puts
  // in its portrait height.
  int landscapeX, landscapeY, portraitX, portraitY, width, height;
  uint32_t style, exStyle;
  const char* tooltip;  // nullptr: none
};

constexpr uint32_t kFlatEdged = BS_BITMAP | BS_FLAT;
constexpr uint32_t kCentredSunken = SS_CENTER | SS_SUNKEN;
// An automatic radio button checks itself and clears the others of its group, so HandleClick only
// has to record the chosen step.
constexpr uint32_t kOption = BS_AUTORADIOBUTTON | BS_NOTIFY;

// In landscape creation order. The frame 2999 is 395 high in portrait dialogs.
constexpr PositioningControl kControls[] = {
    {ControlClass::Static, kPosFrameLabel, "", 442, 5, 342, 5, 61, 295, 0, WS_EX_DLGMODALFRAME,
     nullptr},
    {ControlClass::Static, kPosClockLabel, "", 444, 7, 344, 7, 57, 11, kCentredSunken, 0, nullptr},
    {ControlClass::Button, kPosLeftButton, "LEFT", 445, 190, 345, 272, 18, 17, kFlatEdged,
     WS_EX_STATICEDGE, " Moving left "},
    {ControlClass::Button, kPosRightButton, "RIGHT", 481, 190, 381, 272, 18, 17, kFlatEdged,
     WS_EX_STATICEDGE, " Moving right "},
    {ControlClass::Button, kPosUpButton, "UP", 463, 172, 363, 255, 18, 17, kFlatEdged,
     WS_EX_STATICEDGE, " Moving up "},
    {ControlClass::Button, kPosDownButton, "DOWN", 463, 208, 363, 289, 18, 17, kFlatEdged,
     WS_EX_STATICEDGE, " Moving down "},
    {ControlClass::Button, kPosStopButton, "STOP", 463, 190, 363, 272, 18, 17, BS_BITMAP, 0,
     " Run process of stitching "},
    {ControlClass::Button, kPosAutoLockButton, "BRIT", 481, 208, 381, 289, 18, 17, kFlatEdged,
     WS_EX_STATICEDGE, " Reset auto-position value ON\\OFF "},
    {ControlClass::Static, kPosXLabel, "", 445, 228, 345, 307, 54, 11, kCentredSunken, 0,
     " Horizontal position of fisheye circle "},
    {ControlClass::Static, kPosYLabel, "", 445, 240, 345, 319, 54, 11, kCentredSunken, 0,
     " Vertical position of fisheye circle "},
    {ControlClass::Button, kPosSaveButton, "save", 445, 252, 345, 334, 55, 12, BS_OWNERDRAW,
     WS_EX_STATICEDGE, " Save current position of fisheye circle "},
    {ControlClass::Button, kPosStitchButton, "Stitching", 445, 265, 345, 347, 55, 12, BS_OWNERDRAW,
     WS_EX_STATICEDGE, nullptr},
    {ControlClass::Static, kPosAutoLockLabel, "", 445, 112, 345, 200, 54, 11, kCentredSunken, 0,
     nullptr},
    {ControlClass::Button, kPosStep1Option, "zoom+ 1x1", 445, 128, 345, 213, 54, 9, kOption,
     WS_EX_STATICEDGE, nullptr},
    {ControlClass::Button, kPosStep2Option, "zoom+ 1x2", 445, 138, 345, 223, 54, 9, kOption,
     WS_EX_STATICEDGE, nullptr},
    {ControlClass::Button, kPosStep3Option, "zoom+ 1x3", 445, 148, 345, 233, 54, 9, kOption,
     WS_EX_STATICEDGE, nullptr},
    {ControlClass::Static, kPosLensLabel, "", 445, 160, 345, 243, 54, 11, kCentredSunken, 0,
     nullptr},
    {ControlClass::Button, kPosLensDownButton, "DLEFT", 445, 172, 345, 255, 18, 17, kFlatEdged,
     WS_EX_STATICEDGE, " Decrease focus distance "},
    {ControlClass::Button, kPosLensUpButton, "DRIGHT", 481, 172, 381, 255, 18, 17, kFlatEdged,
     WS_EX_STATICEDGE, " Increase focus distance "},
    {ControlClass::Button, kPosCentreButton, "CENTER", 445, 208, 345, 289, 18, 17, kFlatEdged,
     WS_EX_STATICEDGE, " Default central position "},
};

// Portrait dialogs create the lens and centre buttons right after the lock button and the
// two position read-outs last.
constexpr int kPortraitOrder[] = {
    kPosFrameLabel,   kPosClockLabel,  kPosLeftButton,     kPosRightButton,    kPosUpButton,
    kPosDownButton,   kPosStopButton,  kPosAutoLockButton, kPosLensDownButton, kPosLensUpButton,
    kPosCentreButton, kPosSaveButton,  kPosStitchButton,   kPosAutoLockLabel,  kPosStep1Option,
    kPosStep2Option,  kPosStep3Option, kPosLensLabel,      kPosXLabel,         kPosYLabel};

// An id that is not in the table yields the first row, the frame, so a wrong entry in
// kPortraitOrder would create a second frame and not fail.
const PositioningControl& ControlOf(int id) {
  for (const PositioningControl& c : kControls) {
    if (c.id == id) return c;
  }
  return kControls[0];
}

Window Item(int id) {
  return GetDlgItem(Positioning.PositioningDialog, id);
}

void ShowLens() {
  SetWindowText(Item(kPosLensLabel), LensText(Engine.PositioningLens));
}

void ShowAutoLock() {
  const bool on = Settings.RunAutoPosition != 0;
  const Window label = Item(kPosAutoLockLabel);
  SetWindowText(label, on ? "Auto Lock=On" : "Auto Lock=Off");
  SetColours(label, kYellow, on ? kAutoLockOnBackground : kAutoLockOffBackground);
}

void SwitchAutoLockOff() {
  // Without this return, each drag step would reset PositioningLens to the stored distance, even
  // where the two differ because the lens has been changed and not saved.
  if (Settings.RunAutoPosition == 0) return;
  Settings.RunAutoPosition = 0;
  Engine.PositioningLens = Settings.LensDistance;
  ShowAutoLock();
  ShowLens();
}

void ToggleAutoLock() {
  Settings.RunAutoPosition = Settings.RunAutoPosition != 0 ? 0 : 1;
  if (Settings.RunAutoPosition == 1) {
    // Switching on overwrites the stored lens as well, so switching off again does not restore it:
    // with 1.0 stored and 1.1 detected, on and then off leaves 1.1 in both places.
    Engine.PositioningLens = Settings.LensDistance = Engine.DetectedLens;
  } else {
    Engine.PositioningLens = Settings.LensDistance;
  }
  ShowAutoLock();
  ShowLens();
}

void RepaintPane() {
  // The background is not erased first, since PaintPane stretches the picture over the pane.
  // UpdateWindow then paints at once, without waiting for the message queue to empty, so the
  // square keeps up with a drag.
  InvalidateRect(Positioning.PositioningPane, nullptr, false);
  UpdateWindow(Positioning.PositioningPane);
}

// Fills in the record before writing it, because the file is made from `Settings`. The stored
// position is also the one the centre button returns to.
void SavePosition() {
  Settings.CircleSquareX = Engine.CutSquareX;
  Settings.CircleSquareY = Engine.CutSquareY;
  Settings.LensDistance = Engine.PositioningLens;
  WriteSettingsFile(SettingsWriter::PositioningSave);
}

Window BuildPositioningDialog() {
  const bool portrait = Portrait();
  const Window dialog = CreateDialog({"", 20, portrait ? 0 : 50, portrait ? 408 : 508,
                                      portrait ? 407 : 305, WS_CAPTION | WS_SYSMENU},
                                     Shell.MainWindows[kMainWindow]);
  // Stored right away, because Item finds controls through this handle and is called below, also
  // by way of ShowAutoLock.
  Positioning.PositioningDialog = dialog;
  SetWindowText(dialog, kPositioningCaption);
  SetColours(dialog, kWhite, RGB(180, 180, 160));
  // The pane is a window of its own with its own procedure, CirclePaneProc, so its mouse positions
  // count from the pane's corner and not from the dialog's.
  Positioning.PositioningPane =
      CreateChildDialog(dialog, 5, 5, portrait ? 320 : 426, portrait ? 394 : 295,
                        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER);

  auto create = [&](const PositioningControl& c) {
    const bool frame = c.id == kPosFrameLabel;
    const bool readOut = c.id == kPosXLabel || c.id == kPosYLabel;
    // In portrait dialogs the read-outs report clicks too. HandleClick has no case for them and
    // returns false.
    const uint32_t style = c.style | (portrait && readOut ? SS_NOTIFY : 0);
    const Window w =
        CreateControl(dialog, {c.cls, c.id, c.text, portrait ? c.portraitX : c.landscapeX,
                               portrait ? c.portraitY : c.landscapeY, c.width,
                               portrait && frame ? 395 : c.height, style, c.exStyle});
    if (c.style & BS_BITMAP) SetButtonImage(w, LoadBitmapResource(c.text));
  };
  // Both branches have to create the same set of controls. One missing from kPortraitOrder would
  // not exist in portrait dialogs, yet the code below would still look it up.
  if (portrait) {
    for (int id : kPortraitOrder)
      create(ControlOf(id));
  } else {
    for (const PositioningControl& c : kControls)
      create(c);
  }

  SetColours(Item(kPosFrameLabel), RGB(0, 0, 0), RGB(0, 128, 197));
  SetColours(Item(kPosClockLabel), kGreen, RGB(0, 0, 127));
  SetColours(Item(kPosXLabel), kYellow, kBlue);
  SetColours(Item(kPosYLabel), kYellow, kBlue);
  for (int id : {kPosStep1Option, kPosStep2Option, kPosStep3Option}) {
    SetColours(Item(id), kYellow, kBlue);
  }
  SetColours(Item(kPosLensLabel), kYellow, RGB(20, 50, 120));
  ShowAutoLock();
  SetWindowText(Item(kPosLensLabel), LensText(Settings.LensDistance));
  // The option's id is 2030 plus the step, so a LensStep of 2 checks id 2032. HandleClick
  // subtracts the same 2030, and the ids must stay in step with both places.
  SetCheck(Item(2030 + Engine.LensStep), BST_CHECKED);

  SetIcon(dialog, LoadIconResource("VIDEO"));
  qvx::AddTooltip(Item(kPosLeftButton), ControlOf(kPosLeftButton).tooltip);
  for (const PositioningControl& c : kControls) {
    if (c.tooltip != nullptr) qvx::AddTooltip(Item(c.id), c.tooltip);
  }
  return dialog;
}

// Local time on a 24-hour clock, two digits to each part, as in "09:05:03".
std::string ClockText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// "Save" and "Stitching >>>": pressed, the green ramp with a sunken edge and "Process";
// at rest "Stitching >>>" on the green ramp and "Save" on the blue one, in white.
void DrawPositioningButton(const Message& m) {
  if (m.id != kPosSaveButton && m.id != kPosStitchButton) return;
  Canvas& canvas = *m.canvas;
  const Rect rect = m.item->rect;
  // Without this the text would be drawn on a solid box and cover part of the gradient.
  canvas.SetBackgroundTransparent(true);
  if (m.item->itemState & ODS_SELECTED) {
    PaintButtonGradient(canvas, kGreenRamp);
    canvas.DrawEdgeSunken(rect);
    canvas.SetTextColour(kGreen);
    canvas.DrawTextCentred(rect, "Process");
    return;
  }
  const bool stitch = m.id == kPosStitchButton;
  PaintButtonGradient(canvas, stitch ? kGreenRamp : kBlueRamp);
  canvas.SetTextColour(kWhite);
  canvas.DrawTextCentred(rect, stitch ? "Stitching >>>" : "Save");
}

// A click on one of the dialog's buttons; false for controls that do nothing.
bool HandleClick(int id) {
  // Cases that break have changed the position or the lens through the engine and share the
  // refresh after the switch. The others do what refresh they need and return.
  switch (id) {
    case kPosUpButton:
    case kPosDownButton:
    case kPosLeftButton:
    case kPosRightButton:
      // Left and up are -1, right and down are 1, and the other axis gets 0: the up button calls
      // MoveCutSquare(0, -1).
      MoveCutSquare(id == kPosLeftButton    ? -1
                    : id == kPosRightButton ? 1
                                            : 0,
                    id == kPosUpButton     ? -1
                    : id == kPosDownButton ? 1
                                           : 0);
      break;
    case kPosLensDownButton:
    case kPosLensUpButton:
      StepPositioningLens(id == kPosLensUpButton ? 1 : -1);
      break;
    case kPosStep1Option:
    case kPosStep2Option:
    case kPosStep3Option:
      Engine.LensStep = id - 2030;
      return true;
    case kPosCentreButton:
      PlayResourceSound("mouse", "sound11");
      // Returns to the position held in `Settings`, not to the middle of the picture, and leaves
      // the lens as it is.
      Engine.CutSquareX = Settings.CircleSquareX;
      Engine.CutSquareY = Settings.CircleSquareY;
      RepaintPane();
      return true;
    case kPosAutoLockButton:
      ToggleAutoLock();
      RepaintPane();
      return true;
    case kPosSaveButton:
      PlayResourceSound("mouse", "sound11");
      SavePosition();
      return true;
    case kPosStopButton:
    case kPosStitchButton:
      // A non-zero result ends the loop in ShowCirclePositioningDialog; with 0 the dialog stays
      // open.
      Positioning.EndValue = AcceptCirclePositioning();
      return true;
    default:
      return false;
  }
  // The arrows and the lens steps: the engine has switched auto-lock off.
  ShowLens();
  ShowAutoLock();
  RepaintPane();
  return true;
}

// A pane coordinate of the drawing: the square, the circle and the cross are placed by
// the position and the lens, which a settings record may hold at any value. They are
// computed in 64 bits and held within +-kPaneFar, far outside any pane, so that a square
// or circle far away is drawn far away, and no arithmetic on them overflows.
constexpr int64_t kPaneFar = int64_t{1} << 20;
int PaneCoordinate(int64_t v) {
  return static_cast<int>(std::clamp(v, -kPaneFar, kPaneFar));
}

void PaintPane(Canvas& canvas) {
  const int width = Engine.PictureBitmapInfo.Width;
  const int height = Engine.PictureBitmapInfo.Height;
  const bool portrait = Portrait();
  // Without a picture the read-outs keep their former text as well, because they are written at
  // the end of this method.
  if (Engine.PositioningPixels == nullptr || width <= 0 || height <= 0) return;
  canvas.StretchHalftone({0, 0, portrait ? 480 : 640, portrait ? 640 : 480},
                         {Engine.PositioningPixels, width, height, width, true});
  const PanePoint corner = PaintCirclePane();
  const int64_t p = corner.x, q = corner.y;

  // A lens of NaN, an infinity or beyond the range of a pane coordinate gives the
  // rounding's INT32_MIN: the circle then lies far outside the pane, or is empty.
  const long double diameter = static_cast<long double>(kPaneSquareSide) * Engine.PositioningLens;
  // Half the difference between square and circle, so that both share a centre. If the side were
  // 100, a lens of 1.2 would give a diameter of 120 and an inset of -10, and the circle would run
  // from p - 10 to p + 110.
  const int64_t inset = RoundToInt(kPaneSquareSide - diameter) >> 1;
  const int64_t left = p + inset, top = q + inset;
  const int64_t right = RoundToInt(diameter + left), bottom = RoundToInt(diameter + top);
  auto at = PaneCoordinate;
  canvas.SetBackgroundColour(RGB(0, 100, 0));
  canvas.SetHollowBrush();
  canvas.SetPen(PenStyle::DashDot, 2, kGreen);
  canvas.Ellipse(at(left), at(top), at(right), at(bottom));
  canvas.SetPen(PenStyle::Solid, 2, kBlue);
  // Same centre as the green circle, with the edge 20 pixels further in on each side.
  canvas.Ellipse(at(left + 20), at(top + 20), at(right - 20), at(bottom - 20));
  canvas.FrameRect({at(p - 1), at(q - 1), at(p + kPaneSquareSide), at(q + kPaneSquareSide)}, kGrey);
  canvas.SetPen(PenStyle::Solid, 1, kGrey);
  canvas.MoveTo(at(p + kHalfSquare), at(q));
  canvas.LineTo(at(p + kHalfSquare), at(q + kPaneSquareSide));
  canvas.MoveTo(at(p), at(q + kHalfSquare));
  canvas.LineTo(at(p + kPaneSquareSide), at(q + kHalfSquare));

  // Half the side is taken off along one axis only, x in landscape and y in portrait. Widening to
  // 64 bits before subtracting keeps a position near the lowest int from overflowing.
  const int64_t x = portrait ? Engine.CutSquareX : int64_t{Engine.CutSquareX} - kHalfSquare;
  const int64_t y = portrait ? int64_t{Engine.CutSquareY} - kHalfSquare : Engine.CutSquareY;
  // Painting keeps the read-outs current, so code that moves the square needs only RepaintPane and
  // no call of its own for them.
  SetWindowText(Item(kPosXLabel), std::string("Xpos =").append(PositionText(x)));
  SetWindowText(Item(kPosYLabel), std::string("Ypos =").append(PositionText(y)));
}

void Drag(int x, int y) {
  const long double scale = Engine.PaneScale;
  // Puts the square's centre under the pointer and converts from the pane's scale. With a
  // PaneScale of 4, a pointer 10 pixels to the right of kHalfSquare gives a CutSquareX of 40.
  Engine.CutSquareX = RoundToInt((x - kHalfSquare) * scale);
  Engine.CutSquareY = RoundToInt((y - kHalfSquare) * scale);
  ShowLens();
  // Placing the square by hand ends auto-lock. This comes before the repaint because it may change
  // the lens, which sets the size of the circle.
  SwitchAutoLockOff();
  RepaintPane();
}

}  // namespace

std::string PositionText(int64_t value) {
  if (value == 0) return "0";
  // Negating as unsigned is defined for the lowest int64_t too, where `-value` would overflow.
  const uint64_t magnitude =
      value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // The sign is the reverse of the value's: 5 gives "-5" and -5 gives "+5".
  std::string text(1, value > 0 ? '-' : '+');
  text += std::to_string(magnitude);
  return text;
}

std::string LensText(float lens) {
  char text[32];
  // A lens of 1.25 gives "zoom=1.250". snprintf cuts a text that is too long to 31 characters.
  std::snprintf(text, sizeof text, "zoom=%.3f", static_cast<double>(lens));
  return text;
}

intptr_t CirclePositionDialogProc(Window dialog, const Message& m) {
  switch (m.msg) {
    case WM_INITDIALOG:
      // Runs before ShowLens, which then replaces the label text built from
      // `Settings.LensDistance` with the lens held in `Engine`.
      BeginCirclePositioning();
      ShowLens();
      return 0;
    case WM_DRAWITEM:
      DrawPositioningButton(m);
      return 1;
    case WM_SYSCOMMAND:
      if (m.code != SC_CLOSE) return 0;
      // Only records the answer. The window is destroyed by ShowCirclePositioningDialog after its
      // loop, and returning 1 marks the message as handled.
      Positioning.EndValue = kPositioningClosed;
      return 1;
    case WM_COMMAND:
      if (m.code == BN_CLICKED && HandleClick(m.id)) {
        // A click that repaints the pane sends it through CirclePaneProc, which sets the
        // four-arrow pointer; this puts the arrow back while the mouse is over the buttons.
        SetCursor(LoadStandardCursor(StandardCursor::Arrow));
      }
      return 0;
    default:
      return 0;
  }
}

intptr_t CirclePaneProc(Window pane, const Message& m) {
  SetCursor(LoadStandardCursor(StandardCursor::SizeAll));
  switch (m.msg) {
    case WM_SETCURSOR:
      return 1;  // the four-arrow pointer stays over the pane
    case WM_MOUSEMOVE:
      // Compares and does not mask, so the square stays put when Shift, Ctrl or a second mouse
      // button is held as well.
      if (m.keys == MK_LBUTTON) Drag(m.x, m.y);
      return 0;
    case WM_PAINT:
      PaintPane(*m.canvas);
      return 0;
    default:
      return 0;
  }
}

int ShowCirclePositioningDialog() {
  // An answer left from an earlier run would end the loop before its first pass.
  Positioning.EndValue = 0;
  const Window dialog = BuildPositioningDialog();
  ShowModeless(dialog, CirclePositionDialogProc);
  ShowModeless(Positioning.PositioningPane, CirclePaneProc);

  // The clock counts passes of the loop and not time, so how often it is renewed depends on
  // message traffic. The label stays empty until the first count is reached.
  const int clockPasses = Portrait() ? 1000 : 300;
  int passes = 0;
  while (Positioning.EndValue == 0 && IsWindow(dialog)) {
    PumpOrSleep();
    if (++passes == clockPasses) {
      SetWindowText(Item(kPosClockLabel), ClockText());
      passes = 0;
    }
  }
  // A dialog that went away without an answer counts as closed.
  const int result = Positioning.EndValue != 0 ? Positioning.EndValue : kPositioningClosed;
  DestroyWindow(dialog);
  // Drops the handles of the destroyed windows. This also clears EndValue, which is why the result
  // was copied beforehand.
  Positioning = PositioningDialogData{};
  return result;
}

}  // namespace qvx
