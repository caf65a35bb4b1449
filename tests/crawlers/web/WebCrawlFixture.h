// WebCrawlFixture: web crawls against the in-process HTTP responder, with
// pages parsed by the Fennick HTML and text parsers, into PageCollection, a
// collection stand-in that keeps what the crawler adds and removes.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "collections/interfaces/CrawlerCollectionInterface.h"
#include "crawlers/web/WebCrawlerImpl.h"
#include "runtime/Directory.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/HttpResponder.h"
#include "tests/support/LastCrawlTimeRule.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestAttributeManager.h"

namespace Toveld::Testing {

// One document the crawler handed over: its attributes in order.
struct AddedPage {
  std::vector<std::pair<std::string, std::string>> attributes;
  // The document's text, UTF-8.
  std::string text;

  // The values of every attribute of that name, in order.
  std::vector<std::string> Values(const std::string& name) const;
};

class PageCollection final : public CrawlerCollectionInterface {
 public:
  explicit PageCollection(const WString& folder);

  // Logged as "remove <value>".
  void RemoveDocumentsByAttribute(const WString& name, const WString& value) override;
  // Logged as "remove <url>".
  void RemoveDocument(const WString& url) override;
  void SetUrlMapping(const WString&, const WString&) override {}
  void Optimize(bool) override {
    ++optimizes;
    if (indexWritesFail) throw IndexWriteFailure();
  }
  void Flush(bool) override {
    ++flushes;
    if (indexWritesFail) throw IndexWriteFailure();
  }
  // Takes every document (0); logged as "add <__url>".
  int32_t AddDocument(IDocumentBase* document) override;
  Ref<Directory> GetDirectory() override { return directory; }
  void Acquire() override {}
  void Release() override {}
  StringArrayRange GetDocumentsWithAttribute(const WString&, const WString&) override;
  LogSink* GetLogSink() override { return &log; }
  AttributeAndFieldManager* GetAttributeAndFieldManager() override { return &attributes; }
  WString GetName() override { return u"Site"; }
  void AddCrawler(Ref<ICrawler>) override {}

  // The documents added, by "__url".
  std::map<std::string, AddedPage> Pages();
  // "add <url>" and "remove <url>" in the order they came.
  std::vector<std::string> Events();
  void ClearEvents();

  Ref<Directory> directory;
  CapturingLogSink log;
  TestAttributeManager attributes;
  std::atomic<int> optimizes{0};
  std::atomic<int> flushes{0};
  // While set, Optimize and Flush raise as on a full disk.
  std::atomic<bool> indexWritesFail{false};

 private:
  std::mutex mutex_;
  std::map<std::string, AddedPage> pages_;
  std::vector<std::string> events_;
};

class WebCrawlFixture : public ::testing::Test {
 protected:
  WebCrawlFixture();
  ~WebCrawlFixture() override;

  // A new crawler "web" of the responder's root "/", changed by `adjust`.
  template <typename Adjust>
  Ref<WebCrawlerImpl> NewCrawler(Adjust adjust) {
    WebCrawlerSettings settings(u"web");
    settings.RootURL = server.Url("/");
    settings.OptimizeAfterCrawl = false;
    adjust(settings);
    Ref<ICrawler> crawler = WebCrawlerImpl::CreateFromSettings(&settings, &collection);
    return Ref<WebCrawlerImpl>(static_cast<WebCrawlerImpl*>(crawler.get()));
  }
  Ref<WebCrawlerImpl> NewCrawler() {
    return NewCrawler([](WebCrawlerSettings&) {});
  }
  // Starts a crawl (a full one unless `smart`) and waits for it to end.
  static void CrawlToEnd(WebCrawlerImpl& crawler, bool smart = false);
  // How often `path` was asked for.
  int RequestsFor(const std::string& path) const;
  // A page of text/html.
  static HttpResponder::Reply Html(const std::string& body, const std::vector<std::string>& extra = {});
  std::vector<int32_t> Stats(WebCrawlerImpl& crawler);

  ScopedServerTree tree;
  TempFolder folder;
  PageCollection collection{folder.WidePath()};
  HttpResponder server;
};

}  // namespace Toveld::Testing
