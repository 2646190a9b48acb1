/*
 * Drives the ui layer from outside and checks what reaches a window's callback and what lands on
 * the screen. A typical test builds a dialog, shows it with a callback, acts on it through the
 * automation calls, then compares the text lines gathered in the shared log, or the pixels of a
 * capture, with exact expectations. Since the log is static, what one step leaves behind shows up
 * in the next, so tests clear it after the set-up messages. Calls that block, such as a modal
 * dialog or an unscripted message box, need their answering step queued with RunLater beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/canvas.h"
#include "platform/ui.h"
#include "tests/platform_gui/ui_fixture.h"

namespace qvx::ui::test {

using namespace automation;

// One log for all windows and callbacks: the recording callback is static and has no test object
// to write to. The fixture empties it before each test, and lines do not say which window they
// came from.
std::vector<std::string> UiTest::log;

// Turns a message into one line of text, so that a whole exchange can be compared as a list of
// strings. Messages without a case, such as paints or activation, leave no line; adding a case
// here would therefore break tests that compare the complete log. The result is 0 throughout,
// which leaves the layer's own handling in force, for example the closing of a dialog by its close
// box.
intptr_t UiTest::Record(Window, const Message& m) {
  auto add = [](std::string line) { log.push_back(std::move(line)); };
  switch (m.msg) {
    case WM_INITDIALOG:
      add("init");
      break;
    case WM_COMMAND:
      add("command " + std::to_string(m.id) + " " + std::to_string(m.code));
      break;
    case WM_HSCROLL:
      // Holds the id, the code and the position, in that order: a request to trackbar 150 with
      // code 3 reads "hscroll 150 3 0". A window's own horizontal bar has no control behind it and
      // logs id 0. The vertical line below leaves the id out.
      add("hscroll " + std::to_string(m.id) + " " + std::to_string(m.code) + " " +
          std::to_string(m.pos));
      break;
    case WM_VSCROLL:
      add("vscroll " + std::to_string(m.code) + " " + std::to_string(m.pos));
      break;
    case WM_TIMER:
      add("timer " + std::to_string(m.id));
      break;
    case WM_KEYDOWN:
      add("keydown " + std::to_string(m.code));
      break;
    case WM_MOUSEMOVE:
      // The last number is the state of the buttons and keys, so a move with nothing held ends in
      // " 0", as in "move 401 302 0".
      add("move " + std::to_string(m.x) + " " + std::to_string(m.y) + " " + std::to_string(m.keys));
      break;
    case WM_LBUTTONDOWN:
      add("ldown " + std::to_string(m.x) + " " + std::to_string(m.y));
      break;
    case WM_RBUTTONDOWN:
      add("rdown " + std::to_string(m.x) + " " + std::to_string(m.y));
      break;
    case WM_LBUTTONUP:
      add("lup " + std::to_string(m.x) + " " + std::to_string(m.y));
      break;
    case WM_RBUTTONUP:
      add("rup " + std::to_string(m.x) + " " + std::to_string(m.y));
      break;
    case WM_USER + 1:
      add("user1 " + std::to_string(m.wParam));
      break;
    default:
      break;
  }
  return 0;
}

// Matches whole lines, not prefixes: "timer 7" does not count a line "timer 70".
int UiTest::Count(const std::string& line) {
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

// Counts black pixels along row 4, leaving out four columns at each end. The mark is dotted, so
// only a part of the row is black and a third is enough: in a button 60 pixels wide, 52 columns
// are looked at and 17 dots suffice. The mask drops the top byte, which is not part of the colour.
bool UiTest::ShowsFocusMark(Window button) {
  const Capture shot = CaptureWindow(button);
  int dots = 0;
  for (int x = 4; x < shot.width - 4; ++x)
    dots += (shot.At(x, 4) & 0xFFFFFF) == 0;
  return dots >= (shot.width - 8) / 3;
}

namespace {

constexpr uint32_t kDialogBack = RGB(180, 180, 160);

// A dialog with one control of every kind, shown modeless with the recording callback.
Window BuildSampleDialog(DialogProc proc) {
  // The positions here are relied on as pixels by the tests that use this dialog: they click at
  // (20, 15) for the push button and sample (445, 320) as bare dialog background. Moving or adding
  // a control can change what lies at those points.
  Window dlg = CreateDialog({"Sample", 10, 10, 300, 200, WS_CAPTION | WS_SYSMENU}, kNoWindow);
  SetColours(dlg, RGB(255, 255, 255), kDialogBack);
  CreateControl(dlg, {ControlClass::Button, 100, "Push", 5, 5, 40, 14, BS_PUSHBUTTON, 0});
  CreateControl(dlg, {ControlClass::Button, 101, "Check", 5, 25, 60, 10, BS_AUTOCHECKBOX, 0});
  // Gives ids 102, 103 and 104 at heights 40, 50 and 60. They work as one group: checking 104
  // clears 103.
  for (int i = 0; i < 3; ++i)
    CreateControl(dlg, {ControlClass::Button, 102 + i, "zoom", 5, 40 + 10 * i, 54, 9,
                        BS_AUTORADIOBUTTON | BS_NOTIFY, WS_EX_STATICEDGE});
  Window label = CreateControl(
      dlg, {ControlClass::Static, 110, "Xpos", 80, 5, 54, 11, SS_CENTER | SS_SUNKEN, 0});
  SetColours(label, RGB(255, 255, 0), RGB(0, 0, 255));
  CreateControl(dlg, {ControlClass::Static, 111, "Plain", 80, 20, 54, 11, SS_LEFT, 0});
  CreateControl(dlg, {ControlClass::Static, 112, "Click me", 80, 35, 54, 11, SS_NOTIFY, 0});
  CreateControl(dlg, {ControlClass::Edit, 120, "", 80, 50, 60, 12, ES_LEFT, WS_EX_CLIENTEDGE});
  Window combo = CreateControl(
      dlg, {ControlClass::ComboBox, 130, "", 150, 5, 40, 90, CBS_DROPDOWNLIST, WS_EX_CLIENTEDGE});
  // The combo box has no sort style, so index 2 stays ".45", the third string added. The list box
  // below has LBS_SORT, and its indices follow the sorted order instead.
  for (const char* item : {".30", ".40", ".45", ".48"})
    AddString(combo, item);
  Window list = CreateControl(dlg, {ControlClass::ListBox, 140, "", 150, 25, 80, 60,
                                    LBS_NOTIFY | LBS_SORT, WS_EX_CLIENTEDGE});
  for (const char* item : {"img_0002.jpg", "IMG_0001.jpg", "b.tif"})
    AddString(list, item);
  Window track = CreateControl(dlg, {ControlClass::Trackbar, 150, "", 5, 100, 60, 12,
                                     TBS_HORZ | TBS_ENABLESELRANGE, WS_EX_STATICEDGE});
  TrackbarSetRange(track, 0, 255, true);
  TrackbarSetPageSize(track, 1);
  TrackbarSetPos(track, 127, true);
  CreateControl(dlg, {ControlClass::Button, 160, "Init tuning", 5, 120, 90, 40, BS_GROUPBOX, 0});
  CreateControl(
      dlg, {ControlClass::Button, 170, "Ok", 200, 150, 48, 15, BS_OWNERDRAW, WS_EX_STATICEDGE});
  // Shown last, when all the controls exist, so that the callback can already find them when it
  // gets WM_INITDIALOG. That message puts "init" in the log, which is why most tests clear it
  // after building the dialog.
  ShowModeless(dlg, proc);
  return dlg;
}

TEST_F(UiTest, TemplateGeometryIsInDialogUnits) {
  struct Case {
    int du, x, y;
  } cases[] = {{0, 0, 0}, {1, 2, 2}, {2, 3, 3}, {11, 17, 18}, {300, 450, 488}, {-11, -17, -18}};
  // Across, a unit is 1.5 pixels, down it is 1.625, and halves round away from zero: 11 units
  // across are 16.5 and give 17, -11 give -17, and 300 down are 487.5 and give 488. The negative
  // row would catch rounding that always goes up.
  for (const Case& c : cases) {
    EXPECT_EQ(DialogUnitsToPixelsX(c.du), c.x) << c.du;
    EXPECT_EQ(DialogUnitsToPixelsY(c.du), c.y) << c.du;
  }
  Window dlg = BuildSampleDialog(Record);
  Rect client = GetClientRect(dlg);
  EXPECT_EQ(client.Width(), 450);
  EXPECT_EQ(client.Height(), 325);
  // The window rectangle stands where the template puts it, the client area below its
  // caption band.
  Rect outer = GetWindowRect(dlg);
  // The template's (10, 10) is 15 and 16.25 pixels, so the window stands at (15, 16). The caption
  // is 20 pixels high, and the client area begins under it at 36.
  EXPECT_EQ(outer.left, 15);
  EXPECT_EQ(outer.top, 16);
  EXPECT_EQ(ClientToScreen(dlg, {0, 0}).y, 16 + 20);
  // A 54 x 11 label at (80, 5): each edge converted on its own.
  Rect label = GetWindowRect(GetDlgItem(dlg, 110));
  // The size is the difference of two converted edges. Down, the edges 5 and 16 become 8 and 26
  // pixels, a height of 18. Across, 80 and 134 become 120 and 201, a width of 81.
  EXPECT_EQ(label.left - outer.left, 120);
  EXPECT_EQ(label.Width(), 81);
  EXPECT_EQ(label.Height(), 18);
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dlg, 150)), 150);
  EXPECT_EQ(GetDlgItem(dlg, 999), kNoWindow);
  // The fixture emptied the log before the dialog was built, so the first line shows that
  // WM_INITDIALOG comes before any other recorded message.
  EXPECT_EQ(log.front(), "init");
}

TEST_F(UiTest, ControlColoursAndTheirPixels) {
  Window dlg = BuildSampleDialog(Record);
  Window own = GetDlgItem(dlg, 110), plain = GetDlgItem(dlg, 111);
  EXPECT_EQ(TextColour(own), RGB(255, 255, 0));
  EXPECT_EQ(BackgroundColour(own), RGB(0, 0, 255));
  // A label without colours of its own takes its dialog's.
  EXPECT_EQ(TextColour(plain), RGB(255, 255, 255));
  EXPECT_EQ(BackgroundColour(plain), kDialogBack);
  SetColours(plain, RGB(50, 60, 100), kTransparent);
  EXPECT_EQ(BackgroundColour(plain), kTransparent);

  // The colours above are plain state and can be read at once; pixels exist only after the window
  // is on the screen, so the test runs the loop until then.
  ASSERT_TRUE(RunUntil([&] { return IsVisible(dlg); }, 2000));
  Capture shot = CaptureWindow(dlg);
  ASSERT_EQ(shot.width, 450);
  EXPECT_EQ(shot.At(445, 320), kDialogBack);
  // Inside the sunken edge of label 110 (at 120, 8; 81 x 18): its background, not text.
  EXPECT_EQ(shot.At(122, 24), RGB(0, 0, 255));
  // The transparent label shows the dialog behind it.
  EXPECT_EQ(shot.At(120 + 78, 33 + 16), kDialogBack);
  Capture label = CaptureWindow(own);
  // The label is 81 pixels wide, and the capture leaves out one pixel of edge on each side. Its
  // coordinates therefore start inside the edge, unlike those of the dialog's capture above.
  EXPECT_EQ(label.width, 79);  // inside the one-pixel edge
  // Looks for a single pixel of pure text colour anywhere, so the check does not depend on the
  // font or on where the letters fall.
  EXPECT_NE(std::count(label.pixels.begin(), label.pixels.end(), RGB(255, 255, 0)), 0);
}

TEST_F(UiTest, ControlsNotifyTheirDialog) {
  Window dlg = BuildSampleDialog(Record);
  log.clear();

  Click(GetDlgItem(dlg, 100));
  Click(GetDlgItem(dlg, 101));
  EXPECT_TRUE(IsChecked(GetDlgItem(dlg, 101)));
  Click(GetDlgItem(dlg, 103));
  Click(GetDlgItem(dlg, 104));
  EXPECT_FALSE(IsChecked(GetDlgItem(dlg, 103)));
  EXPECT_TRUE(IsChecked(GetDlgItem(dlg, 104)));
  DoubleClick(GetDlgItem(dlg, 112));
  Click(GetDlgItem(dlg, 111));  // a plain label does not notify
  // Three characters are typed, yet the log below holds one line for id 120: the text is entered
  // as one change.
  TypeText(GetDlgItem(dlg, 120), "1.5");
  EXPECT_EQ(Text(GetDlgItem(dlg, 120)), "1.5");
  Pick(GetDlgItem(dlg, 130), 2);
  EXPECT_EQ(SelectedText(GetDlgItem(dlg, 130)), ".45");

  Window list = GetDlgItem(dlg, 140);
  EXPECT_EQ(GetItemText(list, 0), "b.tif");  // sorted without regard to case
  EXPECT_EQ(GetItemText(list, 1), "IMG_0001.jpg");
  // After sorting, index 1 is "IMG_0001.jpg". The pick logs code 1 and the double click that
  // follows code 2, while the double click on label 112 logs both a click (0) and a double click
  // (1).
  Pick(list, 1);
  DoubleClick(list);

  EXPECT_EQ(log, (std::vector<std::string>{"command 100 0", "command 101 0", "command 103 0",
                                           "command 104 0", "command 112 0", "command 112 1",
                                           "command 120 768", "command 130 9", "command 130 1",
                                           "command 140 1", "command 140 2"}));

  // Nothing notifies while the control is disabled; setting a selection never does.
  EnableWindow(GetDlgItem(dlg, 100), false);
  // Cleared after the control is disabled, so that the empty log covers just the two actions that
  // follow.
  log.clear();
  Click(GetDlgItem(dlg, 100));
  SetCurSel(GetDlgItem(dlg, 130), 0);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(IsEnabled(GetDlgItem(dlg, 100)));
}

TEST_F(UiTest, TrackbarRequestsMoveTheThumbAndNotify) {
  Window dlg = BuildSampleDialog(Record);
  Window track = GetDlgItem(dlg, 150);
  log.clear();
  // A page is 1 here, so the thumb goes from 127 to 128. The message carries position 0 all the
  // same: in the expected log only the drag's codes 5 and 4 bring a position, and a callback that
  // needs the value after another code has to ask the trackbar.
  TrackbarRequest(track, TB_PAGEDOWN);
  EXPECT_EQ(TrackbarPosition(track), 128);
  TrackbarRequest(track, TB_LINEUP);
  DragTrackbar(track, 300);  // beyond the range: the thumb stops at 255
  EXPECT_EQ(TrackbarPosition(track), 255);
  TrackbarRequest(track, TB_TOP);
  // A request logs one line, the drag three: the thumb moving (5), the thumb let go (4) and the
  // end of the action (8). The last line comes from TB_TOP, which also puts the thumb at 0.
  EXPECT_EQ(log,
            (std::vector<std::string>{"hscroll 150 3 0", "hscroll 150 0 0", "hscroll 150 5 255",
                                      "hscroll 150 4 255", "hscroll 150 8 0", "hscroll 150 6 0"}));
  EXPECT_EQ(TrackbarPosition(track), 0);
}

TEST_F(UiTest, MouseGoesThroughTheToolkitToTheControlUnderIt) {
  Window dlg = BuildSampleDialog(Record);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(dlg); }, 2000));
  log.clear();
  // The push button at (5, 5) du = (8, 8) px, 60 x 23 px: press and release on it.
  MouseDown(dlg, 20, 15);
  MouseUp(dlg, 20, 15);
  // On the dialog's own area the dialog gets the mouse, in client pixels.
  MouseDown(dlg, 400, 300, true);
  MouseUp(dlg, 400, 300, true);
  MouseMove(dlg, 401, 302);
  EXPECT_EQ(log, (std::vector<std::string>{"command 100 0", "rdown 400 300", "rup 400 300",
                                           "move 401 302 0"}));
}

// Owner-drawn buttons paint a blue face at rest and a green one while pressed.
intptr_t OwnerDrawProc(Window window, const Message& m) {
  if (m.msg == WM_DRAWITEM) {
    bool pressed = m.item->itemState & ODS_SELECTED;
    m.canvas->FillRect(m.item->rect, pressed ? RGB(0, 255, 0) : RGB(0, 0, 255));
    m.canvas->SetBackgroundTransparent(true);
    m.canvas->SetTextColour(RGB(255, 255, 255));
    m.canvas->DrawTextCentred(m.item->rect, pressed ? "Process" : "Ok");
    return 1;
  }
  return UiTest::Record(window, m);
}

TEST_F(UiTest, OwnerDrawnButtonShowsItsPressedState) {
  Window dlg = BuildSampleDialog(OwnerDrawProc);
  Window ok = GetDlgItem(dlg, 170);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(dlg); }, 2000));
  // The point (2, 2) lies in the corner of the face, away from the centred text, so it shows the
  // fill colour alone.
  EXPECT_EQ(CaptureWindow(ok).At(2, 2), RGB(0, 0, 255));
  log.clear();
  Press(ok);
  EXPECT_TRUE(IsPressed(ok));
  EXPECT_EQ(CaptureWindow(ok).At(2, 2), RGB(0, 255, 0));
  // Pressing changes only the look. The command comes with the release, as the log after it shows.
  EXPECT_TRUE(log.empty());
  Release(ok);
  EXPECT_EQ(CaptureWindow(ok).At(2, 2), RGB(0, 0, 255));
  EXPECT_EQ(log, std::vector<std::string>{"command 170 0"});

  // Return while an owner-drawn button holds the focus goes to the dialog as IDOK, as the
  // classic dialog manager sends it: such a button never becomes the default one.
  Window tabbed = CreateControl(
      dlg, {ControlClass::Button, 171, "Go", 200, 130, 48, 15, BS_OWNERDRAW | WS_TABSTOP, 0});
  SetFocus(tabbed);
  ASSERT_EQ(GetFocus(), tabbed);
  log.clear();
  PressKey(tabbed, VK_RETURN);
  EXPECT_EQ(log, std::vector<std::string>{"command 1 0"});
}

// A pane that paints a 2 x 2 picture stretched over 40 x 40 pixels, a dash-dot line
// with a gap colour and a filled rectangle.
intptr_t PaintProc(Window, const Message& m) {
  if (m.msg != WM_PAINT) return 0;
  Canvas& c = *m.canvas;
  // Bottom-up: the first row is the bottom of the picture.
  static const uint32_t picture[4] = {RGB(0, 0, 255), RGB(255, 255, 0), RGB(255, 0, 0),
                                      RGB(0, 255, 0)};
  // With the rows stored from the bottom up, blue and yellow form the lower row, red and green the
  // upper one. The test thus finds red near the top left corner and yellow near the bottom right.
  c.StretchHalftone({0, 0, 40, 40}, {picture, 2, 2, 2, true});
  c.FillRect({50, 0, 60, 10}, RGB(10, 20, 30));
  c.SetBackgroundColour(RGB(255, 255, 0));
  c.SetPen(PenStyle::DashDot, 1, RGB(0, 0, 255));
  c.MoveTo(0, 60);
  c.LineTo(100, 60);
  c.SetPen(PenStyle::Solid, 1, RGB(128, 128, 128));
  c.MoveTo(0, 70);
  c.LineTo(10, 70);
  return 0;
}

TEST_F(UiTest, PaintingWithTheCanvasShowsInTheCapture) {
  Window dlg = CreateDialog({"Painter", 0, 0, 100, 80, WS_CAPTION}, kNoWindow);
  Window pane = CreateChildDialog(dlg, 5, 5, 80, 60, WS_CHILD | WS_VISIBLE | WS_BORDER);
  // The pane gets its callback before the dialog around it is shown, so its first paint already
  // goes through PaintProc.
  ShowModeless(pane, PaintProc);
  ShowModeless(dlg, Record);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(pane); }, 2000));
  Capture shot = CaptureWindow(pane);
  ASSERT_EQ(shot.width, 118);                    // 120 px wide, one-pixel border inside
  EXPECT_EQ(shot.At(2, 2), RGB(255, 0, 0));      // top left of the picture
  EXPECT_EQ(shot.At(37, 37), RGB(255, 255, 0));  // bottom right
  EXPECT_EQ(shot.At(55, 5), RGB(10, 20, 30));
  // The rectangle runs from 50 to 60 and fills columns 50 to 59, so column 60 still has the pane's
  // background.
  EXPECT_EQ(shot.At(60, 5), RGB(240, 240, 240));  // the rectangle excludes its right edge
  // Counts the line's two colours instead of fixing the dash pattern: over 100 columns, more than
  // 40 have to be pen colour and more than 10 the gap colour.
  int blue = 0, gaps = 0;
  for (int x = 0; x < 100; ++x) {
    blue += shot.At(x, 60) == RGB(0, 0, 255);
    gaps += shot.At(x, 60) == RGB(255, 255, 0);
  }
  EXPECT_GT(blue, 40);
  EXPECT_GT(gaps, 10);
  EXPECT_EQ(shot.At(9, 70), RGB(128, 128, 128));
  // The line runs from 0 to 10 and covers columns 0 to 9.
  EXPECT_NE(shot.At(10, 70), RGB(128, 128, 128));  // the end point is not drawn
}

// The procedure that Subclass replaced and hands each message on to. There is one slot, so one
// window at a time can be subclassed this way.
WindowProc saved_proc = nullptr;
intptr_t Subclass(Window window, const Message& m) {
  if (m.msg == WM_USER + 1) UiTest::log.push_back("subclass first");
  return CallWindowProc(saved_proc, window, m);
}

TEST_F(UiTest, SubclassSeesMessagesFirstAndCallsTheOldProcedure) {
  Window dlg = CreateDialog({"Sub", 0, 0, 50, 30, WS_CAPTION}, kNoWindow);
  ShowModeless(dlg, Record);
  saved_proc = SetWindowProc(dlg, Subclass);
  ASSERT_NE(saved_proc, nullptr);
  log.clear();
  // A sent message is handled before the call returns, so the log can be compared straight away.
  // The posted one below waits in the queue until the loop runs, hence the empty log right after
  // it.
  SendMessage(dlg, UserMessage(WM_USER + 1, 42, 0));
  EXPECT_EQ(log, (std::vector<std::string>{"subclass first", "user1 42"}));
  log.clear();
  PostMessage(dlg, UserMessage(WM_USER + 1, 7, 0));
  EXPECT_TRUE(log.empty());
  ASSERT_TRUE(RunUntil([] { return !log.empty(); }, 2000));
  EXPECT_EQ(log.back(), "user1 7");
}

TEST_F(UiTest, TimerTicksUntilKilled) {
  Window dlg = CreateDialog({"Timer", 0, 0, 50, 30, WS_CAPTION}, kNoWindow);
  ShowModeless(dlg, Record, false);
  SetTimer(dlg, 1465, 5);
  ASSERT_TRUE(RunUntil([] { return Count("timer 1465") >= 3; }, 3000));
  KillTimer(dlg, 1465);
  // Ticks may have come in beyond the three waited for, so the count is taken after the timer is
  // killed and compared with itself after a wait several periods long.
  int ticks = Count("timer 1465");
  RunFor(40);
  EXPECT_EQ(Count("timer 1465"), ticks);
  // A destroyed window's timers stop with it.
  SetTimer(dlg, 7, 5);
  // The window goes before the loop has run again, so not even a first tick of timer 7 may arrive.
  DestroyWindow(dlg);
  RunFor(30);
  EXPECT_EQ(Count("timer 7"), 0);
  EXPECT_FALSE(IsWindow(dlg));
}

TEST_F(UiTest, MenusAndAcceleratorsDispatchCommands) {
  Window main = CreateDialog({"Main", 0, 0, 200, 30, WS_CAPTION | WS_SYSMENU}, kNoWindow);
  Window button =
      CreateControl(main, {ControlClass::Button, 402, "", 101, 1, 16, 16, BS_BITMAP, 0});
  int buttonTop = GetWindowRect(button).top;
  Menu bar = CreateMenu(), file = CreateMenu(), modes = CreateMenu(), fisheye = CreateMenu();
  AppendMenu(file, MF_STRING, 402, "&Open Fisheyes\tCtrl+O");
  AppendMenu(file, MF_SEPARATOR, 0, "");
  AppendMenu(file, MF_STRING | MF_GRAYED, 410, "&Save\tCtrl+S");
  AppendMenu(fisheye, MF_STRING | MF_CHECKED, 522, "&Portait");
  AppendMenu(fisheye, MF_SEPARATOR, 0, "");
  AppendMenu(fisheye, MF_STRING, 523, "&Landscape");
  AppendPopup(modes, fisheye, "&Fisheye mode");
  AppendPopup(bar, file, "&File");
  AppendPopup(bar, modes, "&Modes");
  SetMenu(main, bar);
  // The bar takes its height from the client area; controls move down with it.
  EXPECT_EQ(GetWindowRect(button).top, buttonTop + 20);
  EXPECT_EQ(GetClientRect(main).Height(), 49 - 20);
  SetAccelerators(main, {{FVIRTKEY | FCONTROL, 'O', 402},
                         {FVIRTKEY | FCONTROL, 'S', 410},
                         {FVIRTKEY, VK_F1 + 6, 614},
                         {0, 0, 0}});
  ShowModeless(main, Record);

  EXPECT_EQ(MenuState(main, 522), static_cast<int>(MF_CHECKED));
  EXPECT_EQ(MenuState(main, 410), static_cast<int>(MF_GRAYED));
  // Positions count separators as well: 0 is the portrait item, 1 the separator and 2 the
  // landscape item.
  EXPECT_EQ(GetMenuState(fisheye, 2, MF_BYPOSITION), 0);
  CheckMenuItem(fisheye, 0, MF_BYPOSITION | MF_UNCHECKED);
  // Given the bar, a command id is looked up through the nested menus, here two popups down. A
  // position, as in the line above, refers to the very menu that is passed.
  CheckMenuItem(bar, 523, MF_BYCOMMAND | MF_CHECKED);
  EXPECT_EQ(MenuState(main, 522), 0);
  EXPECT_EQ(MenuState(main, 523), static_cast<int>(MF_CHECKED));
  EXPECT_EQ(GetSubMenu(modes, 0), fisheye);
  EXPECT_EQ(MenuState(main, 999), -1);

  log.clear();
  EXPECT_TRUE(ChooseMenu(main, 523));
  EXPECT_FALSE(ChooseMenu(main, 410));  // grayed
  // A command from a key has code 1, one from the menu code 0. Id 614 is in no menu, so no grayed
  // item can hold its key back.
  PressKey(main, 'O', FCONTROL);
  PressKey(main, 'S', FCONTROL);  // its menu item is grayed: the key does nothing
  PressKey(main, VK_F1 + 6);
  EnableMenuItem(bar, 410, MF_BYCOMMAND | MF_ENABLED);
  PressKey(main, 'S', FCONTROL);
  EXPECT_EQ(log, (std::vector<std::string>{"command 523 0", "command 402 1", "command 614 1",
                                           "command 410 1"}));

  // Keys pressed in another window of the program reach the table's window too.
  Window other = CreateDialog({"Other", 0, 100, 50, 30, WS_CAPTION}, main);
  ShowModeless(other, Record);
  log.clear();
  PressKey(other, 'O', FCONTROL);
  EXPECT_EQ(log, std::vector<std::string>{"command 402 1"});
}

// Records first, so that the click on "Ok" is in the log before the dialog ends. The 5 is an
// arbitrary value that RunModal has to hand back.
intptr_t EndOnOk(Window window, const Message& m) {
  UiTest::Record(window, m);
  if (m.msg == WM_COMMAND && m.id == 610) EndDialog(window, 5);
  return 0;
}

TEST_F(UiTest, ModalDialogRunsItsLoopAndDisablesItsOwner) {
  Window main = CreateDialog({"Main", 0, 0, 100, 30, WS_CAPTION}, kNoWindow);
  SetAccelerators(main, {{FVIRTKEY | FCONTROL, 'O', 402}});
  ShowModeless(main, Record);
  Window dlg = CreateDialog({"Options", 90, 1, 100, 60, WS_CAPTION | WS_SYSMENU}, main);
  CreateControl(dlg, {ControlClass::Button, 610, "Ok", 10, 40, 48, 15, BS_PUSHBUTTON, 0});
  // Starts as true, so the check below also fails if the queued step never runs.
  bool ownerEnabled = true;
  // RunModal does not return until the dialog ends, so the steps are queued first and run inside
  // its loop. The locals taken by reference outlive that loop.
  RunLater([&] {
    Window options = FindWindowByCaption("Options");
    ownerEnabled = IsEnabled(main);
    PressKey(options, 'O', FCONTROL);  // the owner is disabled: no accelerator
    Click(FindControl(options, 610));
  });
  EXPECT_EQ(RunModal(dlg, EndOnOk), 5);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsEnabled(main));
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(Count("command 402 1"), 0);

  // The close box of a modal dialog ends it with IDCANCEL.
  Window second = CreateDialog({"Second", 0, 0, 50, 30, WS_CAPTION | WS_SYSMENU}, main);
  RunLater([] { Close(FindWindowByCaption("Second")); });
  EXPECT_EQ(RunModal(second, Record), IDCANCEL);

  // A modal dialog owned by another window leaves the table's window enabled, and its
  // loop translates no accelerators: the key is the dialog's. The modal loop of the
  // table's own window translates them.
  Window other = CreateDialog({"Other", 0, 40, 100, 30, WS_CAPTION}, main);
  ShowModeless(other, Record);
  Window picker = CreateDialog({"Picker", 0, 0, 100, 60, WS_CAPTION | WS_SYSMENU}, other);
  log.clear();
  RunLater([] {
    PressKey(FindWindowByCaption("Picker"), 'O', FCONTROL);
    Close(FindWindowByCaption("Picker"));
  });
  EXPECT_EQ(RunModal(picker, Record), IDCANCEL);
  // The key arrives as plain key 79, the code of 'O', and not as command 402. The close box ends
  // the dialog without any command line in the log.
  EXPECT_EQ(log, (std::vector<std::string>{"init", "keydown 79"}));
  RunLater([main] {
    PressKey(main, 'O', FCONTROL);
    EndDialog(main, 0);
  });
  EXPECT_EQ(RunModal(main, Record), 0);
  EXPECT_EQ(Count("command 402 1"), 1);
}

// Returning 1 for the close request marks it as handled and keeps the window; with 0 the layer
// goes on to destroy it.
intptr_t KeepOpen(Window, const Message& m) {
  return m.msg == WM_SYSCOMMAND && m.code == SC_CLOSE ? 1 : 0;
}

TEST_F(UiTest, CloseBoxDestroysAModelessDialogUnlessHandled) {
  Window kept = CreateDialog({"Kept", 0, 0, 50, 30, WS_CAPTION | WS_SYSMENU}, kNoWindow);
  Window gone = CreateDialog({"Gone", 0, 0, 50, 30, WS_CAPTION | WS_SYSMENU}, kept);
  Window owned = CreateDialog({"Owned", 0, 0, 50, 30, WS_CAPTION}, gone);
  ShowModeless(kept, KeepOpen);
  ShowModeless(gone, Record);
  ShowModeless(owned, Record);
  log.clear();
  PressKey(gone, VK_ESCAPE);  // Escape is IDCANCEL; it closes nothing by itself
  EXPECT_EQ(log, std::vector<std::string>{"command 2 0"});
  EXPECT_TRUE(IsWindow(gone));
  // The kept window owns the other two. Had its close gone through, they would have been destroyed
  // with it, and the next step would show nothing.
  Close(kept);
  Close(gone);
  EXPECT_TRUE(IsWindow(kept));
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(IsWindow(owned));  // owned windows go with their owner
  EXPECT_EQ(FindWindowByCaption("Gone"), kNoWindow);
}

TEST_F(UiTest, MessageBoxesAnswerFromTheScriptOrFromTheirButtons) {
  AnswerNextMessageBox(IDYES);
  EXPECT_EQ(MessageBox(kNoWindow, "Are you sure?", "Exit QVX", MB_YESNO | MB_ICONWARNING), IDYES);
  // A shown box is recorded as caption, text and style joined by bars. The 52 is MB_YESNO (4) plus
  // MB_ICONWARNING (48).
  EXPECT_EQ(MessageBoxesShown().back(), "Exit QVX|Are you sure?|52");

  // Without a scripted answer the box shows; its "No" button answers.
  RunLater([] { Click(FindControl(FindWindowByCaption("Warning"), IDNO)); });
  EXPECT_EQ(MessageBox(kNoWindow, "Images of Fisheye set\r\nSelect", "Warning", MB_YESNO), IDNO);
  RunLater([] { Close(FindWindowByCaption("Info:")); });
  EXPECT_EQ(MessageBox(kNoWindow, "This is", "Info:", MB_OK | MB_ICONINFORMATION), IDOK);

  // Keys typed on the X server's keyboard move the focus round the buttons; the button
  // that holds it shows the focus mark, and Return presses it: at first the first button.
  struct Keys {
    const char* name;
    std::vector<std::pair<int, uint8_t>> typed;  // before Return
    int focused;                                 // the button that then holds the focus
  };
  // With two buttons each of these moves leads to the second one: Tab, Right and Down step
  // forward, and Shift+Tab goes back past the first button round to the last.
  const Keys rows[] = {
      {"Return", {}, 0},
      {"Tab, Return", {{VK_TAB, 0}}, 1},
      {"Right, Return", {{VK_RIGHT, 0}}, 1},
      {"Shift+Tab, Return", {{VK_TAB, FSHIFT}}, 1},
      {"Down, Return", {{VK_DOWN, 0}}, 1},
  };
  struct Box {
    uint32_t style;
    int buttons[2];
  };
  for (const Box& box : {Box{MB_YESNO, {IDYES, IDNO}}, Box{MB_OKCANCEL, {IDOK, IDCANCEL}}}) {
    for (const Keys& row : rows) {
      SCOPED_TRACE(row.name);
      RunLater([&] {
        const Window shown = FindWindowByCaption("Keys");
        const Window first = FindControl(shown, box.buttons[0]);
        const Window focused = FindControl(shown, box.buttons[row.focused]);
        const Window other = FindControl(shown, box.buttons[1 - row.focused]);
        // Keys typed on the screen go to whichever window the X server gives the keyboard. The box
        // therefore needs the server's focus and the first button the toolkit's before anything is
        // typed.
        const bool ready =
            RunUntil([&] { return ScreenFocus() == shown && GetFocus() == first; }, 5000);
        EXPECT_TRUE(ready) << "the box has the keyboard, its first button the focus";
        for (auto [key, modifiers] : row.typed)
          PressKeyOnScreen(key, modifiers);
        // Return is typed only once the expected button holds the focus, since it would otherwise
        // press another one and end the box with a misleading answer.
        if (ready && RunUntil([&] { return GetFocus() == focused; }, 5000)) {
          EXPECT_TRUE(ShowsFocusMark(focused));
          EXPECT_FALSE(ShowsFocusMark(other));
          PressKeyOnScreen(VK_RETURN);
          EXPECT_TRUE(RunUntil([&] { return !IsVisible(shown); }, 5000)) << "Return ends the box";
        } else {
          ADD_FAILURE() << "the focus went to another button";
        }
        if (IsVisible(shown)) Close(shown);  // a failed step never leaves the box waiting
      });
      EXPECT_EQ(MessageBox(kNoWindow, "Go on?", "Keys", box.style), box.buttons[row.focused]);
    }
  }
}

TEST_F(UiTest, FileDialogsAndFolderPickerTakeScriptedAnswers) {
  FileDialogRequest save;
  save.save = true;
  save.title = "Save OV frame";
  save.filters = {{"Orbivista Files JPG files (*.jpg)", "*.jpg"}};
  save.defaultExtension = "jpg";
  AnswerNextFileDialog("/tmp/pano");
  // A name without an extension gets the default one. In the next case ".BMP" stays as typed,
  // although the filter lists only "*.jpg".
  EXPECT_EQ(RunFileDialog(save), "/tmp/pano.jpg");
  AnswerNextFileDialog("/tmp/pano.BMP");
  EXPECT_EQ(RunFileDialog(save), "/tmp/pano.BMP");
  AnswerNextFileDialog(std::nullopt);
  EXPECT_EQ(RunFileDialog(save), std::nullopt);
  // A cancelled dialog, answered with nullopt, counts as shown too.
  ASSERT_EQ(FileDialogsShown().size(), 3u);
  EXPECT_EQ(FileDialogsShown()[0].title, "Save OV frame");

  AnswerNextFolderPicker("/home/user/shots//");
  // Slashes at the end of the picked folder are dropped, both of them here.
  EXPECT_EQ(BrowseForFolder(kNoWindow, "Select DIR", "/tmp"), "/home/user/shots");
  AnswerNextFolderPicker(std::nullopt);
  EXPECT_EQ(BrowseForFolder(kNoWindow, "Select DIR", "/tmp"), std::nullopt);
  EXPECT_EQ(FolderPickersShown().front(), "Select DIR|/tmp");
}

Window activation_log_window{};
// Writes activation and focus under the window's name. Any window other than the stored one is
// called "A", so the test stores its second window before showing either.
intptr_t ActivationProc(Window window, const Message& m) {
  auto name = [](Window w) {
    return w == activation_log_window ? std::string("B") : std::string("A");
  };
  if (m.msg == WM_ACTIVATE)
    UiTest::log.push_back(name(window) + " activate " + std::to_string(m.code));
  if (m.msg == WM_SETFOCUS) UiTest::log.push_back(name(window) + " focus");
  return 0;
}

TEST_F(UiTest, ActivationAndFocusFollowShowFocusAndClicks) {
  Window a = CreateDialog({"A", 0, 0, 60, 40, WS_CAPTION}, kNoWindow);
  Window b = CreateDialog({"B", 100, 0, 60, 40, WS_CAPTION}, kNoWindow);
  activation_log_window = b;
  ShowModeless(a, ActivationProc);
  ShowModeless(b, ActivationProc);
  EXPECT_EQ(GetActiveWindow(), b);
  log.clear();
  SetFocus(a);
  EXPECT_EQ(GetFocus(), a);
  SetFocus(a);  // already active and focused: nothing
  ASSERT_TRUE(RunUntil([&] { return IsVisible(b); }, 2000));
  MouseDown(b, 5, 5);
  MouseUp(b, 5, 5);
  // The window losing activation hears of it before the other one gains it. SetFocus activates
  // with code 1, a mouse press with code 2, and the second SetFocus on the same window adds no
  // line.
  EXPECT_EQ(log, (std::vector<std::string>{"B activate 0", "A activate 1", "A focus",
                                           "A activate 0", "B activate 2"}));
  ShowWindow(b, SW_HIDE);
  EXPECT_FALSE(IsVisible(b));
  // Hiding the active window does not pass activation on to the one still visible.
  EXPECT_EQ(GetActiveWindow(), kNoWindow);
}

Cursor hand_cursor{};
// Answers for one control only. Returning 1 keeps the cursor just set; with 0 the layer chooses
// its own, which the test sees as the arrow over a label and the text cursor over the edit box.
intptr_t CursorProc(Window window, const Message& m) {
  if (m.msg == WM_SETCURSOR && GetDlgCtrlID(m.source) == 100) {
    SetCursor(hand_cursor);
    return 1;
  }
  return 0;
}

TEST_F(UiTest, SetCursorAsksTheDialogAboutTheControlUnderTheMouse) {
  hand_cursor = LoadCursorResource("cross");
  ASSERT_NE(hand_cursor, Cursor{});
  EXPECT_EQ(LoadCursorResource("missing"), Cursor{});
  Window dlg = BuildSampleDialog(CursorProc);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(dlg); }, 2000));
  MouseMove(dlg, 20, 15);  // over button 100
  EXPECT_EQ(GetCursor(), hand_cursor);
  MouseMove(dlg, 130, 40);  // over a plain label: the dialog's own area, the arrow
  EXPECT_EQ(GetCursor(), LoadStandardCursor(StandardCursor::Arrow));
  MouseMove(dlg, 130, 85);  // over the edit box
  EXPECT_EQ(GetCursor(), LoadStandardCursor(StandardCursor::IBeam));
}

TEST_F(UiTest, BitmapsTooltipsAndIconsFromResources) {
  Window dlg = CreateDialog({"Bitmaps", 0, 0, 60, 40, WS_CAPTION}, kNoWindow);
  Window button =
      CreateControl(dlg, {ControlClass::Button, 415, "", 5, 5, 18, 17, BS_BITMAP | BS_FLAT, 0});
  // No call gives this control a picture: it finds the bitmap through its text, written here in
  // capitals, while the explicit load below uses small letters. The pixels checked at the end are
  // those of this control.
  Window image =
      CreateControl(dlg, {ControlClass::Static, -1, "ARROW", 30, 5, 10, 10, SS_BITMAP, 0});
  Bitmap arrow = LoadBitmapResource("arrow");
  ASSERT_NE(arrow, Bitmap{});
  EXPECT_EQ(BitmapSize(arrow).x, 4);
  EXPECT_EQ(LoadBitmapResource("mouse"), Bitmap{});
  SetButtonImage(button, arrow);
  AddTooltip(button, " Moving left ");
  EXPECT_EQ(Tooltip(button), " Moving left ");
  ShowModeless(dlg, Record);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(dlg); }, 2000));
  Capture shot = CaptureWindow(image);
  EXPECT_EQ(shot.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(shot.At(3, 2), RGB(255, 255, 255));
  EXPECT_EQ(shot.At(1, 2), RGB(0, 0, 255));
}

TEST_F(UiTest, WindowScrollBarsAndResizing) {
  Window view = CreateDialog({"Main rect window", 0, 0, 200, 100,
                              WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_HSCROLL | WS_VSCROLL},
                             kNoWindow);
  ShowModeless(view, Record);
  // The template's 200 x 100 units are 300 x 163 pixels, and each scroll bar takes 16 of them from
  // the client area.
  EXPECT_EQ(GetClientRect(view).Width(), 300 - 16);
  EXPECT_EQ(GetClientRect(view).Height(), 163 - 16);
  SetScrollRange(view, SB_HORZ, 0, 1710, false);
  // A position beyond the range is cut to its end, 1710. In the reversed range 0 to -20 the
  // position stays at 0 whatever is set.
  SetScrollPos(view, SB_HORZ, 2000, true);
  EXPECT_EQ(GetScrollPos(view, SB_HORZ), 1710);
  SetScrollRange(view, SB_VERT, 0, -20, false);  // nothing to scroll
  SetScrollPos(view, SB_VERT, 5, true);
  EXPECT_EQ(GetScrollPos(view, SB_VERT), 0);
  log.clear();
  ScrollRequest(view, SB_HORZ, SB_PAGEDOWN);
  ScrollRequest(view, SB_VERT, SB_THUMBTRACK, 33);
  EXPECT_EQ(log, (std::vector<std::string>{"hscroll 0 3 0", "vscroll 5 33"}));
  SetWindowPos(view, 0, 0, 400, 200, SWP_NOMOVE | SWP_NOZORDER);
  // The size passed to SetWindowPos comes out as the client size, with nothing taken off for the
  // scroll bars as there was for the template's size.
  EXPECT_EQ(GetClientRect(view).Width(), 400);
  EXPECT_EQ(GetClientRect(view).Height(), 200);
}

TEST_F(UiTest, ScrollBarAndTrackbarAnswerTheMouse) {
  Window view = CreateDialog({"View", 0, 0, 200, 100, WS_CAPTION | WS_VSCROLL}, kNoWindow);
  Window track = CreateControl(view, {ControlClass::Trackbar, 599, "", 5, 5, 60, 12, TBS_HORZ, 0});
  TrackbarSetRange(track, 0, 255, false);
  TrackbarSetPageSize(track, 1);
  TrackbarSetPos(track, 127, false);
  SetScrollRange(view, SB_VERT, 0, 100, false);
  SetScrollPos(view, SB_VERT, 50, true);
  ShowModeless(view, Record);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(view); }, 2000));
  log.clear();
  // The bar's lower arrow, right of the client area: a line down, and the position stays
  // where the window put it.
  int right = GetClientRect(view).Width() + 8, bottom = GetClientRect(view).Height() - 8;
  MouseDown(view, right, bottom);
  MouseUp(view, right, bottom);
  EXPECT_EQ(GetScrollPos(view, SB_VERT), 50);
  // The trackbar (8, 8; 90 x 20 px): a click right of its thumb pages down.
  MouseDown(view, 90, 16);
  MouseUp(view, 90, 16);
  // The trackbar moves its own thumb and then notifies, whereas the window's scroll bar above only
  // notifies and leaves the position to the window. Both end the mouse action with a line of code
  // 8 on release.
  EXPECT_EQ(TrackbarPosition(track), 128);
  EXPECT_EQ(log, (std::vector<std::string>{"vscroll 1 0", "vscroll 8 0", "hscroll 599 3 0",
                                           "hscroll 599 8 0"}));
}

// Paints the whole client area in the colour of the moment.
uint32_t paint_colour = 0;
// Fills the whole canvas at each paint, whatever part was asked for. If only a part changes on the
// screen, the layer has held the painting to the invalid area.
intptr_t FillProc(Window, const Message& m) {
  if (m.msg == WM_PAINT)
    m.canvas->FillRect({0, 0, m.canvas->Width(), m.canvas->Height()}, paint_colour);
  return 0;
}

TEST_F(UiTest, InvalidatingARectangleRepaintsOnlyThatPart) {
  Window view = CreateDialog({"Partial", 0, 0, 100, 60, WS_CAPTION}, kNoWindow);
  paint_colour = RGB(255, 0, 0);
  ShowModeless(view, FillProc);
  // No wait for visibility comes before this capture, nor an UpdateWindow before the last one in
  // this test: a capture is expected to show the pending paint as done.
  ASSERT_EQ(CaptureWindow(view).At(50, 50), RGB(255, 0, 0));
  paint_colour = RGB(0, 255, 0);
  Rect dab{40, 40, 72, 72};
  InvalidateRect(view, &dab, false);
  UpdateWindow(view);
  Capture shot = CaptureWindow(view);
  // The right and bottom edges of the rectangle are excluded: 40 and 71 are repainted in green, 39
  // and 72 keep the red of the first paint.
  EXPECT_EQ(shot.At(40, 40), RGB(0, 255, 0));
  EXPECT_EQ(shot.At(71, 71), RGB(0, 255, 0));
  EXPECT_EQ(shot.At(39, 40), RGB(255, 0, 0));
  EXPECT_EQ(shot.At(72, 50), RGB(255, 0, 0));
  InvalidateRect(view, nullptr, false);
  EXPECT_EQ(CaptureWindow(view).At(5, 5), RGB(0, 255, 0));
}

}  // namespace
}  // namespace qvx::ui::test
