// SpinPause: one round of a spin-wait loop. Tells the processor the thread
// is spinning (the x86 "pause" hint: it yields the core to a sibling
// hyper-thread and saves the pipeline flush on leaving the loop); elsewhere
// it does nothing.
#pragma once

namespace Toveld {

inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace Toveld
