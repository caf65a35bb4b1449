#include "server/com/IdleTimeout.h"

#include "platform/WaitTimeout.h"

namespace Toveld {

std::atomic<uint32_t> g_idleTimeout{kInfinite};

}  // namespace Toveld
