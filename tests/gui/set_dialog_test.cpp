/*
 * Runs the fisheye set dialog as a user would and checks its controls, its own state and what it
 * hands to the engine. A test writes its shots first, then registers a script with WithWindow, and
 * only then calls LoadFisheyeSetDialog, which shows the dialog and returns once it has ended: 1
 * when cancelled, -1 when a set was loaded. The scripts therefore run inside that call, and checks
 * placed after it see the final state. Answers to message boxes and folder pickers are queued
 * before the click that opens them. The last test does the same in a child process that is short
 * of memory.
 */
#include "shell/set_dialog.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/huge_pages.h"
#include "base/pixel_image.h"
#include "codecs/decoded_picture.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/files.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/libjpeg_encode.h"
#include "tests/support/tiff_writer.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

constexpr const char* kSetCaption = "Load fisheye set";

// A picture whose pixel (x, y), rows counted from the bottom, holds x + 1000 y.
PixelImage CoordinatePicture(int width, int height) {
  // With 40 x 30 pixels, (3, 2) holds 2003 and no value occurs twice, so a moved pixel shows.
  // Beyond 1000 columns values repeat: (1000, 0) and (0, 1) both hold 1000.
  PixelImage picture;
  picture.Allocate(width, height, 5, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      picture.At(x, y) = static_cast<uint32_t>(x + 1000 * y);
  }
  return picture;
}

// Returns void because ASSERT_TRUE needs it; a failed write ends this helper, not the test that
// called it.
void WriteJpeg(const std::string& path, int width, int height) {
  PixelImage picture = CoordinatePicture(width, height);
  const std::vector<uint8_t> bytes = EncodeWithLibjpeg(picture.View());
  ASSERT_TRUE(platform::WriteWholeFile(path, bytes.data(), bytes.size()));
}

// A fisheye set of three 320 x 240 JPEG shots, folder/stem_0001.jpg .. _0003.jpg.
std::vector<std::string> WriteSet(const std::string& folder, const std::string& stem) {
  // The lens size 240 equals the height of the shots and is the FisheyeSize expected once such a
  // set is loaded.
  const PixelImage pattern = MakeEquirectPattern(256);
  return WriteFisheyeSet(folder, stem, pattern, CentredLens(240), 3, ShotFormat::Jpeg);
}

std::vector<std::string> ListItems(Window dialog) {
  const Window list = FindControl(dialog, kSetFileList);
  std::vector<std::string> items;
  for (int i = 0; i < GetCount(list); ++i)
    items.push_back(GetItemText(list, i));
  return items;
}

// k counts from 1. Automatic naming puts a space before the name, a name picked by hand has none,
// so expected strings differ between the two modes.
std::string Box(Window dialog, int k) {
  return Text(FindControl(dialog, SetNameBoxId(k)));
}
uint32_t BoxColour(Window dialog, int k) {
  return TextColour(FindControl(dialog, SetNameBoxId(k)));
}

// Blue marks a name whose file exists in the folder, red one that is missing.
constexpr uint32_t kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0);

class SetDialogTest : public DialogTest {};

// Covers the listing, the counting up of names and the refusal to open an incomplete set. The list
// shows names in lower case, sorted character by character, so img_10000 comes before img_9999,
// and it leaves out pano.jpg.
TEST_F(SetDialogTest, ListsTheSetFilesAndNamesTheLaterFilesFromTheFirst) {
  for (const char* name :
       {"IMG_9999.JPG", "img_10000.jpg", "img_10001.jpg", "img_a1.jpg", "pano.jpg"}) {
    WriteJpeg(folder.File(name), 40, 30);
  }
  Shell.FisheyeFolder = folder.Path() + "/";
  WithWindow(kSetCaption, [this](Window dialog) {
    EXPECT_EQ(Text(FindControl(dialog, kSetFolderLabel)), folder.Path() + "/");
    EXPECT_EQ(ListItems(dialog), (std::vector<std::string>{"img_10000.jpg", "img_10001.jpg",
                                                           "img_9999.jpg", "img_a1.jpg"}));
    EXPECT_EQ(Selection(FindControl(dialog, kSetFileList)), 0);
    EXPECT_EQ(Text(FindControl(dialog, kSetSizeLabel)), "Size of Fisheye: 40x30");
    EXPECT_EQ(Text(FindControl(dialog, kSetImageKindLabel)), "Full Circular Images");
    EXPECT_EQ(SelectedText(FindControl(dialog, kSetOrientationList)), " Landscape");
    EXPECT_TRUE(IsChecked(FindControl(dialog, kSetAutomaticBox)));
    EXPECT_FALSE(IsEnabled(FindControl(dialog, SetPickerId(1))));

    struct Case {
      int pick;
      const char* names[3];
      uint32_t colours[2];
    };
    // Each case gives the list item, the three names and the colours of boxes 2 and 3. Item 2
    // counts 9999 + 1 = 10000, so the name grows by a digit. Item 0 reaches img_10002.jpg, which
    // was not written, hence red. For img_a1 the last four characters, g_a1, are dropped, which
    // leaves the prefix im and the numbers 0001 and 0002.
    const Case cases[] = {
        {2, {" img_9999.jpg", " img_10000.jpg", " img_10001.jpg"}, {kBlue, kBlue}},
        {0, {" img_10000.jpg", " img_10001.jpg", " img_10002.jpg"}, {kBlue, kRed}},
        // Four characters that are no number: 0, and the prefix loses them.
        {3, {" img_a1.jpg", " im0001.jpg", " im0002.jpg"}, {kRed, kRed}},
    };
    for (const Case& c : cases) {
      Pick(FindControl(dialog, kSetFileList), c.pick);
      for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(Box(dialog, k), c.names[k - 1]) << c.pick;
      // Box 1 holds the selected list entry itself, so its file exists in all three cases.
      EXPECT_EQ(BoxColour(dialog, 1), kBlue);
      EXPECT_EQ(BoxColour(dialog, 2), c.colours[0]) << c.pick;
      EXPECT_EQ(BoxColour(dialog, 3), c.colours[1]) << c.pick;
      // Whenever box 2 is red here, box 3 is red too, so the last colour alone tells whether a
      // name is missing.
      EXPECT_EQ(SetDialog.SetNamesInvalid, c.colours[1] == kRed ? 1 : 0);
      // LastListIndex counts from 1, which leaves 0 for an empty list.
      EXPECT_EQ(SetDialog.LastListIndex, c.pick + 1);
    }
    // Missing names: Open warns and the dialog stays.
    AnswerNextMessageBox(IDOK);
    Click(FindControl(dialog, kSetOpenButton));
    ASSERT_EQ(MessageBoxesShown().size(), 1u);
    EXPECT_EQ(MessageBoxesShown()[0], std::string("Warning|") + kSetNamesWarning + "|" +
                                          std::to_string(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(IsWindow(dialog));
    Close(dialog);
  });
  EXPECT_EQ(LoadFisheyeSetDialog(), 1);
  EXPECT_EQ(FindWindowByCaption(kSetCaption), kNoWindow);
  // A cancelled dialog must leave the engine without a size or file names.
  EXPECT_EQ(Engine.FisheyeSize, 0);
  EXPECT_TRUE(Engine.SetFileNames[0].empty());
}

// Without automatic naming the boxes start empty and each picker button copies the list's
// selection into its box. The same file may fill two boxes.
TEST_F(SetDialogTest, ManualPickingTakesAnyThreeNamesAndLoadsThem) {
  const std::vector<std::string> set = WriteSet(folder.Path(), "img");
  WithWindow(kSetCaption, [](Window dialog) {
    const Window list = FindControl(dialog, kSetFileList);
    const Window automatic = FindControl(dialog, kSetAutomaticBox);
    Click(automatic);
    EXPECT_EQ(SetDialog.AutoNaming, 0);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(Box(dialog, k), "");
      EXPECT_TRUE(IsEnabled(FindControl(dialog, SetPickerId(k))));
    }
    AnswerNextMessageBox(IDOK);
    Click(FindControl(dialog, kSetOpenButton));
    EXPECT_EQ(MessageBoxesShown().size(), 1u);

    // Ticking "Automatic" again names the set from the selection anew.
    Pick(list, 1);
    Click(automatic);
    EXPECT_EQ(Box(dialog, 1), " img_0002.jpg");
    // The set has three files only: the third name is counted on from img_0002 whether or not its
    // file exists.
    EXPECT_EQ(Box(dialog, 3), " img_0004.jpg");
    EXPECT_FALSE(IsEnabled(FindControl(dialog, SetPickerId(1))));
    Click(automatic);

    // Pairs of list item, counted from 0, and box, counted from 1.
    for (auto [item, k] : {std::pair{2, 1}, std::pair{0, 2}, std::pair{2, 3}}) {
      Pick(list, item);
      Click(FindControl(dialog, SetPickerId(k)));
    }
    EXPECT_EQ(Box(dialog, 1), "img_0003.jpg");
    EXPECT_EQ(Box(dialog, 2), "img_0001.jpg");
    EXPECT_EQ(Box(dialog, 3), "img_0003.jpg");
    Click(FindControl(dialog, kSetOpenButton));
  });
  // The positioning dialog opens within the same LoadFisheyeSetDialog call, so its script has to
  // be registered before that call.
  WithWindow(kPositioningCaption,
             [](Window dialog) { Click(FindControl(dialog, kPosStitchButton)); });
  EXPECT_EQ(LoadFisheyeSetDialog(), -1);
  EXPECT_EQ(Engine.SetFileNames[0], set[2]);
  EXPECT_EQ(Engine.SetFileNames[1], set[0]);
  EXPECT_EQ(Engine.SetFileNames[2], set[2]);
  EXPECT_EQ(Engine.FisheyeSize, 240);
  EXPECT_EQ(Engine.BusyFlag, 1);  // the caller clears it
}

TEST_F(SetDialogTest, PortraitTurnsThePreviewAndTicksTheMenu) {
  const Window main = ShowMainWindow();
  PixelImage picture = CoordinatePicture(40, 30);
  // TIFF keeps the pixels exact, which the comparison below needs; JPEG would alter them. The
  // largest value, 39 + 29000 = 29039, fits into 24-bit RGB.
  ASSERT_TRUE(WriteRgbTiff(folder.File("shot_0001.tif"), picture.View()));
  WithWindow(kSetCaption, [&](Window dialog) {
    EXPECT_EQ(Text(FindControl(dialog, kSetSizeLabel)), "Size of Fisheye: 40x30");
    Pick(FindControl(dialog, kSetOrientationList), 0);
    EXPECT_EQ(Settings.FisheyeMode, 1);
    EXPECT_EQ(MenuState(main, 522) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(MenuState(main, 523) & MF_CHECKED, 0);
    EXPECT_EQ(Text(FindControl(dialog, kSetSizeLabel)), "Size of Fisheye: 30x40");
    // A quarter turn anticlockwise: the top of the picture comes to the left side.
    ASSERT_EQ(Decoded.DecodedWidth, 30);
    ASSERT_EQ(Decoded.DecodedHeight, 40);
    // One flag gathers all 1200 comparisons, so a wrong turn gives one failure. Source pixel (0,
    // 29), the top left corner, must arrive at (0, 0), the bottom left.
    bool same = true;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x)
        same &= Decoded.DecodedPicture.At(29 - y, x) == picture.At(x, y);
    }
    EXPECT_TRUE(same);
    EXPECT_EQ(SetDialog.PreviewBitmapInfo.Width, 30);
    EXPECT_EQ(SetDialog.PreviewBitmapInfo.Height, 40);
    Close(dialog);
  });
  EXPECT_EQ(LoadFisheyeSetDialog(), 1);
}

TEST_F(SetDialogTest, TheCloseBoxAndLeavingTheProgramCancel) {
  WriteJpeg(folder.File("img_0001.jpg"), 40, 30);
  const Window main = ShowMainWindow();
  ASSERT_TRUE(Engine.FisheyeSquare[0].Allocate(4, 4, 0, 1));
  // A marker in the engine's first square: if a cancelled dialog loaded anything over it, the 77
  // would be gone.
  Engine.FisheyeSquare[0].At(2, 2) = 77;
  const std::function<void(Window)> ways[] = {
      [](Window dialog) { Close(dialog); },
      // The exit question ends the set dialog as cancelled, also when answered "No".
      [main](Window) {
        AnswerNextMessageBox(IDNO);
        Close(main);
      },
  };
  for (const auto& way : ways) {
    WithWindow(kSetCaption, way);
    EXPECT_EQ(LoadFisheyeSetDialog(), 1);
    EXPECT_EQ(FindWindowByCaption(kSetCaption), kNoWindow);
    EXPECT_EQ(Engine.FisheyeSquare[0].At(2, 2), 77u);
    EXPECT_TRUE(IsWindow(main));
  }
}

// The selection outlives a cancelled dialog, while choosing another folder resets it to the first
// entry.
TEST_F(SetDialogTest, ReopeningKeepsThePlaceAndBrowseStartsAtTheTop) {
  for (const char* name : {"a_0001.jpg", "a_0002.jpg", "a_0003.jpg"}) {
    WriteJpeg(folder.File(name), 40, 30);
  }
  ScratchFolder other, empty;
  for (const char* name : {"b_0007.jpg", "b_0008.jpg", "b_0009.jpg"}) {
    WriteJpeg(other.File(name), 20, 20);
  }

  WithWindow(kSetCaption, [](Window dialog) {
    Pick(FindControl(dialog, kSetFileList), 2);
    Close(dialog);
  });
  EXPECT_EQ(LoadFisheyeSetDialog(), 1);

  WithWindow(kSetCaption, [&](Window dialog) {
    const Window list = FindControl(dialog, kSetFileList);
    EXPECT_EQ(Selection(list), 2);
    EXPECT_EQ(Box(dialog, 1), " a_0003.jpg");

    // An empty answer stands for a cancelled picker, which must change neither the folder nor the
    // selection.
    AnswerNextFolderPicker(std::nullopt);
    Click(FindControl(dialog, kSetBrowseButton));
    EXPECT_EQ(FolderPickersShown().back(), "Select DIR|" + folder.Path());
    EXPECT_EQ(Selection(list), 2);

    AnswerNextFolderPicker(other.Path());
    Click(FindControl(dialog, kSetBrowseButton));
    EXPECT_EQ(Shell.FisheyeFolder, other.Path() + "/");
    EXPECT_EQ(Text(FindControl(dialog, kSetFolderLabel)), other.Path() + "/");
    EXPECT_EQ(ListItems(dialog),
              (std::vector<std::string>{"b_0007.jpg", "b_0008.jpg", "b_0009.jpg"}));
    EXPECT_EQ(Selection(list), 0);
    EXPECT_EQ(SetDialog.LastListIndex, 1);
    EXPECT_EQ(Text(FindControl(dialog, kSetSizeLabel)), "Size of Fisheye: 20x20");

    // A folder without set files: an empty list, a black preview, the label as it was.
    AnswerNextFolderPicker(empty.Path());
    Click(FindControl(dialog, kSetBrowseButton));
    EXPECT_TRUE(ListItems(dialog).empty());
    EXPECT_EQ(SetDialog.LastListIndex, 0);
    EXPECT_EQ(Text(FindControl(dialog, kSetSizeLabel)), "Size of Fisheye: 20x20");
    const Capture pane = CaptureWindow(SetDialog.SetPreviewHandle);
    ASSERT_GT(pane.width, 100);
    EXPECT_EQ(pane.At(pane.width / 2, pane.height / 2), RGB(0, 0, 0));
    // Open with nothing selected keeps waiting.
    Click(FindControl(dialog, kSetOpenButton));
    // Checks from a separate step after the click, so that a dialog which wrongly closed would be
    // noticed. The handle is captured by value because the enclosing script may have returned by
    // then.
    When([] { return true; },
         [dialog] {
           EXPECT_TRUE(IsWindow(dialog));
           EXPECT_TRUE(MessageBoxesShown().empty());
           Close(dialog);
         });
  });
  EXPECT_EQ(LoadFisheyeSetDialog(), 1);
}

// The ramp colour shows a button's state: blue when enabled, grey when disabled, green while held
// down. Picker 2 is grey because automatic naming is on.
TEST_F(SetDialogTest, OwnerDrawnButtonsShowTheirRamps) {
  WriteJpeg(folder.File("img_0001.jpg"), 40, 30);
  WithWindow(kSetCaption, [](Window dialog) {
    const Window browse = FindControl(dialog, kSetBrowseButton);
    EXPECT_STREQ(RampAt(CaptureWindow(FindControl(dialog, kSetOpenButton))), "blue");
    EXPECT_STREQ(RampAt(CaptureWindow(FindControl(dialog, SetPickerId(2)))), "grey");
    Press(browse);
    EXPECT_STREQ(RampAt(CaptureWindow(browse)), "green");
    // Releasing the button completes the click and opens the folder picker, so the answer must be
    // waiting already.
    AnswerNextFolderPicker(std::nullopt);
    Release(browse);
    EXPECT_STREQ(RampAt(CaptureWindow(browse)), "blue");
    Close(dialog);
  });
  EXPECT_EQ(LoadFisheyeSetDialog(), 1);
}

TEST_F(SetDialogTest, TwoFisheyeSetsHaveTwoNames) {
  // Set before the dialog opens, since the number of name boxes and pickers depends on it.
  Variant.FisheyeCount = 2;
  WriteJpeg(folder.File("img_0001.jpg"), 40, 30);
  WriteJpeg(folder.File("img_0002.jpg"), 40, 30);
  WithWindow(kSetCaption, [](Window dialog) {
    EXPECT_EQ(FindControl(dialog, SetNameBoxId(3)), kNoWindow);
    EXPECT_EQ(FindControl(dialog, SetPickerId(3)), kNoWindow);
    EXPECT_EQ(Box(dialog, 2), " img_0002.jpg");
    // Two existing files make a complete set here; with three fisheyes the missing img_0003.jpg
    // would make it invalid.
    EXPECT_EQ(SetDialog.SetNamesInvalid, 0);
    Close(dialog);
  });
  EXPECT_EQ(LoadFisheyeSetDialog(), 1);
}

TEST_F(SetDialogTest, AFileThatCannotBeDecodedShowsNoPicture) {
  WriteJpeg(folder.File("img_0001.jpg"), 40, 30);
  {
    // The inner scope closes the stream, so the bytes are on disk before the dialog reads the
    // file.
    std::ofstream broken(folder.File("img_0002.jpg"), std::ios::binary);
    broken << "not a picture";
  }
  // 35 bytes of GIF whose screen claims 16384 x 16384: not decoded at all.
  const std::vector<uint8_t> bomb = {'G', 'I', 'F', '8', '9', 'a', 0,    0x40, 0, 0x40, 0x80, 0,
                                     0,   0,   0,   255, 255, 255, ',',  0,    0, 0,    0,    1,
                                     0,   1,   0,   0,   2,   2,   0x44, 0x01, 0, ';'};
  ASSERT_TRUE(platform::WriteWholeFile(folder.File("img_0003.jpg"), bomb.data(), bomb.size()));
  WithWindow(kSetCaption, [](Window dialog) {
    EXPECT_EQ(Text(FindControl(dialog, kSetSizeLabel)), "Size of Fisheye: 40x30");
    Pick(FindControl(dialog, kSetFileList), 1);
    // A failed decode clears the size label, unlike an empty folder, which leaves the old text.
    // The selection and the names still follow the click.
    EXPECT_EQ(Text(FindControl(dialog, kSetSizeLabel)), "");
    EXPECT_EQ(Decoded.DecodedWidth, 0);
    EXPECT_EQ(Box(dialog, 1), " img_0002.jpg");
    EXPECT_EQ(SetDialog.LastListIndex, 2);
    Pick(FindControl(dialog, kSetFileList), 2);
    EXPECT_EQ(Text(FindControl(dialog, kSetSizeLabel)), "");
    EXPECT_EQ(Decoded.DecodedWidth, 0);
    EXPECT_TRUE(Decoded.DecodedPicture.Empty());
    Close(dialog);
  });
  EXPECT_EQ(LoadFisheyeSetDialog(), 1);
}

// A sound picture the memory cannot hold shows no picture, and the size label says why.
// An address-space limit in a child process stands for a machine short of memory (not with
// a sanitizer, whose own reservations such a limit breaks).
TEST_F(SetDialogTest, APictureTheMemoryCannotHoldIsToldBesideThePreview) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit does not work under a sanitizer";
#endif
  // The threadsafe style starts the test program anew for the child, which runs this test from its
  // beginning up to EXPECT_EXIT, instead of forking a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteJpeg(folder.File("img_0001.jpg"), 40, 30);
  // 12000 x 1300 pixels, 62 MB decoded and padded to 4:3 for the preview. The picture it
  // was made from leaves no kept block for the decode to find.
  WriteJpeg(folder.File("img_0002.jpg"), 12000, 1300);
  ReleaseKeptBlocks();
  auto pickUnderLimit = [] {
    WithWindow(kSetCaption, [](Window dialog) {
      // The limit leaves 40 MB beyond what the open dialog holds, its worker threads
      // included if they have started: less than the decoded picture needs.
      long pages = 0;
      // The first field of statm is the total address space in pages, the same measure RLIMIT_AS
      // limits. The picture needs 12000 x 1300 x 4 = 62,400,000 bytes, the allowance is 40 << 20 =
      // 41,943,040.
      std::ifstream("/proc/self/statm") >> pages;
      const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (40 << 20);
      const rlimit asLimit{limit, limit};
      // Exit codes tell the outcomes apart: 3 the limit was refused, 1 the dialog vanished or kept
      // a picture, 2 a wrong return value, 0 as expected.
      if (setrlimit(RLIMIT_AS, &asLimit) != 0) std::_Exit(3);
      Pick(FindControl(dialog, kSetFileList), 1);
      const std::string label = Text(FindControl(dialog, kSetSizeLabel));
      // EXPECT_EXIT matches its pattern against the child's stderr, so this line carries the label
      // to the parent.
      std::fprintf(stderr, "size label: %s\n", label.c_str());
      // Taken before Close, after which the window no longer exists.
      const bool shown = IsWindow(dialog) && Decoded.DecodedPicture.Empty();
      Close(dialog);
      if (!shown) std::_Exit(1);
    });
    std::_Exit(LoadFisheyeSetDialog() == 1 ? 0 : 2);
  };
  EXPECT_EXIT(pickUnderLimit(), ::testing::ExitedWithCode(0),
              std::string("size label: ") + kPreviewOutOfMemoryText);
}

}  // namespace
}  // namespace qvx::test
