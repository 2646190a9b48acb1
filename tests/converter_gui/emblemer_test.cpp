// Emblemer as a user meets it, under Xvfb: the dialog started through EMBLEMER in a folder
// of logos, pictures picked from the list, refused and accepted sizes, a band converted
// through the save dialog and read back, a failed save, the folder picker, the about box.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "converter/converter_dialog.h"
#include "converter/converter_state.h"
#include "converter/logo_band.h"
#include "platform/automation.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "tests/converter/converter_fixture.h"
#include "tests/support/libjpeg_decode.h"
#include "tests/support/screenshot.h"
#include "tests/support/scratch_folder.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

// Colours are 0x00RRGGBB here, so red sits in bits 16 to 23. The pixel helpers and the band check
// at the end of the logo test shift by 16, 8 and 0 on that assumption.
constexpr uint32_t kRed = 0x00FF0000, kBlue = 0x000000FF;

// A round logo: a red disc of radius 40 round the centre on blue.
uint32_t RoundLogo(int c, int r) {
  // The centre of columns 0 to 499 is 249.5, so the disc is symmetric. At column 249, row 210
  // gives 0.25 + 1560.25, under 1600 and red; row 209 gives 0.25 + 1640.25 and is blue.
  const double dx = c - 249.5, dy = r - 249.5;
  return dx * dx + dy * dy < 40.0 * 40.0 ? kRed : kBlue;
}

// The fourth byte is masked off, so it may hold anything. An empty capture counts as not black;
// otherwise a capture that got no pixels would pass.
bool IsBlack(const Capture& shot) {
  for (uint32_t p : shot.pixels)
    if ((p & 0x00FFFFFF) != 0) return false;
  return !shot.pixels.empty();
}

// Pixels of (anti-aliased) text: near black, or clearly blue.
int CountDark(const Capture& shot) {
  // Each true comparison adds 1. The dialog's own background of 85, 85, 85 is under 90 and would
  // count as dark too, so the count only means text on a light surface such as the button at rest.
  int n = 0;
  for (uint32_t p : shot.pixels)
    n += (p >> 16 & 255) < 90 && (p >> 8 & 255) < 90 && (p & 255) < 90;
  return n;
}
int CountBlue(const Capture& shot) {
  int n = 0;
  for (uint32_t p : shot.pixels)
    n += (p >> 16 & 255) < 110 && (p >> 8 & 255) < 110 && (p & 255) > 180;
  return n;
}

// Within 4 of the colour in every channel (the JPEG's small errors).
bool Near(uint32_t a, uint32_t b) {
  // Both channels become int before the subtraction, since unsigned values would wrap. 0xFF
  // against 0xFB differs by 4 and passes; 0xFA differs by 5 and fails.
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255)) > 4)
      return false;
  return true;
}

// Runs each test in its own scratch folder, made the current folder, because EMBLEMER is given no
// path and the dialog lists what it finds there. Converter, band and window state are global, so
// they are reset both before and after a test.
class EmblemerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be set before InitUi, so that SDL finds the dummy audio driver when it starts and needs
    // no sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(InitUi()) << "the window tests run under xvfb-run";
    ResetUi();
    ResetConverterState();
    ResetBandState();
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // Remembered before the chdir so that TearDown can go back.
    previous_folder_ = here;
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
  }
  void TearDown() override {
    // The process leaves the scratch folder here because the folder member is destroyed only after
    // TearDown has run.
    EXPECT_EQ(chdir(previous_folder_.c_str()), 0);
    ResetUi();
    ResetConverterState();
    ResetBandState();
  }

  // Starts Emblemer and runs `session` inside its dialog's loop; "Exit" ends it after.
  void RunEmblemer(const std::function<void(Window)>& session) {
    // Queued before EMBLEMER is called, because that call returns only when the dialog ends; the
    // queued function runs from the dialog's own loop. An ASSERT that fails inside the session
    // returns from the session alone, so "Exit" is still clicked and the loop ends.
    RunLater([session] {
      const Window dialog = FindWindowByCaption(kConverterCaption);
      ASSERT_TRUE(RunUntil([dialog] { return IsVisible(dialog); }, 5000));
      session(dialog);
      Click(FindControl(dialog, kConverterExit));
    });
    // A wrong guard also returns 0, so this result alone does not show that a dialog ran; the
    // visibility check in the queued function does.
    EXPECT_EQ(EMBLEMER(0, kEmblemerGuard), 0);
    EXPECT_FALSE(IsWindow(Converter.Dialog)) << "Exit ends the dialog";
  }

  ScratchFolder folder;

 private:
  std::string previous_folder_;
};

TEST_F(EmblemerTest, AWrongGuardReturnsWithoutAWindow) {
  // Zero, a near miss and the complement of the right value. No session is queued, as a refused
  // call must return at once without entering a loop.
  for (uint32_t guard : {0u, kEmblemerGuard + 1, ~kEmblemerGuard}) {
    EXPECT_EQ(EMBLEMER(0, guard), 0);
    EXPECT_TRUE(TopLevelWindows().empty());
  }
}

TEST_F(EmblemerTest, PicksALogoAndSavesItsBand) {
  // The four files cover an accepted logo with an upper-case name, one that is a single row too
  // tall, one of six bytes that ends before its picture, and a text file that the list must leave
  // out.
  WriteFile(folder.File("Round.JPG"), LogoJpeg(500, 500, RoundLogo));
  WriteFile(folder.File("tall.jpg"), UniformLogoJpeg(500, 501, kRed));
  WriteFile(folder.File("broken.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 0});
  ASSERT_TRUE(platform::WriteWholeFile(folder.File("notes.txt"), "x", 1));
  // Given without an extension on purpose: the file is later expected at this path with ".jpg"
  // added.
  const std::string bandPath = folder.File("band");

  RunEmblemer([&](Window dialog) {
    const Window list = FindControl(dialog, kConverterList);
    const Window sizeLabel = FindControl(dialog, kConverterSizeLabel);
    const Window convert = FindControl(dialog, kConverterConvert);
    EXPECT_EQ(Text(FindControl(dialog, kConverterRuleLabel)),
              "Use only square images, with the size 500x500 pixels.");
    EXPECT_EQ(Text(FindControl(dialog, kConverterNoteLabel)), "Note:");
    EXPECT_EQ(Text(FindControl(dialog, kConverterFolderLabel)), " " + folder.Path());
    ASSERT_EQ(GetCount(list), 3);
    EXPECT_EQ(GetItemText(list, 0), "broken.jpg");
    EXPECT_EQ(GetItemText(list, 1), "round.jpg") << "listed in lower case";
    EXPECT_EQ(GetItemText(list, 2), "tall.jpg");
    // The first row is picked at the start and its file is loaded at once, so the size label
    // already reports on the broken file without a click.
    EXPECT_EQ(Selection(list), 0);
    EXPECT_EQ(Text(sizeLabel),
              " broken.jpg holds no picture data: the file ends before the picture begins");

    const Capture whole = CaptureWindow(dialog);
    EXPECT_EQ(whole.At(300, 400), RGB(85, 85, 85)) << "the dialog's background";
    const Capture atRest = CaptureWindow(convert);
    const uint32_t top = atRest.At(3, 3);
    // The first shift is not masked, so the test also demands a zero fourth byte: 0x00F0F0F0 gives
    // 0xF0 on both sides, while 0xFFF0F0F0 would give 0xFFF0 and fail.
    EXPECT_TRUE((top >> 16) == ((top >> 8) & 255) && (top & 255) == (top >> 16) &&
                (top & 255) > 200)
        << "the grey ramp at rest";
    EXPECT_GT(CountDark(atRest), 10) << "the caption in black";

    Pick(list, 2);
    EXPECT_EQ(Text(sizeLabel), " Inadmissible size of the image: 500x501");
    EXPECT_TRUE(IsBlack(CaptureWindow(Converter.Preview)));
    // The list of shown dialogs keeps growing through a session, so "nothing opened" is checked by
    // comparing its size before and after the click.
    const size_t dialogsBefore = FileDialogsShown().size();
    Click(convert);
    EXPECT_EQ(FileDialogsShown().size(), dialogsBefore) << "Convert does nothing for a wrong size";

    Pick(list, 1);
    EXPECT_EQ(Text(sizeLabel), "");
    const Capture preview = CaptureWindow(Converter.Preview);
    EXPECT_TRUE(Near(preview.At(preview.width / 2, preview.height / 2), kRed))
        << "the disc in the middle";
    EXPECT_TRUE(Near(preview.At(5, 5), kBlue));
    SaveScreenshot(dialog, "emblemer.png");

    // Press and Release are split so that the button can be captured while held down. The
    // conversion starts on release.
    Press(convert);
    const Capture pressed = CaptureWindow(convert);
    EXPECT_GT(CountBlue(pressed), 10) << "\"Process\" in blue while pressed";
    // Both answers must be waiting before Release, which runs the whole conversion, including the
    // save dialog and the closing message box, before it returns.
    AnswerNextFileDialog(bandPath);
    AnswerNextMessageBox(IDOK);
    Release(convert);
    ASSERT_FALSE(FileDialogsShown().empty());
    const FileDialogRequest& asked = FileDialogsShown().back();
    EXPECT_EQ(asked.title, "Save Logo");
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.initialFolder, folder.Path());
    EXPECT_EQ(asked.initialName, "*.jpg");
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters[0].description, "Orbivista panorama Logo Files (*.jpg)");
    ASSERT_FALSE(MessageBoxesShown().empty());
    // Message boxes are recorded as title, text and a number joined by bars. The path shown is the
    // final one, with the extension that was added.
    EXPECT_EQ(MessageBoxesShown().back(), "Save Logo Completed|" + bandPath + ".jpg|64");

    // The folder "missing" was not created, so the write has to fail. The box must then name the
    // full path, and the check after the session makes sure that no file was left there.
    AnswerNextFileDialog(folder.File("missing/band.jpg"));
    AnswerNextMessageBox(IDOK);
    Click(convert);
    EXPECT_EQ(MessageBoxesShown().back().rfind("Save Logo Failed|", 0), 0u)
        << MessageBoxesShown().back();
    EXPECT_NE(MessageBoxesShown().back().find(folder.File("missing/band.jpg")), std::string::npos);
  });

  // The band: 3138 x 322; its bottom rows the disc's red centre, its top rows the blue.
  RgbPicture band;
  std::string error;
  ASSERT_TRUE(DecodeWithLibjpeg(ReadWholeFile(bandPath + ".jpg"), band, error)) << error;
  ASSERT_EQ(band.width, 3138);
  ASSERT_EQ(band.height, 322);
  // Rows are stored top first, three bytes to a pixel. The last pixel, (3137, 321), starts at (321
  // * 3138 + 3137) * 3 = 3031305, three bytes before the end of the buffer.
  auto pixel = [&](int x, int rowFromTop) {
    const uint8_t* p = &band.rgb[(static_cast<size_t>(rowFromTop) * band.width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  };
  // The disc lies round the centre of the logo, so the result must not depend on the column; the
  // first and last columns are included to catch a fault at the seam. The limit of 200 leaves room
  // for JPEG loss.
  for (int x : {0, 800, 1600, 3137}) {
    EXPECT_GT(pixel(x, 321) >> 16, 200u) << "bottom row, column " << x;
    EXPECT_GT(pixel(x, 0) & 255, 200u) << "top row, column " << x;
  }
  EXPECT_FALSE(platform::FileExists(folder.File("missing/band.jpg")));
}

// A logo cut short decodes with a grey lower part; "Convert" names the file and warns
// that it is damaged before the band is made, as the stitcher warns of a damaged shot.
TEST_F(EmblemerTest, ConvertWarnsOfADamagedLogoBeforeTheBandIsMade) {
  const std::vector<uint8_t> logo = LogoJpeg(500, 500, RoundLogo);
  // Keeps the first 3000 bytes, so the encoded logo has to be longer than that. Enough is left for
  // the size to be read as 500x500.
  WriteFile(folder.File("cut.jpg"), std::vector<uint8_t>(logo.begin(), logo.begin() + 3000));
  const std::string bandPath = folder.File("band.jpg");
  RunEmblemer([&](Window dialog) {
    EXPECT_EQ(Text(FindControl(dialog, kConverterSizeLabel)), "") << "500 x 500: accepted";
    const size_t boxesBefore = MessageBoxesShown().size();
    // Answers are queued in the order in which they are used: the damage warning, the save dialog,
    // then the completion box.
    AnswerNextMessageBox(IDOK);
    AnswerNextFileDialog(bandPath);
    AnswerNextMessageBox(IDOK);
    Click(FindControl(dialog, kConverterConvert));
    const std::vector<std::string>& boxes = MessageBoxesShown();
    // Exactly two boxes. The warning does not stop the conversion, so the band file must exist
    // afterwards.
    ASSERT_EQ(boxes.size(), boxesBefore + 2);
    EXPECT_EQ(boxes[boxesBefore], "Warning|\"" + folder.File("cut.jpg") +
                                      "\" is damaged: its picture data end early or are broken, "
                                      "so part of the picture is missing.|48");
    EXPECT_EQ(boxes[boxesBefore + 1], "Save Logo Completed|" + bandPath + "|64");
  });
  EXPECT_TRUE(platform::FileExists(bandPath));
}

// "Convert" that runs out of memory gives back what it took: the user is told once, the
// process holds no more than before, the preview still shows the logo and picking the logo
// again loads it. The dialog runs in a child process under an address-space limit that
// lets the band's first arrays be had but not all of them (not with a sanitizer, whose own
// reservations such a limit breaks).
TEST_F(EmblemerTest, AConvertThatRunsOutOfMemoryGivesBackWhatItTook) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit does not work under a sanitizer";
#endif
  // This style starts the test program afresh for the child instead of only forking. The child
  // runs this test from its beginning, so SetUp and the file written below happen there as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteFile(folder.File("round.jpg"), LogoJpeg(500, 500, RoundLogo));
  const std::string bandPath = folder.File("band.jpg");
  auto convertUnderLimit = [&] {
    // The first number in statm is the total virtual size in pages, the same quantity that
    // RLIMIT_AS limits. 1000 pages of 4096 bytes give 4096000.
    auto heldBytes = [] {
      long pages = 0;
      std::ifstream("/proc/self/statm") >> pages;
      return static_cast<int64_t>(pages) * sysconf(_SC_PAGESIZE);
    };
    bool ok = true;
    // Results in the child do not reach the parent's test report. Each failed check is therefore
    // printed to stderr and remembered in `ok`, which becomes the exit status.
    auto check = [&ok](bool holds, const std::string& what) {
      if (!holds) std::fprintf(stderr, "failed: %s\n", what.c_str());
      ok = ok && holds;
    };
    RunEmblemer([&](Window dialog) {
      const Window list = FindControl(dialog, kConverterList);
      // The preview is painted as the user sees it before "Convert" (its paint starts the
      // worker threads, which stay for the program's life).
      const Capture shown = CaptureWindow(Converter.Preview);
      check(Near(shown.At(shown.width / 2, shown.height / 2), kRed), "the logo shown");
      const int64_t before = heldBytes();
      // The limit is the present size plus 10 MiB (10485760 bytes). It is not raised again, so
      // showing the preview and picking the logo afterwards also run under it.
      const rlim_t limit = static_cast<rlim_t>(before + (10 << 20));
      const rlimit asLimit{limit, limit};
      // Status 3 tells a limit that could not be set from a failed check, which exits with 1.
      if (setrlimit(RLIMIT_AS, &asLimit) != 0) std::_Exit(3);
      const size_t boxesBefore = MessageBoxesShown().size();
      AnswerNextFileDialog(bandPath);
      AnswerNextMessageBox(IDOK);
      Click(FindControl(dialog, kConverterConvert));
      const int64_t after = heldBytes();
      const std::vector<std::string>& boxes = MessageBoxesShown();
      check(boxes.size() == boxesBefore + 1, std::to_string(boxes.size() - boxesBefore) + " boxes");
      // The parent can see the box only through the child's stderr, where EXPECT_EXIT looks for
      // this "box: " text.
      for (size_t k = boxesBefore; k < boxes.size(); ++k)
        std::fprintf(stderr, "box: %s\n", boxes[k].c_str());
      // Allows 1 MiB of growth, so small allocations that stay behind do not fail the test but a
      // kept band array of several megabytes does.
      check(after <= before + (1 << 20),
            "held " + std::to_string(after - before) + " bytes more than before the convert");
      check(!platform::FileExists(bandPath), "no band written");

      const Capture preview = CaptureWindow(Converter.Preview);
      check(Near(preview.At(preview.width / 2, preview.height / 2), kRed), "the preview kept");
      Pick(list, 0);
      check(Text(FindControl(dialog, kConverterSizeLabel)).empty(), "the logo loaded again");
      // Asks for a new paint after the logo was picked again, so that the capture below tests the
      // reloaded picture.
      InvalidateRect(Converter.Preview, nullptr, false);
      const Capture again = CaptureWindow(Converter.Preview);
      check(Near(again.At(again.width / 2, again.height / 2), kRed), "the preview shows it");
      check(MessageBoxesShown().size() == boxesBefore + 1, "no box after the first");
    });
    // Ends the child at once, without destructors or exit handlers; the status carries the outcome
    // of all the checks.
    std::_Exit(ok ? 0 : 1);
  };
  // Passes only if the status is 0 and stderr matches the pattern. The bar is escaped because a
  // bare one would mean "or" in the pattern.
  EXPECT_EXIT(convertUnderLimit(), ::testing::ExitedWithCode(0),
              "box: Save Logo Failed\\|The logo band was not saved to .*band\\.jpg\\.\n"
              "There is not enough memory for the logo band\\.");
}

TEST_F(EmblemerTest, BrowseListsAtMostAThousandPicturesAndCancelKeepsTheFolder) {
  WriteFile(folder.File("only.jpg"), UniformLogoJpeg(500, 500, kRed));
  ScratchFolder many;
  // 200 files more than the list takes. Each holds a single byte, so the names are listed but none
  // can be decoded.
  for (int i = 0; i < 1200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "PIC_%04d.JPG", i);
    ASSERT_TRUE(platform::WriteWholeFile(many.File(name), "x", 1));
  }

  RunEmblemer([&](Window dialog) {
    const Window list = FindControl(dialog, kConverterList);
    const Window folderLabel = FindControl(dialog, kConverterFolderLabel);
    const Window browse = FindControl(dialog, kConverterBrowse);

    // An answer of nullopt stands for Cancel. Folder, list and loaded logo must all stay as they
    // were, which the width of 500 shows for the logo.
    AnswerNextFolderPicker(std::nullopt);
    Click(browse);
    EXPECT_EQ(FolderPickersShown().back(), "Select Folder|" + folder.Path());
    EXPECT_EQ(Text(folderLabel), " " + folder.Path()) << "cancel keeps the folder";
    EXPECT_EQ(GetCount(list), 1);
    EXPECT_EQ(Converter.SourceWidth, 500);

    AnswerNextFolderPicker(many.Path());
    Click(browse);
    // A picked folder is shown with a slash at its end, unlike the folder the dialog started in.
    EXPECT_EQ(Text(folderLabel), " " + many.Path() + "/");
    EXPECT_EQ(GetCount(list), 1000);
    // Samples 11 rows, 0 to 970, instead of all 1000.
    for (int i = 0; i < GetCount(list); i += 97)
      EXPECT_EQ(GetItemText(list, i).rfind("pic_", 0), 0u) << "lower case";
    EXPECT_EQ(Converter.SourceWidth, 480) << "the first file is no picture";

    ScratchFolder empty;
    AnswerNextFolderPicker(empty.Path());
    Click(browse);
    EXPECT_EQ(GetCount(list), 0);
    // SourceWidth tells the three states apart: 500 for a loaded logo, 480 for a file that is no
    // picture, 240 for an empty list.
    EXPECT_EQ(Converter.SourceWidth, 240) << "the black preview of an empty list";
    EXPECT_TRUE(IsBlack(CaptureWindow(Converter.Preview)));
    const size_t dialogsBefore = FileDialogsShown().size();
    Click(FindControl(dialog, kConverterConvert));
    EXPECT_EQ(FileDialogsShown().size(), dialogsBefore) << "nothing to convert";
  });
}

TEST_F(EmblemerTest, TheSaveDialogStartsOnThePatternAndSavesTheNameTyped) {
  WriteFile(folder.File("Round.JPG"), LogoJpeg(500, 500, RoundLogo));
  ASSERT_TRUE(platform::WriteWholeFile(folder.File("notes.txt"), "x", 1));

  RunEmblemer([&](Window dialog) {
    // No dialog answer is queued here, so the real save dialog opens and this function works it
    // from inside its loop. It runs while the Click on "Convert" below is still waiting, which
    // keeps the captured references valid.
    RunLater([&] {
      const Window save = FindWindowByCaption("Save Logo");
      ASSERT_TRUE(RunUntil([save] { return IsVisible(save); }, 5000));
      const Window name = FindControl(save, kFileDialogName);
      const Window list = FindControl(save, kFileDialogList);
      EXPECT_EQ(Text(name), "*.jpg");
      // The pattern hides notes.txt, and the name keeps its own case, unlike in the converter's
      // list.
      ASSERT_EQ(GetCount(list), 2);
      EXPECT_EQ(GetItemText(list, 1), "Round.JPG");
      PressKey(name, VK_RETURN);
      EXPECT_TRUE(IsVisible(save)) << "the pattern filters; it is no name to save under";
      TypeText(name, "band");
      // Has to be queued before the second Enter, which closes the dialog, saves and opens the
      // message box.
      AnswerNextMessageBox(IDOK);
      PressKey(name, VK_RETURN);
    });
    Click(FindControl(dialog, kConverterConvert));
    ASSERT_FALSE(MessageBoxesShown().empty());
    EXPECT_EQ(MessageBoxesShown().back(), "Save Logo Completed|" + folder.File("band.jpg") + "|64");
  });
  EXPECT_GT(platform::FileSize(folder.File("band.jpg")), 0);
  // Round.JPG, notes.txt and the new band.jpg make three.
  EXPECT_EQ(platform::ListFiles(folder.Path(), "*").size(), 3u) << "no file named *.jpg";
}

TEST_F(EmblemerTest, AClickInTheListLeavesTheButtonsBelowItAlone) {
  // Numbers from 10 to 39 keep every name the same length, and 30 rows reach well down the list.
  for (int i = 0; i < 30; ++i)
    WriteFile(folder.File("logo_" + std::to_string(10 + i) + ".jpg"),
              UniformLogoJpeg(500, 500, kBlue));

  RunEmblemer([&](Window dialog) {
    const Window list = FindControl(dialog, kConverterList);
    std::vector<Capture> before;
    for (int id : {kConverterBrowse, kConverterAbout, kConverterConvert})
      before.push_back(CaptureWindow(FindControl(dialog, id)));
    const Capture rows = CaptureWindow(list);
    // The click lands 20 pixels above the lower edge of the list, close to the buttons.
    MouseDown(list, 20, rows.height - 20);
    MouseUp(list, 20, rows.height - 20);
    EXPECT_GT(Selection(list), 10) << "the click picked a row near the bottom";
    int i = 0;
    // The ids must come in the same order as in the loop that filled `before`, since `i` pairs
    // them by position.
    for (int id : {kConverterBrowse, kConverterAbout, kConverterConvert})
      EXPECT_EQ(CaptureWindow(FindControl(dialog, id)).pixels, before[i++].pixels) << id;
  });
}

TEST_F(EmblemerTest, AboutBoxShowsTheLinksWithTheHandCursor) {
  RunEmblemer([&](Window dialog) {
    // Queued first because the Click on "About" returns only after the box has been closed, which
    // the last step of this function does.
    RunLater([] {
      const Window about = FindWindowByCaption("About");
      ASSERT_TRUE(RunUntil([about] { return IsVisible(about); }, 5000));
      EXPECT_EQ(Text(FindControl(about, kAboutMail)), "email: RI Zov.");
      EXPECT_FALSE(Text(FindControl(about, kAboutWeb)).empty());
      EXPECT_NE(Text(FindControl(about, kAboutNotice)).find("Logo Converter"), std::string::npos);
      // Sent by hand to stand for the mouse over the web label: the message goes to the box and
      // names the label as its source.
      Message over;
      over.msg = WM_SETCURSOR;
      over.source = FindControl(about, kAboutWeb);
      Send(about, over);
      EXPECT_EQ(GetCursor(), Converter.HandCursor);
      // Without this, a hand cursor that was never loaded could equal an empty current cursor and
      // the check above would pass.
      EXPECT_NE(Converter.HandCursor, Cursor{});
      SaveScreenshot(about, "emblemer_about.png");
      Close(about);
    });
    Click(FindControl(dialog, kConverterAbout));
    EXPECT_FALSE(IsVisible(FindWindowByCaption("About")));
  });
}

}  // namespace
}  // namespace qvx::test
