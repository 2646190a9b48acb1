// Out of memory in a window callback: the whole command stops at the outermost dispatch
// (a nested SendMessage that fails ends its sender too), the program goes on, and the
// user is told once, after the dispatch has ended. A paint that fails is told once until
// that window paints again, and paints whole again when memory is back. A halftone
// stretch needs the memory of a strip of rows, and shows the same pixels as in one piece.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/canvas.h"
#include "platform/halftone.h"
#include "platform/ui.h"
#include "tests/platform_gui/ui_fixture.h"

namespace qvx::ui::test {
namespace {

using namespace automation;

constexpr int kFailingButton = 100, kWorkingButton = 101;
constexpr int kCommand = 102, kTimer = 103;
constexpr uint32_t kFailingMessage = WM_USER + 1;

// The out-of-memory box as MessageBoxesShown records it.
std::string Told() {
  return std::string(kOutOfMemoryCaption) + "|" + kOutOfMemoryText + "|" +
         std::to_string(MB_OK | MB_ICONERROR);
}

int work_done = 0;

intptr_t RunsOutOfMemory(Window, const Message& m) {
  if (m.msg != WM_COMMAND || m.code != BN_CLICKED) return 0;
  if (m.id == kFailingButton) throw std::bad_alloc();
  ++work_done;
  return 0;
}

TEST_F(UiTest, ACallbackOutOfMemoryIsToldOnceAndTheProgramGoesOn) {
  work_done = 0;
  const Window dialog = CreateDialog({"Work", 10, 10, 200, 100, WS_CAPTION}, kNoWindow);
  const Window failing =
      CreateControl(dialog, {ControlClass::Button, kFailingButton, "Fail", 5, 5, 50, 14, 0, 0});
  const Window working =
      CreateControl(dialog, {ControlClass::Button, kWorkingButton, "Work", 60, 5, 50, 14, 0, 0});
  ShowModeless(dialog, RunsOutOfMemory);

  // Two answers, so that a second box would be counted rather than wait for a user; the
  // one left answers the last failure below.
  AnswerNextMessageBox(IDOK);
  AnswerNextMessageBox(IDOK);
  Click(failing);
  Click(failing);  // a second failure before the box is shown adds no box
  EXPECT_TRUE(MessageBoxesShown().empty()) << "the box waits until the callback has returned";
  ASSERT_TRUE(RunUntil([] { return !MessageBoxesShown().empty(); }, 5000));
  RunFor(50);
  ASSERT_EQ(MessageBoxesShown().size(), 1u);
  EXPECT_EQ(MessageBoxesShown()[0], Told());

  Click(working);
  EXPECT_EQ(work_done, 1) << "the window takes commands again";
  Click(failing);
  ASSERT_TRUE(RunUntil([] { return MessageBoxesShown().size() == 2; }, 5000));
  EXPECT_EQ(MessageBoxesShown()[1], Told()) << "a later failure is told again";
}

// A command that sends a message which runs out of memory: `begun` counts the commands
// that started, `carried_on` those whose sender went on after the failed message.
int begun = 0, carried_on = 0;

intptr_t SendsAFailingMessage(Window dialog, const Message& m) {
  if (m.msg == kFailingMessage) throw std::bad_alloc();
  if (m.msg == WM_TIMER && m.id == kTimer) {
    KillTimer(dialog, kTimer);
  } else if (m.msg != WM_COMMAND || m.id != kCommand) {
    return 0;
  }
  ++begun;
  SendMessage(dialog, UserMessage(kFailingMessage, 0, 0));
  ++carried_on;
  return 0;
}

Message Command() {
  Message m;
  m.msg = WM_COMMAND;
  m.id = kCommand;
  return m;
}

TEST_F(UiTest, ANestedMessageOutOfMemoryEndsTheCommandThatSentItWhateverStartedIt) {
  struct Start {
    const char* name;
    std::function<void(Window dialog, Window button)> act;
  };
  const std::vector<Start> starts = {
      {"a click", [](Window, Window button) { Click(button); }},
      {"a click through the toolkit's events",
       [](Window, Window button) {
         MouseDown(button, 5, 5);
         MouseUp(button, 5, 5);
       }},
      {"an accelerator key",
       [](Window dialog, Window) {
         SetAccelerators(dialog, {{FVIRTKEY | FCONTROL, 'K', kCommand}});
         PressKey(dialog, 'K', FCONTROL);
       }},
      {"a posted message", [](Window dialog, Window) { PostMessage(dialog, Command()); }},
      {"a timer", [](Window dialog, Window) { SetTimer(dialog, kTimer, 5); }},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    ResetUi();
    begun = carried_on = 0;
    const Window dialog = CreateDialog({"Sender", 10, 10, 200, 100, WS_CAPTION}, kNoWindow);
    const Window button =
        CreateControl(dialog, {ControlClass::Button, kCommand, "Go", 5, 5, 50, 14, 0, 0});
    ShowModeless(dialog, SendsAFailingMessage);
    ASSERT_TRUE(RunUntil([&] { return IsVisible(dialog); }, 5000));
    AnswerNextMessageBox(IDOK);
    AnswerNextMessageBox(IDOK);

    start.act(dialog, button);
    ASSERT_TRUE(RunUntil([] { return begun == 1 && !MessageBoxesShown().empty(); }, 5000));
    RunFor(50);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(carried_on, 0) << "the sender stops where its message failed";
    ASSERT_EQ(MessageBoxesShown().size(), 1u);
    EXPECT_EQ(MessageBoxesShown()[0], Told());
    EXPECT_TRUE(IsWindowEnabled(dialog));
  }
}

// A command that runs a modal dialog, in whose loop one click runs out of memory.
int failed_clicks = 0;
bool open_after_failure = false;

intptr_t InnerDialogProc(Window dialog, const Message& m) {
  if (m.msg != WM_COMMAND) return 0;
  if (m.id == kFailingButton) {
    ++failed_clicks;
    throw std::bad_alloc();
  }
  if (m.id == IDOK) EndDialog(dialog, IDOK);
  return 1;
}

intptr_t RunsAModalDialog(Window dialog, const Message& m) {
  if (m.msg != WM_COMMAND || m.id != kCommand) return 0;
  ++begun;
  const Window inner = CreateDialog({"Inner", 20, 20, 150, 60, WS_CAPTION}, dialog);
  CreateControl(inner, {ControlClass::Button, kFailingButton, "Fail", 5, 5, 50, 14, 0, 0});
  CreateControl(inner, {ControlClass::Button, IDOK, "OK", 60, 5, 50, 14, 0, 0});
  RunModal(inner, InnerDialogProc);
  ++carried_on;
  return 0;
}

TEST_F(UiTest, AFailureInsideAModalDialogStopsOnlyThatDialogsEvent) {
  begun = carried_on = failed_clicks = 0;
  open_after_failure = false;
  const Window dialog = CreateDialog({"Outer", 10, 10, 200, 100, WS_CAPTION}, kNoWindow);
  const Window button =
      CreateControl(dialog, {ControlClass::Button, kCommand, "Go", 5, 5, 50, 14, 0, 0});
  ShowModeless(dialog, RunsAModalDialog);
  AnswerNextMessageBox(IDOK);
  AnswerNextMessageBox(IDOK);

  RunLater([] {
    const Window inner = FindWindowByCaption("Inner");
    const Window failing = FindControl(inner, kFailingButton);
    MouseDown(failing, 5, 5);
    MouseUp(failing, 5, 5);
  });
  RunLater([] {
    const Window inner = FindWindowByCaption("Inner");
    open_after_failure = IsWindow(inner) && IsVisible(inner);
    Click(FindControl(inner, IDOK));
  });
  Click(button);  // returns once the modal dialog has ended
  EXPECT_EQ(failed_clicks, 1);
  EXPECT_TRUE(open_after_failure) << "the modal dialog's loop goes on after its failed event";
  EXPECT_EQ(carried_on, 1) << "the command that ran the dialog ends as it would";
  ASSERT_TRUE(RunUntil([] { return !MessageBoxesShown().empty(); }, 5000));
  RunFor(50);
  ASSERT_EQ(MessageBoxesShown().size(), 1u);
  EXPECT_EQ(MessageBoxesShown()[0], Told());
  EXPECT_TRUE(IsWindowEnabled(dialog)) << "the owner takes input again";
}

// Memory gone for the length of a scope: the address space limit lowered to what the
// process holds, and what its heap has left taken by blocks of every size down to the
// smallest. Both are given back at the end.
class MemoryGone {
 public:
  MemoryGone() {
    getrlimit(RLIMIT_AS, &saved_);
    blocks_.reserve(size_t{1} << 16);
    rlimit low = saved_;
    low.rlim_cur = AddressSpaceInUse();
    setrlimit(RLIMIT_AS, &low);
    for (size_t size = size_t{1} << 20; size >= 16; size /= 2) {
      while (blocks_.size() < blocks_.capacity()) {
        void* block = std::malloc(size);
        if (!block) break;
        blocks_.push_back(block);
      }
    }
  }
  ~MemoryGone() {
    for (void* block : blocks_)
      std::free(block);
    setrlimit(RLIMIT_AS, &saved_);
  }
  MemoryGone(const MemoryGone&) = delete;
  MemoryGone& operator=(const MemoryGone&) = delete;

 private:
  static rlim_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  }

  rlimit saved_{};
  std::vector<void*> blocks_;
};

// A box shown when memory has run out, as "Save Logo Failed" is after a conversion that
// found none: it shows, with its icon and text, answers, and the program goes on. What it
// draws was loaded at the layer's start, and its windows take the layer's reserve.
TEST_F(UiTest, ABoxShownWhenMemoryIsGoneShowsAndTheProgramGoesOn) {
  const Window dialog = CreateDialog({"Converter", 10, 10, 300, 150, WS_CAPTION}, kNoWindow);
  ShowModeless(dialog, nullptr);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(dialog); }, 5000));
  int iconPixels = 0, textPixels = 0;
  RunLater([&] {
    const Window box = FindWindowByCaption("Save Logo Failed");
    if (RunUntil([&] { return IsVisible(box); }, 5000)) {
      const Capture shot = CaptureWindow(box);
      for (const uint32_t p : shot.pixels) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        iconPixels += r > 160 && g < 90 && b < 90;
        textPixels += r < 60 && g < 60 && b < 60;
      }
    }
    Click(FindControl(box, IDOK));
  });
  int answer = 0;
  {
    const MemoryGone gone;
    answer = MessageBox(dialog,
                        "The logo band was not saved to band.jpg.\nThere is not enough memory for "
                        "the logo band.",
                        "Save Logo Failed", MB_OK | MB_ICONERROR);
  }
  EXPECT_EQ(answer, IDOK);
  EXPECT_GT(iconPixels, 100) << "the error icon";
  EXPECT_GT(textPixels, 100) << "the text";
  EXPECT_TRUE(IsWindowEnabled(dialog)) << "the program goes on";
}

// A preview whose paint needs memory that is not always there.
constexpr uint32_t kPainted = 0x3060C0;
bool memory_short = false;

intptr_t PaintsWhenMemoryAllows(Window pane, const Message& m) {
  if (m.msg != WM_PAINT) return 0;
  if (memory_short) throw std::bad_alloc();
  m.canvas->FillRect(GetClientRect(pane), kPainted);
  return 1;
}

bool ShowsThePaint(Window pane) {
  const Capture shot = CaptureWindow(pane);
  return !shot.pixels.empty() && std::all_of(shot.pixels.begin(), shot.pixels.end(),
                                             [](uint32_t p) { return (p & 0xFFFFFF) == kPainted; });
}

// A window shown over the middle of the screen and closed again, as a message box is:
// what lay below it is exposed.
void CoverAndUncover() {
  const Window cover = CreateDialog({"Cover", 0, 0, 120, 60, WS_CAPTION, 0, true}, kNoWindow);
  ShowWindow(cover, SW_SHOW);
  ASSERT_FALSE(CaptureWindow(cover).pixels.empty()) << "the cover is on the screen";
  DestroyWindow(cover);
}

TEST_F(UiTest, APaintOutOfMemoryIsToldOnceUntilItPaintsAgainAndPaintsWhenMemoryIsBack) {
  memory_short = false;
  // The preview covers the middle of the screen, where the boxes come.
  const Window dialog = CreateDialog({"Preview", 0, 0, 800, 600, WS_CAPTION}, kNoWindow);
  const Window pane = CreateChildDialog(dialog, 0, 0, 800, 600, 0);
  ShowModeless(pane, PaintsWhenMemoryAllows);
  ShowModeless(dialog, nullptr);
  ASSERT_TRUE(RunUntil([&] { return ShowsThePaint(pane); }, 5000));

  memory_short = true;
  // Answers for more boxes than one, so that each would be counted rather than wait.
  for (int i = 0; i < 8; ++i)
    AnswerNextMessageBox(IDOK);
  InvalidateRect(pane, nullptr, true);
  UpdateWindow(pane);
  ASSERT_TRUE(RunUntil([] { return !MessageBoxesShown().empty(); }, 5000));
  EXPECT_EQ(MessageBoxesShown()[0], Told());
  // Each repaint fails again, and each exposure (a box closed over it) repaints it.
  for (int i = 0; i < 3; ++i) {
    InvalidateRect(pane, nullptr, true);
    UpdateWindow(pane);
    CoverAndUncover();
    RunFor(30);
  }
  EXPECT_FALSE(ShowsThePaint(pane));
  EXPECT_EQ(MessageBoxesShown().size(), 1u) << "the failing paint is told once";

  // Memory is back: the next exposure paints the whole preview, nothing is kept as failed.
  memory_short = false;
  CoverAndUncover();
  EXPECT_TRUE(RunUntil([&] { return ShowsThePaint(pane); }, 5000));

  // Once it has painted, a new failure is told again.
  memory_short = true;
  InvalidateRect(pane, nullptr, true);
  UpdateWindow(pane);
  EXPECT_TRUE(RunUntil([] { return MessageBoxesShown().size() == 2; }, 5000));
}

// A picture wider and lower than the pane it is stretched over: its columns are averaged,
// its rows interpolated.
constexpr int kPictureWidth = 1500, kPictureHeight = 300;
std::vector<uint32_t> picture;

platform::PixelBlock Picture() {
  return {picture.data(), kPictureWidth, kPictureHeight, kPictureWidth, true};
}

intptr_t StretchesThePicture(Window pane, const Message& m) {
  if (m.msg != WM_PAINT) return 0;
  m.canvas->StretchHalftone(GetClientRect(pane), Picture());
  return 1;
}

TEST_F(UiTest, AStretchOfManyStripsShowsTheKernelsPixels) {
  picture.resize(static_cast<size_t>(kPictureWidth) * kPictureHeight);
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x)
      picture[static_cast<size_t>(y) * kPictureWidth + x] =
          (x * 7 & 0xFF) << 16 | (y * 13 & 0xFF) << 8 | ((x + y) & 0xFF);
  // 2400 x 1625 pixels, larger than the screen (the capture reads the window's own
  // pixels): several strips of rows.
  const Window dialog = CreateDialog({"Stretch", 0, 0, 1600, 1000, WS_CAPTION}, kNoWindow);
  const Window pane = CreateChildDialog(dialog, 0, 0, 1600, 1000, 0);
  ShowModeless(pane, StretchesThePicture);
  ShowModeless(dialog, nullptr);
  ASSERT_TRUE(RunUntil([&] { return IsVisible(pane); }, 5000));
  const Capture shot = CaptureWindow(pane);
  ASSERT_EQ(shot.width, 2400);
  ASSERT_EQ(shot.height, 1625);

  const platform::PixelRect whole{0, 0, shot.width, shot.height};
  std::vector<uint32_t> expected(shot.pixels.size());
  platform::StretchHalftone(Picture(), whole, whole, expected.data(), shot.width);
  size_t differing = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    differing += (shot.pixels[i] & 0xFFFFFF) != expected[i];
  EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace qvx::ui::test
