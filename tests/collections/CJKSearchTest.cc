// Chinese, Japanese and Korean text through a collection: a word of CJK
// characters is found by every query type, its passages mark it wherever it
// stands, and so are the Latin words of such text.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/Utf8.h"
#include "tests/support/CollectionFixture.h"

namespace Toveld::Testing {
namespace {

constexpr int32_t kChinese = 5;
constexpr int32_t kJapanese = 6;
constexpr int32_t kKorean = 7;

class CJKSearchTest : public CollectionFixture {
 protected:
  void SetUp() override {
    collection_ = Open();
    const struct {
      int32_t language;
      const char16_t* url;
      const char16_t* text;
    } documents[] = {
        {kJapanese, u"ja:tokyo", u"今日の東京は晴れです。名古屋城へ行きます。"},
        {kJapanese, u"ja:osaka", u"明日は大阪城を見ます。寒波、独語でKältewelleと言う。"},
        // The pairs of 名古屋城 and 東京, neither word whole.
        {kJapanese, u"ja:parts", u"名古屋の古屋敷と屋城、東の京。"},
        {kJapanese, u"ja:cat", u"猫 と 犬。"},
        {kChinese, u"zh:library", u"我在图书馆看书。北京的天气很好。"},
        {kChinese, u"zh:parts", u"图书和书馆不同。"},
        {kKorean, u"ko:seoul", u"서울의 날씨가 좋습니다. 부산에 갑니다."},
        {kKorean, u"ko:parts", u"서울 사람과 울의 소리."},
    };
    for (const auto& d : documents) {
      Document* document = MakeDocument(d.text, d.url);
      document->SetLanguage(d.language);
      ASSERT_EQ(Add(*collection_, document), 0);
    }
    collection_->Flush(false);
  }

  void TearDown() override {
    if (collection_) collection_->CloseCollection();
    collection_ = nullptr;
  }

  SearchResultSet Search(const WString& query, int32_t type, int32_t language) {
    QueryRequest request;
    request.query = query;
    request.queryType = type;
    request.language = language;
    SearchResultSet results;
    EXPECT_TRUE(collection_->Search(request, 1, 50, results));
    return results;
  }

  static WString UrlOf(const ResultHit& hit) {
    for (const Ref<DocAttribute>& attribute : hit.attributes) {
      if (attribute->name == u"__url") return attribute->value;
    }
    return WString();
  }

  std::set<std::string> UrlsFound(const WString& query, int32_t type, int32_t language) {
    std::set<std::string> urls;
    for (const ResultHit& hit : Search(query, type, language).results) urls.insert(ToUtf8String(UrlOf(hit)));
    return urls;
  }

  // The first passage of the hit of `url`.
  std::string PassageOf(const WString& query, int32_t type, int32_t language, const WString& url) {
    for (const ResultHit& hit : Search(query, type, language).results) {
      if (UrlOf(hit) == url && !hit.passage.empty()) return ToUtf8String(hit.passage[0]);
    }
    return "(no passage)";
  }

  Ref<CollectionImpl> collection_;
};

constexpr int32_t kEveryType[] = {kQueryTypePlainLanguage, kQueryTypeBooleanOr, kQueryTypeAnyWord,
                                  kQueryTypeAllWords,      kQueryTypePhrase,    kQueryTypeBooleanAnd};

// Each word, searched in its language with every query type, finds the
// documents that hold it. A word whose pairs another document holds apart
// finds that one too with the types that take any of its words (0 and 2);
// a boolean query searches it whole, as quoted text does.
TEST_F(CJKSearchTest, AWordIsFoundByEveryQueryTypeInEveryLanguage) {
  const struct {
    int32_t language;
    WString word;
    std::set<std::string> whole;  // the documents that hold the word
    std::set<std::string> parts;  // and those that hold only some of its pairs
  } rows[] = {
      {kJapanese, u"東京", {"ja:tokyo"}, {}},
      {kJapanese, u"名古屋城", {"ja:tokyo"}, {"ja:parts"}},
      {kJapanese, u"大阪城", {"ja:osaka"}, {}},
      {kJapanese, u"Kältewelle", {"ja:osaka"}, {}},
      {kChinese, u"图书馆", {"zh:library"}, {"zh:parts"}},
      {kChinese, u"北京", {"zh:library"}, {}},
      {kKorean, u"서울의", {"ko:seoul"}, {"ko:parts"}},
      {kKorean, u"부산에", {"ko:seoul"}, {}},
  };
  for (const auto& row : rows) {
    std::set<std::string> either = row.whole;
    either.insert(row.parts.begin(), row.parts.end());
    for (const int32_t type : kEveryType) {
      SCOPED_TRACE(ToUtf8String(row.word) + " type " + std::to_string(type));
      const bool anyPiece = type == kQueryTypePlainLanguage || type == kQueryTypeAnyWord;
      EXPECT_EQ(UrlsFound(row.word, type, row.language), anyPiece ? either : row.whole);
      if (type == kQueryTypeBooleanOr || type == kQueryTypeBooleanAnd) {
        EXPECT_EQ(UrlsFound(u"\"" + row.word + u"\"", type, row.language), row.whole);
      }
    }
  }
  // Words of a boolean expression, and a word inside a near.
  EXPECT_EQ(UrlsFound(u"大阪城 and 見ます", kQueryTypeBooleanOr, kJapanese), (std::set<std::string>{"ja:osaka"}));
  EXPECT_EQ(UrlsFound(u"名古屋城 or 大阪城", kQueryTypeBooleanAnd, kJapanese),
            (std::set<std::string>{"ja:tokyo", "ja:osaka"}));
  EXPECT_EQ(UrlsFound(u"東京 and not 名古屋城", kQueryTypeBooleanOr, kJapanese), (std::set<std::string>{}));
  EXPECT_EQ(UrlsFound(u"名古屋城 near 晴れ", kQueryTypeBooleanOr, kJapanese), (std::set<std::string>{"ja:tokyo"}));
  // One character alone is searched where the index holds it alone.
  for (const int32_t type : kEveryType) {
    EXPECT_EQ(UrlsFound(u"猫", type, kJapanese), (std::set<std::string>{"ja:cat"})) << type;
  }
}

// The passage of a CJK word marks it where it stands inside a run of
// characters; a Latin word of such text is marked whole.
TEST_F(CJKSearchTest, PassagesMarkTheWordsWhereTheyStand) {
  const struct {
    int32_t language;
    WString query;
    int32_t type;
    WString url;
    std::string marked;
  } rows[] = {
      {kJapanese, u"東京", kQueryTypePlainLanguage, u"ja:tokyo", "今日の<span class='qword'>東京</span>は晴れです。"},
      {kJapanese, u"名古屋城", kQueryTypePhrase, u"ja:tokyo", "<span class='qword'>名古屋城</span>へ行きます。"},
      {kJapanese, u"\"名古屋城\" or 晴れ", kQueryTypeBooleanOr, u"ja:tokyo",
       "<span class='qword'>名古屋城</span>へ行きます。"},
      {kJapanese, u"kältewelle", kQueryTypeAllWords, u"ja:osaka",
       "独語で<span class='qword'>Kältewelle</span>と言う。"},
      {kChinese, u"图书馆", kQueryTypeAllWords, u"zh:library", "我在<span class='qword'>图书馆</span>看书。"},
      {kKorean, u"서울의", kQueryTypeBooleanAnd, u"ko:seoul", "<span class='qword'>서울의</span> 날씨가"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(ToUtf8String(row.query));
    const std::string passage = PassageOf(row.query, row.type, row.language, row.url);
    EXPECT_NE(passage.find(row.marked), std::string::npos) << passage;
  }
  // The query words name the words as written, not their pairs.
  EXPECT_EQ(Search(u"名古屋城 kältewelle", kQueryTypeAnyWord, kJapanese).queryWords,
            (std::vector<WString>{u"名古屋城", u"kältewelle"}));
}

// Far into a long text, the passage is the sentence that holds the word,
// wherever that sentence ends: at an ideographic full stop with no space
// after it, after the closing bracket that follows one, or at a '.' and a
// space after Korean.
TEST_F(CJKSearchTest, PassageOfAWordFarIntoTheTextIsItsSentence) {
  const struct {
    int32_t language;
    WString url;
    WString filler;  // one sentence, repeated past the longest passage
    WString last;    // the sentence that holds the word, at the end
    WString query;
    std::string passage;
  } rows[] = {
      {kJapanese, u"ja:rain", u"今日は雨です。", u"名古屋城へ行きます。", u"名古屋城",
       "<span class='qword'>名古屋城</span>へ行きます。"},
      {kJapanese, u"ja:quoted", u"「今日は雨です！」", u"名古屋城へ行きます？", u"名古屋城",
       "<span class='qword'>名古屋城</span>へ行きます？"},
      {kChinese, u"zh:rain", u"今天下雨。", u"我在图书馆看书。", u"图书馆", "我在<span class='qword'>图书馆</span>看书。"},
      {kKorean, u"ko:rain", u"오늘은 비가 옵니다. ", u"부산에 갑니다.", u"부산에",
       "<span class='qword'>부산에</span> 갑니다."},
  };
  for (const auto& row : rows) {
    WString text;
    while (text.size() < 400) text += row.filler;
    Document* document = MakeDocument(text + row.last, row.url);
    document->SetLanguage(row.language);
    ASSERT_EQ(Add(*collection_, document), 0);
  }
  collection_->Flush(false);
  for (const auto& row : rows) {
    SCOPED_TRACE(ToUtf8String(row.url));
    EXPECT_EQ(PassageOf(row.query, kQueryTypeAllWords, row.language, row.url), row.passage);
  }
}

}  // namespace
}  // namespace Toveld::Testing
