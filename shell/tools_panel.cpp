/*
 * Builds the tool panels that accompany the program's windows and turns clicks, list choices and
 * slider moves into changes of the engine, the viewer and the settings. ToolsSubclassProc wraps a
 * window's own callback, creates the panel when there is none yet and swaps panels when the user
 * turns to another window. The table kControls drives BuildToolsPanel; ToolsPanelProc then filters
 * the messages and hands them to OnCommand and OnTrackbar. The values live once, in Engine,
 * Settings, Viewer and WorkView, while up to three panels show them, so a handler that changes a
 * shared value may have to update the controls of the other panels too.
 */
#include "shell/tools_panel.h"

#include <cstdio>

#include "base/rounding.h"
#include "engine/auto_mode.h"
#include "engine/colour.h"
#include "engine/compose.h"
#include "engine/projection.h"
#include "engine/rotation.h"
#include "engine/seam_list.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "shell/main_window.h"
#include "shell/settings_file.h"
#include "shell/shell_state.h"
#include "shell/ui_services.h"
#include "shell/viewer.h"
#include "shell/viewer_window.h"
#include "shell/work_view.h"

namespace qvx {

using namespace ui;

namespace {

constexpr uint32_t kBlack = RGB(0, 0, 0);
constexpr uint32_t kGreen = RGB(0, 255, 0);
constexpr uint32_t kBlue = RGB(0, 0, 255);
constexpr uint32_t kYellow = RGB(255, 255, 0);
constexpr uint32_t kPanelBack = RGB(180, 180, 160);
constexpr uint32_t kReadoutBack = RGB(170, 170, 120);
constexpr uint32_t kToggleBack = RGB(170, 150, 120);
constexpr uint32_t kGroupBack = RGB(24, 55, 150);
constexpr uint32_t kChosenStepBack = RGB(128, 128, 128);
constexpr uint32_t kNone = kDefaultColour;

// The kinds of the panel's controls (class, style and extended style).
enum class Kind {
  EtchedFrame,
  Plate,  // label with the modal frame, behind the " Init tuning " group
  GroupBox,
  FlatImage,   // image button, flat
  PushImage,   // image button, push-like with the sunken client edge
  PlainImage,  // image button with a tab stop
  BitmapImage,
  Label,         // sunken
  CentredLabel,  // sunken, centred
  Readout,       // framed, sunken, centred
  Clickable,     // framed, sunken, centred, sends commands
  List,
  Trackbar,
};

// One row of kControls. The rows are positional initialisers, so a new field belongs at the end
// with a default value; inserted earlier, it would shift the meaning of the existing rows. Id -1
// marks decoration that has no command.
struct PanelControl {
  Kind kind;
  int id;
  const char* text;  // the caption, or the bitmap resource of an image control
  int x, y, width, height;
  // With both colours at kNone, BuildToolsPanel leaves the control's own colours alone; with one
  // of them set, SetColours is called and kNone is passed for the other.
  uint32_t textColour = kNone, backColour = kNone;
  bool thirdRect = false;  // a control of rectangle 3, absent where the build has two
  // 0 doubles as "same y in both builds", so a control cannot be moved to y 0 by this field.
  int twoFisheyeY = 0;     // y where the build has two rectangles, when it differs
};

// Every control of a panel in the order of creation: later controls draw over earlier ones.
constexpr PanelControl kControls[] = {
    {Kind::EtchedFrame, -1, "", 1, 1, 93, 143},
    {Kind::Plate, 2256, "", 0, 205, 96, 81, kBlack, RGB(40, 140, 150)},
    {Kind::GroupBox, 8700, " Init tuning ", 1, 207, 93, 75, kYellow, kGroupBack},
    {Kind::FlatImage, 415, "LEFT", 5, 19, 16, 15},
    {Kind::FlatImage, 3013, "DLEFT", 5, 34, 16, 15},
    {Kind::FlatImage, 411, "ULEFT", 37, 4, 16, 15},
    {Kind::FlatImage, 416, "RIGHT", 37, 19, 16, 15},
    {Kind::FlatImage, 3014, "DRIGHT", 37, 34, 16, 15},
    {Kind::FlatImage, 412, "URIGHT", 5, 4, 16, 15},
    {Kind::FlatImage, 413, "UP", 21, 4, 16, 15},
    {Kind::FlatImage, 414, "DOWN", 21, 34, 16, 15},
    {Kind::FlatImage, 417, "STOP", 21, 19, 16, 15},
    {Kind::FlatImage, 3016, "FISH_360", 67, 4, 24, 15},
    {Kind::FlatImage, 3015, "FISH_RECT", 67, 19, 24, 15},
    {Kind::FlatImage, 432, "FISH_CMP", 67, 34, 24, 15},
    {Kind::FlatImage, 602, "SIZE", 67, 49, 24, 15},
    {Kind::FlatImage, 424, "FISHK1", 5, 49, 16, 15},
    {Kind::FlatImage, 425, "FISHK2", 21, 49, 16, 15},
    {Kind::FlatImage, 427, "FISHK3", 37, 49, 16, 15, kNone, kNone, true},
    {Kind::BitmapImage, -1, "TOOL1", 54, 4, 13, 60},
    {Kind::Label, kToolsStatusLabel, "Ready", 5, 66, 87, 11, kGreen, kBlack},
    {Kind::CentredLabel, 8800, "Multiplier", 5, 80, 40, 11, kBlack, kPanelBack},
    {Kind::Clickable, 551, "Mul 1x1 ", 5, 91, 40, 11, kBlue, kReadoutBack},
    {Kind::Clickable, 552, "Mul 1x3 ", 5, 102, 40, 11, kBlue, kReadoutBack},
    {Kind::Clickable, 553, "Mul 1x5 ", 5, 113, 40, 11, kGreen, kChosenStepBack},
    {Kind::CentredLabel, 8801, "xPos", 46, 80, 22, 11, kBlack, kPanelBack},
    {Kind::CentredLabel, 8802, "yPos", 46, 91, 22, 11, kBlack, kPanelBack},
    {Kind::CentredLabel, 8803, "rPos", 46, 102, 22, 11, kBlack, kPanelBack},
    {Kind::CentredLabel, 8804, "zoom", 46, 113, 22, 11, kBlack, kPanelBack},
    {Kind::Readout, 4001, "0", 68, 80, 23, 11, kBlue, kReadoutBack},
    {Kind::Readout, 4002, "0", 68, 91, 23, 11, kBlue, kReadoutBack},
    {Kind::Readout, 4003, "0.00", 68, 102, 23, 11, kBlue, kReadoutBack},
    {Kind::Readout, 4006, "1.00", 68, 113, 23, 11, kBlue, kReadoutBack},
    {Kind::Clickable, 596, "single", 5, 125, 30, 13, kGreen, kToggleBack, true},
    {Kind::Readout, 605, "seam", 35, 125, 28, 13, kBlack, kPanelBack},
    {Kind::List, 604, "", 63, 125, 28, 90, kGreen, kToggleBack},
    {Kind::Clickable, 4007, "Stitch", 5, 218, 41, 11, kGreen, kToggleBack},
    {Kind::Clickable, 603, "morph OFF", 50, 218, 40, 11, kGreen, kToggleBack},
    {Kind::CentredLabel, 8805, "vert", 6, 229, 18, 11, kBlack, kPanelBack},
    {Kind::CentredLabel, 8806, "horz", 50, 229, 18, 11, kBlack, kPanelBack},
    {Kind::Readout, 4004, "", 24, 229, 22, 11, kBlue, kReadoutBack},
    {Kind::Readout, 4005, "", 68, 229, 22, 11, kBlue, kReadoutBack},
    {Kind::PushImage, 578, "TR_L", 49, 241, 20, 18},
    {Kind::PushImage, 579, "TR_R", 70, 241, 20, 18},
    {Kind::PushImage, 581, "TR_U", 5, 241, 20, 18},
    {Kind::PushImage, 580, "TR_D", 26, 241, 20, 18},
    {Kind::PushImage, 582, "TR_C", 49, 259, 41, 16},
    {Kind::PushImage, 464, "TR_A", 5, 259, 41, 16},
    {Kind::CentredLabel, 5081, "1", 2, 147, 14, 12, kBlack, kPanelBack},
    {Kind::PlainImage, 5181, "BRIT", 78, 147, 16, 12},
    {Kind::Trackbar, 599, "", 17, 147, 60, 12, kNone, kReadoutBack},
    {Kind::CentredLabel, 5082, "2", 2, 160, 14, 12, kBlack, kPanelBack},
    {Kind::PlainImage, 5182, "BRIT", 78, 160, 16, 12},
    {Kind::Trackbar, 600, "", 17, 160, 60, 12, kNone, kReadoutBack},
    {Kind::CentredLabel, 5083, "3", 2, 173, 14, 12, kBlack, kPanelBack, true},
    {Kind::PlainImage, 5183, "BRIT", 78, 173, 16, 12, kNone, kNone, true},
    {Kind::Trackbar, 601, "", 17, 173, 60, 12, kNone, kReadoutBack, true},
    // The bake row follows the brightness rows: right under the second one where there is
    // no third.
    {Kind::PushImage, 598, "TR_C", 58, 187, 37, 16, kNone, kNone, false, 174},
    {Kind::Clickable, 5089, "normalize", 17, 187, 40, 11, kGreen, kToggleBack, false, 174},
    {Kind::Clickable, 428, "Fix", 2, 187, 15, 11, kGreen, kToggleBack, false, 174},
    {Kind::GroupBox, 8701, " Color adjustment ", 1, 290, 93, 55, kYellow, kGroupBack},
    {Kind::PlainImage, 3231, "BRIT", 74, 301, 16, 12},
    {Kind::Trackbar, 490, "", 5, 301, 68, 12, kNone, RGB(230, 180, 180)},
    {Kind::PlainImage, 3232, "BRIT", 74, 314, 16, 12},
    {Kind::Trackbar, 491, "", 5, 314, 68, 12, kNone, RGB(180, 230, 180)},
    {Kind::PlainImage, 3233, "BRIT", 74, 327, 16, 12},
    {Kind::Trackbar, 492, "", 5, 327, 68, 12, kNone, RGB(180, 180, 230)},
    {Kind::GroupBox, 4009, "Clear Logic", 1, 348, 93, 45, kYellow, kGroupBack},
    {Kind::Clickable, 4008, "OFF", 24, 360, 18, 13, kGreen, kToggleBack},
    {Kind::PlainImage, 3030, "PEN_A", 5, 376, 16, 14},
    {Kind::PlainImage, 3022, "PEN_1", 22, 376, 16, 14},
    {Kind::PlainImage, 3023, "PEN_2", 39, 376, 16, 14},
    {Kind::PlainImage, 3024, "PEN_3", 56, 376, 16, 14},
    {Kind::PlainImage, 3025, "PEN_E", 73, 376, 16, 14},
    {Kind::PlainImage, 3027, "PEN_C", 5, 360, 16, 14},
    {Kind::List, 4010, "", 66, 360, 24, 50, kGreen, kToggleBack},
    {Kind::List, 4011, "", 42, 360, 24, 50, kGreen, RGB(130, 170, 130)},
};

// Ids may name controls that the build leaves out; BuildToolsPanel skips those when it registers
// the texts.
struct Tooltip {
  int id;
  const char* text;
};
// In the order of registration.
constexpr Tooltip kTooltips[] = {
    {415, " Move left for VEXA [2][3] on main Vexa window/[360] "},
    {416, " Move right for VEXA [2][3] on main Vexa window/[360] "},
    {413, " Move up for VEXA [2][3] on main Vexa window/[360] "},
    {414, " Move down for VEXA [2][3] on main Vexa window/[360] "},
    {417, " Stop moving for [360]view "},
    {412, " Zoom in for main Vexa window/[360] "},
    {411, " Zoom out for main Vexa window/[360] "},
    {3014, " Rotate left VEXA[1][2][3] "},
    {3013, " Rotate right VEXA[1][2][3] "},
    {596, " Single/Multi Vexa's mode for all corrections "},
    {603, " Morfhing mode ON/OFF "},
    {604, " \"size of seam\" for color corrections "},
    {3015, " Set focus for main Vexa window "},
    {3016, " Set focus for [360] viewer "},
    {424, " Set work area Vexa #1  [1]-3-2-[1] "},
    {425, " Set work area Vexa #2  1-3-[2]-1 "},
    {427, " Set work area Vexa #3  1-[3]-2-1 "},
    {432, " Fixed \"ROTATE\" corrections "},
    {598, " Fixed changing of \"BRITNESS\" "},
    {4007, " Run init stitching process"},
    {599, " Set \"BRITNESS\" value "},
    {600, " Set \"BRITNESS\" value "},
    {601, " Set \"BRITNESS\" value "},
    {5181, " Reset \"BRITNESS\" value "},
    {5182, " Reset \"BRITNESS\" value "},
    {5183, " Reset \"BRITNESS\" value "},
    {582, " FIX \"distance\" corrections "},
    {578, "[add] Horizontal \"distance\" corrections "},
    {579, "[sub] Horizontal \"distance\" corrections "},
    {581, "[add] Vertical \"distance\" corrections "},
    {580, "[sub] Vertical \"distance\" corrections "},
    {602, " Show full size pano in main window "},
    {428, " Fixed \"BRITNESS\" normalization "},
    {490, " RGB RED color adjust "},
    {491, " RGB GREEN color adjust "},
    {492, " RGB BLUE color adjust "},
    {3231, " Reset RED color "},
    {3232, " Reset GREEN color "},
    {3233, " Reset BLUE color "},
    {4008, " Enabling the \"Clear Logic\" mode "},
    {4010, " Select value for the \"Clear Logic\" mode "},
    {4011, "Select a fill value for the \"Clear Logic\" mode "},
    {3030, " Standart mode of the imposition"},
    {3022, " Mode of the imposition Vexa1 area"},
    {3023, " Mode of the imposition Vexa2 area"},
    {3024, " Mode of the imposition Vexa3 area"},
    {3025, " Eraser mode"},
    {3027, " Full clear imposition areas"},
};

// The controls under which the cursor becomes the hand, and the hand with the gear.
constexpr int kHandControls[] = {
    415,  416,  413,  414, 3013, 3014, 412,  411,  3015, 3016, 432,  602,  424,  425,  427,
    551,  552,  553,  596, 604,  603,  5181, 5182, 5183, 599,  600,  601,  598,  5089, 428,
    3231, 3232, 3233, 490, 491,  492,  4008, 4010, 4011, 3030, 3022, 3023, 3024, 3025, 417};
// Tested after kHandControls, so an id entered in both lists would get the plain hand.
constexpr int kGearHandControls[] = {4007, 578, 579, 581, 580, 582, 464, 3027};

// The low style bits mean different things to different control classes, so a kind's style has to
// fit the class that ClassOf gives it. A new kind needs a case here, and one in ExStyleOf and
// ClassOf unless their defaults suit it.
uint32_t StyleOf(Kind kind) {
  switch (kind) {
    case Kind::EtchedFrame:
      return SS_ETCHEDFRAME;
    case Kind::Plate:
      return 0;
    case Kind::GroupBox:
      return BS_GROUPBOX;
    case Kind::FlatImage:
      return BS_BITMAP | BS_FLAT;
    case Kind::PushImage:
      return BS_BITMAP | BS_PUSHLIKE;
    case Kind::PlainImage:
      return BS_BITMAP | WS_TABSTOP;
    case Kind::BitmapImage:
      return SS_BITMAP;
    case Kind::Label:
      return SS_SUNKEN;
    case Kind::CentredLabel:
      return SS_SUNKEN | SS_CENTER;
    case Kind::Readout:
      return WS_BORDER | SS_SUNKEN | SS_CENTER;
    // SS_NOTIFY makes a static control report clicks to its parent. Without it these labels would
    // look the same but OnCommand would not hear of them; Readout differs from Clickable in just
    // this bit.
    case Kind::Clickable:
      return WS_BORDER | SS_SUNKEN | SS_CENTER | SS_NOTIFY;
    case Kind::List:
      return CBS_DROPDOWNLIST | WS_VSCROLL;
    case Kind::Trackbar:
      return TBS_HORZ | TBS_ENABLESELRANGE | TBS_TRANSPARENTBKGND;
  }
  // Reached only by a value outside the enumerators, since the switch names them all.
  return 0;
}

uint32_t ExStyleOf(Kind kind) {
  switch (kind) {
    case Kind::Plate:
      return WS_EX_DLGMODALFRAME;
    case Kind::PushImage:
    case Kind::List:
      return WS_EX_CLIENTEDGE;
    case Kind::Trackbar:
      return WS_EX_STATICEDGE;
    default:
      return 0;
  }
}

// Kinds not named here become Static: the frames, labels, readouts, clickable labels and the plain
// bitmap. A group box counts as a button because in the Win32 model it is a button style,
// BS_GROUPBOX.
ControlClass ClassOf(Kind kind) {
  switch (kind) {
    case Kind::GroupBox:
    case Kind::FlatImage:
    case Kind::PushImage:
    case Kind::PlainImage:
      return ControlClass::Button;
    case Kind::List:
      return ControlClass::ComboBox;
    case Kind::Trackbar:
      return ControlClass::Trackbar;
    default:
      return ControlClass::Static;
  }
}

// For these kinds the row's text is a bitmap resource, so BuildToolsPanel creates the button
// without a caption and sets the image afterwards. BitmapImage is not among them: it is a static
// control, and its text is passed on at creation.
bool IsImageButton(Kind kind) {
  return kind == Kind::FlatImage || kind == Kind::PushImage || kind == Kind::PlainImage;
}

// The test is for three or more rectangles. A control left out here has no window, which is why
// later lookups compare with kNoWindow.
bool ControlExists(const PanelControl& c) {
  return !c.thirdRect || RectangleCount() >= 3;
}

// The "Fix" label, for example, sits at y 187 with three rectangles and at 174 with two, where the
// third brightness row is absent and the bake row moves up.
int RowOf(const PanelControl& c) {
  return RectangleCount() == 2 && c.twoFisheyeY != 0 ? c.twoFisheyeY : c.y;
}

// The precision is passed through the asterisk: 0.025 with 3 decimals gives "0.025", and 1.5 with
// 2 gives "1.50". snprintf cuts the text at the buffer's end rather than writing past it.
std::string FormatFixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The panel number of a panel window: 2 and 3 for the panels of the work view and the
// viewer, 1 for any other.
int PanelOf(Window panel) {
  // The panels are stored under the number of the window they belong to, so the window constants
  // index ToolsPanels as well as MainWindows.
  if (panel == Shell.ToolsPanels[kWorkViewWindow]) return 2;
  if (panel == Shell.ToolsPanels[kViewerWindow]) return 3;
  return 1;
}

// Gives kNoWindow for a panel not created yet, so that GetDlgItem is not asked about a missing
// parent.
Window ControlOn(int panel, int id) {
  const Window w = Shell.ToolsPanels[panel];
  return w == kNoWindow ? kNoWindow : GetDlgItem(w, id);
}

// Calls f with the panel's number, not its window, and skips the panels not created yet. Panels
// come into being one by one, so fewer than three is a normal state.
template <typename F>
void ForEachPanel(F&& f) {
  for (int panel = 1; panel <= 3; ++panel)
    if (Shell.ToolsPanels[panel] != kNoWindow) f(panel);
}

// Keeps a toggle's caption alike on the hidden panels too; otherwise a panel would show an old
// state when it is swapped in.
void SetTextOnAllPanels(int id, const std::string& text) {
  ForEachPanel([&](int panel) { SetWindowText(ControlOn(panel, id), text); });
}

void SelectOnAllPanels(int id, int index) {
  ForEachPanel([&](int panel) { SetCurSel(ControlOn(panel, id), index); });
}

// UpdateWindow follows the invalidation so that the panel is painted now, before lengthy work that
// the caller may start next.
void RepaintPanel(int panel) {
  InvalidateRect(Shell.ToolsPanels[panel], nullptr, false);
  UpdateWindow(Shell.ToolsPanels[panel]);
}

void WaitCursor() {
  SetCursor(LoadStandardCursor(StandardCursor::Wait));
}

// variable + sign x k x step, the product and the sum at extended precision, the result
// stored as a 32-bit float (step is a 32-bit float constant).
float StepFloat(float variable, int sign, float step) {
  // With a multiplier of 5, a variable of 1.0, sign +1 and step 0.1f the result is 1.5; sign -1
  // gives 0.5. No limits are applied to the result.
  const long double k = Engine.StepMultiplier;
  return static_cast<float>(static_cast<long double>(variable) +
                            sign * k * static_cast<long double>(step));
}

void FocusWindow(int window) {
  SetFocus(Shell.MainWindows[window]);
}

// Fills a list while its panel is being built and sets the engine value that goes with it, so the
// selected row and the engine agree from the start. Ids other than the three lists are ignored.
void FillLists(Window list, int id) {
  switch (id) {
    case kToolsSeamList:
      for (const std::string& item : SeamListItems())
        AddString(list, item);
      // An index outside the list selects nothing and the seam size becomes 0.
      SetCurSel(list, Settings.SeamSizeIndex);
      // Reads the selection back instead of using the stored index, so that an index the list
      // refused is not turned into a seam size.
      Engine.SeamSize = SeamSizeOfIndex(GetCurSel(list));
      break;
    case kToolsRadiusList:
      // The rows hold 1 to 25, so a radius r stands in row r - 1: the 15 set here selects row 14.
      Engine.ClearLogicRadius = 15;
      for (int n = 1; n <= 25; ++n)
        AddString(list, std::to_string(n));
      SetCurSel(list, Engine.ClearLogicRadius - 1);
      break;
    case kToolsFillList:
      // These rows start at 0, so the row number and the fill value are the same and need no
      // shift.
      Engine.ClearLogicFill = 1;
      for (int n = 0; n <= 4; ++n)
        AddString(list, std::to_string(n));
      SetCurSel(list, Engine.ClearLogicFill);
      break;
    default:
      break;
  }
}

// The `count` trackbars from `first` on, at 127.
void CentreTrackbars(Window panel, int first, int count) {
  // The ids of a group of trackbars must follow one another without gaps, because the loop counts
  // up from the first.
  for (int id = first; id < first + count; ++id)
    TrackbarSetPos(GetDlgItem(panel, id), 127, true);
}

// The panel titles by WindowCount 1..3, shown in the status label.
constexpr const char* kPanelTitles[] = {"", "Tools:", "Tools: Main rect window",
                                        "Tools: [360] pano"};

// Creates the panel owned by window i, fills it and makes it the visible one. The dialog has no
// size at first; the activation message sent near the end places it, sizes it and hides the panel
// shown before.
void CreateToolsPanel(int i) {
  // WindowCount is checked against 1..3 before it is used as an index; outside that range the
  // first title serves.
  const char* title = Shell.WindowCount >= 1 && Shell.WindowCount <= 3
                          ? kPanelTitles[Shell.WindowCount]
                          : kPanelTitles[1];
  const Window panel = CreateDialog({"Tools", 0, 0, 0, 0, WS_CAPTION}, Shell.MainWindows[i]);
  // Stored before the controls are built, so that a message reaching window i in the meantime
  // finds a panel in ToolsSubclassProc and does not create a second one.
  Shell.ToolsPanels[i] = panel;
  SetBackgroundColour(panel, kPanelBack);
  BuildToolsPanel(panel);
  SetWindowText(GetDlgItem(panel, kToolsStatusLabel), title);
  ShowModeless(panel, ToolsPanelProc, false);
  // ActiveToolsPanel is 0 until the first panel exists. kNoWindow then goes out as the window to
  // hide, and there is nothing to hide.
  const Window shown =
      Shell.ActiveToolsPanel == 0 ? kNoWindow : Shell.ToolsPanels[Shell.ActiveToolsPanel];
  SendMessage(panel, UserMessage(MsgActivateToolsPanel, static_cast<uintptr_t>(shown), 0));
  // Changed after the message, because the lines above still need the old number to find the panel
  // to hide.
  Shell.ActiveToolsPanel = i;
}

// Moves the rectangle of the work area (panel 2 only): dx, dy in pixels.
void MoveWorkRect(int dx, int dy) {
  WaitCursor();
  // In multi mode the other rectangle follows sideways moves only. With rectangle 2 chosen and dx
  // 5, Rect2X and Rect3X both grow by 5; with dy 5, Rect2Y alone changes.
  const bool multi = Engine.MultiMode == 1 && dx != 0;
  if (Engine.WorkArea == kWorkAreaRect2) {
    Engine.Rect2X += dx;
    Engine.Rect2Y += dy;
    if (multi) Engine.Rect3X += dx;
  } else if (Engine.WorkArea == kWorkAreaRect3) {
    Engine.Rect3X += dx;
    Engine.Rect3Y += dy;
    if (multi) Engine.Rect2X += dx;
  } else {
    // Rectangle 1 has no offset to move, so for it, or with no rectangle chosen, the panorama is
    // not composed again.
    return;
  }
  ComposePanorama();
}

// The work area is set before composing and scrolling, as both follow it. The window title counts
// from 1, which relies on the work area constants of the rectangles being consecutive.
void ChooseWorkArea(int workArea) {
  PlayResourceSound("put", "sound17");
  Engine.WorkArea = workArea;
  ComposePanorama();
  ScrollToSelectedRect();
  FocusWindow(kWorkViewWindow);
  SetWindowText(Shell.MainWindows[kWorkViewWindow],
                "Vexa area #" + std::to_string(workArea - kWorkAreaRect1 + 1));
}

void ChooseStep(int id) {
  // The three labels give 1, 3 and 5: the third is 2 above the first, and 1 + 2 * 2 = 5. The label
  // ids must therefore stay consecutive.
  Engine.StepMultiplier = 1 + 2 * (id - kToolsStepLabel1);
  PlayResourceSound("mouse", "sound11");
  // Each panel has its own three labels, so the highlight is moved on all existing panels, and the
  // two labels not chosen go back to their normal colours.
  ForEachPanel([id](int panel) {
    for (int label = kToolsStepLabel1; label < kToolsStepLabel1 + 3; ++label) {
      if (label == id)
        SetColours(ControlOn(panel, label), kGreen, kChosenStepBack);
      else
        SetColours(ControlOn(panel, label), kBlue, kReadoutBack);
    }
  });
}

// Changes one of the two distances by 0.005 times the step multiplier, 0.025 at multiplier 5. The
// stitch action is set and the pending step is run before the distance changes;
// ApplyStitchAdjustments then works with the new value.
void ChangeDistance(int id) {
  WaitCursor();
  Engine.PendingAction = kActionStitch;
  RunPendingAutoStep();
  constexpr float kDistanceStep = 0.005f;
  switch (id) {
    case 578:
      Engine.DistanceHorz = StepFloat(Engine.DistanceHorz, +1, kDistanceStep);
      break;
    case 579:
      Engine.DistanceHorz = StepFloat(Engine.DistanceHorz, -1, kDistanceStep);
      break;
    case 581:
      Engine.DistanceVert = StepFloat(Engine.DistanceVert, +1, kDistanceStep);
      break;
    case 580:
      Engine.DistanceVert = StepFloat(Engine.DistanceVert, -1, kDistanceStep);
      break;
  }
  ApplyStitchAdjustments();
}

// Turns the rectangle of the chosen work area by 0.1 times the multiplier, so by 0.5 at multiplier
// 5. When the work area stands for no rectangle, the angles stay as they are but the pending step
// and the rotation still run.
void Rotate(int sign) {
  WaitCursor();
  const int rect = RectOfWorkArea(Engine.WorkArea);
  if (rect != 0) {
    Engine.FisheyeRotateAngle[rect - 1] =
        StepFloat(Engine.FisheyeRotateAngle[rect - 1], sign, 0.1f);
    // Relies on the rotate actions of the rectangles being consecutive: rectangle 3 gives
    // kActionRotateRect1 + 2. The angles are indexed from 0, hence rect - 1 above as well.
    Engine.PendingAction = kActionRotateRect1 + rect - 1;
  }
  RunPendingAutoStep();
  RotateFisheyeSquare();
}

// Copies the offsets and distances from the engine into the settings and then writes the file. The
// copies come first because a value changed after the write would be missing from the file; the
// sound confirms a successful write.
void StorePositions() {
  StoreRectOffsets();
  Settings.DistanceHorz = Engine.DistanceHorz;
  Settings.DistanceVert = Engine.DistanceVert;
  SyncMenuChecks();
  if (WriteSettingsFile(SettingsWriter::ToolsStore)) PlayResourceSound("ok", "sound6");
}

// Carries out a click or list choice. The same button may act on the work view or on the viewer,
// depending on which panel it was pressed on: panel 2 changes the rectangles and their zoom, panel
// 3 sets a viewer action, and panel 1 ignores the move and zoom buttons.
void OnCommand(Window panelWindow, const Message& m) {
  const int panel = PanelOf(panelWindow);
  const int k = Engine.StepMultiplier;
  // A message may arrive without its control; the control is then looked up by id, since the list
  // cases read their selection from it.
  const Window source = m.source != kNoWindow ? m.source : GetDlgItem(panelWindow, m.id);
  switch (m.id) {
    case 3015:
      ShowAreaPosition(panel);
      ShowWindow(Shell.MainWindows[kWorkViewWindow], SW_SHOWNORMAL);
      FocusWindow(kWorkViewWindow);
      break;
    case 3016:
      ShowWindow(Shell.MainWindows[kViewerWindow], SW_SHOWNORMAL);
      FocusWindow(kViewerWindow);
      break;
    case 3013:
      Rotate(+1);
      break;
    case 3014:
      Rotate(-1);
      break;
    case 411:
    case 412:
      if (panel == 3) {
        Viewer.ViewerAction = m.id == 411 ? kViewerActionZoomOut : kViewerActionZoomIn;
      } else if (panel == 2) {
        // 411 adds 0.1 times the multiplier and 412 subtracts it, so at multiplier 5 the value
        // moves by 0.5. UpdateRectViewZoom is called after the change and is also told which
        // button was pressed.
        WorkView.RectViewZoom = StepFloat(WorkView.RectViewZoom, m.id == 411 ? +1 : -1, 0.1f);
        UpdateRectViewZoom(m.id == 411);
      }
      break;
    case 413:
    case 414:
      if (panel == 2) {
        // The up button adds the multiplier to the rectangle's Y and the down button subtracts it.
        MoveWorkRect(0, m.id == 413 ? k : -k);
      } else if (panel == 3) {
        Viewer.ViewerAction = m.id == 413 ? kViewerActionUp : kViewerActionDown;
        FocusWindow(kViewerWindow);
      }
      break;
    case 415:
    case 416:
      if (panel == 2) {
        MoveWorkRect(m.id == 416 ? k : -k, 0);
      } else if (panel == 3) {
        // The viewer gets an action rather than a distance, so the step multiplier plays no part
        // on panel 3.
        Viewer.ViewerAction = m.id == 416 ? kViewerActionRight : kViewerActionLeft;
        FocusWindow(kViewerWindow);
      }
      break;
    case 417:
      if (panel != 3) break;
      // The action is cleared along with the motion flags, so that neither of them is left set
      // when the viewer is repainted.
      Viewer.ViewerAction = kViewerActionNone;
      ClearViewerMotionFlags();
      RepaintPanoViewer();
      FocusWindow(kViewerWindow);
      break;
    case 424:
      ChooseWorkArea(kWorkAreaRect1);
      break;
    case 425:
      ChooseWorkArea(kWorkAreaRect2);
      break;
    case 427:
      ChooseWorkArea(kWorkAreaRect3);
      break;
    case 432:
      // The pending step is run before the rotation is committed, and the action is cleared last,
      // so nothing is left pending for the next command.
      RunPendingAutoStep();
      CommitFisheyeRotation();
      Engine.PendingAction = kActionNone;
      break;
    case kToolsStepLabel1:
    case kToolsStepLabel1 + 1:
    case kToolsStepLabel1 + 2:
      ChooseStep(m.id);
      RepaintPanel(panel);
      break;
    case 578:
    case 579:
    case 580:
    case 581:
      ChangeDistance(m.id);
      break;
    case 582:
      ProjectFisheyesFull();
      Engine.PendingAction = kActionNone;
      break;
    case kToolsStitchLabel:
      WaitCursor();
      PlayResourceSound("ok", "sound6");
      // Follows the same order as ChangeDistance, but leaves both distances unchanged.
      Engine.PendingAction = kActionStitch;
      RunPendingAutoStep();
      ApplyStitchAdjustments();
      break;
    case 602:
      WaitCursor();
      FitPanoramaToWindow();
      break;
    case kToolsClearLogicLabel:
      WaitCursor();
      if (Engine.ClearLogicOn == 0) {
        Engine.ClearLogicOn = 1;
        PlayResourceSound("manual", "sound16");
      } else {
        Engine.ClearLogicOn = 0;
        PlayResourceSound("mouse", "sound11");
      }
      // The caption is set from the engine value after the toggle, on the hidden panels as well,
      // since the mode is shared by all of them.
      SetTextOnAllPanels(kToolsClearLogicLabel, Engine.ClearLogicOn == 1 ? "ON" : "OFF");
      RepaintPanel(kWorkViewWindow);
      break;
    case kToolsSeamList: {
      // A combo box also sends commands when it opens, closes or takes the focus. CBN_SELENDOK is
      // the one that reports an accepted choice, so the others are dropped.
      if (m.code != CBN_SELENDOK) break;
      WaitCursor();
      PlayResourceSound("mouse", "sound11");
      const int index = GetCurSel(source);
      Engine.SeamSize = SeamSizeOfIndex(index);
      // Kept in the settings as an index, not as a size, because FillLists selects the row by it
      // when the next panel is built. Nothing is written to the file here.
      Settings.SeamSizeIndex = index;
      SelectOnAllPanels(kToolsSeamList, index);
      ComposePanorama();
      break;
    }
    case kToolsRadiusList: {
      if (m.code != CBN_SELENDOK) break;
      WaitCursor();
      // The number is read from the row's text, not from its position: row 14 reads "15" and gives
      // a radius of 15, and the selection below turns it back into row 14.
      Engine.ClearLogicRadius = RoundToInt(
          static_cast<long double>(ListItemNumber(GetItemText(source, GetCurSel(source)))));
      SelectOnAllPanels(kToolsRadiusList, Engine.ClearLogicRadius - 1);
      break;
    }
    case kToolsFillList: {
      if (m.code != CBN_SELENDOK) break;
      WaitCursor();
      Engine.ClearLogicFill = static_cast<uint8_t>(RoundToInt(
          static_cast<long double>(ListItemNumber(GetItemText(source, GetCurSel(source))))));
      // Here value and row coincide, as the list starts at 0, so nothing is subtracted.
      SelectOnAllPanels(kToolsFillList, Engine.ClearLogicFill);
      break;
    }
    case kToolsMultiLabel:
      PlayResourceSound("mouse", "sound11");
      Engine.MultiMode = Engine.MultiMode == 0 ? 1 : 0;
      SetTextOnAllPanels(kToolsMultiLabel, Engine.MultiMode == 1 ? "multi" : "single");
      break;
    case kToolsMorphLabel:
      PlayResourceSound("mouse", "sound11");
      Engine.MorphMode = Engine.MorphMode == 0 ? 1 : 0;
      SetTextOnAllPanels(kToolsMorphLabel, Engine.MorphMode == 1 ? "morph ON" : "morph OFF");
      RepaintPanel(kWorkViewWindow);
      ComposePanorama();
      break;
    case 5089:
      PlayResourceSound("mouse", "sound11");
      WaitCursor();
      NormalizeFisheyeColours(0);
      break;
    case 428:
      PlayResourceSound("ok", "sound6");
      WaitCursor();
      NormalizeFisheyeColours(1);
      break;
    case 5181:
    case 5182:
    case 5183: {
      // The reset buttons are numbered from 5181, so 5182 gives rectangle 2, whose brightness is
      // element 1 of the array. 127 is the same middle position that CentreTrackbars sets.
      const int rect = m.id - 5180;
      Engine.FisheyeBrightness[rect - 1] = 127;
      ApplyFisheyeBrightness(rect);
      break;
    }
    case 3231:
    case 3232:
    case 3233: {
      // 3231, 3232 and 3233 give channels 0, 1 and 2. The same number is added to the id of the
      // red trackbar, so buttons, trackbars and ColourAdjust must keep the order red, green, blue.
      const int channel = m.id - 3231;
      Engine.ColourAdjust[channel] = 127;
      ForEachPanel([channel](int p) {
        TrackbarSetPos(ControlOn(p, kToolsColourTrackbarRed + channel), 127, true);
      });
      ComposePanorama();
      break;
    }
    case kToolsStoreButton:
      StorePositions();
      break;
    case 598:
      PlayResourceSound("ok", "sound6");
      WaitCursor();
      // The bake has to come before the reset: once the values are back at 127, the brightness
      // that the user chose is gone. The sliders follow last and show the reset values.
      BakeFisheyeBrightness();
      for (int32_t& b : Engine.FisheyeBrightness)
        b = 127;
      SyncBrightnessSliders();
      break;
    case 3030:
      // The five pen buttons only choose a mode for later use; the picture is not composed again
      // here.
      Engine.ImpositionPenMode = 0;
      break;
    case 3022:
      Engine.ImpositionPenMode = 1;
      break;
    case 3023:
      Engine.ImpositionPenMode = 2;
      break;
    case 3024:
      Engine.ImpositionPenMode = 3;
      break;
    case 3025:
      Engine.ImpositionPenMode = 4;
      break;
    case 3027:
      // The mask is cleared first so that the blend that follows no longer finds the old areas in
      // it.
      Engine.ImpositionMask.Clear();
      BlendAllSeams();
      break;
    default:
      break;
  }
}

// Finds the value behind the moved slider, changes it by the kind of move and then refreshes the
// picture. The pending step is run before the slider is identified, so it also runs for a source
// that matches no slider.
void OnTrackbar(Window panelWindow, const Message& m) {
  Engine.PendingAction = kActionBrightness;
  RunPendingAutoStep();
  int32_t* variable = nullptr;
  int step = Engine.StepMultiplier;
  int brightnessRect = 0;
  // Bounded by RectangleCount, so with two rectangles the third brightness value is out of reach.
  for (int k = 1; k <= RectangleCount(); ++k) {
    const Window w = GetDlgItem(panelWindow, kToolsBrightnessTrackbar1 + k - 1);
    // The test against kNoWindow matters: a missing trackbar and a message without a source would
    // otherwise count as equal.
    if (w != kNoWindow && w == m.source) {
      variable = &Engine.FisheyeBrightness[k - 1];
      brightnessRect = k;
    }
  }
  for (int c = 0; c < 3; ++c) {
    const Window w = GetDlgItem(panelWindow, kToolsColourTrackbarRed + c);
    if (w != kNoWindow && w == m.source) {
      variable = &Engine.ColourAdjust[c];
      // Colour sliders move three times as far per page step as brightness sliders: 15 against 5
      // at multiplier 5.
      step = 3 * Engine.StepMultiplier;
    }
  }
  if (variable == nullptr) return;
  switch (m.code) {
    case TB_PAGEUP:
      *variable -= step;
      break;
    case TB_PAGEDOWN:
      *variable += step;
      break;
    // While the thumb is dragged the position is stored and nothing is redrawn, which keeps the
    // drag quick. Codes without a case of their own, such as the release of the thumb, change no
    // value but go on to the redraw below.
    case TB_THUMBTRACK:
      *variable = m.pos;
      return;
    case TB_ENDTRACK:
      return;
    default:
      break;
  }
  WaitCursor();
  // A brightness change concerns one rectangle and is applied to that one; the colour values have
  // no rectangle, so the panorama is composed again instead.
  if (brightnessRect != 0)
    ApplyFisheyeBrightness(brightnessRect);
  else
    ComposePanorama();
}

// Whether the message says that the user now works in the window: it became active, took
// the focus, or was clicked (a click into the active window activates nothing, and the
// panel shown may still be another window's, the hidden viewer's after the first set).
bool TakesUpWindow(const Message& m) {
  switch (m.msg) {
    // WM_ACTIVATE is also sent to the window that loses activation; without this test its panel
    // would come forward just as the user leaves it.
    case WM_ACTIVATE:
      return m.code != WA_INACTIVE;
    case WM_SETFOCUS:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

// Compares the window under the pointer with the panel's controls one by one. The early return is
// needed because a control absent from this build looks up as kNoWindow and would match an empty
// source. The array's length is deduced, so a list can grow without a count to maintain.
template <size_t N>
bool IsAmong(Window panel, Window under, const int (&ids)[N]) {
  if (under == kNoWindow) return false;
  for (int id : ids)
    if (GetDlgItem(panel, id) == under) return true;
  return false;
}

}  // namespace

// Callback for the windows that own a panel. The window's saved callback runs first and its result
// is returned unchanged; the panel work afterwards is a side effect. Creation does not wait for a
// particular message: the first one that finds the panel missing builds it.
intptr_t ToolsSubclassProc(Window window, const Message& m) {
  int i = 0;
  for (int j = 1; j <= Shell.WindowCount && j <= 3; ++j)
    if (Shell.MainWindows[j] == window) i = j;
  // 0 means the window is not among those registered so far. Without a saved callback there is
  // nothing to forward to, so the default handling takes the message.
  if (i == 0 || Shell.SavedWindowProcs[i] == nullptr) return DefWindowProc(window, m);
  const intptr_t result = CallWindowProc(Shell.SavedWindowProcs[i], window, m);
  if (Shell.ToolsPanels[i] == kNoWindow) {
    // The saved callback may have destroyed the window while handling this message, and a panel
    // must not be created for a window that is gone.
    if (IsWindow(window)) CreateToolsPanel(i);
  } else if (TakesUpWindow(m) && i != Shell.ActiveToolsPanel) {
    if (Shell.ActiveToolsPanel != 0) {
      // The panel being swapped in receives the old one's window and hides it itself, so hiding
      // and showing happen in one place, in ToolsPanelProc.
      const Window shown = Shell.ToolsPanels[Shell.ActiveToolsPanel];
      SendMessage(Shell.ToolsPanels[i],
                  UserMessage(MsgActivateToolsPanel, static_cast<uintptr_t>(shown), 0));
    }
    Shell.ActiveToolsPanel = i;
  }
  return result;
}

// Walks kControls in order and creates the controls that this build has, then the tooltips. The
// order matters beyond drawing: some rows trigger work on controls created by earlier rows.
void BuildToolsPanel(Window panel) {
  for (const PanelControl& c : kControls) {
    if (!ControlExists(c)) continue;
    const bool image = IsImageButton(c.kind);
    const Window w =
        CreateControl(panel, {ClassOf(c.kind), c.id, image ? "" : c.text, c.x, RowOf(c), c.width,
                              c.height, StyleOf(c.kind), ExStyleOf(c.kind)});
    if (image) SetButtonImage(w, LoadBitmapResource(c.text));
    // Called when at least one colour is given, so image buttons without colours keep the system
    // look.
    if (c.textColour != kNone || c.backColour != kNone) SetColours(w, c.textColour, c.backColour);
    if (c.kind == Kind::List) FillLists(w, c.id);
    if (c.kind == Kind::Trackbar) {
      // The range 0 to 255 puts the neutral value 127 near the middle of the slider.
      TrackbarSetRange(w, 0, 255, true);
      TrackbarSetPageSize(w, 1);
    }
    if (c.id == 4004) SetWindowText(w, FormatFixed(Engine.DistanceVert, 3));
    if (c.id == 4005) SetWindowText(w, FormatFixed(Engine.DistanceHorz, 3));
    // Row 428 comes after the brightness trackbars in kControls, and 492 is the last of the colour
    // trackbars, so by then the sliders to be centred exist. Moving these rows forward in the
    // table would break that.
    if (c.id == 428) CentreTrackbars(panel, kToolsBrightnessTrackbar1, RectangleCount());
    if (c.id == 492) CentreTrackbars(panel, kToolsColourTrackbarRed, 3);
  }
  for (const Tooltip& t : kTooltips) {
    const Window w = GetDlgItem(panel, t.id);
    if (w != kNoWindow) qvx::AddTooltip(w, t.text);
  }
  // The colour values are set to the 127 that the new sliders show, so that the first page step
  // starts from the displayed position.
  for (int32_t& c : Engine.ColourAdjust)
    c = 127;
}

// Callback of the panels. It chooses the cursor, performs the swap of panels and passes on
// commands and slider moves, but holds both back while the engine is busy or before the view
// windows exist, since the handlers work on those windows.
intptr_t ToolsPanelProc(Window panel, const Message& m) {
  switch (m.msg) {
    case WM_SETCURSOR:
      // The wait cursor must be set again here: pointer moves during busy work keep asking for a
      // cursor and would bring back the arrow.
      if (Engine.BusyFlag == 1) {
        WaitCursor();
        return 1;
      }
      SetCursor(LoadStandardCursor(StandardCursor::Arrow));
      if (IsAmong(panel, m.source, kHandControls))
        SetCursor(Shell.Cursors.HPoint);
      else if (IsAmong(panel, m.source, kGearHandControls))
        SetCursor(Shell.Cursors.HPoint2);
      // 1 tells the system that the cursor has been chosen; otherwise default handling could
      // replace it.
      return 1;
    case MsgActivateToolsPanel:
      // wParam carries the panel to hide, with 0 for none, as happens when the first panel
      // appears.
      if (m.wParam != 0) ShowWindow(static_cast<Window>(m.wParam), SW_HIDE);
      // The panel takes its place and size on each activation, so one that the user has moved
      // returns to the standard position. SWP_NOACTIVATE leaves the user's window active while the
      // panel appears.
      SetWindowPos(panel, kToolsPanelX, kToolsPanelY, kToolsPanelWidth, kToolsPanelHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
      return 0;
    case WM_SYSCOMMAND:
      // A window manager's close box must not destroy the panel: nothing happens.
      return m.code == SC_CLOSE ? 1 : 0;
    case WM_HSCROLL:
      if (Engine.BusyFlag == 1 || Shell.ViewWindowsCreated == 0) return 0;
      OnTrackbar(panel, m);
      return 0;
    case WM_COMMAND:
      if (Engine.BusyFlag == 1 || Shell.ViewWindowsCreated == 0) return 0;
      // A control the build leaves out (rectangle 3's, where there are two) has no action.
      if (GetDlgItem(panel, m.id) == kNoWindow) return 0;
      // The click's panel goes along because OnCommand decides by it whether the work view or the
      // viewer is meant.
      OnCommand(panel, m);
      return 0;
    default:
      return 0;
  }
}

// Copies the engine's brightness values to the sliders of the existing panels. The direction is
// one way: the engine holds the truth, and callers change it before calling this.
void SyncBrightnessSliders() {
  ForEachPanel([](int panel) {
    for (int k = 0; k < RectangleCount(); ++k)
      TrackbarSetPos(ControlOn(panel, kToolsBrightnessTrackbar1 + k), Engine.FisheyeBrightness[k],
                     true);
  });
}

// Sets the sliders and the engine's values together, so the two cannot drift apart. The picture is
// not composed again here; that is left to the caller.
void ResetColourSliders() {
  ForEachPanel([](int panel) {
    for (int c = 0; c < 3; ++c)
      TrackbarSetPos(ControlOn(panel, kToolsColourTrackbarRed + c), 127, true);
  });
  for (int32_t& c : Engine.ColourAdjust)
    c = 127;
}

void ShowAreaPosition(int panel) {
  // The range is tested before the panel is looked up, so a wrong number does not index outside
  // the panels.
  if (panel < 1 || panel > 3 || Shell.ToolsPanels[panel] == kNoWindow) return;
  // x and y stay 0 for rectangle 1, which has no offset of its own; its angle is still shown.
  int x = 0, y = 0, rect = 0;
  switch (Engine.WorkArea) {
    case kWorkAreaRect1:
      rect = 1;
      break;
    case kWorkAreaRect2:
      rect = 2;
      x = Engine.Rect2X;
      y = Engine.Rect2Y;
      break;
    case kWorkAreaRect3:
      rect = 3;
      x = Engine.Rect3X;
      y = Engine.Rect3Y;
      break;
    default:
      // No rectangle is chosen, so the readouts keep their last values. Returning here also keeps
      // rect - 1 below from becoming -1.
      return;
  }
  SetWindowText(ControlOn(panel, kToolsXPosReadout), std::to_string(x));
  SetWindowText(ControlOn(panel, kToolsYPosReadout), std::to_string(y));
  // Two decimals suit the steps made by Rotate, the smallest of which is 0.1: an angle of 0.5 is
  // shown as "0.50".
  SetWindowText(ControlOn(panel, kToolsAngleReadout),
                FormatFixed(Engine.FisheyeRotateAngle[rect - 1], 2));
}

}  // namespace qvx
