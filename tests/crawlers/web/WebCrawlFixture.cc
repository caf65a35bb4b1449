/*
 * Gives web crawl tests a collection that remembers what the crawler did and a fixture that sets
 * up parsers and runs crawls. The crawler calls PageCollection while the test may be reading it,
 * so one mutex guards its pages and events, and the readers return copies. The fixture's
 * constructor must lay out the parser files before DocParser loads them; tests then start a crawl,
 * poll until it stops and inspect pages, events, requests and statistics.
 */
#include "tests/crawlers/web/WebCrawlFixture.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "index/InternalDocumentBase.h"
#include "parsers/DocParser.h"
#include "runtime/FSDirectory.h"
#include "runtime/Utf8.h"

namespace Toveld::Testing {

std::vector<std::string> AddedPage::Values(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [n, v] : attributes) {
    if (n == name) values.push_back(v);
  }
  return values;
}

PageCollection::PageCollection(const WString& folder) : directory(MakeFSDirectory(folder, false)) {}

void PageCollection::RemoveDocumentsByAttribute(const WString& name, const WString& value) {
  std::lock_guard lock(mutex_);
  events_.push_back("remove " + ToUtf8String(name) + "=" + ToUtf8String(value));
}

void PageCollection::RemoveDocument(const WString& url) {
  std::lock_guard lock(mutex_);
  events_.push_back("remove " + ToUtf8String(url));
}

int32_t PageCollection::AddDocument(IDocumentBase* document) {
  AddedPage page;
  // The attributes and the text come through separate interfaces; a document lacking either leaves
  // that part of the page empty.
  auto* internal = dynamic_cast<InternalDocumentBase*>(document);
  if (internal != nullptr) {
    for (const AttributePair* a = internal->AttributesBegin(); a != internal->AttributesEnd(); ++a) {
      page.attributes.emplace_back(ToUtf8String(a->name), ToUtf8String(a->value));
    }
  }
  if (auto* textDocument = dynamic_cast<IDocument*>(document)) page.text = ToUtf8String(textDocument->GetText());
  // Everything needed has been copied out by now, as the document must not be used after this
  // release.
  document->Release();
  const std::vector<std::string> urls = page.Values("__url");
  const std::string url = urls.empty() ? std::string() : urls.front();
  std::lock_guard lock(mutex_);
  events_.push_back("add " + url);
  // A URL added twice keeps only its latest page, while the events show both additions. Documents
  // without "__url" share the empty key.
  pages_[url] = std::move(page);
  return 0;
}

StringArrayRange PageCollection::GetDocumentsWithAttribute(const WString&, const WString&) {
  throw std::logic_error("not offered by the page collection");
}

std::map<std::string, AddedPage> PageCollection::Pages() {
  std::lock_guard lock(mutex_);
  return pages_;
}

std::vector<std::string> PageCollection::Events() {
  std::lock_guard lock(mutex_);
  return events_;
}

void PageCollection::ClearEvents() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

WebCrawlFixture::WebCrawlFixture() {
  std::filesystem::create_directories(tree.BinDir() + "parsers/");
  std::filesystem::create_symlink(FENNICK_PATH, tree.BinDir() + "parsers/libFennick.so");
  WriteWholeFile(tree.BinDir() + "parsers.xml",
                 "<?xml version=\"1.0\"?>\n<Parsers>\n"
                 "<MimeMap MimeType=\"text/html\" DLLName=\"Fennick.dll\" FactoryName=\"HTMLParserFactory\"/>\n"
                 "<MimeMap MimeType=\"text/plain\" DLLName=\"Fennick.dll\" FactoryName=\"TextParserFactory\"/>\n"
                 "</Parsers>\n");
  DocParser::Instance().LoadParsers();
}

// DocParser is a singleton that outlives the test, so it is reset here, before the members, and
// with them the server tree, are destroyed.
WebCrawlFixture::~WebCrawlFixture() { DocParser::Instance().ResetForTesting(); }

void WebCrawlFixture::CrawlToEnd(WebCrawlerImpl& crawler, bool smart) {
  crawler.Start(smart);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (crawler.GetStatus() != CRAWLER_STOPPED && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A failed ASSERT returns only from this function, so the calling test goes on after a timeout.
  ASSERT_EQ(crawler.GetStatus(), CRAWLER_STOPPED);
}

int WebCrawlFixture::RequestsFor(const std::string& path) const {
  int count = 0;
  // The match is exact and includes the query: "/a?x=1" does not count towards "/a".
  for (const HttpResponder::Request& request : server.Requests()) count += request.path == path ? 1 : 0;
  return count;
}

HttpResponder::Reply WebCrawlFixture::Html(const std::string& body, const std::vector<std::string>& extra) {
  HttpResponder::Reply reply{200, {"Content-Type: text/html"}, body};
  reply.headers.insert(reply.headers.end(), extra.begin(), extra.end());
  return reply;
}

std::vector<int32_t> WebCrawlFixture::Stats(WebCrawlerImpl& crawler) {
  // Starts at -1 so that a slot GetCrawlStats leaves unwritten differs from a count of zero.
  std::vector<int32_t> stats(12, -1);
  crawler.GetCrawlStats(stats.data());
  return stats;
}

}  // namespace Toveld::Testing
