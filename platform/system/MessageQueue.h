// MessageQueue: the message queue of a thread that runs a Win32-style
// message loop (PostThreadMessage, GetMessage).
//
// Messages are kept in the order they were posted and taken by the one
// thread that owns the queue; posting never blocks and works before the
// owner starts taking, so a message posted early waits for the loop.
//
// Thread-safety: Post from any thread; Get from the owning thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace Toveld {

inline constexpr uint32_t WM_QUIT = 0x12;

class MessageQueue {
 public:
  void Post(uint32_t message);
  // Waits for the next message and takes it; false when it is WM_QUIT (the
  // loop ends), true for any other message.
  bool Get(uint32_t& message);

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<uint32_t> messages_;
};

}  // namespace Toveld
