#include "platform/process.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>

extern char** environ;

namespace qvx::platform {
namespace {

// What this module keeps for the program's life: the priority last asked for and the
// started processes not yet reaped.
struct ProcessState {
  PriorityClass priority = PriorityClass::Normal;
  std::vector<pid_t> children;
};
ProcessState process_state;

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

void ReapFinishedChildren() {
  std::vector<pid_t>& children = process_state.children;
  children.erase(std::remove_if(children.begin(), children.end(),
                                [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                 children.end());
}

// Starts argv[0] (searched on PATH when `searchPath`) with the given arguments.
bool Spawn(const std::vector<std::string>& args, bool searchPath) {
  ReapFinishedChildren();
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = searchPath ? posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ)
                      : posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return false;
  process_state.children.push_back(pid);
  return true;
}

bool HasControlOrBlank(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; });
}

}  // namespace

void SetProcessPriority(PriorityClass priority) {
  process_state.priority = priority;
  // Lowering the nice value needs a privilege most users lack: the refusal is harmless.
  setpriority(PRIO_PROCESS, 0, NiceValue(priority));
}

PriorityClass CurrentProcessPriority() {
  return process_state.priority;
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
  return Spawn(OpenDocumentCommand(path), true);
}

bool OpenLink(std::string_view link) {
  if (!IsOpenableLink(link)) return false;
  return Spawn({"xdg-open", std::string(link)}, true);
}

bool StartProgram(std::string_view path) {
  if (path.empty()) return false;
  return Spawn({std::string(path)}, false);
}

}  // namespace qvx::platform
