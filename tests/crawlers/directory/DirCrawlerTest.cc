// The directory crawler over a real collection and a temporary tree: what
// a crawl adds, keeps and removes, what it counts and logs, and the files
// it refuses to follow or open.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "collections/CrawlerTypeHook.h"
#include "collections/documents/Document.h"
#include "crawlers/directory/DirFileKeys.h"
#include "runtime/ErrorCodes.h"
#include "runtime/SortableNumbers.h"
#include "runtime/Utf8.h"
#include "tests/crawlers/directory/TreeCrawlFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/LastCrawlTimeRule.h"

namespace Toveld::Testing {
namespace {

using DirCrawlerTest = TreeCrawlFixture;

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

  // Loaded again from its files, the crawler knows as much.
  int32_t type = 0;
  crawler = Ref<DirCrawlerImpl>(static_cast<DirCrawlerImpl*>(
      LoadDirCrawler(OpenCrawlerFile(collection->GetDirectory(), u"docs", type), &observed).get()));
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 3);
  EXPECT_EQ(observed.valueRanges, 1);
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

// A vanished file past the last file walked (sub/c.txt sorts after every
// file of the tree) follows the setting as one between two walked files; a
// full crawl removes it whatever the setting. Each removal counts.
TEST_F(DirCrawlerTest, VanishedFilesFollowDeleteOnMissingSourceWhereverTheySort) {
  struct Case {
    const char* vanished;
    bool smart;
    bool deleteOnMissingSource;
    bool removed;
  };
  for (const Case& c : {Case{"a.txt", true, true, true}, Case{"a.txt", true, false, false},
                        Case{"sub/c.txt", true, true, true}, Case{"sub/c.txt", true, false, false},
                        Case{"a.txt", false, false, true}, Case{"sub/c.txt", false, false, true}}) {
    SCOPED_TRACE(std::string(c.vanished) + (c.smart ? " smart" : " full") +
                 (c.deleteOnMissingSource ? " delete" : " keep"));
    WriteTreeFile(c.vanished, c.vanished);
    CrawlAgain(true);
    const size_t indexed = Keys().size();
    crawler->SetDeleteOnMissingSource(c.deleteOnMissingSource);
    std::filesystem::remove(tree.Child(c.vanished));
    CrawlAgain(c.smart);
    EXPECT_EQ(Statistics(*crawler)[kDeleted], c.removed ? 1 : 0);
    // A full crawl also takes out the old values of the files it indexes again.
    if (c.smart) {
      EXPECT_EQ(observed.removed.size(), c.removed ? 1u : 0u);
    }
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

// A Linux folder can hold names that differ only in letter case: each is a
// file, and a document, of its own, found by its own words under its own
// name. The first of them in byte order keeps the key every file had before
// such names were told apart, so an index crawled then is read as before.
TEST_F(DirCrawlerTest, NamesDifferingOnlyInCaseAreDocumentsOfTheirOwn) {
  // Before twins appear: the keys are the lower-cased paths crawls kept
  // before, so a tree without twins recrawled finds every file unchanged.
  WriteTreeFile("DRAFTS/plan.txt", "planupper");
  WriteTreeFile("Note.txt", "noteupper");
  CrawlAgain(true);
  std::vector<WString> expected;
  for (const char* name : {"DRAFTS/plan.txt", "Note.txt", "a.txt", "sub/b.txt", "sub/c.txt"}) {
    expected.push_back(KeyOf(name));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Keys(), expected);
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 5);
  EXPECT_TRUE(observed.added.empty());

  // Twins of a file and of a folder: each new one is added, and nothing
  // indexed before changes.
  WriteTreeFile("drafts/plan.txt", "planlower");
  WriteTreeFile("note.txt", "notelower");
  CrawlAgain(true);
  std::vector<std::string> added = observed.added;
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::string>{tree.Child("drafts/plan.txt"), tree.Child("note.txt")}));
  EXPECT_TRUE(observed.removed.empty());
  std::vector<int32_t> statistics = Statistics(*crawler);
  EXPECT_EQ(statistics[kNew], 2);
  EXPECT_EQ(statistics[kUnchanged], 5);
  EXPECT_EQ(statistics[kErrors], 0);
  EXPECT_EQ(Lines("New Document: "), (std::vector<std::string>{"New Document: " + LogPath("drafts/plan.txt"),
                                                                "New Document: " + LogPath("note.txt")}));
  const std::vector<WString> keys = Keys();
  EXPECT_EQ(keys.size(), 7u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  for (const char* name : {"DRAFTS/plan.txt", "Note.txt"}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), KeyOf(name)), keys.end()) << name;
  }
  const struct {
    const char16_t* word;
    const char* path;
  } words[] = {{u"planupper", "DRAFTS/plan.txt"}, {u"planlower", "drafts/plan.txt"},
               {u"noteupper", "Note.txt"},        {u"notelower", "note.txt"}};
  for (const auto& w : words) EXPECT_EQ(Found(w.word, u"__url"), std::vector<std::string>{tree.Child(w.path)});

  // Unchanged, the tree parses nothing; a touched twin is a changed file,
  // the other untouched.
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 7);
  EXPECT_TRUE(observed.added.empty());
  Touch("drafts/plan.txt", 10);
  CrawlAgain(true);
  statistics = Statistics(*crawler);
  EXPECT_EQ(statistics[kChanged], 1);
  EXPECT_EQ(statistics[kUnchanged], 6);
  EXPECT_EQ(observed.added, std::vector<std::string>{tree.Child("drafts/plan.txt")});
  EXPECT_EQ(Keys().size(), 7u);
}

// Deleting one of two names that differ only in letter case removes that
// one's document only: smart or full crawl, twin files or twin folders,
// whichever of the two goes, and also when both have the same time. The
// other keeps its document, and the crawls after find it unchanged. A URL
// that no document has, in another letter case, removes neither.
TEST_F(DirCrawlerTest, DeletingOneOfTwoNamesAlikeButForCaseRemovesItsOwnDocumentOnly) {
  for (const bool folders : {false, true}) {
    for (const bool upperGoes : {true, false}) {
      for (const bool smart : {true, false}) {
        const std::string upper = folders ? "DRAFTS/plan.txt" : "Notes.txt";
        const std::string lower = folders ? "drafts/plan.txt" : "notes.txt";
        SCOPED_TRACE(std::string(upperGoes ? upper : lower) + " deleted, " + (smart ? "smart" : "full") + " crawl");
        WriteTreeFile(upper, "upperword");
        WriteTreeFile(lower, "lowerword");
        for (const std::string& name : {upper, lower}) SetModified(name, {1766000000, 0});
        CrawlAgain(true);
        ASSERT_EQ(Found(u"upperword", u"__url"), std::vector<std::string>{tree.Child(upper)});
        ASSERT_EQ(Found(u"lowerword", u"__url"), std::vector<std::string>{tree.Child(lower)});
        collection->RemoveDocument(Root() + (folders ? u"Drafts/plan.txt" : u"NOTES.TXT"));
        EXPECT_EQ(collection->GetNumberOfDocuments(kLanguageAll), 5);

        if (folders) {
          // What the crawler knows of its keys lasts a restart.
          int32_t type = 0;
          crawler = Ref<DirCrawlerImpl>(static_cast<DirCrawlerImpl*>(
              LoadDirCrawler(OpenCrawlerFile(collection->GetDirectory(), u"docs", type), &observed).get()));
        }
        const std::string& gone = upperGoes ? upper : lower;
        const std::string& kept = upperGoes ? lower : upper;
        const WString goneWord = upperGoes ? u"upperword" : u"lowerword";
        const WString keptWord = upperGoes ? u"lowerword" : u"upperword";
        const auto entry = [folders](const std::string& name) { return folders ? name.substr(0, name.find('/')) : name; };
        std::filesystem::remove_all(tree.Child(entry(gone)));
        CrawlAgain(smart);
        EXPECT_EQ(Found(keptWord, u"__url"), std::vector<std::string>{tree.Child(kept)});
        EXPECT_TRUE(Found(goneWord, u"__url").empty());
        EXPECT_EQ(collection->GetNumberOfDocuments(kLanguageAll), 4);
        if (smart) {
          EXPECT_EQ(Statistics(*crawler)[kDeleted], 1);
          EXPECT_EQ(Statistics(*crawler)[kUnchanged], 4);
          EXPECT_TRUE(observed.added.empty());
        }
        CrawlAgain(true);
        EXPECT_EQ(Statistics(*crawler)[kUnchanged], 4);
        EXPECT_TRUE(observed.added.empty());
        EXPECT_TRUE(observed.removed.empty());
        EXPECT_EQ(Found(keptWord, u"__url"), std::vector<std::string>{tree.Child(kept)});

        std::filesystem::remove_all(tree.Child(entry(kept)));
        CrawlAgain(true);
        ASSERT_EQ(Keys().size(), 3u);
      }
    }
  }
}

// A name that kept its marked name when its twin was deleted keeps it when
// another twin comes, even one that sorts after it; the crawls after find
// every file unchanged, after a restart too.
TEST_F(DirCrawlerTest, ANameThatKeptItsMarkedNameKeepsItWhenAnotherTwinComes) {
  WriteTreeFile("AB.txt", "firsttwin");
  WriteTreeFile("Ab.txt", "secondtwin");
  for (const char* name : {"AB.txt", "Ab.txt"}) SetModified(name, {1766000000, 0});
  CrawlAgain(true);
  std::filesystem::remove(tree.Child("AB.txt"));
  CrawlAgain(true);
  int32_t type = 0;
  crawler = Ref<DirCrawlerImpl>(static_cast<DirCrawlerImpl*>(
      LoadDirCrawler(OpenCrawlerFile(collection->GetDirectory(), u"docs", type), &observed).get()));
  WriteTreeFile("ab.txt", "thirdtwin");
  SetModified("ab.txt", {1766000000, 0});
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kNew], 1);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 4);
  EXPECT_EQ(Found(u"secondtwin", u"__url"), std::vector<std::string>{tree.Child("Ab.txt")});
  EXPECT_EQ(Found(u"thirdtwin", u"__url"), std::vector<std::string>{tree.Child("ab.txt")});
  EXPECT_TRUE(Found(u"firsttwin", u"__url").empty());
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 5);
  EXPECT_TRUE(observed.added.empty());
  EXPECT_TRUE(observed.removed.empty());
}

// A file rewritten with the same size within the second the crawl read it
// in is a changed file: the next smart crawl takes its new text.
TEST_F(DirCrawlerTest, ARewriteWithinTheSameSecondIsAChangedFile) {
  WriteTreeFile("report.txt", "firstdraft words");
  SetModified("report.txt", {1766000000, 100000000});
  CrawlAgain(true);
  WriteTreeFile("report.txt", "finaldraft words");
  SetModified("report.txt", {1766000000, 900000000});
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kChanged], 1);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 3);
  EXPECT_EQ(Found(u"finaldraft"), std::vector<std::string>{"report.txt"});
  EXPECT_TRUE(Found(u"firstdraft").empty());
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 4);
}

// A tree indexed before keys had nanoseconds (its keys end with whole
// seconds) is read as before: a smart crawl of the unchanged tree adds and
// removes nothing; a file changed since is indexed again under a key with
// its nanoseconds.
TEST_F(DirCrawlerTest, AnIndexWhoseKeysHaveWholeSecondsIsReadAsBefore) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.txt", "alpha"}, {"sub/b.txt", "bravo"}, {"sub/c.txt", "charlie"}};
  for (const auto& [name, text] : files) {
    SetModified(name, {1766000000, 250000000});
    // The document a crawl of a release before made of the file.
    auto* document = new Document(UTF8ToWide(text).c_str(), 0);
    document->AddStringAttribute(u"__title", UTF8ToWide(name.substr(name.rfind('/') + 1)).c_str());
    document->AddStringAttribute(u"__uri", KeyOf(name, true).c_str());
    document->AddStringAttribute(u"__url", UTF8ToWide(tree.Child(name)).c_str());
    document->AddStringAttribute(u"__crawler", u"docs");
    document->AddTimeAttribute(u"__modified", 1766000000);
    ASSERT_EQ(collection->AddDocument(document), 0);
  }
  collection->Flush(false);
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 3);
  EXPECT_TRUE(observed.added.empty());
  EXPECT_TRUE(observed.removed.empty());

  WriteTreeFile("sub/b.txt", "bravissimo");
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kChanged], 1);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 2);
  EXPECT_EQ(Found(u"bravissimo"), std::vector<std::string>{"b.txt"});
  std::vector<WString> expected{KeyOf("a.txt", true), KeyOf("sub/b.txt"), KeyOf("sub/c.txt", true)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Keys(), expected);
}

// A page that names another document in its meta, or sets what the crawl
// sets, changes nothing of the crawl's: the other document stays, and the
// page is its own file.
TEST_F(DirCrawlerTest, APageCannotNameItselfAsAnotherDocument) {
  WriteTreeFile("victim/report.txt", "victimword");
  WriteTreeFile("page.html",
                "<html><head><title>Page</title><meta name=\"__url\" content=\"" + tree.Child("victim/report.txt") +
                    "\"><meta name=\"__TITLE\" content=\"Forged\"><meta name=\"__crawler\" content=\"other\">"
                    "</head><body>pageword</body></html>");
  CrawlAgain(true);
  EXPECT_EQ(Found(u"victimword", u"__url"), std::vector<std::string>{tree.Child("victim/report.txt")});
  EXPECT_EQ(Found(u"pageword", u"__url"), std::vector<std::string>{tree.Child("page.html")});
  EXPECT_EQ(Found(u"pageword"), std::vector<std::string>{"Page"});
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 5);
  EXPECT_EQ(Found(u"victimword", u"__url"), std::vector<std::string>{tree.Child("victim/report.txt")});
}

// A name that is not UTF-8 (Latin-1 here) is a file, or a folder, like
// any other: indexed, found, unchanged on a recrawl and removed once
// deleted; the log shows its stray bytes percent-encoded.
TEST_F(DirCrawlerTest, NamesThatAreNotUtf8AreIndexedFoundAndRemovedWhenDeleted) {
  WriteTreeFile("caf\xE9.txt", "latinname words");
  WriteTreeFile("r\xE9sum\xE9/cv.txt", "curriculum words");
  CrawlAgain(true);
  const std::string file = ToUtf8String(Root() + u"caf\xDCE9.txt");
  const std::string cv = ToUtf8String(Root() + u"r\xDCE9sum\xDCE9/cv.txt");
  EXPECT_EQ(Statistics(*crawler)[kNew], 5);
  EXPECT_EQ(Statistics(*crawler)[kErrors], 0);
  EXPECT_EQ(Found(u"latinname", u"__url"), std::vector<std::string>{file});
  EXPECT_EQ(Found(u"curriculum", u"__url"), std::vector<std::string>{cv});
  const std::vector<std::string> lines = Lines("New Document: ");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "New Document: " + LogPath("caf%E9.txt")), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "New Document: " + LogPath("r%E9sum%E9/cv.txt")), lines.end());

  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 5);
  EXPECT_TRUE(observed.added.empty());

  std::filesystem::remove(tree.Child("caf\xE9.txt"));
  std::filesystem::remove_all(tree.Child("r\xE9sum\xE9"));
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kDeleted], 2);
  EXPECT_TRUE(Found(u"latinname", u"__url").empty());
  EXPECT_TRUE(Found(u"curriculum", u"__url").empty());
  EXPECT_EQ(Keys().size(), 3u);
}

// On Linux '\' is a character of a name: "a\b.txt" and the file b.txt of
// the folder a are two files with keys of their own, and each goes when it
// is deleted. So are names that differ only in letter case, whatever
// capitals the later ones hold.
TEST_F(DirCrawlerTest, BackslashesAndCapitalsOfTwinsMakeNamesOfTheirOwn) {
  WriteTreeFile("a\\b.txt", "backslash words");
  WriteTreeFile("a/b.txt", "slash words");
  WriteTreeFile("X\\y/z.txt", "folder words");
  WriteTreeFile("Ab.txt", "upperfirst");
  WriteTreeFile("aB.txt", "uppersecond");
  WriteTreeFile("ab.txt", "lowerall");
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kNew], 9);
  EXPECT_EQ(Keys().size(), 9u);
  EXPECT_EQ(Found(u"backslash", u"__url"), std::vector<std::string>{tree.Child("a\\b.txt")});
  EXPECT_EQ(Found(u"folder", u"__url"), std::vector<std::string>{tree.Child("X\\y/z.txt")});
  EXPECT_EQ(Found(u"uppersecond", u"__url"), std::vector<std::string>{tree.Child("aB.txt")});
  EXPECT_EQ(Found(u"lowerall", u"__url"), std::vector<std::string>{tree.Child("ab.txt")});

  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 9);
  EXPECT_TRUE(Lines("Modified Document: ").empty());
  EXPECT_TRUE(Lines("New Document: ").empty());

  std::filesystem::remove(tree.Child("a/b.txt"));
  std::filesystem::remove(tree.Child("aB.txt"));
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kDeleted], 2);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 7);
  EXPECT_TRUE(Found(u"slash", u"__url").empty());
  EXPECT_TRUE(Found(u"uppersecond", u"__url").empty());
  EXPECT_EQ(Found(u"backslash", u"__url"), std::vector<std::string>{tree.Child("a\\b.txt")});
  EXPECT_EQ(Found(u"lowerall", u"__url"), std::vector<std::string>{tree.Child("ab.txt")});
  EXPECT_EQ(Keys().size(), 7u);
}

// A file's key is the same from one crawl to the next whatever the length
// of its path: unchanged files stay, a touched one changes, a deleted one
// goes, and no key is longer than the index keeps.
TEST_F(DirCrawlerTest, AKeyOfAnyLengthIsTheSameFromOneCrawlToTheNext) {
  const std::string name(100, 'n');
  // Paths below the root of about 100, 300, 500, 700 and 1200 bytes.
  std::vector<std::string> files;
  std::string folder;
  for (int depth = 0; depth < 12; ++depth) {
    if (depth % 2 == 0 || depth == 11) files.push_back(folder + "f" + std::to_string(depth) + ".txt");
    folder += name + std::to_string(depth) + "/";
  }
  for (size_t i = 0; i < files.size(); ++i) WriteTreeFile(files[i], "depth words" + std::to_string(i));
  const size_t all = files.size() + 3;
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kNew], static_cast<int32_t>(all));
  std::vector<WString> keys = Keys();
  ASSERT_EQ(keys.size(), all);
  for (const WString& key : keys) EXPECT_LE(key.size(), DirFileKeys::kMaxKeyLength);

  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], static_cast<int32_t>(all));
  EXPECT_TRUE(observed.added.empty());
  EXPECT_TRUE(observed.removed.empty());
  EXPECT_EQ(Keys(), keys);

  Touch(files.back(), 10);
  std::filesystem::remove(tree.Child(files[files.size() - 2]));
  CrawlAgain(true);
  const std::vector<int32_t> statistics = Statistics(*crawler);
  EXPECT_EQ(statistics[kChanged], 1);
  EXPECT_EQ(statistics[kDeleted], 1);
  EXPECT_EQ(statistics[kNew], 0);
  EXPECT_EQ(statistics[kUnchanged], static_cast<int32_t>(all - 2));
  EXPECT_EQ(observed.added, std::vector<std::string>{tree.Child(files.back())});
  EXPECT_EQ(Found(u"words" + WidenLatin1(std::to_string(files.size() - 1)), u"__url"),
            std::vector<std::string>{tree.Child(files.back())});
  EXPECT_EQ(Keys().size(), all - 1);
  // A full crawl parses every file again and leaves one key each.
  CrawlAgain(false);
  EXPECT_EQ(Statistics(*crawler)[kNew], static_cast<int32_t>(all - 1));
  EXPECT_EQ(Keys().size(), all - 1);
}

// A sub-folder that cannot be listed, or an entry whose status cannot be
// read, says nothing of its files: an error, their documents stay, and the
// rest of the tree is crawled as ever.
TEST_F(DirCrawlerTest, AnEntryThatCannotBeReadKeepsItsDocumentsAndIsAnError) {
  WriteTreeFile("locked/inner/x.txt", "lockedwords");
  WriteTreeFile("locked/" + std::string(200, 'l') + "/" + std::string(200, 'm') + "/" + std::string(100, 'o') +
                    "/deep.txt",
                "deeplocked words");
  WriteTreeFile("nosearch/y.txt", "searchwords");
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kNew], 6);
  std::filesystem::remove(tree.Child("a.txt"));
  ::chmod(tree.Child("locked").c_str(), 0);
  ::chmod(tree.Child("nosearch").c_str(), 0444);
  observed.Clear();
  CrawlAsAUser(*crawler, observed, true);
  ::chmod(tree.Child("locked").c_str(), 0755);
  ::chmod(tree.Child("nosearch").c_str(), 0755);

  const std::vector<int32_t> statistics = Statistics(*crawler);
  EXPECT_EQ(statistics[kErrors], 2);    // the folder, and y.txt
  EXPECT_EQ(statistics[kDeleted], 1);   // a.txt, gone before them
  EXPECT_EQ(statistics[kUnchanged], 2);
  EXPECT_EQ(observed.removed.size(), 1u);
  EXPECT_TRUE(observed.log.Has(1, "Crawl Failed.  Error accessing directory: " + LogPath("locked/") +
                                     " (Permission denied)"));
  EXPECT_TRUE(observed.log.Has(1, "Warning.  Could not stat: " + LogPath("nosearch/y.txt") + " (Permission denied)"));
  for (const char16_t* word : {u"lockedwords", u"deeplocked", u"searchwords"}) {
    EXPECT_EQ(Found(word, u"__url").size(), 1u) << ToUtf8String(word);
  }
  // Readable again, every file is as it was.
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 5);
  EXPECT_EQ(Statistics(*crawler)[kErrors], 0);
  EXPECT_TRUE(observed.removed.empty());
}

// Under a virtual mapping to a URL, a result's "__url" names the file with
// the characters of its path percent-encoded; "__raw_url" is the path.
TEST_F(DirCrawlerTest, AMappedUrlNamesTheFileItsPathNames) {
  crawler->SetVirtualMapping(u"http://host/docs/");
  const struct {
    const char* name;
    const char16_t* word;
    const char* url;
  } files[] = {
      {"with space.txt", u"spaceword", "with%20space.txt"},
      {"hash#frag.txt", u"hashword", "hash%23frag.txt"},
      {"quest?ion.txt", u"questword", "quest%3Fion.txt"},
      {"pct%20x.txt", u"percentword", "pct%2520x.txt"},
      {"dir/caf\xE9.txt", u"latinword", "dir/caf%E9.txt"},
  };
  for (const auto& f : files) WriteTreeFile(f.name, ToUtf8String(f.word));
  CrawlAgain(true);
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Found(f.word, u"__url"), std::vector<std::string>{std::string("http://host/docs/") + f.url});
    EXPECT_EQ(Found(f.word, u"__raw_url"), std::vector<std::string>{ToUtf8String(Root() + DecodeSystemName(f.name))});
  }
}

// A text file's markup and an HTML page's escaped markup come back in the
// passages as text, never as markup of their own.
TEST_F(DirCrawlerTest, PassagesShowADocumentsMarkupAsText) {
  WriteTreeFile("x.txt", "<script>alert(1)</script> danger zone");
  WriteTreeFile("y.html", "<html><body>&lt;script&gt;alert(2)&lt;/script&gt; danger zone</body></html>");
  CrawlAgain(true);
  collection->Flush(false);
  QueryRequest request;
  request.query = u"danger";
  SearchResultSet results;
  ASSERT_TRUE(collection->Search(request, 1, 10, results));
  ASSERT_EQ(results.results.size(), 2u);
  for (const ResultHit& hit : results.results) {
    ASSERT_FALSE(hit.passage.empty());
    const std::string passage = ToUtf8String(hit.passage[0]);
    EXPECT_NE(passage.find("&lt;script&gt;alert("), std::string::npos) << passage;
    EXPECT_EQ(passage.find("<script"), std::string::npos) << passage;
    EXPECT_NE(passage.find("<span class='qword'>danger</span>"), std::string::npos) << passage;
  }
}

TEST_F(DirCrawlerTest, AFileIsOpenedByItsRealNameAndItsUrlIsTheRealPath) {
  const std::string real = WriteTreeFile("Report.TXT", "the report");
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kParseErrors], 0);
  EXPECT_EQ(observed.added[1], real);
  EXPECT_EQ(Lines("New Document: ")[1], "New Document: " + LogPath("Report.TXT"));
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

// A full crawl removes each file's old document and adds the file again.
// Of two files of one text, the one walked first is indexed and the other
// is counted as a duplicate of it, every crawl, also when the removals of
// other files' old documents come between the two after the first one's
// add has ended (forced here: each add waits until its document is in its
// partition's memory, not yet searchable).
TEST_F(DirCrawlerTest, EveryFullCrawlKeepsTheFirstOfTwoFilesOfOneTextAndCountsTheOtherAsADuplicate) {
  WriteTreeFile("mount/m.txt", "twin text");
  WriteTreeFile("util/m.txt", "twin text");
  std::atomic<int> accepted{0};
  observed.afterAdd = [&] {
    ++accepted;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (InMemory() < accepted) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "an add did not reach its partition";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  for (const bool smartRecrawl : {true, false, false, false}) {
    SCOPED_TRACE(smartRecrawl ? "the first crawl" : "a full crawl");
    // Each crawl ends with its documents on disk: none in memory.
    accepted = 0;
    CrawlAgain(smartRecrawl);
    EXPECT_EQ(Statistics(*crawler)[kDuplicates], 1);
    EXPECT_EQ(Keys().size(), 4u);
    EXPECT_EQ(Found(u"twin", u"__url"), std::vector<std::string>{tree.Child("mount/m.txt")});
  }
}

// A file whose text is a document's of the collection is refused as its
// duplicate; when that document's file is gone from the tree (the file
// moved, or the tree was built again at new paths), the crawl finds out
// only when the walk reaches or passes the old path, after it refused the
// file, and takes the file again then. Each case changes the tree crawled
// once (the fixture's a.txt, sub/b.txt and sub/c.txt, and the case's own
// files) and crawls it: what the counts say, which files a search of the
// text finds, and that a smart crawl after it finds every indexed file
// unchanged and the same files.
struct RefusedFileCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> before;  // path, text
  std::vector<std::pair<std::string, std::string>> moves;   // from, to
  std::vector<std::pair<std::string, std::string>> writes;  // path, text
  std::vector<std::pair<std::string, std::string>> links;   // link, what it holds
  std::vector<std::string> removes;
  bool smartRecrawl;
  int32_t added;
  int32_t changed;
  int32_t deleted;
  int32_t duplicates;
  WString query;
  std::vector<std::string> found;
  size_t keys;
};

void PrintTo(const RefusedFileCase& c, std::ostream* out) { *out << c.name; }

class DirCrawlerRefusedFileTest : public TreeCrawlFixture, public ::testing::WithParamInterface<RefusedFileCase> {};

TEST_P(DirCrawlerRefusedFileTest, AFileRefusedAsACopyOfAFileGoneIsIndexedAndATwinInTheTreeKeepsItRefused) {
  const RefusedFileCase& c = GetParam();
  for (const auto& [path, text] : c.before) WriteTreeFile(path, text);
  CrawlAgain(true);
  for (const auto& [from, to] : c.moves) {
    std::filesystem::create_directories(std::filesystem::path(tree.Child(to)).parent_path());
    std::filesystem::rename(tree.Child(from), tree.Child(to));
  }
  for (const auto& [path, text] : c.writes) WriteTreeFile(path, text);
  for (const auto& [link, target] : c.links) {
    std::filesystem::create_directories(std::filesystem::path(tree.Child(link)).parent_path());
    std::filesystem::create_symlink(target, tree.Child(link));
  }
  for (const std::string& path : c.removes) std::filesystem::remove(tree.Child(path));
  std::vector<std::string> found;
  for (const std::string& path : c.found) found.push_back(tree.Child(path));

  CrawlAgain(c.smartRecrawl);
  std::vector<int32_t> statistics = Statistics(*crawler);
  EXPECT_EQ(statistics[kNew], c.added);
  EXPECT_EQ(statistics[kChanged], c.changed);
  EXPECT_EQ(statistics[kDeleted], c.deleted);
  EXPECT_EQ(statistics[kDuplicates], c.duplicates);
  EXPECT_EQ(statistics[kErrors], 0);
  EXPECT_EQ(Found(c.query, u"__url"), found);
  EXPECT_EQ(Keys().size(), c.keys);
  // A file offered again is logged once.
  std::vector<std::string> lines = Lines("");
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end());

  // The keys of the files taken at the end are those of any indexed file;
  // a file still refused is offered again, and refused again.
  CrawlAgain(true);
  statistics = Statistics(*crawler);
  EXPECT_EQ(statistics[kUnchanged], static_cast<int32_t>(c.keys));
  EXPECT_EQ(statistics[kNew], 0);
  EXPECT_EQ(statistics[kChanged], 0);
  EXPECT_EQ(statistics[kDeleted], 0);
  EXPECT_EQ(statistics[kDuplicates], c.duplicates);
  EXPECT_EQ(Found(c.query, u"__url"), found);
  EXPECT_EQ(Keys().size(), c.keys);
}

// "b" and "0" are walked before "a.txt", "sub" and "z".
INSTANTIATE_TEST_SUITE_P(
    Cases, DirCrawlerRefusedFileTest,
    ::testing::Values(
        RefusedFileCase{"MovedToAnEarlierFolderSmart", {{"z/m.txt", "moved text"}}, {{"z/m.txt", "b/m.txt"}}, {}, {}, {},
                        true, 1, 0, 1, 0, u"moved", {"b/m.txt"}, 4},
        // A full crawl counts every file it indexes as new.
        RefusedFileCase{"MovedToAnEarlierFolderFull", {{"z/m.txt", "moved text"}}, {{"z/m.txt", "b/m.txt"}}, {}, {}, {},
                        false, 4, 0, 1, 0, u"moved", {"b/m.txt"}, 4},
        RefusedFileCase{"TreeRebuiltAtNewPathsSmart",
                        {},
                        {{"a.txt", "0/a.txt"}, {"sub/b.txt", "0/b.txt"}, {"sub/c.txt", "0/c.txt"}},
                        {},
                        {},
                        {"sub"},
                        true, 3, 0, 3, 0, u"charlie", {"0/c.txt"}, 3},
        RefusedFileCase{"TreeRebuiltAtNewPathsFull",
                        {},
                        {{"a.txt", "0/a.txt"}, {"sub/b.txt", "0/b.txt"}, {"sub/c.txt", "0/c.txt"}},
                        {},
                        {},
                        {"sub"},
                        false, 3, 0, 3, 0, u"charlie", {"0/c.txt"}, 3},
        // Of two copies of the file moved, the one walked first is taken.
        RefusedFileCase{"CopiedToTwoEarlierFoldersSmart", {{"z/m.txt", "moved text"}}, {},
                        {{"b/m.txt", "moved text"}, {"d/m.txt", "moved text"}}, {}, {"z/m.txt"},
                        true, 1, 0, 1, 1, u"moved", {"b/m.txt"}, 4},
        RefusedFileCase{"CopiedToTwoEarlierFoldersFull", {{"z/m.txt", "moved text"}}, {},
                        {{"b/m.txt", "moved text"}, {"d/m.txt", "moved text"}}, {}, {"z/m.txt"},
                        false, 4, 0, 1, 1, u"moved", {"b/m.txt"}, 4},
        // The copy walked after the new file stays, with its document: a
        // file removed after the new one's refusal does not let it in.
        RefusedFileCase{"ACopyWhoseTwinStaysSmart", {{"y/m.txt", "moved text"}}, {}, {{"b/m.txt", "moved text"}},
                        {}, {"sub/c.txt"}, true, 0, 0, 1, 1, u"moved", {"y/m.txt"}, 3},
        RefusedFileCase{"ACopyWhoseTwinStaysFull", {{"y/m.txt", "moved text"}}, {}, {{"b/m.txt", "moved text"}},
                        {}, {"sub/c.txt"}, false, 3, 0, 1, 1, u"moved", {"y/m.txt"}, 3},
        // A link walked before the file moved, which it names, is opened
        // again through the link.
        RefusedFileCase{"ALinkToTheMovedFileWalkedBeforeIt", {{"z/m.txt", "moved text"}}, {{"z/m.txt", "y/m.txt"}},
                        {}, {{"b/m.txt", "../y/m.txt"}}, {}, true, 1, 0, 1, 1, u"moved", {"b/m.txt"}, 4},
        // A file changed to the text of a file removed is a changed file.
        RefusedFileCase{"ChangedToTheTextOfAFileGone", {}, {}, {{"a.txt", "charlie"}}, {}, {"sub/c.txt"},
                        true, 0, 1, 1, 0, u"charlie", {"a.txt"}, 2}),
    [](const ::testing::TestParamInfo<RefusedFileCase>& info) { return std::string(info.param.name); });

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
  std::filesystem::create_symlink(tree.Child("loop"), tree.Child("loop"));
  for (const auto& [root, cause] : {std::pair{"missing", "No such file or directory"}, {"a.txt", "Not a directory"},
                                    {"loop", "Too many levels of symbolic links"}}) {
    SCOPED_TRACE(root);
    crawler->SetRootDirectory(UTF8ToWide(tree.Child(root)));
    CrawlAgain(true);
    EXPECT_EQ(Statistics(*crawler)[kErrors], 1);
    const std::string line =
        "In Collection News crawler docs could not reach its root " + tree.Child(root) + "/: " + cause + "\n";
    EXPECT_NE(server.GeneralLogLines().find(line), std::string::npos) << server.GeneralLogLines();
    EXPECT_TRUE(observed.log.Has(1, line.substr(0, line.size() - 1)));
  }
}

// 65001, the Windows code page of UTF-8, is no number of the table: the
// setter refuses it, and a crawler that holds it from a file written before
// fails to parse every file and says why once, in the general log and in
// the collection's log.
TEST_F(DirCrawlerTest, AnEncodingNumberOutsideTheTableIsReportedOnceAndEveryFileIsAnError) {
  EXPECT_EQ(ErrorCodeOf([&] { crawler->SetDefaultCharacterEncoding(65001); }), kErrorSettingOutOfRange);
  DirCrawlerSettings settings(u"docs");
  settings.rootDirectory = Root();
  settings.DefaultCharacterEncoding = 65001;
  crawler = Ref<DirCrawlerImpl>(static_cast<DirCrawlerImpl*>(CreateDirCrawlerWithSettings(&settings, &observed).get()));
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

  EXPECT_EQ(Found(u"Regulierungsbeh\u00F6rde"), std::vector<std::string>{"Zoll \xE2\x80\x94 Regeln"});
  EXPECT_EQ(Found(u"Stra\u00DFenverkehrsordnung"), std::vector<std::string>{"Stra\xC3\x9F" "e"});
  EXPECT_EQ(Found(u"trouv\u00E9"), std::vector<std::string>{"note.txt"});
  EXPECT_EQ(Found(u"d\u00E9j\u00E0"), std::vector<std::string>{"latin.txt"});
}

// Words with capitals of any script are found in the other case; a page
// that declares ISO-8859-1, or declares nothing and is no UTF-8, reads as
// windows-1252, whose 0x93 and 0x94 are curly quotes. Names that differ
// only in such capitals are two documents, as ASCII ones are, and a recrawl
// finds every file unchanged.
TEST_F(DirCrawlerTest, CapitalsOfEveryScriptAndWindows1252PagesOnTheDefaultCharset) {
  ASSERT_EQ(crawler->GetDefaultCharacterEncoding(), 0);
  WriteTreeFile("Ärger.txt", "Ärger über André in Москва, ÉCOLE and Straße");
  WriteTreeFile("Zoll.txt", "Erstschrift");
  WriteTreeFile("zöll.txt", "Drittschrift");
  WriteTreeFile("ZÖLL.txt", "Zweitschrift");
  const std::string guide = "\x93" "Caf\xE9\x94 cr\xE8me guide";
  WriteTreeFile("guide.html", "<html><head><title>" + guide + "</title></head><body>" + guide + "</body></html>");
  WriteTreeFile("declared.html",
                "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
                "<title>" + guide + "</title></head><body>caf\xC3\xA9 " + guide + "</body></html>");
  CrawlAgain(true);
  EXPECT_TRUE(Lines("Skipping ").empty());
  EXPECT_EQ(Statistics(*crawler)[kNew], 9);

  const std::vector<std::string> german{"Ärger.txt"};
  for (const WString query : {u"ärger", u"ÄRGER", u"école", u"ANDRÉ", u"МОСКВА", u"москва", u"STRAßE"}) {
    SCOPED_TRACE(ToUtf8String(query));
    EXPECT_EQ(Found(query), german);
  }
  EXPECT_EQ(Found(u"zweitschrift"), std::vector<std::string>{"ZÖLL.txt"});
  EXPECT_EQ(Found(u"DRITTSCHRIFT"), std::vector<std::string>{"zöll.txt"});
  const std::string title = "“Café” crème guide";
  EXPECT_EQ(Found(u"CAFÉ"), (std::vector<std::string>{title, title}));
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 9);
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
  // What it added is flushed, searched at once as after a restart.
  EXPECT_EQ(observed.optimizes, 0);
  EXPECT_EQ(observed.flushes, 1);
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

TEST_F(DirCrawlerTest, TheLastCrawlTimeIsTheStartOfTheLastCrawlThatRanToItsEnd) {
  CrawlerSteps steps;
  steps.lastCrawlTime = [this] { return crawler->GetLastCrawlTime(); };
  steps.lastCrawl = [this] {
    const std::vector<int32_t> statistics = Statistics(*crawler);
    return std::pair(statistics[0], statistics[1]);
  };
  steps.crawlToEnd = [this] { CrawlAgain(false); };
  steps.crawlStopped = [this] {
    observed.afterAdd = [this] { crawler->Stop(); };
    CrawlAgain(false);
    observed.afterAdd = nullptr;
    EXPECT_EQ(observed.added.size(), 1u);
  };
  steps.crawlFailed = [this] {
    crawler->SetRootDirectory(Root() + u"missing/");
    CrawlAgain(false);
    crawler->SetRootDirectory(Root());
  };
  steps.crawlIndexFails = [this] {
    WriteTreeFile("new.txt", "written when there is room");
    observed.indexWritesFail = true;
    CrawlAgain(false);
    observed.indexWritesFail = false;
  };
  steps.errors = [this] { return Statistics(*crawler)[kErrors]; };
  steps.generalLog = [this] { return server.GeneralLogLines(); };
  steps.reload = [this] {
    int32_t type = 0;
    crawler = Ref<DirCrawlerImpl>(static_cast<DirCrawlerImpl*>(
        LoadDirCrawler(OpenCrawlerFile(collection->GetDirectory(), u"docs", type), &observed).get()));
  };
  ExpectTheLastCrawlTimeRule(steps);
}

}  // namespace
}  // namespace Toveld::Testing
