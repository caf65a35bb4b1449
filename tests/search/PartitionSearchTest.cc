// Ranked searches over real partitioned indexes: the heap and its trim,
// partitions without query words, pass 2's figures, the results step and a
// partition whose index reads fail.
#include "search/PartitionSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <future>
#include <thread>
#include <string>

#include "index/UrlLookup.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/search/PartitionSearchRun.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld::Testing {
namespace {

bool Contains(const WString& text, WStringView part) { return text.find(part) != WString::npos; }

// The hit of partition 0's merged array whose document has the URL.
const ScoredHit* HitOf(PartitionSearchRun& run, TestSearchHost& host, WStringView url) {
  const int32_t document = FindDocumentByUrl(host.Index(), url);
  for (int32_t i = 0; i < run.records[0].hitCount; ++i) {
    if (run.records[0].hits[i].document == document) return &run.records[0].hits[i];
  }
  return nullptr;
}

bool Logged(TestSearchHost& host, const std::string& prefix) {
  for (const CapturingLogSink::Line& line : host.log.Lines()) {
    if (line.text.starts_with(prefix)) return true;
  }
  return false;
}

class PartitionSearchTest : public testing::TestWithParam<int32_t> {};

TEST_P(PartitionSearchTest, RanksTheHitsOfEveryPartitionWithCollectionWideNumbers) {
  TestSearchHost host(GetParam());
  // Document i holds "apple" i times; the others none.
  for (int32_t i = 0; i < 6; ++i) {
    WString text = u"Some words here";
    for (int32_t k = 0; k < i % 4; ++k) text += u" apple";
    host.AddDocument(text + u".", NumberedUrl(i));
  }
  host.Flush();
  PartitionSearchRun run(host);
  run.request.query = u"apple";
  run.request.queryType = kQueryTypeAnyWord;
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.results.numberOfResults, 4);
  ASSERT_EQ(run.results.results.size(), 4u);
  // Three apples first, then two, then the two with one.
  EXPECT_EQ(AttributeOf(run.results.results[0], u"__url"), NumberedUrl(3));
  EXPECT_EQ(AttributeOf(run.results.results[1], u"__url"), NumberedUrl(2));
  EXPECT_EQ(run.results.results[0].hitCount, 3);
  EXPECT_TRUE(host.log.Has(3, "Entering DoSearch"));
}

TEST_P(PartitionSearchTest, AFullHeapKeepsTheBestAndRefusesAnEqualCandidate) {
  TestSearchHost host(GetParam());
  // Every partition gets four documents of distinct scores and two of the
  // same best score.
  for (int32_t i = 0; i < 6 * GetParam(); ++i) {
    const int32_t apples = i % 6 < 4 ? i % 6 + 1 : 6;
    WString text = u"Words";
    for (int32_t k = 0; k < apples; ++k) text += u" apple";
    host.AddDocument(text + u".", NumberedUrl(i));
  }
  host.Flush();
  PartitionSearchRun run(host);
  run.request.query = u"apple";
  run.request.queryType = kQueryTypeAnyWord;
  run.Prepare();
  for (int32_t k = 0; k < run.partitions; ++k) run.records[k].heapSize = 1;
  ASSERT_TRUE(run.RunPrepared());
  EXPECT_EQ(run.results.numberOfResults, 6 * GetParam());
  ASSERT_EQ(run.results.results.size(), 1u);
  EXPECT_EQ(run.results.results[0].hitCount, 6);
  if (GetParam() == 1) {
    // Documents 4 and 5 score alike; the later one does not displace the
    // earlier from the full heap.
    EXPECT_EQ(AttributeOf(run.results.results[0], u"__url"), NumberedUrl(4));
  }
}

INSTANTIATE_TEST_SUITE_P(Partitions, PartitionSearchTest, testing::Values(1, 2, 3));

TEST(PartitionSearchEmptyTest, APartitionWithoutQueryWordsPassesBothBarriers) {
  TestSearchHost host(2);
  host.AddDocument(u"Apple pie.", NumberedUrl(0));
  // Once the first add has ended, the second document goes to the other,
  // emptier partition, which so holds no apple.
  host.Flush();
  host.AddDocument(u"Banana bread.", NumberedUrl(1));
  host.Flush();
  PartitionSearchRun run(host);
  run.request.query = u"apple";
  run.request.queryType = kQueryTypeAnyWord;
  ASSERT_TRUE(run.Run());
  EXPECT_TRUE(host.log.Has(3, "No query words found in the index."));
  EXPECT_EQ(run.results.numberOfResults, 1);
  ASSERT_EQ(run.results.results.size(), 1u);
  EXPECT_TRUE(Logged(host, "DoSynchronize2 Time - "));
}

TEST(PartitionSearchEmptyTest, OnePartitionWithoutQueryWordsEndsWithoutResultsStep) {
  TestSearchHost host(1);
  host.AddDocument(u"Apple pie.", NumberedUrl(0));
  host.Flush();
  PartitionSearchRun run(host);
  run.request.query = u"cherry";
  run.request.queryType = kQueryTypeAnyWord;
  ASSERT_TRUE(run.Run());
  EXPECT_TRUE(host.log.Has(3, "No query words found in the index."));
  EXPECT_TRUE(run.results.results.empty());
  EXPECT_FALSE(Logged(host, "Setup Search Results Time - "));
}

TEST(PartitionSearchEmptyTest, APartitionLeftWithoutHitsLogsAnEmptyHeap) {
  TestSearchHost host(2);
  host.AddDocument(u"Apple apple pie.", NumberedUrl(0));
  host.AddDocument(u"Apple cake.", NumberedUrl(1));
  host.Flush();
  PartitionSearchRun run(host);
  run.request.query = u"apple";
  run.request.queryType = kQueryTypeAnyWord;
  run.Prepare();
  for (int32_t k = 0; k < run.partitions; ++k) run.records[k].heapSize = 1;
  ASSERT_TRUE(run.RunPrepared());
  // The merge after pass 1 trims the two heaps to one hit together.
  EXPECT_TRUE(host.log.Has(2, "Found no documents after serach pass1 (heap=0)."));
  EXPECT_EQ(run.results.numberOfResults, 2);
  ASSERT_EQ(run.results.results.size(), 1u);
  EXPECT_EQ(AttributeOf(run.results.results[0], u"__url"), NumberedUrl(0));
}

// Pass 2 over a one-partition index with the words a = "alpha" (weight 2)
// and b = "beta" (weight 1). a and b each occur in 2 of the documents and
// together in 1, so every co-occurrence ratio is 1/2 and D(b) = 1/2.
class PassTwoTest : public testing::Test {
 protected:
  void Search(std::initializer_list<WString> texts, double weightA, double weightB, int32_t passages = 1) {
    int32_t i = 0;
    for (const WString& text : texts) host.AddDocument(text, NumberedUrl(i++));
    host.Flush();
    run.request.query = u"alpha beta";
    run.request.queryType = kQueryTypeAnyWord;
    run.request.numPassages = passages;
    run.Prepare();
    ASSERT_EQ(run.prepared.words.size(), 2u);
    run.prepared.words[0].weight = weightA;
    run.prepared.words[1].weight = weightB;
    ASSERT_TRUE(run.RunPrepared());
  }

  TestSearchHost host{1};
  PartitionSearchRun run{host};
};

TEST_F(PassTwoTest, TwoWordsInOneSentence) {
  Search({u"Alpha zebra beta.", u"Alpha.", u"Beta."}, 2.0, 1.0);
  const ScoredHit* both = HitOf(run, host, NumberedUrl(0));
  ASSERT_NE(both, nullptr);
  // Minimal span 2: S = 2 + 1 (1 - 1/2) + 2 / sqrt(3); one sentence, so
  // P = S, the largest passage value (the final ranking rescales the hit's
  // own).
  const double s = 2.0 + 0.5 + 2.0 / std::sqrt(3.0);
  EXPECT_DOUBLE_EQ(both->bestSentenceScore, s);
  EXPECT_DOUBLE_EQ(run.records[0].largestPassageScore, s);
  // Closeness 0.5 + 2.0 over two hits.
  EXPECT_DOUBLE_EQ(both->proximity, 2.5 / std::sqrt(2.0));
  const ScoredHit* single = HitOf(run, host, NumberedUrl(1));
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->proximity, 0.0);
  EXPECT_EQ(run.records[0].allWordsCount, 1);
}

TEST_F(PassTwoTest, PassageValueAndTheTwoBestSentences) {
  // Sentences 2, 3 and 4 score 4, 2 (1 - 1/2) = 1 and 1.
  Search({u"Alpha. Beta. Beta.", u"Alpha.", u"Beta."}, 4.0, 2.0);
  const ScoredHit* hit = HitOf(run, host, NumberedUrl(0));
  ASSERT_NE(hit, nullptr);
  EXPECT_DOUBLE_EQ(hit->bestSentenceScore, 4.0);
  // The largest passage value; the other documents' are 4 and 2.
  EXPECT_DOUBLE_EQ(run.records[0].largestPassageScore, 14.0 / 3.0);
  // One passage wanted: two cells, the best sentence and the earlier of the
  // two equal ones.
  ASSERT_EQ(run.records[0].passageCells, 2);
  EXPECT_EQ(hit->passageRow[0], 2);
  EXPECT_EQ(hit->passageRow[1], 3);
}

TEST_F(PassTwoTest, ATitleOfJustTheFoundWordsGainsHalf) {
  host.AddDocument(u"Gamma.", NumberedUrl(10), {{u"__title", u"Alpha beta"}});
  host.AddDocument(u"Gamma.", NumberedUrl(11), {{u"__title", u"Alpha beta gamma delta epsilon"}});
  Search({u"Alpha.", u"Beta."}, 2.0, 1.0);
  // Both titles hold a and b side by side, and a, b occur in 3 documents
  // each, 2 of them together: D(b) = 2/3.
  const double s = 2.0 + 1.0 / 3.0 + 2.0 / std::sqrt(2.0);
  const ScoredHit* shortTitle = HitOf(run, host, NumberedUrl(10));
  const ScoredHit* longTitle = HitOf(run, host, NumberedUrl(11));
  ASSERT_NE(shortTitle, nullptr);
  ASSERT_NE(longTitle, nullptr);
  EXPECT_DOUBLE_EQ(shortTitle->bestSentenceScore, s * 1.5);
  EXPECT_DOUBLE_EQ(longTitle->bestSentenceScore, s);
}

// The results step over one partition: documents with a title and two body
// sentences.
class ResultStepTest : public testing::Test {
 protected:
  void Add(bool sentences = true) {
    host.settings.UsesSentences = sentences;
    host.AddDocument(u"The Apple grows on trees. Apple trees are tall.", NumberedUrl(0), {{u"__title", u"Orchard"}});
    host.AddDocument(u"Nothing of interest.", NumberedUrl(1));
    host.Flush();
    run.request.query = u"apple";
    run.request.queryType = kQueryTypeAnyWord;
    host.settings.WantRelatedWords = false;
  }

  const ResultHit& Only() {
    EXPECT_EQ(run.results.results.size(), 1u);
    return run.results.results.at(0);
  }

  TestSearchHost host{1};
  PartitionSearchRun run{host};
};

TEST_F(ResultStepTest, StartBeyondTheHitsAddsNothing) {
  Add();
  run.start = 5;
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.results.numberOfResults, 1);
  EXPECT_TRUE(run.results.results.empty());
}

TEST_F(ResultStepTest, HighlightingMarksWordsInTheirOwnCase) {
  Add();
  run.results.relatedWords = {u"trees"};
  ASSERT_TRUE(run.Run());
  const ResultHit& hit = Only();
  ASSERT_FALSE(hit.passage.empty());
  EXPECT_TRUE(Contains(hit.passage[0], u"<span class='qword'>Apple</span>")) << ToUtf8String(hit.passage[0]);
  EXPECT_TRUE(Contains(hit.passage[0], u"<span class='rword'>trees</span>"));
}

TEST_F(ResultStepTest, HighlightingOffGivesPlainPassages) {
  Add();
  run.request.HighlightWords = false;
  run.results.relatedWords = {u"trees"};
  ASSERT_TRUE(run.Run());
  const ResultHit& hit = Only();
  ASSERT_FALSE(hit.passage.empty());
  EXPECT_TRUE(Contains(hit.passage[0], u"Apple"));
  EXPECT_FALSE(Contains(hit.passage[0], u"<span"));
}

// Passages are HTML: the document's own text is escaped, highlighted or
// not, and the marks are the only markup; a title stays plain data.
TEST_F(ResultStepTest, PassagesAreEscapedAndOnlyTheMarksAreMarkup) {
  host.settings.UsesSentences = true;
  host.AddDocument(u"<script>alert('apple' & \"x\")</script> apple pie.", NumberedUrl(0),
                   {{u"__title", u"<b>Apple</b>"}});
  host.Flush();
  run.request.query = u"apple";
  run.request.queryType = kQueryTypeAnyWord;
  host.settings.WantRelatedWords = false;
  for (const bool highlight : {true, false}) {
    SCOPED_TRACE(highlight);
    PartitionSearchRun search{host};
    search.request = run.request;
    search.request.HighlightWords = highlight;
    ASSERT_TRUE(search.Run());
    ASSERT_EQ(search.results.results.size(), 1u);
    const ResultHit& hit = search.results.results[0];
    ASSERT_FALSE(hit.passage.empty());
    const WString apple = highlight ? u"<span class='qword'>apple</span>" : u"apple";
    EXPECT_EQ(hit.passage[0], u"&lt;script&gt;alert(&#39;" + apple + u"&#39; &amp; &quot;x&quot;)&lt;/script&gt; " +
                                  apple + u" pie.");
    const Ref<DocAttribute> title = FindDocAttribute(hit.attributes, u"__title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->value, u"<b>Apple</b>");
  }
}

// A stored text may hold a surrogate without its partner; the passage that
// shows it is still marked, and keeps the unit as stored.
TEST_F(ResultStepTest, HighlightingMarksAPassageWithALoneSurrogate) {
  const WString lone(1, static_cast<WChar>(0xD800));
  host.AddDocument(u"The Apple" + lone + u" grows on trees.", NumberedUrl(0), {{u"__title", u"Orchard"}});
  host.Flush();
  run.request.query = u"apple";
  run.request.queryType = kQueryTypeAnyWord;
  host.settings.WantRelatedWords = false;
  ASSERT_TRUE(run.Run());
  const ResultHit& hit = Only();
  ASSERT_FALSE(hit.passage.empty());
  EXPECT_TRUE(Contains(hit.passage[0], u"The <span class='qword'>Apple</span>" + lone + u" grows"))
      << ToUtf8String(hit.passage[0]);
}

TEST_F(ResultStepTest, PassagesPerHit) {
  Add();
  run.request.numPassages = 3;
  ASSERT_TRUE(run.Run());
  // Two sentences hold the word: two passages and one empty one.
  const ResultHit& three = Only();
  ASSERT_EQ(three.passage.size(), 3u);
  EXPECT_FALSE(three.passage[0].empty());
  EXPECT_FALSE(three.passage[1].empty());
  EXPECT_TRUE(three.passage[2].empty());

  PartitionSearchRun none(host);
  none.request = run.request;
  none.request.numPassages = 0;
  ASSERT_TRUE(none.Run());
  ASSERT_EQ(none.results.results.size(), 1u);
  EXPECT_EQ(none.results.results[0].passage.size(), 1u);
}

TEST_F(ResultStepTest, NoSentencesNoPassages) {
  Add(false);
  ASSERT_TRUE(run.Run());
  EXPECT_TRUE(Only().passage.empty());
}

TEST_F(ResultStepTest, UrlMappingKeepsTheStoredUrl) {
  Add();
  host.SetUrlMappings({{u"HTTP://T/", u"https://site/"}, {u"https://site/0", u"https://other/0"}});
  ASSERT_TRUE(run.Run());
  const ResultHit& hit = Only();
  EXPECT_EQ(AttributeOf(hit, u"__url"), u"https://other/0");
  EXPECT_EQ(AttributeOf(hit, u"__raw_url"), NumberedUrl(0));
}

// A partition index whose term and postings reads fail; everything else
// passes to the real partition.
class FailingReadsIndex final : public IIndex {
 public:
  explicit FailingReadsIndex(Ref<IIndex> index) : index_(std::move(index)) {}
  Ref<IndexReader> GetIndexReader() override { throw ServerRuntimeError(kErrorFileNotFound, u"p1.frq"); }
  Ref<IDocDataReader> GetDocDataReader() override { return index_->GetDocDataReader(); }
  Ref<IDimData> GetDimData() override { return index_->GetDimData(); }
  int32_t CheckDocument(IDocumentBase& document) override { return index_->CheckDocument(document); }
  int32_t GetNumberOfDocuments() override { return index_->GetNumberOfDocuments(); }
  bool DeleteDocument(int32_t document) override { return index_->DeleteDocument(document); }
  void WriteDeletions() override { index_->WriteDeletions(); }
  void ReleaseReaders() override { index_->ReleaseReaders(); }
  void MarkForDeletion() override { index_->MarkForDeletion(); }
  void SetReadOnly(bool readOnly) override { index_->SetReadOnly(readOnly); }
  bool IsReadOnly() override { return index_->IsReadOnly(); }
  int32_t GetAverageDocumentLength() override { return index_->GetAverageDocumentLength(); }
  int GetMaxDocument() override { return index_->GetMaxDocument(); }
  int GetDocumentState(int document) override { return index_->GetDocumentState(document); }

 private:
  Ref<IIndex> index_;
};

// Three partitions, the middle one's index reads failing.
class FailingPartitionTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int32_t i = 0; i < 6; ++i) host.AddDocument(u"Apple number.", NumberedUrl(i));
    host.Flush();
    run.request.query = u"apple";
    run.request.queryType = kQueryTypeAnyWord;
  }

  void PrepareFailing() {
    run.Prepare();
    run.records[1].index = MakeRef<FailingReadsIndex>(run.records[1].index);
  }

  TestSearchHost host{3};
  PartitionSearchRun run{host};
};

TEST_F(FailingPartitionTest, AFailingPartitionFailsTheSearchWithItsError) {
  PrepareFailing();
  EXPECT_EQ(ErrorCodeOf([&] { run.RunPrepared(); }), kErrorFileNotFound);
  EXPECT_TRUE(run.results.results.empty());
  EXPECT_FALSE(Logged(host, "Setup Search Results Time - "));
}

// The search never waits for a helper to be given a thread: with every
// helper still queued, the calling thread searches each partition itself.
TEST(PartitionSearchCrewTest, HelpersThatNeverStartLeaveEveryPartitionToTheCaller) {
  TestSearchHost host(3);
  for (int32_t i = 0; i < 6; ++i) host.AddDocument(u"Apple number.", NumberedUrl(i));
  host.Flush();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  SharedThreadPool pool(0, 0, 4, 0, 1000, 5, [released](std::function<void()> body) {
    return std::thread([released, body = std::move(body)] {
      released.wait();
      body();
    });
  });
  pool.Start();
  PartitionSearchRun run(host);
  run.pool = &pool;
  run.request.query = u"apple";
  run.request.queryType = kQueryTypeAnyWord;
  EXPECT_TRUE(run.Run());
  EXPECT_EQ(run.results.results.size(), 6u);
  EXPECT_EQ(run.results.numberOfResults, 6);
  release.set_value();
  pool.Stop();
  EXPECT_TRUE(pool.WaitStopped(60000));
}

}  // namespace
}  // namespace Toveld::Testing
