// The Options dialog through its real windows: what it shows, the typed numbers read
// through "Ok", the seam list, "Default", "Current position", the folder pickers, "Save",
// and the look of its owner-drawn buttons.
#include "shell/options_dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/files.h"
#include "shell/main_window.h"
#include "shell/settings_file.h"
#include "shell/shell_state.h"
#include "shell/tools_panel.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/support/libjpeg_decode.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

// The scripted steps wait for the dialog under this title, and the same text is used to check that
// it has gone.
constexpr const char* kOptionsCaption = "Options";

// Gives kNoWindow for an id the dialog does not have, which the two-fisheye test uses to show that
// controls are missing.
Window Field(Window dialog, int id) {
  return FindControl(dialog, id);
}

// The dialog is opened either with Ctrl+T or by calling ShowOptionsDialog(). In both cases the
// steps are registered first, because the dialog holds the caller until it closes. For the same
// reason each script has to end by closing the dialog, and "Save" does not do that.
class OptionsDialogTest : public DialogTest {
 protected:
  // Opens the dialog from the main window with Ctrl+T; `actions` run inside it.
  void OpenWithCtrlT(std::function<void(Window)> actions) {
    // The main window has to exist before it can be sent the key, and the steps have to be
    // registered before the key opens the dialog.
    const Window main = ShowMainWindow();
    WithWindow(kOptionsCaption, std::move(actions));
    PressKey(main, 'T', FCONTROL);
  }
};

// Opens the dialog twice. The first round checks the defaults and types numbers outside their
// ranges, and the second shows the clamped values again and checks rounding and overflow.
TEST_F(OptionsDialogTest, CtrlTShowsTheSettingsAndOkReadsTheTypedNumbersWithTheirClamps) {
  OpenWithCtrlT([](Window dialog) {
    // The flag is 1 only while the dialog is up; it is checked again for 0 after "Ok".
    EXPECT_EQ(Shell.OptionsDialogRunning, 1);
    EXPECT_EQ(Text(Field(dialog, kOptionsRect3XField)), "0");
    EXPECT_EQ(Text(Field(dialog, kOptionsDistanceHorzField)), "1.000");
    EXPECT_EQ(Text(Field(dialog, kOptionsDistanceVertField)), "1.020");
    EXPECT_EQ(Text(Field(dialog, kOptionsLensField)), "0.967");
    EXPECT_EQ(Text(Field(dialog, kOptionsAngleField)), "0.000");
    EXPECT_EQ(SelectedText(Field(dialog, kOptionsSeamList)), ".40");
    EXPECT_EQ(SelectedText(Field(dialog, kOptionsCompileList)), "Automatically");
    EXPECT_EQ(SelectedText(Field(dialog, kOptionsFisheyeModeList)), "Landscape");
    EXPECT_EQ(SelectedText(Field(dialog, kOptionsViewerSizeList)), "400x300");
    EXPECT_EQ(SelectedText(Field(dialog, kOptionsJpegQualityList)), "95");
    EXPECT_TRUE(IsChecked(Field(dialog, kOptionsRunAutoModeBox)));
    EXPECT_FALSE(IsChecked(Field(dialog, kOptionsSoundOffBox)));
    EXPECT_EQ(Text(Field(dialog, 3500)), " X positions for left side Vexa 3 [-100 to 100]");
    EXPECT_EQ(TextColour(Field(dialog, 3500)), RGB(200, 210, 100));
    EXPECT_EQ(BackgroundColour(Field(dialog, 3500)), RGB(10, 20, 245));
    EXPECT_EQ(TextColour(Field(dialog, kOptionsRect3XField)), RGB(0, 0, 255));
    EXPECT_EQ(BackgroundColour(Field(dialog, kOptionsRect3XField)), RGB(255, 255, 0));

    // The two offsets are held to -100 to 100, so 150 is stored as 100 and -100.5 as -100. The
    // distances have limits too: 1.5 comes back as 1.2 and 0.5 as 0.8. The lens distance of 3 is
    // taken as typed.
    TypeText(Field(dialog, kOptionsRect3XField), "150");
    TypeText(Field(dialog, kOptionsRect2XField), "-100.5");
    // Comparisons with a NaN are false, so a plain clamp could let it through. The angle must come
    // out as 0.
    TypeText(Field(dialog, kOptionsAngleField), "nan");
    TypeText(Field(dialog, kOptionsDistanceHorzField), "1.5");
    TypeText(Field(dialog, kOptionsDistanceVertField), "0.5");
    TypeText(Field(dialog, kOptionsLensField), "3");
    // The second entry, index 1, is stored as 2: the compile mode counts from 1.
    Pick(Field(dialog, kOptionsCompileList), 1);
    Click(Field(dialog, kOptionsSoundOffBox));
    Click(Field(dialog, kOptionsOk));
  });
  EXPECT_EQ(Shell.OptionsDialogRunning, 0);
  EXPECT_EQ(FindWindowByCaption(kOptionsCaption), kNoWindow);
  EXPECT_EQ(Settings.Rect3XOffset, 100);
  EXPECT_EQ(Settings.Rect2XOffset, -100);
  EXPECT_EQ(Settings.AutoRotateAngle, 0.0f);
  // These are the exact values of the 32-bit floats nearest to 1.2 and 0.8. Compared as doubles,
  // the plain literals 1.2 and 0.8 would not be equal to them.
  EXPECT_EQ(static_cast<double>(Settings.DistanceHorz), 1.2000000476837158203125);
  EXPECT_EQ(static_cast<double>(Settings.DistanceVert), 0.800000011920928955078125);
  EXPECT_EQ(Settings.LensDistance, 3.0f);
  EXPECT_EQ(Settings.CompileMode, 2);
  EXPECT_EQ(Settings.SoundOff, 1);
  // The menu ticks follow at once.
  const Window main = Shell.MainWindows[kMainWindow];
  EXPECT_EQ(MenuState(main, kCmdCompileManual), MF_CHECKED);
  EXPECT_EQ(MenuState(main, kCmdCompileAutomatic), 0);
  EXPECT_EQ(MenuState(main, kCmdSoundOff), MF_CHECKED);

  WithWindow(kOptionsCaption, [](Window dialog) {
    EXPECT_EQ(Text(Field(dialog, kOptionsRect3XField)), "100");
    EXPECT_EQ(Text(Field(dialog, kOptionsDistanceHorzField)), "1.200");
    // Both numbers lie halfway between two integers and go to the even one: 12.5 becomes 12 and
    // 13.5 becomes 14. Cutting off the fraction would give 12 and 13, and rounding halves up 13
    // and 14.
    TypeText(Field(dialog, kOptionsRect3XField), "12.5");
    TypeText(Field(dialog, kOptionsRect2XField), "13.5");
    TypeText(Field(dialog, kOptionsLensField), "1e999");
    Click(Field(dialog, kOptionsOk));
  });
  ShowOptionsDialog();
  EXPECT_EQ(Settings.Rect3XOffset, 12);
  EXPECT_EQ(Settings.Rect2XOffset, 14);
  EXPECT_EQ(Settings.LensDistance, 0.0f) << "a number beyond a 32-bit float reads as none";
}

// The seam index counts from 0 and -1 means no selection. "Ok" stores what the list shows, so an
// index of 7 that selects nothing becomes -1, and a later pick of entry 2 brings back a real size.
// The panel's list has to follow both times.
TEST_F(OptionsDialogTest, SeamEntryOutsideTheListShowsNoneAndOkStoresMinusOne) {
  // A tools panel's seam list follows the dialog's.
  const Window panel = CreateDialog({"panel", 0, 0, 100, 100}, kNoWindow);
  const Window panelSeams = CreateControl(
      panel, {ControlClass::ComboBox, kToolsSeamList, "", 0, 0, 40, 90, CBS_DROPDOWNLIST, 0});
  for (const char* seam : {".30", ".40", ".45", ".48"})
    AddString(panelSeams, seam);
  // The panel starts with an entry selected, so its change to -1 can be seen.
  SetCurSel(panelSeams, 1);
  // Entering the panel here is what lets the dialog's choice reach its list; the test makes no
  // other link between the two.
  Shell.ToolsPanels[2] = panel;

  Settings.SeamSizeIndex = 7;
  WithWindow(kOptionsCaption, [](Window dialog) {
    EXPECT_EQ(Selection(Field(dialog, kOptionsSeamList)), -1);
    EXPECT_EQ(SelectedText(Field(dialog, kOptionsSeamList)), "");
    // The seam size is already 0 when the dialog has opened, before "Ok" is clicked.
    EXPECT_EQ(Engine.SeamSize, 0.0f);
    Click(Field(dialog, kOptionsOk));
  });
  ShowOptionsDialog();
  EXPECT_EQ(Settings.SeamSizeIndex, -1);
  EXPECT_EQ(Selection(panelSeams), -1);

  WithWindow(kOptionsCaption, [](Window dialog) {
    Pick(Field(dialog, kOptionsSeamList), 2);
    Click(Field(dialog, kOptionsOk));
  });
  ShowOptionsDialog();
  EXPECT_EQ(Settings.SeamSizeIndex, 2);
  EXPECT_EQ(Engine.SeamSize, 0.45f);
  EXPECT_EQ(SelectedText(panelSeams), ".45");
}

// A settings record of the right length is taken as it stands: a list entry stored as
// any number outside its list opens that list without a selection.
TEST_F(OptionsDialogTest, StoredEntriesOutsideTheirListsSelectNothing) {
  const int lists[] = {kOptionsCompileList, kOptionsFisheyeModeList, kOptionsViewerSizeList,
                       kOptionsJpegQualityList};
  // These entries count from 1, so 0 is already outside the list. INT32_MIN is the awkward one:
  // taking 1 off it to get a list index would overflow.
  for (const int32_t stored : {INT32_MIN, -1, 0, 9, INT32_MAX}) {
    SCOPED_TRACE(stored);
    // All four settings get the same number, so one opening of the dialog checks all four lists.
    Settings.CompileMode = Settings.FisheyeMode = Settings.ViewerSizeIndex =
        Settings.JpegQualityIndex = stored;
    WithWindow(kOptionsCaption, [&lists](Window dialog) {
      for (const int id : lists)
        EXPECT_EQ(Selection(Field(dialog, id)), -1) << id;
      Click(Field(dialog, kOptionsCancel));
    });
    ShowOptionsDialog();
  }
}

// "Default" changes the settings at once, and "Cancel" afterwards drops only what was typed and
// not yet taken. The record must therefore end up equal to the defaults, without the 77.
TEST_F(OptionsDialogTest, DefaultThenCancelLeavesTheDefaultsAndTheMenuFollowsThem) {
  const Window main = ShowMainWindow();
  Settings.CompileMode = 2;
  Settings.FisheyeMode = 1;
  Settings.Rect2XOffset = 40;
  Settings.LensDistance = 2.5f;
  SetSettingsText(Settings.LoadDir, "/elsewhere");
  // The settings were assigned directly, so the menu ticks have to be brought in line by hand.
  // Otherwise the automatic mode could still be ticked from before, and the check after "Default"
  // would show nothing.
  SyncMenuChecks();
  WithWindow(kOptionsCaption, [main](Window dialog) {
    EXPECT_EQ(Text(Field(dialog, kOptionsRect2XField)), "40");
    Click(Field(dialog, kOptionsDefault));
    EXPECT_EQ(Text(Field(dialog, kOptionsRect2XField)), "0");
    EXPECT_EQ(Text(Field(dialog, kOptionsLensField)), "0.967");
    EXPECT_EQ(SelectedText(Field(dialog, kOptionsCompileList)), "Automatically");
    EXPECT_EQ(Text(Field(dialog, kOptionsLoadDirField)), SettingsText(DefaultSettings.LoadDir));
    // Read while the dialog is still open: the menu does not wait for it to close.
    EXPECT_EQ(MenuState(main, kCmdCompileAutomatic), MF_CHECKED);
    EXPECT_EQ(MenuState(main, kCmdLandscape), MF_CHECKED);
    TypeText(Field(dialog, kOptionsRect2XField), "77");
    Click(Field(dialog, kOptionsCancel));
  });
  ShowOptionsDialog();
  // The whole record is compared byte by byte, so the unused ends of its text fields count as
  // well. Leftover letters of "/elsewhere" behind a shorter folder would fail here.
  EXPECT_EQ(std::memcmp(&Settings, &DefaultSettings, sizeof Settings), 0);

  // The close box is "Cancel" too.
  WithWindow(kOptionsCaption, [](Window dialog) {
    TypeText(Field(dialog, kOptionsRect2XField), "77");
    Close(dialog);
  });
  ShowOptionsDialog();
  EXPECT_EQ(FindWindowByCaption(kOptionsCaption), kNoWindow);
  EXPECT_EQ(Settings.Rect2XOffset, 0);
}

// With a fisheye size of 1200, the positions 215 and 1001 give the offsets 15 and 1, so they are
// measured from 200 and 1000. "Cancel" follows the click and must not take them back.
TEST_F(OptionsDialogTest, CurrentPositionStoresTheRectanglesOffsetsAtOnce) {
  Engine.FisheyeSize = 1200;
  Engine.Rect3X = 215;
  Engine.Rect2X = 1001;
  WithWindow(kOptionsCaption, [](Window dialog) {
    Click(Field(dialog, kOptionsCurrentPosition));
    EXPECT_EQ(Text(Field(dialog, kOptionsRect3XField)), "15");
    EXPECT_EQ(Text(Field(dialog, kOptionsRect2XField)), "1");
    Click(Field(dialog, kOptionsCancel));
  });
  ShowOptionsDialog();
  EXPECT_EQ(Settings.Rect3XOffset, 15);
  EXPECT_EQ(Settings.Rect2XOffset, 1);
}

// The two-fisheye dialog: no row for rectangle 3 and no drum box, that build's five seam
// sizes, "Current position" by its own formula (S = 1000, Rect2X = 455 gives 5), and
// "Save" / "Ok" storing 0 as rectangle 3's offset while the drum setting stays.
TEST_F(OptionsDialogTest, TwoFisheyeDialogHasNoRectangle3RowAndStoresItsOffsetAsZero) {
  // The build is chosen first, since both the settings file name and the controls of the dialog
  // depend on it.
  Variant.FisheyeCount = 2;
  Engine.FisheyeSize = 1000;
  Engine.Rect2X = 455;
  // Index 4 exists only in this build's list of five, where it means .45. In the list of four that
  // the panel test fills, .45 stands at index 2.
  Settings.SeamSizeIndex = 4;
  Settings.Rect3XOffset = 40;
  Settings.Rect2XOffset = 7;
  Settings.DrumImages = 1;
  const std::string path = SettingsFilePath(SettingsWriter::OptionsSave);
  ASSERT_EQ(path, folder.File("QVX2.INI"));
  WithWindow(kOptionsCaption, [](Window dialog) {
    // The controls must not exist at all; hidden ones would still be found by their id.
    for (int id : {3000, 3500, kOptionsRect3XField, kOptionsDrumImagesBox})
      EXPECT_EQ(Field(dialog, id), kNoWindow) << id;
    EXPECT_TRUE(IsVisible(Field(dialog, kOptionsCurrentPosition)));
    EXPECT_EQ(Text(Field(dialog, 3501)), " X positions for left side Vexa 2 [-100 to 100]");
    EXPECT_EQ(Text(Field(dialog, 3505)),
              " size of seam 0.30, 0.40 ,0.45, for true imposing of colors");
    const Window seams = Field(dialog, kOptionsSeamList);
    EXPECT_EQ(GetCount(seams), 5);
    EXPECT_EQ(GetItemText(seams, 0), ".10");
    EXPECT_EQ(SelectedText(seams), ".45");
    EXPECT_EQ(Engine.SeamSize, 0.45f);
    EXPECT_EQ(Text(Field(dialog, kOptionsRect2XField)), "7");

    Click(Field(dialog, kOptionsCurrentPosition));
    EXPECT_EQ(Text(Field(dialog, kOptionsRect2XField)), "5");
    EXPECT_EQ(Settings.Rect2XOffset, 5);
    EXPECT_EQ(Settings.Rect3XOffset, 40) << "only rectangle 2's offset is taken";

    // "Save" takes the new pick without closing the dialog, so "Cancel" is needed to end the
    // script. It does not undo what "Save" has stored.
    Pick(seams, 0);
    Click(Field(dialog, kOptionsSave));
    Click(Field(dialog, kOptionsCancel));
  });
  ShowOptionsDialog();
  EXPECT_EQ(Settings.SeamSizeIndex, 0);
  EXPECT_EQ(Engine.SeamSize, 0.10f);
  EXPECT_EQ(Settings.Rect3XOffset, 0);
  EXPECT_EQ(Settings.DrumImages, 1) << "no drum box, so the setting stays";
  const std::vector<uint8_t> written = ReadWholeFile(path);
  // The file is the bare record of 608 bytes. The length is asserted first because memcmp reads
  // that many bytes from the vector.
  ASSERT_EQ(written.size(), 608u);
  EXPECT_EQ(std::memcmp(written.data(), &Settings, 608), 0);
  EXPECT_FALSE(platform::FileExists(folder.File("QVX.INI")));

  // "Ok" resets rectangle 3's offset too.
  Settings.Rect3XOffset = -25;
  WithWindow(kOptionsCaption, [](Window dialog) { Click(Field(dialog, kOptionsOk)); });
  ShowOptionsDialog();
  EXPECT_EQ(Settings.Rect3XOffset, 0);
  EXPECT_EQ(Settings.Rect2XOffset, 5);
  EXPECT_EQ(Settings.DrumImages, 1);
}

// Goes from the pickers, which only fill a field, to "Ok", which stores it. The second half types
// folders that are too long for the record.
TEST_F(OptionsDialogTest, FolderPickersFillTheirFieldAndACancelledOneLeavesItAlone) {
  const std::string loadDir = SettingsText(Settings.LoadDir);
  WithWindow(kOptionsCaption, [&](Window dialog) {
    // An empty answer stands for a cancelled picker. It has to be queued before the click that
    // opens the picker.
    AnswerNextFolderPicker(std::nullopt);
    Click(Field(dialog, kOptionsBrowseLoad));
    EXPECT_EQ(Text(Field(dialog, kOptionsLoadDirField)), loadDir);
    // The picker's answer has no slash at its end, but the field does.
    AnswerNextFolderPicker(folder.Path() + "/shots");
    Click(Field(dialog, kOptionsBrowseSave));
    EXPECT_EQ(Text(Field(dialog, kOptionsSaveDirField)), folder.Path() + "/shots/");
    ASSERT_EQ(FolderPickersShown().size(), 2u);
    // A picker is recorded as its title, a bar and a folder. The first one names the current
    // folder, not the one in the field.
    EXPECT_EQ(FolderPickersShown()[0], "Select DIR|" + platform::CurrentFolder());
    Click(Field(dialog, kOptionsOk));
  });
  ShowOptionsDialog();
  EXPECT_EQ(SettingsText(Settings.LoadDir), loadDir);
  // "Ok" also hands the load folder on to the shell, besides storing it in the settings.
  EXPECT_EQ(Shell.FisheyeFolder, loadDir);
  EXPECT_EQ(SettingsText(Settings.SaveDir), folder.Path() + "/shots/");

  // A folder longer than the field holds is refused by name with its length in bytes,
  // which the field counts, and in characters; the stored one stays. A UTF-8 path of 155
  // characters may well be too long.
  const std::string longFolder = "/" + std::string(300, 'f');
  // One slash and 154 letters of two bytes each make 309 bytes but only 155 characters, so a limit
  // of 259 counted in characters would wrongly let it pass.
  std::string accented = "/";
  for (int k = 0; k < 154; ++k)
    accented += "\xC3\xA9";  // é, two bytes
  struct Case {
    std::string folder;
    const char* length;
  } cases[] = {
      {longFolder, "takes 301 bytes (301 characters in UTF-8), more than the 259 bytes"},
      {accented, "takes 309 bytes (155 characters in UTF-8), more than the 259 bytes"},
  };
  for (const Case& c : cases) {
    WithWindow(kOptionsCaption, [&](Window dialog) {
      TypeText(Field(dialog, kOptionsSaveDirField), c.folder);
      // The load folder is typed in the same round to show that refusing the save folder does not
      // hold back the other field: the blanks are stored.
      TypeText(Field(dialog, kOptionsLoadDirField), "   ");
      AnswerNextMessageBox(IDOK);
      Click(Field(dialog, kOptionsOk));
    });
    // The call returns although the folder was refused, so "Ok" closes the dialog in that case
    // too.
    ShowOptionsDialog();
    ASSERT_FALSE(MessageBoxesShown().empty());
    EXPECT_NE(MessageBoxesShown().back().find(c.length), std::string::npos)
        << MessageBoxesShown().back();
    EXPECT_NE(MessageBoxesShown().back().find(c.folder), std::string::npos);
  }
  // The list goes on growing across the rounds: one box for each refused folder and none for the
  // blank one.
  ASSERT_EQ(MessageBoxesShown().size(), 2u);
  EXPECT_EQ(SettingsText(Settings.SaveDir), folder.Path() + "/shots/");
  EXPECT_EQ(SettingsText(Settings.LoadDir), "   ");
  EXPECT_EQ(Shell.FisheyeFolder, platform::CurrentFolder()) << "a blank folder is the current one";
}

// The old file is 700 bytes long and the record 608. Writing over it without cutting it short
// would leave 92 old bytes at the end, which the check of the length would catch.
TEST_F(OptionsDialogTest, SaveWritesExactlyTheRecordOverALongerFileAndStays) {
  const std::string path = SettingsFilePath(SettingsWriter::OptionsSave);
  const std::vector<uint8_t> longer(700, 0xEE);
  ASSERT_TRUE(platform::WriteWholeFile(path, longer.data(), longer.size()));
  WithWindow(kOptionsCaption, [&](Window dialog) {
    TypeText(Field(dialog, kOptionsRect3XField), "42");
    // An empty load folder counts as the current one, and the shell has it as soon as "Save" is
    // clicked, while the dialog is still open.
    TypeText(Field(dialog, kOptionsLoadDirField), "");
    Click(Field(dialog, kOptionsSave));
    EXPECT_TRUE(IsVisible(dialog)) << "Save leaves the dialog open";
    EXPECT_EQ(Shell.FisheyeFolder, platform::CurrentFolder());
    Click(Field(dialog, kOptionsCancel));
  });
  ShowOptionsDialog();
  // The typed 42 outlasts the "Cancel" that follows, because "Save" had already taken it.
  EXPECT_EQ(Settings.Rect3XOffset, 42);
  const std::vector<uint8_t> written = ReadWholeFile(path);
  ASSERT_EQ(written.size(), 608u);
  EXPECT_EQ(std::memcmp(written.data(), &Settings, 608), 0);
}

// Captures each owner-drawn button at rest and then "Ok" while it is held down, and has RampAt()
// name the colour ramp it finds.
TEST_F(OptionsDialogTest, OwnerDrawnButtonsShowTheBlueRampAndTheGreenOneWhilePressed) {
  WithWindow(kOptionsCaption, [](Window dialog) {
    EXPECT_EQ(GetWindowText(dialog), "Options");
    for (int id : {kOptionsOk, kOptionsCancel, kOptionsSave, kOptionsDefault,
                   kOptionsCurrentPosition, kOptionsBrowseLoad, kOptionsBrowseSave}) {
      EXPECT_STREQ(RampAt(CaptureWindow(Field(dialog, id))), "blue") << id;
    }
    SaveScreenshot(dialog, "options-dialog.png");
    const Window ok = Field(dialog, kOptionsOk);
    // Press() and Release() are used in place of Click() so that the button can be captured in
    // between. The release completes the click on "Ok", which closes the dialog and lets
    // ShowOptionsDialog() return.
    Press(ok);
    EXPECT_STREQ(RampAt(CaptureWindow(ok)), "green");
    Release(ok);
  });
  ShowOptionsDialog();
}

}  // namespace
}  // namespace qvx::test
