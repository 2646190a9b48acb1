// "&Open Fisheyes" from the menu to a loaded set, through the set dialog and the
// circle-positioning dialog, and the ways a set is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "base/pixel_image.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "shell/main_window.h"
#include "shell/positioning_dialog.h"
#include "shell/product_texts.h"
#include "shell/set_dialog.h"
#include "shell/settings_file.h"
#include "shell/shell_state.h"
#include "shell/viewer.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/stitcher_fixture.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/pixel_cells.h"
#include "tests/support/scratch_folder.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

// The tests find the set dialog by this window title, and the first test also counts the top-level
// windows that bear it, so the text has to match the title letter for letter.
constexpr const char* kSetCaption = "Load fisheye set";

// Renders three JPEG shots into `folder` and returns their paths in file order, so set[0] is
// `<stem>_0001.jpg` and set[1] is file 2. `height` is the shot height and the picture is 4:3: 240
// gives 320x240 and 480 gives 640x480. The count is fixed at three, so the tests that run for both
// builds write their shots with LoadEndSession::WriteShots instead.
std::vector<std::string> WriteSet(const std::string& folder, const std::string& stem,
                                  int height = 240) {
  const PixelImage pattern = MakeEquirectPattern(2 * height);
  return WriteFisheyeSet(folder, stem, pattern, CentredLens(height), 3, ShotFormat::Jpeg);
}

// Each When() pairs a condition with the step to take once it holds, so the dialogs are waited for
// and not assumed to be up. The chain goes from the menu to the set dialog, to the positioning
// dialog and to the loaded set, where ExitStitcher() lets Run() return.
TEST_F(StitcherTest, OpenFisheyesLoadsTheSetThroughBothDialogs) {
  ScratchFolder shots;
  const std::vector<std::string> set = WriteSet(shots.Path(), "img", 480);
  // The settings have to be stored before PressStart(): the set dialog is expected to list the
  // scratch folder straight away, and nothing in the later steps points it there.
  SettingsRecord record = BuiltInSettings(program.Path());
  SetSettingsText(record.LoadDir, shots.Path());
  record.RunAutoPosition = 1;
  StoreSettings(record);

  PressStart();
  OnMainWindow([](Window main) { ChooseMenu(main, kCmdOpenFisheyes); });
  When([] { return IsVisible(FindWindowByCaption(kSetCaption)); },
       [set] {
         const Window dialog = FindWindowByCaption(kSetCaption);
         EXPECT_EQ(SelectedText(FindControl(dialog, kSetFileList)), "img_0001.jpg");
         EXPECT_EQ(Text(FindControl(dialog, kSetSizeLabel)), "Size of Fisheye: 640x480");
         // Name boxes count from 1, so box 3 holds the last shot, while the paths in `set` count
         // from 0. The box text starts with a blank.
         EXPECT_EQ(Text(FindControl(dialog, SetNameBoxId(3))), " img_0003.jpg");
         // A second "&Open Fisheyes" only brings this dialog to the front.
         PressKey(Shell.MainWindows[kMainWindow], 'O', FCONTROL);
         // The windows are counted because FindWindowByCaption() would find a dialog just as well
         // if two were open.
         const std::vector<Window> tops = TopLevelWindows();
         EXPECT_EQ(std::count_if(tops.begin(), tops.end(),
                                 [](Window w) { return GetWindowText(w) == kSetCaption; }),
                   1);
         EXPECT_EQ(GetActiveWindow(), dialog);
         SaveScreenshot(dialog, "set-dialog.png");
         Click(FindControl(dialog, kSetOpenButton));
       });
  When([] { return IsVisible(FindWindowByCaption(kPositioningCaption)); },
       [] {
         const Window dialog = FindWindowByCaption(kPositioningCaption);
         EXPECT_EQ(GetWindowText(Shell.MainWindows[kMainWindow]), ProgramTitle())
             << "no set is named before it is loaded";
         EXPECT_EQ(Text(FindControl(dialog, kPosAutoLockLabel)), "Auto Lock=On");
         Click(FindControl(dialog, kPosStitchButton));
       });
  // Done: the set-dependent commands are available and the program is no longer busy.
  When(
      [] {
        // Save is compared with 0, so it must be neither greyed nor ticked. The busy flag is asked
        // for too, as the menu state alone does not say that the work has ended.
        return MenuState(Shell.MainWindows[kMainWindow], kCmdSave) == 0 && Engine.BusyFlag == 0;
      },
      [set] {
        // The engine keeps the full paths in file order: index 0 is img_0001.jpg and index 2 is
        // img_0003.jpg.
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(Engine.SetFileNames[k], set[k]);
        EXPECT_EQ(GetWindowText(Shell.MainWindows[kMainWindow]), " Vexa " + set[0]);
        // The fisheye size is the height of the 640x480 shots, not their width.
        EXPECT_EQ(Engine.FisheyeSize, 480);
        EXPECT_EQ(Shell.ViewWindowsCreated, 1);
        ExitStitcher();
      });
  EXPECT_EQ(Run(), 0);
}

// Sessions of either build (the fisheye count is the parameter), each set of rendered
// shots in a folder of its own: a load that ends without a new set leaves the set on
// screen while nothing of it was touched, and otherwise no set at all.
class LoadEndSession : public StitcherTest, public ::testing::WithParamInterface<int> {
 protected:
  // The fisheye count is set after the base set-up and before the settings are built and stored,
  // so both steps run as the build under test. Nothing is started here: each test first writes its
  // shots and then calls PressStart() itself.
  void SetUp() override {
    StitcherTest::SetUp();
    Variant.FisheyeCount = GetParam();
    SettingsRecord record = BuiltInSettings(program.Path());
    record.RunAutoPosition = 1;
    record.SoundOff = 1;
    StoreSettings(record);
  }
  // Writes as many shots as the build takes, 3 or 2, so index 1 exists in both. The stem is the
  // same for each call, which is why two sets must not share a folder: the later one would
  // overwrite the earlier one.
  std::vector<std::string> WriteShots(const ScratchFolder& folder, int height) {
    return WriteFisheyeSet(folder.Path(), "img", MakeEquirectPattern(2 * height),
                           CentredLens(height), GetParam(), ShotFormat::Jpeg);
  }
  // Has the signature that OpenSetThen() takes for its positioning step, so a test can pass it as
  // it is or call it at the end of its own step.
  static void Accept(Window dialog) { Click(FindControl(dialog, kPosStitchButton)); }
  // Work area 2 from the work view's tools panel.
  static void PickWorkArea2() { Click(FindControl(Shell.ToolsPanels[kWorkViewWindow], 425)); }
  static std::string WorkViewTitle() { return GetWindowText(Shell.MainWindows[kWorkViewWindow]); }

  // Whether every command that needs a set is available (menu, toolbar, viewer sizes), or
  // every one greyed.
  static void ExpectSetCommands(bool available) {
    const Window main = Shell.MainWindows[kMainWindow];
    // A menu item and its toolbar button share one id, so the same number serves for both lookups.
    for (int id : {kCmdUndo, kCmdSave, kCmdAddLogo, kCmdSharpen}) {
      EXPECT_EQ(MenuState(main, id), available ? 0 : MF_GRAYED) << "menu item " << id;
      EXPECT_EQ(IsEnabled(FindControl(main, id)), available) << "toolbar button " << id;
    }
    // The Gaussian command is looked at in the three-fisheye build only. The mask drops the other
    // state bits, so a tick on the item does not matter.
    if (GetParam() == 3) {
      EXPECT_EQ(MenuState(main, kCmdGaussian) & MF_GRAYED, available ? 0 : MF_GRAYED);
    }
    // The viewer sizes are addressed by position, the second entry counting from 0, and not by a
    // command id. Here too the mask leaves only the greyed bit to compare.
    EXPECT_EQ(GetMenuState(Shell.Menus.Modes, 1, MF_BYPOSITION) & MF_GRAYED,
              available ? 0u : static_cast<unsigned>(MF_GRAYED))
        << "the viewer sizes";
  }
};

// The parameter becomes part of the test name, QVX3 or QVX2, so a failure tells which build it
// belongs to.
INSTANTIATE_TEST_SUITE_P(Builds, LoadEndSession, ::testing::Values(3, 2),
                         [](const auto& info) { return "QVX" + std::to_string(info.param); });

// Loads a good set, then one whose second file has another size, then a good one again. The
// refusal comes before the positioning dialog, so title, label, commands, panorama and work area
// must all be as the first set left them, and the last load shows that the session can still go
// on.
TEST_P(LoadEndSession, ASetRefusedAtFile2KeepsTheSetOnScreen) {
  ScratchFolder first, refused, odd, next;
  const std::vector<std::string> shown = WriteShots(first, 240);
  const std::vector<std::string> bad = WriteShots(refused, 240);
  // Puts a 240x180 shot in the place of a 320x240 one while keeping its name, so the file itself
  // is a sound picture and only its size is wrong. Without overwrite_existing the copy would fail,
  // as bad[1] is already there.
  std::filesystem::copy_file(WriteShots(odd, 180)[1], bad[1],
                             std::filesystem::copy_options::overwrite_existing);
  // The last set is 180 high where the first is 240, so the check of FisheyeSize can tell the two
  // apart.
  const std::vector<std::string> later = WriteShots(next, 180);
  // One step fills these and a later one compares them. The steps hold them by reference, which
  // works because they run before Run() returns, while the locals still exist.
  std::vector<uint32_t> panorama;
  std::string sizeLabel;

  PressStart();
  OpenSetThen(first.Path(), Accept, [&] {
    // Moves away from work area 1, which a new set selects. Otherwise a work area that was kept
    // could not be told from one that was reset.
    PickWorkArea2();
    EXPECT_EQ(WorkViewTitle(), "Vexa area #2");
    panorama = Cells(Engine.Panorama);
    sizeLabel = Text(FindControl(Shell.MainWindows[kMainWindow], kFisheyeSizeLabel));
    // The answer is queued one step early, because the refusal box comes up during the next load,
    // before that load's own final step is run.
    AnswerNextMessageBox(IDOK);
  });
  // The positioning step is empty, as this load ends before a circle could be placed.
  OpenSetThen(refused.Path(), {}, [&] {
    // back() on an empty list is undefined, so the list is checked first. A failed ASSERT leaves
    // only this lambda, and the steps after it are still to come.
    ASSERT_FALSE(MessageBoxesShown().empty());
    EXPECT_NE(MessageBoxesShown().back().find(bad[1]), std::string::npos)
        << MessageBoxesShown().back();
    const Window main = Shell.MainWindows[kMainWindow];
    EXPECT_EQ(ScreenTitle(main), " Vexa " + shown[0]);
    EXPECT_EQ(Text(FindControl(main, kFisheyeSizeLabel)), sizeLabel);
    ExpectSetCommands(true);
    EXPECT_EQ(Cells(Engine.Panorama), panorama);
    EXPECT_EQ(Engine.WorkArea, kWorkAreaRect2);
    EXPECT_EQ(WorkViewTitle(), "Vexa area #2");
  });
  // A new set resets the work area to rectangle 1, and the work view's title follows.
  OpenSetThen(next.Path(), Accept, [&] {
    EXPECT_EQ(ScreenTitle(Shell.MainWindows[kMainWindow]), " Vexa " + later[0]);
    EXPECT_EQ(Engine.FisheyeSize, 180);
    EXPECT_EQ(WorkViewTitle(), "Vexa area #1");
    ExitStitcher();
  });
  EXPECT_EQ(Run(), 0);
}

// The counterpart of the refusal at file 2. Here the second load has got as far as the positioning
// dialog, so closing it cannot bring the first set back, and the title, label, commands, panorama,
// work view and viewer must all look as they do without a set.
TEST_P(LoadEndSession, ThePositioningCloseBoxAfterAPanoramaLeavesNoSet) {
  ScratchFolder first, second;
  WriteShots(first, 240);
  WriteShots(second, 180);
  PressStart();
  OpenSetThen(first.Path(), Accept, [] {
    PickWorkArea2();
    Click(FindControl(Shell.ToolsPanels[kWorkViewWindow], 3016));  // shows the viewer
    const Capture frame = CaptureWindow(Shell.MainWindows[kViewerWindow]);
    // Lit cells have to be seen here first, or the check at the end for a black viewer would also
    // pass with a viewer that had not shown a picture at all.
    ASSERT_GT(
        std::count_if(frame.pixels.begin(), frame.pixels.end(), [](uint32_t c) { return c != 0; }),
        0)
        << "the viewer shows the panorama";
  });
  OpenSetThen(
      second.Path(),
      [](Window dialog) {
        // The set before is gone from the work images: while the new circle is placed,
        // nothing names it or offers to save it.
        EXPECT_EQ(ScreenTitle(Shell.MainWindows[kMainWindow]), ProgramTitle());
        // The commands must be greyed while the dialog is still open, not just after it has
        // closed.
        ExpectSetCommands(false);
        Close(dialog);
      },
      [] {
        const Window main = Shell.MainWindows[kMainWindow];
        EXPECT_EQ(ScreenTitle(main), ProgramTitle());
        EXPECT_EQ(Text(FindControl(main, kFisheyeSizeLabel)), " Size of fisheye:");
        ExpectSetCommands(false);
        AnswerNextFileDialog(std::nullopt);  // cancelled, should Ctrl+S still ask for a name
        PressKey(main, 'S', FCONTROL);
        EXPECT_TRUE(FileDialogsShown().empty()) << "Save cannot be asked for";
        EXPECT_TRUE(Engine.Panorama.Empty());

        const Capture view = CaptureWindow(Shell.MainWindows[kWorkViewWindow]);
        // The count has to equal the whole capture, so a single cell left over from the old
        // picture fails the test. The cast matches the signed type that std::count returns.
        EXPECT_EQ(std::count(view.pixels.begin(), view.pixels.end(), RGB(180, 180, 160)),
                  static_cast<std::ptrdiff_t>(view.pixels.size()))
            << "the work view shows nothing but its background";
        // Without a set the title names no work area, although area 2 was picked before.
        EXPECT_EQ(WorkViewTitle(), "Main rect window");
        const Capture frame = CaptureWindow(Shell.MainWindows[kViewerWindow]);
        int lit = 0;
        // Only the viewer's own width and height are scanned, from the top left corner of the
        // capture. Cells beyond them are not part of the check.
        for (int y = 0; y < Viewer.ViewerHeight; ++y)
          for (int x = 0; x < Viewer.ViewerWidth; ++x)
            lit += frame.At(x, y) != 0;
        EXPECT_EQ(lit, 0) << "the viewer's frame is black";
        ExitStitcher();
      });
  EXPECT_EQ(Run(), 0);
}

// The size label shows the size of the set being loaded or shown: the first set's while
// its circle is placed and once it is stitched, then the next set's in the same places.
TEST_P(LoadEndSession, TheSizeLabelFollowsEachSet) {
  ScratchFolder first, second;
  WriteShots(first, 240);
  WriteShots(second, 180);
  auto sizeLabel = [] {
    return Text(FindControl(Shell.MainWindows[kMainWindow], kFisheyeSizeLabel));
  };
  // The shots are 4:3, so a height of 240 goes with a width of 320, and 180 with 240. The two
  // texts differ in both numbers, so a label left over from the first set cannot pass for the
  // second.
  constexpr const char* kFirstSize = " Size of fisheye:320 x 240 pixel";
  constexpr const char* kSecondSize = " Size of fisheye:240 x 180 pixel";
  PressStart();
  // Before the first load the label holds its heading alone.
  OnMainWindow([&](Window) { EXPECT_EQ(sizeLabel(), " Size of fisheye:"); });
  OpenSetThen(
      first.Path(),
      [&](Window dialog) {
        EXPECT_EQ(sizeLabel(), kFirstSize) << "while the first circle is placed";
        Accept(dialog);
      },
      [&] { EXPECT_EQ(sizeLabel(), kFirstSize) << "the first set stitched"; });
  OpenSetThen(
      second.Path(),
      [&](Window dialog) {
        EXPECT_EQ(sizeLabel(), kSecondSize) << "while the second circle is placed";
        Accept(dialog);
      },
      [&] {
        EXPECT_EQ(sizeLabel(), kSecondSize) << "the second set stitched";
        ExitStitcher();
      });
  EXPECT_EQ(Run(), 0);
}

// Calls LoadFisheyeSetDialog() directly, without a whole session around it. The call returns -1
// when the set was loaded and 1 when it was refused or given up. It does not return until its
// dialogs are done, so what happens inside them has to be registered with WithWindow() beforehand.
class OpenSetTest : public DialogTest {
 protected:
  // Opens the set selected first in the fisheye folder; `onPositioning` acts on the
  // positioning dialog of its first file.
  int OpenSet(std::function<void(Window)> onPositioning) {
    WithWindow(kSetCaption, [](Window dialog) { Click(FindControl(dialog, kSetOpenButton)); });
    WithWindow(kPositioningCaption, std::move(onPositioning));
    return LoadFisheyeSetDialog();
  }
  static void Accept(Window dialog) { Click(FindControl(dialog, kPosStitchButton)); }
};

// Loads one set, then tries a folder whose second file is no picture. The squares and rectangles
// of the first set must come through the refused load unchanged.
TEST_F(OpenSetTest, ARefusedSetLeavesTheSetBeforeIt) {
  WriteSet(folder.Path(), "img");
  ASSERT_EQ(OpenSet(Accept), -1);
  const std::vector<uint32_t> square = Cells(Engine.FisheyeSquare[0]);
  const std::vector<uint32_t> rect = Cells(Engine.WorkRect[2]);
  // Two empty images would compare equal at the end, so the first load must have left something to
  // compare.
  ASSERT_FALSE(square.empty());

  ScratchFolder broken;
  const std::vector<std::string> set = WriteSet(broken.Path(), "bad");
  // Text takes the place of the second shot under the same name, so the folder still seems to hold
  // a full set and the trouble shows only when the file is read.
  ASSERT_TRUE(std::filesystem::remove(set[1]));
  { std::ofstream(set[1], std::ios::binary) << "not a picture"; }
  // The set dialog opens on this folder, which is what switches the second load to the other set.
  Shell.FisheyeFolder = broken.Path();
  WithWindow(kSetCaption, [](Window dialog) {
    // The answer is queued before the click that brings the message box up.
    AnswerNextMessageBox(IDOK);
    Click(FindControl(dialog, kSetOpenButton));
  });
  EXPECT_EQ(LoadFisheyeSetDialog(), 1);
  ASSERT_EQ(MessageBoxesShown().size(), 1u);
  EXPECT_NE(MessageBoxesShown()[0].find("bad_0002.jpg"), std::string::npos)
      << MessageBoxesShown()[0];
  EXPECT_EQ(FindWindowByCaption(kPositioningCaption), kNoWindow);
  EXPECT_EQ(Engine.FisheyeSize, 240);
  EXPECT_EQ(Cells(Engine.FisheyeSquare[0]), square);
  EXPECT_EQ(Cells(Engine.WorkRect[2]), rect);
}

// Whether a message box was shown that holds every one of `parts`.
bool MessageBoxSaid(std::initializer_list<std::string> parts) {
  for (const std::string& text : MessageBoxesShown()) {
    // One box has to hold all the parts: a file name in one box and the reason in another do not
    // count. With no parts at all, the first box shown would be enough.
    if (std::all_of(parts.begin(), parts.end(),
                    [&](const std::string& p) { return text.find(p) != std::string::npos; }))
      return true;
  }
  return false;
}

// Cuts the second shot at two lengths. With the headers alone the set is refused before the
// positioning dialog. With part of the picture data it loads, and a message box says that the file
// is damaged.
TEST_F(OpenSetTest, AFileWithoutPictureDataIsRefusedAndADamagedOneLoadsWithANotice) {
  const std::vector<std::string> set = WriteSet(folder.Path(), "img");
  // The whole shot is kept in memory, since both cut files are written from it.
  std::vector<uint8_t> shot;
  {
    std::ifstream in(set[1], std::ios::binary);
    shot.assign(std::istreambuf_iterator<char>(in), {});
  }
  size_t scanData = 0;
  // Looks for the JPEG start-of-scan marker, FF DA, beginning after the two bytes that open the
  // file. The two bytes behind the marker give the header length, high byte first and counting
  // themselves, so a marker at 600 with length 12 puts the picture data at 600 + 2 + 12 = 614. The
  // bound keeps the read of i + 3 inside the file.
  for (size_t i = 2; i + 3 < shot.size() && scanData == 0; ++i) {
    if (shot[i] == 0xFF && shot[i + 1] == 0xDA) scanData = i + 2 + (shot[i + 2] << 8 | shot[i + 3]);
  }
  ASSERT_GT(scanData, 0u);
  // Rewrites the second shot with its first `size` bytes. The stream is a temporary, so the file
  // is closed by the end of the statement and is complete before a dialog reads it.
  auto writeSecond = [&](size_t size) {
    std::ofstream(set[1], std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(shot.data()), static_cast<std::streamsize>(size));
  };

  writeSecond(scanData);  // the headers alone
  WithWindow(kSetCaption, [](Window dialog) {
    AnswerNextMessageBox(IDOK);
    Click(FindControl(dialog, kSetOpenButton));
  });
  EXPECT_EQ(LoadFisheyeSetDialog(), 1);
  EXPECT_TRUE(MessageBoxSaid({"img_0002.jpg", "holds no picture data"}));
  EXPECT_EQ(FindWindowByCaption(kPositioningCaption), kNoWindow);

  // Halfway between the start of the picture data and the end of the file: with 614 and 20614 the
  // cut falls at 10614, leaving 10000 of the 20000 bytes.
  writeSecond((scanData + shot.size()) / 2);  // cut inside its picture data
  WithWindow(kSetCaption, [](Window dialog) {
    AnswerNextMessageBox(IDOK);
    Click(FindControl(dialog, kSetOpenButton));
  });
  WithWindow(kPositioningCaption, Accept);
  EXPECT_EQ(LoadFisheyeSetDialog(), -1) << "the set loads with what the file holds";
  EXPECT_TRUE(MessageBoxSaid({"img_0002.jpg", "is damaged"}));
}

// The second file vanishes while the circle of the first is being placed. By then the first file
// has been taken in, so the failure has to clear it away as well and not leave a set of one.
TEST_F(OpenSetTest, AFileLostAfterTheFirstLeavesNoHalfSet) {
  const std::vector<std::string> set = WriteSet(folder.Path(), "img");
  // This fixture does not start the whole program, so the test puts up the main window itself. Its
  // title is read at the end.
  ShowMainWindow();
  CreateViewWindows();
  const int result = OpenSet([&set](Window dialog) {
    // Removed from inside the positioning dialog, after the set dialog has let the set through. If
    // it were removed earlier, the set dialog would already meet an incomplete set.
    std::filesystem::remove(set[1]);
    AnswerNextMessageBox(IDOK);
    Accept(dialog);
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(MessageBoxesShown().size(), 1u);
  EXPECT_NE(MessageBoxesShown()[0].find("img_0002.jpg"), std::string::npos);
  EXPECT_TRUE(Engine.FisheyeSquare[0].Empty()) << "the first file's square went with the set";
  EXPECT_EQ(Engine.FisheyeSize, 0);
  EXPECT_EQ(GetWindowText(Shell.MainWindows[kMainWindow]), ProgramTitle());
}

// Closing the dialog gives the same result, 1, as a bad file, but without a message box.
TEST_F(OpenSetTest, ClosingThePositioningDialogRefusesTheSet) {
  WriteSet(folder.Path(), "img");
  EXPECT_EQ(OpenSet([](Window dialog) { Close(dialog); }), 1);
  EXPECT_EQ(Engine.FirstSlotLoaded, 0);
  EXPECT_EQ(Engine.CirclePositioned, 1);
  EXPECT_TRUE(MessageBoxesShown().empty());
}

// The dialog shows the names in lower case, while the engine must keep them as they are on disk:
// on a case-sensitive file system img_0001.jpg would not open IMG_0001.JPG. The folder is long as
// well, so that the stored path exceeds 127 characters.
TEST_F(OpenSetTest, UpperCaseNamesInALongFolderOpen) {
  std::string deep = folder.Path();
  // Each round adds 26 characters, so a folder of 20 grows to 150 in five rounds. The length comes
  // from nesting, which keeps each single folder name short.
  while (deep.size() < 150)
    deep += "/a_rather_long_folder_name";
  std::filesystem::create_directories(deep);
  for (const std::string& file : WriteSet(deep, "img")) {
    // Only the file name is changed, extension included. Putting the whole path in upper case
    // would point at folders that do not exist.
    const std::filesystem::path path(file);
    std::string upper = path.filename().string();
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    std::filesystem::rename(path, path.parent_path() / upper);
  }
  Shell.FisheyeFolder = deep;
  WithWindow(kSetCaption, [](Window dialog) {
    EXPECT_EQ(SelectedText(FindControl(dialog, kSetFileList)), "img_0001.jpg");
    EXPECT_EQ(Text(FindControl(dialog, kSetSizeLabel)), "Size of Fisheye: 320x240");
    EXPECT_EQ(Text(FindControl(dialog, SetNameBoxId(3))), " img_0003.jpg");
    EXPECT_EQ(TextColour(FindControl(dialog, SetNameBoxId(3))), RGB(0, 0, 255));
    Click(FindControl(dialog, kSetOpenButton));
  });
  WithWindow(kPositioningCaption, Accept);
  EXPECT_EQ(LoadFisheyeSetDialog(), -1);
  EXPECT_EQ(Engine.SetFileNames[0], deep + "/IMG_0001.JPG");
  EXPECT_EQ(Engine.SetFileNames[2], deep + "/IMG_0003.JPG");
  EXPECT_GT(Engine.SetFileNames[0].size(), 127u);
  EXPECT_EQ(Engine.FisheyeSize, 240);
}

}  // namespace
}  // namespace qvx::test
