/*
 * Appends to and deletes a log whose path is worked out anew from Shell.ProgramFolder on each
 * call, so the folder must not change between calls.
 */
#include "shell/trace_log.h"

#include "platform/files.h"
#include "shell/shell_state.h"

namespace qvx {

std::string LogFilePath() {
  return platform::JoinPath(Shell.ProgramFolder, kLogFileName);
}

void AppendLogLine(const std::string& text) {
  const std::string line = text + "\r\n";
  platform::AppendToFile(LogFilePath(), line.data(), line.size());
}

void DeleteLogFile() {
  platform::DeleteFile(LogFilePath());
}

}  // namespace qvx
