// CountingParserCounts: what the test plug-in counts, shared by the plug-in
// and the tests that read it through their own load of the plug-in.
#pragma once

#include <atomic>
#include <string>

namespace Toveld {

struct CountingParserCounts {
  std::atomic<int> toveldInitialize{0};
  std::atomic<int> initialize{0};
  std::atomic<int> unload{0};
  std::atomic<int> factory{0};
  std::atomic<int> liveParsers{0};  // parser objects not yet released
  std::atomic<int> running{0};      // parses waiting at the hold
  std::atomic<bool> sawControl{false};
  // The file of the latest file parse; guarded by the plug-in's hold lock
  // (read it only while no parse runs).
  std::string lastFile;
};

extern "C" {
using CountingParserCountsFunction = CountingParserCounts* (*)();
using CountingParserHoldFunction = void (*)(bool hold);
}

}  // namespace Toveld
