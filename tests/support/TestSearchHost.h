// TestSearchHost: a collection as the search side sees it, for search
// tests: a temporary folder with one partition folder per partition, an
// index manager over them, an in-memory attribute manager with the
// reserved attributes, the language processors, a started thread pool and
// a capturing log.
//
//   TestSearchHost host(3);                        // three partitions
//   host.AddDocument(u"Some text.", u"http://a/");
//   host.Flush();                                  // now searchable
//   CollectionSearch search(host);
//   Ref<IIndex> index = host.Index();
//
// Settings: the index settings (`settings`: related-words data, sentences,
// stop words, extra data) are those the index is written with, and the
// host's getters read them; the search-only settings are `options`. Set
// both before adding or searching, on the test's thread. The index takes
// documents of equal content (AllowDuplicateDocuments): search tests build
// alike documents on purpose. URL mappings and
// the disabled state may be changed at any time.
//
// Member order is destruction order reversed: the index manager goes first
// (it flushes and waits for its jobs), the clock and the processors last.
// Thread-safety: the SearchHost operations may be called from any thread;
// the rest from the test's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "index/IIndex.h"
#include "index/IndexSettings.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "index/partition/IndexManager.h"
#include "runtime/Directory.h"
#include "search/records/SearchHost.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TestSystem.h"

namespace Toveld::Testing {

class TestSearchHost final : public SearchHost {
 public:
  // The collection settings the index does not read, with a new
  // collection's values except where noted.
  struct Options {
    // A new collection admits 1; tests run searches side by side.
    int32_t maxSearchThreads = 4;
    bool autoRelatedFeedback = true;
    bool allowEstimatedResultCount = true;
    int32_t minPassageLength = 50;
    int32_t maxPassageLength = 300;
  };

  // A collection named `name` whose index has `partitions` partitions
  // (1 to IndexManager::kMaxPartitions).
  explicit TestSearchHost(int32_t partitions = 1, WString name = u"test");
  ~TestSearchHost() override;
  TestSearchHost(const TestSearchHost&) = delete;
  TestSearchHost& operator=(const TestSearchHost&) = delete;

  // Adds a text document in `language` with the attribute "__url" = `url`
  // and then `attributes` (name, value) in order; IndexManager::AddDocument's
  // answer. The document is searchable after the next Flush. Raises what
  // the index manager raises.
  int32_t AddDocument(const WString& text, const WString& url,
                      const std::vector<std::pair<WString, WString>>& attributes = {}, int32_t language = 0);
  // Waits until every added document is written and searchable.
  void Flush();
  // The combined index over every partition; empty before the first flush.
  Ref<IIndex> Index() { return manager_->GetIndexReader(); }

  // Acquire raises 2 while the collection is disabled.
  void SetDisabled(bool disabled) { disabled_ = disabled; }
  // Uses taken and not given back.
  int32_t Uses() const { return uses_; }
  void SetUrlMappings(std::vector<UrlMapping> mappings);

  WString GetName() override { return name_; }
  LogSink& GetLogSink() override { return log; }
  void Acquire() override;
  void Release() override { --uses_; }
  int32_t GetMaxSearchThreads() override { return options.maxSearchThreads; }
  bool GetWantRelatedWords() override { return settings.WantRelatedWords; }
  bool GetAutoRelatedFeedback() override { return options.autoRelatedFeedback; }
  bool GetAllowEstimatedResultCount() override { return options.allowEstimatedResultCount; }
  bool GetUsesSentences() override { return settings.UsesSentences; }
  bool GetIndexNoiseWords() override { return settings.IndexNoiseWords; }
  int32_t GetMinPassageLength() override { return options.minPassageLength; }
  int32_t GetMaxPassageLength() override { return options.maxPassageLength; }
  int32_t GetExtraDataSize() override { return settings.ExtraDataSize; }
  IndexManager& GetIndexManager() override { return *manager_; }
  AttributeAndFieldManager& GetAttributeManager() override { return attributes; }
  Ref<AttributeDefinition> GetAttribute(WStringView name) override;
  void CopyUrlMappings(std::vector<UrlMapping>& mappings) override;
  Ref<Directory> GetDirectory() override { return directory_; }
  SharedThreadPool& GetThreadPool() override { return pool; }

  // First, so that they outlive the index.
  TestSystem system;
  LanguageProcessorTable languages;
  TestAttributeManager attributes;
  IndexSettings settings;
  Options options;
  TempFolder folder;
  CapturingLogSink log;
  SharedThreadPool pool{4, 1, 16, 4, 1000, 5};

 private:
  WString name_;
  Ref<Directory> directory_;
  std::atomic<bool> disabled_{false};
  std::atomic<int32_t> uses_{0};
  std::mutex mappingLock_;
  std::vector<UrlMapping> mappings_;
  std::unique_ptr<IndexManager> manager_;
};

}  // namespace Toveld::Testing
