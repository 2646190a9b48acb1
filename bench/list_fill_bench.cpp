// Long lists of pictures in a real list box: the "Add a logo" dialog's list filled from a
// folder of N JPEG files (the listing, the sort and the one sync with the toolkit), and the
// list box filled with N names alone. Target: 50,000 names listed in under 0.2 s. Needs a
// display (xvfb-run). Arg: N.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "shell/logo_dialog.h"
#include "shell/set_dialog.h"
#include "shell/shell_state.h"

namespace qvx {
namespace {

// Picture names as a camera writes them, in a shuffled order.
std::vector<std::string> ShuffledNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.JPG", i);
    names.push_back(name);
  }
  std::shuffle(names.begin(), names.end(), std::mt19937(7));
  return names;
}

// Folders of empty JPEG files, one per size, made on first use and removed at exit.
struct PictureFolders {
  ~PictureFolders() {
    std::error_code ignored;
    for (const std::string& folder : made)
      std::filesystem::remove_all(folder, ignored);
  }
  std::string Of(int count) {
    const std::string folder =
        "/tmp/qvx_list_bench_" + std::to_string(getpid()) + "_" + std::to_string(count);
    if (std::find(made.begin(), made.end(), folder) != made.end()) return folder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::string();
    made.push_back(folder);
    // Plain file calls: the program's case-blind writers would look through the growing
    // folder for every new name.
    for (const std::string& name : ShuffledNames(count)) {
      const int fd =
          open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) return std::string();
      close(fd);
    }
    return folder;
  }
  std::vector<std::string> made;
};
PictureFolders picture_folders;

// The logo dialog's list: the same control as the dialog makes.
ui::Window LogoList(ui::Window& dialog) {
  dialog = ui::CreateDialog({"Add a logo:", 94, 0, 582, 198, ui::WS_CAPTION}, ui::kNoWindow);
  return ui::CreateControl(
      dialog, {ui::ControlClass::ListBox, kLogoFileList, "", 5, 78, 300, 130,
               ui::LBS_SORT | ui::LBS_NOTIFY | ui::WS_VSCROLL | ui::LBS_DISABLENOSCROLL,
               ui::WS_EX_CLIENTEDGE});
}

void BM_LogoDialogListsAFolder(benchmark::State& state) {
  if (!ui::InitUi()) {
    state.SkipWithError("no display");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  const std::string folder = picture_folders.Of(count);
  if (folder.empty()) {
    state.SkipWithError("the folder of pictures could not be made");
    return;
  }
  ui::Window dialog{};
  const ui::Window list = LogoList(dialog);
  Shell.LogoFolder = folder + "/";
  for (auto _ : state) {
    ListImageFiles(dialog, 1);
    benchmark::DoNotOptimize(ui::GetCount(list));
  }
  if (ui::GetCount(list) != count) state.SkipWithError("not every picture was listed");
  ui::DestroyWindow(dialog);
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_ListBoxTakesNames(benchmark::State& state) {
  if (!ui::InitUi()) {
    state.SkipWithError("no display");
    return;
  }
  const std::vector<std::string> names = ShuffledNames(static_cast<int>(state.range(0)));
  ui::Window dialog{};
  const ui::Window list = LogoList(dialog);
  for (auto _ : state) {
    ui::ResetContent(list);
    ui::AddStrings(list, names);
    benchmark::DoNotOptimize(ui::GetCount(list));
  }
  ui::DestroyWindow(dialog);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_LogoDialogListsAFolder)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListBoxTakesNames)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvx
