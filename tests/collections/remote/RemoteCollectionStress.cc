// Several threads use one remote collection at once: each exchange takes a
// connection of its own, and the crawler proxies' cache stays whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "collections/CollectionManagerImpl.h"
#include "collections/remote/RemoteCollectionImpl.h"
#include "runtime/SocketPool.h"
#include "tests/support/ManagerTree.h"
#include "tests/support/RemoteRequestListener.h"

namespace Toveld::Testing {
namespace {

using namespace std::chrono_literals;

// Four threads make 20 rounds each through one remote collection that talks to a listener serving
// a local manager in the same process. Each round reads a setting and fetches crawler proxies, and
// one thread also writes the log level. Mismatches are counted atomically and judged after the
// join.
TEST(RemoteCollectionStress, ThreadsShareOneRemoteCollection) {
  ManagerTree tree;
  std::optional<CollectionManagerImpl> manager(std::in_place);
  Ref<Collection> news = manager->CreateCollection(u"News", u"");
  news->SetMaxSearchThreads(3);
  std::optional<RemoteRequestListener> listener(std::in_place, *manager);
  SocketPool pool(SocketWaits{5s, 5s, 1});
  {
    const Ref<RemoteCollectionImpl> remote = MakeRef<RemoteCollectionImpl>(
        u"127.0.0.1", listener->port(), u"News", static_cast<uint32_t>(news->GetId()), pool);
    constexpr int kThreads = 4;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 20; ++i) {
          if (remote->GetMaxSearchThreads() != 3) ++wrong;
          const WString name = i % 2 ? u"a" : u"b";
          if (!remote->GetCrawler(name) || remote->GetCrawler(name)->GetName() != name) ++wrong;
          // A single writer makes the final level predictable: the last round has i = 19, and 19 %
          // 3 = 1.
          if (t == 0) remote->SetLogLevel(i % 3);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(pool.Size(), static_cast<size_t>(kThreads));
    EXPECT_EQ(news->GetLogLevel(), 19 % 3);
  }
  // The listener was built on the manager, so it goes first, then the collection handle, then the
  // manager.
  listener.reset();
  news = nullptr;
  manager.reset();
}

}  // namespace
}  // namespace Toveld::Testing
