// The crawler type registry: crawlers.xml, test types, making and restoring
// crawlers through it and the names it refuses.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "crawlers/CrawlerManager.h"
#include "crawlers/java/JavaCrawlerTypes.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FakeCrawler.h"

namespace Toveld::Testing {
namespace {

// Neither a built-in id (0 to 2) nor one that crawlers.xml may give a Java type (100 to 199), so
// the test type cannot collide with a type read from the file.
constexpr int32_t kTestType = 7;

// The tests share one pattern: put a crawlers.xml into the server's bin folder, have the registry
// load it, then compare the logged lines and the listed types in full. The registry is the
// singleton the collections also go through, so a type registered here works in
// CollectionImpl::CreateCrawler as well.
class CrawlerManagerTest : public CollectionFixture {
 protected:
  CrawlerManagerTest() : registry(CrawlerManager::Instance()) {}

  // Adds the root element around the entries. It only writes the file: the registry goes on with
  // its old types until it is reloaded or reset.
  void WriteCrawlersXml(const std::string& body) {
    WriteWholeFile(server.BinDir() + "crawlers.xml", "<?xml version=\"1.0\"?>\n<Crawlers>\n" + body + "</Crawlers>\n");
  }
  // Loads the types again and gives the general-log lines that wrote.
  std::string ReloadLines() {
    // The log's length before the reload is the offset from which the new text is cut, so lines
    // from opening the server or a collection do not get into the comparison.
    const size_t before = server.GeneralLogLines().size();
    registry.Reload();
    return server.GeneralLogLines().substr(before);
  }
  std::vector<NameIdPair> Available() {
    // The stale entry shows that GetAvailableCrawlers replaces what the vector held. If it
    // appended, {stale, -1} would head the list and every comparison would fail.
    std::vector<NameIdPair> types{{u"stale", -1}};
    registry.GetAvailableCrawlers(types);
    return types;
  }
  // A type whose crawlers save their ".crawler" file when made, and whose
  // load takes its crawler's name from the rest of the file.
  void RegisterTestType() {
    CrawlerTypeInfo info;
    info.name = u"Test";
    info.create = [](int32_t type, const WString& name, CrawlerCollectionInterface* collection) -> Ref<ICrawler> {
      // The type goes first and the name second. LoadCrawler takes the type off the stream to
      // choose the load function, so the load below begins at the name; another order here would
      // make it read the wrong bytes.
      Ref<OutputStream> out = collection->GetDirectory()->CreateOutput(name + u".crawler");
      out->WriteVInt(static_cast<uint32_t>(type));
      out->WriteString(name);
      out->Close();
      return MakeRef<FakeCrawler>(name, type);
    };
    info.load = [](const Ref<InputStream>& stream, CrawlerCollectionInterface*) -> Ref<ICrawler> {
      WString name;
      stream->ReadString(name);
      return MakeRef<FakeCrawler>(name, kTestType);
    };
    registry.RegisterType(kTestType, std::move(info));
  }

  CrawlerManager& registry;
};

TEST_F(CrawlerManagerTest, WithoutCrawlersXmlOnlyTheBuiltInTypesAreListed) {
  EXPECT_EQ(ReloadLines(), "No custom crawlers found.\n");
  EXPECT_EQ(Available(), (std::vector<NameIdPair>{{u"Web Crawler", 0}, {u"Directory Crawler", 1}, {u"Database Crawler", 2}}));
}

TEST_F(CrawlerManagerTest, CrawlersXmlEntriesAreRegisteredOrSkippedWithTheirMessages) {
  // Each entry meets a different rule. 199 and 200, and 99, mark the edges of the id range: 199 is
  // the last one taken. The entry inside Group is found although it is nested, its "120abc" counts
  // as 120, and the first of its two Locations is used. The second entry for 199 replaces the
  // first.
  WriteCrawlersXml(
      "<Crawler/>\n"
      "<Crawler Name=\"NoType\" TypeID=\"150\"/>\n"
      "<Crawler TypeID=\"150\" Name=\"Native\" Type=\"C++\"/>\n"
      "<Crawler TypeID=\"199\" Name=\"Mail\" Type=\"Java\"><Location Jar=\"mail.jar\" Class=\"a.Mail\"/></Crawler>\n"
      "<Crawler TypeID=\"200\" Name=\"High\" Type=\"Java\"><Location Jar=\"h.jar\" Class=\"a.H\"/></Crawler>\n"
      "<Crawler TypeID=\"99\" Name=\"Low\" Type=\"Java\"><Location Jar=\"l.jar\" Class=\"a.L\"/></Crawler>\n"
      "<Crawler TypeID=\"0\" Name=\"Web\" Type=\"Java\"><Location Jar=\"w.jar\" Class=\"a.W\"/></Crawler>\n"
      "<Crawler TypeID=\"101\" Name=\"NoLocation\" Type=\"Java\"><Place Jar=\"x.jar\"/></Crawler>\n"
      "<Crawler TypeID=\"102\" Name=\"Bare\" Type=\"Java\"><Location/></Crawler>\n"
      "<Crawler TypeID=\"103\" Name=\"NoJar\" Type=\"Java\"><Location Class=\"a.B\"/></Crawler>\n"
      "<Crawler TypeID=\"104\" Name=\"NoClass\" Type=\"Java\"><Location Jar=\"b.jar\"/></Crawler>\n"
      "<Group><Crawler TypeID=\"120abc\" Name=\"Files\" Type=\"Java\">"
      "<Location Jar=\"f.jar\" Class=\"a.F\"/><Location Jar=\"ignored.jar\" Class=\"a.G\"/></Crawler></Group>\n"
      "<Crawler TypeID=\"199\" Name=\"Mail2\" Type=\"Java\"><Location Jar=\"mail2.jar\" Class=\"a.Mail2\"/></Crawler>\n");
  // The "Creating" line is written before the Location is looked at, so NoLocation, Bare, NoJar
  // and NoClass log it and then their "Missing" line without being registered. Replacing Mail by
  // Mail2 logs nothing special.
  EXPECT_EQ(ReloadLines(),
            "No attributes specified for Crawler tag in crawlers.xml.  Skipping.\n"
            "crawlers.xml file has Crawler tag missing one of TypeID, Name, Type.  Skipping.\n"
            "Only Java crawlers currently supported.  Name=Native.  Skipping.\n"
            "Creating Java based Crawler Name=Mail ID=199\n"
            "Crawler TypeID for must be between 100 and 200 for Java crawlers.  Name=High TypeID=200.   Skipping\n"
            "Crawler TypeID for must be between 100 and 200 for Java crawlers.  Name=Low TypeID=99.   Skipping\n"
            "Crawler TypeID for must be between 100 and 200 for Java crawlers.  Name=Web TypeID=0.   Skipping\n"
            "Creating Java based Crawler Name=NoLocation ID=101\n"
            "Missing Location Element for Crawler NoLocation\n"
            "Creating Java based Crawler Name=Bare ID=102\n"
            "Missing Location Attributes for Crawler Bare\n"
            "Creating Java based Crawler Name=NoJar ID=103\n"
            "Missing Jar Attribute for Crawler NoJar\n"
            "Creating Java based Crawler Name=NoClass ID=104\n"
            "Missing Class Attribute for Crawler NoClass\n"
            "Creating Java based Crawler Name=Files ID=120\n"
            "Creating Java based Crawler Name=Mail2 ID=199\n");
  EXPECT_EQ(Available(), (std::vector<NameIdPair>{{u"Web Crawler", 0}, {u"Directory Crawler", 1}, {u"Database Crawler", 2}, {u"Files", 120}, {u"Mail2", 199}}));
  JavaCrawlerLocation location;
  ASSERT_TRUE(FindJavaCrawlerType(199, location));
  EXPECT_EQ(location, (JavaCrawlerLocation{u"mail2.jar", u"a.Mail2"}));
  ASSERT_TRUE(FindJavaCrawlerType(120, location));
  EXPECT_EQ(location, (JavaCrawlerLocation{u"f.jar", u"a.F"}));
  // A "Creating" line was logged for 104, yet without a class it got no table entry.
  EXPECT_FALSE(FindJavaCrawlerType(104, location));
  EXPECT_FALSE(FindJavaCrawlerType(200, location));
}

TEST_F(CrawlerManagerTest, AMalformedCrawlersXmlKeepsWhatWasReadBeforeTheError) {
  // Written directly, because WriteCrawlersXml would add a closing tag. The text breaks off inside
  // the second entry, after the first is complete.
  WriteWholeFile(server.BinDir() + "crawlers.xml",
                 "<Crawlers><Crawler TypeID=\"110\" Name=\"First\" Type=\"Java\">"
                 "<Location Jar=\"a.jar\" Class=\"a.A\"/></Crawler><Crawler TypeID=\"111\" <broken");
  const std::string lines = ReloadLines();
  // The middle of the message is the parser's own wording, so only both ends are compared. They
  // also fix the order: the parse error is logged first, then the entries read before it are
  // registered.
  EXPECT_THAT(lines, testing::StartsWith("Error parsing 'crawlers.xml' message: "));
  EXPECT_THAT(lines, testing::EndsWith("Creating Java based Crawler Name=First ID=110\n"));
  EXPECT_EQ(Available(), (std::vector<NameIdPair>{{u"Web Crawler", 0}, {u"Directory Crawler", 1}, {u"Database Crawler", 2}, {u"First", 110}}));
}

TEST_F(CrawlerManagerTest, ReloadDropsARemovedJavaTypeButItsTableEntryStays) {
  WriteCrawlersXml(
      "<Crawler TypeID=\"130\" Name=\"Old\" Type=\"Java\"><Location Jar=\"old.jar\" Class=\"a.Old\"/></Crawler>\n");
  ReloadLines();
  Ref<CollectionImpl> news = Open(u"News");
  // A listed Java type makes Java crawlers (here, without a VM, ones
  // without a Java object).
  EXPECT_EQ(registry.CreateCrawler(130, u"mail", news.get())->GetType(), 130);

  WriteCrawlersXml(
      "<Crawler TypeID=\"131\" Name=\"New\" Type=\"Java\"><Location Jar=\"new.jar\" Class=\"a.New\"/></Crawler>\n");
  ReloadLines();
  EXPECT_EQ(Available(), (std::vector<NameIdPair>{{u"Web Crawler", 0}, {u"Directory Crawler", 1}, {u"Database Crawler", 2}, {u"New", 131}}));
  const size_t before = server.GeneralLogLines().size();
  WString message;
  // The caller's error and the log line have different texts. The log is compared character by
  // character, so its wording must change here and in the registry together.
  EXPECT_EQ(ErrorCodeOf([&] { news->CreateCrawler(130, u"mail"); }, &message), kErrorUnknownCrawlerType);
  EXPECT_EQ(message, u"Cannot create the crawler mail: no crawler type 130 is registered");
  EXPECT_EQ(server.GeneralLogLines().substr(before), "Unknown cralwer type 130 in collection News\n");
  JavaCrawlerLocation location;
  // The registry's types and the table of Java locations live apart: after the reload 130 can no
  // longer be created, but its jar and class are still found.
  ASSERT_TRUE(FindJavaCrawlerType(130, location));
  EXPECT_EQ(location, (JavaCrawlerLocation{u"old.jar", u"a.Old"}));
}

TEST_F(CrawlerManagerTest, TypesAreListedInAscendingIdOrder) {
  ReloadLines();
  // The ids are given in the order they would have as text ("150", "3", "42"), so only a numeric
  // sort yields 3, 42, 150. Listing does not call the create and load functions, which is why they
  // can be null.
  for (int32_t id : {150, 3, 42}) registry.RegisterType(id, {nullptr, nullptr, u"T" + DecodeUtf8Strict(std::to_string(id))});
  EXPECT_EQ(Available(), (std::vector<NameIdPair>{{u"Web Crawler", 0}, {u"Directory Crawler", 1}, {u"Database Crawler", 2}, {u"T3", 3}, {u"T42", 42}, {u"T150", 150}}));
}

TEST_F(CrawlerManagerTest, ThreadsAskingAtOnceReadCrawlersXmlOnce) {
  WriteCrawlersXml(
      "<Crawler TypeID=\"140\" Name=\"Once\" Type=\"Java\"><Location Jar=\"o.jar\" Class=\"a.O\"/></Crawler>\n");
  // Must come after the file is written: the first thread to ask for the instance afterwards
  // triggers the load.
  registry.ResetForTesting();
  const size_t before = server.GeneralLogLines().size();
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // The threads spin until all have been started, so that their first calls to Instance() fall
    // close together.
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      std::vector<NameIdPair> types;
      CrawlerManager::Instance().GetAvailableCrawlers(types);
      // Nobody sees the registry before its types are loaded.
      EXPECT_EQ(types, (std::vector<NameIdPair>{{u"Web Crawler", 0}, {u"Directory Crawler", 1}, {u"Database Crawler", 2}, {u"Once", 140}}));
    });
  }
  go = true;
  // Joined before the log is read, and before the flag they hold by reference goes out of scope.
  for (std::thread& t : threads) t.join();
  // A second load would log the line twice and fail the exact comparison.
  EXPECT_EQ(server.GeneralLogLines().substr(before), "Creating Java based Crawler Name=Once ID=140\n");
}

TEST_F(CrawlerManagerTest, LoadCrawlerReadsTheTypeAndHandsOnTheRestOfTheFile) {
  ReloadLines();
  RegisterTestType();
  Ref<CollectionImpl> news = Open(u"News");
  Ref<ICrawler> made = news->CreateCrawler(kTestType, u"docs");
  EXPECT_EQ(made->GetType(), kTestType);

  // The file written by the create function is opened again: the registry reads type 7, picks the
  // test type's load, and that reads "docs".
  Ref<ICrawler> loaded = registry.LoadCrawler(news->GetDirectory(), u"docs", news.get());
  EXPECT_EQ(loaded->GetName(), u"docs");
  EXPECT_EQ(ErrorCodeOf([&] { registry.LoadCrawler(news->GetDirectory(), u"absent", news.get()); }),
            kErrorFileNotFound);
}

TEST_F(CrawlerManagerTest, CrawlerNamesThatAreNoPlainFileNamesAreRefusedBeforeAnyFile) {
  ReloadLines();
  RegisterTestType();
  Ref<CollectionImpl> news = Open(u"News");
  // Counting starts at the whole tree, not the collection's folder, so a file that "../up" put
  // beside the collection would be noticed too.
  const std::filesystem::path tree = server.tree().Child("");
  const auto countFiles = [&] {
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(tree)) ++files;
    return files;
  };
  // Counted after the collection is opened, since opening it may create files of its own.
  const size_t filesBefore = countFiles();
  // The length 5 keeps the NUL and the x; without it the string would end at the NUL and be the
  // acceptable name "nul".
  for (const WString& name : {WString(u""), WString(u"."), WString(u".."), WString(u"../up"), WString(u"a/b"),
                              WString(u"a\\b"), WString(u"tab\tname"), WString(u"nul\0x", 5)}) {
    SCOPED_TRACE(testing::Message() << ToUtf8String(name));
    EXPECT_EQ(ErrorCodeOf([&] { news->CreateCrawler(kTestType, name); }), kErrorBadCrawlerName);
    EXPECT_EQ(ErrorCodeOf([&] { registry.CreateCrawler(kTestType, name, news.get()); }), kErrorBadCrawlerName);
    // The bad-name error, where an absent file would give kErrorFileNotFound, shows that the name
    // is checked before the file is opened.
    EXPECT_EQ(ErrorCodeOf([&] { registry.LoadCrawler(news->GetDirectory(), name, news.get()); }),
              kErrorBadCrawlerName);
  }
  EXPECT_EQ(countFiles(), filesBefore);
}

TEST_F(CrawlerManagerTest, ACrawlerFileHoldingABadNameLeavesOnlyThatCrawlerUnloaded) {
  ReloadLines();
  {
    // The block's end lets go of the collection, so that the later Open reads the crawlers from
    // their files again.
    Ref<CollectionImpl> news = Open(u"News");
    news->CreateCrawler(1, u"docs");
    news->CreateCrawler(1, u"evil");
  }
  // The file names its crawler "../up" instead.
  const std::string file = ToUtf8String(FolderOf(u"News")) + "/evil.crawler";
  std::string bytes = ReadWholeFile(file);
  // Length 5 takes in the terminating NUL, so the match is the whole stored name. The replacement
  // is 6 bytes, also with its NUL; the file grows by one byte and keeps its own name,
  // evil.crawler.
  const size_t at = bytes.find(std::string("evil", 5));
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 5, std::string("../up", 6));
  WriteWholeFile(file, bytes);

  Ref<CollectionImpl> news = Open(u"News");
  ASSERT_NE(news->GetCrawler(u"docs"), nullptr);
  EXPECT_EQ(news->GetCrawler(u"docs")->GetName(), u"docs");
  // A crawler that could not be loaded comes back as null, whereas asking for a deleted one raises
  // kErrorNoSuchCrawler.
  EXPECT_EQ(news->GetCrawler(u"evil"), nullptr);
  const std::string log = server.GeneralLogLines();
  // Two lines are expected: this one gives the reason with the name found in the file, the next
  // names the crawler by its file.
  EXPECT_NE(log.find("In Collection News a crawler file was not loaded: The crawler name \"../up\" is empty"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("In Collection News couldn't create crawler evil\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace Toveld::Testing
