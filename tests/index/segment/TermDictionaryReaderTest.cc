// The term dictionary reader over dictionaries written by the index's
// dictionary writer: lookups through the in-memory index, enumeration, and
// the byte-form search agreeing with the unit order of terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "index/segment/SegmentReader.h"
#include "index/segment/TermDictionaryReader.h"
#include "index/format/TermDictionaryWriter.h"
#include "runtime/Format.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/TestSegment.h"
#include "tests/support/TestThread.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;

// The location the tests give term i: offsets that grow with i.
TermInfo InfoOf(int i) {
  return TermInfo{i % 7 + 1, static_cast<uint64_t>(3 * i), static_cast<uint64_t>(5 * i)};
}

class TermDictionaryReaderTest : public DirectoryFixture {
 protected:
  // Writes the dictionary "d" of `terms` (in increasing order).
  Ref<TermDictionaryReader> Write(const std::vector<WString>& terms, int32_t interval = kDefaultTermIndexInterval) {
    {
      TermDictionaryWriter writer(*dir, u"d");
      writer.SetIndexInterval(interval);
      for (size_t i = 0; i < terms.size(); ++i) writer.AddTerm(terms[i], InfoOf(static_cast<int>(i)));
      writer.Close();
    }
    return MakeRef<TermDictionaryReader>(dir, u"d");
  }

  // "t000" ... "t299".
  static std::vector<WString> NumberedTerms(int count) {
    std::vector<WString> terms;
    for (int i = 0; i < count; ++i) terms.push_back(FormatWide(u"t%03d", i));
    return terms;
  }
};

std::vector<WString> DictionaryWords(WordStreamReader& words) {
  std::vector<WString> out;
  for (; !words.end; words.Next()) out.push_back(words.GetWord());
  return out;
}

TEST_P(TermDictionaryReaderTest, WordStreamStartsAtTheFirstTermNotBelow) {
  const std::vector<WString> terms = NumberedTerms(300);
  Ref<TermDictionaryReader> dictionary = Write(terms);
  EXPECT_EQ(dictionary->GetTermCount(), 300);

  struct Case {
    WString term;
    WString first;  // empty: ended
  };
  const Case cases[] = {
      {u"", u"t000"},      {u" .a.x", u"t000"}, {u"t000", u"t000"}, {u"t0005", u"t001"},
      {u"t127", u"t127"},  {u"t128", u"t128"},  {u"t1275", u"t128"}, {u"t255", u"t255"},
      {u"t256", u"t256"},  {u"t299", u"t299"},  {u"t2990", u""},     {u"u", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8String(c.term));
    Ref<SegmentWordStreamReader> words = dictionary->GetWordStream(c.term);
    EXPECT_EQ(words->end, c.first.empty());
    EXPECT_EQ(words->GetWord(), c.first);
    if (!words->end) {
      const int i = std::stoi(ToUtf8String(c.first.substr(1)));
      EXPECT_EQ(words->Info(), InfoOf(i));
      EXPECT_EQ(words->GetDocFreq(), InfoOf(i).docFreq);
    }
  }
}

// Index entries hold terms 127 and 255. A lookup starts from the last index
// entry strictly below the term, so an index-entry term is reached by
// reading the whole interval before it.
TEST_P(TermDictionaryReaderTest, IndexEntryTermsStartFromTheEntryBefore) {
  Ref<TermDictionaryReader> dictionary = Write(NumberedTerms(300));
  struct Case {
    WString term;
    WString start;
    int steps;  // Next calls from the start to the term
  };
  const Case cases[] = {
      {u"t127", u"t000", 127}, {u"t128", u"t127", 1}, {u"t255", u"t127", 128}, {u"t299", u"t255", 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8String(c.term));
    Ref<SegmentWordStreamReader> words = dictionary->SeekWords(c.term);
    ASSERT_FALSE(words->end);
    EXPECT_EQ(words->GetWord(), c.start);
    EXPECT_EQ(words->Info(), InfoOf(std::stoi(ToUtf8String(c.start.substr(1)))));
    int steps = 0;
    while (words->GetWord() < c.term) {
      words->Next();
      ++steps;
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(words->GetWord(), c.term);
  }
}

// Terms across the one-, two- and three-byte forms, surrogates, private-use
// units and prefixes: enumeration gives them in unit order, every term is
// found with its location, and every lookup between them finds nothing and
// starts at the next term.
TEST_P(TermDictionaryReaderTest, ByteFormSearchFollowsUnitOrder) {
  std::set<WString> set = {u"a",          u"ab",          u"ab\u00e9",   u"ab\u07ff", u"ab\u0800",
                           u"abz",        u"\u00e9t\u00e9", u"\u4e2d\u6587", u"\U0001F600", u"\ue000x",
                           u"\uffff",     u"zz",          u"z",          u"Z",        u"\u0080",
                           u"\u007f",     u"\u00ff\u00ff", u"m\u0100n"};
  const std::vector<WString> terms(set.begin(), set.end());
  for (int32_t interval : {2, 5, 128}) {
    SCOPED_TRACE(interval);
    Ref<TermDictionaryReader> dictionary = Write(terms, interval);
    Ref<WordStreamReader> all = dictionary->GetAllWords();
    EXPECT_EQ(DictionaryWords(*all), terms);
    for (size_t i = 0; i < terms.size(); ++i) {
      TermInfo info;
      EXPECT_TRUE(dictionary->FindTerm(terms[i], info)) << ToUtf8String(terms[i]);
      EXPECT_EQ(info, InfoOf(static_cast<int>(i)));
      for (const WString& absent : {terms[i] + u'\u0001', terms[i].substr(0, terms[i].size() - 1) + u'\uffff'}) {
        if (set.count(absent) != 0) continue;
        EXPECT_FALSE(dictionary->FindTerm(absent, info)) << ToUtf8String(absent);
        EXPECT_EQ(info, TermInfo{});
        auto next = set.upper_bound(absent);
        Ref<SegmentWordStreamReader> words = dictionary->GetWordStream(absent);
        EXPECT_EQ(words->end, next == set.end());
        if (next != set.end()) {
          EXPECT_EQ(words->GetWord(), *next);
        }
      }
    }
  }
}

// Terms sharing prefixes, some of them prefixes of others: every key of up
// to four of their letters, looked up one after another on one dictionary,
// is found exactly when it is a term, with that term's location.
TEST_P(TermDictionaryReaderTest, LookupsAmongSharedPrefixesFindExactlyTheTerms) {
  const std::set<WString> set = {u"a", u"aab", u"aac", u"ab", u"abba", u"abbb", u"abc", u"b", u"bbb", u"c", u"cab"};
  const std::vector<WString> terms(set.begin(), set.end());
  std::vector<WString> keys = {u""};
  for (size_t from = 0; from < keys.size(); ++from) {
    if (keys[from].size() == 4) continue;
    for (char16_t letter : {u'a', u'b', u'c'}) keys.push_back(keys[from] + letter);
  }
  for (int32_t interval : {1, 3, 128}) {
    SCOPED_TRACE(interval);
    Ref<TermDictionaryReader> dictionary = Write(terms, interval);
    for (const WString& key : keys) {
      TermInfo info;
      const auto it = set.find(key);
      EXPECT_EQ(dictionary->FindTerm(key, info), it != set.end()) << ToUtf8String(key);
      const TermInfo expected =
          it != set.end() ? InfoOf(static_cast<int>(std::distance(set.begin(), it))) : TermInfo{};
      EXPECT_EQ(info, expected) << ToUtf8String(key);
    }
  }
}

// Terms come back unit for unit, also those with a 0 unit or two line feeds.
TEST_P(TermDictionaryReaderTest, TermsComeBackExactly) {
  const std::vector<WString> terms = {WString(u"x\0y", 3), u"x\n\ny", u"x\u2029y"};
  Ref<TermDictionaryReader> dictionary = Write(terms);
  Ref<WordStreamReader> all = dictionary->GetAllWords();
  EXPECT_EQ(DictionaryWords(*all), terms);
  TermInfo info;
  EXPECT_TRUE(dictionary->FindTerm(u"x\n\ny", info));
  EXPECT_EQ(info, InfoOf(1));
}

TEST_P(TermDictionaryReaderTest, EmptyDictionary) {
  Ref<TermDictionaryReader> dictionary = Write({});
  EXPECT_EQ(dictionary->GetTermCount(), 0);
  Ref<WordStreamReader> all = dictionary->GetAllWords();
  EXPECT_TRUE(all->end);
  EXPECT_EQ(all->GetWord(), u"");
  EXPECT_TRUE(dictionary->GetWordStream(u"a")->end);
  TermInfo info;
  EXPECT_FALSE(dictionary->FindTerm(u"a", info));
}

TEST_P(TermDictionaryReaderTest, EnumerationEndsWithAnEmptyWordAndStaysEnded) {
  Ref<TermDictionaryReader> dictionary = Write(NumberedTerms(3));
  Ref<WordStreamReader> words = dictionary->GetWordStream(u"t002");
  ASSERT_EQ(words->GetWord(), u"t002");
  words->Next();
  EXPECT_TRUE(words->end);
  EXPECT_EQ(words->GetWord(), u"");
  words->Next();
  EXPECT_TRUE(words->end);
}

// An enumerator holds its dictionary, which holds the ".id1" file: it reads
// on after everything else is dropped.
TEST_P(TermDictionaryReaderTest, EnumeratorOutlivesItsReader) {
  Testing::WriteTestSegment(
      *dir, u"s", {{u"alpha", Testing::MakePostings({{1, {1}}})}, {u"beta", Testing::MakePostings({{2, {2}}})}});
  auto reader = Testing::OpenTestSegmentReader(dir, u"s");
  Ref<WordStreamReader> words = reader->GetAllWords();
  reader = nullptr;
  dir = nullptr;
  EXPECT_EQ(DictionaryWords(*words), (std::vector<WString>{u"alpha", u"beta"}));
}

TEST_P(TermDictionaryReaderTest, MissingOrDamagedFilesAreRefused) {
  auto open = [&] { MakeRef<TermDictionaryReader>(dir, u"d"); };
  EXPECT_EQ(ErrorCodeOf(open), 12);

  // The index claims more entries than it holds.
  Write(NumberedTerms(300));
  Bytes index = ReadAllBytes(*dir, u"d.id2");
  index[3] = 9;
  WriteAllBytes(*dir, u"d.id2", index);
  EXPECT_EQ(ErrorCodeOf(open), 15);

  // A dictionary cut short; the failed reader hands ".id1" back to the
  // open-file table, so the rewritten file is read afresh.
  Write(NumberedTerms(300));
  WriteAllBytes(*dir, u"d.id1", {0, 0});
  EXPECT_EQ(ErrorCodeOf(open), 15);
  EXPECT_EQ(Write(NumberedTerms(300))->GetTermCount(), 300);
}

// Lookups start from marks that the first lookup into an interval leaves
// every 16 terms: in intervals of 128, 40 and 17 terms, every term is found
// with its whole location and every key between terms is not, whether the
// lookup reads the marks or starts from them, before or after a term that
// is marked.
TEST_P(TermDictionaryReaderTest, LookupsFromIntervalMarksFindEveryTerm) {
  const std::vector<WString> terms = NumberedTerms(300);
  for (int32_t interval : {128, 40, 17}) {
    SCOPED_TRACE(interval);
    Ref<TermDictionaryReader> dictionary = Write(terms, interval);
    std::vector<int> order(300);
    for (int i = 0; i < 300; ++i) order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(static_cast<unsigned>(interval)));
    for (int round = 0; round < 2; ++round) {
      for (int i : order) {
        TermInfo info;
        EXPECT_TRUE(dictionary->FindTerm(terms[static_cast<size_t>(i)], info)) << i;
        EXPECT_EQ(info, InfoOf(i)) << i;
        EXPECT_FALSE(dictionary->FindTerm(terms[static_cast<size_t>(i)] + u"5", info)) << i;
        EXPECT_EQ(info, TermInfo{}) << i;
      }
    }
  }
}

// Batches of keys in random order and with repeats (terms, keys between
// them, before the first and after the last term, at index entries) give
// each key what FindTerm gives it, for intervals that put neighbouring keys
// in one interval and for intervals of one term. The first term is the
// empty one, which a walk from the start must read before it answers.
TEST_P(TermDictionaryReaderTest, BatchedFrequenciesMatchSingleLookups) {
  std::vector<WString> terms = NumberedTerms(300);
  terms.insert(terms.begin(), WString());
  std::vector<WString> keys = {u"", u" ", u"a", u"t", u"t000", u"t0000", u"t127", u"t128", u"t255", u"t299",
                               u"t2990", u"t3", u"u", u"\uffff"};
  for (int i = 0; i < 300; i += 7) keys.push_back(FormatWide(u"t%03d5", i));
  for (int32_t interval : {1, 3, 16, 128}) {
    SCOPED_TRACE(interval);
    Ref<TermDictionaryReader> dictionary = Write(terms, interval);
    std::mt19937 rng(static_cast<unsigned>(interval));
    for (int round = 0; round < 40; ++round) {
      // Runs of neighbouring terms, lone terms far apart and other keys.
      std::vector<WString> batch;
      const size_t size = rng() % 40;
      while (batch.size() < size) {
        switch (rng() % 3) {
          case 0: {
            const int first = static_cast<int>(rng() % 300);
            for (int i = first; i < std::min(first + 5, 300); ++i) batch.push_back(terms[static_cast<size_t>(i)]);
            break;
          }
          case 1:
            batch.push_back(terms[rng() % terms.size()]);
            break;
          default:
            batch.push_back(keys[rng() % keys.size()]);
            break;
        }
        if (rng() % 4 == 0) batch.push_back(batch[rng() % batch.size()]);
      }
      std::shuffle(batch.begin(), batch.end(), rng);
      std::vector<const WString*> pointers;
      for (const WString& key : batch) pointers.push_back(&key);
      std::vector<int32_t> got(batch.size(), -1);
      dictionary->FindDocFreqs(pointers, got);
      for (size_t k = 0; k < batch.size(); ++k) {
        TermInfo info;
        dictionary->FindTerm(batch[k], info);
        EXPECT_EQ(got[k], info.docFreq) << ToUtf8String(batch[k]);
      }
    }
  }
}

// A batch over an empty dictionary, and an empty batch, find nothing.
TEST_P(TermDictionaryReaderTest, BatchedFrequenciesOfEmptyDictionaryOrBatch) {
  const WString key = u"a";
  const WString* keys[] = {&key, &key};
  int32_t counts[] = {-1, -1};
  Write({})->FindDocFreqs(keys, counts);
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 0);
  Write(NumberedTerms(3))->FindDocFreqs({}, {});
}

// A damaged entry, or a dictionary cut short under its index, raises 15
// from a batch or lookup that reads there, also while it reads an
// interval's marks; the dictionary goes on answering lookups of its sound
// part afterwards.
TEST_P(TermDictionaryReaderTest, BatchOverDamagedDictionaryRaises15) {
  const std::vector<WString> terms = NumberedTerms(300);
  const WString first = u"t000";
  const WString last = u"t290";
  const WString* keys[] = {&last, &first};
  int32_t counts[2] = {};

  Write(terms);
  Bytes dictionaryBytes = ReadAllBytes(*dir, u"d.id1");
  dictionaryBytes[4] = 5;  // the first term shares 5 bytes with no term before it
  WriteAllBytes(*dir, u"d.id1", dictionaryBytes);
  EXPECT_EQ(ErrorCodeOf([&] { MakeRef<TermDictionaryReader>(dir, u"d")->FindDocFreqs(keys, counts); }), 15);

  Write(terms);
  dictionaryBytes = ReadAllBytes(*dir, u"d.id1");
  dictionaryBytes.resize(dictionaryBytes.size() * 2 / 3);
  WriteAllBytes(*dir, u"d.id1", dictionaryBytes);
  Ref<TermDictionaryReader> cut = MakeRef<TermDictionaryReader>(dir, u"d");
  EXPECT_EQ(ErrorCodeOf([&] { cut->FindDocFreqs(keys, counts); }), 15);
  TermInfo info;
  EXPECT_EQ(ErrorCodeOf([&] { cut->FindTerm(last, info); }), 15);
  const WString* sound[] = {&first};
  cut->FindDocFreqs(sound, counts);
  EXPECT_EQ(counts[0], InfoOf(0).docFreq);
  EXPECT_TRUE(cut->FindTerm(first, info));
  EXPECT_EQ(info, InfoOf(0));
}

INSTANTIATE_TEST_SUITE_P(, TermDictionaryReaderTest, AllDirectoryKinds(), DirectoryKindName);

constexpr int kTerms = 300;

// "t000" ... "t299" in RAM, with an index entry every 64 terms, so that
// racing lookups also read and keep the marks of the same intervals.
Ref<TermDictionaryReader> StressDictionary() {
  Ref<Directory> dir = MakeRef<RAMDirectory>();
  {
    TermDictionaryWriter writer(*dir, u"d");
    writer.SetIndexInterval(64);
    for (int i = 0; i < kTerms; ++i) writer.AddTerm(FormatWide(u"t%03d", i), InfoOf(i));
    writer.Close();
  }
  return MakeRef<TermDictionaryReader>(dir, u"d");
}

// Threads looking terms up in one dictionary at once, so that lookups take
// and hand back the dictionary's inputs while others use theirs.
TEST(TermDictionaryStress, ConcurrentLookupsFindTheirTerms) {
  Ref<TermDictionaryReader> dictionary = StressDictionary();
  std::atomic<int32_t> failures{0};
  std::vector<std::unique_ptr<TestThread>> threads;
  for (int t = 0; t < 4; ++t) {
    threads.push_back(std::make_unique<TestThread>([&, t] {
      for (int n = 0; n < 500; ++n) {
        const int i = (n * 7 + t * 13) % kTerms;
        TermInfo info;
        if (!dictionary->FindTerm(FormatWide(u"t%03d", i), info) || !(info == InfoOf(i))) ++failures;
        if (dictionary->FindTerm(FormatWide(u"t%03dx", i), info)) ++failures;
      }
    }));
  }
  for (auto& thread : threads) EXPECT_TRUE(thread->WaitDone());
  EXPECT_EQ(failures, 0);
}

// Threads looking batches up in one dictionary at once, beside single
// lookups, each batch through one input of the dictionary's list.
TEST(TermDictionaryStress, ConcurrentBatchesFindTheirTerms) {
  Ref<TermDictionaryReader> dictionary = StressDictionary();
  std::atomic<int32_t> failures{0};
  std::vector<std::unique_ptr<TestThread>> threads;
  for (int t = 0; t < 4; ++t) {
    threads.push_back(std::make_unique<TestThread>([&, t] {
      std::vector<WString> batch;
      for (int n = 0; n < 50; ++n)
        batch.push_back(FormatWide(n % 5 == 0 ? u"t%03dx" : u"t%03d", (n * 37 + t) % kTerms));
      std::vector<const WString*> pointers;
      for (const WString& term : batch) pointers.push_back(&term);
      std::vector<int32_t> counts(batch.size());
      for (int round = 0; round < 40; ++round) {
        dictionary->FindDocFreqs(pointers, counts);
        for (int n = 0; n < 50; ++n) {
          if (counts[static_cast<size_t>(n)] != (n % 5 == 0 ? 0 : InfoOf((n * 37 + t) % kTerms).docFreq)) ++failures;
        }
        TermInfo info;
        if (!dictionary->FindTerm(FormatWide(u"t%03d", round), info) || !(info == InfoOf(round))) ++failures;
      }
    }));
  }
  for (auto& thread : threads) EXPECT_TRUE(thread->WaitDone());
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace Toveld
