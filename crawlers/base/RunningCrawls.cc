#include "crawlers/base/RunningCrawls.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace Toveld {
namespace {

struct Registry {
  std::mutex mutex;
  std::condition_variable left;
  bool closed = false;
  // One entry per running crawl thread.
  std::vector<Ref<ICrawler>> crawlers;
};

// Never destroyed: crawl threads may end while the process exits.
Registry& TheRegistry() {
  static Registry* const registry = new Registry;
  return *registry;
}

}  // namespace

bool EnterRunningCrawls(const Ref<ICrawler>& crawler) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.mutex);
  if (registry.closed) return false;
  registry.crawlers.push_back(crawler);
  return true;
}

void LeaveRunningCrawls(ICrawler* crawler) {
  Ref<ICrawler> leaving;  // dropped outside the lock
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.mutex);
  const auto found = std::find_if(registry.crawlers.begin(), registry.crawlers.end(),
                                  [&](const Ref<ICrawler>& entry) { return entry.get() == crawler; });
  if (found == registry.crawlers.end()) return;
  leaving = std::move(*found);
  registry.crawlers.erase(found);
  if (registry.crawlers.empty()) registry.left.notify_all();
}

bool EndRunningCrawls(std::chrono::milliseconds limit) {
  Registry& registry = TheRegistry();
  std::vector<Ref<ICrawler>> running;
  {
    std::lock_guard guard(registry.mutex);
    registry.closed = true;
    running = registry.crawlers;
  }
  for (const Ref<ICrawler>& crawler : running) crawler->EndCrawl();
  running.clear();
  {
    std::unique_lock guard(registry.mutex);
    if (registry.left.wait_for(guard, limit, [&] { return registry.crawlers.empty(); })) return true;
    running = registry.crawlers;
  }
  // The stop goes on without them and keeps what they added; their
  // statistics are kept too, so that a restart reports the same.
  for (const Ref<ICrawler>& crawler : running) crawler->SaveCrawlStatistics();
  return false;
}

void ReopenCrawlsForTesting() {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.mutex);
  registry.closed = false;
}

}  // namespace Toveld
