// Random documents written as one-document segments and merged: whatever
// the grouping (windows of any size, merges of merges, deletions before or
// after the first merge), the final segment holds the same terms, postings,
// positions, stored data, dimension rows and fingerprints as the live
// documents merged in one go.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "index/segment/Segment.h"
#include "index/merge/SegmentMerger.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/Format.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/OneDocumentSegments.h"
#include "tests/support/TestAttributeManager.h"
#include "tools/dump/SegmentDump.h"

namespace Toveld {
namespace {

using namespace Testing;

// Checks the segment merger by reaching one result over two routes and comparing text dumps of
// both. The fixture builds one-document segments in a RAM directory and draws every choice, from
// words to group sizes, window sizes and deletions, out of one generator seeded by the test
// parameter. The first route leaves deleted documents out of the source list; the second marks
// them deleted in the sources or in the intermediate pieces. As both routes could go wrong alike,
// the document count and the URLs are also checked against the generated input.
const WStringView kWords[] = {u"apple", u"Berlin",  u"river", u"the",    u"and",   u"of",    u"stone",
                              u"Quick", u"light",   u"music", u"paper",  u"garden", u"café", u"Straße",
                              u"walked", u"running", u"cats",  u"dogs",   u"A",     u"x42",  u"north"};
const WStringView kColours[] = {u"red", u"blue", u"green"};
const WStringView kSizes[] = {u"S", u"M", u"L"};
const WStringView kAuthors[] = {u"ann", u"bob", u"cy", u"dee"};

class SegmentMergerPropertyTest : public testing::TestWithParam<uint32_t> {
 protected:
  SegmentMergerPropertyTest() : random(GetParam()) {
    settings.AttributeManager = &attributes;
    settings.ExtraDataSize = 1;
    attributes.Define(u"__url", {.searchable = true});
    attributes.Define(u"__context", {});
    attributes.Define(u"title", {.tokenized = true, .searchable = true});
    attributes.Define(u"price", {.type = kAttributeInteger, .sortable = true});
    attributes.Define(u"author", {.type = kAttributeString, .sortable = true});
    attributes.Define(u"colour", {.tokenized = true, .dimension = true});
    attributes.Define(u"size", {.dimension = true});
  }

  // Both bounds of the distribution are inclusive, hence n - 1; n must be at least 1. Below(4)
  // gives 0 to 3, so Below(4) == 0 holds about one time in four.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  template <typename T, size_t N>
  WStringView Pick(const T (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }

  // Only the URL depends on n, which lets the test recognise a document after it has been
  // renumbered. Price, author, colour and size are sometimes left out, so the merges also meet
  // documents without a value.
  TestTextDocument RandomDocument(int n) {
    TestTextDocument document;
    const int sentences = 1 + Below(4);
    for (int s = 0; s < sentences; ++s) {
      const int words = 1 + Below(7);
      for (int w = 0; w < words; ++w) {
        if (w > 0) document.text += u' ';
        document.text += Pick(kWords);
      }
      document.text += Below(4) == 0 ? u".\n\n" : u". ";
    }
    document.attributes.push_back({u"__url", FormatWide(u"http://site/%d", n)});
    document.attributes.push_back({u"__context", FormatWide(u"%d", Below(5))});
    document.attributes.push_back({u"title", WString(Pick(kWords)) + u" " + WString(Pick(kWords))});
    if (Below(10) < 7) document.attributes.push_back({u"price", FormatWide(u"%d", Below(1000))});
    if (Below(10) < 6) document.attributes.push_back({u"author", WString(Pick(kAuthors))});
    // Zero to two colours, drawn independently, so the list can be "red,red". With none drawn the
    // attribute is left out, not stored empty.
    const int colours = Below(3);
    WString colour;
    for (int c = 0; c < colours; ++c) colour += (c > 0 ? u"," : u"") + WString(Pick(kColours));
    if (colours > 0) document.attributes.push_back({u"colour", colour});
    if (Below(2) == 0) document.attributes.push_back({u"size", WString(Pick(kSizes))});
    return document;
  }

  Ref<Segment> Open(const WString& name) { return MakeRef<Segment>(name, dir, &attributes, false); }

  // One counter serves every segment in the shared directory, so no merge writes over an earlier
  // one: the 40 documents take en1 to en40 and the direct merge en41.
  WString NewName() { return FormatWide(u"en%d", ++names); }

  // Each draw advances this state, so an added or moved call to Below changes all the random
  // choices after it.
  std::mt19937 random;
  LanguageProcessorTable languages{WidenLatin1(TOVELD_BIN_DIR)};
  TestAttributeManager attributes;
  IndexSettings settings;
  Ref<Directory> dir = MakeRef<RAMDirectory>();
  int names = 0;
};

TEST_P(SegmentMergerPropertyTest, GroupingDoesNotChangeTheMergedSegment) {
  constexpr int kDocuments = 40;
  std::vector<Ref<Segment>> ones;
  for (int n = 0; n < kDocuments; ++n) {
    const WString name = NewName();
    WriteOneDocumentSegment(*dir, name, RandomDocument(n), settings);
    ones.push_back(Open(name));
  }
  // Only chosen here; the segments themselves are marked later, at two different stages.
  std::set<int> deleted;
  for (int n = 0; n < kDocuments; ++n) {
    if (Below(6) == 0) deleted.insert(n);
  }

  // Grouping A: the live documents in one merge.
  SegmentMerger direct;
  for (int n = 0; n < kDocuments; ++n) {
    if (deleted.count(n) == 0) direct.AddSource(ones[static_cast<size_t>(n)]);
  }
  const WString directName = NewName();
  ASSERT_TRUE(direct.Merge(dir, directName, 0, 0, SegmentMerger::kAllDocuments));

  // Grouping B: consecutive groups, each merged in windows of random sizes;
  // half of the deletions are made before these merges, the others in the
  // merged segments; then every merged segment in one merge.
  std::set<int> early;
  for (int n : deleted) {
    if (Below(2) == 0) {
      early.insert(n);
      // Each source holds a single document, so its number there is 0 whatever n is.
      ASSERT_TRUE(ones[static_cast<size_t>(n)]->DeleteDocument(0));
    }
  }
  // documents[d] is the original number n of the document at position d of the segment.
  struct Piece {
    Ref<Segment> segment;
    std::vector<int> documents;
  };
  std::vector<Piece> pieces;
  for (int start = 0; start < kDocuments;) {
    const int end = std::min(kDocuments, start + 1 + Below(9));
    SegmentMerger merger;
    std::vector<int> live;
    for (int n = start; n < end; ++n) {
      // Documents deleted early are still added as sources, so the merger itself has to pass over
      // them; live lists what it should take, in order.
      merger.AddSource(ones[static_cast<size_t>(n)]);
      if (early.count(n) == 0) live.push_back(n);
    }
    size_t taken = 0;
    int32_t source = 0;
    int32_t document = 0;
    while (source < merger.GetSourceCount()) {
      // At least 1, because a window of no documents would stop at the first live one and the loop
      // would not advance.
      const int32_t window = 1 + Below(5);
      const WString name = NewName();
      const bool wrote = merger.Merge(dir, name, source, document, window);
      // A group whose documents were all deleted early writes nothing, yet the merger still
      // reaches the end of its sources, so the loop ends without adding a piece.
      ASSERT_EQ(wrote, merger.GetDocumentsWritten() > 0);
      if (wrote) {
        const size_t count = static_cast<size_t>(merger.GetDocumentsWritten());
        ASSERT_LE(taken + count, live.size());
        // The next count entries of live belong to this piece. With live {5, 6, 8} and a window of
        // 2, the first piece gets {5, 6} and the next one {8}.
        pieces.push_back(Piece{Open(name), std::vector<int>(live.begin() + static_cast<ptrdiff_t>(taken),
                                                            live.begin() + static_cast<ptrdiff_t>(taken + count))});
        taken += count;
      }
      source = merger.GetSourceReached();
      document = merger.GetDocumentReached();
    }
    // The windows together must have taken each live document once, with none lost where one
    // window ends and the next begins.
    ASSERT_EQ(taken, live.size());
    start = end;
  }
  SegmentMerger final;
  for (const Piece& piece : pieces) {
    for (size_t d = 0; d < piece.documents.size(); ++d) {
      // The remaining deletions use the position within the piece, not n: with pieces {5, 6} and
      // {8}, deleting 8 means document 0 of the second. They must be made before the last merge
      // runs.
      if (deleted.count(piece.documents[d]) != 0 && early.count(piece.documents[d]) == 0) {
        ASSERT_TRUE(piece.segment->DeleteDocument(static_cast<int32_t>(d)));
      }
    }
    final.AddSource(piece.segment);
  }
  const WString groupedName = NewName();
  ASSERT_TRUE(final.Merge(dir, groupedName, 0, 0, SegmentMerger::kAllDocuments));

  Ref<Segment> a = Open(directName);
  Ref<Segment> b = Open(groupedName);
  ASSERT_EQ(a->GetMaxDocument(), kDocuments - static_cast<int32_t>(deleted.size()));
  EXPECT_EQ(DumpPostings(*dir, directName), DumpPostings(*dir, groupedName));
  EXPECT_EQ(DumpStoredData(*a), DumpStoredData(*b));
  EXPECT_EQ(DumpDimensions(*a), DumpDimensions(*b));
  EXPECT_EQ(DumpFingerprints(*a), DumpFingerprints(*b));

  // The live documents in their order.
  Ref<IDocDataReader> reader = a->GetDocDataReader();
  // d counts documents in the merged segment and moves on only for live ones: if just document 0
  // was deleted, n = 1 is found at d = 0.
  int32_t d = 0;
  for (int n = 0; n < kDocuments; ++n) {
    if (deleted.count(n) != 0) continue;
    std::vector<Ref<DocAttribute>> values;
    reader->GetAttributes(d++, values);
    ASSERT_FALSE(values.empty());
    // RandomDocument adds the URL before the other attributes, so it is expected first here too.
    EXPECT_EQ(values[0]->value, FormatWide(u"http://site/%d", n));
  }
}

// Each seed is a separate test case with its own documents, deletions and grouping.
INSTANTIATE_TEST_SUITE_P(, SegmentMergerPropertyTest, testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace Toveld
