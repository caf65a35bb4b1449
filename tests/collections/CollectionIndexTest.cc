// The collection's index operations over collections on disk: adding with
// its ownership rules, the values of an attribute, counts and times,
// purging, deleting, partitions and summaries.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FakeCrawler.h"
#include "tests/support/GatedDocument.h"

namespace Toveld::Testing {
namespace {

// Runs index operations on a collection whose folders really exist on disk, and checks the return
// values together with the files, settings and log text left behind. Documents go in through adds
// and become searchable with a flush, so the tests flush before they read counts, attribute values
// or summaries. Several tests drop their references and open the same name again, which shows what
// reached the disk rather than what was held in memory. Where an outcome depends on an add still
// in progress, a gated document holds that add until the test opens the gate.
class CollectionIndexTest : public CollectionFixture {
 protected:
  // The range is half-open: the end position is compared but not read, so a range whose begin
  // equals its end gives an empty vector.
  static std::vector<WString> Values(StringArrayRange range) {
    std::vector<WString> values;
    for (AttributeValueIterator it = range.begin; !(it == range.end); ++it) values.push_back(*it);
    return values;
  }

  // The log lies inside the collection's own folder and carries its name, "Test.log" for "Test".
  // It is returned whole, so a search in it can match any line written so far.
  std::string LogText(const WString& name) {
    return ReadWholeFile(ToUtf8String(FolderOf(name)) + "/" + ToUtf8String(name) + ".log");
  }
};

TEST_F(CollectionIndexTest, AddDocumentKeepsWhatItRefusesWithTheCaller) {
  Ref<CollectionImpl> c = Open();
  EXPECT_EQ(Add(*c, MakeDocument(u"The first text.", u"http://a/")), IndexManager::kAddAccepted);
  c->Flush(false);
  // Add releases every document the collection refused: a document it kept
  // as well would be freed twice, one it let go without owning it leaks.
  EXPECT_EQ(Add(*c, MakeDocument(u"The first text.", u"http://b/")), IndexManager::kAddDuplicate);
  // Text and address together decide the answer: the same text under another address is a
  // duplicate, under its own address it is unchanged. Neither raises the count, which stays at 1
  // below.
  EXPECT_EQ(Add(*c, MakeDocument(u"The first text.", u"http://a/")), IndexManager::kAddUnchanged);
  EXPECT_EQ(Add(*c, MakeDocument(u"No address.", u"")), IndexManager::kAddNoUrl);
  EXPECT_EQ(c->GetNumberOfDocuments(99), 1);
  // A count of 0 shows that the refusals, too, gave back their hold on the collection.
  EXPECT_EQ(c->GetUsers(), 0);
}

TEST_F(CollectionIndexTest, AttributeValuesRunFromTheStartToTheAttributesLastValue) {
  Ref<CollectionImpl> c = Open();
  c->AddAttribute2(u"__uri", u"", true, false, false, kAttributeString, false);
  // The values go in unsorted, so the ascending order expected below comes from the index and not
  // from the order of adding. Each text contains its value, which keeps the four from being
  // refused as duplicates.
  for (const WStringView value : {u"c", u"a", u"b2", u"b1"}) {
    Add(*c, MakeDocument(u"Text of " + WString(value), u"http://x/" + WString(value), {{u"__uri", WString(value)}}));
  }
  EXPECT_TRUE(Values(c->GetDocumentsWithAttribute(u"__uri", u"b")).empty()) << "nothing is searchable before a flush";
  c->Flush(false);

  // The argument is a starting point, not a prefix: "a" sorts before "b" and is skipped, "b"
  // itself is no value, so the walk begins at "b1" and runs on to "c".
  EXPECT_EQ(Values(c->GetDocumentsWithAttribute(u"__uri", u"b")), (std::vector<WString>{u"b1", u"b2", u"c"}));
  // The terms of "__url" follow, but belong to another attribute.
  EXPECT_TRUE(Values(c->GetDocumentsWithAttribute(u"__uri", u"d")).empty());

  // Name and value are given in upper case and still match "__uri" and "b1", so the count drops
  // from 4 to 3.
  c->RemoveDocumentsByAttribute(u"__URI", u"B1");
  EXPECT_EQ(c->GetNumberOfDocuments(99), 3);
  EXPECT_EQ(c->GetUsers(), 0);
}

TEST_F(CollectionIndexTest, TimesCountsAndSummariesOfEmptyAndFilledCollections) {
  Ref<CollectionImpl> c = Open();
  EXPECT_EQ(c->GetLastDocumentModificationTime(), 0);
  // The vector is filled beforehand so that a call that finds nothing can be seen to leave it
  // alone, here on an empty collection and later for an unknown address.
  std::vector<WString> summary = {u"kept"};
  c->GetDocumentSummary(u"http://a/", 50, summary);
  EXPECT_EQ(summary, std::vector<WString>{u"kept"});

  // The clock is read on both sides of the adds and the flush. The bounds include equality because
  // times are whole seconds and all of it may fall within one.
  const int32_t before = static_cast<int32_t>(std::time(nullptr));
  Add(*c, MakeDocument(u"One text.", u"http://a/"));
  Add(*c, MakeDocument(u"Another text.", u"http://b/"));
  c->Flush(false);
  const int32_t after = static_cast<int32_t>(std::time(nullptr));
  const int32_t modified = c->GetLastDocumentModificationTime();
  EXPECT_GE(modified, before);
  EXPECT_LE(modified, after);

  c->GetDocumentSummary(u"http://unknown/", 50, summary);
  EXPECT_EQ(summary, std::vector<WString>{u"kept"});

  // Without a maximum age nothing expires.
  c->RemoveExpiredDocuments();
  EXPECT_EQ(c->GetNumberOfDocuments(99), 2);
}

TEST_F(CollectionIndexTest, PurgeEmptiesTheIndexAndDefinesTheAttributesAnew) {
  // Declaration order matters: locals are destroyed in reverse, so the crawler and the collection
  // go first, then the hook, and last the types it was given.
  FakeCrawlerTypes types;
  CrawlerTypeHookScope hook(types);
  Ref<CollectionImpl> c = Open();
  c->SetLogLevel(1);
  Ref<ICrawler> crawler = c->CreateCrawler(FakeCrawlerTypes::kType, u"web");
  c->AddAttribute(u"colour");
  c->AddAttribute2(u"size", u"", true, true, false, kAttributeInteger, false);
  Add(*c, MakeDocument(u"One text.", u"http://a/", {{u"colour", u"red"}, {u"size", u"3"}}));
  c->Flush(false);

  const int32_t before = static_cast<int32_t>(std::time(nullptr));
  c->PurgeCollection();
  EXPECT_EQ(c->GetNumberOfDocuments(99), 0);
  EXPECT_GE(c->GetLastPurgeTime(), before);
  // The purge reaches the crawler as well, and exactly once.
  EXPECT_EQ(static_cast<FakeCrawler*>(crawler.get())->removals, 1);
  // Built-in attributes, the two added above and "web_seen", which this test does not add itself,
  // must all be defined again after the purge.
  for (const WStringView name : {u"__title", u"__url", u"__raw_url", u"__category", u"__context", u"__inserted",
                                 u"colour", u"size", u"web_seen"}) {
    EXPECT_NE(c->GetAttribute(name), nullptr);
  }
  EXPECT_NE(c->GetInsertedSortKey(), kNoAttributeId);
  EXPECT_NE(LogText(u"Test").find("):Collection Purged\n"), std::string::npos);

  // The purge time is in the settings file.
  const int32_t purged = c->GetLastPurgeTime();
  // Both references are dropped before the collection is opened again, so that the time compared
  // is one read from disk.
  crawler = nullptr;
  c = nullptr;
  EXPECT_EQ(Open()->GetLastPurgeTime(), purged);
}

TEST_F(CollectionIndexTest, AFailedPurgeIsLoggedAndPassedOn) {
  FakeCrawlerTypes types;
  CrawlerTypeHookScope hook(types);
  Ref<CollectionImpl> c = Open();
  c->SetLogLevel(1);
  Ref<ICrawler> crawler = c->CreateCrawler(FakeCrawlerTypes::kType, u"web");
  static_cast<FakeCrawler*>(crawler.get())->failRemoval = true;

  CapturingLogSink mine;
  // The test installs its own sink so that it can check below that the purge, even when it throws,
  // leaves the thread's sink as it found it.
  LogSinkScope scope(&mine);
  EXPECT_EQ(ErrorCodeOf([&] { c->PurgeCollection(); }), kErrorInternal);
  // The purge time is still 0: a purge that fails does not count as one.
  EXPECT_EQ(c->GetLastPurgeTime(), 0);
  EXPECT_EQ(c->GetUsers(), 0);
  EXPECT_EQ(GetThreadLogSink(), &mine);
  EXPECT_NE(LogText(u"Test").find("):Purging collection Test failed: "), std::string::npos);
}

// A delete removes every folder of the collection, its partitions' too,
// also one whose partition could not be opened (its segment files are
// gone: status 10).
TEST_F(CollectionIndexTest, ADeleteRemovesEveryFolderOfTheCollectionWhateverItsPartitions) {
  const std::vector<WString> outside{FolderOf(u"outside"), FolderOf(u"damaged")};
  {
    // The inner scope closes the collection before files are taken from the damaged partition's
    // folder.
    Ref<CollectionImpl> c = Open();
    for (const WString& partition : outside) {
      std::filesystem::create_directories(ToUtf8String(partition));
      c->AddPartition(partition);
    }
    for (int i = 0; i < 9; ++i) {
      Add(*c, MakeDocument(u"Text number " + WidenLatin1(std::to_string(i)),
                           u"http://x/" + WidenLatin1(std::to_string(i))));
    }
    c->Flush(false);
    std::vector<PartitionInformation> partitions;
    c->GetListOfPartitions(partitions);
    ASSERT_EQ(partitions.size(), 3u);
    // The partition to be damaged must hold documents, or there would be no segment files to lose.
    // Index 2 is "damaged", after the collection's own folder and "outside".
    ASSERT_GT(partitions[2].numberOfDocuments, 0);
  }
  for (const auto& file : std::filesystem::directory_iterator(ToUtf8String(outside[1]))) {
    if (file.path().filename() != "en0segments") std::filesystem::remove(file.path());
  }
  Ref<CollectionImpl> c = Open();
  std::vector<PartitionInformation> partitions;
  c->GetListOfPartitions(partitions);
  ASSERT_EQ(partitions.size(), 3u);
  ASSERT_EQ(partitions[2].status, PartitionInformation::kFailedToOpen);

  c->DeleteCollection();
  EXPECT_FALSE(std::filesystem::exists(ToUtf8String(FolderOf(u"Test"))));
  for (const WString& partition : outside) EXPECT_FALSE(std::filesystem::exists(ToUtf8String(partition)));
}

// A collection deleted while a holder keeps it and an add is still in its
// index: every later use of it is refused, and what it still holds (here
// the add, written by its destruction's flush) never reaches the folder of
// the collection made there afterwards under the same name.
TEST_F(CollectionIndexTest, ADeletedCollectionNeverWritesIntoTheFolderOfItsSuccessor) {
  Ref<CollectionImpl> old = Open();
  Add(*old, MakeDocument(u"Old text.", u"http://old/1"));
  old->Flush(false);
  auto gate = std::make_shared<DocumentGate>();
  EXPECT_EQ(old->AddDocument(new GatedDocument(MakeDocument(u"Held text.", u"http://old/held"), gate)),
            IndexManager::kAddAccepted);
  // The delete must meet an add already in progress, so the test waits until the held document has
  // reached its gate.
  ASSERT_TRUE(gate->WaitEntered(1));
  const Ref<Directory> oldFolder = old->GetDirectory();
  old->DeleteCollection();
  const std::string folder = ToUtf8String(FolderOf(u"Test"));
  EXPECT_FALSE(std::filesystem::exists(folder));

  Ref<CollectionImpl> successor = Open();
  Add(*successor, MakeDocument(u"New text.", u"http://new/1"));
  successor->Flush(false);
  const auto files = [&] {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      found.emplace_back(entry.path().filename().string(), ReadWholeFile(entry.path().string()));
    }
    // Directory iteration has no fixed order; sorting makes two snapshots comparable as name and
    // content pairs.
    std::sort(found.begin(), found.end());
    return found;
  };
  const auto before = files();
  gate->Open();

  Document* late = MakeDocument(u"Late text.", u"http://old/late");
  EXPECT_EQ(ErrorCodeOf([&] { old->AddDocument(late); }), kErrorCollectionDeleted);
  // The add threw, so the document still belongs to the caller and is released here.
  late->Release();
  const std::function<void()> refused[] = {
      [&] { old->Flush(false); },
      [&] { old->SetDescription(u"late"); },
      [&] { old->DeleteCollection(); },
      [&] { oldFolder->CreateOutput(u"late.txt"); },
  };
  for (const auto& use : refused) EXPECT_EQ(ErrorCodeOf(use), kErrorCollectionDeleted);
  // Deleting a file reports the refusal as false instead of throwing. The successor has a settings
  // file of this name, which must survive.
  EXPECT_FALSE(oldFolder->DeleteFile(u"collections"));
  EXPECT_EQ(old->GetStatus(), COLLECTION_DISABLED);
  old->EnableCollection();
  EXPECT_EQ(old->GetStatus(), COLLECTION_DISABLED);
  // Dropping this reference lets the old collection be destroyed and flush its held add, so the
  // snapshot is compared only afterwards.
  old = nullptr;
  EXPECT_EQ(files(), before);

  successor = nullptr;
  Ref<CollectionImpl> reopened = Open();
  EXPECT_EQ(reopened->GetNumberOfDocuments(99), 1);
}

// A partition folder is absolute: a relative one would be resolved against
// the server's working directory and stored so.
TEST_F(CollectionIndexTest, ARelativePartitionFolderIsRefusedAndNothingIsAdded) {
  Ref<CollectionImpl> c = Open();
  const std::string settingsPath = ToUtf8String(FolderOf(u"Test")) + "/collections";
  const std::string settingsBefore = ReadWholeFile(settingsPath);
  // Windows forms, with a drive or a server name, count as relative here, and so does the empty
  // path.
  for (const WString& path : {WString(u"../../x"), WString(u"second"), WString(u"./second/"), WString(u""),
                              WString(u"\\server\\share"), WString(u"C:\\partitions")}) {
    WString message;
    EXPECT_EQ(ErrorCodeOf([&] { c->AddPartition(path); }, &message), kErrorRelativePath)
        << ToUtf8String(path);
    EXPECT_NE(message.find(u"not an absolute path"), WString::npos) << ToUtf8String(message);
    // For the empty path this holds trivially, as an empty string is found at position 0.
    EXPECT_NE(message.find(path), WString::npos) << ToUtf8String(message);
  }
  EXPECT_EQ(c->GetNumberOfPartitions(), 1);
  EXPECT_EQ(ReadWholeFile(settingsPath), settingsBefore);
}

TEST_F(CollectionIndexTest, PartitionsDeletedInTheBackgroundAreSavedWhenTheJobEnds) {
  Ref<CollectionImpl> c = Open();
  const WString second = FolderOf(u"second");
  std::filesystem::create_directories(ToUtf8String(second));
  c->AddPartition(second);
  std::vector<PartitionInformation> partitions;
  c->GetListOfPartitions(partitions);
  ASSERT_EQ(partitions.size(), 2u);

  // An add held at its gate keeps the deletion waiting.
  auto gate = std::make_shared<DocumentGate>();
  EXPECT_EQ(c->AddDocument(new GatedDocument(MakeDocument(u"Held text.", u"http://held/"), gate)),
            IndexManager::kAddAccepted);
  ASSERT_TRUE(gate->WaitEntered(1));
  const std::string settingsPath = ToUtf8String(FolderOf(u"Test")) + "/collections";
  const std::string settingsBefore = ReadWholeFile(settingsPath);
  // Partitions are named by id, not by position in the list. The call returns while the held add
  // still blocks the job, so the count and the settings file are unchanged right after it.
  c->DeletePartitions({partitions[1].partitionId}, true);
  EXPECT_EQ(c->GetNumberOfPartitions(), 2);
  EXPECT_EQ(ReadWholeFile(settingsPath), settingsBefore);
  gate->Open();

  // The job holds the collection until it has run, the save included.
  for (int wait = 0; wait < 2000 && c->ReferenceCount() != 1; ++wait) {
    // Waits at most 2000 times 10 ms, about 20 seconds, until the test's own reference is the only
    // one left.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(c->ReferenceCount(), 1);
  EXPECT_EQ(c->GetNumberOfPartitions(), 1);
  EXPECT_NE(ReadWholeFile(settingsPath), settingsBefore);
  c->Flush(false);
  // The held document is counted, so deleting a partition while its add was under way did not lose
  // it.
  EXPECT_EQ(c->GetNumberOfDocuments(99), 1);
  c = nullptr;
  EXPECT_EQ(Open()->GetNumberOfPartitions(), 1);
}

}  // namespace
}  // namespace Toveld::Testing
