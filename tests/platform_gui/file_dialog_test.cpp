// The layer's file and folder dialogs as a user works them: names typed into the name
// field (an absolute path as typed, any other from the folder shown), patterns that
// filter the list and keep the dialog open, folders opened, and names refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "tests/platform_gui/ui_fixture.h"
#include "tests/support/scratch_folder.h"

namespace qvx::ui::test {
namespace {

using namespace automation;
using qvx::test::ScratchFolder;

class FileDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::filesystem::create_directory(folder.File("photos"));
    for (const char* name : {"a.jpg", "B.JPG", "notes.txt", ".hidden.jpg", "photos/inner.jpg"})
      ASSERT_TRUE(platform::WriteWholeFile(folder.File(name), "x", 1));
  }

  FileDialogRequest Request(bool save) const {
    FileDialogRequest request;
    request.save = save;
    request.title = "Pick";
    request.initialFolder = folder.Path();
    request.filters = {{"Pictures (*.jpg)", "*.jpg"}, {"Notes (*.txt)", "*.txt"}};
    return request;
  }

  // Runs the dialog and acts on it inside its loop; a dialog still open afterwards is
  // cancelled, so that a failing check never leaves the test waiting.
  static std::optional<std::string> Run(const FileDialogRequest& request,
                                        const std::function<void(Window)>& session) {
    RunLater([session] {
      const Window dialog = FindWindowByCaption("Pick");
      ASSERT_TRUE(RunUntil([dialog] { return IsVisible(dialog); }, 2000));
      session(dialog);
      if (IsWindow(dialog) && IsVisible(dialog)) Click(FindControl(dialog, IDCANCEL));
    });
    return RunFileDialog(request);
  }

  ScratchFolder folder;
};

std::vector<std::string> Rows(Window dialog) {
  const Window list = FindControl(dialog, kFileDialogList);
  std::vector<std::string> rows;
  for (int i = 0; i < GetCount(list); ++i)
    rows.push_back(GetItemText(list, i));
  return rows;
}

// Types `text` into the name field and presses Enter there.
void Enter(Window dialog, const std::string& text) {
  const Window name = FindControl(dialog, kFileDialogName);
  TypeText(name, text);
  PressKey(name, VK_RETURN);
}

using Rowset = std::vector<std::string>;

TEST_F(FileDialogTest, ANameHoldingAWildcardFiltersTheListAndIsNeverChosen) {
  FileDialogRequest request = Request(true);
  request.initialName = "*.jpg";
  const std::optional<std::string> chosen = Run(request, [&](Window dialog) {
    EXPECT_EQ(Text(FindControl(dialog, kFileDialogName)), "*.jpg");
    EXPECT_EQ(Text(FindControl(dialog, kFileDialogFolder)), folder.Path());
    EXPECT_EQ(Rows(dialog), (Rowset{"../", "photos/", "a.jpg", "B.JPG"}));

    Click(FindControl(dialog, IDOK));
    EXPECT_TRUE(IsVisible(dialog)) << "Save with a pattern stays open";
    Enter(dialog, "*.TXT");
    EXPECT_TRUE(IsVisible(dialog));
    EXPECT_EQ(Rows(dialog), (Rowset{"../", "photos/", "notes.txt"}));
    EXPECT_EQ(Text(FindControl(dialog, kFileDialogName)), "*.TXT");

    // A pattern with a folder lists that folder.
    Enter(dialog, "photos/?nner.*");
    EXPECT_EQ(Text(FindControl(dialog, kFileDialogFolder)), folder.File("photos"));
    EXPECT_EQ(Rows(dialog), (Rowset{"../", "inner.jpg"}));
    Pick(FindControl(dialog, kFileDialogType), 1);
    EXPECT_EQ(Rows(dialog), (Rowset{"../"})) << "a filter chosen lists its own pattern";

    Enter(dialog, "band");
  });
  EXPECT_EQ(chosen, folder.File("photos/band"));
  EXPECT_TRUE(MessageBoxesShown().empty());
}

TEST_F(FileDialogTest, TypedNamesAreTakenAsTyped) {
  ScratchFolder other;
  struct Case {
    std::vector<std::string> typed;  // each followed by Enter
    std::string chosen;
  } cases[] = {
      {{other.File("x.jpg")}, other.File("x.jpg")},
      {{"photos/y.jpg"}, folder.File("photos/y.jpg")},
      {{"photos/../z.jpg"}, folder.File("z.jpg")},
      // A folder opens, and the next name is taken from there.
      {{other.Path() + "/", "w.jpg"}, other.File("w.jpg")},
      {{"/", other.File("v.jpg").substr(1)}, other.File("v.jpg")},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> chosen = Run(Request(true), [&](Window dialog) {
      for (const std::string& text : c.typed)
        Enter(dialog, text);
    });
    EXPECT_EQ(chosen, c.chosen) << c.typed.front();
  }

  // A path into a folder that does not exist is refused, and the dialog stays.
  AnswerNextMessageBox(IDOK);
  const std::optional<std::string> refused = Run(Request(true), [&](Window dialog) {
    Enter(dialog, other.File("missing/x.jpg"));
    EXPECT_TRUE(IsVisible(dialog));
  });
  EXPECT_FALSE(refused);
  ASSERT_EQ(MessageBoxesShown().size(), 1u);
  EXPECT_EQ(
      MessageBoxesShown()[0].rfind("Pick|" + other.File("missing") + "\nPath does not exist.", 0),
      0u)
      << MessageBoxesShown()[0];
}

// A name picked from the list is the file chosen, exactly as listed: " x.jpg" once gave
// "x.jpg", which the save then replaced. A typed name loses its blanks only where that
// names no other existing file: a file of exactly the typed name is the one meant.
TEST_F(FileDialogTest, APickedNameStandsAsListedAndBlanksNeverTurnASaveOntoAnotherFile) {
  for (const char* name : {" x.jpg", "x.jpg", "y.jpg", "st*r.jpg"})
    ASSERT_TRUE(platform::WriteWholeFile(folder.File(name), "x", 1));
  for (const char* name : {" x.jpg", "st*r.jpg"}) {
    const std::optional<std::string> chosen = Run(Request(true), [&](Window dialog) {
      const Window list = FindControl(dialog, kFileDialogList);
      const std::vector<std::string> rows = Rows(dialog);
      const auto row = std::find(rows.begin(), rows.end(), name);
      ASSERT_NE(row, rows.end());
      Pick(list, static_cast<int>(row - rows.begin()));
      EXPECT_EQ(Text(FindControl(dialog, kFileDialogName)), name);
      Click(FindControl(dialog, IDOK));
    });
    EXPECT_EQ(chosen, folder.File(name));
  }

  struct Case {
    bool save;
    std::string typed, chosen;
  } cases[] = {
      {true, " x.jpg", " x.jpg"},    // exactly an existing file
      {true, " y.jpg ", " y.jpg "},  // "y.jpg" is another file: taken as typed
      {true, "  new.jpg ", "new.jpg"},
      {false, " y.jpg ", "y.jpg"},  // opening replaces nothing
  };
  for (const Case& c : cases) {
    const std::optional<std::string> chosen =
        Run(Request(c.save), [&](Window dialog) { Enter(dialog, c.typed); });
    EXPECT_EQ(chosen, folder.File(c.chosen)) << "\"" << c.typed << "\"";
  }
  EXPECT_TRUE(MessageBoxesShown().empty());
}

TEST_F(FileDialogTest, AnOpenDialogAndTheFolderPickerTakeOnlyWhatExists) {
  FileDialogRequest request = Request(false);
  request.mustExist = true;
  AnswerNextMessageBox(IDOK);
  const std::optional<std::string> opened = Run(request, [&](Window dialog) {
    Enter(dialog, "c.jpg");
    EXPECT_TRUE(IsVisible(dialog)) << "no such file";
    const Window list = FindControl(dialog, kFileDialogList);
    Pick(list, 1);  // "photos/": a folder row leaves the name as it is
    EXPECT_EQ(Text(FindControl(dialog, kFileDialogName)), "c.jpg");
    DoubleClick(list);
    EXPECT_EQ(Rows(dialog), (Rowset{"../", "inner.jpg"}));
    Pick(list, 1);
    EXPECT_EQ(Text(FindControl(dialog, kFileDialogName)), "inner.jpg");
    DoubleClick(list);
  });
  EXPECT_EQ(opened, folder.File("photos/inner.jpg"));
  ASSERT_EQ(MessageBoxesShown().size(), 1u);
  EXPECT_NE(MessageBoxesShown()[0].find("File not found."), std::string::npos);

  // The folder picker lists folders only, starts on its folder, and takes a typed folder.
  RunLater([&] {
    const Window picker = FindWindowByCaption("Select DIR");
    ASSERT_TRUE(RunUntil([picker] { return IsVisible(picker); }, 2000));
    EXPECT_EQ(Rows(picker), (Rowset{"../", "photos/"}));
    EXPECT_EQ(Text(FindControl(picker, kFileDialogName)), folder.Path());
    AnswerNextMessageBox(IDOK);
    Enter(picker, "notes.txt");
    EXPECT_TRUE(IsVisible(picker)) << "a file is no folder";
    Enter(picker, "photos");
  });
  EXPECT_EQ(BrowseForFolder(kNoWindow, "Select DIR", folder.Path() + "//"), folder.File("photos"));
}

// Keys typed on the X server's keyboard: Return in the name field presses the default
// button; Tab moves the focus on to the buttons, and Return or Space presses the one that
// holds it, which shows the focus mark.
TEST_F(FileDialogTest, ReturnAndSpacePressTheButtonThatHoldsTheFocus) {
  struct Case {
    bool picker;  // the folder picker, else a save dialog
    int tabs;     // from the name field: a save dialog's list of types, then its buttons
    int key;
    bool chosen;  // the dialog's "Save" or "OK", rather than "Cancel"
  } cases[] = {
      {false, 0, VK_RETURN, true}, {false, 2, VK_RETURN, true}, {false, 3, VK_RETURN, false},
      {false, 2, VK_SPACE, true},  {false, 3, VK_SPACE, false}, {true, 0, VK_RETURN, true},
      {true, 2, VK_RETURN, false}, {true, 1, VK_SPACE, true},
  };
  for (const Case& c : cases) {
    const char* caption = c.picker ? "Select DIR" : "Pick";
    // Queued again, so that it runs after what the dialog queues as it starts (the focus
    // given to the name field).
    RunLater([&] {
      RunLater([&] {
        const Window dialog = FindWindowByCaption(caption);
        const Window name = FindControl(dialog, kFileDialogName);
        const bool ready =
            RunUntil([&] { return ScreenFocus() == dialog && GetFocus() == name; }, 5000);
        EXPECT_TRUE(ready) << "the dialog has the keyboard, its name field the focus";
        for (int i = 0; i < c.tabs; ++i)
          PressKeyOnScreen(VK_TAB);
        const int pressed = c.tabs == 0 ? 0 : c.chosen ? IDOK : IDCANCEL;
        const Window focused = pressed ? FindControl(dialog, pressed) : name;
        if (ready && RunUntil([&] { return GetFocus() == focused; }, 5000)) {
          if (pressed) {
            EXPECT_TRUE(ShowsFocusMark(focused));
          }
          PressKeyOnScreen(c.key);
          EXPECT_TRUE(RunUntil([&] { return !IsVisible(dialog); }, 5000));
        } else {
          ADD_FAILURE() << "the focus went elsewhere";
        }
        if (IsVisible(dialog)) Click(FindControl(dialog, IDCANCEL));
      });
    });
    std::optional<std::string> chosen;
    if (c.picker) {
      chosen = BrowseForFolder(kNoWindow, caption, folder.File("photos"));
    } else {
      FileDialogRequest request = Request(true);
      request.initialName = "keyed.jpg";
      chosen = RunFileDialog(request);
    }
    EXPECT_EQ(chosen.has_value(), c.chosen) << caption << ", " << c.tabs << " Tab, key " << c.key;
    if (chosen) {
      EXPECT_EQ(*chosen, folder.File(c.picker ? "photos" : "keyed.jpg"));
    }
  }
}

}  // namespace
}  // namespace qvx::ui::test
