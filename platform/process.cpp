#include "platform/process.h"

#include <sys/resource.h>

namespace qvx::platform {
namespace {

PriorityClass current_priority = PriorityClass::Normal;

int NiceValue(PriorityClass priority) {
  switch (priority) {
    case PriorityClass::High: return -10;
    case PriorityClass::RealTime: return -20;
    case PriorityClass::Normal: break;
  }
  return 0;
}

}  // namespace

void SetProcessPriority(PriorityClass priority) {
  current_priority = priority;
  // Lowering the nice value needs a privilege most users lack: the refusal is harmless.
  setpriority(PRIO_PROCESS, 0, NiceValue(priority));
}

PriorityClass CurrentProcessPriority() { return current_priority; }

}  // namespace qvx::platform
