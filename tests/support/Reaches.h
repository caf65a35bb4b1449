// Reaches: waits, yielding, until a condition holds, for tests that wait for
// other threads to get somewhere. It gives up after a minute, so that a
// fault that keeps the condition from ever holding fails the test instead of
// hanging it; the minute bounds a wait for a fault, not the speed of
// anything.
//
//   ASSERT_TRUE(Reaches([&] { return admission.Running() == 8; }));
#pragma once

#include <chrono>
#include <thread>

namespace Toveld::Testing {

template <typename Done>
bool Reaches(Done done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace Toveld::Testing
