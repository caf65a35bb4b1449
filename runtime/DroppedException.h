// DroppedException: the log line for an exception that a thread or a job
// ends with and that nobody else will see, and the text of the exception
// being handled, for a log line of one's own.
//
// Background threads and jobs catch everything their work throws so that the
// thread survives and waiters on the work still wake; the error itself is
// written to the general log rather than lost.
#pragma once

#include <string_view>

#include "runtime/Text.h"

namespace Toveld {

// Writes one general-log line naming `what` (for example "Job") and the
// exception being handled. REQUIRES: called inside a catch handler.
void LogDroppedException(std::string_view what) noexcept;

// What the exception being handled says: a ServerRuntimeError's message, a
// std::exception's what() (read as UTF-8), or "an unknown exception".
// REQUIRES: called inside a catch handler.
WString DescribeCurrentException();

}  // namespace Toveld
