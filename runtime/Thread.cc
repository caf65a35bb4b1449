#include "runtime/Thread.h"

#include <thread>

#include "runtime/DroppedException.h"

namespace Toveld {

bool Thread::Start(void* argument) {
  try {
    std::thread([this, argument] {
      try {
        Run(argument);
      } catch (...) {
        LogDroppedException("Thread");
      }
    }).detach();
    return true;
  } catch (...) {
    // No thread could be started (out of resources).
    return false;
  }
}

}  // namespace Toveld
