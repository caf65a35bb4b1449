// Where a query's words occur in one document, with the extra bytes stored
// at each occurrence, over real indexes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "collections/documents/Document2.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "search/CollectionSearch.h"
#include "search/records/SearchLimits.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/TestSearchHost.h"

namespace Toveld::Testing {
namespace {

// The words of one call and what they found.
struct WordData {
  std::vector<WString> words;
  std::vector<WordDataPair> pairs;
  std::vector<uint8_t> data;
};

class DocumentHitsTest : public testing::Test {
 protected:
  // A word-list document: each word stored with two bytes, {2i + 1, 2i + 2}
  // for word i.
  void AddWordList(const WString& url, const std::vector<WString>& words) {
    auto* document = new Document2();
    document->SetDataLength(2);
    for (size_t i = 0; i < words.size(); ++i) {
      const uint8_t bytes[2] = {static_cast<uint8_t>(2 * i + 1), static_cast<uint8_t>(2 * i + 2)};
      document->AddWord(words[i].c_str(), bytes);
    }
    document->AddStringAttribute(u"__url", url.c_str());
    LogSinkScope scope(&host.log);
    ASSERT_EQ(host.GetIndexManager().AddDocument(document), IndexManager::kAddAccepted);
  }

  WordData Find(const WString& query, int32_t type, const WString& url) {
    QueryRequest request;
    request.query = query;
    request.queryType = type;
    WordData found;
    search.GetWordData(request, url, found.words, found.pairs, found.data);
    return found;
  }

  TestSearchHost host{2};
  CollectionSearch search{host};
};

TEST_F(DocumentHitsTest, EachOccurrenceGivesItsWordNumberAndItsBytes) {
  host.settings.ExtraDataSize = 2;
  AddWordList(u"http://t/list", {u"apple", u"pear", u"apple", u"apple"});
  ASSERT_EQ(host.AddDocument(u"An apple and a pear.", u"http://t/text"), 0);
  host.Flush();

  const WordData apple = Find(u"Apple", kQueryTypeAnyWord, u"HTTP://T/LIST");
  EXPECT_EQ(apple.words, std::vector<WString>{u"apple"});
  EXPECT_EQ(apple.pairs, (std::vector<WordDataPair>{{0, 0}, {0, 2}, {0, 4}}));
  EXPECT_EQ(apple.data, (std::vector<uint8_t>{1, 2, 5, 6, 7, 8}));

  // A text document's positions carry zeros.
  const WordData text = Find(u"pear apple", kQueryTypeAnyWord, u"http://t/text");
  EXPECT_EQ(text.words, (std::vector<WString>{u"pear", u"apple"}));
  EXPECT_EQ(text.pairs, (std::vector<WordDataPair>{{1, 0}, {0, 2}}));
  EXPECT_EQ(text.data, (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(DocumentHitsTest, QueriesThatDoNotReachTheDocumentGiveNoHits) {
  ASSERT_EQ(host.AddDocument(u"An apple a day, an apple again.", u"http://t/apple"), 0);
  ASSERT_EQ(host.AddDocument(u"A pear.", u"http://t/pear"), 0);
  host.Flush();

  struct Case {
    const char16_t* query;
    int32_t type;
    const char16_t* url;
    std::vector<WString> words;
  };
  const Case cases[] = {
      // The and-stream never stands on the document, but both words are listed.
      {u"apple pear", kQueryTypeAllWords, u"http://t/apple", {u"apple", u"pear"}},
      // No live document has the URL: nothing is listed at all.
      {u"apple", kQueryTypeAnyWord, u"http://t/none", {}},
      {u"apple", kQueryTypeAnyWord, u"http://t/", {}},
      // A query without words.
      {u"", kQueryTypeAnyWord, u"http://t/apple", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query, c.query + std::char_traits<char16_t>::length(c.query)));
    const WordData found = Find(c.query, c.type, c.url);
    EXPECT_EQ(found.words, c.words);
    EXPECT_TRUE(found.pairs.empty());
    EXPECT_TRUE(found.data.empty());
  }

  // Without extra data every pair has offset 0 and the buffer stays empty.
  const WordData apple = Find(u"apple", kQueryTypeAnyWord, u"http://t/apple");
  EXPECT_EQ(apple.pairs, (std::vector<WordDataPair>{{0, 0}, {0, 0}}));
  EXPECT_TRUE(apple.data.empty());
  // A boolean query is parsed; its words are numbered as met.
  const WordData boolean = Find(u"pear OR apple", kQueryTypeBooleanOr, u"http://t/apple");
  EXPECT_EQ(boolean.words, (std::vector<WString>{u"pear", u"apple"}));
  EXPECT_EQ(boolean.pairs, (std::vector<WordDataPair>{{1, 0}, {1, 0}}));
}

TEST_F(DocumentHitsTest, ABooleanQueryThatDoesNotParseRaises8) {
  ASSERT_EQ(host.AddDocument(u"An apple.", u"http://t/apple"), 0);
  host.Flush();
  for (const char16_t* query : {u"(apple", u""}) {
    EXPECT_EQ(ErrorCodeOf([&] { Find(query, kQueryTypeBooleanAnd, u"http://t/apple"); }), kErrorQuerySyntax);
  }
}

// Each occurrence of a word is a position stream of its own: a query of
// more than a search takes is refused before any is opened, and exactly the
// bound is taken.
TEST_F(DocumentHitsTest, AQueryOfMoreOperandsThanASearchTakesRaisesTheBound) {
  ASSERT_EQ(host.AddDocument(u"An apple.", u"http://t/apple"), 0);
  host.Flush();
  for (const auto& [link, type] : {std::pair{u" or apple", kQueryTypeBooleanOr},
                                   std::pair{u" near apple", kQueryTypeBooleanOr},
                                   std::pair{u" apple", kQueryTypePhrase}}) {
    SCOPED_TRACE(ToUtf8String(link));
    WString query = u"apple";
    for (int i = 1; i < kMaxQueryOperands; ++i) query += link;
    EXPECT_EQ(Find(query, type, u"http://t/apple").words.size(), static_cast<size_t>(kMaxQueryOperands));
    query += link;
    EXPECT_EQ(ErrorCodeOf([&] { Find(query, type, u"http://t/apple"); }), kErrorTooManyQueryOperands);
  }
}

TEST_F(DocumentHitsTest, APhraseKeepsAStopWordTheIndexDoesNotHold) {
  host.settings.IndexNoiseWords = false;
  ASSERT_EQ(host.AddDocument(u"The apple tree.", u"http://t/tree"), 0);
  host.Flush();
  EXPECT_TRUE(Find(u"the apple", kQueryTypePhrase, u"http://t/tree").pairs.empty());
  EXPECT_EQ(Find(u"apple tree", kQueryTypePhrase, u"http://t/tree").pairs.size(), 2u);
}

// The collection's extra-data size may have changed since a segment was
// written: each occurrence gives as many of its stored bytes as both sizes
// allow, and zeros for the rest.
TEST_F(DocumentHitsTest, APayloadSizeThatChangedSinceIndexingIsCutOrZeroFilled) {
  host.settings.ExtraDataSize = 2;
  AddWordList(u"http://t/list", {u"pear", u"apple"});
  host.Flush();

  host.settings.ExtraDataSize = 1;
  EXPECT_EQ(Find(u"apple", kQueryTypeAnyWord, u"http://t/list").data, (std::vector<uint8_t>{3}));

  host.settings.ExtraDataSize = 4;
  EXPECT_EQ(Find(u"apple", kQueryTypeAnyWord, u"http://t/list").data, (std::vector<uint8_t>{3, 4, 0, 0}));

  host.settings.ExtraDataSize = kMaxPayloadSize + 8;
  const WordData wide = Find(u"apple pear", kQueryTypeAnyWord, u"http://t/list");
  ASSERT_EQ(wide.pairs, (std::vector<WordDataPair>{{1, 0}, {0, kMaxPayloadSize + 8}}));
  std::vector<uint8_t> expected(2 * (kMaxPayloadSize + 8), 0);
  expected[0] = 1;
  expected[1] = 2;
  expected[kMaxPayloadSize + 8] = 3;
  expected[kMaxPayloadSize + 9] = 4;
  EXPECT_EQ(wide.data, expected);
}

}  // namespace
}  // namespace Toveld::Testing
