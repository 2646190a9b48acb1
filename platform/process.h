// Process priority, documents and links, and starting programs.
#pragma once

namespace qvx::platform {

// The priority classes the program asks for. On Linux they map to nice values; a raise
// that the process is not allowed to make is ignored, so the work simply runs at the
// priority it has.
enum class PriorityClass { Normal, High, RealTime };

void SetProcessPriority(PriorityClass priority);
PriorityClass CurrentProcessPriority();

}  // namespace qvx::platform
