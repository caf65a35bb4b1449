#include "runtime/Thread.h"

#include <thread>

#include "runtime/DroppedException.h"

namespace Toveld {

void Thread::Start(void* argument) {
  try {
    std::thread([this, argument] {
      try {
        Run(argument);
      } catch (...) {
        LogDroppedException("Thread");
      }
    }).detach();
  } catch (...) {
    // No thread could be started (out of resources).
  }
}

}  // namespace Toveld
