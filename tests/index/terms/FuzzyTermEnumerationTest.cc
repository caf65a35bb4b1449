// Edit-distance, wildcard and split-word enumeration through the index
// readers: the automaton built from a segment's term dictionary (ordinary
// words only, at most 254 units), built once, and merged across parts.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "index/segment/SegmentReader.h"
#include "index/multi/SegmentsReader.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/MemoryPostings.h"
#include "tests/support/TestIndex.h"
#include "tests/support/TestSegment.h"
#include "tests/support/TestThread.h"
#include "tests/support/WordListStream.h"

namespace Toveld {
namespace {

using Testing::CollectWords;
using Testing::MakePostings;
using Testing::MemoryPostings;
using Testing::TestIndex;
using Terms = std::map<WString, std::shared_ptr<const MemoryPostings>>;

// With all four costs equal, the distance bound is simply the number of edits: bound 1 around
// "cat" reaches "cats" by one added unit.
constexpr EditDistanceCosts kFuzzyUnitCosts{1, 1, 1, 1};

class FuzzyTermEnumerationTest : public DirectoryFixture {
 protected:
  // A segment holding each of `words` in document 0.
  Ref<SegmentReader> Segment(const WString& name, const std::vector<WString>& words) {
    // The map sorts the words and folds repeats, so callers may list them in whatever order reads
    // best.
    Terms terms;
    for (const WString& w : words) terms[w] = MakePostings({{0, {1}}});
    Testing::WriteTestSegment(*dir, name, terms);
    return Testing::OpenTestSegmentReader(dir, name);
  }

  // Words with their document frequencies, as an enumerator yields them.
  static std::vector<std::pair<WString, int>> WithFreqs(WordStreamReader& words) {
    std::vector<std::pair<WString, int>> out;
    // A stream already stands on its first word when made, so the end is tested before the first
    // read. The loop uses the stream up.
    for (; !words.end; words.Next()) out.emplace_back(words.GetWord(), words.GetDocFreq());
    return out;
  }
};

TEST_P(FuzzyTermEnumerationTest, ASegmentEnumeratesItsOrdinaryWords) {
  // One unit beyond the longest word the automaton takes.
  const WString w255(255, u'w');
  Ref<SegmentReader> reader = Segment(u"s", {u" .a.title.black", u" .s.body", u" .e.body", u"bird", u"black",
                                             u"blackbird", u"cat", u"cats", w255, u"wolf"});
  EXPECT_EQ(CollectWords(*reader->GetWildCardWordStream(u"*", 20)),
            (std::vector<WString>{u"bird", u"black", u"blackbird", u"cat", u"cats", u"wolf"}));
  // The number given with a pattern is not used.
  EXPECT_EQ(CollectWords(*reader->GetWildCardWordStream(u"b*", 0)),
            CollectWords(*reader->GetWildCardWordStream(u"b*", 20)));
  // The order is the enumerator's own: "cats" at distance 1 comes before "cat" at distance 0, so
  // neither sorted order nor nearness may be assumed.
  EXPECT_EQ(WithFreqs(*reader->GetEDWordStream(u"cat", 1, kFuzzyUnitCosts)),
            (std::vector<std::pair<WString, int>>{{u"cats", 1}, {u"cat", 1}}));
  // The split is "black" + "bird". Both parts must be words of the segment, but only the first is
  // yielded.
  EXPECT_EQ(CollectWords(*reader->GetSpellingSplitWordStream(u"blackbird")), (std::vector<WString>{u"black"}));
  // The 255-unit word stays in the term file only.
  EXPECT_TRUE(CollectWords(*reader->GetWildCardWordStream(u"w*", 20)) == std::vector<WString>{u"wolf"});
  Ref<WordStreamReader> exact = reader->GetWordStream(w255);
  // Must stop the test on failure, since a stream at its end has no word for the next check to
  // read.
  ASSERT_FALSE(exact->end);
  EXPECT_EQ(exact->GetWord(), w255);
  EXPECT_FALSE(reader->GetDictionary().GetAutomaton()->Contains(w255));
}

TEST_P(FuzzyTermEnumerationTest, ReservedTermsOnlyGiveAnEmptyAutomaton) {
  Ref<SegmentReader> reader = Segment(u"s", {u" .a.title.x", u" .e.body", u" .s.body"});
  Ref<const TermAutomaton> automaton = reader->GetDictionary().GetAutomaton();
  EXPECT_EQ(automaton->TransitionCount(automaton->StartList()), 0u);
  EXPECT_TRUE(reader->GetWildCardWordStream(u"*", 20)->end);
  // The probes use "x" because it is the tail of a reserved term. A bound of 3 exceeds the length
  // of the word, so even deleting all of it is within reach, and still nothing may come out.
  EXPECT_TRUE(reader->GetEDWordStream(u"x", 3, kFuzzyUnitCosts)->end);
  EXPECT_TRUE(reader->GetSpellingSplitWordStream(u"xx")->end);
}

TEST_P(FuzzyTermEnumerationTest, AMalformedPatternRaisesTheQuerySyntaxError) {
  Ref<SegmentReader> reader = Segment(u"s", {u"cat"});
  try {
    // The range runs downwards from c to a. Making the stream is enough to raise the error; no
    // word is read.
    reader->GetWildCardWordStream(u"[c-a]t", 20);
    FAIL() << "no error";
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, 8);
  }
}

TEST_P(FuzzyTermEnumerationTest, PartsMergeWithTheCountOfPartsHoldingAWord) {
  const std::vector<Ref<IIndex>> parts = {
      MakeRef<TestIndex>(Segment(u"s0", {u"black", u"blackbird", u"cart", u"cat"}), 3),
      MakeRef<TestIndex>(Segment(u"s1", {u"bird", u"cat", u"cot"}), 2),
  };
  auto reader = MakeRef<SegmentsReader>(parts);
  // "cat" lies in both parts and comes out once with 2, "cot" lies in the second only, and "cart"
  // has a unit too many.
  EXPECT_EQ(WithFreqs(*reader->GetWildCardWordStream(u"c?t", 20)),
            (std::vector<std::pair<WString, int>>{{u"cat", 2}, {u"cot", 1}}));
  // Bound 0 leaves the exact word; "cart" and "cot" are each one edit away.
  EXPECT_EQ(WithFreqs(*reader->GetEDWordStream(u"cat", 0, kFuzzyUnitCosts)),
            (std::vector<std::pair<WString, int>>{{u"cat", 2}}));
  // "black" and "bird" lie in different parts: no part splits the word.
  EXPECT_TRUE(reader->GetSpellingSplitWordStream(u"blackbird")->end);
  // Only the first part holds both "black" and "cat". The number belongs to the yielded word
  // "black", so the second "cat" does not raise it to 2.
  EXPECT_EQ(WithFreqs(*reader->GetSpellingSplitWordStream(u"blackcat")),
            (std::vector<std::pair<WString, int>>{{u"black", 1}}));
}

TEST_P(FuzzyTermEnumerationTest, RacingFirstUsesBuildTheAutomatonOnce) {
  std::vector<WString> words;
  // Gives w100000 to w102999, all seven units long, which the match counts below rely on.
  for (int i = 0; i < 3000; ++i) words.push_back(u"w" + WidenLatin1(std::to_string(100000 + i)));
  Ref<SegmentReader> reader = Segment(u"s", words);
  constexpr int kThreads = 6;
  // Sized before the threads start; each thread writes only its own slot, so the vectors need no
  // lock.
  std::vector<const TermAutomaton*> seen(kThreads, nullptr);
  std::vector<size_t> matches(kThreads, 0);
  std::atomic<int> arrived{0};
  // Six threads over three kinds make two threads for each kind.
  auto open = [&](int kind) -> Ref<WordStreamReader> {
    if (kind % 3 == 0) return reader->GetEDWordStream(u"w101234", 1, kFuzzyUnitCosts);
    if (kind % 3 == 1) return reader->GetWildCardWordStream(u"w1012?4", 0);
    return reader->GetSpellingSplitWordStream(u"w101234w101235");
  };
  {
    std::vector<std::unique_ptr<TestThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.push_back(std::make_unique<TestThread>([&, t] {
        // Each thread counts itself in and spins until all six have arrived, so that their first
        // uses overlap.
        ++arrived;
        while (arrived < kThreads) std::this_thread::yield();
        // The threads ask for different kinds of enumeration first.
        matches[t] = CollectWords(*open(t)).size();
        seen[t] = reader->GetDictionary().GetAutomaton().get();
      }));
    }
    for (auto& thread : threads) ASSERT_TRUE(thread->WaitDone());
  }
  // The "?" stands for the tens digit: w101204, w101214 and so on up to w101294.
  EXPECT_EQ(CollectWords(*open(1)).size(), 10u);
  // The one split falls after seven units, giving w101234 and w101235.
  EXPECT_EQ(CollectWords(*open(2)).size(), 1u);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(seen[t], seen[0]);
    // The racing threads must have found as many words as a calm run over the finished automaton
    // does.
    EXPECT_EQ(matches[t], CollectWords(*open(t)).size()) << t;
  }
}

TEST_P(FuzzyTermEnumerationTest, AnEnumeratorOutlivesItsReader) {
  // Declared outside the block, so the stream lives on when the test's own reference to the reader
  // goes at the closing brace.
  Ref<WordStreamReader> words;
  {
    Ref<SegmentReader> reader = Segment(u"s", {u"ant", u"bee", u"cat"});
    words = reader->GetWildCardWordStream(u"*", 20);
  }
  EXPECT_EQ(CollectWords(*words), (std::vector<WString>{u"ant", u"bee", u"cat"}));
}

TEST_P(FuzzyTermEnumerationTest, ADamagedDictionaryKeepsNoAutomaton) {
  std::vector<WString> words;
  for (int i = 0; i < 300; ++i) words.push_back(u"w" + WidenLatin1(std::to_string(1000 + i)));
  // Called for the files it writes; the reader it returns is dropped at once.
  Segment(u"s", words);
  // Cut ".id1" in the middle of its entries; the reader reads only its count
  // when made.
  Bytes id1 = ReadAllBytes(*dir, u"s.id1");
  id1.resize(id1.size() / 2);
  WriteAllBytes(*dir, u"s.id1", id1);
  auto reader = Testing::OpenTestSegmentReader(dir, u"s");
  // The second attempt must fail like the first, which shows that the failed build left no partial
  // automaton behind for later uses.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      reader->GetWildCardWordStream(u"*", 20);
      FAIL() << "no error";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 15);
    }
  }
}

// Runs each test above once for every directory kind; the fixture's tests have no parameter values
// without it.
INSTANTIATE_TEST_SUITE_P(, FuzzyTermEnumerationTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
