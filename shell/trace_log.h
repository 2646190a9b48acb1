// The trace log: "QVX.LOG" in the program's folder, deleted at every start, one text line
// appended per call (each followed by CR LF, the file opened and closed each time).
//
// The set loader and the cut write it while a file of a set loads: "eye1 <slot>",
// "start" and "cut ok" (portrait sets), "eye2 <slot>", "end Loadjpg Ok". A write that
// fails (a read-only folder) is ignored: the log is a trace, never a reason to stop.
#pragma once

#include <string>

namespace qvx {

inline constexpr const char* kLogFileName = "QVX.LOG";

// Shell.ProgramFolder + "/QVX.LOG".
std::string LogFilePath();
void AppendLogLine(const std::string& text);
// A missing log is no error.
void DeleteLogFile();

}  // namespace qvx
