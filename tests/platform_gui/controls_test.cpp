// Controls as the user meets them: the contents of lists filled at once.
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

Window ShownDialog(const char* caption, int width, int height) {
  Window dialog = CreateDialog({caption, 10, 10, width, height, WS_CAPTION}, kNoWindow);
  SetColours(dialog, kBlack, RGB(180, 180, 160));
  return dialog;
}

void Show(Window dialog) {
  ShowModeless(dialog, UiTest::Record);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(dialog); }, 2000));
}

TEST_F(UiTest, AListFilledAtOnceEqualsOneAddStringPerText) {
  // Equal texts, texts equal but for case, an empty one, and texts that sort before and
  // after the item already selected.
  const std::vector<std::string> texts = {"c.jpg", "A.jpg", "a.jpg", "d.jpg", "B.JPG", "",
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
