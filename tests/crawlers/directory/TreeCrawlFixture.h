// TreeCrawlFixture: one directory crawler, "docs", over a small tree
// (a.txt, sub/b.txt, sub/c.txt) of a real collection, with what the tests of
// its crawls look at: its statistics by name, its keys, the log lines, and
// the documents a search finds.
//
//   WriteTreeFile("x.txt", "words");
//   CrawlAgain(true);   // the log and the calls observed are of this crawl
//   EXPECT_EQ(Statistics(*crawler)[kNew], 4);
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "tests/crawlers/directory/DirCrawlerFixture.h"

namespace Toveld::Testing {

// Indexes of the crawl statistics.
enum { kNew = 2, kUnchanged = 3, kChanged = 4, kDeleted = 5, kProcessed = 6, kSeen = 7, kDuplicates = 8,
       kParseErrors = 9, kErrors = 10, kFolders = 11 };

class TreeCrawlFixture : public DirCrawlerFixture {
 protected:
  void SetUp() override;
  void TearDown() override { crawler = nullptr; }

  // The path of a tree entry, as log lines show it.
  std::string LogPath(const std::string& name) const;
  // The key of the tree's file `name` that has no twin: the crawler's
  // name, the lower-cased path with each '/' as U+0001, U+0001 and the
  // file's time, in whole seconds as releases before wrote it (`legacy`),
  // else to the nanosecond.
  WString KeyOf(const std::string& name, bool legacy = false) const;
  // Sets the file's modification time.
  void SetModified(const std::string& name, const struct timespec& time) const;
  // The values of `attribute` ("__title") of the documents a search of
  // `query` finds, sorted.
  std::vector<std::string> Found(const WString& query, const WString& attribute = u"__title");
  std::vector<std::string> Lines(const std::string& prefix) { return LinesStarting(observed.log, prefix); }
  // The one-document segments the collection's partitions hold in memory,
  // written by ended adds and not merged yet.
  int InMemory();
  // A crawl to its end, what was observed before forgotten.
  void CrawlAgain(bool smartRecrawl);

  ObservedCollection observed{*collection};
  Ref<DirCrawlerImpl> crawler;
};

}  // namespace Toveld::Testing
