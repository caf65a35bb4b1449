/*
 * Post and Get share one deque under a mutex.
 */
#include "platform/system/MessageQueue.h"

namespace Toveld {

void MessageQueue::Post(uint32_t message) {
  std::lock_guard lock(mutex_);
  messages_.push_back(message);
  posted_.notify_one();
}

bool MessageQueue::Get(uint32_t& message) {
  std::unique_lock lock(mutex_);
  // The predicate covers messages posted before the wait and spurious wakeups.
  posted_.wait(lock, [this] { return !messages_.empty(); });
  message = messages_.front();
  messages_.pop_front();
  return message != WM_QUIT;
}

}  // namespace Toveld
