// The results document, byte for byte: its fixed frame, hits with
// passages and typed attributes, and the dimension lists.
#include "search/results/ResultsXml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace Toveld {
namespace {

// Runs a test in the time zone of Berlin, restoring the process's zone.
class ResultsXmlTest : public testing::Test {
 protected:
  // The variable is copied into a string before `setenv` runs, because the pointer `getenv`
  // returns may go stale once the environment changes.
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
    setenv("TZ", "Europe/Berlin", 1);
    // The C library caches the zone it derived from TZ; `tzset` makes it read the new value, so
    // date conversions in the test body use Berlin time.
    tzset();
  }
  void TearDown() override {
    // An unset TZ and an empty one mean different zones to the C library, so a variable that was
    // missing is removed again rather than set to an empty string.
    if (savedZone_) {
      setenv("TZ", savedZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was not set before the test; `TearDown` tells the two cases apart by this.
  std::optional<std::string> savedZone_;
};

const std::string kHead = "<?xml version='1.0' encoding='UTF-8'?>";
// What a result set without words or corrections writes after its hits: the empty word lists
// shrink to self-closing tags, while the correction elements keep an opening and a closing tag.
const std::string kNoWordsNoSpelling =
    "<QueryWords/><RelatedWords/><Spelling><Correction></Correction><CorrectionNM></CorrectionNM></Spelling>";

// Start is the second argument passed through. In the query only `<` is escaped; `>` stays as it
// is.
TEST_F(ResultsXmlTest, AResultWithoutHitsWritesTheWholeFrame) {
  SearchResultSet results;
  results.query = u"<pl>(nothing)";
  EXPECT_EQ(WriteResultsXml(results, 0),
            kHead + "<Results Start=\"0\" NumReturned=\"0\" Total=\"0\" Vers=\"1.0\"><Query>&lt;pl>(nothing)</Query>" +
                kNoWordsNoSpelling + "</Results>");
}

// A file name that is not UTF-8 leaves as UTF-8, its stray bytes
// percent-encoded.
TEST_F(ResultsXmlTest, ANameThatIsNotUtf8IsWrittenPercentEncoded) {
  SearchResultSet results;
  ResultHit hit;
  // The code unit DCE9 is a lone low surrogate standing for a stray byte: DCE9 - DC00 = E9, hence
  // `%E9` in the output. The hex escape ends at the dot; a hex digit placed right after it would
  // be read as part of the same number.
  hit.attributes = {MakeRef<DocAttribute>(u"__url", u"/t/caf\xDCE9.txt", 0),
                    MakeRef<DocAttribute>(u"__title", u"caf\xDCE9.txt", 0)};
  results.results.push_back(hit);
  const std::string xml = WriteResultsXml(results, 1);
  // Both attributes are checked, since the display name needs the same encoding as the address.
  // Only the fragments are compared, and the whole document is printed on a failure.
  EXPECT_NE(xml.find("<Attribute Name=\"__url\" Type=\"0\">/t/caf%E9.txt</Attribute>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Attribute Name=\"__title\" Type=\"0\">caf%E9.txt</Attribute>"), std::string::npos) << xml;
}

TEST_F(ResultsXmlTest, AHitWritesItsPassagesBeforeItsTypedAttributes) {
  SearchResultSet results;
  // Differs from the two hits added below on purpose: Total comes from this number, NumReturned
  // from the size of the hit list.
  results.numberOfResults = 7;
  results.query = u"<pl>(apple)";
  ResultHit hit;
  hit.score = 0.5;
  hit.hitCount = 2;
  // The second passage is empty and still gets its own element, so passages keep their places.
  hit.passage = {u"An apple & <b>pear</b>", u""};
  // The last argument is the type, and it decides how the value is written. Type 0 is text. Type 1
  // is a number: "0042kb" loses its leading zeros and its trailing letters and becomes 42. Type 2
  // is seconds since 1970 in local time: 0 is one in the morning at +0100, and 1086093000, 12:30
  // UTC on a June day, becomes 14:30 at +0200 because summer time applies.
  hit.attributes = {MakeRef<DocAttribute>(u"__url", u"http://a/\u00e9", 0),
                    MakeRef<DocAttribute>(u"size", u"0042kb", 1), MakeRef<DocAttribute>(u"born", u"0", 2),
                    MakeRef<DocAttribute>(u"seen", u"1086093000", 2)};
  results.results.push_back(hit);
  // A hit with neither passages nor attributes collapses to a self-closing element, yet it counts
  // towards NumReturned.
  results.results.push_back(ResultHit{});
  results.queryWords = {u"apple"};
  results.relatedWords = {u"pear", u"fruit"};
  // The markup is escaped like any other text, so it arrives as character data; the single quotes
  // pass unchanged.
  results.spellCorrected = u"<span class='misspelling'>apple</span>";
  results.spellCorrectedNoMarkup = u"apple";

  EXPECT_EQ(WriteResultsXml(results, 1),
            kHead +
                "<Results Start=\"1\" NumReturned=\"2\" Total=\"7\" Vers=\"1.0\"><Query>&lt;pl>(apple)</Query>"
                "<Result Score=\"0.500000\" HitCount=\"2\">"
                "<Passage>An apple &amp; &lt;b>pear&lt;/b></Passage><Passage></Passage>"
                "<Attribute Name=\"__url\" Type=\"0\">http://a/\xC3\xA9</Attribute>"
                "<Attribute Name=\"size\" Type=\"1\">42</Attribute>"
                "<Attribute Name=\"born\" Type=\"2\">1970-01-01 01:00:00+0100</Attribute>"
                "<Attribute Name=\"seen\" Type=\"2\">2004-06-01 14:30:00+0200</Attribute>"
                "</Result>"
                "<Result Score=\"0.000000\" HitCount=\"0\"/>"
                "<QueryWords><QueryWord>apple</QueryWord></QueryWords>"
                "<RelatedWords><RelatedWord>pear</RelatedWord><RelatedWord>fruit</RelatedWord></RelatedWords>"
                "<Spelling><Correction>&lt;span class='misspelling'>apple&lt;/span></Correction>"
                "<CorrectionNM>apple</CorrectionNM></Spelling></Results>");
}

TEST_F(ResultsXmlTest, OnlyDimensionListsThatHoldValuesAreWritten) {
  SearchResultSet results;
  results.topicNames = {u"colour", u"size"};
  // Lists and names are matched by index: the empty list at 0 drops "colour", and the list at 1 is
  // written under "size". The numbers are the id and the document count, and a count of 0 does not
  // suppress an item.
  results.topicsResults = {{}, {TopicInformation(u"big", 3, 7), TopicInformation(u"s&m", 4, 0)}};
  EXPECT_EQ(WriteResultsXml(results, 1),
            kHead + "<Results Start=\"1\" NumReturned=\"0\" Total=\"0\" Vers=\"1.0\"><Query></Query>" +
                kNoWordsNoSpelling +
                "<Topics><topic name=\"size\"><item id=\"3\" docCount=\"7\">big</item>"
                "<item id=\"4\" docCount=\"0\">s&amp;m</item></topic></Topics></Results>");

  // Selected values are written under their own element; an empty list of
  // lists writes nothing at all.
  results.topicsSelected = {{TopicInformation(u"red", 1, 0)}, {}};
  // The names stay in place, so the selected list at index 0 now falls under "colour", while the
  // empty one at 1 writes nothing for "size".
  results.topicsResults.clear();
  EXPECT_EQ(WriteResultsXml(results, 1),
            kHead + "<Results Start=\"1\" NumReturned=\"0\" Total=\"0\" Vers=\"1.0\"><Query></Query>" +
                kNoWordsNoSpelling +
                "<SelectedTopics><topic name=\"colour\"><item id=\"1\" docCount=\"0\">red</item></topic>"
                "</SelectedTopics></Results>");
}

}  // namespace
}  // namespace Toveld
