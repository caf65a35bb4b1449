// CrashClock: the moment of a simulated crash, counted in syncs (file and
// folder syncs alike) of the directories that share it, as the folders of
// one process share its end.
//
//   auto clock = std::make_shared<CrashClock>();
//   clock->CrashBeforeSync(3);   // the 3rd sync from now never happens
//
// Every sync before the crash point happens; from it on none does: the
// process may go on in memory, but nothing more reaches the disk. With
// threads the syncs are counted in the order they reach the clock, so the
// point is still one moment. Thread-safe.
#pragma once

#include <mutex>

namespace Toveld::Testing {

class CrashClock {
 public:
  // Counts a sync about to be made; true when it happens (the crash point
  // is not reached).
  bool Tick();
  // The `nth` sync from now (1: the next one) and every later one never
  // happen.
  void CrashBeforeSync(int nth);
  // No sync happens from now on.
  void CrashNow();
  // True once the crash point has been reached.
  bool Crashed() const;
  // Syncs counted (made or not) since the clock was made or restarted.
  int Syncs() const;
  // Back to no crash point and a count of 0.
  void Restart();

 private:
  mutable std::mutex mutex_;
  int syncs_ = 0;
  int remaining_ = 0;  // syncs still to happen; 0: no crash point
  bool crashed_ = false;
};

}  // namespace Toveld::Testing
