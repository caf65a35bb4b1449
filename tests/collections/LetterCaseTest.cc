// Letters of every script match without regard to their case, through a
// collection: words of the text, attribute names and values, dimension
// values; letters beyond the Basic Multilingual Plane are words; and a
// collection written while only 'A'..'Z' were lower-cased reads as before.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/Utf8.h"
#include "tests/support/CollectionFixture.h"

namespace Toveld::Testing {
namespace {

constexpr int32_t kEnglish = 0;
constexpr int32_t kFrench = 1;
constexpr int32_t kGerman = 3;
constexpr int32_t kJapaneseLanguage = 6;

class LetterCaseTest : public CollectionFixture {
 protected:
  void TearDown() override {
    if (collection_) collection_->CloseCollection();
    collection_ = nullptr;
  }

  static Document* InLanguage(Document* document, int32_t language) {
    document->SetLanguage(language);
    return document;
  }

  SearchResultSet Search(const WString& query, int32_t type = kQueryTypePlainLanguage, int32_t language = kEnglish,
                         const WString& filters = u"") {
    QueryRequest request;
    request.query = query;
    request.queryType = type;
    request.language = language;
    request.filters = filters;
    SearchResultSet results;
    EXPECT_TRUE(collection_->Search(request, 1, 50, results));
    return results;
  }

  // The "__url" of every hit.
  std::set<std::string> UrlsFound(const WString& query, int32_t type = kQueryTypePlainLanguage,
                                  int32_t language = kEnglish, const WString& filters = u"") {
    std::set<std::string> urls;
    for (const ResultHit& hit : Search(query, type, language, filters).results) {
      for (const Ref<DocAttribute>& attribute : hit.attributes) {
        if (attribute->name == u"__url") urls.insert(ToUtf8String(attribute->value));
      }
    }
    return urls;
  }

  Ref<CollectionImpl> collection_;
};

WString UrlOf(size_t i) { return u"http://words/" + WidenLatin1(std::to_string(i)); }

// Each word is indexed as written in the first column and searched as
// written in the second, in the row's language.
TEST_F(LetterCaseTest, WordsOfEveryScriptAreFoundInTheOtherCase) {
  const struct {
    int32_t language;
    WString indexed;
    WString searched;
  } rows[] = {
      {kGerman, u"Ärger", u"ärger"},
      {kGerman, u"übermut", u"ÜBERMUT"},
      {kGerman, u"STRAßE", u"straße"},
      {kFrench, u"ÉCOLE", u"école"},
      {kFrench, u"André", u"ANDRÉ"},
      {kFrench, u"Œuvre", u"œuvre"},
      {kEnglish, u"İstanbul", u"istanbul"},
      {kEnglish, u"izmir", u"İZMİR"},
      {kEnglish, u"ΑΘΗΝΑ", u"αθηνα"},
      {kEnglish, u"Ελλάδα", u"ΕΛΛΆΔΑ"},
      {kEnglish, u"Москва", u"москва"},
      {kEnglish, u"ёлка", u"ЁЛКА"},
      // Beyond the 16-bit range: Deseret, Osage and Adlam, capitals and
      // small letters.
      {kEnglish, u"\U00010400\U00010401\U00010402", u"\U00010428\U00010429\U0001042A"},
      {kEnglish, u"\U000104D8\U000104D9", u"\U000104B0\U000104B1"},
      {kGerman, u"\U0001E900\U0001E923", u"\U0001E922\U0001E901"},
      // Cut into pairs of letters, the same in either case.
      {kJapaneseLanguage, u"Ленинград", u"ЛЕНИНГРАД"},
      {kJapaneseLanguage, u"ÉTÉ", u"été"},
      {kJapaneseLanguage, u"\U00010400\U00010401", u"\U00010428\U00010429"},
      {kJapaneseLanguage, u"\U0001E927\U0001E928\U0001E929", u"\U0001E905\U0001E906\U0001E907"},
  };
  collection_ = Open();
  for (size_t i = 0; i < std::size(rows); ++i) {
    ASSERT_EQ(Add(*collection_, InLanguage(MakeDocument(rows[i].indexed + u" filler", UrlOf(i)), rows[i].language)),
              0);
  }
  collection_->Flush(false);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(ToUtf8String(row.searched));
    const std::set<std::string> expected{ToUtf8String(UrlOf(i))};
    EXPECT_EQ(UrlsFound(row.searched, kQueryTypePlainLanguage, row.language), expected);
    EXPECT_EQ(UrlsFound(row.searched + u" filler", kQueryTypePhrase, row.language), expected);
    EXPECT_EQ(UrlsFound(row.searched, kQueryTypeBooleanOr, row.language), expected);
  }
  // A word the index holds is no misspelling of its capitalised form.
  const SearchResultSet found = Search(u"ärger", kQueryTypePlainLanguage, kGerman);
  EXPECT_EQ(found.numberOfResults, 1);
  EXPECT_EQ(found.spellCorrectedNoMarkup, u"");
}

TEST_F(LetterCaseTest, AttributeNamesAndValuesAndDimensionValuesIgnoreCase) {
  collection_ = Open();
  collection_->AddAttribute2(u"Überschrift", u"", true, false, false, kAttributeString, false);
  collection_->AddAttribute2(u"Thema", u"", true, false, false, kAttributeString, true);
  ASSERT_EQ(Add(*collection_,
                MakeDocument(u"one", u"http://a/1", {{u"ÜBERSCHRIFT", u"Crème Brûlée"}, {u"thema", u"Ärger"}})),
            0);
  ASSERT_EQ(Add(*collection_, MakeDocument(u"two", u"http://a/2", {{u"überschrift", u"ÉCLAIR"}, {u"Thema", u"ÄRGER"}})),
            0);
  collection_->Flush(false);
  const std::set<std::string> first{"http://a/1"};
  const std::set<std::string> second{"http://a/2"};
  EXPECT_EQ(UrlsFound(u"@überschrift = \"CRÈME BRÛLÉE\"", kQueryTypeBooleanOr), first);
  EXPECT_EQ(UrlsFound(u"", kQueryTypeBooleanOr, kEnglish, u"@ÜBERSCHRIFT = éclair"), second);
  // One dimension value for both spellings.
  std::vector<WString> values;
  collection_->GetValuesForAttribute(u"thema", values);
  EXPECT_EQ(values.size(), 1u);
  EXPECT_EQ(UrlsFound(u"@thema = ärger", kQueryTypeBooleanOr), (std::set<std::string>{"http://a/1", "http://a/2"}));
}

// Letters outside the 16-bit range are words of their own: a query of
// nothing else finds the document that holds them, not every document.
TEST_F(LetterCaseTest, LettersBeyondTheBasicPlaneAreWords) {
  const WString words[] = {u"\U00020000", u"\U0001D400\U0001D401\U0001D402", u"\U00010400", u"x\U0001D7CE"};
  collection_ = Open();
  for (size_t i = 0; i < std::size(words); ++i) {
    ASSERT_EQ(Add(*collection_, MakeDocument(u"some " + words[i] + u" text", UrlOf(i))), 0);
  }
  ASSERT_EQ(Add(*collection_, MakeDocument(u"no such letters", UrlOf(99))), 0);
  collection_->Flush(false);
  for (size_t i = 0; i < std::size(words); ++i) {
    SCOPED_TRACE(i);
    const std::set<std::string> expected{ToUtf8String(UrlOf(i))};
    EXPECT_EQ(UrlsFound(words[i]), expected);
    EXPECT_EQ(UrlsFound(words[i], kQueryTypeBooleanAnd), expected);
  }
  // A pair of them side by side is one word, found by nothing less.
  EXPECT_TRUE(UrlsFound(u"\U0001D400").empty());
}

// A collection written while only 'A'..'Z' were lower-cased, with the
// attributes "Author" and "ÉTAT" and four documents:
//   "Hello World. The Quick Brown Fox jumps over the lazy dog."
//       http://Example.COM/Docs/Hello.html, Author "John SMITH"
//   "Search ENGINES index Documents quickly."
//       file:///data/Notes/Engines.txt, Author "Ada Lovelace", ÉTAT "draft"
//   "Ärger über André in Москва, ÉCOLE and Straße"
//       file:///data/Übersicht/Ärger.txt, Author "Émile Zola", ÉTAT "final"
//   "Œuvres complètes"
//       file:///data/Œuvres/Hugo.html, Author "Éditions Hugo"
// Its ASCII text is found as before, in every case, and so are attribute
// values; words with other capitals keep them until their documents are
// indexed again, and such documents can still be replaced and removed by
// their URL or an attribute's value.
TEST_F(LetterCaseTest, ACollectionWrittenBeforeReadsAsBeforeForAsciiText) {
  const std::filesystem::path stored = TOVELD_TEST_DATA_DIR "/collection-with-ascii-lowered-terms";
  const std::filesystem::path folder = ToUtf8String(FolderOf(u"Before"));
  std::filesystem::copy(stored, folder);
  collection_ = Open(u"Before");
  ASSERT_EQ(collection_->GetNumberOfDocuments(kLanguageAll), 4);
  const std::set<std::string> hello{"http://Example.COM/Docs/Hello.html"};
  const std::set<std::string> engines{"file:///data/Notes/Engines.txt"};
  for (const WString query : {u"hello", u"HELLO", u"Brown", u"jumping", u"\"brown FOX\""}) {
    SCOPED_TRACE(ToUtf8String(query));
    EXPECT_EQ(UrlsFound(query), hello);
  }
  EXPECT_EQ(UrlsFound(u"engines documents"), engines);
  EXPECT_EQ(UrlsFound(u"@author = \"JOHN smith\"", kQueryTypeBooleanOr), hello);
  EXPECT_EQ(UrlsFound(u"@__url = \"http://example.com/docs/hello.html\"", kQueryTypeBooleanOr), hello);

  // Indexed again with new content, the document of a URL with capitals
  // outside ASCII replaces the one written before.
  const WString moscow = u"file:///data/Übersicht/Ärger.txt";
  ASSERT_EQ(Add(*collection_, MakeDocument(u"Ärger in Москва", moscow, {{u"ÉTAT", u"Révisé"}})), 0);
  collection_->Flush(false);
  EXPECT_EQ(collection_->GetNumberOfDocuments(kLanguageAll), 4);
  const std::set<std::string> replaced{ToUtf8String(moscow)};
  EXPECT_EQ(UrlsFound(u"ärger москва"), replaced);
  EXPECT_EQ(UrlsFound(u"@état = révisé", kQueryTypeBooleanOr), replaced);
  collection_->RemoveDocument(u"http://Example.COM/Docs/Hello.html");
  collection_->RemoveDocument(moscow);
  collection_->RemoveDocumentsByAttribute(u"author", u"Éditions Hugo");
  collection_->Flush(false);
  EXPECT_EQ(collection_->GetNumberOfDocuments(kLanguageAll), 1);
  EXPECT_EQ(UrlsFound(u"engines"), engines);
}

}  // namespace
}  // namespace Toveld::Testing
