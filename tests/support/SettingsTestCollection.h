// SettingsTestCollection: the parts of a collection that its settings file
// and attribute registry work on, over one folder, with a host that records
// what they ask of the collection: the crawler table (names; a name in
// `unloadable` fails to load), the tag pairs, the crawlers of the first
// release, the save requests (each one saves; values-only ones counted
// apart) and the index reader drops.
// With `saveWhenCrawlerLoads`, loading a crawler asks for a save, as a
// crawler that declares its attributes does.
//
// Open a second one over the same folder to see what a restart reads. The
// index manager opens its partitions with the file system and runs its jobs
// on one started pool that every such collection of the process shares and
// that is never stopped (a pool stopped right after it started can lose
// track of a worker that is still starting).
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "collections/settings/AttributeRegistry.h"
#include "collections/settings/CollectionSettings.h"
#include "collections/settings/CollectionSettingsFile.h"
#include "collections/settings/CollectionSettingsHost.h"
#include "index/partition/IndexManager.h"
#include "runtime/Directory.h"
#include "runtime/Mutex.h"
#include "runtime/ThreadPoolThread.h"
#include "tests/support/CapturingLogSink.h"

namespace Toveld::Testing {

class SettingsTestCollection : public AttributeRegistryHost, public CollectionSettingsHost {
 public:
  // Over the folder `path`, its files reached through `folder` (an
  // FSDirectory over `path` when null). Reads nothing yet.
  explicit SettingsTestCollection(const WString& path, Ref<Directory> folder = nullptr);
  ~SettingsTestCollection() override;

  bool Load() { return file.Load(); }
  // The folders of the index manager's partitions, in order.
  std::vector<WString> PartitionPaths();

  void SaveSettings() override;
  void SaveInternedValues() override;
  void ReleaseIndexReaders() override { ++readerDrops; }
  LogSink* GetLogSink() override { return &log; }
  std::vector<WString> GetCrawlerNames() override;
  void LoadCrawler(const WString& name) override;
  void AddUnloadedCrawler(const WString& name) override;
  void CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler) override;
  std::vector<TagPair> GetTagPairs() override { return tags; }
  void AddTagPair(const WString& start, const WString& end) override { tags.emplace_back(start, end); }

  Ref<Directory> folder;
  WString path;
  Mutex settingsLock;
  CollectionSettings settings;
  AttributeRegistry registry{*this};
  std::unique_ptr<IndexManager> index;
  CollectionSettingsFile file;
  CapturingLogSink log;

  // The crawler table: each name, and whether it was loaded.
  struct Crawler {
    WString name;
    bool loaded = false;
  };
  std::vector<Crawler> crawlers;
  std::set<WString> unloadable;
  std::vector<FirstReleaseCrawler> created;
  std::vector<TagPair> tags;
  bool saveWhenCrawlerLoads = false;
  std::atomic<int> saveRequests{0};
  std::atomic<int> valueSaveRequests{0};
  std::atomic<int> readerDrops{0};
};

}  // namespace Toveld::Testing
