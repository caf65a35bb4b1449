/*
 * Decides under one mutex whether each sync still happens, counting down to a crash point that
 * then holds until the clock is armed anew or restarted.
 */
#include "tests/support/CrashClock.h"

namespace Toveld::Testing {

bool CrashClock::Tick() {
  std::lock_guard lock(mutex_);
  ++syncs_;
  // After CrashBeforeSync(3) two ticks return true; the third takes remaining_ from 1 to 0 and
  // returns false.
  if (remaining_ > 0 && --remaining_ == 0) crashed_ = true;
  return !crashed_;
}

void CrashClock::CrashBeforeSync(int nth) {
  std::lock_guard lock(mutex_);
  remaining_ = nth;
  crashed_ = nth <= 0;
}

void CrashClock::CrashNow() {
  std::lock_guard lock(mutex_);
  crashed_ = true;
}

bool CrashClock::Crashed() const {
  std::lock_guard lock(mutex_);
  return crashed_;
}

int CrashClock::Syncs() const {
  std::lock_guard lock(mutex_);
  return syncs_;
}

void CrashClock::Restart() {
  std::lock_guard lock(mutex_);
  syncs_ = 0;
  remaining_ = 0;
  crashed_ = false;
}

}  // namespace Toveld::Testing
