// A partition's removals: by URL (any case) and term, documents still in
// memory, Purge, PurgeOlderThan, and the journal with its "Deleted.txt"
// export and import.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "collections/documents/Document.h"
#include "index/format/SegmentsFile.h"
#include "index/partition/PartitionManager.h"
#include "runtime/FSDirectory.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/PartitionFixture.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using namespace Testing;

// The tests keep partitions in real folders, because they read the journal database and the
// folder's files from outside the partition and reopen a partition over what an earlier one left.
class PartitionDeletionsTest : public PartitionFixture {
 protected:
  PartitionDeletionsTest() {
    // The collection's system attribute: indexed, not tokenized.
    attributes.Define(u"__url", {.searchable = true});
    // Without this setting a removal leaves no journal row. A change made while a partition is
    // open applies to its next removal.
    settings.SaveDeltaInformation = true;
  }

  // An existing folder is kept as it is, so a second call with the same name gives a new Directory
  // over the same files. The tests use this to reopen a partition or to look into its folder.
  Ref<Directory> Folder(const std::string& name = "p") {
    std::filesystem::create_directories(folder.Child(name));
    return MakeFSDirectory(WidenLatin1(folder.Child(name)), false);
  }
  static IDocumentBase* NewDocument(const WString& text, const WString& url) {
    auto* document = new Document(text.c_str(), 0);
    document->AddStringAttribute(u"__url", url.c_str());
    return document;
  }
  std::string Exists(const std::string& name) { return std::filesystem::exists(folder.Child(name)) ? "yes" : "no"; }

  // The journal's words in row order.
  std::vector<std::string> JournalWords(const std::string& partition = "p") {
    std::vector<std::string> words;
    sqlite3* db = nullptr;
    // Read-only mode does not create a missing database. A partition that never journalled
    // therefore gives an empty list and still has no file afterwards.
    sqlite3_open_v2(folder.Child(partition + "/deleted.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "select word from deleted_urls order by id", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
      // The text belongs to the statement and is valid only until the next step, so it is copied
      // here.
      words.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
    }
    // The statement goes first, as sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(select);
    sqlite3_close(db);
    return words;
  }
  // Binary mode keeps the line ends as written. A missing file also reads as empty text, so
  // absence has to be checked with Exists.
  std::string FileText(const std::string& name) {
    std::ifstream in(folder.Child(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Partitions are locals of the test bodies, so they are released before this member is
  // destroyed.
  TempFolder folder;
};

// A URL names the document of that URL as written: one that differs only
// in letter case is another document, merged or still in memory.
TEST_F(PartitionDeletionsTest, RemovalByUrlTakesTheUrlAsWrittenAndJournalsTheLowerCasedTerm) {
  Ref<PartitionManager> partition = OpenPartition(Folder());
  partition->AddDocument(NewDocument(u"first", u"http://doc/mixed"));
  partition->AddDocument(NewDocument(u"upper", u"http://doc/Mixed"));
  partition->AddDocument(NewDocument(u"second", u"http://x/it's"));
  partition->AddDocument(NewTestDocument(0));
  partition->Flush();
  partition->AddDocument(NewDocument(u"pending", u"http://doc/MIXED"));

  // Matches none of the three spellings in the partition, so it removes nothing and adds no
  // journal row.
  EXPECT_EQ(partition->RemoveDocument(u"HTTP://Doc/mixeD"), 0);
  EXPECT_EQ(partition->RemoveDocument(u"http://doc/Mixed"), 1);
  EXPECT_EQ(partition->RemoveDocument(u"http://doc/MIXED"), 1);  // still in memory
  EXPECT_EQ(partition->RemoveDocument(u"http://doc/none"), 0);
  EXPECT_EQ(partition->RemoveDocument(u"http://x/it's"), 1);
  EXPECT_EQ(partition->RemoveDocument(u"http://x/it's"), 0);  // already gone
  // Five removals leave three rows, since the two that found nothing are not journalled. The first
  // two words are equal because /Mixed and /MIXED were separate documents whose terms are
  // lower-cased in the journal.
  EXPECT_EQ(JournalWords(), (std::vector<std::string>{" .a.__url.http://doc/mixed", " .a.__url.http://doc/mixed",
                                                      " .a.__url.http://x/it's"}));
  partition->Flush();
  EXPECT_EQ(partition->GetIndex()->GetNumberOfDocuments(), 2);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 1), 1);
  EXPECT_EQ(partition->RemoveDocument(u"http://doc/mixed"), 1);
  EXPECT_EQ(partition->GetIndex()->GetNumberOfDocuments(), 1);

  // Without SaveDeltaInformation nothing more is journalled.
  settings.SaveDeltaInformation = false;
  EXPECT_EQ(partition->RemoveDocumentsByTerm(u"common"), 1);
  EXPECT_EQ(JournalWords().size(), 4u);
  // The marks become permanent with the flush.
  partition->Flush();
  // The old partition is released before the new one opens, so two never work on the same folder
  // at once.
  partition = nullptr;
  partition = OpenPartition(Folder());
  EXPECT_EQ(partition->GetIndex()->GetNumberOfDocuments(), 0);
}

TEST_F(PartitionDeletionsTest, ExportListsExactlyTheWordsJournalledAfterATime) {
  Ref<PartitionManager> partition = OpenPartition(Folder());
  for (int i = 0; i < 3; ++i) partition->AddDocument(NewTestDocument(i));
  partition->Flush();
  for (int i = 0; i < 3; ++i) {
    // The journal stamps each row with this clock, so documents 0, 1 and 2 are removed at 100, 200
    // and 300.
    system.now = (i + 1) * 100;
    partition->RemoveDocument(TestDocumentUrl(i));
  }

  const Ref<Directory> target = Folder("target");
  EXPECT_TRUE(partition->ExportDeletedUrls(target, 150));
  EXPECT_EQ(FileText("target/Deleted.txt"), " .a.__url.http://doc/1\n .a.__url.http://doc/2\n");
  EXPECT_TRUE(partition->ExportDeletedUrls(target, 99));
  EXPECT_EQ(FileText("target/Deleted.txt"), " .a.__url.http://doc/0\n .a.__url.http://doc/1\n .a.__url.http://doc/2\n");
  // The bound is exclusive: the last row, stamped 300, is not after 300. Nothing is exported, and
  // the text of the previous export must not remain in the file.
  EXPECT_FALSE(partition->ExportDeletedUrls(target, 300));
  EXPECT_EQ(FileText("target/Deleted.txt"), "");

  // A partition that never journalled writes no file.
  Ref<PartitionManager> fresh = OpenPartition(Folder("fresh"));
  const Ref<Directory> other = Folder("other");
  EXPECT_FALSE(fresh->ExportDeletedUrls(other, 0));
  EXPECT_EQ(Exists("other/Deleted.txt"), "no");
}

TEST_F(PartitionDeletionsTest, ImportRemovesTheListedTermsWithLfOrCrLfLineEnds) {
  for (const std::string end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end.size());
    // The length of the line end, 1 or 2, names a separate partition for each round, so the second
    // does not start with the removals of the first.
    const std::string name = "p" + std::to_string(end.size());
    Ref<PartitionManager> partition = OpenPartition(Folder(name));
    for (int i = 0; i < 4; ++i) partition->AddDocument(NewTestDocument(i));
    partition->Flush();
    const std::string source = name + "-delta";
    // Called only to create the folder, which the stream below would not do itself.
    Folder(source);
    // The stream is a temporary that closes at the end of this statement, so the list is complete
    // on disk before the import reads it.
    std::ofstream(folder.Child(source + "/Deleted.txt"), std::ios::binary)
        << " .a.__url.http://doc/1" << end << "word2" << end << " .a.__url.http://doc/none" << end;
    partition->ImportDeletedUrls(Folder(source));
    // The URL term takes document 1 and the plain word takes document 2, leaving 0 and 3. The
    // unknown URL matches nothing and so is missing from the journal below.
    EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 4), 2);
    EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 1), 1);
    EXPECT_EQ(CountIndexed(partition->GetIndex(), 3, 1), 1);
    // Imported removals are journalled again.
    EXPECT_EQ(JournalWords(name), (std::vector<std::string>{" .a.__url.http://doc/1", "word2"}));
  }
}

TEST_F(PartitionDeletionsTest, ADocumentStillInMemoryIsRemovedAndDoesNotComeBackWithTheFlush) {
  Ref<PartitionManager> partition = OpenPartition(Folder());
  AddTestDocuments(*partition, 0, 2);
  partition->Flush();
  AddTestDocuments(*partition, 2, 2);  // in memory only
  EXPECT_EQ(partition->RemoveDocument(TestDocumentUrl(2)), 1);
  // This one takes a document already flushed, so a single flush has to carry out a removal on
  // disk and one in memory.
  EXPECT_EQ(partition->RemoveDocumentsByTerm(u"word0"), 1);
  partition->Flush();
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 4), 2);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 1, 1), 1);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 3, 1), 1);
  EXPECT_EQ(partition->GetDocumentCount(), 2);
}

TEST_F(PartitionDeletionsTest, PurgeEmptiesThePartitionAndKeepsTheSegmentCounter) {
  Ref<PartitionManager> partition = OpenPartition(Folder());
  AddTestDocuments(*partition, 0, 3);
  partition->Flush();
  partition->RemoveDocument(TestDocumentUrl(0));
  // A file the partition did not write, to show that Purge clears it from the folder as well.
  std::ofstream(folder.Child("p/en_model.dat")) << "model";
  ASSERT_EQ(Exists("p/deleted.db"), "yes");
  ASSERT_EQ(Exists("p/en0segments"), "yes");
  const int32_t counter = partition->GetSegmentCounter();

  partition->Purge();
  EXPECT_EQ(Exists("p/en_model.dat"), "no");
  EXPECT_EQ(Exists("p/deleted.db"), "no");
  // A purged partition has no index at all, rather than one with zero documents.
  EXPECT_FALSE(partition->GetIndex());
  EXPECT_EQ(partition->GetDocumentCount(), 0);
  EXPECT_EQ(partition->GetSegmentCounter(), counter);
  // The merged segment's files went after the list, which stays, empty,
  // with the counter.
  std::vector<WString> names;
  Folder()->List(names);
  EXPECT_EQ(names, std::vector<WString>{u"en0segments"});
  const SegmentsFileList list = ReadSegmentsFile(*Folder()->OpenInput(u"en0segments"));
  EXPECT_TRUE(list.entries.empty());
  EXPECT_EQ(list.counter, counter);

  AddTestDocuments(*partition, 5, 1);
  partition->Flush();
  // The added document takes one segment number in memory and the flush takes another for the
  // merged segment. Numbers continue after the purge, so no earlier segment name is used again.
  EXPECT_EQ(partition->GetSegmentCounter(), counter + 2);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 6), 1);
}

TEST_F(PartitionDeletionsTest, PurgeOlderThanRemovesTheOlderDocuments) {
  attributes.Define(u"__LMT", {.type = kAttributeTime, .sortable = true});
  Ref<PartitionManager> partition = OpenPartition(Folder());
  const int32_t now = system.now;
  const int32_t day = 86400;
  const std::vector<std::pair<WString, int32_t>> documents = {
      {u"http://doc/old", now - 10 * day}, {u"http://doc/new", now}, {u"http://doc/edge", now - 4 * day}};
  for (const auto& [url, time] : documents) {
    IDocumentBase* document = NewDocument(u"common", url);
    document->AddTimeAttribute(u"__LMT", time);
    partition->AddDocument(document);
  }
  // Has no time value. It must survive both purges, as a missing time does not count as an old
  // one.
  partition->AddDocument(NewDocument(u"common", u"http://doc/undated"));
  partition->Flush();

  // Seven days back lies between the document of ten days ago and the one of four, so only the
  // first goes. The repeated call finds nothing more.
  EXPECT_EQ(partition->PurgeOlderThan(7), 1);
  EXPECT_EQ(partition->PurgeOlderThan(7), 0);
  EXPECT_EQ(partition->GetIndex()->GetNumberOfDocuments(), 3);
  EXPECT_EQ(partition->PurgeOlderThan(2), 1);  // the edge, four days back
  EXPECT_EQ(partition->GetIndex()->GetNumberOfDocuments(), 2);
  // Removing the last two by URL shows which documents the purges spared, where the count alone
  // would not.
  EXPECT_EQ(partition->RemoveDocument(u"http://doc/new"), 1);
  EXPECT_EQ(partition->RemoveDocument(u"http://doc/undated"), 1);
}

}  // namespace
}  // namespace Toveld
