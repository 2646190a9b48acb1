#include "dialog_helpers/folder_picker.h"

#include <optional>

namespace qvx {

// Wraps the platform's folder picker and normalises trailing slashes on both sides.
std::string BrowseForFolder(ui::Window owner, const std::string& startFolder,
                            const std::string& title) {
  std::string start = startFolder;
  // Stops at one character, so the root "/" survives.
  while (start.size() > 1 && start.back() == '/')
    start.pop_back();
  std::optional<std::string> chosen = ui::BrowseForFolder(owner, title, start.substr(0, 254));
  if (!chosen) return std::string();
  std::string folder = *chosen;
  // The root becomes empty here and "/" again below.
  while (!folder.empty() && folder.back() == '/')
    folder.pop_back();
  return folder + "/";
}

}  // namespace qvx
