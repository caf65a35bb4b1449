// What a segment knows of a new document's URL and content, and a segment
// written by the one-document writer read through the segment's readers.
#include <gtest/gtest.h>

#include <memory>

#include "collections/documents/Document.h"
#include "index/IndexSettings.h"
#include "index/format/FingerprintTable.h"
#include "index/multi/MultipleIndexProcessing.h"
#include "index/segment/Segment.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TestDocumentData.h"

namespace Toveld {
namespace {

using namespace Testing;
using DocumentPtr = std::unique_ptr<Document, InterfaceReleaser>;

// The URL goes in as the "__url" attribute, which is not part of the content, so documents with
// the same text and different URLs get equal content fingerprints.
DocumentPtr MakeDocument(const WChar* url, const WChar* text) {
  DocumentPtr document(new Document(text, 0));
  document->AddStringAttribute(u"__url", url);
  return document;
}

class SegmentCheckDocumentTest : public DirectoryFixture {
 protected:
  // Documents 0 to 3: (a, alpha), (b, beta), (d, delta), (d, delta again)
  // with documents 2 listed twice in both tables.
  void WriteSegment(bool urls, bool contents) {
    TestDocumentData data;
    data.withUrlFingerprints = urls;
    data.withDocumentFingerprints = contents;
    // The place in this list is the document number. The repeated (d, delta) puts two entries with
    // equal fingerprints in each table, for documents 2 and 3.
    for (auto [url, text] : {std::pair{u"a", u"alpha"}, {u"b", u"beta"}, {u"d", u"delta"}, {u"d", u"delta"}}) {
      // The stored fingerprint comes from the same MakeDocument that Check uses, so equal texts
      // match without any fingerprint written out by hand.
      data.documents.push_back({.url = url, .contentFingerprint = MakeDocument(url, text)->GetFingerprint()});
    }
    WriteTestDocumentData(*dir, u"en1", data);
  }

  // The temporary document lives until the end of the full expression, so it is released only
  // after CheckDocument has returned.
  int32_t Check(IIndex& index, const WChar* url, const WChar* text) { return index.CheckDocument(*MakeDocument(url, text)); }

  // Segments get a plain pointer to this, so it has to outlive them; those made in the tests are
  // locals and go first.
  TestAttributeManager attributes;
};

TEST_P(SegmentCheckDocumentTest, AnswersFromTheUrlAndContentTables) {
  WriteSegment(true, true);
  Ref<Segment> segment = MakeRef<Segment>(u"en1", dir, &attributes, false);
  struct Case {
    const WChar* url;
    const WChar* text;
    int32_t expected;
  };
  // The answer joins two lookups. For (a, beta) the URL leads to document 0 and the content to
  // document 1, hence the content of another. For (A, alpha) the URL is unknown because case
  // counts, and only the content is found.
  const std::vector<Case> cases = {
      {u"c", u"gamma", kDocumentIsNew},
      {u"c", u"beta", kContentIndexedElsewhere},
      {u"a", u"gamma", kUrlIndexedContentChanged},
      {u"a", u"alpha", kDocumentUnchanged},
      {u"a", u"beta", kUrlIndexedContentOfAnother},
      {u"A", u"alpha", kContentIndexedElsewhere},
      {u"d", u"delta", kDocumentUnchanged},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(*segment, c.url, c.text), c.expected) << ToUtf8String(c.url);
  // A document has its URL as written: not another's, nor another case.
  EXPECT_TRUE(segment->HasUrl(0, UrlFingerprint(u"a")));
  EXPECT_FALSE(segment->HasUrl(0, UrlFingerprint(u"A")));
  EXPECT_FALSE(segment->HasUrl(1, UrlFingerprint(u"a")));
  // Both documents with the URL d answer for themselves, although their entries in the URL table
  // are equal.
  EXPECT_TRUE(segment->HasUrl(2, UrlFingerprint(u"d")));
  EXPECT_TRUE(segment->HasUrl(3, UrlFingerprint(u"d")));

  // The URL's document deleted: its entry no longer counts, nor its content.
  ASSERT_TRUE(segment->DeleteDocument(0));
  EXPECT_EQ(Check(*segment, u"a", u"gamma"), kDocumentIsNew);
  EXPECT_EQ(Check(*segment, u"a", u"alpha"), kDocumentIsNew);
  // With document 0 deleted the URL a is unknown, but beta still belongs to live document 1. The
  // same question gave kUrlIndexedContentOfAnother before the deletion.
  EXPECT_EQ(Check(*segment, u"a", u"beta"), kContentIndexedElsewhere);
  // Of two entries for one URL and content, the live one counts whichever
  // the search meets first.
  ASSERT_TRUE(segment->DeleteDocument(2));
  EXPECT_EQ(Check(*segment, u"d", u"delta"), kDocumentUnchanged);
  ASSERT_TRUE(segment->DeleteDocument(3));
  // Documents 2 and 3 are now both deleted, so neither of the equal entries counts.
  EXPECT_EQ(Check(*segment, u"d", u"delta"), kDocumentIsNew);
}

TEST_P(SegmentCheckDocumentTest, MissingTablesAnswerAsTheyCan) {
  WriteSegment(false, true);
  Ref<Segment> withoutUrls = MakeRef<Segment>(u"en1", dir, &attributes, false);
  // The content alpha is in the table, yet the answer is new: without URL fingerprints a content
  // match alone is not reported.
  EXPECT_EQ(Check(*withoutUrls, u"a", u"alpha"), kDocumentIsNew);
  // Without the URL table any URL may be a document's.
  EXPECT_TRUE(withoutUrls->HasUrl(0, UrlFingerprint(u"A")));
  // The segment lets go of its files before others are written under the same name.
  withoutUrls = nullptr;
  WriteSegment(true, false);
  Ref<Segment> withoutContents = MakeRef<Segment>(u"en1", dir, &attributes, false);
  // The text is the same as the indexed one, but without content fingerprints a known URL can only
  // be answered as changed.
  EXPECT_EQ(Check(*withoutContents, u"a", u"alpha"), kUrlIndexedContentChanged);
  // With a content table this would be kContentIndexedElsewhere, as alpha is the text of document
  // 0.
  EXPECT_EQ(Check(*withoutContents, u"c", u"alpha"), kDocumentIsNew);
}

TEST_P(SegmentCheckDocumentTest, OneDocumentSegmentsReadBackThroughTheSegment) {
  LanguageProcessorTable languages{WidenLatin1(TOVELD_BIN_DIR)};
  attributes.Define(u"title", {});
  // Not returned with results, so the document data reader leaves colour out below, while its
  // values are still counted as a dimension.
  attributes.Define(u"colour", {.returnedWithResults = false, .dimension = true});
  IndexSettings settings;
  settings.AttributeManager = &attributes;
  // Attributes not named "__..." are part of the content.
  const auto first = [](const WChar* url, const WChar* text) {
    DocumentPtr document = MakeDocument(url, text);
    document->AddStringAttribute(u"title", u"One");
    document->AddStringAttribute(u"colour", u"red");
    return document;
  };
  const auto second = [](const WChar* url, const WChar* text) {
    DocumentPtr document = MakeDocument(url, text);
    document->AddStringAttribute(u"colour", u"blue");
    return document;
  };
  first(u"http://one/", u"First text. Second sentence here.")->IndexDocument(dir, u"en1", &settings);
  second(u"http://two/", u"Other words.")->IndexDocument(dir, u"en2", &settings);

  Ref<IIndex> one = MakeRef<Segment>(u"en1", dir, &attributes, false);
  Ref<IIndex> two = MakeRef<Segment>(u"en2", dir, &attributes, false);
  // The document is built with the same title and colour as the indexed one. Both are part of the
  // content, so leaving one out would change the fingerprint.
  EXPECT_EQ(one->CheckDocument(*first(u"http://one/", u"First text. Second sentence here.")), kDocumentUnchanged);
  EXPECT_EQ(one->CheckDocument(*first(u"http://one/", u"Changed.")), kUrlIndexedContentChanged);
  // The first segment knows neither the URL nor the text; the same question put to the view below
  // finds the text in the second segment.
  EXPECT_EQ(one->CheckDocument(*second(u"http://three/", u"Other words.")), kDocumentIsNew);

  Ref<MultipleIndexProcessing> view = MakeRef<MultipleIndexProcessing>(std::vector<Ref<IIndex>>{one, two}, 2, false);
  // The first part that knows something answers.
  EXPECT_EQ(view->CheckDocument(*second(u"http://three/", u"Other words.")), kContentIndexedElsewhere);
  EXPECT_EQ(view->CheckDocument(*second(u"http://two/", u"Other words.")), kDocumentUnchanged);
  EXPECT_EQ(view->CheckDocument(*second(u"http://four/", u"Nothing.")), kDocumentIsNew);
  // Document numbers run on through the parts: 0 is the only document of the first segment, 1 that
  // of the second.
  EXPECT_TRUE(view->HasUrl(1, UrlFingerprint(u"http://two/")));
  EXPECT_FALSE(view->HasUrl(1, UrlFingerprint(u"http://one/")));
  // Number 2 lies past both one-document segments, so no part can have the URL.
  EXPECT_FALSE(view->HasUrl(2, UrlFingerprint(u"http://two/")));

  Ref<IDocDataReader> reader = view->GetDocDataReader();
  std::vector<Ref<DocAttribute>> values;
  reader->GetAttributes(0, values);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0]->name, u"title");
  EXPECT_EQ(values[0]->value, u"One");
  WString passage;
  reader->GetPassageText(0, 0, 100, 300, passage);
  EXPECT_EQ(passage, u"First text. Second sentence here.");
  EXPECT_EQ(reader->GetDocumentLength(0), 3);
  // The word occurs only in the second segment, so the view's reader has to look beyond its first
  // part.
  EXPECT_EQ(view->GetIndexReader()->GetDocFreq(u"words"), 1);

  // One dimension is counted, so the table needs just one entry for each numbered value.
  std::vector<uint16_t> table(static_cast<size_t>(attributes.GetNumberedValueCount()), 0);
  int32_t results = 0;
  std::vector<std::vector<TopicInformation>> topics(1);
  DimensionCounts counts(table, attributes.GetNumberedValueCount(), results, topics);
  view->GetDimData()->CountRows({}, {}, 0, counts);
  EXPECT_EQ(results, 2);
  ASSERT_EQ(topics[0].size(), 2u);
  // Values are listed in the order they are met, so red from the first segment comes before blue
  // from the second.
  EXPECT_EQ(topics[0][0].name, u"red");
  EXPECT_EQ(topics[0][1].name, u"blue");
}

INSTANTIATE_TEST_SUITE_P(, SegmentCheckDocumentTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
