// The directory crawler's settings: its setters, its ".crawler" part in
// every version it reads, and the URL mapping it hands its collection.
#include <utime.h>

#include <ctime>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collections/CrawlerTypeHook.h"
#include "crawlers/CrawlerManager.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/crawlers/directory/DirCrawlerFixture.h"

namespace Toveld::Testing {
namespace {

// The tests save through one ObservedCollection and load through another wherever the calls made
// on load must be told apart from those of the setters.
class DirCrawlerFileTest : public DirCrawlerFixture {
 protected:
  // Writes "docs.crawler": type 1, the common part of version 7, then
  // `part`.
  void WriteCrawlerFile(const std::function<void(OutputStream&)>& part) {
    // Type, common part and directory part share one stream in this order. Closing comes last, so
    // the file is complete before Load opens it.
    Ref<OutputStream> out = collection->GetDirectory()->CreateOutput(u"docs.crawler");
    out->WriteVInt(1);
    out->WriteVInt(7);
    out->WriteString(u"docs");
    for (uint32_t value : {0u, 1u, 0u, 0u, 0u, 0u, 1u}) out->WriteVInt(value);
    part(*out);
    out->Close();
  }
  // OpenCrawlerFile reads the start of the file, and LoadDirCrawler goes on from the stream it
  // returns. The static_cast is unchecked, so it relies on the loader returning a DirCrawlerImpl.
  Ref<DirCrawlerImpl> Load(ObservedCollection& on) {
    int32_t type = 0;
    Ref<ICrawler> crawler = LoadDirCrawler(OpenCrawlerFile(collection->GetDirectory(), u"docs", type), &on);
    return Ref<DirCrawlerImpl>(static_cast<DirCrawlerImpl*>(crawler.get()));
  }

  // Built after the base class has opened the collection and destroyed before the base lets it go,
  // which matters because the observer keeps a plain reference.
  ObservedCollection observed{*collection};
};

// The same two strings are written in three encodings, and each must load to equal values and hand
// the collection the same mapping.
TEST_F(DirCrawlerFileTest, EveryVersionOfTheDirectoryPartReadsBackEqual) {
  // The two bytes C3 BC are one UTF-16 unit, so this root counts 24 in UTF-8 bytes and 23 in wide
  // units. A reader that mixed up the two lengths would misread what follows.
  const std::string root = "/data/Jahresberichte \xC3\xBC/";
  const std::string mapping = "http://intranet/berichte/";
  const auto counted = [](OutputStream& out, const std::string& text) {
    out.WriteVInt(static_cast<uint32_t>(text.size()));
    out.WriteBytes(text.data(), text.size());
  };
  // The length counts UTF-16 units, not bytes, and each unit follows low byte first: U+00FC is
  // written as FC 00.
  const auto legacy = [](OutputStream& out, const std::string& text) {
    const WString wide = UTF8ToWide(text);
    out.WriteVInt(static_cast<uint32_t>(wide.size()));
    for (WChar unit : wide) {
      const unsigned char bytes[2] = {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8)};
      out.WriteBytes(bytes, 2);
    }
  };
  const auto string = [](OutputStream& out, const std::string& text) { out.WriteString(UTF8ToWide(text)); };
  const std::function<void(OutputStream&, const std::string&)> writers[] = {counted, legacy, string};
  // Paired by index with writers: version 1 takes counted, 3 takes legacy and 4 takes string.
  const uint32_t versions[] = {1, 3, 4};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(versions[i]);
    WriteCrawlerFile([&](OutputStream& out) {
      out.WriteVInt(versions[i]);
      writers[i](out, root);
      writers[i](out, mapping);
      out.WriteVInt(0);
    });
    // Without this, the mappings of the passes before would still be listed and the comparison
    // with a single pair would fail.
    observed.Clear();
    Ref<DirCrawlerImpl> crawler = Load(observed);
    EXPECT_EQ(crawler->GetRootDirectory(), UTF8ToWide(root));
    EXPECT_EQ(crawler->GetVirtualMapping(), UTF8ToWide(mapping));
    EXPECT_FALSE(crawler->IsRecursive());
    EXPECT_EQ(observed.mappings, (std::vector<std::pair<std::string, std::string>>{{root, mapping}}));
  }
}

// The mapping's prefix is the root with its trailing slash, and the setter adds a slash to the
// replacement too.
TEST_F(DirCrawlerFileTest, TheVirtualMappingIsEnteredRemovedAndEnteredAgainOnLoad) {
  Ref<DirCrawlerImpl> crawler = MakeCrawler(u"docs", observed);
  const std::string root = tree.path() + "/";
  crawler->SetVirtualMapping(u"http://files/docs");
  EXPECT_EQ(crawler->GetVirtualMapping(), u"http://files/docs/");
  {
    // A fresh observer sees just what loading enters; observed keeps the setter's calls for the
    // check further down.
    ObservedCollection loading{*collection};
    Load(loading);
    EXPECT_EQ(loading.mappings, (std::vector<std::pair<std::string, std::string>>{{root, "http://files/docs/"}}));
  }
  // Clearing the mapping reaches the collection as an empty replacement for the same prefix, so
  // observed holds two calls in order.
  crawler->SetVirtualMapping(u"");
  EXPECT_EQ(observed.mappings, (std::vector<std::pair<std::string, std::string>>{{root, "http://files/docs/"},
                                                                                  {root, ""}}));
  ObservedCollection loading{*collection};
  Load(loading);
  // With an empty mapping saved, loading makes no SetUrlMapping call, not even one with an empty
  // replacement.
  EXPECT_TRUE(loading.mappings.empty());
}

TEST_F(DirCrawlerFileTest, SettersKeepATrailingSeparatorAndRefuseARelativeRoot) {
  Ref<DirCrawlerImpl> crawler = MakeCrawler(u"docs", observed);
  crawler->SetRootDirectory(u"/srv/files");
  EXPECT_EQ(crawler->GetRootDirectory(), u"/srv/files/");
  crawler->SetRecursive(false);
  // None of these begins with '/': two are plain relative paths, and the drive and share forms of
  // Windows count as relative here as well.
  for (const WString& root :
       {WString(u"docs"), WString(u"./docs"), WString(u"C:\\files"), WString(u"\\\\srv\\files")}) {
    try {
      crawler->SetRootDirectory(root);
      ADD_FAILURE() << "accepted";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, kErrorRelativeCrawlRoot);
    }
  }
  // Reading the file back shows that the accepted setters saved their values without a separate
  // call and that the refused roots did not replace "/srv/files/".
  ObservedCollection loading{*collection};
  Ref<DirCrawlerImpl> loaded = Load(loading);
  EXPECT_EQ(loaded->GetRootDirectory(), u"/srv/files/");
  EXPECT_FALSE(loaded->IsRecursive());

  // Filling the settings directly goes round the setter, so this tests the check
  // InitializeDirCrawler makes itself.
  DirCrawlerSettings relative(u"other");
  relative.rootDirectory = u"files";
  Ref<DirCrawlerImpl> fresh = MakeRef<DirCrawlerImpl>(&observed);
  EXPECT_THROW(fresh->InitializeDirCrawler(&relative), ServerRuntimeError);
  // The name "other" was not taken over, so refused settings leave the crawler's name as it was.
  EXPECT_EQ(fresh->GetName(), u"");
  try {
    fresh->InitializeDirCrawler(nullptr);
    ADD_FAILURE() << "accepted";
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, kErrorNullArgument);
  }
  try {
    fresh->GetCrawlStats(nullptr);
    ADD_FAILURE() << "accepted";
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, kErrorNullArgument);
  }
}

// Unlike the setter, loading accepts a relative root. The failure shows when the crawl runs, as a
// log line at level 1, with nothing added or removed.
TEST_F(DirCrawlerFileTest, ALoadedRelativeRootCrawlsNothing) {
  WriteTreeFile("a.txt", "alpha");
  WriteCrawlerFile([](OutputStream& out) {
    out.WriteVInt(4);
    out.WriteString(u"docs/");
    out.WriteString(u"");
    out.WriteVInt(1);
  });
  Ref<DirCrawlerImpl> crawler = Load(observed);
  Crawl(*crawler, observed, true);
  EXPECT_TRUE(observed.log.Has(1, "Crawl Failed.  Error accessing directory: docs/"));
  EXPECT_TRUE(observed.added.empty());
  EXPECT_TRUE(observed.removed.empty());
}

// The old root has no trailing slash and gains one on the way to the new file.
TEST_F(DirCrawlerFileTest, AFirstReleaseDirectoryCrawlerKeepsItsSettings) {
  CrawlerManager::Instance().Reload();
  const FirstReleaseCrawler old{1, u"docs", u"/srv/old", false, 3};
  Ref<ICrawler> made = CreateFirstReleaseCrawler(old, &observed);
  ASSERT_EQ(made->GetType(), kDirCrawlerType);
  // The checks use a crawler loaded from the file rather than the one just made, so they cover
  // what was written to disk.
  ObservedCollection loading{*collection};
  Ref<DirCrawlerImpl> loaded = Load(loading);
  EXPECT_EQ(loaded->GetRootDirectory(), u"/srv/old/");
  EXPECT_FALSE(loaded->IsRecursive());
  EXPECT_EQ(loaded->GetDefaultLanguage(), 3);
}

// Follows docs.conf through a save without markers, an edit by hand that adds them, a reload and a
// second save.
TEST_F(DirCrawlerFileTest, TheMarkerSectionIsWrittenOnlyWhenThereAreStartMarkers) {
  Ref<DirCrawlerImpl> crawler = MakeCrawler(u"docs", observed);
  const std::string conf = ToUtf8String(FolderOf(u"News")) + "/docs.conf";
  crawler->SetURLFilters({"disallow:*.tmp"});
  EXPECT_EQ(ReadWholeFile(conf).find("HtmlParserControl"), std::string::npos);
  WriteWholeFile(conf,
                 "<Filters>\r\n<disallow>*.tmp</disallow>\r\n</Filters>\r\n<HtmlParserControl>\r\n"
                 "\t<Control StartComment=\"index\" EndComment=\"noindex\"/></HtmlParserControl>\r\n");
  // Newer than the crawler's own write, so that the reload reads it.
  struct utimbuf later = {time(nullptr) + 10, time(nullptr) + 10};
  // An assertion rather than an expectation, since the steps below depend on the newer time.
  ASSERT_EQ(::utime(conf.c_str(), &later), 0);
  crawler->ReloadFilters();
  // This save writes the file anew, so the markers found afterwards were read by ReloadFilters,
  // kept in memory and written back.
  crawler->SetURLFilters({"disallow:*.bak"});
  EXPECT_NE(ReadWholeFile(conf).find("<Control StartComment=\"index\" EndComment=\"noindex\"/>"),
            std::string::npos);
}

}  // namespace
}  // namespace Toveld::Testing
