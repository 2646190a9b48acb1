// The Help menu's manuals on a desktop that cannot show them: a message names the
// manual's file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/automation.h"
#include "platform/process.h"
#include "shell/main_window.h"
#include "tests/gui/stitcher_fixture.h"

namespace qvx::test {
namespace {

using namespace ui;
using namespace ui::automation;

// The stitcher starts in its program folder (the start-up folder the manuals are read
// from), which holds qvx.pdf but not quickstart.pdf; a stand-in xdg-open, or none, is
// first on PATH. A Help key is pressed, and once the opener has given its verdict the
// program ends: the message box asked for meanwhile, if any, comes before the exit
// question.
TEST_F(StitcherTest, HelpNamesTheManualsFileWhenNoViewerOpensIt) {
  const ScratchFolder bin;
  // The current folder and PATH come back however the test ends.
  struct Restore {
    std::string folder = std::filesystem::current_path(), path = getenv("PATH");
    ~Restore() {
      setenv("PATH", path.c_str(), 1);
      std::filesystem::current_path(folder);
    }
  } const restore;
  const std::string& oldPath = restore.path;
  std::filesystem::current_path(program.Path());
  std::ofstream(program.File("qvx.pdf")) << "%PDF-1.4\n";
  const std::string manual = program.File("qvx.pdf");
  const std::string missing = program.File("quickstart.pdf");
  struct Case {
    std::optional<std::string> opener;  // the stand-in's body; none: no xdg-open at all
    int key;
    uint8_t modifiers;
    std::string message;  // empty: none
  } cases[] = {
      {"exit 3", VK_F1, FVIRTKEY,
       "No program to show PDF files could be started. The manual is the file\n" + manual},
      {std::nullopt, VK_F1, FVIRTKEY,
       "No program to show PDF files could be started. The manual is the file\n" + manual},
      {"sleep 0.5; exit 4", VK_F1, FVIRTKEY,
       "No program to show PDF files could be started. The manual is the file\n" + manual},
      {"exit 2", VK_F1 + 2, FVIRTKEY | FCONTROL,
       "The manual cannot be found. It should be the file\n" + missing},
      {"exit 0", VK_F1, FVIRTKEY, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opener.value_or("no opener"));
    ResetUi();
    if (c.opener) {
      std::ofstream(bin.File("xdg-open")) << "#!/bin/sh\n" << *c.opener << "\n";
      chmod(bin.File("xdg-open").c_str(), 0755);
      setenv("PATH", (bin.Path() + ":" + oldPath).c_str(), 1);
    } else {
      setenv("PATH", bin.Path().c_str(), 1);
      std::filesystem::remove(bin.File("xdg-open"));
    }
    PressStart();
    OnMainWindow([&c](Window main) {
      if (!c.message.empty()) AnswerNextMessageBox(IDOK);
      PressKey(main, c.key, c.modifiers);
    });
    When([] { return !platform::DocumentOpenersPending(); }, [] { ExitStitcher(); });
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string>& shown = MessageBoxesShown();
    ASSERT_EQ(shown.size(), c.message.empty() ? 1u : 2u) << testing::PrintToString(shown);
    if (!c.message.empty()) {
      EXPECT_EQ(shown[0].substr(0, shown[0].rfind('|')), "Help|" + c.message);
    }
    EXPECT_EQ(shown.back().substr(0, 9), "Exit QVX|");
  }
}

}  // namespace
}  // namespace qvx::test
