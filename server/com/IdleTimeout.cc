#include "server/com/IdleTimeout.h"

#include "platform/sync/WaitTimeout.h"

namespace Toveld {

// Stands at kInfinite until some code stores another wait.
std::atomic<uint32_t> g_idleTimeout{kInfinite};

}  // namespace Toveld
