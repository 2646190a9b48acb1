// What the program undoes when SIGINT, SIGTERM or SIGHUP ends it.
//
// One handler serves everyone: it removes the files registered as in progress (a save's
// temporary file; unlink is safe in a signal handler), then either ends the program by
// the same signal at once or, when a hook is set (the display mode's restore, which is
// not safe in a handler), wakes a thread of its own that runs the hook and then ends the
// program by that signal. A signal that was ignored when the handler was installed
// (a program started under nohup) stays ignored.
//
// SIGXFSZ is ignored as well, so that writing past the file-size limit fails as a write
// error that the save reports, instead of killing the program halfway through a file.
#pragma once

#include <string>

namespace qvx::platform {

// Installs the handler; later calls do nothing. Registering a file or a hook installs it.
void InstallTerminationCleanup();

// Registers `path` for removal should the program be ended; returns a token for
// ForgetTemporaryFile, or -1 when the table is full or the path too long (the file is
// then only cleared by a later save).
int RegisterTemporaryFile(const std::string& path);
void ForgetTemporaryFile(int token);

// Sets the hook run on the watcher thread before the program ends by the signal.
void SetTerminationHook(void (*hook)());

// The signal that is ending the program (once the handler has seen one), else 0.
int TerminationSignal();
// Ends the program by that signal at once, without waiting for the hook (for code that
// finds it cannot go on meanwhile, such as a display connection the signal took away).
// Only when TerminationSignal() is not 0.
[[noreturn]] void EndByTerminationSignal();

}  // namespace qvx::platform
