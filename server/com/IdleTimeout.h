// IdleTimeout: how long a local server waits without clients before it ends,
// in milliseconds; kInfinite (the default) never.
//
// The service module sets it from server.xml when the server starts, and its
// idle monitor waits that long once the last client object is released
// (ServiceModule.h); CollectionManager's Shutdown sets it to 0, so that the
// server ends as soon as its last client goes.
//
// Thread-safety: atomic; any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace Toveld {

extern std::atomic<uint32_t> g_idleTimeout;

}  // namespace Toveld
