// The index manager: the add road and its answers, the merge threshold the
// partitions share, the spread of adds over busy partitions, the add gate
// of waited flushes, removal fan-outs, partitions that cannot be opened, the
// partition list of the settings stream, and the errors of jobs.
#include "index/partition/IndexManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "collections/documents/Document.h"
#include "collections/documents/Document2.h"
#include "index/partition/PartitionChangeEvent.h"
#include "index/ReservedTerms.h"
#include "runtime/FSDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/GatedDocument.h"
#include "tests/support/IndexManagerFixture.h"
#include "tests/support/StreamBytes.h"

namespace Toveld {
namespace {

using namespace Testing;
using namespace std::chrono_literals;

class IndexManagerTest : public IndexManagerFixture {
 protected:
  std::vector<PartitionInformation> Information() {
    std::vector<PartitionInformation> information;
    manager->GetPartitionInformation(information);
    return information;
  }
  std::vector<WString> Locations() {
    std::vector<WString> locations;
    for (const PartitionInformation& info : Information()) locations.push_back(info.location);
    return locations;
  }
  // The answer of AddDocument for a new document of `text` at `url`; a
  // refused document is released here.
  int32_t AddCopy(const WString& text, const WString& url) {
    IDocumentBase* document = NewDocument(text, url);
    const int32_t answer = manager->AddDocument(document);
    if (answer != IndexManager::kAddAccepted) document->Release();
    return answer;
  }
  // Log lines of level 1 that start with `prefix`.
  int ErrorLines(const std::string& prefix) {
    int count = 0;
    for (const CapturingLogSink::Line& line : log.Lines()) {
      if (line.level == 1 && line.text.rfind(prefix, 0) == 0) ++count;
    }
    return count;
  }
};

// An index manager that also records, for the test, how many adds have
// ended and how many merges each partition made.
class RecordingIndexManager : public IndexManager {
 public:
  using IndexManager::IndexManager;

  void OnPartitionChange(const PartitionChangeEvent& event) override {
    IndexManager::OnPartitionChange(event);
    std::lock_guard lock(mutex_);
    if (event.GetChange() == kPartitionAddEnded) ++addsEnded_;
    if (event.GetChange() == kPartitionSegmentsMerged) ++merges_[event.GetPartitionId()];
    changed_.notify_all();
  }
  // False when fewer than `count` adds have ended within a minute.
  bool WaitAddsEnded(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 60s, [&] { return addsEnded_ >= count; });
  }
  // Merges by partition key.
  std::map<int32_t, int> Merges() {
    std::lock_guard lock(mutex_);
    return merges_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int addsEnded_ = 0;
  std::map<int32_t, int> merges_;
};

TEST_F(IndexManagerTest, TheAddRoadAnswersAndAFlushedIndexFindsExactlyTheLiveDocuments) {
  OpenManager(2);
  // Without a URL: refused, logged, and the document stays with the caller.
  IDocumentBase* noUrl = new Document(u"common nowhere", 0);
  EXPECT_EQ(manager->AddDocument(noUrl), IndexManager::kAddNoUrl);
  EXPECT_TRUE(log.Has(2, "Attempting to add document without a URL.  Document Rejected"));
  noUrl->Release();

  for (int i = 0; i < 4; ++i) EXPECT_EQ(manager->AddDocument(NewTestDocument(i)), IndexManager::kAddAccepted);
  // Nothing is searchable before the flush.
  EXPECT_EQ(CountHolding(u"common"), 0);
  manager->Flush(false);
  EXPECT_EQ(CountHolding(u"common"), 4);

  // Unchanged once on disk.
  IDocumentBase* again = NewTestDocument(0);
  EXPECT_EQ(manager->AddDocument(again), IndexManager::kAddUnchanged);
  again->Release();
  // The content of document 1 under another URL.
  IDocumentBase* copy = NewDocument(TestDocumentText(1), u"http://elsewhere/1");
  EXPECT_EQ(manager->AddDocument(copy), IndexManager::kAddDuplicate);
  copy->Release();
  // Document 2 changed: its old copy goes first, whichever partition has it.
  EXPECT_EQ(manager->AddDocument(NewDocument(u"common rewritten", TestDocumentUrl(2))), IndexManager::kAddAccepted);
  manager->Flush(false);

  EXPECT_EQ(CountHolding(u"common"), 4);
  EXPECT_EQ(CountHolding(u"word2"), 0);
  EXPECT_EQ(CountHolding(u"rewritten"), 1);
  EXPECT_EQ(CountHolding(UrlTerm(TestDocumentUrl(2))), 1);
  EXPECT_EQ(CountHolding(u"elsewhere"), 0);
  EXPECT_EQ(manager->GetIndexReader()->GetNumberOfDocuments(), 4);

  // Removals reach every partition and the combined index at once.
  manager->RemoveDocument(u"HTTP://DOC/3");  // another URL: nothing
  EXPECT_EQ(CountHolding(u"common"), 4);
  manager->RemoveDocument(TestDocumentUrl(3));
  EXPECT_EQ(CountHolding(u"common"), 3);
  manager->RemoveDocumentsByTerm(u"common");
  EXPECT_EQ(CountHolding(u"common"), 0);
  EXPECT_EQ(manager->GetIndexReader()->GetNumberOfDocuments(), 0);
}

class AcceptedCopiesTest : public IndexManagerTest, public testing::WithParamInterface<int> {};

// Fifty pairs of documents of one content, each pair added back to back:
// the second is refused every time, while the first is still being written
// or waits in memory (no partition merges before 500 documents), over one
// partition or four. A second pass over the same documents (a recrawl)
// answers the same before a flush and after it.
TEST_P(AcceptedCopiesTest, ACopyOfADocumentNotYetSearchableIsRefusedEveryTime) {
  OpenManager(GetParam());
  constexpr int kPairs = 50;
  const auto text = [](int i) { return FormatWide(u"pair%d common words", i); };
  const auto url = [](const char16_t* site, int i) { return FormatWide(u"http://%ls/%d", site, i); };
  for (int i = 0; i < kPairs; ++i) {
    EXPECT_EQ(AddCopy(text(i), url(u"first", i)), IndexManager::kAddAccepted) << i;
    EXPECT_EQ(AddCopy(text(i), url(u"second", i)), IndexManager::kAddDuplicate) << i;
  }
  for (const char* pass : {"before the flush", "after the flush"}) {
    SCOPED_TRACE(pass);
    for (int i = 0; i < kPairs; ++i) {
      EXPECT_EQ(AddCopy(text(i), url(u"first", i)), IndexManager::kAddUnchanged) << i;
      EXPECT_EQ(AddCopy(text(i), url(u"second", i)), IndexManager::kAddDuplicate) << i;
    }
    manager->Flush(false);
  }
  EXPECT_EQ(CountHolding(u"common"), kPairs);
  EXPECT_EQ(manager->GetIndexReader()->GetNumberOfDocuments(), kPairs);
}

INSTANTIATE_TEST_SUITE_P(Partitions, AcceptedCopiesTest, testing::Values(1, 4));

// (partitions, duplicates allowed)
class OneDocumentPerUrlTest : public IndexManagerTest, public testing::WithParamInterface<std::tuple<int, bool>> {};

// A URL names one document: an add replaces whatever an earlier add of its
// URL left, whether that document is still being written, waits in memory
// or is on disk. Fifty URLs are each added three times with new texts,
// the second time while the first copies wait in memory (their adds
// ended), the third back to back with the second; a fourth text then
// replaces copies on disk. Also for word-list documents, which no content
// fingerprint tells apart, and with duplicates allowed.
TEST_P(OneDocumentPerUrlTest, TheLaterAddOfAUrlReplacesTheEarlierOneWhereverItIs) {
  const auto [partitions, allowDuplicates] = GetParam();
  settings.AllowDuplicateDocuments = allowDuplicates;
  auto* recording = new RecordingIndexManager(&settings, pool);
  manager.reset(recording);
  manager->OpenPartitions(PartitionPaths(partitions));
  constexpr int kUrls = 50;
  const auto url = [](int i) { return FormatWide(u"w:dup/%d", i); };
  const auto word = [](const char16_t* version, int i) { return FormatWide(u"%ls%d", version, i); };
  const auto wordList = [&](const char16_t* version, int i) {
    auto* document = new Document2();
    document->AddWord(word(version, i).c_str(), nullptr);
    document->AddWord(u"common", nullptr);
    document->AddStringAttribute(u"__url", url(kUrls + i).c_str());
    return document;
  };
  int adds = 0;
  const auto addVersion = [&](const char16_t* version) {
    for (int i = 0; i < kUrls; ++i) {
      ASSERT_EQ(AddCopy(u"common " + word(version, i), url(i)), IndexManager::kAddAccepted) << i;
      ASSERT_EQ(manager->AddDocument(wordList(version, i)), IndexManager::kAddAccepted) << i;
      adds += 2;
    }
  };
  ASSERT_NO_FATAL_FAILURE(addVersion(u"first"));
  ASSERT_TRUE(recording->WaitAddsEnded(adds));
  ASSERT_NO_FATAL_FAILURE(addVersion(u"second"));
  ASSERT_NO_FATAL_FAILURE(addVersion(u"third"));
  manager->Flush(false);
  EXPECT_EQ(CountHolding(u"common"), 2 * kUrls);
  for (const char16_t* gone : {u"first", u"second"}) {
    for (int i = 0; i < kUrls; ++i) EXPECT_EQ(CountHolding(word(gone, i)), 0) << i;
  }
  for (int i = 0; i < 2 * kUrls; ++i) EXPECT_EQ(CountHolding(UrlTerm(url(i))), 1) << i;

  ASSERT_NO_FATAL_FAILURE(addVersion(u"fourth"));
  manager->Flush(false);
  EXPECT_EQ(CountHolding(u"common"), 2 * kUrls);
  for (int i = 0; i < kUrls; ++i) EXPECT_EQ(CountHolding(word(u"fourth", i)), 2) << i;
  EXPECT_EQ(manager->GetIndexReader()->GetNumberOfDocuments(), 2 * kUrls);
}

INSTANTIATE_TEST_SUITE_P(PartitionsAndDuplicates, OneDocumentPerUrlTest,
                         testing::Combine(testing::Values(1, 4), testing::Bool()));

// A document removed while it waits in memory is no original any more: a
// copy of its content under another URL is taken, after a removal by URL
// and by term alike; either removal leaves the other documents waiting in
// memory originals, whose copies are still refused.
TEST_F(IndexManagerTest, ACopyOfADocumentRemovedBeforeItWasSearchableIsTaken) {
  auto* recording = new RecordingIndexManager(&settings, pool);
  manager.reset(recording);
  manager->OpenPartitions(PartitionPaths(2));
  EXPECT_EQ(AddCopy(u"alpha common", u"http://a/"), IndexManager::kAddAccepted);
  EXPECT_EQ(AddCopy(u"bravo common", u"http://b/"), IndexManager::kAddAccepted);
  EXPECT_EQ(AddCopy(u"charlie common", u"http://c/"), IndexManager::kAddAccepted);
  ASSERT_TRUE(recording->WaitAddsEnded(3));
  manager->RemoveDocument(u"http://a/");
  EXPECT_EQ(AddCopy(u"alpha common", u"http://a2/"), IndexManager::kAddAccepted);
  EXPECT_EQ(AddCopy(u"charlie common", u"http://c2/"), IndexManager::kAddDuplicate);
  manager->RemoveDocumentsByTerm(u"bravo");
  EXPECT_EQ(AddCopy(u"bravo common", u"http://b2/"), IndexManager::kAddAccepted);
  EXPECT_EQ(AddCopy(u"charlie common", u"http://c3/"), IndexManager::kAddDuplicate);
  manager->Flush(false);
  EXPECT_EQ(CountHolding(u"common"), 3);
  EXPECT_EQ(CountHolding(UrlTerm(u"http://a2/")), 1);
  EXPECT_EQ(CountHolding(UrlTerm(u"http://b2/")), 1);
}

// Word-list documents have no content fingerprint (every one gives 0): none
// is a copy of another, before a flush or after, and one added again at its
// URL replaces its old copy.
TEST_F(IndexManagerTest, WordListDocumentsAreNeverDuplicates) {
  OpenManager(2);
  const auto wordList = [](const WString& word, const WString& url) {
    auto* document = new Document2();
    document->AddWord(word.c_str(), nullptr);
    document->AddWord(u"common", nullptr);
    document->AddStringAttribute(u"__url", url.c_str());
    return document;
  };
  EXPECT_EQ(manager->AddDocument(wordList(u"alpha", u"http://w/1")), IndexManager::kAddAccepted);
  EXPECT_EQ(manager->AddDocument(wordList(u"bravo", u"http://w/2")), IndexManager::kAddAccepted);
  manager->Flush(false);
  EXPECT_EQ(manager->AddDocument(wordList(u"charlie", u"http://w/3")), IndexManager::kAddAccepted);
  EXPECT_EQ(manager->AddDocument(wordList(u"delta", u"http://w/1")), IndexManager::kAddAccepted);
  manager->Flush(false);
  EXPECT_EQ(CountHolding(u"common"), 3);
  EXPECT_EQ(CountHolding(u"alpha"), 0);
  EXPECT_EQ(CountHolding(u"delta"), 1);
}

// The merge budget is shared: each of 4 partitions merges its one-document
// segments first at its 500th document. Every add is waited for, so that
// each goes to the partition with the fewest documents and they take turns.
TEST_F(IndexManagerTest, EachOfFourPartitionsMergesFirstAtItsFiveHundredthDocument) {
  constexpr int kPartitions = 4;
  constexpr int kThreshold = 500;  // the budget of 2000 shared by 4
  auto* recording = new RecordingIndexManager(&settings, pool);
  manager.reset(recording);
  manager->OpenPartitions(PartitionPaths(kPartitions));
  int added = 0;
  const auto addUpTo = [&](int total) {
    for (; added < total; ++added) {
      ASSERT_EQ(manager->AddDocument(NewTestDocument(added)), IndexManager::kAddAccepted);
      ASSERT_TRUE(recording->WaitAddsEnded(added + 1));
    }
  };

  ASSERT_NO_FATAL_FAILURE(addUpTo(kPartitions * (kThreshold - 1)));
  EXPECT_EQ(recording->Merges(), (std::map<int32_t, int>{}));
  for (const PartitionInformation& info : Information()) {
    EXPECT_EQ(info.numberOfDocuments, kThreshold - 1);
    EXPECT_EQ(info.numberOfSegments, 0);
    EXPECT_EQ(info.numberCached, kThreshold - 1);
  }
  EXPECT_FALSE(manager->GetIndexReader());

  ASSERT_NO_FATAL_FAILURE(addUpTo(kPartitions * kThreshold));
  EXPECT_EQ(recording->Merges(), (std::map<int32_t, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
  for (const PartitionInformation& info : Information()) {
    EXPECT_EQ(info.numberOfDocuments, kThreshold);
    EXPECT_EQ(info.numberOfSegments, 1);
    EXPECT_EQ(info.numberCached, 0);
  }
  EXPECT_EQ(CountHolding(u"common"), kPartitions * kThreshold);
}

// A partition is busy while it holds kAddsInFlight documents not yet
// appended; the adds go to the partitions in turn.
TEST_F(IndexManagerTest, AnAddWaitsWhileEveryPartitionHoldsItsAddsInFlight) {
  OpenManager(3);
  constexpr int kBusy = 3 * IndexManager::kAddsInFlight;
  auto gate = std::make_shared<DocumentGate>();
  for (int i = 0; i < kBusy; ++i) {
    EXPECT_EQ(manager->AddDocument(new GatedDocument(NewTestDocument(i), gate)), IndexManager::kAddAccepted);
  }
  ASSERT_TRUE(gate->WaitEntered(3));
  std::atomic<bool> returned{false};
  std::thread next([&] {
    EXPECT_EQ(manager->AddDocument(NewTestDocument(kBusy)), IndexManager::kAddAccepted);
    returned = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(returned);
  gate->Open();
  next.join();
  manager->Flush(false);
  EXPECT_EQ(CountHolding(u"common"), kBusy + 1);
  // Each partition took a third of the first ones.
  for (const PartitionInformation& info : Information()) {
    EXPECT_GE(info.numberOfDocuments, IndexManager::kAddsInFlight);
  }
}

TEST_F(IndexManagerTest, AWaitedFlushHoldsNewAddsAtTheGateWhileABackgroundFlushReturnsAtOnce) {
  OpenManager(2);
  auto gate = std::make_shared<DocumentGate>();
  EXPECT_EQ(manager->AddDocument(new GatedDocument(NewTestDocument(0), gate)), IndexManager::kAddAccepted);
  ASSERT_TRUE(gate->WaitEntered(1));
  // Returns although the add it must wait for is still running.
  manager->Flush(true);

  std::atomic<bool> flushed{false};
  std::atomic<bool> added{false};
  std::thread flusher([&] {
    manager->Flush(false);
    flushed = true;
  });
  std::this_thread::sleep_for(100ms);  // the flush reaches the gate
  EXPECT_FALSE(flushed);
  std::thread adder([&] {
    EXPECT_EQ(manager->AddDocument(NewTestDocument(1)), IndexManager::kAddAccepted);
    added = true;
  });
  std::this_thread::sleep_for(100ms);
  // The second partition is free, but the gate is closed.
  EXPECT_FALSE(added);
  EXPECT_FALSE(flushed);
  gate->Open();
  flusher.join();
  adder.join();
  EXPECT_EQ(CountHolding(u"word0"), 1);
  manager->Flush(false);
  EXPECT_EQ(CountHolding(u"common"), 2);
}

TEST_F(IndexManagerTest, APartitionThatCannotBeOpenedIsCountedListedAndSkipped) {
  const std::string notAFolder = folder.Child("file");
  std::ofstream(notAFolder) << "x";
  manager = std::make_unique<IndexManager>(&settings, pool);
  manager->OpenPartitions({PartitionPath(0), WidenLatin1(notAFolder), PartitionPath(2)});
  EXPECT_EQ(manager->GetPartitionCount(), 3);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(manager->AddDocument(NewTestDocument(i)), IndexManager::kAddAccepted);
  manager->Flush(false);
  EXPECT_EQ(CountHolding(u"common"), 2);

  const std::vector<PartitionInformation> information = Information();
  ASSERT_EQ(information.size(), 3u);
  EXPECT_EQ(information[1].partitionId, 1);
  EXPECT_EQ(information[1].location, WidenLatin1(notAFolder));
  EXPECT_EQ(information[1].status, PartitionInformation::kFailedToOpen);
  EXPECT_EQ(information[1].numberOfDocuments, 0);
  for (int i : {0, 2}) {
    EXPECT_EQ(information[i].numberOfDocuments, 1);
    EXPECT_EQ(information[i].numberOfSegments, 1);
    EXPECT_EQ(information[i].numberCached, 0);
    EXPECT_EQ(information[i].status, 1);  // an index is cached
  }
  manager->RemoveDocument(TestDocumentUrl(1));
  EXPECT_EQ(CountHolding(u"common"), 1);
}

// A partition whose list or one of its listed segments cannot be read is
// not opened and nothing of it is rewritten, even as documents arrive: the
// next opening, with the cause gone, finds every document it held.
TEST_F(IndexManagerTest, APartitionWithADamagedListOrAnUnopenableSegmentIsNotOpenedAndKeepsItsFiles) {
  {
    Ref<PartitionManager> partition = OpenPartition(MakeFSDirectory(PartitionPath(1), false), 1);
    AddTestDocuments(*partition, 0, 1);
    partition->Flush();  // en2
    AddTestDocuments(*partition, 1, 1);
    partition->Flush();  // en4
  }
  const std::string list = folder.Child("p1/en0segments");
  const std::string ddi = folder.Child("p1/en2.ddi");
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto write = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  };
  const std::string whole = read(list);
  ASSERT_EQ(whole[11], 2);
  std::string zeroed = whole;
  zeroed[11] = 0;
  struct Case {
    const char* label;
    std::function<void()> damage;
    std::function<void()> repair;
    // What the log names.
    std::string file;
  };
  const Case cases[] = {
      {"count zeroed", [&] { write(list, zeroed); }, [&] { write(list, whole); }, "en0segments"},
      {"a segment's file missing", [&] { std::filesystem::rename(ddi, ddi + ".aside"); },
       [&] { std::filesystem::rename(ddi + ".aside", ddi); }, "en2"},
  };
  // The catalogue's text of 15 names the file.
  ClearErrorTemplatesForTesting();
  InsertErrorTemplate(15 + 2, u"The file %ls is damaged");
  int next = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.damage();
    const std::string damaged = read(list);
    const size_t logged = log.Lines().size();
    OpenManager(2);
    const std::vector<PartitionInformation> information = Information();
    ASSERT_EQ(information.size(), 2u);
    EXPECT_EQ(information[1].status, PartitionInformation::kFailedToOpen);
    EXPECT_EQ(information[1].numberOfDocuments, 0);
    EXPECT_NE(information[0].status, PartitionInformation::kFailedToOpen);
    const std::vector<CapturingLogSink::Line> lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin() + static_cast<ptrdiff_t>(logged), lines.end(), [&](const auto& line) {
      return line.level == 1 && line.text.find(c.file) != std::string::npos;
    })) << "the cause is logged with the file";
    EXPECT_EQ(manager->AddDocument(NewTestDocument(next++)), IndexManager::kAddAccepted);
    manager->Flush(false);
    manager.reset();
    EXPECT_EQ(read(list), damaged);

    c.repair();
    OpenManager(2);
    EXPECT_EQ(Information()[1].status & ~1, 0);
    EXPECT_EQ(Information()[1].numberOfDocuments, 2);
    EXPECT_EQ(CountHolding(u"word0"), 1);
    EXPECT_EQ(CountHolding(u"word1"), 1);
    manager.reset();
  }
  ClearErrorTemplatesForTesting();
}

TEST_F(IndexManagerTest, ANinthPartitionIsRefused) {
  OpenManager(9);
  EXPECT_EQ(manager->GetPartitionCount(), 9);
  const std::vector<PartitionInformation> information = Information();
  for (int i = 0; i < 8; ++i) EXPECT_NE(information[i].status, PartitionInformation::kFailedToOpen);
  EXPECT_EQ(information[8].status, PartitionInformation::kFailedToOpen);
  EXPECT_EQ(information[8].location, PartitionPath(8));
}

TEST_F(IndexManagerTest, ThePartitionListWrittenIsReadBackAtVersion18) {
  OpenManager(3);
  for (int i = 0; i < 3; ++i) manager->AddDocument(NewTestDocument(i));
  manager->Flush(false);
  const std::vector<WString> locations = Locations();
  const ByteVector bytes = BytesWrittenBy([&](OutputStream& out) { manager->WritePartitionList(out); });
  manager.reset();

  manager = std::make_unique<IndexManager>(&settings, pool);
  manager->ReadPartitionList(*StreamOver(bytes), PartitionPath(0), 18);
  EXPECT_EQ(Locations(), locations);
  for (const PartitionInformation& info : Information()) EXPECT_EQ(info.numberOfDocuments, 1);
  EXPECT_EQ(CountHolding(u"common"), 3);
}

TEST_F(IndexManagerTest, AVersion10ListOfUtf16UnitsOpensTheSamePaths) {
  const WString second = folder.WidePath() + u"/q\u00e9";
  std::filesystem::create_directories(ToUtf8String(second));
  const std::vector<WString> paths = {PartitionPath(0), second, PartitionPath(2)};
  ByteVector bytes = {0x02};
  for (size_t i = 1; i < paths.size(); ++i) {
    bytes.push_back(static_cast<uint8_t>(paths[i].size()));  // a VInt below 128
    for (WChar unit : paths[i]) {
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
  }
  manager = std::make_unique<IndexManager>(&settings, pool);
  manager->ReadPartitionList(*StreamOver(bytes), paths[0], 10);
  EXPECT_EQ(Locations(), paths);
  for (const PartitionInformation& info : Information()) EXPECT_NE(info.status, PartitionInformation::kFailedToOpen);
}

TEST_F(IndexManagerTest, JobErrorsAreLoggedAndWaitedOperationsRaiseThem) {
  OpenManager(1);
  manager->AddDocument(NewTestDocument(0));
  // A folder where the new segments file must go: every flush fails.
  const std::string blocker = folder.Child("p0/en0segments.new/x");
  std::filesystem::create_directories(blocker);
  EXPECT_THROW(manager->Flush(false), ServerRuntimeError);
  EXPECT_EQ(ErrorLines("Error in PartitionManager::Flush for partition 0."), 1);

  manager->Flush(true);
  for (int i = 0; i < 1000 && ErrorLines("Error in PartitionManager::Flush for partition 0.") < 2; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(ErrorLines("Error in PartitionManager::Flush for partition 0."), 2);

  std::filesystem::remove_all(folder.Child("p0/en0segments.new"));
  manager->Flush(false);
  EXPECT_EQ(CountHolding(u"word0"), 1);
}

}  // namespace
}  // namespace Toveld
