/*
 * Checks the term automaton at two levels: the packed graph built from a word list, and the lazy
 * holder that builds it on first use. The graph tests read nodes directly or walk all paths back
 * into a word list, which must equal the sorted input without repeats and without words over 254
 * units. Node counts show that equal endings are shared. The holder tests pass a word source to
 * Get and count its calls: racing threads must cause one build and see one automaton, while a
 * source that throws must leave the holder unbuilt.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "index/terms/LazyTermAutomaton.h"
#include "index/terms/TermAutomatonBuilder.h"
#include "tests/support/TestThread.h"
#include "tests/support/WordAutomata.h"
#include "tests/support/WordListStream.h"

namespace Toveld {
namespace {

using Testing::AutomatonOf;
using Testing::WordListStream;

// Every word of the automaton, by a walk of every path.
void Walk(const TermAutomaton& a, uint32_t list, WString& prefix, std::vector<WString>& out) {
  // This list holds one marker node with unit 0, flagged as a word end. Without the return the
  // walk would emit it as a word.
  if (list == TermAutomaton::kEmptyList) return;
  // A list is a run of neighbouring nodes with no stored length; the flag on its last node is what
  // ends the loop.
  for (uint32_t i = list;; ++i) {
    const TermAutomatonNode& node = a.Node(i);
    prefix.push_back(node.character);
    // The word is taken before its extensions, so "car" precedes "cart". With the units of each
    // list ascending, the output is in sorted order.
    if (node.flags & TermAutomaton::kWordEnd) out.push_back(prefix);
    Walk(a, node.child, prefix, out);
    // One prefix buffer serves the whole recursion, so each step must take off the unit it added.
    prefix.pop_back();
    if (node.flags & TermAutomaton::kLastOfList) break;
  }
}

std::vector<WString> AllWords(const TermAutomaton& a) {
  std::vector<WString> out;
  WString prefix;
  Walk(a, a.StartList(), prefix, out);
  return out;
}

// Follows the word one transition at a time and returns the node of its last unit, or kNoNode at
// the first missing step and for an empty word. A node found means only that some word begins this
// way; whether a word ends there is in its flags.
uint32_t NodeAfter(const TermAutomaton& a, WStringView word) {
  uint32_t list = a.StartList();
  uint32_t node = TermAutomaton::kNoNode;
  for (WChar c : word) {
    node = a.FindTransition(list, c);
    if (node == TermAutomaton::kNoNode) return node;
    list = a.Node(node).child;
  }
  return node;
}

TEST(TermAutomatonTest, CardAndCartShareTheirFinalStateAndTheStartHasOneTransition) {
  Ref<const TermAutomaton> a = AutomatonOf({u"card", u"cart"});
  EXPECT_EQ(a->TransitionCount(a->StartList()), 1u);
  const uint32_t d = NodeAfter(*a, u"card");
  const uint32_t t = NodeAfter(*a, u"cart");
  ASSERT_NE(d, TermAutomaton::kNoNode);
  ASSERT_NE(t, TermAutomaton::kNoNode);
  // Nothing follows "card" or "cart", so both last nodes lead to the same empty state.
  EXPECT_EQ(a->Node(d).child, a->Node(t).child);
  EXPECT_EQ(a->Node(d).child, TermAutomaton::kEmptyList);
  EXPECT_EQ(a->Node(d).flags & TermAutomaton::kWordEnd, TermAutomaton::kWordEnd);
  // "car" is only a prefix here, so its node exists without the flag.
  EXPECT_EQ(a->Node(NodeAfter(*a, u"car")).flags & TermAutomaton::kWordEnd, 0u);
  // The empty state, {d, t}, {r}, {a}, {c} and the start pointer.
  EXPECT_EQ(a->NodeCount(), 7u);
  const TermAutomatonNode& empty = a->Node(TermAutomaton::kEmptyList);
  EXPECT_EQ(empty.child, 0u);
  EXPECT_EQ(empty.character, 0);
  EXPECT_EQ(empty.flags, TermAutomaton::kWordEnd | TermAutomaton::kLastOfList);
}

TEST(TermAutomatonTest, EqualSuffixesAreStoredOnce) {
  // "ing" is stored once for three words: empty, {g}, {n}, {i}, {b, k, r},
  // the start pointer.
  Ref<const TermAutomaton> a = AutomatonOf({u"bing", u"king", u"ring"});
  // 1 + 1 + 1 + 1 + 3 + 1 nodes, where a trie would need twelve for the letters alone.
  EXPECT_EQ(a->NodeCount(), 8u);
  EXPECT_EQ(AllWords(*a), (std::vector<WString>{u"bing", u"king", u"ring"}));
}

TEST(TermAutomatonTest, NoWordsGiveAStartWithoutTransitions) {
  Ref<const TermAutomaton> a = AutomatonOf({});
  EXPECT_EQ(a->StartList(), TermAutomaton::kEmptyList);
  EXPECT_EQ(a->TransitionCount(a->StartList()), 0u);
  EXPECT_FALSE(a->Contains(u"a"));
  // The empty word is not contained, even though the empty state's own node carries the word-end
  // flag.
  EXPECT_FALSE(a->Contains(u""));
  EXPECT_TRUE(AllWords(*a).empty());
}

TEST(TermAutomatonTest, WordsLongerThan254UnitsAreLeftOut) {
  const WString w254(254, u'x');
  const WString w255(255, u'x');
  const WString w600(600, u'y');
  // A long word is dropped whole, not cut to 254 units: a cut w600 would show up in the walk
  // below. "zz" follows the dropped words to show that they do not disturb later ones.
  Ref<const TermAutomaton> a = AutomatonOf({u"a", w254, w255, w254 + u"z", w600, u"zz"});
  EXPECT_TRUE(a->Contains(w254));
  EXPECT_FALSE(a->Contains(w255));
  EXPECT_FALSE(a->Contains(w254 + u"z"));
  EXPECT_FALSE(a->Contains(w600));
  EXPECT_EQ(AllWords(*a), (std::vector<WString>{u"a", w254, u"zz"}));
}

TEST(TermAutomatonTest, APrefixWithThousandsOfSuccessors) {
  // CJK-like vocabulary: 3000 one-unit words and 1000 two-unit words after
  // one prefix, far beyond 255 transitions per state.
  std::vector<WString> words;
  for (WChar c = 0x4E00; c < 0x4E00 + 3000; ++c) words.push_back(WString(1, c));
  // The prefix 0x4E01 is also a one-unit word from the loop above, so its node both ends a word
  // and leads to 1000 successors.
  for (WChar c = 0x4E00; c < 0x4E00 + 1000; ++c) words.push_back(WString(1, 0x4E01) + WString(1, c));
  Ref<const TermAutomaton> a = AutomatonOf(words);
  EXPECT_EQ(a->TransitionCount(a->StartList()), 3000u);
  const uint32_t second = a->FindTransition(a->StartList(), 0x4E01);
  ASSERT_NE(second, TermAutomaton::kNoNode);
  EXPECT_EQ(a->TransitionCount(a->Node(second).child), 1000u);
  // The two-unit words were appended after all the one-unit ones, but the walk yields sorted
  // order.
  std::sort(words.begin(), words.end());
  EXPECT_EQ(AllWords(*a), words);
}

TEST(TermAutomatonTest, RandomVocabulariesRoundTrip) {
  // The fixed seed makes each run draw the same words, so a failing round can be repeated.
  std::mt19937 rng(11);
  for (int round = 0; round < 30; ++round) {
    std::set<WString> vocabulary;
    std::uniform_int_distribution<int> length(1, 7);
    std::uniform_int_distribution<int> unit(0, 3);
    // Rounds grow from 1 to 581 words. Up to seven units over four letters allow far more distinct
    // words than that, so the loop below can reach its count.
    const int count = 1 + round * 20;
    while (static_cast<int>(vocabulary.size()) < count) {
      WString w;
      for (int n = length(rng); n > 0; --n) w.push_back(static_cast<WChar>(u'a' + unit(rng)));
      vocabulary.insert(w);
    }
    std::vector<WString> words(vocabulary.begin(), vocabulary.end());
    // Repeats in the input add nothing.
    std::vector<WString> input;
    for (const WString& w : words) {
      input.push_back(w);
      // The repeat directly follows its first copy, which keeps the input sorted.
      if (w.size() == 3) input.push_back(w);
    }
    WordListStream stream(input);
    Ref<TermAutomaton> a = BuildTermAutomaton(stream);
    EXPECT_EQ(AllWords(*a), words) << "round " << round;
    for (int probe = 0; probe < 200; ++probe) {
      WString w;
      for (int n = length(rng); n > 0; --n) w.push_back(static_cast<WChar>(u'a' + unit(rng)));
      // Probes are drawn like the vocabulary itself, so they can be members as well as near
      // misses.
      EXPECT_EQ(a->Contains(w), vocabulary.count(w) == 1);
    }
  }
}

TEST(TermAutomatonTest, ALargeVocabularyRoundTrips) {
  // Tens of thousands of distinct states: the register grows several times.
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> length(3, 10);
  std::uniform_int_distribution<int> unit(0, 25);
  std::set<WString> vocabulary;
  while (vocabulary.size() < 20000) {
    WString w;
    for (int n = length(rng); n > 0; --n) w.push_back(static_cast<WChar>(u'a' + unit(rng)));
    vocabulary.insert(w);
  }
  const std::vector<WString> words(vocabulary.begin(), vocabulary.end());
  Ref<const TermAutomaton> a = AutomatonOf(words);
  EXPECT_EQ(AllWords(*a), words);
  // Shared suffixes make it smaller than the trie of the words.
  size_t trieNodes = 0;
  // In sorted order, a word adds to a trie only the units beyond the prefix it shares with the
  // word before: "cart" after "card" shares three and adds one.
  for (size_t i = 0; i < words.size(); ++i) {
    size_t common = 0;
    if (i > 0) {
      while (common < words[i].size() && common < words[i - 1].size() && words[i][common] == words[i - 1][common]) {
        ++common;
      }
    }
    trieNodes += words[i].size() - common;
  }
  EXPECT_LT(a->NodeCount(), trieNodes);
}

TEST(TermAutomatonTest, RacingFirstUsesBuildOnce) {
  LazyTermAutomaton lazy;
  std::atomic<int> builds{0};
  std::atomic<int> arrived{0};
  constexpr int kThreads = 8;
  const LazyTermAutomaton::WordSource source = [&] {
    ++builds;
    return Ref<WordStreamReader>(new WordListStream({u"alpha", u"beta", u"gamma"}));
  };
  std::vector<const TermAutomaton*> seen(kThreads, nullptr);
  {
    std::vector<std::unique_ptr<TestThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.push_back(std::make_unique<TestThread>([&, t] {
        // Start together, as far as the threads allow.
        ++arrived;
        while (arrived < kThreads) std::this_thread::yield();
        // The returned reference is dropped here. The bare pointer stays usable after the threads
        // end because the holder keeps the automaton.
        seen[t] = lazy.Get(source).get();
      }));
    }
    for (auto& thread : threads) ASSERT_TRUE(thread->WaitDone());
  }
  // Eight calls to Get, but the source may have been asked only once.
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(lazy.IsBuilt());
  for (const TermAutomaton* a : seen) EXPECT_EQ(a, seen[0]);
  EXPECT_TRUE(seen[0]->Contains(u"beta"));
}

// Readers that arrive during and after the build read the published
// automaton without a lock; a ThreadSanitizer build checks the hand-over.
TEST(TermAutomatonStress, ReadersOfTheBuiltAutomatonShareIt) {
  LazyTermAutomaton lazy;
  std::atomic<int> builds{0};
  std::atomic<int> arrived{0};
  constexpr int kThreads = 6;
  constexpr int kGets = 2000;
  const LazyTermAutomaton::WordSource source = [&] {
    ++builds;
    return Ref<WordStreamReader>(new WordListStream({u"alpha", u"beta", u"gamma"}));
  };
  std::vector<int> mismatches(kThreads, 0);
  std::vector<const TermAutomaton*> first(kThreads, nullptr);
  {
    std::vector<std::unique_ptr<TestThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.push_back(std::make_unique<TestThread>([&, t] {
        ++arrived;
        while (arrived < kThreads) std::this_thread::yield();
        for (int i = 0; i < kGets; ++i) {
          Ref<const TermAutomaton> a = lazy.Get(source);
          if (i == 0) first[t] = a.get();
          // Once Get has returned, the holder must report itself built and each later call must
          // give the same address. Misses are counted in the thread's own slot and checked after
          // all threads are done.
          if (a.get() != first[t] || !a->Contains(u"beta") || a->Contains(u"delta") || !lazy.IsBuilt()) {
            ++mismatches[t];
          }
        }
      }));
    }
    for (auto& thread : threads) ASSERT_TRUE(thread->WaitDone());
  }
  EXPECT_EQ(builds, 1);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(first[t], first[0]);
    EXPECT_EQ(mismatches[t], 0);
  }
}

TEST(TermAutomatonTest, AFailedBuildKeepsNothingAndTheNextUseBuilds) {
  LazyTermAutomaton lazy;
  int calls = 0;
  const LazyTermAutomaton::WordSource failing = [&]() -> Ref<WordStreamReader> {
    ++calls;
    throw std::runtime_error("cannot read");
  };
  // The source's exception reaches the caller of Get with its type unchanged.
  EXPECT_THROW(lazy.Get(failing), std::runtime_error);
  EXPECT_FALSE(lazy.IsBuilt());
  Ref<const TermAutomaton> a =
      lazy.Get([&] { return Ref<WordStreamReader>(new WordListStream({u"word"})); });
  EXPECT_TRUE(a->Contains(u"word"));
  // Still 1: the second Get ran the source passed to it, not the one that failed before.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace Toveld
