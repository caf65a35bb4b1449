/*
 * Loads the filter kit, runs the worker pool over it and turns a blocking Filter call into a
 * queued job. The mutex covers only the handover of pool_ and ready_, so no thread holds it while
 * it waits for a file or for the workers to stop.
 */
#include "parsers/fennick/KeyViewLibrary.h"

#include "parsers/fennick/HostFunctions.h"

namespace Toveld {
namespace {

// No worker until the first file; at most three; two idle ones kept; trim
// every 10 s; a new worker once a file has waited 100 ms.
constexpr uint32_t kInitialWorkers = 0;
constexpr uint32_t kMinWorkers = 0;
constexpr uint32_t kMaxWorkers = 3;
constexpr uint32_t kMaxIdleWorkers = 2;
constexpr uint32_t kTrimPeriodMs = 10000;
constexpr uint32_t kGrowDelayMs = 100;

}  // namespace

void KeyViewLibrary::LoadKeyViewFilter(const std::string& pluginFolder) {
  if (ready_) return;
  folder_ = pluginFolder + "filters/";
  if (!library_.Load(folder_, u"kvfilter.dll")) {
    HostGeneralLog("Can't load kvfilter.!\n");
    return;
  }
  const auto getInterface =
      reinterpret_cast<KeyViewGetFilterInterfaceFunction>(library_.Find(kKeyViewGetFilterInterfaceExport));
  if (getInterface == nullptr) {
    HostGeneralLog("Can't get KeyView interface function!\n");
    library_.Unload();
    return;
  }
  if (getInterface(&interface_, kKeyViewInterfaceRevision) != 0) {
    HostGeneralLog("Can't get Filter interface functions!\n");
    // A failed call may have filled part of the table, so it is reset before the library goes.
    interface_ = KeyViewInterface{};
    library_.Unload();
    return;
  }
  auto pool = std::make_shared<KeyViewPool>(kInitialWorkers, kMinWorkers, kMaxWorkers, kMaxIdleWorkers,
                                            kTrimPeriodMs, kGrowDelayMs);
  // Workers read interface_ and folder_ when they start, so both are set before this point.
  pool->Start();
  std::lock_guard guard(mutex_);
  pool_ = std::move(pool);
  ready_ = true;
}

void KeyViewLibrary::UnloadKeyViewFilter() {
  std::shared_ptr<KeyViewPool> pool;
  {
    std::lock_guard guard(mutex_);
    ready_ = false;
    pool = std::move(pool_);
  }
  if (pool) {
    pool->Stop();
    // Workers release their contexts through the kit's functions, so the library must stay loaded
    // until the last has ended.
    pool->WaitStopped(kInfinite);
  }
  library_.Unload();
  interface_ = KeyViewInterface{};
}

IDocument* KeyViewLibrary::Filter(const std::string& path) {
  std::shared_ptr<KeyViewPool> pool;
  {
    std::lock_guard guard(mutex_);
    if (!ready_) return nullptr;
    // The copied pointer keeps the pool object alive for this call even if an unload takes pool_
    // meanwhile.
    pool = pool_;
  }
  Ref<KeyViewThreadInfo> job(new KeyViewThreadInfo(path));
  pool->AddJob(job);
  return job->Wait();
}

}  // namespace Toveld
