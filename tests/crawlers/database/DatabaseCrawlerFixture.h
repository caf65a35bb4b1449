// DatabaseCrawlerFixture: database crawlers over a real local collection
// and a SQLite file reached through the SQLite ODBC driver, with the
// Fennick parsers for ".txt" files and HTML.
//
// Crawlers reach the collection through RecordingCollection, which passes
// every call on and records each document offered (its text, the answer
// and the attributes named in `recorded`) and the crawl's log lines.
//
//   Sql({u"create table t(__url varchar(50), __body varchar(50))"});
//   Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select * from t", recording);
//   Crawl(*crawler, recording);   // Start, then wait for the crawl's end
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "collections/interfaces/CrawlerCollectionInterface.h"
#include "crawlers/database/DatabaseCrawlerImpl.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/LastCrawlTimeRule.h"
#include "tests/support/TempFolder.h"

namespace Toveld::Testing {

struct OfferedDocument {
  std::string text;
  // The recorded attributes the document has (first values).
  std::map<std::string, std::string> attributes;
  int32_t result = 0;
};

class RecordingCollection final : public CrawlerCollectionInterface {
 public:
  explicit RecordingCollection(CrawlerCollectionInterface& collection) : collection_(collection) {}

  void RemoveDocumentsByAttribute(const WString& name, const WString& value) override;
  void RemoveDocument(const WString& url) override { collection_.RemoveDocument(url); }
  void SetUrlMapping(const WString& prefix, const WString& replacement) override {
    collection_.SetUrlMapping(prefix, replacement);
  }
  void Optimize(bool inBackground) override {
    if (indexWritesFail) throw IndexWriteFailure();
    collection_.Optimize(inBackground);
  }
  void Flush(bool inBackground) override {
    if (indexWritesFail) throw IndexWriteFailure();
    collection_.Flush(inBackground);
  }
  int32_t AddDocument(IDocumentBase* document) override;
  Ref<Directory> GetDirectory() override { return collection_.GetDirectory(); }
  void Acquire() override { collection_.Acquire(); }
  void Release() override;
  StringArrayRange GetDocumentsWithAttribute(const WString& name, const WString& start) override {
    return collection_.GetDocumentsWithAttribute(name, start);
  }
  LogSink* GetLogSink() override { return &log; }
  AttributeAndFieldManager* GetAttributeAndFieldManager() override {
    return collection_.GetAttributeAndFieldManager();
  }
  WString GetName() override { return collection_.GetName(); }
  void AddCrawler(Ref<ICrawler> crawler) override { collection_.AddCrawler(std::move(crawler)); }

  // Blocks until the crawl thread gave its use of the collection back.
  void WaitForRelease();
  // The texts of the log lines of `level`.
  std::vector<std::string> LinesOf(int level);
  // The whole log, one line per entry.
  std::string AllLines();

  CapturingLogSink log;
  // While set, Optimize and Flush raise as on a full disk.
  std::atomic<bool> indexWritesFail{false};
  std::vector<std::u16string> recorded = {u"__url", u"__crawler", u"num", u"stamp", u"price", u"ratio",
                                          u"name", u"big", u"lct", u"second"};
  // Guarded by mutex.
  std::vector<OfferedDocument> offered;
  std::vector<std::string> removed;
  // Called on the crawl thread after each document offered.
  std::function<void()> afterAdd;
  std::mutex mutex;

 private:
  CrawlerCollectionInterface& collection_;
  std::condition_variable released_;
  int releases_ = 0;
};

class DatabaseCrawlerFixture : public CollectionFixture {
 protected:
  DatabaseCrawlerFixture();
  ~DatabaseCrawlerFixture() override;

  // Runs each statement on the test database; each must succeed.
  void Sql(std::initializer_list<WString> statements);
  // "Driver=<the SQLite driver>;Database=<path>" (the test database by
  // default), without a final ';'.
  WString ConnectionString(const std::string& path = std::string()) const;
  // A new crawler "rows" on `on` running `sql` on the test database.
  Ref<DatabaseCrawlerImpl> MakeCrawler(const WString& sql, RecordingCollection& on);
  // Runs a crawl to its end.
  static void Crawl(DatabaseCrawlerImpl& crawler, RecordingCollection& on);
  static std::vector<int32_t> Statistics(DatabaseCrawlerImpl& crawler);

  Ref<CollectionImpl> collection;
  TempFolder data;
  std::string database;
};

}  // namespace Toveld::Testing
