/*
 * Sets up one collection with a crawler of each kind and wraps crawlers in COM objects on request.
 * The collection is opened first because the core crawlers are created on it, and it is closed
 * last, after the fixture has dropped them.
 */
#include "tests/server/com/CrawlerObjectsFixture.h"

#include "crawlers/database/DatabaseCrawlerImpl.h"
#include "crawlers/directory/DirCrawlerImpl.h"
#include "crawlers/web/WebCrawlerImpl.h"
#include "runtime/Utf8.h"
#include "server/com/CrawlerObjects.h"

namespace Toveld::Testing {

CrawlerObjectsFixture::CrawlerObjectsFixture()
    : collection(Open()),
      web(NewWebCrawler(u"web")),
      directory(NewDirCrawler(u"files")),
      database(NewDatabaseCrawler(u"rows")),
      javaCrawler(MakeRef<FakeJavaCrawler>(u"custom", 100)),
      java(javaCrawler.get()) {}

// References are dropped by hand because members are destroyed only after this body, which would
// be too late for CloseCollection. The Java crawler has two, `java` and `javaCrawler`.
CrawlerObjectsFixture::~CrawlerObjectsFixture() {
  web = nullptr;
  directory = nullptr;
  database = nullptr;
  java = nullptr;
  javaCrawler = nullptr;
  collection->CloseCollection();
}

Ref<ICrawler> CrawlerObjectsFixture::NewWebCrawler(const WString& name) {
  WebCrawlerSettings settings(name);
  return WebCrawlerImpl::CreateFromSettings(&settings, collection.get());
}

Ref<ICrawler> CrawlerObjectsFixture::NewDirCrawler(const WString& name) {
  DirCrawlerSettings settings(name);
  return CreateDirCrawlerWithSettings(&settings, collection.get());
}

Ref<ICrawler> CrawlerObjectsFixture::NewDatabaseCrawler(const WString& name) {
  DatabaseCrawlerSettings settings(name);
  return CreateDatabaseCrawlerWithSettings(&settings, collection.get());
}

// Values are written in the order given, without a leading count. Closing the stream completes the
// file before a crawler is made to read it.
void CrawlerObjectsFixture::WriteStatistics(const WString& name, std::initializer_list<int32_t> values) {
  Ref<OutputStream> out = collection->GetDirectory()->CreateOutput(name + u".stats");
  for (int32_t value : values) out->WriteVInt(static_cast<uint32_t>(value));
  out->Close();
}

std::string CrawlerObjectsFixture::CrawlerFile(const WString& name) const {
  return ToUtf8String(FolderOf(u"Test") + u"/" + name + u".crawler");
}

ComPtr<IUnknown> CrawlerObjectsFixture::NewObject(const Ref<ICrawler>& crawler) {
  ComPtr<IUnknown> object;
  ToveldLib::ICrawler* face = nullptr;
  EXPECT_EQ(CreateCrawlerObject(crawler, &face), S_OK);
  if (face != nullptr) {
    face->QueryInterface(IID_IUnknown, object.OutVoid());
    // `object` holds its own reference from QueryInterface, so the one from CreateCrawlerObject is
    // given back here.
    face->Release();
  }
  return object;
}

}  // namespace Toveld::Testing
