/*
 * Ends the program on a termination signal after removing the registered temporary files. The
 * handler unlinks each slot in state 2, then either passes the signal number through a pipe to the
 * watcher thread, which runs the hook, or ends the program itself. The slot states, hook and
 * signal number are atomics because the handler can interrupt a thread anywhere and must not take
 * a lock.
 */
#include "platform/termination.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>

namespace qvx::platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A slot is free (0), being filled (1) or holds a path to remove (2).
struct TemporarySlot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};

struct TerminationState {
  TemporarySlot slots[32];
  std::atomic<void (*)()> hook{nullptr};
  std::atomic<int> received{0};  // the signal that is ending the program
  int hookPipe[2] = {-1, -1};
  std::once_flag installed;
  std::once_flag watcherStarted;
};
TerminationState termination;

// The default action is restored and the signal unblocked before raise; inside the handler it is
// blocked and would only stay pending. Should raise return, the exit status follows the shell's
// form: SIGTERM (15) gives 143.
[[noreturn]] void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void OnTerminationSignal(int signal) {
  int none = 0;
  // Only the first signal is recorded; a later one finds a nonzero value and leaves it.
  termination.received.compare_exchange_strong(none, signal);
  for (TemporarySlot& slot : termination.slots) {
    if (slot.state.load() == 2) unlink(slot.path);
  }
  if (termination.hook.load() != nullptr && termination.hookPipe[1] >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    // After a successful write the interrupted thread carries on while the watcher runs the hook.
    if (write(termination.hookPipe[1], &byte, 1) == 1) return;
  }
  EndBySignal(signal);
}

void WatchForSignal() {
  unsigned char signal = 0;
  while (read(termination.hookPipe[0], &signal, 1) != 1) {
  }
  if (auto hook = termination.hook.load()) hook();
  EndBySignal(signal);
}

}  // namespace

void InstallTerminationCleanup() {
  std::call_once(termination.installed, [] {
    for (int signal : kSignals) {
      struct sigaction old {};
      if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = OnTerminationSignal;
      sigemptyset(&action.sa_mask);
      for (int other : kSignals)
        sigaddset(&action.sa_mask, other);
      sigaction(signal, &action, nullptr);
    }
    struct sigaction fileSize {};
    if (sigaction(SIGXFSZ, nullptr, &fileSize) == 0 && fileSize.sa_handler == SIG_DFL) {
      fileSize.sa_handler = SIG_IGN;
      sigaction(SIGXFSZ, &fileSize, nullptr);
    }
  });
}

int RegisterTemporaryFile(const std::string& path) {
  InstallTerminationCleanup();
  if (path.size() >= PATH_MAX) return -1;
  for (int k = 0; k < static_cast<int>(std::size(termination.slots)); ++k) {
    TemporarySlot& slot = termination.slots[k];
    int expected = 0;
    // Moving from 0 to 1 claims the slot against other threads. State 2 is set only after the
    // whole path is copied, so the handler never unlinks a partial one.
    if (!slot.state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state = 2;
    return k;
  }
  return -1;
}

void ForgetTemporaryFile(int token) {
  if (token >= 0 && token < static_cast<int>(std::size(termination.slots))) {
    termination.slots[token].state = 0;
  }
}

int TerminationSignal() {
  return termination.received.load();
}

void EndByTerminationSignal() {
  EndBySignal(termination.received.load());
}

void SetTerminationHook(void (*hook)()) {
  std::call_once(termination.watcherStarted, [] {
    if (pipe(termination.hookPipe) != 0) {
      // With -1 here the handler skips the hook and ends the program directly.
      termination.hookPipe[0] = termination.hookPipe[1] = -1;
      return;
    }
    std::thread(WatchForSignal).detach();
  });
  termination.hook = hook;
  InstallTerminationCleanup();
}

}  // namespace qvx::platform
