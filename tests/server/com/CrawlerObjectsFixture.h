// CrawlerObjectsFixture: a local collection with one crawler of each kind
// ("web", "files" and "rows", real core crawlers with default settings,
// and the Java crawler stand-in "custom" of type 100), and the COM objects
// made for them.
//
//   ComPtr<ToveldLib::ICrawler> object = ObjectOf(web);
//   ComPtr<ToveldLib::IWebCrawler> site = ObjectOf<ToveldLib::IWebCrawler>(web, IID_IWebCrawler);
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "crawlers/interfaces/ICrawler.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/Ref.h"
#include "server/com/CrawlerFaces.h"
#include "tests/server/com/FakeJavaCrawler.h"
#include "tests/support/CollectionFixture.h"

namespace Toveld::Testing {

class CrawlerObjectsFixture : public CollectionFixture {
 protected:
  CrawlerObjectsFixture();
  ~CrawlerObjectsFixture() override;

  // A new object for `crawler`, asked for `iid`.
  template <typename Face = ToveldLib::ICrawler>
  ComPtr<Face> ObjectOf(const Ref<ICrawler>& crawler, const IID& iid = IID_ICrawler) {
    ComPtr<IUnknown> object = NewObject(crawler);
    ComPtr<Face> face;
    if (object) {
      EXPECT_EQ(object->QueryInterface(iid, face.OutVoid()), S_OK);
    }
    return face;
  }

  // New core crawlers `name` on the collection.
  Ref<ICrawler> NewWebCrawler(const WString& name);
  Ref<ICrawler> NewDirCrawler(const WString& name);
  Ref<ICrawler> NewDatabaseCrawler(const WString& name);
  // Writes the statistics file of crawler `name` (VInts), for a crawler
  // made afterwards to read.
  void WriteStatistics(const WString& name, std::initializer_list<int32_t> values);
  // The path of the crawler's ".crawler" file.
  std::string CrawlerFile(const WString& name) const;

  Ref<CollectionImpl> collection;
  Ref<ICrawler> web;
  Ref<ICrawler> directory;
  Ref<ICrawler> database;
  Ref<FakeJavaCrawler> javaCrawler;
  Ref<ICrawler> java;

 private:
  ComPtr<IUnknown> NewObject(const Ref<ICrawler>& crawler);
};

}  // namespace Toveld::Testing
