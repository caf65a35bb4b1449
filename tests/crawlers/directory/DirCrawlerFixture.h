// DirCrawlerFixture: directory crawlers over a real local collection, with
// the Fennick text and HTML parsers for ".txt" and ".html" files and a tree
// of files in a temporary folder.
//
// Crawlers reach the collection through ObservedCollection, which passes
// every call on and records the crawl's log lines, the documents added
// (their "__url") and the removals, and counts optimizations, flushes and
// the ranges of indexed values asked for.
//
//   Ref<DirCrawlerImpl> crawler = MakeCrawler(u"docs");
//   WriteTreeFile("a/b.txt", "some text");
//   Crawl(*crawler, true);   // Start, then wait for the crawl thread's end
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "collections/interfaces/CrawlerCollectionInterface.h"
#include "crawlers/directory/DirCrawlerImpl.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/TempFolder.h"

namespace Toveld::Testing {

class ObservedCollection final : public CrawlerCollectionInterface {
 public:
  explicit ObservedCollection(CrawlerCollectionInterface& collection) : collection_(collection) {}

  void RemoveDocumentsByAttribute(const WString& name, const WString& value) override;
  void RemoveDocument(const WString& url) override { collection_.RemoveDocument(url); }
  void SetUrlMapping(const WString& prefix, const WString& replacement) override;
  void Optimize(bool inBackground) override;
  void Flush(bool inBackground) override;
  int32_t AddDocument(IDocumentBase* document) override;
  Ref<Directory> GetDirectory() override { return collection_.GetDirectory(); }
  void Acquire() override { collection_.Acquire(); }
  void Release() override;
  StringArrayRange GetDocumentsWithAttribute(const WString& name, const WString& start) override {
    ++valueRanges;
    return collection_.GetDocumentsWithAttribute(name, start);
  }
  LogSink* GetLogSink() override { return &log; }
  AttributeAndFieldManager* GetAttributeAndFieldManager() override {
    return collection_.GetAttributeAndFieldManager();
  }
  WString GetName() override { return collection_.GetName(); }
  void AddCrawler(Ref<ICrawler> crawler) override { collection_.AddCrawler(std::move(crawler)); }

  // Forgets what was recorded.
  void Clear();
  // Blocks until the crawl thread gave its use of the collection back.
  void WaitForRelease();

  CapturingLogSink log;
  // Guarded by mutex; "__url" of each document added, each value removed,
  // and both in the order of the calls ("add URL RESULT" for every
  // document handed over, "remove VALUE").
  std::vector<std::string> added;
  std::vector<std::string> removed;
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, std::string>> mappings;
  std::atomic<int> optimizes{0};
  std::atomic<int> flushes{0};
  // Ranges of indexed values asked for.
  std::atomic<int> valueRanges{0};
  // Called after each document the collection took.
  std::function<void()> afterAdd;
  // While set, Optimize and Flush raise as on a full disk.
  std::atomic<bool> indexWritesFail{false};
  std::mutex mutex;

 private:
  CrawlerCollectionInterface& collection_;
  std::condition_variable released_;
  int releases_ = 0;
};

class DirCrawlerFixture : public CollectionFixture {
 protected:
  DirCrawlerFixture();
  ~DirCrawlerFixture() override;

  // A new crawler `name` over the tree, its collection calls observed by
  // `observed`.
  Ref<DirCrawlerImpl> MakeCrawler(const WString& name, ObservedCollection& observed);
  // Runs a crawl to its end.
  static void Crawl(DirCrawlerImpl& crawler, ObservedCollection& observed, bool smartRecrawl);
  // Runs a crawl to its end on a thread that meets file permissions as
  // their owner does, even when the tests run as root (the thread that
  // starts it leaves the capabilities that override them out while it
  // starts the crawl thread): a folder of mode 0 cannot be listed.
  static void CrawlAsAUser(DirCrawlerImpl& crawler, ObservedCollection& observed, bool smartRecrawl);
  static std::vector<int32_t> Statistics(DirCrawlerImpl& crawler);
  // Writes the file under the tree (folders made); its path.
  std::string WriteTreeFile(const std::string& name, const std::string& text) const;
  // Moves the file's modification time by `seconds`.
  void Touch(const std::string& name, int seconds) const;
  // The tree's path with a trailing '/'.
  WString Root() const { return tree.WidePath() + u"/"; }
  // The collection's "__uri" values.
  std::vector<WString> Keys() { return KeysOf(*collection); }
  static std::vector<WString> KeysOf(CollectionImpl& of);

  Ref<CollectionImpl> collection;
  TempFolder tree;
};

// The lines of `log` at level 2 that begin with `prefix`, in order.
std::vector<std::string> LinesStarting(CapturingLogSink& log, const std::string& prefix);

}  // namespace Toveld::Testing
