// The directory crawler over a real collection and a temporary tree: what
// a crawl adds, keeps and removes, what it counts and logs, and the files
// it refuses to follow or open.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "collections/CrawlerTypeHook.h"
#include "runtime/Utf8.h"
#include "tests/crawlers/directory/DirCrawlerFixture.h"

namespace Toveld::Testing {
namespace {

// Indexes of the crawl statistics.
enum { kNew = 2, kUnchanged = 3, kChanged = 4, kDeleted = 5, kProcessed = 6, kSeen = 7, kParseErrors = 9,
       kErrors = 10, kFolders = 11 };

class DirCrawlerTest : public DirCrawlerFixture {
 protected:
  void SetUp() override {
    WriteTreeFile("a.txt", "alpha");
    WriteTreeFile("sub/b.txt", "bravo");
    WriteTreeFile("sub/c.txt", "charlie");
    crawler = MakeCrawler(u"docs", observed);
  }
  void TearDown() override { crawler = nullptr; }

  // The lower-cased path of a tree entry, as log lines show it.
  std::string LogPath(const std::string& name) const { return ToUtf8String(ToLower(Root())) + name; }
  std::vector<std::string> Lines(const std::string& prefix) { return LinesStarting(observed.log, prefix); }
  void CrawlAgain(bool smartRecrawl) {
    observed.Clear();
    Crawl(*crawler, observed, smartRecrawl);
  }

  ObservedCollection observed{*collection};
  Ref<DirCrawlerImpl> crawler;
};

TEST_F(DirCrawlerTest, AFirstCrawlAddsEveryFileAndARecrawlOfTheSameTreeParsesNothing) {
  CrawlAgain(true);
  EXPECT_EQ(Lines("New Document: "), (std::vector<std::string>{"New Document: " + LogPath("a.txt"),
                                                                "New Document: " + LogPath("sub/b.txt"),
                                                                "New Document: " + LogPath("sub/c.txt")}));
  std::vector<int32_t> statistics = Statistics(*crawler);
  EXPECT_EQ(statistics[kNew], 3);
  EXPECT_EQ(statistics[kProcessed], 4);  // three files and a folder
  EXPECT_EQ(statistics[kSeen], 4);
  EXPECT_EQ(statistics[kFolders], 1);
  EXPECT_EQ(observed.optimizes, 1);
  EXPECT_EQ(Keys().size(), 3u);

  CrawlAgain(true);
  EXPECT_EQ(Lines("Not Modified: ").size(), 3u);
  EXPECT_TRUE(Lines("New Document: ").empty());
  EXPECT_TRUE(observed.added.empty());
  EXPECT_TRUE(observed.removed.empty());
  EXPECT_EQ(observed.valueRanges, 1) << "one pass over the indexed values, no lookup per file";
  statistics = Statistics(*crawler);
  EXPECT_EQ(statistics[kUnchanged], 3);
  EXPECT_EQ(statistics[kNew], 0);
  EXPECT_EQ(statistics[kParseErrors], 0);
}

TEST_F(DirCrawlerTest, ATouchedFileReplacesItsOldDocumentAndIsNotCountedAsNew) {
  CrawlAgain(true);
  for (int seconds : {10, -20}) {  // newer, then older than what is indexed
    Touch("sub/b.txt", seconds);
    CrawlAgain(true);
    EXPECT_EQ(Lines("Modified Document: "),
              (std::vector<std::string>{"Modified Document: " + LogPath("sub/b.txt")}));
    EXPECT_EQ(observed.removed.size(), 1u);
    const std::vector<int32_t> statistics = Statistics(*crawler);
    EXPECT_EQ(statistics[kChanged], 1);
    EXPECT_EQ(statistics[kNew], 0);
    EXPECT_EQ(statistics[kDeleted], 0);
    EXPECT_EQ(Keys().size(), 3u);
  }
}

TEST_F(DirCrawlerTest, VanishedFilesFollowDeleteOnMissingSourceUnlessPastTheLastFile) {
  struct Case {
    const char* vanished;
    bool deleteOnMissingSource;
    bool removed;
  };
  for (const Case& c : {Case{"a.txt", true, true}, Case{"a.txt", false, false}, Case{"sub/c.txt", false, true}}) {
    SCOPED_TRACE(std::string(c.vanished) + (c.deleteOnMissingSource ? " delete" : " keep"));
    WriteTreeFile(c.vanished, c.vanished);
    CrawlAgain(true);
    const size_t indexed = Keys().size();
    crawler->SetDeleteOnMissingSource(c.deleteOnMissingSource);
    std::filesystem::remove(tree.Child(c.vanished));
    CrawlAgain(true);
    EXPECT_EQ(Statistics(*crawler)[kDeleted], c.removed ? 1 : 0);
    EXPECT_EQ(observed.removed.size(), c.removed ? 1u : 0u);
    EXPECT_EQ(Keys().size(), c.removed ? indexed - 1 : indexed);
    // Back to a clean index for the next case.
    crawler->SetDeleteOnMissingSource(true);
    CrawlAgain(true);
  }
}

TEST_F(DirCrawlerTest, AFullCrawlRemovesEachOldValueOnceAndParsesEveryFile) {
  CrawlAgain(true);
  const std::vector<WString> keys = Keys();
  CrawlAgain(false);
  std::vector<std::string> removed = observed.removed;
  std::vector<std::string> expected;
  for (const WString& key : keys) expected.push_back(ToUtf8String(key));
  EXPECT_EQ(removed, expected);
  EXPECT_EQ(Lines("New Document: ").size(), 3u);
  const std::vector<int32_t> statistics = Statistics(*crawler);
  EXPECT_EQ(statistics[kNew], 3);
  EXPECT_EQ(statistics[kChanged], 0);
  EXPECT_EQ(statistics[kDeleted], 0);
  EXPECT_EQ(Keys(), keys);
}

TEST_F(DirCrawlerTest, AFolderIsWalkedBeforeAFileItsNamePrefixesAndKeysAscend) {
  WriteTreeFile("a/z.txt", "zulu");
  CrawlAgain(true);
  EXPECT_EQ(Lines("New Document: ")[0], "New Document: " + LogPath("a/z.txt"));
  EXPECT_EQ(Lines("New Document: ")[1], "New Document: " + LogPath("a.txt"));
  const std::vector<WString> keys = Keys();
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 4);
}

// A Linux folder can hold names that differ only in letter case; they would
// share one key, so the first in byte order stands for both and the other
// is skipped, crawl after crawl.
TEST_F(DirCrawlerTest, NamesDifferingOnlyInCaseGiveOneKey) {
  WriteTreeFile("Note.txt", "upper");
  WriteTreeFile("note.txt", "lower");
  for (int crawl = 0; crawl < 2; ++crawl) {
    CrawlAgain(true);
    EXPECT_EQ(Lines("Skipping "), (std::vector<std::string>{"Skipping " + LogPath("note.txt") +
                                                            ".  Reason another name differs from it only in "
                                                            "letter case"}));
  }
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 4);
  EXPECT_EQ(Keys().size(), 4u);
}

TEST_F(DirCrawlerTest, AFileIsOpenedByItsRealNameAndItsUrlIsTheRealPath) {
  const std::string real = WriteTreeFile("Report.TXT", "the report");
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kParseErrors], 0);
  EXPECT_EQ(observed.added[1], real);
  EXPECT_EQ(Lines("New Document: ")[1], "New Document: " + LogPath("report.txt"));
}

TEST_F(DirCrawlerTest, LinksAndSpecialFilesAreNeitherFollowedNorOpened) {
  TempFolder outside;
  WriteWholeFile(outside.Child("secret.txt"), "secret");
  std::filesystem::create_symlink(tree.path(), tree.Child("sub/loop"));
  std::filesystem::create_symlink(outside.Child("secret.txt"), tree.Child("out.txt"));
  std::filesystem::create_symlink(tree.Child("a.txt"), tree.Child("in.txt"));
  ASSERT_EQ(::mkfifo(tree.Child("pipe.txt").c_str(), 0600), 0);
  CrawlAgain(true);
  EXPECT_EQ(Lines("Skipping "),
            (std::vector<std::string>{
                "Skipping " + LogPath("out.txt") +
                    ".  Reason a link to something other than a file under the root directory",
                "Skipping " + LogPath("pipe.txt") + ".  Reason neither a folder nor a regular file",
                "Skipping " + LogPath("sub/loop") + ".  Reason a link to a folder"}));
  std::vector<std::string> added = observed.added;
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::string>{tree.Child("a.txt"), tree.Child("sub/b.txt"), tree.Child("sub/c.txt")}));
  // The link to a file under the root is opened as a file of its own; its
  // content is a.txt's, which the collection took first: a duplicate.
  EXPECT_NE(std::find(observed.calls.begin(), observed.calls.end(), "add " + tree.Child("in.txt") + " 1"),
            observed.calls.end());
  EXPECT_EQ(Statistics(*crawler)[kProcessed], 8);
}

TEST_F(DirCrawlerTest, CrawlersWhoseNamesPrefixOneAnotherKeepTheirDocuments) {
  ObservedCollection other{*collection};
  Ref<DirCrawlerImpl> docs2 = MakeCrawler(u"docs2", other);
  WriteTreeFile("more/d.txt", "delta");
  // docs crawls the folder "sub", docs2 the folder "more".
  crawler->SetRootDirectory(Root() + u"sub");
  docs2->SetRootDirectory(Root() + u"more");
  CrawlAgain(true);
  Crawl(*docs2, other, true);
  ASSERT_EQ(Keys().size(), 3u);
  CrawlAgain(true);
  EXPECT_TRUE(observed.removed.empty());
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 2);
  other.Clear();
  Crawl(*docs2, other, true);
  EXPECT_TRUE(other.removed.empty());
  EXPECT_EQ(Statistics(*docs2)[kUnchanged], 1);
  EXPECT_EQ(Keys().size(), 3u);
  docs2 = nullptr;
}

TEST_F(DirCrawlerTest, ADisallowRuleSkipsAFileAndItsIndexedDocumentGoes) {
  CrawlAgain(true);
  crawler->SetURLFilters({"disallow:sub/b*"});
  CrawlAgain(true);
  EXPECT_EQ(Lines("Skipping "),
            (std::vector<std::string>{"Skipping " + LogPath("sub/b.txt") + ".  Reason disallow:sub/b*"}));
  const std::vector<int32_t> statistics = Statistics(*crawler);
  EXPECT_EQ(statistics[kDeleted], 1);
  EXPECT_EQ(statistics[kUnchanged], 2);  // the files no rule matches pass
  EXPECT_EQ(Keys().size(), 2u);
}

TEST_F(DirCrawlerTest, AnEmptyRootEndsAtOnceAndKeepsTheStatistics) {
  CrawlAgain(true);
  const std::vector<int32_t> before = Statistics(*crawler);
  crawler->SetRootDirectory(u"");
  CrawlAgain(true);
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  EXPECT_TRUE(observed.log.Lines().empty());
  EXPECT_EQ(Statistics(*crawler), before);
  EXPECT_EQ(observed.optimizes + observed.flushes, 0);
}

TEST_F(DirCrawlerTest, ARootThatCannotBeOpenedIsAnErrorInTheGeneralLog) {
  for (const std::string root : {"missing", "a.txt"}) {
    SCOPED_TRACE(root);
    crawler->SetRootDirectory(UTF8ToWide(tree.Child(root)));
    CrawlAgain(true);
    EXPECT_EQ(Statistics(*crawler)[kErrors], 1);
    const std::string line = "In Collection News crawler docs could not reach its root " + tree.Child(root) +
                             "/: The folder " + tree.Child(root) + "/ does not exist or is not a folder\n";
    EXPECT_NE(server.GeneralLogLines().find(line), std::string::npos) << server.GeneralLogLines();
    EXPECT_TRUE(observed.log.Has(1, line.substr(0, line.size() - 1)));
  }
}

// 65001, the Windows code page of UTF-8, is no number of the table: every
// file fails to parse, and the crawl says why once, in the general log and
// in the collection's log.
TEST_F(DirCrawlerTest, AnEncodingNumberOutsideTheTableIsReportedOnceAndEveryFileIsAnError) {
  crawler->SetDefaultCharacterEncoding(65001);
  CrawlAgain(true);
  const std::vector<int32_t> statistics = Statistics(*crawler);
  EXPECT_EQ(statistics[kParseErrors], 3);
  EXPECT_EQ(statistics[kNew], 0);
  EXPECT_TRUE(Keys().empty());
  const std::string line =
      "In Collection News crawler docs: encoding 65001 is not one of the encodings; see "
      "Server.getAvailableEncodings() for their numbers (UTF-8 is 13)";
  const std::string general = server.GeneralLogLines();
  const size_t first = general.find(line + "\n");
  EXPECT_NE(first, std::string::npos) << general;
  EXPECT_EQ(general.find(line, first + 1), std::string::npos) << "once";
  int atLevel1 = 0;
  for (const CapturingLogSink::Line& logged : observed.log.Lines()) {
    if (logged.level == 1 && logged.text == line) ++atLevel1;
  }
  EXPECT_EQ(atLevel1, 1);

  // Back to UTF-8, the same files are indexed and nothing is said.
  crawler->SetDefaultCharacterEncoding(13);
  const size_t before = server.GeneralLogLines().size();
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kNew], 3);
  EXPECT_EQ(server.GeneralLogLines().find("is not one of the encodings", before), std::string::npos);
}

TEST_F(DirCrawlerTest, ARootThatCannotBeListedRemovesNoneOfItsDocuments) {
  CrawlAgain(true);
  const std::string moved = tree.path() + "-moved";
  std::filesystem::rename(tree.path(), moved);
  CrawlAgain(true);
  std::filesystem::rename(moved, tree.path());
  EXPECT_EQ(Statistics(*crawler)[kErrors], 1);
  EXPECT_EQ(Statistics(*crawler)[kDeleted], 0);
  EXPECT_TRUE(observed.removed.empty());
  // Back in place, every file is unchanged.
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 3);
}

TEST_F(DirCrawlerTest, AfterRemovingTheCrawledDocumentsEveryFileIsNew) {
  CrawlAgain(true);
  crawler->RemoveCrawledArticles();
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kNew], 3);
  EXPECT_EQ(Lines("New Document: ").size(), 3u);
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 3);
}

// With the crawler's default set (ISO-8859-1), pages and files in UTF-8
// read right, declared or not, and Latin-1 text still does.
TEST_F(DirCrawlerTest, Utf8PagesAndFilesReadRightWithTheDefaultCharset) {
  ASSERT_EQ(crawler->GetDefaultCharacterEncoding(), 0);
  WriteTreeFile("zoll.html",
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Zoll \xE2\x80\x94 Regeln</title></head>"
                "<body><p>Die Regulierungsbeh\xC3\xB6rde pr\xC3\xBC" "ft alles.</p></body></html>");
  WriteTreeFile("old.html",
                "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                "<title>Stra\xC3\x9F" "e</title></head><body>Stra\xC3\x9F" "enverkehrsordnung</body></html>");
  WriteTreeFile("note.txt", "Rien n'a \xC3\xA9t\xC3\xA9 trouv\xC3\xA9 ici.");
  WriteTreeFile("latin.txt", "D\xE9j\xE0 entendu.");
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kNew], 7);
  collection->Flush(false);

  const auto titlesFound = [this](const WString& query) {
    QueryRequest request;
    request.query = query;
    SearchResultSet results;
    EXPECT_TRUE(collection->Search(request, 1, 10, results));
    std::vector<std::string> titles;
    for (const ResultHit& hit : results.results) {
      for (const Ref<DocAttribute>& attribute : hit.attributes) {
        if (attribute->name == u"__title") titles.push_back(ToUtf8String(attribute->value));
      }
    }
    return titles;
  };
  EXPECT_EQ(titlesFound(u"Regulierungsbeh\u00F6rde"), std::vector<std::string>{"Zoll \xE2\x80\x94 Regeln"});
  EXPECT_EQ(titlesFound(u"Stra\u00DFenverkehrsordnung"), std::vector<std::string>{"Stra\xC3\x9F" "e"});
  EXPECT_EQ(titlesFound(u"trouv\u00E9"), std::vector<std::string>{"note.txt"});
  EXPECT_EQ(titlesFound(u"d\u00E9j\u00E0"), std::vector<std::string>{"latin.txt"});
}

TEST_F(DirCrawlerTest, AStoppedCrawlRemovesNothingAfterTheStopAndWritesItsStatistics) {
  WriteTreeFile("z.txt", "zulu");
  CrawlAgain(true);
  std::filesystem::remove(tree.Child("z.txt"));
  std::filesystem::remove(tree.Child("sub/c.txt"));
  WriteTreeFile("0.txt", "zero");
  observed.afterAdd = [this] { crawler->Stop(); };
  CrawlAgain(true);
  observed.afterAdd = nullptr;
  EXPECT_EQ(observed.added.size(), 1u);
  EXPECT_TRUE(observed.removed.empty());
  EXPECT_EQ(observed.optimizes + observed.flushes, 0);
  // The statistics file holds the partial crawl.
  int32_t type = 0;
  ObservedCollection again{*collection};
  Ref<ICrawler> loaded = LoadDirCrawler(OpenCrawlerFile(collection->GetDirectory(), u"docs", type), &again);
  EXPECT_EQ(Statistics(static_cast<DirCrawlerImpl&>(*loaded))[kNew], 1);
  EXPECT_EQ(Statistics(static_cast<DirCrawlerImpl&>(*loaded))[kProcessed], 1);
  // The next crawl takes a fresh range and removes the vanished files.
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kDeleted], 2);
}

}  // namespace
}  // namespace Toveld::Testing
