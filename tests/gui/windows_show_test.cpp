// What the stitcher's windows show a newcomer, read from the screen: the menus with
// their separators, the greyed toolbar before a set, the exit question, and after a set
// the title, the Info box and the progress field left at width 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "shell/main_window.h"
#include "shell/positioning_dialog.h"
#include "shell/set_dialog.h"
#include "shell/shell_state.h"
#include "tests/gui/stitcher_fixture.h"
#include "tests/support/fisheye_set.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

// Compares the red, green and blue bytes and ignores the top byte: 0x808080 is grey, 0xFFCD00 is
// not, since 255 differs from 205.
bool IsGrey(uint32_t c) {
  return (c >> 16 & 255) == (c >> 8 & 255) && (c >> 8 & 255) == (c & 255);
}
// The empty check is needed because all_of is true for an empty range; without it a capture with
// no pixels would pass as a greyed button.
bool AllGrey(const Capture& shot) {
  return !shot.pixels.empty() && std::all_of(shot.pixels.begin(), shot.pixels.end(), IsGrey);
}

// Both tests check these ids: wholly grey before a set is loaded, coloured after it.
constexpr int kSetButtons[] = {kCmdSave, kCmdUndo, kCmdAddLogo, kCmdSharpen};

TEST_F(StitcherTest, MenusShowEverySeparatorAndTheToolbarGreysWhatWaitsForASet) {
  PressStart();
  OnMainWindow([](Window main) {
    Settings.SoundOff = 1;
    // Two spaces of indent stand for one menu level and "-" for a separator, so a missing, extra
    // or moved separator fails the comparison just as a changed label does.
    const std::vector<std::string> expected = {
        "&File",
        "  &Open Fisheyes",
        "  -",
        "  &Info",
        "  &Undo",
        "  -",
        "  &Save",
        "  -",
        "  &Exit",
        "&Modes",
        "  &Fisheye mode",
        "    &Portait",
        "    -",
        "    &Landscape",
        "  &Viewer window size",
        "    &Size 300x224",
        "    &Size 320x240",
        "    &Size 360x270",
        "    &Size 400x300",
        "    &Size 480x360",
        "    &Size 640x480",
        "  -",
        "  &Compile options",
        "    &Compile automatic",
        "    -",
        "    &Compile manual",
        "  Drum Fisheye images",
        "&Tools",
        "  Emblemer",
        "  &Add the Logo",
        "  -",
        "  Sharpen",
        "  Gaussian",
        "&Options",
        "  &Options",
        "  -",
        "  &Enable tooltip help",
        "  &Enable line of the seam center",
        "  -",
        "  &Load a user's INI file",
        "  &Save a user's INI file",
        "  -",
        "  &Sound support OFF",
        "&Help",
        "  User's guide",
        "  &Quick Start Guide",
        "  &Equipment Guide",
        "  -",
        "  &Equipment New",
        "  &Orbivista on the Net",
        "  -",
        "  &About Stitcher",
    };
    EXPECT_EQ(ShownMenu(main), expected);

    for (int id : kSetButtons)
      EXPECT_TRUE(AllGrey(CaptureWindow(FindControl(main, id)))) << "button " << id;
    // The counter-check: these buttons do not wait for a set, so a toolbar drawn grey throughout
    // would fail here although the loop above passes.
    for (int id : {kCmdOpenFisheyes, kCmdOptions, kCmdEmblemer, kCmdUsersGuide})
      EXPECT_FALSE(AllGrey(CaptureWindow(FindControl(main, id)))) << "button " << id;

    // The exit question as it shows: its icon and buttons; Alt+N keeps the program.
    ChooseMenu(main, kCmdExit);
  });
  When([] { return IsVisible(FindWindowByCaption("Exit QVX")); },
       [] {
         const Window box = FindWindowByCaption("Exit QVX");
         EXPECT_EQ(Text(FindControl(box, IDYES)), "&Yes");
         EXPECT_EQ(Text(FindControl(box, IDNO)), "&No");
         const Capture icon = CaptureWindow(FindControl(box, kMessageBoxIconId));
         // Counts exact matches of one yellow; at least 201 pixels are needed, so a few stray ones
         // do not pass for the icon.
         EXPECT_GT(std::count(icon.pixels.begin(), icon.pixels.end(), RGB(255, 205, 0)), 200)
             << "the yellow warning sign";
         // Taken before the key press, which closes the box.
         SaveScreenshot(box, "exit-question.png");
         PressKey(box, 'N', FALT);
       });
  // The main window is checked once the box has gone, so that its being visible shows the answer
  // No was obeyed. The test then ends the program itself.
  When([] { return FindWindowByCaption("Exit QVX") == kNoWindow; },
       [] {
         EXPECT_TRUE(IsVisible(Shell.MainWindows[kMainWindow]));
         ExitStitcher();
       });
  EXPECT_EQ(Run(), 0);
}

TEST_F(StitcherTest, AfterASetTheTitleInfoToolbarAndProgressFieldFollowIt) {
  ScratchFolder shots;
  const std::vector<std::string> set = WriteFisheyeSet(
      shots.Path(), "img", MakeEquirectPattern(480), CentredLens(240), 3, ShotFormat::Jpeg);
  // The scratch folder goes into the stored settings before PressStart, because the step at the
  // set dialog just clicks Open and picks no folder or file.
  SettingsRecord record = BuiltInSettings(program.Path());
  SetSettingsText(record.LoadDir, shots.Path());
  record.SoundOff = 1;
  StoreSettings(record);

  PressStart();
  OnMainWindow([](Window main) { ChooseMenu(main, kCmdOpenFisheyes); });
  When([] { return IsVisible(FindWindowByCaption("Load fisheye set")); },
       [] { Click(FindControl(FindWindowByCaption("Load fisheye set"), kSetOpenButton)); });
  When([] { return IsVisible(FindWindowByCaption(kPositioningCaption)); },
       [] { Click(FindControl(FindWindowByCaption(kPositioningCaption), kPosStitchButton)); });
  When(
      [] {
        // State 0 means that Save is neither greyed nor checked. The busy flag must be clear as
        // well, so the checks below do not run while the program is still working.
        return MenuState(Shell.MainWindows[kMainWindow], kCmdSave) == 0 && Engine.BusyFlag == 0;
      },
      [set] {
        const Window main = Shell.MainWindows[kMainWindow];
        EXPECT_EQ(ScreenTitle(main), " Vexa " + set[0]);
        // The answer is arranged before Ctrl+N brings up the Info box, and the text is read back
        // afterwards from the record of boxes shown.
        AnswerNextMessageBox(IDOK);
        PressKey(main, 'N', FCONTROL);
        // Calling back() on an empty vector is undefined, so this has to stop the step if no box
        // came up.
        ASSERT_FALSE(MessageBoxesShown().empty());
        const std::string info = MessageBoxesShown().back();
        // Compares the first line of the text, with "Info:|" in front. The double space after "is"
        // arises because the title put in there itself begins with a space, as checked above.
        EXPECT_EQ(info.substr(0, info.find('\n')), "Info:|This is  Vexa " + set[0] + ", Ver 5.05");

        for (int id : kSetButtons)
          EXPECT_FALSE(AllGrey(CaptureWindow(FindControl(main, id)))) << "button " << id;

        // The runs are over: the progress field is back at width 0 and shows nothing.
        const Window field = FindControl(main, kStatusField);
        EXPECT_EQ(GetClientRect(field).Width(), 0);
        const uint32_t back = BackgroundColour(field);
        const Capture shot = CaptureWindow(main);
        // The whole main window is searched, not just the field, since a field of width 0 has no
        // pixels of its own to look at. This relies on no other part of the window using exactly
        // that colour.
        EXPECT_EQ(std::count(shot.pixels.begin(), shot.pixels.end(), back), 0)
            << "no sliver of the field's colour";
        ExitStitcher();
      });
  EXPECT_EQ(Run(), 0);
}

}  // namespace
}  // namespace qvx::test
