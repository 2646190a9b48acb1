// Settings records of the right length are taken as they stand, whatever their values: a
// record, or a value typed into the Options dialog, with a field at the edge of its type
// (NaN, infinities, 3e38, INT_MIN, INT_MAX) takes the stitcher through its windows as
// usual. Each case starts the program on such a record and goes the whole road: the
// Options dialog, the set dialog, the positioning dialog with its arrows and lens steps,
// the stitch, the tools panels, the viewer, a save and Options "Ok". The arithmetic on the
// values must be defined for every value: the sanitizer build runs these cases under
// UndefinedBehaviorSanitizer (label sanitized-gui), where any overflow ends the program.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/settings_record.h"
#include "engine/state.h"
#include "platform/automation.h"
#include "platform/ui.h"
#include "shell/main_window.h"
#include "shell/options_dialog.h"
#include "shell/positioning_dialog.h"
#include "shell/set_dialog.h"
#include "shell/shell_state.h"
#include "shell/tools_panel.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/stitcher_fixture.h"
#include "tests/support/scratch_folder.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

constexpr int kShotHeight = 240;
constexpr const char* kSetCaption = "Load fisheye set";
constexpr int kToolsShowViewer = 3016;

// One hostile value: stored in a field of the record, or typed into the Options lens field.
struct HostileCase {
  std::string name;
  int32_t SettingsRecord::*intField = nullptr;
  float SettingsRecord::*floatField = nullptr;
  double value = 0;
  const char* typedLens = nullptr;
};

// The whole number fields but the sound switch (kept off, so that no sound holds the
// road), each at both ends of its type.
constexpr std::pair<const char*, int32_t SettingsRecord::*> kIntFields[] = {
    {"Rect3XOffset", &SettingsRecord::Rect3XOffset},
    {"Rect2XOffset", &SettingsRecord::Rect2XOffset},
    {"SeamSizeIndex", &SettingsRecord::SeamSizeIndex},
    {"CompileMode", &SettingsRecord::CompileMode},
    {"FisheyeMode", &SettingsRecord::FisheyeMode},
    {"ViewerSizeIndex", &SettingsRecord::ViewerSizeIndex},
    {"RunAutoMode", &SettingsRecord::RunAutoMode},
    {"RunAutoRotate", &SettingsRecord::RunAutoRotate},
    {"JpegQualityIndex", &SettingsRecord::JpegQualityIndex},
    {"CircleSquareX", &SettingsRecord::CircleSquareX},
    {"CircleSquareY", &SettingsRecord::CircleSquareY},
    {"RunAutoPosition", &SettingsRecord::RunAutoPosition},
    {"Normalize", &SettingsRecord::Normalize},
    {"DrumImages", &SettingsRecord::DrumImages},
    {"TooltipsOn", &SettingsRecord::TooltipsOn},
};
constexpr std::pair<const char*, float SettingsRecord::*> kFloatFields[] = {
    {"AutoRotateAngle", &SettingsRecord::AutoRotateAngle},
    {"DistanceHorz", &SettingsRecord::DistanceHorz},
    {"DistanceVert", &SettingsRecord::DistanceVert},
    {"LensDistance", &SettingsRecord::LensDistance},
};

// A case shows as its name in test listings.
void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<HostileCase> HostileCases() {
  std::vector<HostileCase> cases;
  for (const auto& [field, member] : kIntFields) {
    cases.push_back({std::string(field) + "_IntMin", member, nullptr, INT_MIN});
    cases.push_back({std::string(field) + "_IntMax", member, nullptr, INT_MAX});
  }
  const std::pair<const char*, double> floats[] = {
      {"NaN", std::numeric_limits<double>::quiet_NaN()},
      {"PlusInfinity", std::numeric_limits<double>::infinity()},
      {"MinusInfinity", -std::numeric_limits<double>::infinity()},
      {"Plus3e38", 3e38},
      {"Minus3e38", -3e38},
  };
  for (const auto& [field, member] : kFloatFields) {
    for (const auto& [valueName, value] : floats)
      cases.push_back({std::string(field) + "_" + valueName, nullptr, member, value});
  }
  cases.push_back({"TypedLens_5e6", nullptr, nullptr, 0, "5e6"});
  cases.push_back({"TypedLens_Minus5e6", nullptr, nullptr, 0, "-5e6"});
  cases.push_back({"TypedLens_3_4e38", nullptr, nullptr, 0, "3.4e38"});
  return cases;
}

class HostileSettingsRoad : public StitcherTest,
                            public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSettingsRoad, TheWindowsTakeTheRecordAsItStands) {
  const HostileCase& c = GetParam();
  ScratchFolder shots, saved;
  SettingsRecord record = WriteOffCentreSet(shots, saved, kShotHeight);
  if (c.intField != nullptr) record.*c.intField = static_cast<int32_t>(c.value);
  if (c.floatField != nullptr) record.*c.floatField = static_cast<float>(c.value);
  StoreSettings(record);

  PressStart();
  // Options opened on the record: "Cancel" leaves the record as it is; a typed lens value
  // is taken with "Ok".
  OnMainWindow([](Window main) { EXPECT_TRUE(ChooseMenu(main, kCmdOptions)); });
  WithWindow("Options", [&c](Window options) {
    if (c.typedLens == nullptr) {
      Click(FindControl(options, kOptionsCancel));
      return;
    }
    TypeText(FindControl(options, kOptionsLensField), c.typedLens);
    Click(FindControl(options, kOptionsOk));
  });
  // The main window takes commands again once the modal dialog has ended.
  auto optionsEnded = [] {
    return FindWindowByCaption("Options") == kNoWindow && IsEnabled(Shell.MainWindows[kMainWindow]);
  };
  When(optionsEnded, [] { Click(FindControl(Shell.MainWindows[kMainWindow], kCmdOpenFisheyes)); });
  WithWindow(kSetCaption, [](Window dialog) { Click(FindControl(dialog, kSetOpenButton)); });
  OnPaintedPositioningDialog([](Window dialog) {
    for (int id : {kPosLeftButton, kPosUpButton, kPosRightButton, kPosDownButton, kPosLensUpButton,
                   kPosLensDownButton, kPosCentreButton})
      Click(FindControl(dialog, id));
    Click(FindControl(dialog, kPosStitchButton));
  });
  When(
      [] {
        return MenuState(Shell.MainWindows[kMainWindow], kCmdSave) == 0 && Engine.BusyFlag == 0;
      },
      [&saved] {
        // The tools panel's "Stitch" and the seam list, the viewer shown, then a save.
        const Window panel = Shell.ToolsPanels[kWorkViewWindow];
        Click(FindControl(panel, kToolsStitchLabel));
        const Window seams = FindControl(panel, kToolsSeamList);
        if (GetCount(seams) > 1) Pick(seams, 1);
        Click(FindControl(panel, kToolsShowViewer));
        CaptureWindow(Shell.MainWindows[kViewerWindow]);
        AnswerNextFileDialog(saved.File("pano.jpg"));
        EXPECT_TRUE(ChooseMenu(Shell.MainWindows[kMainWindow], kCmdSave));
      });
  When([&saved] { return Engine.BusyFlag == 0 && std::filesystem::exists(saved.File("pano.jpg")); },
       [] { EXPECT_TRUE(ChooseMenu(Shell.MainWindows[kMainWindow], kCmdOptions)); });
  WithWindow("Options", [](Window options) { Click(FindControl(options, kOptionsOk)); });
  When(optionsEnded, ExitStitcher);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(std::filesystem::exists(saved.File("pano.jpg")));
}

INSTANTIATE_TEST_SUITE_P(FieldsAtTheEdgesOfTheirTypes, HostileSettingsRoad,
                         ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace qvx::test
