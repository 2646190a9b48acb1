// What the windows show on the screen: titles, message-box icons, mnemonics and sizes,
// greyed disabled buttons, menu separators and controls of zero width.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/display.h"
#include "platform/ui.h"
#include "tests/platform_gui/ui_fixture.h"

namespace qvx::ui::test {
namespace {

using namespace automation;

bool IsGrey(uint32_t c) {
  return (c >> 16 & 255) == (c >> 8 & 255) && (c >> 8 & 255) == (c & 255);
}
int Luminance(uint32_t c) {
  return static_cast<int>((299 * (c >> 16 & 255) + 587 * (c >> 8 & 255) + 114 * (c & 255)) / 1000);
}
int CountPixels(const Capture& shot, uint32_t colour) {
  return static_cast<int>(std::count(shot.pixels.begin(), shot.pixels.end(), colour));
}

TEST_F(UiTest, TitleReachesTheWindowSystem) {
  Window main = CreateDialog({"Program", 0, 0, 200, 30, WS_CAPTION | WS_SYSMENU}, kNoWindow);
  ShowModeless(main, Record);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(main); }, 2000));
  EXPECT_EQ(ScreenTitle(main), "Program");
  SetWindowText(main, " Vexa /home/ana/sets/shot_0001.jpg");
  EXPECT_EQ(GetWindowText(main), " Vexa /home/ana/sets/shot_0001.jpg");
  EXPECT_EQ(ScreenTitle(main), " Vexa /home/ana/sets/shot_0001.jpg");
}

// The message box of `style` as it stands on the screen, read inside its loop.
struct ShownBox {
  std::vector<std::string> buttons;
  bool hasIcon = false;
  Capture icon;
  Capture firstButton;
};

ShownBox ShowAndRead(uint32_t style, int answerKey, int* answer) {
  ShownBox shown;
  RunLater([&shown, answerKey] {
    Window box = FindWindowByCaption("Box");
    ASSERT_TRUE(RunUntil([&] { return IsVisible(box); }, 2000));
    for (int id : {IDOK, IDYES, IDNO, IDCANCEL})
      if (Window b = FindControl(box, id); b != kNoWindow) shown.buttons.push_back(Text(b));
    Window icon = FindControl(box, kMessageBoxIconId);
    shown.hasIcon = icon != kNoWindow;
    if (shown.hasIcon) shown.icon = CaptureWindow(icon);
    shown.firstButton = CaptureWindow(
        FindControl(box, IDYES) != kNoWindow ? FindControl(box, IDYES) : FindControl(box, IDOK));
    if (answerKey)
      PressKey(box, answerKey, FALT);
    else
      Close(box);
  });
  *answer = MessageBox(kNoWindow, "Are you sure?", "Box", style);
  return shown;
}

TEST_F(UiTest, MessageBoxesShowTheIconOfTheirStyle) {
  struct Case {
    uint32_t style;
    bool icon;
    uint32_t colour;  // a colour that only that icon has
  } cases[] = {
      {MB_OK | MB_ICONINFORMATION, true, RGB(30, 110, 215)},
      {MB_YESNO | MB_ICONWARNING, true, RGB(255, 205, 0)},
      {MB_YESNO | MB_ICONQUESTION, true, RGB(30, 110, 215)},
      {MB_OK | MB_ICONERROR, true, RGB(220, 45, 40)},
      {MB_OK, false, 0},
  };
  for (const Case& c : cases) {
    int answer = 0;
    ShownBox shown = ShowAndRead(c.style, 0, &answer);
    ASSERT_EQ(shown.hasIcon, c.icon) << "style " << c.style;
    if (!c.icon) continue;
    EXPECT_EQ(shown.icon.width, 33);
    EXPECT_GT(CountPixels(shown.icon, c.colour), 200) << "style " << c.style;
  }
  // The question and the information icons differ by their glyph.
  int answer = 0;
  Capture question = ShowAndRead(MB_YESNO | MB_ICONQUESTION, 0, &answer).icon;
  Capture information = ShowAndRead(MB_OK | MB_ICONINFORMATION, 0, &answer).icon;
  EXPECT_NE(question.pixels, information.pixels);
}

// The dark pixels of a button's text: the bottom row of them is an underline under the
// first letter when the text marks a mnemonic, and the text's baseline otherwise.
struct TextInk {
  int left = 1 << 20, right = -1, bottomLeft = 1 << 20, bottomRight = -1;
};
TextInk InkOf(const Capture& button) {
  TextInk ink;
  int bottom = -1;
  // Inside the button's 3-D edges.
  for (int y = 3; y < button.height - 3; ++y)
    for (int x = 3; x < button.width - 3; ++x)
      if (Luminance(button.At(x, y)) < 90) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        bottom = std::max(bottom, y);
      }
  for (int x = 3; x < button.width - 3; ++x)
    if (bottom >= 0 && Luminance(button.At(x, bottom)) < 90) {
      ink.bottomLeft = std::min(ink.bottomLeft, x);
      ink.bottomRight = std::max(ink.bottomRight, x);
    }
  return ink;
}

TEST_F(UiTest, MessageBoxButtonsUnderlineTheirMnemonicAndAnswerAltLetter) {
  int answer = 0;
  ShownBox shown = ShowAndRead(MB_YESNO | MB_ICONWARNING, 'N', &answer);
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(shown.buttons, (std::vector<std::string>{"&Yes", "&No"}));
  TextInk ink = InkOf(shown.firstButton);
  ASSERT_GE(ink.right, 0) << "the button shows its text";
  const int textWidth = ink.right - ink.left + 1, lineWidth = ink.bottomRight - ink.bottomLeft + 1;
  EXPECT_LE(ink.bottomLeft - ink.left, 1) << "the line starts under the Y";
  EXPECT_GE(lineWidth, 4);
  EXPECT_LT(lineWidth * 2, textWidth) << "a line under one letter, not a row of text";

  ShowAndRead(MB_YESNO | MB_ICONWARNING, 'Y', &answer);
  EXPECT_EQ(answer, IDYES);
  ShowAndRead(MB_YESNOCANCEL, 'N', &answer);
  EXPECT_EQ(answer, IDNO);
}

// A message box as it stands on the screen: its client area and its text's control in
// screen pixels, the text it shows and the pixels of that text.
struct BoxLayout {
  Rect client, text;
  std::string shownText;
  Capture textPixels;
};

BoxLayout ShowAndMeasure(const std::string& text, const std::string& caption, uint32_t style) {
  BoxLayout shown;
  RunLater([&shown, caption] {
    Window box = FindWindowByCaption(caption);
    ASSERT_TRUE(RunUntil([&] { return IsVisible(box); }, 2000));
    const Point origin = ClientToScreen(box, {0, 0});
    const Rect client = GetClientRect(box);
    shown.client = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    Window label = FindControl(box, -1);
    shown.text = GetWindowRect(label);
    shown.shownText = Text(label);
    shown.textPixels = CaptureWindow(label);
    Close(box);
  });
  MessageBox(kNoWindow, text, caption, style);
  return shown;
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string WithoutBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == '\n' || c == '\r' || c == ' '; });
  return text;
}

// The rows of text drawn in a capture: runs of rows with dark pixels.
int InkLines(const Capture& shot) {
  int lines = 0;
  bool inLine = false;
  for (int y = 0; y < shot.height; ++y) {
    bool ink = false;
    for (int x = 0; x < shot.width; ++x)
      ink = ink || Luminance(shot.At(x, y)) < 128;
    lines += ink && !inLine;
    inLine = ink;
  }
  return lines;
}

TEST_F(UiTest, MessageBoxesFitTheirTextAndTitleOnTheScreen) {
  // Short texts keep the size they always had.
  struct Sized {
    std::string text, caption;
    uint32_t style;
    int width, height;
  } sized[] = {
      {"Are you sure?", "Exit QVX", MB_YESNO | MB_ICONWARNING, 198, 104},
      {"Images of Fisheye set\r\nSelect", "Warning", MB_YESNO, 198, 102},
  };
  for (const Sized& c : sized) {
    const BoxLayout box = ShowAndMeasure(c.text, c.caption, c.style);
    EXPECT_EQ(box.client.Width(), c.width) << c.text;
    EXPECT_EQ(box.client.Height(), c.height) << c.text;
  }

  // Long texts wrap at blanks, and a long path where a line ends: the box stays on the
  // screen, and every line of its text is drawn whole inside it. (The texts have no
  // letters with dots, so that each line's pixels are one run of rows.)
  const platform::ScreenMode screen = platform::QueryScreen();
  std::string sentences;
  for (int i = 0; i < 30; ++i)
    sentences += "The set could not be read. ";
  const std::string path = "/home/ana/sets/" + std::string(281, 'a') + ".bmp";
  for (const std::string& text : {path + "\nName too long.", sentences}) {
    const BoxLayout box = ShowAndMeasure(text, "Panorama not saved", MB_OK | MB_ICONWARNING);
    EXPECT_GE(box.client.left, 0);
    EXPECT_LE(box.client.right, screen.width);
    EXPECT_TRUE(Inside(box.text, box.client));
    EXPECT_EQ(WithoutBreaks(box.shownText), WithoutBreaks(text));
    const int lines =
        static_cast<int>(std::count(box.shownText.begin(), box.shownText.end(), '\n')) + 1;
    EXPECT_GE(lines, 3) << box.shownText;
    EXPECT_EQ(InkLines(box.textPixels), lines);
    const Capture& ink = box.textPixels;
    for (int y = 0; y < ink.height; ++y)
      EXPECT_GE(Luminance(ink.At(ink.width - 1, y)), 128) << "a line runs out of its control";
  }

  // A longer title widens the box, up to the screen's width.
  int lastWidth = 0;
  for (const std::string& title :
       {std::string("Box"), std::string("Save Logo Completed"), std::string(300, 'T')}) {
    const BoxLayout box = ShowAndMeasure("Saved.", title, MB_OK | MB_ICONINFORMATION);
    EXPECT_GT(box.client.Width(), lastWidth) << title;
    EXPECT_LE(box.client.Width(), screen.width);
    lastWidth = box.client.Width();
  }
}

TEST_F(UiTest, AltLetterClicksTheMarkedButtonOfTheWindowOnly) {
  Window dlg = CreateDialog({"Mnemonics", 0, 0, 160, 60, WS_CAPTION | WS_SYSMENU}, kNoWindow);
  CreateControl(dlg, {ControlClass::Button, 610, "&Save", 5, 5, 40, 14, BS_PUSHBUTTON, 0});
  Window check =
      CreateControl(dlg, {ControlClass::Button, 611, "S&ound", 5, 25, 60, 10, BS_AUTOCHECKBOX, 0});
  Window off = CreateControl(dlg, {ControlClass::Button, 612, "&Dim", 60, 5, 40, 14, 0, 0});
  CreateControl(dlg, {ControlClass::Button, 613, "R&&D", 100, 5, 40, 14, 0, 0});
  EnableWindow(off, false);
  ShowModeless(dlg, Record);
  log.clear();
  PressKey(dlg, 'S', FALT);
  PressKey(dlg, 'O', FALT);
  PressKey(dlg, 'D', FALT);  // "&Dim" is disabled and "R&&D" shows a plain '&'
  PressKey(dlg, 'S');        // without Alt: a key for the dialog, no click
  EXPECT_EQ(Count("command 610 0"), 1);
  EXPECT_EQ(Count("command 611 0"), 1);
  EXPECT_EQ(Count("command 612 0") + Count("command 613 0"), 0);
  EXPECT_TRUE(IsChecked(check));
}

TEST_F(UiTest, DisabledBitmapButtonIsDrawnGreyed) {
  Window dlg = CreateDialog({"Toolbar", 0, 0, 60, 30, WS_CAPTION}, kNoWindow);
  Window button =
      CreateControl(dlg, {ControlClass::Button, 410, "", 5, 5, 16, 16, BS_BITMAP | WS_DISABLED, 0});
  SetButtonImage(button, LoadBitmapResource("arrow"));
  ShowModeless(dlg, Record);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(dlg); }, 2000));
  Capture greyed = CaptureWindow(button);
  EXPECT_TRUE(std::all_of(greyed.pixels.begin(), greyed.pixels.end(), IsGrey));
  EnableWindow(button, true);
  Capture active = CaptureWindow(button);
  EXPECT_GT(CountPixels(active, RGB(255, 0, 0)), 0);
  EXPECT_GT(CountPixels(active, RGB(0, 0, 255)), 0);
  EXPECT_NE(greyed.pixels, active.pixels);
}

TEST_F(UiTest, SeparatorsShowAfterItemsAndAfterSubmenus) {
  Window main = CreateDialog({"Main", 0, 0, 200, 30, WS_CAPTION | WS_SYSMENU}, kNoWindow);
  Menu bar = CreateMenu(), modes = CreateMenu(), sizes = CreateMenu(), compile = CreateMenu();
  AppendMenu(sizes, MF_STRING, 509, "&Size 300x224");
  AppendMenu(compile, MF_STRING, 444, "&Compile automatic");
  AppendMenu(compile, MF_SEPARATOR, 0, "");
  AppendMenu(compile, MF_STRING, 445, "&Compile manual");
  AppendPopup(modes, sizes, "&Viewer window size");
  AppendMenu(modes, MF_SEPARATOR, 0, "");
  AppendPopup(modes, compile, "&Compile options");
  AppendMenu(modes, MF_STRING, 619, "Drum Fisheye images\tF6");
  AppendPopup(bar, modes, "&Modes");
  SetMenu(main, bar);
  ShowModeless(main, Record);
  EXPECT_EQ(ShownMenu(main),
            (std::vector<std::string>{"&Modes", "  &Viewer window size", "    &Size 300x224", "  -",
                                      "  &Compile options", "    &Compile automatic", "    -",
                                      "    &Compile manual", "  Drum Fisheye images"}));
}

TEST_F(UiTest, AControlOfZeroWidthShowsNothing) {
  Window dlg = CreateDialog({"Progress", 0, 0, 120, 20, WS_CAPTION}, kNoWindow);
  SetColours(dlg, RGB(0, 0, 0), RGB(240, 240, 240));
  Window field = CreateControl(dlg, {ControlClass::Static, 441, " transform", 10, 2, 0, 8, 0, 0});
  SetColours(field, RGB(255, 255, 0), RGB(255, 0, 0));
  ShowModeless(dlg, Record);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(dlg); }, 2000));
  EXPECT_EQ(GetClientRect(field).Width(), 0);
  EXPECT_EQ(CountPixels(CaptureWindow(dlg), RGB(255, 0, 0)), 0);
  SetWindowPos(field, 15, 3, 60, 13, SWP_NOZORDER);
  EXPECT_GT(CountPixels(CaptureWindow(dlg), RGB(255, 0, 0)), 0);
  SetWindowPos(field, 15, 3, 0, 13, SWP_NOZORDER);
  EXPECT_EQ(GetClientRect(field).Width(), 0);
  EXPECT_EQ(CountPixels(CaptureWindow(dlg), RGB(255, 0, 0)), 0) << "no sliver is left";
}

// A drop-down list's colours show in its field, where the chosen item stands, not only on
// the arrow button; one without colours keeps a white field. A third list holds the focus,
// which shows the item selected.
TEST_F(UiTest, DropDownListShowsItsColoursInItsField) {
  Window dlg = CreateDialog({"Lists", 0, 0, 120, 60, WS_CAPTION}, kNoWindow);
  Window coloured = CreateControl(
      dlg, {ControlClass::ComboBox, 3305, "", 5, 5, 60, 90, CBS_DROPDOWNLIST, WS_EX_CLIENTEDGE});
  Window plain = CreateControl(
      dlg, {ControlClass::ComboBox, 3306, "", 5, 22, 60, 90, CBS_DROPDOWNLIST, WS_EX_CLIENTEDGE});
  for (Window list : {coloured, plain}) {
    AddString(list, ".40");
    SetCurSel(list, 0);
  }
  SetColours(coloured, RGB(0, 0, 255), RGB(255, 255, 0));
  Window focused = CreateControl(
      dlg, {ControlClass::ComboBox, 3307, "", 5, 39, 60, 90, CBS_DROPDOWNLIST, WS_EX_CLIENTEDGE});
  ShowModeless(dlg, Record);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(dlg); }, 2000));
  SetFocus(focused);
  // A window manager's focus may reach the dialog first and show a list focused a moment.
  const int h = CaptureWindow(coloured).height;
  EXPECT_TRUE(
      RunUntil([&] { return CaptureWindow(coloured).At(5, h / 2 - 4) == RGB(255, 255, 0); }, 2000))
      << "the field left of the item's text";
  const Capture field = CaptureWindow(coloured);
  const int bluish =
      static_cast<int>(std::count_if(field.pixels.begin(), field.pixels.end(), [](uint32_t c) {
        return (c & 255) > 200 && (c >> 16 & 255) < 100;
      }));
  EXPECT_GT(bluish, 0) << "the item in the text colour";
  EXPECT_EQ(CaptureWindow(plain).At(5, h / 2 - 4), RGB(255, 255, 255));
}

}  // namespace
}  // namespace qvx::ui::test
