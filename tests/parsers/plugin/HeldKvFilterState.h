// HeldKvFilterState: what the test KeyView kit counts, shared by the kit
// and the tests that read it through their own load of the kit.
#pragma once

#include <atomic>

namespace Toveld {

struct HeldKvFilterState {
  std::atomic<int> liveContexts{0};  // made and not yet released
  std::atomic<int> running{0};       // files being recognised (held or not)
  std::atomic<int> maxRunning{0};    // the most files recognised at once
  std::atomic<int> recognised{0};    // files whose recognition ended
};

extern "C" {
using HeldKvFilterStateFunction = HeldKvFilterState* (*)();
using HeldKvFilterHoldFunction = void (*)(bool hold);
}

}  // namespace Toveld
