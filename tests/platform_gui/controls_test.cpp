// Controls as the user meets them: where an edit box puts its text, the rows a list box
// shows, the colours of a drop-down list opened over a coloured dialog, and a list filled
// at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/ui.h"
#include "tests/platform_gui/ui_fixture.h"

namespace qvx::ui::test {
namespace {

using namespace automation;

constexpr uint32_t kBlack = RGB(0, 0, 0);

int Luminance(uint32_t c) {
  return static_cast<int>((299 * (c >> 16 & 255) + 587 * (c >> 8 & 255) + 114 * (c & 255)) / 1000);
}

// The columns of a capture that hold pixels far from `back`, first and last; -1 for none.
struct Ink {
  int left = -1, right = -1;
};
Ink InkColumns(const Capture& shot, uint32_t back) {
  Ink ink;
  for (int x = 0; x < shot.width; ++x)
    for (int y = 0; y < shot.height; ++y)
      if (std::abs(Luminance(shot.At(x, y)) - Luminance(back)) > 60) {
        if (ink.left < 0) ink.left = x;
        ink.right = x;
        break;
      }
  return ink;
}

Window ShownDialog(const char* caption, int width, int height) {
  Window dialog = CreateDialog({caption, 10, 10, width, height, WS_CAPTION}, kNoWindow);
  SetColours(dialog, kBlack, RGB(180, 180, 160));
  return dialog;
}

void Show(Window dialog) {
  ShowModeless(dialog, UiTest::Record);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(dialog); }, 2000));
}

TEST_F(UiTest, EditBoxesPlaceTheirTextByTheirAlignment) {
  struct Case {
    uint32_t style;
    const char* text;
    const char* where;  // "left", "centre", "right"
  } cases[] = {
      {ES_LEFT, "0.000", "left"},
      {ES_CENTER, "0.000", "centre"},
      {ES_RIGHT, "0.000", "right"},
      {ES_CENTER | ES_AUTOHSCROLL, "-12", "centre"},
      // Wider than the box: it starts at the left, as in any edit box.
      {ES_CENTER | ES_AUTOHSCROLL, "1234567890123", "left"},
  };
  const uint32_t back = RGB(255, 255, 0);
  Window dialog = ShownDialog("Fields", 60, 20 * static_cast<int>(std::size(cases)));
  std::vector<Window> edits;
  for (const Case& c : cases) {
    Window edit = CreateControl(dialog, {ControlClass::Edit, 3300 + static_cast<int>(edits.size()),
                                         c.text, 5, 5 + 18 * static_cast<int>(edits.size()), 30, 11,
                                         c.style, WS_EX_CLIENTEDGE | WS_EX_STATICEDGE});
    SetColours(edit, RGB(0, 0, 255), back);
    edits.push_back(edit);
  }
  Show(dialog);
  for (size_t i = 0; i < edits.size(); ++i) {
    const Case& c = cases[i];
    const Capture shot = CaptureWindow(edits[i]);
    const Ink ink = InkColumns(shot, back);
    ASSERT_GE(ink.left, 0) << c.text;
    const int leftGap = ink.left, rightGap = shot.width - 1 - ink.right;
    if (std::string(c.where) == "left") {
      EXPECT_LE(leftGap, 4) << c.text;
    } else if (std::string(c.where) == "centre") {
      EXPECT_LE(std::abs(leftGap - rightGap), 3) << c.text << ": " << leftGap << " | " << rightGap;
      EXPECT_GT(leftGap, 6) << c.text;
    } else {
      EXPECT_LE(rightGap, 5) << c.text;
      EXPECT_GT(leftGap, rightGap + 6) << c.text;
    }
  }

  // Typing keeps a centred text centred, and a click lands on the text where it shows:
  // just left of its first character the caret goes before it.
  TypeText(edits[1], "1.5");
  const Capture typed = CaptureWindow(edits[1]);
  const Ink ink = InkColumns(typed, back);
  EXPECT_LE(std::abs(ink.left - (typed.width - 1 - ink.right)), 3);
  MouseDown(edits[1], ink.left - 1, typed.height / 2);
  MouseUp(edits[1], ink.left - 1, typed.height / 2);
  PressKey(edits[1], '7');
  EXPECT_EQ(GetWindowText(edits[1]), "71.5");
}

int CountPixels(const Capture& shot, bool (*is)(uint32_t)) {
  return static_cast<int>(std::count_if(shot.pixels.begin(), shot.pixels.end(), is));
}
bool IsBluish(uint32_t c) {
  return (c & 255) > (c >> 16 & 255) + 60 && (c & 255) > (c >> 8 & 255) + 60;
}
bool IsGreen(uint32_t c) {  // the text colour RGB(0, 255, 0), anti-aliased
  return (c >> 8 & 255) > 200 && (c >> 16 & 255) < 100 && (c & 255) < 100;
}

TEST_F(UiTest, ListBoxesShowWholeRowsAndPaintNothingBelowThem) {
  const uint32_t listBack = RGB(240, 230, 255);
  Window dialog = ShownDialog("Lists", 240, 200);
  // The converter's layout: the list reaches 5 units into the buttons below it.
  Window whole = CreateControl(dialog, {ControlClass::ListBox, 101, "", 5, 5, 100, 170,
                                        LBS_SORT | LBS_NOTIFY | WS_VSCROLL, WS_EX_CLIENTEDGE});
  Window asked = CreateControl(dialog, {ControlClass::ListBox, 102, "", 120, 5, 100, 170,
                                        LBS_NOINTEGRALHEIGHT | WS_VSCROLL, WS_EX_CLIENTEDGE});
  Window button = CreateControl(
      dialog, {ControlClass::Button, 103, "Browse...", 5, 170, 50, 14, BS_PUSHBUTTON, 0});
  for (Window list : {whole, asked}) {
    SetColours(list, kBlack, listBack);
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
      names.push_back("pic_" + std::to_string(1000 + i) + ".jpg");
    AddStrings(list, names);
    SetCurSel(list, 0);
  }
  Show(dialog);
  // The other list holds the keyboard: this one shows its selected row without the focus
  // box.
  SetFocus(asked);

  // The selected row's band gives the height of a row.
  const Capture shot = CaptureWindow(whole);
  int row = 0;
  while (row < shot.height && IsBluish(shot.At(shot.width / 3, row)))
    ++row;
  ASSERT_GT(row, 8);
  EXPECT_EQ(shot.height % row, 0) << "rows of " << row << " in " << shot.height;
  EXPECT_GT(shot.height, DialogUnitsToPixelsY(170) - 4 - row) << "no more than a row less";
  EXPECT_EQ(CaptureWindow(asked).height, DialogUnitsToPixelsY(175) - DialogUnitsToPixelsY(5) - 4)
      << "LBS_NOINTEGRALHEIGHT keeps the height asked for";

  // A click on the last row repaints the list alone: the button below keeps its pixels.
  const Capture before = CaptureWindow(button);
  MouseDown(whole, 10, shot.height - row / 2);
  MouseUp(whole, 10, shot.height - row / 2);
  EXPECT_EQ(GetCurSel(whole), shot.height / row - 1);
  EXPECT_EQ(CaptureWindow(button).pixels, before.pixels) << "the list painted over the button";
}

TEST_F(UiTest, ADroppedListOpensInTheSystemsListColours) {
  const uint32_t green = RGB(0, 255, 0), back = RGB(170, 150, 120);
  Window dialog = ShownDialog("Panel", 100, 80);
  Window seam = CreateControl(dialog, {ControlClass::ComboBox, 604, "", 10, 10, 28, 90,
                                       CBS_DROPDOWNLIST | WS_VSCROLL, WS_EX_CLIENTEDGE});
  SetColours(seam, green, back);
  for (const char* item : {".30", ".40", ".45", ".48"})
    AddString(seam, item);
  SetCurSel(seam, 1);
  Show(dialog);
  // The drop-down list holds the keyboard, as it does once it has been clicked, in a
  // dialog that has the keyboard.
  SetFocus(seam);
  ASSERT_TRUE(RunUntil([&] { return ScreenFocus() == dialog; }, 2000));

  const Capture closed = CaptureWindow(seam);
  EXPECT_GT(CountPixels(closed, [](uint32_t c) { return c == RGB(170, 150, 120); }), 50)
      << "closed, the dialog's background";
  EXPECT_GT(CountPixels(closed, IsGreen), 5) << "closed, the dialog's text colour";

  const Capture opened = CaptureDroppedList(seam);
  ASSERT_GT(opened.width, 0);
  const int area = opened.width * opened.height;
  EXPECT_GT(CountPixels(opened, [](uint32_t c) { return c == RGB(255, 255, 255); }), area / 3)
      << "a white list";
  EXPECT_GT(CountPixels(opened, [](uint32_t c) { return Luminance(c) < 60 && !IsBluish(c); }), 20)
      << "black items";
  EXPECT_EQ(CountPixels(opened, IsGreen), 0) << "no green text";
  EXPECT_EQ(CountPixels(opened, [](uint32_t c) { return c == RGB(170, 150, 120); }), 0);
  // The chosen item is highlighted: a band of the selection colour with white text in it.
  int highlighted = 0;
  for (int y = 0; y < opened.height; ++y)
    highlighted += IsBluish(opened.At(opened.width / 2, y));
  EXPECT_GT(highlighted, 8);
  EXPECT_LT(highlighted, opened.height / 3);

  EXPECT_EQ(GetCurSel(seam), 1) << "closed without a choice";
  EXPECT_EQ(UiTest::Count("command 604 " + std::to_string(CBN_SELENDOK)), 0);
  // The list's window gave the keyboard back to the dialog, and the dialog to the list.
  EXPECT_TRUE(RunUntil([&] { return CaptureWindow(seam).pixels == closed.pixels; }, 2000))
      << "and back in the dialog's colours";
}

TEST_F(UiTest, AListFilledAtOnceEqualsOneAddStringPerText) {
  // Equal texts, texts equal but for case, an empty one, and texts that sort before and
  // after the item already selected.
  const std::vector<std::string> texts = {"c.jpg", "A.jpg", "a.jpg",  "d.jpg", "B.JPG", "",
                                          "e.jpg", "a.jpg", "_x.jpg", "D.jpg", "Z.jpg"};
  struct Case {
    ControlClass cls;
    uint32_t style;
  } cases[] = {
      {ControlClass::ListBox, LBS_SORT | LBS_NOTIFY},
      {ControlClass::ListBox, LBS_NOTIFY},
      {ControlClass::ComboBox, CBS_DROPDOWNLIST | CBS_SORT},
      {ControlClass::ComboBox, CBS_DROPDOWNLIST},
  };
  Window dialog = ShownDialog("Fill", 200, 120);
  Show(dialog);
  int id = 100;
  for (const Case& c : cases) {
    Window one = CreateControl(dialog, {c.cls, id++, "", 5, 5, 80, 100, c.style, 0});
    Window all = CreateControl(dialog, {c.cls, id++, "", 100, 5, 80, 100, c.style, 0});
    for (Window list : {one, all}) {
      AddString(list, "b.jpg");
      AddString(list, "d.jpg");
      SetCurSel(list, 1);
    }
    for (const std::string& text : texts)
      AddString(one, text);
    AddStrings(all, texts);
    ASSERT_EQ(GetCount(all), GetCount(one)) << "style " << c.style;
    for (int i = 0; i < GetCount(one); ++i)
      EXPECT_EQ(GetItemText(all, i), GetItemText(one, i)) << "style " << c.style << ", row " << i;
    EXPECT_EQ(GetCurSel(all), GetCurSel(one)) << "style " << c.style;
    EXPECT_EQ(GetItemText(all, GetCurSel(all)), "d.jpg") << "style " << c.style;
  }
  EXPECT_EQ(UiTest::log, std::vector<std::string>{"init"}) << "filling notifies nothing";
}

}  // namespace
}  // namespace qvx::ui::test
