/*
 * Checks the start screen inside a full run of the program, through both of its exits. Each test
 * queues its steps first and then calls Run, whose message loop executes them, so expectations
 * inside the lambdas are checked during the run and those after Run see the state it left behind.
 * StartScreen and Shell are globals shared with the program, which is how the tests read its
 * progress and result.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/automation.h"
#include "platform/display.h"
#include "platform/sound.h"
#include "shell/about_box.h"
#include "shell/product_texts.h"
#include "shell/shell_state.h"
#include "shell/start_screen.h"
#include "tests/gui/stitcher_fixture.h"
#include "tests/shell/shell_test_files.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

TEST_F(StitcherTest, StartScreenCloseBoxEndsTheProgramBeforeAnyWindow) {
  // Planted so that the check after the run proves the old log was removed, not merely never
  // written.
  WriteBytes(program.File("QVX.LOG"), {'o', 'l', 'd'});
  OnStartScreen([](Window start) {
    EXPECT_EQ(GetWindowText(start), ProgramTitle());
    EXPECT_EQ(Text(FindControl(start, kEditionLabel)), "3d-Izedevu professional version");
    EXPECT_EQ(Text(FindControl(start, kVersionLabel)), "Ver 5.05");
    EXPECT_EQ(Text(FindControl(start, kStartLink)), MakerHomePage());
    EXPECT_TRUE(platform::SoundPlaying()) << "the looped start sound";
    Close(start);
  });
  EXPECT_EQ(Run(), 0);
  // 1 stands for the close box here; leaving through Start gives 0 in the next test.
  EXPECT_EQ(StartScreen.StartResult, 1);
  EXPECT_EQ(Shell.MainWindows[kMainWindow], kNoWindow);
  EXPECT_EQ(Shell.ScreenCheckResult, 0);
  EXPECT_FALSE(platform::DisplayModeSwitched());
  EXPECT_FALSE(std::filesystem::exists(program.File("QVX.LOG")));
  platform::StopSound();
}

TEST_F(StitcherTest, StartScreenAnimatesAndOpensTheAboutBox) {
  OnStartScreen([](Window start) {
    EXPECT_TRUE(RunUntil([] { return StartScreen.GreenDotsOffset > -180; }, 5000))
        << "the dots move on every paint";
    const Capture screen = CaptureWindow(start);
    EXPECT_NE(screen.At(160, 60), RGB(69, 69, 69)) << "the title pane shows the picture";
    SaveScreenshot(start, "start_screen.png");

    // At rest the buttons show the blue ramp, pressed the green one.
    const Window button = FindControl(start, kStartButton);
    const Capture rest = CaptureWindow(button);
    const uint32_t restPixel = rest.At(3, rest.height / 2);
    // Captured pixels keep red above green above blue: 0x00407F would pass, with red 0 and blue
    // 127 over green 64.
    EXPECT_EQ(restPixel >> 16, 0u);
    EXPECT_GT(restPixel & 0xFF, (restPixel >> 8) & 0xFF);
    // Press leaves the button held, so the capture gets its pressed face.
    Press(button);
    const Capture pressed = CaptureWindow(button);
    const uint32_t pressedPixel = pressed.At(3, pressed.height / 2);
    EXPECT_EQ(pressedPixel & 0xFF00FF, 0u);
    EXPECT_GT((pressedPixel >> 8) & 0xFF, 100u);
    // Pressed, "About" reads "Start" too: the two buttons, of one size, look the same.
    const Window about = FindControl(start, kAboutButton);
    Press(about);
    EXPECT_EQ(CaptureWindow(about).pixels, pressed.pixels);

    // Must be queued before Release, which opens the about box and returns only after this step,
    // run in the nested loop, has closed it.
    When([] { return IsVisible(FindWindowByCaption("Orbivista")); },
         [start] {
           const Window about = FindWindowByCaption("Orbivista");
           EXPECT_TRUE(IsIconic(start)) << "the start screen waits minimised";
           EXPECT_EQ(Text(FindControl(about, kAboutWebLink)), MakerHomePage());
           EXPECT_EQ(Text(FindControl(about, kAboutMailLink)), "email: RI Zov.");
           EXPECT_EQ(BackgroundColour(FindControl(about, kAboutMailLink)), RGB(0, 0, 127));
           const std::string text = Text(FindControl(about, kAboutTextLabel));
           EXPECT_NE(text.find(" Vexa Fisheye Redurud"), std::string::npos);
           EXPECT_EQ(text.substr(text.size() - 8), "Ver 5.05");
           SaveScreenshot(about, "about_box.png");
           Close(about);
         });
    Release(about);
    EXPECT_FALSE(IsIconic(start)) << "restored when the about box closed";
    EXPECT_TRUE(IsWindow(start));
    // Queued before the click because the main window does not exist yet; its exit lets Run
    // return.
    OnMainWindow([](Window) { ExitStitcher(); });
    Click(button);
    EXPECT_FALSE(platform::SoundPlaying()) << "Start stopped the looped sound";
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(StartScreen.StartResult, 0);
}

}  // namespace
}  // namespace qvx::test
