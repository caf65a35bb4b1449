// The pieces of the ranked partition search that need no index: the
// merges between its steps, the sentence score, highlighting, URL mapping and
// the limits on a search's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "search/PartitionSearch.h"
#include "search/rank/PassageScoring.h"
#include "search/rank/RelevanceScoring.h"
#include "search/records/Highlighter.h"
#include "search/records/ResultMarks.h"
#include "search/records/SearchLimits.h"
#include "search/results/ResultSetup.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld::Testing {
namespace {

// Three partitions' records over one context, ordered by score, descending.
class ThreePartitions : public ::testing::Test {
 protected:
  void SetUp() override {
    const ScoreOrders orders = ScoreOrdersFor(kSortDescending);
    context.hitOrder = orders.hitOrder;
    context.betterScore = orders.betterScore;
    context.worseScore = orders.worseScore;
    context.words = &words;
    for (int32_t k = 0; k < 3; ++k) {
      records[k].partitionCount = 3;
      records[k].partitionNumber = k;
      records[k].context = &context;
      records[k].Allocate(500, 1);
    }
  }

  // Fills partition k's heap with `count` hits of distinct scores.
  void Fill(int32_t k, int32_t count) {
    SearchParameters& r = records[k];
    for (int32_t i = 0; i < count; ++i) {
      r.hits[i].document = i;
      r.hits[i].finalScore = i * 3 + k;
      r.hitCount = i + 1;
      std::push_heap(r.hits.begin(), r.hits.begin() + r.hitCount, context.hitOrder);
    }
  }

  // The merge after pass 1 with the trim's halves of every partition.
  void Merge() {
    for (SearchParameters& r : records) ListHitKeys(r);
    MergeAfterPass1(std::span<SearchParameters>(records, 3));
    for (SearchParameters& r : records) KeepChosenHits(r);
  }

  std::vector<FieldRecord> words;
  SearchContext context;
  SearchParameters records[3];
};

TEST_F(ThreePartitions, TheFirstMergeKeepsTheHeapSizeBestOverAllPartitions) {
  for (int32_t k = 0; k < 3; ++k) Fill(k, 400);
  Merge();
  std::vector<double> kept;
  for (const SearchParameters& r : records) {
    for (int32_t i = 0; i < r.hitCount; ++i) kept.push_back(r.hits[i].finalScore);
  }
  ASSERT_EQ(kept.size(), 500u);
  // Scores run 0 .. 1199 without gaps, so the best 500 are 700 .. 1199.
  EXPECT_EQ(*std::min_element(kept.begin(), kept.end()), 700.0);
  EXPECT_EQ(*std::max_element(kept.begin(), kept.end()), 1199.0);
}

// Scores tie at the bound: the lower partitions' equal hits stay, each in
// its partition's order, and every slot keeps a passage row of its own.
TEST_F(ThreePartitions, TheFirstMergeKeepsTheLowerPartitionsHitsAtATie) {
  struct Case {
    int32_t direction;
    double kept;     // the score every kept hit of partitions 0 and 1 has
    double dropped;  // the score of partition 2's hits, all dropped
  };
  for (const Case& c : {Case{kSortDescending, 5.0, 1.0}, Case{kSortAscending, 1.0, 5.0}}) {
    SCOPED_TRACE(c.direction);
    const ScoreOrders orders = ScoreOrdersFor(c.direction);
    context.betterScore = orders.betterScore;
    std::vector<uint16_t*> rows;
    for (int32_t k = 0; k < 3; ++k) {
      SearchParameters& r = records[k];
      r.hitCount = 300;
      for (int32_t i = 0; i < r.hitCount; ++i) {
        r.hits[i].document = i;
        r.hits[i].finalScore = k == 2 ? c.dropped : c.kept;
        rows.push_back(r.hits[i].passageRow);
      }
    }
    Merge();
    EXPECT_EQ(records[0].hitCount, 300);
    EXPECT_EQ(records[1].hitCount, 200);
    EXPECT_EQ(records[2].hitCount, 0);
    for (int32_t i = 0; i < records[1].hitCount; ++i) ASSERT_EQ(records[1].hits[i].document, i);
    std::vector<uint16_t*> after;
    for (const SearchParameters& r : records) {
      for (const ScoredHit& hit : r.hits) after.push_back(hit.passageRow);
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(std::adjacent_find(after.begin(), after.end()), after.end());
    EXPECT_EQ(after.size(), size_t{3 * 500});
  }
}

TEST_F(ThreePartitions, TheSecondMergeGivesCollectionWideNumbers) {
  records[1].documentBase = 100;
  records[2].documentBase = 100 + 250;
  records[2].hits[0].document = 7;
  records[2].hits[0].finalScore = 1.0;
  records[2].hitCount = 1;
  records[0].hits[0].document = 3;
  records[0].hitCount = 1;
  records[1].allWordsCount = 2;
  records[2].largestProximity = 4.0;
  MergeAfterPass2(std::span<SearchParameters>(records, 3));
  ASSERT_EQ(records[0].hitCount, 2);
  EXPECT_EQ(records[0].hits[0].document, 3);
  EXPECT_EQ(records[0].hits[1].document, 357);
  EXPECT_EQ(records[0].allWordsCount, 2);
  EXPECT_EQ(records[0].largestProximity, 4.0);
  // Every passage row still belongs to exactly one slot.
  std::vector<const uint16_t*> rows;
  for (const SearchParameters& r : records) {
    for (const ScoredHit& h : r.hits) rows.push_back(h.passageRow);
  }
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end());
}

// 500 hits of distinct scores in scrambled order: the hits read in order
// afterwards (the results' slice, at least the 30 best for the related
// words and the clustering) come first and best first, and the array
// keeps every hit.
TEST_F(ThreePartitions, TheBestHitsAreOrderedAsFarAsTheyAreRead) {
  struct Case {
    int32_t start;
    int32_t count;
    int32_t ordered;
  };
  for (const Case c : {Case{1, 10, 30}, Case{21, 20, 40}, Case{481, 20, 500}, Case{1, 0, 30}}) {
    SearchParameters& p = records[0];
    for (int32_t i = 0; i < 500; ++i) {
      p.hits[i].document = (i * 7) % 500;
      p.hits[i].finalScore = p.hits[i].document;
    }
    p.hitCount = 500;
    context.start = c.start;
    context.count = c.count;
    OrderBestHits(p);
    for (int32_t i = 0; i < c.ordered; ++i) ASSERT_EQ(p.hits[i].document, 499 - i) << c.start << " " << i;
    std::vector<int32_t> documents;
    for (const ScoredHit& h : p.hits) documents.push_back(h.document);
    std::sort(documents.begin(), documents.end());
    for (int32_t i = 0; i < 500; ++i) ASSERT_EQ(documents[i], i);
  }
}

TEST(SentenceScoreTest, SpanBonusAndTitleFactor) {
  std::vector<FieldRecord> words{FieldRecord(u"a", kWordChosen, true), FieldRecord(u"b", kWordChosen, true)};
  words[0].weight = 2.0;
  words[1].weight = 1.0;
  const std::vector<bool> both{true, true};
  const std::vector<double> noDiscount{0.0, 0.0};
  const double body = 2.0 + 1.0 + 2.0 / std::sqrt(3.0);
  EXPECT_DOUBLE_EQ(SentenceScore(words, both, noDiscount, 2, 2, 2, 0), body);
  // A title of just the two found words gains half; one of five does not.
  EXPECT_DOUBLE_EQ(SentenceScore(words, both, noDiscount, 1, 2, 2, 2), body * 1.5);
  EXPECT_DOUBLE_EQ(SentenceScore(words, both, noDiscount, 1, 2, 2, 5), body);
  // One word: no span bonus.
  EXPECT_DOUBLE_EQ(SentenceScore(words, {true, false}, noDiscount, 2, 0, 2, 0), 2.0);
}

TEST(HighlighterTest, MarksWholeWordsInAnyCaseKeepingTheText) {
  Highlighter marks({u"toveld"}, u"<span class='qword'>$1</span>");
  EXPECT_EQ(marks.Mark(u"ToVeld and toveldish"), u"<span class='qword'>ToVeld</span> and toveldish");
}

TEST(HighlighterTest, PatternCharactersMatchLiterally) {
  // Built from raw words, "c++" and "a.b" would end the search or match
  // "axb".
  Highlighter marks({u"c++", u"a.b", u"x(y"}, u"[$1]");
  EXPECT_EQ(marks.Mark(u"axb a.b"), u"axb [a.b]");
  EXPECT_EQ(marks.Mark(u"c++"), u"c++");
  // Behind a backslash, "'" and "<" would be assertions (the text's end, a
  // word's start) instead of the characters.
  Highlighter quoted({u"don't", u"'", u"a<b"}, u"[$1]");
  EXPECT_EQ(quoted.Mark(u"Don't say o'clock a<b"), u"[Don't] say o[']clock [a<b]");
  EXPECT_EQ(quoted.Mark(u"don"), u"don");
}

// Matching reads an unpaired surrogate as a character that is no letter:
// words on either side of it are marked, and the unit stays in the text.
TEST(HighlighterTest, UnpairedSurrogatesStayAndSeparateWords) {
  Highlighter marks({u"ab", u"c\U0001F600d"}, u"[$1]");
  const WString high(1, static_cast<WChar>(0xD83D));
  const WString low(1, static_cast<WChar>(0xDE00));
  const struct {
    WString text;
    WString marked;
  } cases[] = {
      {high + u"ab" + low, high + u"[ab]" + low},
      {u"ab" + low + high + u"ab", u"[ab]" + low + high + u"[ab]"},
      {u"xab" + high + u"abx ab", u"xab" + high + u"abx [ab]"},
      {high, high},
      // A pair that is whole is one character and matches as one.
      {u"c" + high + low + u"d c" + high + u"d", u"[c" + high + low + u"d] c" + high + u"d"},
  };
  for (const auto& c : cases) EXPECT_EQ(marks.Mark(c.text), c.marked) << ToUtf8String(c.text);

  // A word that holds one marks nothing; the others still do.
  EXPECT_EQ(Highlighter({u"a" + high, u"ab"}, u"[$1]").Mark(u"a" + high + u" ab"), u"a" + high + u" [ab]");
  EXPECT_EQ(Highlighter({low}, u"[$1]").Mark(low), low);
}

// In text cut into pairs of letters, a word of such letters is marked
// wherever it stands, and a word of other characters where such a letter,
// or a word boundary, stands on either side. Elsewhere the word boundaries
// alone decide.
TEST(HighlighterTest, TextCutIntoPairsIsMarkedWithinItsPieces) {
  const std::vector<WString> words{u"東京", u"名古屋城", u"kältewelle", u"linux", u"𐐨"};
  const Highlighter pieces(words, u"[$1]", Highlighter::Boundaries::kPieces);
  const Highlighter plain(words, u"[$1]");
  const struct {
    WString text;
    WString withPieces;
    WString withWords;
  } cases[] = {
      {u"今日の東京は晴れ", u"今日の[東京]は晴れ", u"今日の東京は晴れ"},
      {u"名古屋城へ", u"[名古屋城]へ", u"名古屋城へ"},
      {u"東京", u"[東京]", u"[東京]"},
      {u"独語でKältewelleと言う", u"独語で[Kältewelle]と言う", u"独語でKältewelleと言う"},
      {u"Kältewellen Kältewelle.", u"Kältewellen [Kältewelle].", u"Kältewellen [Kältewelle]."},
      {u"はLinuxです xlinux", u"は[Linux]です xlinux", u"はLinuxです xlinux"},
      // Fullwidth letters read as ASCII; a letter beyond 16 bits is a
      // letter like any other.
      {u"ｌｉｎｕｘです", u"ｌｉｎｕｘです", u"ｌｉｎｕｘです"},
      {u"の𐐀の", u"の[𐐀]の", u"の𐐀の"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8String(c.text));
    EXPECT_EQ(pieces.Mark(c.text), c.withPieces);
    EXPECT_EQ(plain.Mark(c.text), c.withWords);
  }
}

TEST(HighlighterTest, OnlyTheFirstEightWords) {
  std::vector<WString> words{u"w1", u"w2", u"w3", u"w4", u"w5", u"w6", u"w7", u"w8", u"w9"};
  Highlighter marks(words, u"[$1]");
  EXPECT_EQ(marks.Mark(u"w8 w9"), u"[w8] w9");
}

// The marks of query and related words over text escaped for HTML: a word
// never matches inside an escape or inside a mark, and a related word in a
// query word is marked inside its mark.
TEST(ResultMarksTest, TheMarksAreTheOnlyMarkup) {
  const struct {
    std::vector<WString> query;
    std::vector<WString> related;
    WString text;
    WString html;
  } cases[] = {
      {{u"script"}, {u"alert"}, u"<script>alert(1)</script>",
       u"&lt;<span class='qword'>script</span>&gt;<span class='rword'>alert</span>(1)&lt;/"
       u"<span class='qword'>script</span>&gt;"},
      {{u"lt", u"amp"}, {}, u"a < b & lt", u"a &lt; b &amp; <span class='qword'>lt</span>"},
      {{u"apple"}, {u"span", u"class", u"qword"}, u"apple span",
       u"<span class='qword'>apple</span> <span class='rword'>span</span>"},
      {{u"alpha"}, {u"alpha"}, u"Alpha's",
       u"<span class='qword'><span class='rword'>Alpha</span></span>&#39;s"},
      {{}, {u"beta"}, u"\"beta\"", u"&quot;<span class='rword'>beta</span>&quot;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8String(c.text));
    EXPECT_EQ(ResultMarks(c.query, c.related).Mark(c.text), c.html);
  }
  EXPECT_EQ(HtmlEscaped(u"<a href='x'>&</a>"), u"&lt;a href=&#39;x&#39;&gt;&amp;&lt;/a&gt;");
}

TEST(MapUrlTest, PrefixInOtherCaseAndPairsInOrder) {
  const std::vector<UrlMapping> mappings{{u"FILE:///Data/", u"http://host/"}, {u"http://host/", u"https://site/"}};
  EXPECT_EQ(MapUrl(u"file:///data/a.txt", mappings), u"https://site/a.txt");
  EXPECT_EQ(MapUrl(u"ftp://x/", mappings), u"ftp://x/");
}

// A folder mapped to a URL: the path below it becomes URL path segments,
// percent-encoded where a segment may not hold a character as it is.
TEST(MapUrlTest, APathMappedToAUrlIsPercentEncoded) {
  const std::vector<UrlMapping> mappings{{u"/data/docs/", u"http://host/docs/"}};
  const struct {
    WString path;
    WString url;
  } cases[] = {
      {u"with space.txt", u"with%20space.txt"},
      {u"hash#frag.txt", u"hash%23frag.txt"},
      {u"quest?ion.txt", u"quest%3Fion.txt"},
      {u"pct%20x.txt", u"pct%2520x.txt"},
      {u"sub/dir/a\\b.txt", u"sub/dir/a%5Cb.txt"},
      {u"caf\u00E9 \U0001F600.txt", u"caf%C3%A9%20%F0%9F%98%80.txt"},
      {u"caf\xDCE9.txt", u"caf%E9.txt"},
      {u"keep-._~!$&'()*+,;=:@.txt", u"keep-._~!$&'()*+,;=:@.txt"},
      {u"<b>\"\n", u"%3Cb%3E%22%0A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapUrl(u"/data/docs/" + c.path, mappings), u"http://host/docs/" + c.url);
  }
  // Mapped to another folder, or from a URL, a path stays as it is.
  EXPECT_EQ(MapUrl(u"/data/docs/a b#c", {{u"/data/docs/", u"/mnt/docs/"}}), u"/mnt/docs/a b#c");
  EXPECT_EQ(MapUrl(u"http://in/a%20b", {{u"http://in/", u"http://out/"}}), u"http://out/a%20b");
}

TEST(SearchLimitsTest, HugeRequestsAreRefusedBeforeAllocating) {
  EXPECT_EQ(SearchHeapSize(1, 10), 500);
  EXPECT_EQ(SearchHeapSize(1000, 100), 1500);
  // start + count + 400 past 32 bits neither overflows nor allocates.
  const int64_t heap = SearchHeapSize(INT32_MAX, INT32_MAX);
  EXPECT_GT(heap, int64_t{INT32_MAX});
  SearchParameters p;
  EXPECT_EQ(ErrorCodeOf([&] { p.Allocate(heap, 1); }), kErrorSearchTooLarge);
  EXPECT_EQ(ErrorCodeOf([&] { CheckSearchSize(500, INT32_MAX, 8); }), kErrorSearchTooLarge);
  EXPECT_EQ(ErrorCodeOf([&] { CheckQueryWordCount(kMaxQueryWords + 1); }), kErrorTooManyQueryWords);
  EXPECT_EQ(ErrorCodeOf([&] { CheckQueryWordCount(kMaxQueryWords); }), kNoError);
}

TEST(SearchLimitsTest, AllocateGivesEachSlotItsOwnUnwrittenRow) {
  SearchParameters p;
  p.Allocate(500, 2);
  ASSERT_EQ(p.heapSize, 500);
  EXPECT_EQ(p.passageCells, 3);
  EXPECT_EQ(p.hits[1].passageRow, p.hits[0].passageRow + 3);
  EXPECT_EQ(p.hits[499].passageRow[2], kUnwrittenPassageCell);
}

}  // namespace
}  // namespace Toveld::Testing
