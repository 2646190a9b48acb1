#include "engine/host.h"

namespace qvx {
namespace {

Host silent_host;
Host* installed_host = &silent_host;

}  // namespace

Host& TheHost() { return *installed_host; }

void SetHost(Host* host) { installed_host = host != nullptr ? host : &silent_host; }

}  // namespace qvx
