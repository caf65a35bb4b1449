/*
 * Puts a recorder between a crawler and a real collection and sets up the parsers and files a
 * crawl needs. Calls arrive on the crawl thread, so the lists they fill are guarded by a mutex,
 * while plain counters are atomic. The crawl's release of the collection is the signal that it has
 * ended: Release counts it and WaitForRelease uses it up. A test therefore starts a crawl, waits
 * on the same observer, and then reads the records.
 */
#include "tests/crawlers/directory/DirCrawlerFixture.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <thread>

#include "parsers/DocParser.h"
#include "runtime/Utf8.h"
#include "tests/support/LastCrawlTimeRule.h"
#include "tests/support/PermissionsAsOwner.h"

namespace Toveld::Testing {

void ObservedCollection::RemoveDocumentsByAttribute(const WString& name, const WString& value) {
  {
    // The lock covers the records alone and is dropped before the real collection is called, so
    // its work never runs under this mutex.
    std::lock_guard guard(mutex);
    removed.push_back(ToUtf8String(value));
    calls.push_back("remove " + removed.back());
  }
  collection_.RemoveDocumentsByAttribute(name, value);
}

void ObservedCollection::SetUrlMapping(const WString& prefix, const WString& replacement) {
  {
    std::lock_guard guard(mutex);
    mappings.emplace_back(ToUtf8String(prefix), ToUtf8String(replacement));
  }
  collection_.SetUrlMapping(prefix, replacement);
}

void ObservedCollection::Optimize(bool inBackground) {
  // Counted before the throw, so a failed attempt shows in the counter although the collection is
  // not reached.
  ++optimizes;
  if (indexWritesFail) throw IndexWriteFailure();
  collection_.Optimize(inBackground);
}

void ObservedCollection::Flush(bool inBackground) {
  ++flushes;
  if (indexWritesFail) throw IndexWriteFailure();
  collection_.Flush(inBackground);
}

int32_t ObservedCollection::AddDocument(IDocumentBase* document) {
  const WChar* url = nullptr;
  document->GetAttribute(u"__url", &url);
  // Copied before the document is handed over, so the record made afterwards does not depend on
  // the document.
  const std::string path = ToUtf8String(url);
  const int32_t result = collection_.AddDocument(document);
  {
    std::lock_guard guard(mutex);
    calls.push_back("add " + path + " " + std::to_string(result));
    // Zero means the collection took the document. Another result, such as 1 for a duplicate,
    // shows in calls but not in added.
    if (result == 0) added.push_back(path);
  }
  // Runs without the lock, because the callback may stop the crawler or wait for a long time.
  if (result == 0 && afterAdd) afterAdd();
  return result;
}

void ObservedCollection::Release() {
  // The real collection is released first, so a woken waiter finds that already done.
  collection_.Release();
  std::lock_guard guard(mutex);
  ++releases_;
  released_.notify_all();
}

// The release count, afterAdd and indexWritesFail are left as they are.
void ObservedCollection::Clear() {
  std::lock_guard guard(mutex);
  added.clear();
  removed.clear();
  calls.clear();
  mappings.clear();
  optimizes = 0;
  flushes = 0;
  valueRanges = 0;
  log.Clear();
}

void ObservedCollection::WaitForRelease() {
  std::unique_lock guard(mutex);
  // The predicate also covers a release that came before the wait began. Resetting the count then
  // makes the next wait need a new release; two releases already counted end one wait, not two.
  released_.wait(guard, [this] { return releases_ > 0; });
  releases_ = 0;
}

DirCrawlerFixture::DirCrawlerFixture() {
  const std::string parsers = server.BinDir() + "parsers/";
  std::filesystem::create_directories(parsers);
  std::filesystem::create_symlink(FENNICK_PATH, parsers + "libFennick.so");
  WriteWholeFile(server.BinDir() + "parsers.xml",
                 "<?xml version=\"1.0\"?>\n<Parsers>\n"
                 "<MimeMap MimeType=\"text/plain\" DLLName=\"Fennick.dll\" FactoryName=\"TextParserFactory\"/>\n"
                 "<MimeMap MimeType=\"text/html\" DLLName=\"Fennick.dll\" FactoryName=\"HTMLParserFactory\"/>\n"
                 "<ExtensionMap Ext=\"txt\" MimeType=\"text/plain\"/>\n"
                 "<ExtensionMap Ext=\"html\" MimeType=\"text/html\"/>\n</Parsers>\n");
  // The library link and parsers.xml must be in place before this call, which loads the parsers
  // from them.
  DocParser::Instance().LoadParsers();
  collection = Open(u"News");
}

DirCrawlerFixture::~DirCrawlerFixture() {
  collection = nullptr;
  DocParser::Instance().ResetForTesting();
}

Ref<DirCrawlerImpl> DirCrawlerFixture::MakeCrawler(const WString& name, ObservedCollection& observed) {
  DirCrawlerSettings settings(name);
  settings.rootDirectory = Root();
  Ref<ICrawler> crawler = CreateDirCrawlerWithSettings(&settings, &observed);
  return Ref<DirCrawlerImpl>(static_cast<DirCrawlerImpl*>(crawler.get()));
}

// The observer must be the one the crawler was made with; on another the wait would not see this
// crawl's release.
void DirCrawlerFixture::Crawl(DirCrawlerImpl& crawler, ObservedCollection& observed, bool smartRecrawl) {
  crawler.Start(smartRecrawl);
  observed.WaitForRelease();
}

void DirCrawlerFixture::CrawlAsAUser(DirCrawlerImpl& crawler, ObservedCollection& observed, bool smartRecrawl) {
  {
    // The crawl thread takes the capabilities of the thread that starts it.
    const PermissionsAsOwner asOwner;
    crawler.Start(smartRecrawl);
  }
  // Waiting outside the block gives this thread its capabilities back while the crawl still runs.
  observed.WaitForRelease();
}

std::vector<int32_t> DirCrawlerFixture::Statistics(DirCrawlerImpl& crawler) {
  // GetCrawlStats gets a bare pointer without a length, so the vector must have its full size
  // beforehand.
  std::vector<int32_t> statistics(kDirCrawlStatistics);
  crawler.GetCrawlStats(statistics.data());
  return statistics;
}

std::string DirCrawlerFixture::WriteTreeFile(const std::string& name, const std::string& text) const {
  const std::string path = tree.Child(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteWholeFile(path, text);
  return path;
}

void DirCrawlerFixture::Touch(const std::string& name, int seconds) const {
  struct stat status;
  const std::string path = tree.Child(name);
  // A failed assertion leaves this helper only; the calling test goes on.
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // The shift is relative and may be negative: 1000 with -20 becomes 980. Fractions of a second
  // are dropped, since utime takes whole seconds.
  struct utimbuf times = {status.st_atime, status.st_mtime + seconds};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

std::vector<WString> DirCrawlerFixture::KeysOf(CollectionImpl& of) {
  std::vector<WString> keys;
  StringArrayRange range = of.GetDocumentsWithAttribute(u"__uri", u"");
  for (; !(range.begin == range.end); ++range.begin) keys.push_back(*range.begin);
  return keys;
}

std::vector<std::string> LinesStarting(CapturingLogSink& log, const std::string& prefix) {
  std::vector<std::string> lines;
  for (const CapturingLogSink::Line& line : log.Lines()) {
    // A line shorter than the prefix does not match, and an empty prefix matches every line at
    // level 2.
    if (line.level == 2 && line.text.compare(0, prefix.size(), prefix) == 0) lines.push_back(line.text);
  }
  return lines;
}

}  // namespace Toveld::Testing
