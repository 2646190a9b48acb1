// The tools panels as a user meets them: built with the main window and with the views of
// the first set, one visible at its fixed place and handed over as the main windows are
// activated; every control group driven on a loaded set, with what it changed; and the
// panel's own faults (close box, seam index out of range, an unknown window).
#include "shell/tools_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/parallel.h"
#include "base/pixel_image.h"
#include "engine/projection.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "engine/work_images.h"
#include "platform/automation.h"
#include "platform/ui.h"
#include "shell/main_window.h"
#include "shell/positioning_dialog.h"
#include "shell/set_dialog.h"
#include "shell/settings_file.h"
#include "shell/shell_state.h"
#include "shell/viewer.h"
#include "shell/work_view.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/stitcher_fixture.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/pixel_cells.h"
#include "tests/support/scratch_folder.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

constexpr const char* kSetCaption = "Load fisheye set";
constexpr uint32_t kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
constexpr uint32_t kChosenBack = RGB(128, 128, 128), kStepBack = RGB(170, 170, 120);

Window On(int panel, int id) {
  return FindControl(Panel(panel), id);
}
void ClickOn(int panel, int id) {
  Click(On(panel, id));
}

// The same text on the control of all three panels.
void ExpectTextOnAllPanels(int id, const std::string& text) {
  for (int p = 1; p <= 3; ++p)
    EXPECT_EQ(Text(On(p, id)), text) << "control " << id << " of panel " << p;
}

float Stepped(float value, int k, float step) {
  return static_cast<float>(static_cast<long double>(value) + k * static_cast<long double>(step));
}

// Runs the program, opens a rendered set of 320 x 240 shots (S = 240) through the set and
// positioning dialogs, then runs `session` once the automatic stitch is done.
class ToolsPanelSession : public StitcherTest {
 protected:
  void OpenSetThen(std::function<void()> beforeSet, std::function<void()> session) {
    const PixelImage pattern = MakeEquirectPattern(480);
    WriteFisheyeSet(shots.Path(), "img", pattern, CentredLens(240), 3, ShotFormat::Jpeg);
    SettingsRecord record = BuiltInSettings(program.Path());
    SetSettingsText(record.LoadDir, shots.Path());
    record.RunAutoPosition = 1;
    record.SoundOff = 1;
    record.SeamSizeIndex = 3;
    record.TooltipsOn = 1;
    StoreSettings(record);
    PressStart();
    OnMainWindow([beforeSet](Window main) {
      beforeSet();
      Click(FindControl(main, kCmdOpenFisheyes));
    });
    WithWindow(kSetCaption, [](Window dialog) { Click(FindControl(dialog, kSetOpenButton)); });
    WithWindow(kPositioningCaption,
               [](Window dialog) { Click(FindControl(dialog, kPosStitchButton)); });
    When(
        [] {
          return MenuState(Shell.MainWindows[kMainWindow], kCmdSave) == 0 && Engine.BusyFlag == 0;
        },
        [session] {
          session();
          ExitStitcher();
        });
    EXPECT_EQ(Run(), 0);
  }

  ScratchFolder shots;
};

TEST_F(ToolsPanelSession, PanelsAreBuiltPlacedAndHandedOver) {
  OpenSetThen(
      [] {
        // Before any set: only the main window's panel, shown, and its controls do nothing.
        EXPECT_NE(Panel(1), kNoWindow);
        EXPECT_EQ(Panel(2), kNoWindow);
        EXPECT_EQ(Shell.ActiveToolsPanel, 1);
        EXPECT_EQ(VisiblePanel(), 1);
        ClickOn(1, 551);
        ClickOn(1, 4008);
        EXPECT_EQ(Engine.StepMultiplier, 5);
        EXPECT_EQ(Text(On(1, 4008)), "OFF");
      },
      [] {
        const char* titles[] = {"", "Tools:", "Tools: Main rect window", "Tools: [360] pano"};
        for (int p = 1; p <= 3; ++p) {
          SCOPED_TRACE(p);
          ASSERT_NE(Panel(p), kNoWindow);
          EXPECT_EQ(GetWindowText(Panel(p)), "Tools");
          EXPECT_EQ(Text(On(p, kToolsStatusLabel)), titles[p]);
          EXPECT_EQ(TextColour(On(p, kToolsStatusLabel)), kGreen);
          EXPECT_EQ(BackgroundColour(Panel(p)), RGB(180, 180, 160));
          // The initial state of a panel.
          EXPECT_EQ(SelectedText(On(p, 604)), ".48") << "seam index 3 of the settings";
          EXPECT_EQ(SelectedText(On(p, 4010)), "15");
          EXPECT_EQ(SelectedText(On(p, 4011)), "1");
          for (int id : {599, 600, 601, 490, 491, 492})
            EXPECT_EQ(TrackbarPosition(On(p, id)), 127) << id;
          EXPECT_EQ(TextColour(On(p, 553)), kGreen);
          EXPECT_EQ(BackgroundColour(On(p, 553)), kChosenBack);
          EXPECT_EQ(TextColour(On(p, 551)), kBlue);
          EXPECT_EQ(Text(On(p, 603)), "morph OFF");
          EXPECT_EQ(Text(On(p, 4005)), "1.000");
          EXPECT_EQ(Tooltip(On(p, 604)), " \"size of seam\" for color corrections ");
          EXPECT_EQ(Tooltip(On(p, 4011)), "Select a fill value for the \"Clear Logic\" mode ");
          EXPECT_EQ(Tooltip(On(p, 579)), "[sub] Horizontal \"distance\" corrections ");
        }
        EXPECT_EQ(Engine.SeamSize, 0.48f);

        // The work view, where the user works after the stitch, has its panel shown (not
        // the newest panel, the hidden viewer's), at the left edge of the screen,
        // 150 x 670 pixels.
        EXPECT_EQ(Shell.ActiveToolsPanel, 2);
        EXPECT_EQ(VisiblePanel(), 2);
        const Rect client = GetClientRect(Panel(2));
        EXPECT_EQ(client.Width(), kToolsPanelWidth);
        EXPECT_EQ(client.Height(), kToolsPanelHeight);
        // The toolkit keeps a top-level window placed at x 0 one pixel off the left edge
        // under Xvfb, the main window too.
        const Rect frame = GetWindowRect(Panel(2));
        EXPECT_EQ(frame.left, GetWindowRect(Shell.MainWindows[kMainWindow]).left);
        EXPECT_LE(frame.left, kToolsPanelX + 1);
        EXPECT_EQ(frame.top, kToolsPanelY);

        // "[360] pano" shows the viewer and hands the panel over to it; activating the
        // main window hands it on; "Vexa" on any panel goes back to the work view.
        SetFocus(Shell.MainWindows[kMainWindow]);
        EXPECT_EQ(VisiblePanel(), 1);
        ClickOn(1, 3016);
        EXPECT_TRUE(IsVisible(Shell.MainWindows[kViewerWindow]));
        EXPECT_EQ(VisiblePanel(), 3);
        SetFocus(Shell.MainWindows[kMainWindow]);
        EXPECT_EQ(VisiblePanel(), 1);
        ClickOn(1, 3015);
        EXPECT_EQ(VisiblePanel(), 2);
        EXPECT_EQ(Shell.ActiveToolsPanel, 2);

        // The close box a window manager adds leaves the panel as it is.
        Close(Panel(2));
        EXPECT_TRUE(IsWindow(Panel(2)));
        EXPECT_EQ(VisiblePanel(), 2);

        // The hand over active controls, the hand with the gear over longer runs, the
        // arrow elsewhere.
        auto cursorOver = [](int id) {
          Message m;
          m.msg = WM_SETCURSOR;
          m.source = On(2, id);
          Send(Panel(2), m);
          return GetCursor();
        };
        EXPECT_EQ(cursorOver(416), Shell.Cursors.HPoint);
        EXPECT_EQ(cursorOver(604), Shell.Cursors.HPoint);
        EXPECT_EQ(cursorOver(464), Shell.Cursors.HPoint2);
        EXPECT_EQ(cursorOver(4001), LoadStandardCursor(StandardCursor::Arrow));

        SaveScreenshot(Panel(2), "tools-panel-work-view.png");
        SaveScreenshot(
            {Shell.MainWindows[kMainWindow], Shell.MainWindows[kWorkViewWindow], Panel(2)},
            "tools-panel-beside-work-view.png");
        SetFocus(Shell.MainWindows[kMainWindow]);
        SaveScreenshot(Panel(1), "tools-panel-main-window.png");
        ClickOn(1, 3016);
        SaveScreenshot(Panel(3), "tools-panel-viewer.png");
      });
}

TEST_F(ToolsPanelSession, MovesZoomRotationAndTheViewerButtons) {
  OpenSetThen(
      [] {},
      [] {
        // Work area 2 (rectangle 2): the work view's title, and k = 5 pixels a click.
        ClickOn(2, 425);
        EXPECT_EQ(Engine.WorkArea, kWorkAreaRect2);
        EXPECT_EQ(GetWindowText(Shell.MainWindows[kWorkViewWindow]), "Vexa area #2");
        const int x2 = Engine.Rect2X, y2 = Engine.Rect2Y, x3 = Engine.Rect3X, y3 = Engine.Rect3Y;
        const std::vector<uint32_t> before = Cells(Engine.Panorama);
        ClickOn(2, 416);
        EXPECT_EQ(Engine.Rect2X, x2 + 5);
        EXPECT_EQ(Engine.Rect3X, x3);
        EXPECT_EQ(Text(On(2, 4001)), std::to_string(x2 + 5)) << "the compose shows the position";
        EXPECT_NE(Cells(Engine.Panorama), before) << "recomposed";
        ClickOn(2, 596);
        ExpectTextOnAllPanels(596, "multi");
        ClickOn(2, 415);
        EXPECT_EQ(Engine.Rect2X, x2);
        EXPECT_EQ(Engine.Rect3X, x3 - 5) << "a left move takes rectangle 3 along in multi mode";
        ClickOn(2, 413);
        EXPECT_EQ(Engine.Rect2Y, y2 + 5);
        EXPECT_EQ(Engine.Rect3Y, y3) << "up and down move only the work area's rectangle";
        ClickOn(2, 596);
        ExpectTextOnAllPanels(596, "single");
        // The main window's panel does not move anything, nor does the work view's with
        // rectangle 1 in the work area.
        ClickOn(1, 416);
        ClickOn(2, 424);
        ClickOn(2, 414);
        EXPECT_EQ(Engine.Rect2X, x2);
        EXPECT_EQ(Engine.Rect2Y, y2 + 5);

        // Fit, then zoom out and in by k x 0.1.
        ClickOn(2, 602);
        const float fit = WorkView.RectViewZoom;
        EXPECT_FLOAT_EQ(fit, static_cast<float>(Engine.PanoramaWidth) /
                                 GetClientRect(Shell.MainWindows[kWorkViewWindow]).Width());
        ClickOn(2, 411);
        EXPECT_EQ(WorkView.RectViewZoom, Stepped(fit, 5, 0.1f));
        ClickOn(2, 412);
        EXPECT_EQ(WorkView.RectViewZoom, Stepped(Stepped(fit, 5, 0.1f), -5, 0.1f));

        // Rotation of rectangle 3: the preview, then the commit.
        ClickOn(2, 427);
        const std::vector<uint32_t> square = Cells(Engine.FisheyeSquare[2]);
        ClickOn(2, 3013);
        EXPECT_EQ(Engine.FisheyeRotateAngle[2], Stepped(0.0f, 5, 0.1f));
        EXPECT_EQ(Engine.LastAction, kActionRotateRect3) << "the automatic mode follows it";
        EXPECT_EQ(Cells(Engine.FisheyeSquare[2]), square) << "only the preview turned";
        ClickOn(2, 432);
        EXPECT_EQ(Engine.PendingAction, kActionNone);
        EXPECT_EQ(Engine.FisheyeRotateAngle[2], 0.0f);
        EXPECT_NE(Cells(Engine.FisheyeSquare[2]), square) << "the commit turned the square";

        // The viewer's panel steers the viewer; its stop button stops it.
        ClickOn(1, 3016);
        ClickOn(3, 416);
        EXPECT_EQ(Viewer.ViewerAction, kViewerActionRight);
        ClickOn(3, 411);
        EXPECT_EQ(Viewer.ViewerAction, kViewerActionZoomOut);
        ClickOn(3, 412);
        EXPECT_EQ(Viewer.ViewerAction, kViewerActionZoomIn);
        ClickOn(2, 417);
        EXPECT_EQ(Viewer.ViewerAction, kViewerActionZoomIn)
            << "stop acts only on the viewer's panel";
        ClickOn(3, 417);
        EXPECT_EQ(Viewer.ViewerAction, kViewerActionNone);
        EXPECT_EQ(Viewer.ViewerMoving, 0);
        EXPECT_EQ(Viewer.ViewerZoomIn, 0);
      });
}

TEST_F(ToolsPanelSession, DistancesBrightnessColourSeamsAndClearLogic) {
  OpenSetThen(
      [] {},
      [] {
        // Distances: 5 x 0.005 a click, shown on every panel; "Stitch", then the full run.
        const float horz = Engine.DistanceHorz, vert = Engine.DistanceVert;
        ClickOn(1, 578);
        EXPECT_EQ(Engine.DistanceHorz, Stepped(horz, 5, 0.005f));
        ClickOn(3, 580);
        EXPECT_EQ(Engine.DistanceVert, Stepped(vert, -5, 0.005f));
        ExpectTextOnAllPanels(4005, "1.025");
        ExpectTextOnAllPanels(kToolsStitchLabel, "Ready");
        ClickOn(2, 4007);
        EXPECT_EQ(Engine.LastAction, kActionStitch);
        ClickOn(2, 582);
        EXPECT_EQ(Engine.PendingAction, kActionNone);
        ExpectTextOnAllPanels(kToolsStitchLabel, "Stitch");

        // A brightness drag recomputes nothing until the thumb is released. (Its first
        // notification finishes the stitch for the automatic mode.)
        TrackbarRequest(On(1, 599), TB_THUMBTRACK, 127);
        const std::vector<uint32_t> rect1 = Cells(Engine.WorkRect[0]);
        TrackbarRequest(On(1, 599), TB_THUMBTRACK, 200);
        EXPECT_EQ(Engine.FisheyeBrightness[0], 200);
        EXPECT_EQ(Cells(Engine.WorkRect[0]), rect1);
        TrackbarRequest(On(1, 599), TB_THUMBPOSITION, 200);
        const std::vector<uint32_t> brighter = Cells(Engine.WorkRect[0]);
        EXPECT_NE(brighter, rect1);
        TrackbarRequest(On(1, 599), TB_ENDTRACK);
        EXPECT_EQ(Cells(Engine.WorkRect[0]), brighter) << "the end of tracking does nothing";
        for (int p = 1; p <= 3; ++p)
          EXPECT_EQ(TrackbarPosition(On(p, 599)), 200);
        // The bake commits it into the square and puts the sliders back to 127.
        const std::vector<uint32_t> square1 = Cells(Engine.FisheyeSquare[0]);
        ClickOn(2, 598);
        EXPECT_NE(Cells(Engine.FisheyeSquare[0]), square1);
        for (int p = 1; p <= 3; ++p)
          EXPECT_EQ(TrackbarPosition(On(p, 599)), 127);
        EXPECT_EQ(Engine.FisheyeBrightness[0], 127);

        // Colour: a page step moves red by 3 x k; its reset brings every panel back.
        const std::vector<uint32_t> pano = Cells(Engine.Panorama);
        TrackbarRequest(On(2, 490), TB_PAGEDOWN);
        EXPECT_EQ(Engine.ColourAdjust[0], 127 + 15);
        EXPECT_NE(Cells(Engine.Panorama), pano);
        ClickOn(3, 3231);
        EXPECT_EQ(Engine.ColourAdjust[0], 127);
        for (int p = 1; p <= 3; ++p)
          EXPECT_EQ(TrackbarPosition(On(p, 490)), 127);
        EXPECT_EQ(Cells(Engine.Panorama), pano);

        // The step labels: one chosen, shown on every panel.
        ClickOn(3, 552);
        EXPECT_EQ(Engine.StepMultiplier, 3);
        for (int p = 1; p <= 3; ++p) {
          EXPECT_EQ(TextColour(On(p, 552)), kGreen);
          EXPECT_EQ(BackgroundColour(On(p, 552)), kChosenBack);
          EXPECT_EQ(TextColour(On(p, 553)), kBlue);
          EXPECT_EQ(BackgroundColour(On(p, 553)), kStepBack);
        }

        // The seam list, kept equal on every panel.
        Pick(On(3, 604), 2);
        EXPECT_EQ(Engine.SeamSize, 0.45f);
        EXPECT_EQ(Settings.SeamSizeIndex, 2);
        for (int p = 1; p <= 3; ++p)
          EXPECT_EQ(SelectedText(On(p, 604)), ".45");

        // Morph on and off.
        ClickOn(1, 603);
        EXPECT_EQ(Engine.MorphMode, 1);
        ExpectTextOnAllPanels(603, "morph ON");
        ClickOn(1, 603);
        ExpectTextOnAllPanels(603, "morph OFF");

        // Clear Logic: on, a pen, the radius and fill lists, the mask clear, off.
        ClickOn(2, 4008);
        EXPECT_EQ(Engine.ClearLogicOn, 1);
        ExpectTextOnAllPanels(4008, "ON");
        ClickOn(2, 3023);
        EXPECT_EQ(Engine.ImpositionPenMode, 2);
        ClickOn(2, 3025);
        EXPECT_EQ(Engine.ImpositionPenMode, 4);
        Pick(On(2, 4010), 4);
        EXPECT_EQ(Engine.ClearLogicRadius, 5);
        Pick(On(1, 4011), 3);
        EXPECT_EQ(Engine.ClearLogicFill, 3);
        for (int p = 1; p <= 3; ++p) {
          EXPECT_EQ(SelectedText(On(p, 4010)), "5");
          EXPECT_EQ(SelectedText(On(p, 4011)), "3");
        }
        Engine.ImpositionMask.At(Engine.PanoramaWidth / 2, Engine.PanoramaHeight / 2) = 0x030303;
        ClickOn(2, 3027);
        const std::vector<uint32_t> mask = Cells(Engine.ImpositionMask);
        EXPECT_EQ(std::count(mask.begin(), mask.end(), 0u), static_cast<long>(mask.size()));
        ClickOn(2, 4008);
        EXPECT_EQ(Engine.ClearLogicOn, 0);
        ExpectTextOnAllPanels(4008, "OFF");
      });
}

TEST_F(ToolsPanelSession, StoreButtonWritesExactly608BytesWithTheOffsetsAndDistances) {
  ScratchFolder start;
  OpenSetThen([] {},
              [&start] {
                Shell.StartFolder = start.Path();
                // A longer file than a record: replaced whole.
                { std::ofstream(start.File("QVX.INI"), std::ios::binary) << std::string(900, 'x'); }
                const int s = Engine.FisheyeSize, x2 = Engine.Rect2X, x3 = Engine.Rect3X;
                Engine.FisheyeSize = 1200;
                Engine.Rect3X = 210;
                Engine.Rect2X = 995;
                ClickOn(1, 581);  // a distance of its own
                ClickOn(1, kToolsStoreButton);
                Engine.FisheyeSize = s;
                Engine.Rect2X = x2;
                Engine.Rect3X = x3;
                EXPECT_EQ(std::filesystem::file_size(start.File("QVX.INI")), 608u);
                SettingsRecord stored;
                FILE* f = std::fopen(start.File("QVX.INI").c_str(), "rb");
                ASSERT_NE(f, nullptr);
                ASSERT_EQ(std::fread(&stored, 1, sizeof stored, f), sizeof stored);
                std::fclose(f);
                EXPECT_EQ(stored.Rect3XOffset, 10);
                EXPECT_EQ(stored.Rect2XOffset, -5);
                EXPECT_EQ(stored.DistanceVert, Engine.DistanceVert);
                EXPECT_EQ(stored.DistanceHorz, Engine.DistanceHorz);
                EXPECT_EQ(stored.SeamSizeIndex, 3);

                // A folder that cannot take the file: a message naming it, and no sound.
                Shell.StartFolder = start.File("missing");
                AnswerNextMessageBox(IDOK);
                ClickOn(1, kToolsStoreButton);
                ASSERT_FALSE(MessageBoxesShown().empty());
                EXPECT_NE(MessageBoxesShown().back().find(start.File("missing/QVX.INI")),
                          std::string::npos);
              });
}

// Panels built straight into dialogs, without a program around them.
class ToolsPanelBuildTest : public DialogTest {};

TEST_F(ToolsPanelBuildTest, SeamIndexOutsideTheListSelectsNothingAndGivesSeamSizeZero) {
  for (int index : {-1, 4, 7}) {
    SCOPED_TRACE(index);
    Settings.SeamSizeIndex = index;
    Engine.SeamSize = 0.4f;
    const Window panel = CreateDialog({"Tools", 0, 0, 0, 0, WS_CAPTION}, kNoWindow);
    BuildToolsPanel(panel);
    EXPECT_EQ(Selection(FindControl(panel, kToolsSeamList)), -1);
    EXPECT_EQ(GetCount(FindControl(panel, kToolsSeamList)), 4);
    EXPECT_EQ(Engine.SeamSize, 0.0f);
    DestroyWindow(panel);
  }
}

// The two-fisheye panel: no control of rectangle 3, the bake row right under the second
// brightness row, and that build's five seam sizes, of which index 4 is ".45".
TEST_F(ToolsPanelBuildTest, TwoFisheyePanelLeavesOutRectangle3AndOffersItsOwnSeamList) {
  Variant.FisheyeCount = 2;
  for (const auto& [index, text, size] :
       {std::tuple{4, ".45", 0.45f}, std::tuple{0, ".10", 0.10f}, std::tuple{5, "", 0.0f}}) {
    SCOPED_TRACE(index);
    Settings.SeamSizeIndex = index;
    Settings.TooltipsOn = 1;
    const Window panel = CreateDialog({"Tools", 0, 0, 0, 0, WS_CAPTION}, kNoWindow);
    BuildToolsPanel(panel);
    ShowModeless(panel, ToolsPanelProc, false);
    SendMessage(panel, UserMessage(MsgActivateToolsPanel, 0, 0));
    const Window seams = FindControl(panel, kToolsSeamList);
    EXPECT_EQ(GetCount(seams), 5);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(GetItemText(seams, i), (std::vector<std::string>{".10", ".25", ".30", ".40",
                                                                 ".45"}[static_cast<size_t>(i)]));
    EXPECT_EQ(SelectedText(seams), text);
    EXPECT_EQ(Engine.SeamSize, size);

    for (int id : {427, 596, 5083, 5183, 601})
      EXPECT_EQ(FindControl(panel, id), kNoWindow) << id;
    for (int id : {424, 425, 5081, 5181, 599, 5082, 5182, 600, 598, 5089, 428, 3024}) {
      EXPECT_NE(FindControl(panel, id), kNoWindow) << id;
      EXPECT_TRUE(IsVisible(FindControl(panel, id))) << id;
    }
    for (int id : {599, 600})
      EXPECT_EQ(TrackbarPosition(FindControl(panel, id)), 127);
    EXPECT_EQ(Tooltip(FindControl(panel, 600)), " Set \"BRITNESS\" value ");
    // The bake row (598, 5089, 428) at y 174, right under the second row at y 160.
    const int top = ClientToScreen(panel, {0, 0}).y;
    for (int id : {5082, 5182, 600})
      EXPECT_EQ(GetWindowRect(FindControl(panel, id)).top - top, DialogUnitsToPixelsY(160)) << id;
    for (int id : {598, 5089, 428})
      EXPECT_EQ(GetWindowRect(FindControl(panel, id)).top - top, DialogUnitsToPixelsY(174)) << id;
    DestroyWindow(panel);
  }
}

// Each panel action sent to a real panel gives the same pixels on one core and on all:
// a distance click (quick preview), a brightness release, a seam size, a colour page step,
// a move and a rotation step.
TEST_F(ToolsPanelBuildTest, EveryActionGivesTheSamePixelsOnOneCoreAndOnAll) {
  constexpr int kS = 240;
  struct Action {
    const char* name;
    Message message;
  };
  auto command = [](int id, int code = BN_CLICKED) {
    Message m;
    m.msg = WM_COMMAND;
    m.id = id;
    m.code = code;
    return m;
  };
  auto trackbar = [](int id, int code, int pos = 0) {
    Message m;
    m.msg = WM_HSCROLL;
    m.id = id;
    m.code = code;
    m.pos = pos;
    return m;
  };
  const Action actions[] = {
      {"distance", command(578)},
      {"brightness", trackbar(600, TB_THUMBPOSITION, 190)},
      {"seam size", command(kToolsSeamList, CBN_SELENDOK)},
      {"colour", trackbar(491, TB_PAGEDOWN)},
      {"move", command(416)},
      {"rotation", command(3013)},
  };
  std::vector<std::vector<uint32_t>> results[2];
  const int saved = WorkerCount();
  for (int pass = 0; pass < 2; ++pass) {
    SetWorkerCount(pass == 0 ? 1 : std::max(saved, 8));
    ResetUi();
    ResetShellState();
    ResetEngineState();
    Settings = DefaultSettings;  // the seam choice of the first pass is stored there
    ASSERT_TRUE(AllocateWorkImages(kS * 4 / 3, kS));
    for (int k = 1; k <= 3; ++k) {
      uint32_t seed = 977u * k;
      uint32_t* p = FisheyeSquareOf(k).FirstPixel();
      for (int i = 0; i < kS * kS; ++i) {
        seed = seed * 1664525u + 1013904223u;
        p[i] = (seed >> 8) & 0x00FFFFFFu;
      }
    }
    Engine.AngleRange = 6.28318548f;
    Engine.DistanceVert = 1.02f;
    UpdateProjectionScales();
    for (int i = 1; i <= 3; ++i) {
      Shell.WindowCount = i;
      Shell.MainWindows[i] = CreateDialog({"main", 0, 0, 100, 50, WS_CAPTION}, kNoWindow);
      Shell.SavedWindowProcs[i] = SetWindowProc(Shell.MainWindows[i], ToolsSubclassProc);
      SetIcon(Shell.MainWindows[i], Bitmap{});
    }
    Shell.ViewWindowsCreated = 1;
    Engine.WorkArea = kWorkAreaRect2;
    SetCurSel(On(2, kToolsSeamList), 0);
    for (const Action& a : actions) {
      Message m = a.message;
      m.source = On(2, m.id);
      SendMessage(Panel(2), m);
      results[pass].push_back(Cells(Engine.Panorama));
      results[pass].push_back(Cells(Engine.WorkRect[1]));
    }
  }
  SetWorkerCount(saved);
  ASSERT_EQ(results[0].size(), results[1].size());
  for (size_t i = 0; i < results[0].size(); ++i)
    EXPECT_TRUE(results[0][i] == results[1][i])
        << actions[i / 2].name << (i % 2 == 0 ? " panorama" : " rectangle 2");
  EXPECT_EQ(Engine.SeamSize, 0.30f);
  EXPECT_EQ(Engine.ColourAdjust[1], 127 + 15);
}

TEST_F(ToolsPanelBuildTest, TheWindowTakenUpGetsItsPanelThoughItWasActiveAlready) {
  for (const char* how : {"focus", "click"}) {
    SCOPED_TRACE(how);
    ResetUi();
    ResetShellState();
    Shell.WindowCount = 1;
    const Window main = CreateDialog({"QVX", 0, 0, 678, 30, WS_CAPTION | WS_SYSMENU}, kNoWindow);
    Shell.MainWindows[kMainWindow] = main;
    Shell.SavedWindowProcs[kMainWindow] = SetWindowProc(main, ToolsSubclassProc);
    ShowModeless(main, MainDialogProc);
    CreateViewWindows();
    // Building the views leaves the hidden viewer's panel shown over the active work view.
    const Window work = Shell.MainWindows[kWorkViewWindow];
    ASSERT_EQ(GetActiveWindow(), work);
    ASSERT_EQ(VisiblePanel(), 3);
    if (how[0] == 'f') {
      SetFocus(work);
    } else {
      MouseDown(work, 100, 100);
      MouseUp(work, 100, 100);
    }
    EXPECT_EQ(VisiblePanel(), 2);
    EXPECT_EQ(Shell.ActiveToolsPanel, 2);
  }
}

intptr_t CountingProc(Window, const Message& m) {
  return m.msg == WM_USER + 7 ? 42 : 0;
}

TEST_F(ToolsPanelBuildTest, AWindowThatIsNoMainWindowKeepsItsOwnProcedure) {
  const Window stranger = CreateDialog({"stranger", 0, 0, 50, 50, WS_CAPTION}, kNoWindow);
  ShowModeless(stranger, CountingProc, false);
  SetWindowProc(stranger, ToolsSubclassProc);
  EXPECT_EQ(SendMessage(stranger, UserMessage(WM_USER + 7, 0, 0)), 42);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(Shell.ToolsPanels[i], kNoWindow) << "no panel for a stranger";
}

}  // namespace
}  // namespace qvx::test
