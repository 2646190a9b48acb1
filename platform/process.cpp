#include "platform/process.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace qvx::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A document handed to its opener, until the opener's verdict is taken.
struct DocumentOpener {
  pid_t pid = 0;
  std::string document;
  Clock::time_point started;
  bool ended = false;
  bool failed = false;  // ended with an error within the verdict time
};

// What this module keeps for the program's life: the priority last asked for, the
// documents whose openers have not given their verdict, and the started processes that no
// thread could be made to reap (reaped at the next start or verdict instead). Never
// destroyed: a reaping thread may still report while the program exits.
struct ProcessState {
  std::mutex mutex;
  PriorityClass priority = PriorityClass::Normal;
  std::vector<DocumentOpener> openers;
  std::vector<pid_t> unwatched;
};

ProcessState& State() {
  static ProcessState* state = new ProcessState;
  return *state;
}

int NiceValue(PriorityClass priority) {
  switch (priority) {
    case PriorityClass::High:
      return -10;
    case PriorityClass::RealTime:
      return -20;
    case PriorityClass::Normal:
      break;
  }
  return 0;
}

// Notes how a started process ended (for an opener: its verdict). Called with the lock.
void Ended(ProcessState& s, pid_t pid, int status) {
  for (DocumentOpener& opener : s.openers) {
    if (opener.pid != pid) continue;
    const bool inTime = Clock::now() - opener.started < std::chrono::seconds(kOpenerVerdictSeconds);
    opener.ended = true;
    opener.failed = inTime && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

// Waits for `pid` alone, so no other child's exit status is taken.
void Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ProcessState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  Ended(s, pid, status);
}

// Reaps the started processes without a thread that have ended. Called with the lock.
void ReapUnwatched(ProcessState& s) {
  std::erase_if(s.unwatched, [&s](pid_t pid) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) Ended(s, pid, status);
    return done != 0;
  });
}

// Starts argv[0] (searched on PATH when `searchPath`) with the given arguments and has it
// reaped when it ends; `document`, when not empty, is the document it opens. 0 when it
// could not be started.
pid_t Spawn(const std::vector<std::string>& args, bool searchPath, std::string_view document) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ProcessState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  ReapUnwatched(s);
  pid_t pid = 0;
  const int rc = searchPath ? posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ)
                            : posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return 0;
  if (!document.empty()) s.openers.push_back({pid, std::string(document), Clock::now()});
  try {
    std::thread(Reap, pid).detach();
  } catch (const std::system_error&) {
    s.unwatched.push_back(pid);  // the system refuses threads: reaped later
  }
  return pid;
}

bool HasControlOrBlank(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; });
}

}  // namespace

void SetProcessPriority(PriorityClass priority) {
  State().priority = priority;
  // Lowering the nice value needs a privilege most users lack: the refusal is harmless.
  setpriority(PRIO_PROCESS, 0, NiceValue(priority));
}

PriorityClass CurrentProcessPriority() {
  return State().priority;
}

std::vector<std::string> OpenDocumentCommand(std::string_view document) {
  std::string target(document);
  if (!target.empty() && target.front() == '-') target = "./" + target;
  return {"xdg-open", target};
}

bool IsOpenableLink(std::string_view link) {
  for (std::string_view scheme : {"http://", "https://", "mailto:"}) {
    if (link.size() > scheme.size() && link.substr(0, scheme.size()) == scheme)
      return !HasControlOrBlank(link);
  }
  return false;
}

bool OpenDocument(std::string_view path) {
  if (path.empty()) return false;
  return Spawn(OpenDocumentCommand(path), true, path) != 0;
}

std::vector<std::string> TakeFailedDocuments() {
  ProcessState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  ReapUnwatched(s);
  const Clock::time_point verdictStart = Clock::now() - std::chrono::seconds(kOpenerVerdictSeconds);
  std::vector<std::string> failed;
  std::erase_if(s.openers, [&](const DocumentOpener& opener) {
    if (opener.failed) failed.push_back(opener.document);
    return opener.ended || opener.started < verdictStart;
  });
  return failed;
}

bool DocumentOpenersPending() {
  ProcessState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return !s.openers.empty();
}

bool OpenLink(std::string_view link) {
  if (!IsOpenableLink(link)) return false;
  return Spawn({"xdg-open", std::string(link)}, true, {}) != 0;
}

bool StartProgram(std::string_view path) {
  if (path.empty()) return false;
  return Spawn({std::string(path)}, false, {}) != 0;
}

}  // namespace qvx::platform
