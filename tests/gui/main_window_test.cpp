/*
 * Runs the stitcher program in process and checks its main window: menus, toolbar, labels,
 * settings, the exit question, messages, saving and the first loading of a set. A test writes the
 * files the program will find, calls PressStart and hands OnMainWindow a body, and Run() then
 * carries the program through that body until it exits and gives back its exit code. What must
 * hold after the exit, above all the bytes of settings files, is checked after Run(). The bodies
 * work on the same globals as the program (Settings, Shell, Engine), so a value set there takes
 * effect without a menu command. Answers to message boxes and file dialogs are queued before the
 * command that opens them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/host.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/display.h"
#include "platform/sound.h"
#include "shell/main_window.h"
#include "shell/positioning_dialog.h"
#include "shell/product_texts.h"
#include "shell/settings_file.h"
#include "shell/shell_state.h"
#include "tests/gui/stitcher_fixture.h"
#include "tests/shell/shell_test_files.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/scratch_folder.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

int Items(Menu menu) {
  return GetMenuItemCount(menu);
}

TEST_F(StitcherTest, MainWindowShowsItsMenusToolbarAndLabels) {
  PressStart();
  OnMainWindow([](Window main) {
    // The window is looked at as it stands before a set is loaded, so commands that need a
    // panorama are expected grey.
    EXPECT_EQ(GetWindowText(main), ProgramTitle());
    // Menu items by command: (state without a loaded set).
    struct Item {
      int command;
      // The whole value MenuState must give: 0 is enabled and without a tick, so an item that is
      // both grey and ticked would match none of the rows.
      int state;
      const char* text;
    } items[] = {
        {kCmdOpenFisheyes, 0, "&Open Fisheyes\tCtrl+O"},
        {kCmdInfo, 0, "&Info\tCtrl+N"},
        {kCmdUndo, MF_GRAYED, "&Undo\tCtrl+Z"},
        {kCmdSave, MF_GRAYED, "&Save\tCtrl+S"},
        {kCmdExit, 0, "&Exit\tAlt+F4"},
        {kCmdPortrait, 0, "&Portait"},
        {kCmdLandscape, MF_CHECKED, "&Landscape"},
        {509, 0, "&Size 300x224"},
        {510, 0, "&Size 320x240"},
        {511, 0, "&Size 360x270"},
        {512, MF_CHECKED, "&Size 400x300"},
        {513, 0, "&Size 480x360"},
        {514, 0, "&Size 640x480"},
        {kCmdCompileAutomatic, MF_CHECKED, "&Compile automatic"},
        {kCmdCompileManual, 0, "&Compile manual"},
        {kCmdDrumImages, 0, "Drum Fisheye images"},
        {kCmdEmblemer, 0, "Emblemer\tF7"},
        {kCmdAddLogo, MF_GRAYED, "&Add the Logo\tCtrl+A"},
        {kCmdSharpen, MF_GRAYED, "Sharpen\tF8"},
        {kCmdGaussian, MF_GRAYED, "Gaussian\tF9"},
        {kCmdOptions, 0, "&Options\tCtrl+T"},
        {kCmdTooltips, MF_CHECKED, "&Enable tooltip help"},
        {kCmdSeamLines, MF_CHECKED, "&Enable line of the seam center"},
        {kCmdLoadUserIni, 0, "&Load a user's INI file"},
        {kCmdSaveUserIni, 0, "&Save a user's INI file"},
        {kCmdSoundOff, 0, "&Sound support OFF\tCtrl+C"},
        {kCmdUsersGuide, 0, "User's guide\tF1"},
        {kCmdQuickStart, 0, "&Quick Start Guide"},
        {kCmdEquipmentGuide, 0, "&Equipment Guide"},
        {kCmdEquipmentNew, 0, "&Equipment New"},
        {kCmdOnTheNet, 0, "&Orbivista on the Net"},
        {kCmdAbout, 0, "&About Stitcher"},
    };
    const ShellMenus& m = Shell.Menus;
    for (const Item& item : items) {
      EXPECT_EQ(MenuState(main, item.command), item.state) << item.command;
      // The lookup starts at the menu bar though the commands sit in its submenus. The text
      // compared includes the tab and the shortcut shown after it.
      EXPECT_EQ(GetMenuString(m.MenuBar, item.command, MF_BYCOMMAND), item.text) << item.command;
    }
    const char* titles[] = {"&File", "&Modes", "&Tools", "&Options", "&Help"};
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(GetMenuString(m.MenuBar, i, MF_BYPOSITION), titles[i]);
    EXPECT_EQ(GetMenuString(m.Modes, 0, MF_BYPOSITION), "&Fisheye mode");
    EXPECT_EQ(GetMenuString(m.Modes, 1, MF_BYPOSITION), "&Viewer window size");
    EXPECT_EQ(GetMenuString(m.Modes, 3, MF_BYPOSITION), "&Compile options");
    // These counts take in more than the commands of the table (five of its rows belong to File,
    // which has eight entries), so they also catch an entry added or dropped outside the table.
    EXPECT_EQ(Items(m.MenuBar), 5);
    EXPECT_EQ(Items(m.File), 8);
    EXPECT_EQ(Items(m.Modes), 5);
    EXPECT_EQ(Items(m.Tools), 5);
    EXPECT_EQ(Items(m.Options), 9);
    EXPECT_EQ(Items(m.Help), 8);
    EXPECT_EQ(GetMenuState(m.Modes, 1, MF_BYPOSITION), MF_POPUP | MF_GRAYED)
        << "the viewer sizes wait for a set";

    // The four buttons that start disabled, 410, 429, 430 and 615, are the ones the last test
    // finds enabled once a set is loaded.
    struct Button {
      int id;
      bool enabled;
      const char* tooltip;
    } buttons[] = {{402, true, "Open Fisheyes"}, {410, false, "Save"},       {429, false, "Undo"},
                   {430, false, "Add the Logo"}, {615, false, "Sharpen"},    {594, true, "Options"},
                   {614, true, "Emblemer"},      {405, true, "User's guide"}};
    for (const Button& b : buttons) {
      Window button = FindControl(main, b.id);
      ASSERT_NE(button, kNoWindow) << b.id;
      EXPECT_EQ(IsEnabled(button), b.enabled) << b.id;
      EXPECT_EQ(Tooltip(button), b.tooltip);
    }

    struct Label {
      int id;
      std::string text;
      uint32_t text_colour, back;
    } labels[] = {
        {kTransformLabel, "Image transformation", RGB(0, 255, 0), 0},
        {kStatusField, " transform", RGB(255, 255, 0), RGB(0, 0, 255)},
        {kFisheyeSizeLabel, " Size of fisheye:", RGB(255, 220, 20), 0},
        {kStitcherLabel, "3d-Izedevu Stitcher", RGB(0, 255, 0), 0},
    };
    for (const Label& l : labels) {
      Window label = FindControl(main, l.id);
      EXPECT_EQ(Text(label), l.text);
      EXPECT_EQ(TextColour(label), l.text_colour) << l.id;
      EXPECT_EQ(BackgroundColour(label), l.back) << l.id;
    }
    EXPECT_EQ(Text(FindControl(main, kDateLabel)), TodayText());
    EXPECT_EQ(TodayText().size(), 10u) << "MM-DD-YYYY";
    // Only the places of the dashes are checked: in a ten character date they stand at indexes 2
    // and 5, which fixes groups of two, two and four.
    EXPECT_EQ(TodayText().substr(2, 1) + TodayText().substr(5, 1), "--");
    SaveScreenshot(main, "main_window.png");
    ExitStitcher();
  });
  EXPECT_EQ(Run(), 0);
}

// The stored record differs from the built-in settings in each tick checked here: portrait for
// landscape, manual for automatic compiling, sound and tooltips off. A tick that ignored the file
// would therefore show its default and fail.
TEST_F(StitcherTest, ChecksFollowTheStoredSettingsInEachBuild) {
  for (int fisheyes : {3, 2}) {
    SCOPED_TRACE(testing::Message() << fisheyes << " fisheyes");
    // Both builds run one after the other in the same process, so what the first run left in the
    // window layer has to go before the second starts. The fisheye count is set before PressStart
    // because the menus and the start settings depend on it.
    ResetUi();
    Variant.FisheyeCount = fisheyes;
    StoreSettings(StoredRecord("/stored"));
    PressStart();
    OnMainWindow([fisheyes](Window main) {
      EXPECT_EQ(MenuState(main, kCmdPortrait), MF_CHECKED);
      EXPECT_EQ(MenuState(main, kCmdLandscape), 0);
      EXPECT_EQ(MenuState(main, kCmdCompileAutomatic), 0);
      EXPECT_EQ(MenuState(main, kCmdCompileManual), MF_CHECKED);
      EXPECT_EQ(MenuState(main, kCmdSoundOff), MF_CHECKED);
      EXPECT_EQ(MenuState(main, kCmdTooltips), 0);
      EXPECT_EQ(Tooltip(FindControl(main, kCmdOpenFisheyes)), "") << "tooltips were off";
      // The two-fisheye build starts with drum pictures off, whatever the file holds, and
      // has no "Gaussian": F9 does nothing there.
      EXPECT_EQ(MenuState(main, kCmdDrumImages), fisheyes == 3 ? MF_CHECKED : 0);
      // The record in memory is changed too, not only the tick: with two fisheyes the stored 1
      // becomes 0.
      EXPECT_EQ(Settings.DrumImages, fisheyes == 3 ? 1 : 0);
      EXPECT_EQ(Text(FindControl(main, kStitcherLabel)), StitcherLabelText());
      // Gaussian is grey until a set is loaded. Enabling the set commands by hand lets F9 (VK_F1 +
      // 8) reach it without loading one.
      EnableLoadedSetCommands();
      PressKey(main, VK_F1 + 8);
      EXPECT_EQ(Engine.GaussianSeamFilter, fisheyes == 3 ? 1 : 0);
      // -1 is the state of a command the menu does not have, as opposed to 0 for one that is there
      // without a tick.
      EXPECT_EQ(MenuState(main, kCmdGaussian), fisheyes == 3 ? MF_CHECKED : -1);
      ExitStitcher();
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(SettingsText(Settings.LoadDir), "/stored");
  }
}

// Each toggle is chosen twice, so that both directions are seen and the record is back at its
// start value before the next one. The stored record is kept aside to compare with the file after
// the exit.
TEST_F(StitcherTest, TogglesChangeOnlyTheRecordInMemory) {
  SettingsRecord stored = BuiltInSettings("/stored");
  StoreSettings(stored);
  PressStart();
  OnMainWindow([&](Window main) {
    struct Toggle {
      int command;
      // Points at the live global, so reading it after a command gives the value that command
      // left.
      int32_t* field;
    } toggles[] = {{kCmdSoundOff, &Settings.SoundOff},
                   {kCmdTooltips, &Settings.TooltipsOn},
                   {kCmdDrumImages, &Settings.DrumImages},
                   {kCmdSeamLines, &Shell.SeamLinesHidden}};
    for (const Toggle& t : toggles) {
      const int32_t before = *t.field;
      const int ticked = MenuState(main, t.command);
      ASSERT_TRUE(ChooseMenu(main, t.command));
      EXPECT_EQ(MenuState(main, t.command), ticked == MF_CHECKED ? 0 : MF_CHECKED) << t.command;
      ASSERT_TRUE(ChooseMenu(main, t.command));
      EXPECT_EQ(MenuState(main, t.command), ticked) << t.command;
      // This field is held the other way round from its tick: a tick means 0, no tick means 8. The
      // other three are compared with the value they had before.
      if (t.command == kCmdSeamLines) {
        EXPECT_EQ(*t.field, 0) << "ticked again: the lines show";
      } else {
        EXPECT_EQ(*t.field, before) << t.command;
      }
    }
    ChooseMenu(main, kCmdSeamLines);
    EXPECT_EQ(Shell.SeamLinesHidden, 8) << "the tick removed: the lines are hidden";

    // The two compile commands, like the two fisheye modes below, exclude each other: choosing one
    // must also take the tick off its partner. Manual is stored as 2, portrait as 1.
    ChooseMenu(main, kCmdCompileManual);
    EXPECT_EQ(Settings.CompileMode, 2);
    EXPECT_EQ(MenuState(main, kCmdCompileAutomatic), 0);
    EXPECT_EQ(MenuState(main, kCmdCompileManual), MF_CHECKED);
    ChooseMenu(main, kCmdPortrait);
    EXPECT_EQ(Settings.FisheyeMode, 1);
    EXPECT_EQ(MenuState(main, kCmdLandscape), 0);

    // The click of a command plays, and Ctrl+C mutes it from the next command on.
    ChooseMenu(main, kCmdSeamLines);
    EXPECT_TRUE(platform::SoundPlaying());
    PressKey(main, 'C', FCONTROL);
    EXPECT_EQ(Settings.SoundOff, 1);
    // A click started by an earlier command could still be playing. Without this stop the check
    // below could not tell it from a new sound.
    platform::StopSound();
    ChooseMenu(main, kCmdSeamLines);
    EXPECT_FALSE(platform::SoundPlaying());
    ExitStitcher();
  });
  EXPECT_EQ(Run(), 0);
  // By now the record in memory differs from the file, for example in CompileMode and SoundOff, so
  // equal bytes show that neither the commands nor the exit wrote it.
  EXPECT_EQ(ReadBytes(program.File("QVX.INI")), RecordBytes(stored)) << "no toggle writes the file";
}

TEST_F(StitcherTest, ExitQuestionGuardsAndAnswers) {
  PressStart();
  OnMainWindow([](Window main) {
    Settings.SoundOff = 1;
    Engine.BusyFlag = 1;
    Close(main);
    EXPECT_TRUE(MessageBoxesShown().empty()) << "busy: the close box is swallowed";
    Engine.BusyFlag = 0;

    // The answer is queued first because Close returns only after the question has been answered.
    AnswerNextMessageBox(IDNO);
    Close(main);
    ASSERT_EQ(MessageBoxesShown().size(), 1u);
    // A shown box is recorded as caption, text and flags joined by bars, the flags in decimal:
    // 0x40034 appears as 262196.
    EXPECT_EQ(MessageBoxesShown()[0], "Exit QVX|Are you sure?|" + std::to_string(0x40034));
    EXPECT_TRUE(IsWindow(main));
    // This state stays at 1 after the answer "No", while the flag for the open question is back at
    // 0.
    EXPECT_EQ(Shell.SetDialogState, 1) << "set before the question";
    EXPECT_EQ(Shell.ExitQuestionOpen, 0);

    // "Yes" ends the program by itself, so this test needs no ExitStitcher.
    AnswerNextMessageBox(IDYES);
    PressKey(main, VK_F1 + 3, FALT);  // Alt+F4
  });
  EXPECT_EQ(Run(), 0);
  // One box for "No" and one for "Yes"; the close tried while busy added none.
  EXPECT_EQ(MessageBoxesShown().size(), 2u);
  EXPECT_FALSE(platform::DisplayModeSwitched());
}

TEST_F(StitcherTest, UserSettingsFilesAreSavedToTheProgramFolderAndOnlyReadFromTheUsers) {
  const std::string user = program.File("mine.ini");
  const SettingsRecord stored = StoredRecord("/user/sets");
  WriteBytes(user, RecordBytes(stored));
  // One byte too many makes the record's length wrong while its contents stay good, so only the
  // length can be the ground for refusing it.
  std::vector<uint8_t> wrong = RecordBytes(stored);
  wrong.push_back(0);
  WriteBytes(program.File("wrong.ini"), wrong);
  PressStart();
  OnMainWindow([&](Window main) {
    Settings.SoundOff = 1;
    ChooseMenu(main, kCmdSaveUserIni);
    // No file dialog was answered for this command: it writes straight to QVX.INI in the program
    // folder.
    EXPECT_EQ(ReadBytes(program.File("QVX.INI")), RecordBytes(Settings));
    EXPECT_EQ(Settings.Rect2XOffset, 0);
    EXPECT_EQ(Settings.Rect3XOffset, 0);

    Settings.SoundOff = 0;
    AnswerNextFileDialog(user);
    ChooseMenu(main, kCmdLoadUserIni);
    ASSERT_EQ(FileDialogsShown().size(), 1u);
    const FileDialogRequest& asked = FileDialogsShown()[0];
    EXPECT_FALSE(asked.save);
    EXPECT_EQ(asked.title, "Load INI file");
    // The dialog opens in the save folder of the default settings, not in that of the record now
    // in memory.
    EXPECT_EQ(asked.initialFolder, SettingsText(DefaultSettings.SaveDir));
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters[0].description, "Orbivista User's INI Files (*.INI)");
    EXPECT_EQ(RecordBytes(Settings), RecordBytes(stored));
    EXPECT_EQ(Shell.FisheyeFolder, "/user/sets");
    EXPECT_EQ(MenuState(main, kCmdTooltips), 0) << "the tooltip tick follows the file";
    // The loaded record has the sound off, and a program started on such a record shows the tick,
    // but loading it later does not refresh this item.
    EXPECT_EQ(MenuState(main, kCmdSoundOff), 0) << "the sound tick keeps its state";

    AnswerNextFileDialog(program.File("wrong.ini"));
    ChooseMenu(main, kCmdLoadUserIni);
    // A file of the wrong length does not leave the settings alone: the values loaded just before
    // are replaced by the defaults.
    EXPECT_EQ(RecordBytes(Settings), RecordBytes(DefaultSettings));
    AnswerNextFileDialog(std::nullopt);
    // A marker set in memory only, so that a cancelled dialog that still loaded or reset the
    // record would show.
    Settings.JpegQualityIndex = 2;
    ChooseMenu(main, kCmdLoadUserIni);
    EXPECT_EQ(Settings.JpegQualityIndex, 2) << "cancelled: nothing read";
    ExitStitcher();
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadBytes(user), RecordBytes(stored));
  EXPECT_EQ(ReadBytes(program.File("wrong.ini")), wrong) << "a user's file is never changed";
}

TEST_F(StitcherTest, InfoBoxStatusFieldLogAndMessagesThroughTheHost) {
  // An old log is put in place before the start, so that its removal can be seen; the log line
  // checked further down must then be the whole file.
  WriteBytes(program.File("QVX.LOG"), {'o', 'l', 'd'});
  PressStart();
  OnMainWindow([&](Window main) {
    Settings.SoundOff = 1;
    EXPECT_FALSE(std::filesystem::exists(program.File("QVX.LOG"))) << "deleted at start";
    AnswerNextMessageBox(IDOK);
    PressKey(main, 'N', FCONTROL);
    ASSERT_EQ(MessageBoxesShown().size(), 1u);
    EXPECT_EQ(MessageBoxesShown()[0], "Info:|" + InfoBoxText() + "|64");
    EXPECT_EQ(InfoBoxText().substr(0, InfoBoxText().find('\n')),
              "This is " + ProgramTitle() + ", Ver 5.05");

    TheHost().SetStatusField(" Stitching", RGB(255, 255, 0), RGB(255, 0, 0));
    // The progress field is the status field itself, and its width is given in dialog units, hence
    // the conversion before it is compared with pixels.
    TheHost().ResizeProgressField(50, 8);
    Window field = FindControl(main, kStatusField);
    EXPECT_EQ(Text(field), " Stitching");
    EXPECT_EQ(BackgroundColour(field), RGB(255, 0, 0));
    EXPECT_EQ(GetClientRect(field).Width(), DialogUnitsToPixelsX(50));
    TheHost().AppendLogLine("eye1 1");
    // The host adds the line end itself, as carriage return and line feed.
    EXPECT_EQ(ReadBytes(program.File("QVX.LOG")),
              std::vector<uint8_t>({'e', 'y', 'e', '1', ' ', '1', '\r', '\n'}));
    AnswerNextMessageBox(IDOK);
    TheHost().ShowMessage("Save", "No panorama");
    EXPECT_EQ(MessageBoxesShown().back(), "Save|No panorama|48");
    ExitStitcher();
  });
  EXPECT_EQ(Run(), 0);
}

// "&Save" writes under a name ending in .jpg or .bmp, in any case; under any other name it
// writes nothing and says so, naming the file and the endings it knows.
TEST_F(StitcherTest, SaveUnderAnUnknownEndingWritesNothingAndSaysSo) {
  ScratchFolder shots, saved;
  WriteFisheyeSet(shots.Path(), "img", MakeEquirectPattern(480), CentredLens(240), 3,
                  ShotFormat::Jpeg);
  SettingsRecord record = BuiltInSettings(program.Path());
  record.SoundOff = 1;
  StoreSettings(record);
  PressStart();
  // The first body runs in the positioning dialog and starts the stitch; the second runs
  // afterwards, when there is a panorama to save.
  OpenSetThen(
      shots.Path(), [](Window dialog) { Click(FindControl(dialog, kPosStitchButton)); },
      [&saved] {
        const struct {
          const char* name;
          // The endings are matched whole: .jpeg is refused although .jpg is known, while .JPG and
          // .Bmp pass whatever their case.
          bool written;
        } cases[] = {
            {"pano3", false}, {"pano.jpeg", false}, {"pano.JPG", true}, {"pano.Bmp", true}};
        for (const auto& c : cases) {
          SCOPED_TRACE(c.name);
          const std::string path = saved.File(c.name);
          // The list of shown boxes grows over the whole loop, so each case counts from where the
          // one before it ended.
          const size_t boxes = MessageBoxesShown().size();
          AnswerNextFileDialog(path);
          // An answer is queued only where a box is expected, so none is left over for a later
          // case.
          if (!c.written) AnswerNextMessageBox(IDOK);
          PressKey(Shell.MainWindows[kMainWindow], 'S', FCONTROL);
          EXPECT_EQ(std::filesystem::exists(path), c.written);
          if (c.written) {
            EXPECT_EQ(MessageBoxesShown().size(), boxes);
            continue;
          }
          ASSERT_EQ(MessageBoxesShown().size(), boxes + 1);
          const std::string& box = MessageBoxesShown().back();
          // Neither refused name contains .jpg or .bmp, so those two parts have to come from the
          // message's own list of endings.
          for (const std::string& part :
               {std::string("Panorama not saved|"), path, std::string("Nothing was written"),
                std::string(".jpg"), std::string(".bmp")})
            EXPECT_NE(box.find(part), std::string::npos) << part << " in " << box;
        }
        ExitStitcher();
      });
  EXPECT_EQ(Run(), 0);
}

int set_dialog_calls = 0;
// Takes the place of the set dialog and reports a cancel, which is 1; a loaded set is -1. Both
// functions leave BusyFlag at 1, so the test can see that OpenFisheyeSet clears it on either
// result.
int CancelledSet() {
  ++set_dialog_calls;
  Engine.BusyFlag = 1;
  return 1;
}
int LoadedSet() {
  ++set_dialog_calls;
  // If this inner request were let through, CancelledSet would run and the count would reach 3
  // instead of the 2 the test expects.
  OpenFisheyeSet(CancelledSet);  // a second request while the dialog runs
  Engine.BusyFlag = 1;
  return -1;
}

TEST_F(StitcherTest, AFirstLoadedSetCreatesTheViewWindowsAndEnablesTheSetCommands) {
  SettingsRecord stored = BuiltInSettings("/sets");
  stored.SoundOff = 1;
  stored.RunAutoMode = 0;
  // A value to follow from the stored record into Engine, where it is expected again once the view
  // windows exist.
  stored.DistanceHorz = 1.1f;
  StoreSettings(stored);
  PressStart();
  OnMainWindow([](Window main) {
    OpenFisheyeSet(CancelledSet);
    EXPECT_EQ(set_dialog_calls, 1);
    EXPECT_EQ(Engine.BusyFlag, 0);
    EXPECT_EQ(Shell.OpenSetRunning, 0);
    // A cancelled first request must leave things as they were: no view windows, and Save still
    // grey.
    EXPECT_EQ(Shell.ViewWindowsCreated, 0);
    EXPECT_EQ(MenuState(main, kCmdSave), MF_GRAYED);

    OpenFisheyeSet(LoadedSet);
    EXPECT_EQ(set_dialog_calls, 2) << "the second request opened no second dialog";
    EXPECT_EQ(Shell.ViewWindowsCreated, 1);
    // The main window, the work view and the viewer. The viewer is created along with the work
    // view but stays hidden.
    EXPECT_EQ(Shell.WindowCount, 3);
    const Window work = FindWindowByCaption("Main rect window");
    const Window viewer = FindWindowByCaption("[360] panoramic viewer");
    EXPECT_EQ(work, Shell.MainWindows[kWorkViewWindow]);
    EXPECT_EQ(viewer, Shell.MainWindows[kViewerWindow]);
    EXPECT_TRUE(IsVisible(work));
    EXPECT_FALSE(IsVisible(viewer));
    EXPECT_EQ(Engine.DistanceHorz, 1.1f);
    EXPECT_EQ(Engine.BusyFlag, 0);
    EXPECT_EQ(Engine.WorkArea, kWorkAreaRect1);
    for (int id : {kCmdUndo, kCmdSave, kCmdAddLogo, kCmdSharpen, kCmdGaussian})
      EXPECT_EQ(MenuState(main, id), 0) << id;
    // The popup flag alone: the grey flag that the first test finds on the viewer sizes is gone.
    EXPECT_EQ(GetMenuState(Shell.Menus.Modes, 1, MF_BYPOSITION), MF_POPUP);
    for (int id : {410, 429, 430, 615})
      EXPECT_TRUE(IsEnabled(FindControl(main, id))) << id;
    // 513 is the fifth of the sizes 509 to 514, and the index stored for it is 5, counted from
    // one. The tick moves there from 512.
    ASSERT_TRUE(ChooseMenu(main, 513));
    EXPECT_EQ(Settings.ViewerSizeIndex, 5);
    EXPECT_EQ(MenuState(main, 513), MF_CHECKED);
    EXPECT_EQ(MenuState(main, 512), 0);

    Close(work);
    EXPECT_TRUE(IsWindow(work)) << "the view windows' close boxes do not close them";
    // A second loaded set must reuse the windows: the same handle shows that the work view was not
    // built again.
    OpenFisheyeSet(LoadedSet);
    EXPECT_EQ(Shell.MainWindows[kWorkViewWindow], work) << "created once";
    ExitStitcher();
  });
  EXPECT_EQ(Run(), 0);
}

}  // namespace
}  // namespace qvx::test
