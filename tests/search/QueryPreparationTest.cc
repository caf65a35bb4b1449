// Query preparation over a small real index: the words and trees of each
// query type, plain-language wildcard and thesaurus expansion, spelling
// corrections, the boolean expansions, filter errors and word weights.
#include "search/QueryPreparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <span>
#include <string>

#include "index/UrlLookup.h"
#include "index/WeightedWord.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "search/CollectionSearch.h"
#include "search/rank/RelevanceScoring.h"
#include "search/records/SearchLimits.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/TestSearchHost.h"

namespace Toveld::Testing {
namespace {

using Words = std::vector<WString>;

// A record's word, kind and extra occurrences, for whole-list comparisons.
struct RecordSummary {
  WString word;
  int32_t kind;
  // Occurrences after the first: "road road" gives one record with 1 here.
  int32_t extra;
  friend bool operator==(const RecordSummary&, const RecordSummary&) = default;
  // GoogleTest finds this friend by argument-dependent lookup and prints a failed comparison as
  // readable words instead of raw bytes.
  friend void PrintTo(const RecordSummary& r, std::ostream* os) {
    *os << "{" << ToUtf8String(r.word) << ", kind " << r.kind << ", extra " << r.extra << "}";
  }
};

// Keeps the order of the records, so a comparison with an expected list also checks their order.
// Weights and synonyms are left out and have their own tests.
std::vector<RecordSummary> Summaries(const std::vector<FieldRecord>& words) {
  std::vector<RecordSummary> summaries;
  for (const FieldRecord& word : words) summaries.push_back({word.word, word.kind, word.extraOccurrences});
  return summaries;
}

// The first record of the word, or null when there is none. The pointer leads into
// `prepared.words`, so it must not outlive the prepared query. A word can have two records after a
// plain-language wildcard; this finds the earlier one.
const FieldRecord* FindRecord(const PreparedQuery& prepared, const WString& word) {
  for (const FieldRecord& record : prepared.words) {
    if (record.word == word) return &record;
  }
  return nullptr;
}

// The host and the search are built once and shared by the tests of the suite, which only read
// them; a test that added documents would change the frequencies and word lists the others expect.
// The result set and the log are new for each test, as GoogleTest makes a fresh fixture object for
// each.
class QueryPreparationTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    host_ = std::make_unique<TestSearchHost>(2);
    // The thesaurus is written into the index directory before the search object is built over the
    // host.
    Ref<OutputStream> thesaurus = host_->GetDirectory()->CreateOutput(WString(Thesaurus::kFileName));
    // One group of three synonyms under a comment line. The texts below use all three words.
    const std::string text = "# synonyms\ncar, auto, automobile\n";
    thesaurus->WriteBytes(text.data(), text.size());
    thesaurus->Close();
    // The tests count on these texts: "common" is in all five and "road" in two, which fixes their
    // weights; "apple" and "applet" answer the pattern "appl*"; "search" and "engine" are what the
    // misspelled words are corrected to. A changed text can shift the expected numbers of several
    // tests.
    const WString documents[] = {
        u"Common cars and trucks drive on the road.",
        u"Common apple trees grow near the road.",
        u"A common applet runs in the search engine.",
        u"Common automobile shows sell every car and auto.",
        u"Common paths lead to the apple market.",
    };
    int i = 0;
    for (const WString& text : documents) {
      ASSERT_EQ(host_->AddDocument(text, u"http://d/" + WidenLatin1(std::to_string(i++))), 0);
    }
    // Preparation reads the index, so the documents are flushed before any query is prepared.
    host_->Flush();
    search_ = std::make_unique<CollectionSearch>(*host_);
  }
  static void TearDownTestSuite() {
    // The search was built from the host, so it goes before the host does.
    search_.reset();
    host_.reset();
  }

  // Prepares a query and leaves what it reports in `results`, which the caller checks next to the
  // returned words and trees. Fields of the request without a parameter here, such as
  // `useThesaurus`, keep their defaults; a test that needs another value builds its own request.
  PreparedQuery Prepare(const WString& query, int32_t type, const WString& filters = u"", int32_t language = 0) {
    QueryRequest request;
    request.query = query;
    request.queryType = type;
    request.filters = filters;
    request.language = language;
    // Some tests prepare several queries in a row, and each must see only its own query words and
    // corrections. The log is not cleared, so its lines add up over the calls of one test.
    results = SearchResultSet();
    LogSinkScope scope(&log);
    return PrepareQuery(request, *search_, host_->Index(), results);
  }

  static std::unique_ptr<TestSearchHost> host_;
  static std::unique_ptr<CollectionSearch> search_;
  SearchResultSet results;
  CapturingLogSink log;
};

// Static members need a definition outside the class. Both stay null until SetUpTestSuite runs.
std::unique_ptr<TestSearchHost> QueryPreparationTest::host_;
std::unique_ptr<CollectionSearch> QueryPreparationTest::search_;

// Compares the records that are searched with the query words that are reported, since the two
// lists can differ. "road road" is one record but two query words; "Trucks" in plain language is
// searched by its stem alone and reported in both forms; "the" in a phrase has a record but is not
// reported.
TEST_F(QueryPreparationTest, WordsByQueryType) {
  struct Case {
    const char* name;
    WString query;
    int32_t type;
    std::vector<RecordSummary> records;
    Words queryWords;
    // Whether a query tree is built. Plain language and any word have none, and neither has an
    // all-words query that is left without words.
    bool tree;
  };
  const Case cases[] = {
      {"a word twice", u"road road", kQueryTypePlainLanguage, {{u"road", kWordChosen, 1}}, {u"road", u"road"}, false},
      {"a word with a stem", u"Trucks", kQueryTypePlainLanguage, {{u"truck", kWordStem, 0}}, {u"trucks", u"truck"},
       false},
      {"the same as any word", u"Trucks", kQueryTypeAnyWord, {{u"trucks", kWordChosen, 0}}, {u"trucks"}, false},
      {"a stop word in plain language", u"the road", kQueryTypePlainLanguage, {{u"road", kWordChosen, 0}},
       {u"road"}, false},
      {"a stop word in a phrase", u"the road", kQueryTypePhrase,
       {{u"the", kWordChosen, 0}, {u"road", kWordChosen, 0}}, {u"road"}, true},
      {"all words", u"road apple", kQueryTypeAllWords,
       {{u"road", kWordChosen, 0}, {u"apple", kWordChosen, 0}}, {u"road", u"apple"}, true},
      {"all words of stop words", u"the and", kQueryTypeAllWords, {}, {}, false},
      {"a wildcard as any word", u"appl*", kQueryTypeAnyWord, {{u"appl*", kWordChosen, 0}}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The results are replaced by this call, so the query words below belong to this case alone.
    const PreparedQuery prepared = Prepare(c.query, c.type);
    EXPECT_EQ(Summaries(prepared.words), c.records);
    EXPECT_EQ(results.queryWords, c.queryWords);
    EXPECT_EQ(static_cast<bool>(prepared.queryTree), c.tree);
    EXPECT_FALSE(prepared.filterTree);
  }
}

// The children of an all-words tree follow the order of the query. A phrase is a single node that
// keeps its text with its capitals, though its word records are in lower case.
TEST_F(QueryPreparationTest, TreesOfAllWordsAndPhrase) {
  const PreparedQuery all = Prepare(u"road apple", kQueryTypeAllWords);
  ASSERT_TRUE(all.queryTree);
  EXPECT_EQ(all.queryTree->type, kQueryAnd);
  ASSERT_EQ(all.queryTree->children.size(), 2u);
  EXPECT_EQ(all.queryTree->children[0]->type, kQueryWord);
  EXPECT_EQ(all.queryTree->children[0]->text, u"road");
  EXPECT_EQ(all.queryTree->children[1]->text, u"apple");

  const PreparedQuery phrase = Prepare(u"The Road", kQueryTypePhrase);
  ASSERT_TRUE(phrase.queryTree);
  EXPECT_EQ(phrase.queryTree->type, kQueryQuoted);
  EXPECT_EQ(phrase.queryTree->text, u"The Road");  // as the caller gave it
}

TEST_F(QueryPreparationTest, PlainLanguageWildcardKeepsItsRecordAndGainsTheListedWords) {
  // The expected words come from the same listing that preparation uses, so the test holds no
  // fixed list that a change to the documents would break.
  Words listed;
  search_->GetWildcards(u"appl*", -1, listed);
  // Guards the comparisons below, which would prove little with an empty list.
  ASSERT_NE(std::find(listed.begin(), listed.end(), u"apple"), listed.end());

  const PreparedQuery prepared = Prepare(u"appl*", kQueryTypePlainLanguage);
  // The pattern's own record comes first, so listed word i stands at i + 1.
  ASSERT_EQ(prepared.words.size(), listed.size() + 1);
  EXPECT_EQ(prepared.words[0].word, u"appl*");
  for (size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(prepared.words[i + 1].word, listed[i]);
    EXPECT_EQ(prepared.words[i + 1].kind, kWordChosen);
  }
  EXPECT_EQ(results.queryWords, listed);
  EXPECT_FALSE(prepared.wordMap.contains(u"apple"));  // listed words are not mapped
}

// A host that hands out its index manager a bounded number of times: every
// wildcard listing takes it once, so an expansion that keeps listing fails
// the search at once instead of growing without end.
class BoundedListingHost final : public SearchHost {
 public:
  // Calls 1 to 1000 pass and call 1001 throws. The count runs over the whole life of the object,
  // so preparing a query and then searching with it draw on the same allowance.
  static constexpr int32_t kMaxLookups = 1000;

  // The host is borrowed and must outlive this object. Apart from the index manager's limit, each
  // call is passed on unchanged.
  explicit BoundedListingHost(TestSearchHost& host) : host_(host) {}

  WString GetName() override { return host_.GetName(); }
  LogSink& GetLogSink() override { return host_.GetLogSink(); }
  void Acquire() override { host_.Acquire(); }
  void Release() override { host_.Release(); }
  int32_t GetMaxSearchThreads() override { return host_.GetMaxSearchThreads(); }
  bool GetWantRelatedWords() override { return host_.GetWantRelatedWords(); }
  bool GetAutoRelatedFeedback() override { return host_.GetAutoRelatedFeedback(); }
  bool GetAllowEstimatedResultCount() override { return host_.GetAllowEstimatedResultCount(); }
  bool GetUsesSentences() override { return host_.GetUsesSentences(); }
  bool GetIndexNoiseWords() override { return host_.GetIndexNoiseWords(); }
  int32_t GetMinPassageLength() override { return host_.GetMinPassageLength(); }
  int32_t GetMaxPassageLength() override { return host_.GetMaxPassageLength(); }
  int32_t GetExtraDataSize() override { return host_.GetExtraDataSize(); }
  IndexManager& GetIndexManager() override {
    // Counted before it is compared, so the call that goes over the limit never reaches the real
    // host. The thrown error ends an expansion that would otherwise feed on its own output.
    if (++lookups_ > kMaxLookups) throw ServerRuntimeError::WithText(kErrorInternal, u"endless listing");
    return host_.GetIndexManager();
  }
  AttributeAndFieldManager& GetAttributeManager() override { return host_.GetAttributeManager(); }
  Ref<AttributeDefinition> GetAttribute(WStringView name) override { return host_.GetAttribute(name); }
  void CopyUrlMappings(std::vector<UrlMapping>& mappings) override { host_.CopyUrlMappings(mappings); }
  Ref<Directory> GetDirectory() override { return host_.GetDirectory(); }
  SharedThreadPool& GetThreadPool() override { return host_.GetThreadPool(); }

 private:
  TestSearchHost& host_;
  // Atomic, so the count stays right when several searching threads ask for the index manager at
  // once.
  std::atomic<int32_t> lookups_{0};
};

// Real texts hold words such as "PyObject*": the listing of "zeta*" then
// holds "zeta*" itself, which is listed again only if listed words were
// expanded too.
TEST(QueryPreparationWildcardTest, ListedWordsEndingInAStarAreNotListedAgain) {
  TestSearchHost host(1);
  ASSERT_EQ(host.AddDocument(u"Pass a zeta* pointer to the function.", u"http://z/0"), 0);
  ASSERT_EQ(host.AddDocument(u"The zeta function converges.", u"http://z/1"), 0);
  host.Flush();
  BoundedListingHost bounded(host);
  CollectionSearch search(bounded);
  Words listed;
  search.GetWildcards(u"zeta*", -1, listed);
  // What the test rests on: the index gives "zeta*" back as a word of its own pattern. Without
  // that, the records below could not show whether listed words are expanded again.
  ASSERT_EQ(listed, (Words{u"zeta", u"zeta*"}));

  QueryRequest request;
  request.query = u"zeta* zeta*";
  // Here `prepared` is the result set, and `words` below is the prepared query.
  SearchResultSet prepared;
  CapturingLogSink log;
  LogSinkScope scope(&log);
  const PreparedQuery words = PrepareQuery(request, search, host.Index(), prepared);
  // The pattern written twice is one record with one extra occurrence, and its words are listed
  // once. The listed "zeta*" gets a record of its own instead of adding to the pattern's, so the
  // word appears twice.
  EXPECT_EQ(Summaries(words.words), (std::vector<RecordSummary>{{u"zeta*", kWordChosen, 1},
                                                                {u"zeta", kWordChosen, 0},
                                                                {u"zeta*", kWordChosen, 0}}));
  EXPECT_EQ(prepared.queryWords, listed);

  // The whole search goes through the bounded host as well, on what is left of its allowance, and
  // finds both documents.
  SearchResultSet results;
  ASSERT_TRUE(search.Search(request, 1, 10, results));
  EXPECT_EQ(results.numberOfResults, 2);
}

TEST_F(QueryPreparationTest, ThesaurusGivesSynonymsThatAreNotQueryWords) {
  // All three words are in one thesaurus group. Each record is given only "automobile", because
  // the other word of the group is already in the query.
  const PreparedQuery prepared = Prepare(u"car auto", kQueryTypePlainLanguage);
  ASSERT_EQ(prepared.words.size(), 2u);
  EXPECT_EQ(prepared.words[0].word, u"car");
  EXPECT_EQ(prepared.words[0].synonyms, Words{u"automobile"});
  EXPECT_EQ(prepared.words[1].word, u"auto");
  EXPECT_EQ(prepared.words[1].synonyms, Words{u"automobile"});

  // The helper has no parameter for the thesaurus, so this request is built by hand.
  QueryRequest request;
  request.query = u"car";
  request.useThesaurus = false;
  LogSinkScope scope(&log);
  EXPECT_TRUE(PrepareQuery(request, *search_, host_->Index(), results).words[0].synonyms.empty());
  // An any-word query gets no synonyms even when the request does not switch the thesaurus off.
  EXPECT_TRUE(Prepare(u"car", kQueryTypeAnyWord).words[0].synonyms.empty());
}

TEST_F(QueryPreparationTest, MisspelledWordsAreCorrectedAtTheirPlaces) {
  // "for" and "the" stay as they are, and only the two corrected words are marked.
  Prepare(u"Serch for the engne", kQueryTypePlainLanguage);
  EXPECT_EQ(results.spellCorrectedNoMarkup, u"search for the engine");
  EXPECT_EQ(results.spellCorrected,
            u"<span class='misspelling'>search</span> for the <span class='misspelling'>engine</span>");

  // Only the first place of a repeated misspelling is corrected. Both places still count for the
  // record, which has one extra occurrence.
  const PreparedQuery twice = Prepare(u"serch serch", kQueryTypeAnyWord);
  EXPECT_EQ(results.spellCorrectedNoMarkup, u"search serch");
  EXPECT_EQ(results.spellCorrected, u"<span class='misspelling'>search</span> serch");
  ASSERT_EQ(twice.words.size(), 1u);
  EXPECT_EQ(twice.words[0].extraOccurrences, 1);

  // Words that documents hold, and wildcard patterns, which no document
  // holds as written, are not misspelled: a word with '?' or '*' anywhere
  // in it is a pattern, whatever tokens it is cut into.
  for (const WString query : {u"road", u"appl*", u"serc*", u"appl?", u"?ngine", u"serch?ngine", u"en*ne"}) {
    SCOPED_TRACE(ToUtf8String(query));
    // Each call starts with an empty result set, so the empty strings below come from this query
    // and not from an earlier one.
    Prepare(query, kQueryTypePlainLanguage);
    EXPECT_EQ(results.spellCorrected, u"");
    EXPECT_EQ(results.spellCorrectedNoMarkup, u"");
  }
  // The words around a pattern are still corrected.
  Prepare(u"serch appl? engne", kQueryTypePlainLanguage);
  EXPECT_EQ(results.spellCorrectedNoMarkup, u"search appl? engine");
  // Languages 5, 6 and 7 give no corrections: "serch" and "engne", which are corrected above under
  // language 0, leave both strings empty.
  for (int32_t language = 5; language <= 7; ++language) {
    SCOPED_TRACE(language);
    Prepare(u"serch engne", kQueryTypePlainLanguage, u"", language);
    EXPECT_EQ(results.spellCorrected, u"");
    EXPECT_EQ(results.spellCorrectedNoMarkup, u"");
  }
}

TEST_F(QueryPreparationTest, BooleanQueriesExpandTheirTerms) {
  // Both comparisons stand for the same match-all word, so they share one record, and the second
  // counts as its extra occurrence.
  const PreparedQuery comparisons = Prepare(u"@size = 1 | @size = 2", kQueryTypeBooleanOr);
  EXPECT_EQ(Summaries(comparisons.words), (std::vector<RecordSummary>{{WString(kMatchAllWord), kWordMatchAll, 1}}));

  // "apple" comes once from the pattern's list and once as written, and the two meet in one record
  // with one extra occurrence. This differs from plain language, where a listed word is not mapped
  // and so is not joined with a written one.
  const PreparedQuery wildcard = Prepare(u"<wildcard>appl* apple", kQueryTypeBooleanAnd);
  EXPECT_EQ(std::count_if(wildcard.words.begin(), wildcard.words.end(),
                          [](const FieldRecord& r) { return r.word == u"apple"; }),
            1);
  // Asserted first, because the next line reads through the pointer.
  ASSERT_NE(FindRecord(wildcard, u"apple"), nullptr);
  EXPECT_EQ(FindRecord(wildcard, u"apple")->extraOccurrences, 1);
  EXPECT_NE(FindRecord(wildcard, u"applet"), nullptr);

  Ref<IndexReader> reader = host_->Index()->GetIndexReader();
  Words within;
  // Lists the index words within distance 1 of "aple", straight from the reader; one added letter
  // makes "apple". The stream stands on its first word at the start, so the end is tested before
  // each read.
  for (Ref<WordStreamReader> e = reader->GetEDWordStream(u"aple", 1, EditDistanceCosts{}); !e->end; e->Next()) {
    within.push_back(e->GetWord());
  }
  ASSERT_NE(std::find(within.begin(), within.end(), u"apple"), within.end());
  const PreparedQuery typo = Prepare(u"<typo/1>aple", kQueryTypeBooleanOr);
  Words typoWords;
  for (const FieldRecord& record : typo.words) typoWords.push_back(record.word);
  // The order must agree too: the records follow the order in which the reader gives the words.
  EXPECT_EQ(typoWords, within);
  EXPECT_EQ(results.queryWords, within);
}

// A document's weighted words are those its segment shares with other
// documents, so this index has one partition: the documents' placement
// never leaves the related document alone in its segment.
TEST(QueryPreparationRelatedTest, ARelatedUrlAddsTheDocumentsWeightedWords) {
  TestSearchHost host(1);
  ASSERT_EQ(host.AddDocument(u"Apple trees grow near the old road.", u"http://r/0"), 0);
  ASSERT_EQ(host.AddDocument(u"The old road leads to apple markets.", u"http://r/1"), 0);
  ASSERT_EQ(host.AddDocument(u"Trees line the road.", u"http://r/2"), 0);
  host.Flush();
  CollectionSearch search(host);
  Ref<IIndex> index = host.Index();
  const int32_t document = FindDocumentByUrl(index, u"http://r/1");
  // A negative number means that no document has the URL, and the stored-data read below needs a
  // real one.
  ASSERT_GE(document, 0);
  std::vector<WeightedWord> weighted;
  // Reads the stored words and weights directly, as the expected answer for the related query.
  index->GetDocDataReader()->GetWeightedWords(document, weighted);
  ASSERT_FALSE(weighted.empty());

  QueryRequest request;
  request.query = u"<related>http://r/1";
  request.queryType = kQueryTypeBooleanOr;
  SearchResultSet results;
  CapturingLogSink log;
  LogSinkScope scope(&log);
  const PreparedQuery related = PrepareQuery(request, search, index, results);
  ASSERT_EQ(related.words.size(), weighted.size());
  // Counts the words stored with weight 0. These are given a weight during preparation, so their
  // weights are not compared here; the log lines below account for them instead.
  size_t weightless = 0;
  for (size_t i = 0; i < weighted.size(); ++i) {
    EXPECT_EQ(related.words[i].word, weighted[i].word);
    if (weighted[i].weight == 0.0) {
      ++weightless;
    } else {
      // A stored weight must come through exactly, with no new weighing.
      EXPECT_EQ(related.words[i].weight, weighted[i].weight);
    }
  }
  // Only the words that came without a weight are weighed.
  const auto lines = log.Lines();
  // Weighing a word writes one line that starts with "Word ", so the number of such lines is the
  // number of words weighed.
  EXPECT_EQ(static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                              [](const auto& line) { return line.text.rfind("Word ", 0) == 0; })),
            weightless);

  // A URL that no document has gives no words and raises no error.
  request.query = u"<related>http://nowhere/";
  EXPECT_TRUE(PrepareQuery(request, search, index, results).words.empty());
}

TEST_F(QueryPreparationTest, FilterSyntaxErrorsAreCode9) {
  // An error in the filter has its own code whatever the query type. The third case turns it
  // round: with a good filter and a broken query, the code is that of the query.
  EXPECT_EQ(ErrorCodeOf([&] { Prepare(u"apple", kQueryTypeBooleanOr, u"(apple"); }), kErrorBadFilterQuery);
  EXPECT_EQ(ErrorCodeOf([&] { Prepare(u"apple", kQueryTypePlainLanguage, u"a )"); }), kErrorBadFilterQuery);
  EXPECT_EQ(ErrorCodeOf([&] { Prepare(u"(apple", kQueryTypeBooleanOr, u"road"); }), kErrorQuerySyntax);

  const PreparedQuery filtered = Prepare(u"apple", kQueryTypeAnyWord, u"Road");
  ASSERT_TRUE(filtered.filterTree);
  // The filter's text keeps its capital.
  EXPECT_EQ(filtered.filterTree->text, u"Road");  // parsed as given
}

// `count` distinct words of consonants after an "x", which no stemmer
// shortens, joined by `separator`.
WString DistinctWords(int count, const WString& separator) {
  // Twelve letters, used below as the digits of a number in base 12.
  static const char16_t kLetters[] = u"bcdfghjkmnpq";
  WString text;
  for (int i = 0; i < count; ++i) {
    // A count of 0 gives an empty text, which the tests below use as a request without a filter.
    if (i > 0) text += separator;
    text += u'x';
    // Writes i as five base-12 digits, the lowest first: 13 has the digits 1, 1, 0, 0, 0 and
    // becomes "xccbbb". Five digits tell 248832 words apart, enough for the largest count used
    // here, 150000.
    for (int n = i, digit = 0; digit < 5; ++digit, n /= 12) text += kLetters[n % 12];
  }
  return text;
}

// A query of more words than a search takes fails with the bound's error,
// naming its number of words, before a word is counted in the index or
// weighed; exactly the bound is taken. The words of the filter, a chain of
// them joined by "or" and the three index words that "<wildcard>appl*"
// lists (a stem among them), count with the query's. (A boolean tree has
// an operand for each of its words, so its words meet the bound on
// operands first: the next test.)
TEST_F(QueryPreparationTest, AQueryOfMoreWordsThanASearchTakesFailsBeforeAnyIsLookedUp) {
  const struct {
    int32_t type;
    int words;
    const char16_t* separator;
    // Words in the filter, on top of the query's: 500 and 501 make 1001.
    int filterWords = 0;
    // Adds the pattern to the filter, which counts as three words: 998 query words then make 1001,
    // and 997 make 1000.
    bool filterPattern = false;
  } cases[] = {
      {kQueryTypePlainLanguage, 150000, u" "}, {kQueryTypeAnyWord, kMaxQueryWords + 1, u" "},
      {kQueryTypePlainLanguage, kMaxQueryWords, u" "},
      {kQueryTypeAnyWord, 500, u" ", 501},  {kQueryTypeAnyWord, 10, u" ", 991},
      {kQueryTypePlainLanguage, 998, u" ", 0, true}, {kQueryTypeAnyWord, 997, u" ", 0, true},
      {kQueryTypeAnyWord, 1, u" ", kMaxQueryWords - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + ": " + std::to_string(c.words) + " words, filter " +
                 std::to_string(c.filterWords) + (c.filterPattern ? " and a pattern" : ""));
    QueryRequest request;
    request.query = DistinctWords(c.words, c.separator);
    request.queryType = c.type;
    // Starts again from the first word, so the filter repeats words of the query. They are still
    // counted again: 10 query words and 991 filter words make 1001.
    request.filters = DistinctWords(c.filterWords, u" or ");
    // No joining "or" is needed, as the cases with a pattern have no other filter words.
    if (c.filterPattern) request.filters += u"<wildcard>appl*";
    const int total = c.words + c.filterWords + (c.filterPattern ? 3 : 0);
    bool counted = false;
    // Takes the place of counting documents in the index. It gives no counts and only notes that
    // it was called.
    const DocFreqCounter counter = [&](std::span<const WString* const>, std::span<int32_t>) { counted = true; };
    results = SearchResultSet();
    // An accepted case logs "Setting up Word Info", which would make the check at the end of a
    // later, refused case fail.
    log.Clear();
    LogSinkScope scope(&log);
    if (total <= kMaxQueryWords) {
      // The filter's words count towards the bound but are not among the prepared words.
      EXPECT_EQ(PrepareQuery(request, *search_, host_->Index(), results, counter).words.size(),
                static_cast<size_t>(c.words));
      continue;
    }
    try {
      PrepareQuery(request, *search_, host_->Index(), results, counter);
      // Reached only when nothing was thrown; without it a missing error would pass unnoticed.
      ADD_FAILURE() << "prepared";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, kErrorTooManyQueryWords);
      // The expected text is built from the same code and numbers, so the test does not depend on
      // the wording of the message.
      EXPECT_EQ(e.message, ServerRuntimeError(kErrorTooManyQueryWords, total, kMaxQueryWords).message);
    }
    // The filter is read after the query's words are counted.
    if (c.words > kMaxQueryWords) {
      EXPECT_FALSE(counted);
    }
    EXPECT_FALSE(log.Has(3, "Setting up Word Info"));
  }
}

// `link` written `count` times after `first`.
WString Chain(const WString& first, const WString& link, int count) {
  // `count` links after the first word make count + 1 words, so Chain(u"data", u" or data", bound)
  // is one over the bound.
  WString text = first;
  for (int i = 0; i < count; ++i) text += link;
  return text;
}

// The operands of the query and the filter trees are bounded together,
// each occurrence of a word counted, whatever joins them, and with the
// words a term lists: the bound's error names their number, before any
// word is counted in the index or weighed, and the written operands before
// a boolean tree's words are listed; exactly the bound is taken.
// Queries without a tree (plain language, any word) take a word met again
// as one word; all words take each word once.
TEST_F(QueryPreparationTest, AQueryOfMoreOperandsThanASearchTakesFailsBeforeAnyWordIsLookedUp) {
  // The cases are sized from the bound, mostly one over it or exactly at it. In "the filter and
  // the query", 2 operands and bound - 1 make bound + 1. In "listed words", each pattern lists
  // three words, so bound / 3 + 1 patterns pass the bound though far fewer operands are written.
  const int bound = kMaxQueryOperands;
  const struct {
    const char* name;
    int32_t type;
    WString query;
    WString filters;
    int operands;  // 0: the search is prepared
    // Set when only the listed words pass the bound. The error then comes after the listing, so
    // the query words need not be empty.
    bool listed = false;
  } cases[] = {
      {"or", kQueryTypeBooleanOr, Chain(u"data", u" or data", bound), u"", bound + 1},
      {"or, the bound", kQueryTypeBooleanOr, Chain(u"data", u" | data", bound - 1), u"", 0},
      {"and", kQueryTypeBooleanOr, Chain(u"data", u" and data", bound), u"", bound + 1},
      {"and not", kQueryTypeBooleanOr, Chain(u"data", u" and data", bound - 1) + u" not data", u"", bound + 1},
      {"near", kQueryTypeBooleanOr, Chain(u"data", u" near/3 data", bound), u"", bound + 1},
      {"side by side", kQueryTypeBooleanAnd, Chain(u"data", u" data", bound), u"", bound + 1},
      {"quoted", kQueryTypeBooleanOr, Chain(u"\"data data\"", u" or \"data data\"", bound / 2), u"", bound + 2},
      {"phrase keyword", kQueryTypeBooleanOr, u"<phrase>(" + Chain(u"data", u" data", bound) + u")", u"",
       bound + 1},
      {"fields", kQueryTypeBooleanOr, Chain(u"title:data", u" or title:data", bound), u"", bound + 1},
      {"comparisons", kQueryTypeBooleanOr, Chain(u"@year > 1", u" or @year > 1", bound), u"", bound + 1},
      {"distinct words", kQueryTypeBooleanOr, DistinctWords(20000, u" or "), u"", 20000},
      {"distinct words side by side", kQueryTypeBooleanAnd, DistinctWords(20000, u" "), u"", 20000},
      {"listed words", kQueryTypeBooleanOr, Chain(u"<wildcard>appl*", u" or <wildcard>appl*", bound / 3), u"",
       3 * (bound / 3 + 1), true},
      {"listed words, within", kQueryTypeBooleanOr, Chain(u"<wildcard>appl*", u" or <wildcard>appl*", bound / 3 - 1),
       u"", 0},
      {"phrase", kQueryTypePhrase, Chain(u"data", u" data", bound), u"", bound + 1},
      {"phrase, the bound", kQueryTypePhrase, Chain(u"data", u" data", bound - 1), u"", 0},
      {"plain language", kQueryTypePlainLanguage, Chain(u"data", u" data", bound), u"", 0},
      {"any word", kQueryTypeAnyWord, Chain(u"data", u" data", bound), u"", 0},
      {"all words", kQueryTypeAllWords, Chain(u"data", u" data", bound), u"", 0},
      {"the filter", kQueryTypeAnyWord, u"data", Chain(u"data", u" or data", bound), bound + 1},
      {"the filter and the query", kQueryTypeBooleanOr, u"data or data", Chain(u"data", u" or data", bound - 2),
       bound + 1},
      {"the filter and the query, the bound", kQueryTypeBooleanOr, u"data", Chain(u"data", u" or data", bound - 2),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QueryRequest request;
    request.query = c.query;
    request.queryType = c.type;
    request.filters = c.filters;
    bool counted = false;
    const DocFreqCounter counter = [&](std::span<const WString* const>, std::span<int32_t>) { counted = true; };
    results = SearchResultSet();
    // Removes the word lines of an accepted case before this one, which the last check would
    // otherwise find.
    log.Clear();
    LogSinkScope scope(&log);
    WString message;
    // Gives kNoError when nothing is thrown, so accepted and refused cases go through the same
    // call.
    const int32_t code = ErrorCodeOf([&] { PrepareQuery(request, *search_, host_->Index(), results, counter); },
                                     &message);
    if (c.operands == 0) {
      EXPECT_EQ(code, kNoError) << ToUtf8String(message);
      continue;
    }
    EXPECT_EQ(code, kErrorTooManyQueryOperands);
    EXPECT_EQ(message, ServerRuntimeError(kErrorTooManyQueryOperands, c.operands, bound).message);
    EXPECT_FALSE(counted);
    // In a boolean query the written operands are counted before any word is reported, even when
    // it is the filter that passes the bound. Other query types may have reported words by then,
    // so they are not checked.
    if (request.IsBooleanQuery() && !c.listed) {
      EXPECT_TRUE(results.queryWords.empty());
    }
    EXPECT_FALSE(log.Has(3, "Setting up Word Info"));
  }
}

TEST_F(QueryPreparationTest, WordsAreWeighedAndLoggedOnce) {
  // The weight of a word depends on the size of the collection, so the expected value for "road"
  // is worked out from the index.
  const int32_t maxDocument = host_->Index()->GetMaxDocument();
  // "road" is written twice but has one record, so four written words give three weights.
  const PreparedQuery prepared = Prepare(u"common road zzqqx road", kQueryTypeAnyWord);
  ASSERT_EQ(prepared.words.size(), 3u);
  EXPECT_EQ(prepared.words[0].weight, 0.01);  // every document holds it
  EXPECT_EQ(prepared.words[1].weight, QueryWordWeight(2, maxDocument));
  EXPECT_EQ(prepared.words[2].weight, 0.001);  // no document does

  // Keeps only the lines of weighed words; preparation logs its steps as well.
  std::vector<std::string> weighed;
  for (const auto& line : log.Lines()) {
    if (line.text.rfind("Word ", 0) == 0) weighed.push_back(line.text);
  }
  // One line for each record, in record order, and none for the second "road". The frequencies are
  // for the whole collection: all five documents count for "common", though the index has two
  // partitions.
  EXPECT_EQ(weighed, (std::vector<std::string>{"Word common Freq=5 Weight=0.010000",
                                               "Word road Freq=2 Weight=0.693147",
                                               "Word zzqqx Freq=0 Weight=0.001000"}));
  EXPECT_TRUE(log.Has(3, "Setting up Word Info"));
  EXPECT_TRUE(log.Has(3, "Tokenizing Query"));
}

}  // namespace
}  // namespace Toveld::Testing
