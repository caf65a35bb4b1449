// A KeyView kit for the KeyView pool's tests. It counts its contexts and
// the files in recognition, and recognises no file (every parse gives no
// document); a file whose name ends with ".throw" makes recognition throw.
// While files are held (HeldKvFilterHold) every recognition waits until
// they are let go. The tests read the counts through their own load of
// this file.
//
// Built to refuse every table revision when TEST_KVFILTER_NO_REVISION is
// defined.

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "platform/filtering/KeyViewInterface.h"
#include "tests/parsers/plugin/HeldKvFilterState.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace Toveld {
namespace {

#ifdef TEST_KVFILTER_NO_REVISION
constexpr int32_t kOfferedRevision = -1;
#else
constexpr int32_t kOfferedRevision = kKeyViewInterfaceRevision;
#endif

HeldKvFilterState state;
std::mutex holdMutex;
std::condition_variable holdChanged;
bool holding = false;

void* CreateContext(void*, void*, const char*, int32_t, uint32_t) {
  ++state.liveContexts;
  return new int(0);
}

void ReleaseContext(void* context) {
  delete static_cast<int*>(context);
  --state.liveContexts;
}

int32_t AutoRecFile(void*, const char* path, KeyViewFormatInfo*) {
  const int running = ++state.running;
  int seen = state.maxRunning.load();
  while (running > seen && !state.maxRunning.compare_exchange_weak(seen, running)) {
  }
  {
    std::unique_lock lock(holdMutex);
    holdChanged.wait(lock, [] { return !holding; });
  }
  --state.running;
  ++state.recognised;
  const size_t length = std::strlen(path);
  if (length >= 6 && std::strcmp(path + length - 6, ".throw") == 0) throw std::runtime_error("kit failure");
  return 0;
}

int32_t Refuse(void*) { return KVERR_General; }

}  // namespace
}  // namespace Toveld

using namespace Toveld;

PLUGIN_EXPORT int32_t KV_GetFilterInterfaceEx(KeyViewInterface* table, int32_t revision) {
  if (revision != kOfferedRevision) return 1;
  KeyViewInterface filled{};
  std::fill(std::begin(filled.kitEntries2To5), std::end(filled.kitEntries2To5), Refuse);
  std::fill(std::begin(filled.kitEntries7To8), std::end(filled.kitEntries7To8), Refuse);
  std::fill(std::begin(filled.kitEntries11To12), std::end(filled.kitEntries11To12), Refuse);
  std::fill(std::begin(filled.kitEntries15To42), std::end(filled.kitEntries15To42), Refuse);
  filled.fpCreateContext = CreateContext;
  filled.fpReleaseContext = ReleaseContext;
  filled.fpAutoRecFile = AutoRecFile;
  filled.fpCanFilterFile = [](void*, const char*) -> int32_t { return KVERR_FormatNotSupported; };
  filled.fpFilterFile = [](void*, const char*, const char*, uint32_t) -> int32_t { return KVERR_General; };
  filled.fpGetSummaryInfo = [](void*, const char*, KeyViewSummary*) -> int32_t { return KVERR_General; };
  filled.fpFreeSummaryInfo = [](void*, KeyViewSummary*) {};
  *table = filled;
  return 0;
}

PLUGIN_EXPORT HeldKvFilterState* HeldKvFilterStateOf() { return &state; }

PLUGIN_EXPORT void HeldKvFilterHold(bool hold) {
  {
    std::lock_guard lock(holdMutex);
    holding = hold;
  }
  holdChanged.notify_all();
}
