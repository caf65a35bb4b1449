// DroppedException: the log line for an exception that a thread or a job
// ends with and that nobody else will see.
//
// Background threads and jobs catch everything their work throws so that the
// thread survives and waiters on the work still wake; the error itself is
// written to the general log rather than lost.
#pragma once

#include <string_view>

namespace Toveld {

// Writes one general-log line naming `what` (for example "Job") and the
// exception being handled. REQUIRES: called inside a catch handler.
void LogDroppedException(std::string_view what) noexcept;

}  // namespace Toveld
