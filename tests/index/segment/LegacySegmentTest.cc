// Segments of the older layouts (format versions 0 to 7): each opens, and its
// terms, postings, positions, stored data and sort values read back through
// the index's readers; damaged counts raise a clear error.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "index/segment/DocDataSegmentReader.h"
#include "index/IndexReader.h"
#include "index/segment/Segment.h"
#include "index/format/SegmentFileNames.h"
#include "index/segment/SegmentReader.h"
#include "index/segment/SegmentWordPosStreamReader.h"
#include "index/format/SentenceTexts.h"
#include "index/format/StoredAttributes.h"
#include "index/format/StoredWords.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/DocumentFilters.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/LegacySegment.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TestSegment.h"
#include "tools/dump/SegmentDump.h"

namespace Toveld {
namespace {

using namespace Testing;

constexpr int32_t kDocuments = LegacySample::kDocuments;
constexpr int32_t kOldestVersion = 0;
constexpr int32_t kNewestLegacyVersion = 7;

std::string Text(WStringView text) { return ToUtf8String(text); }

WString Widen(const std::string& text) { return UTF8ToWide(text); }

// "doc:position/sentence/payload ..." for every document of a stream.
std::string PostingsText(WordPosStreamReader& stream, int32_t payloadSize) {
  std::string text;
  while (!stream.end) {
    text += std::to_string(stream.Doc()) + ":";
    do {
      text += " " + std::to_string(stream.Position()) + "/" + std::to_string(stream.Sentence());
      if (payloadSize > 0) {
        text += "/" + HexBytes(ByteVector(stream.Payload(), stream.Payload() + payloadSize));
      }
    } while (stream.NextPosition());
    text += "; ";
    stream.Next();
  }
  return text;
}

// The same text from the list a segment was written from.
std::string PostingsText(const MemoryPostings& postings, int32_t payloadSize) {
  std::string text;
  ByteVector payload(static_cast<size_t>(payloadSize));
  for (size_t i = 0; i < postings.Size(); ++i) {
    text += std::to_string(postings.Document(i)) + ":";
    for (size_t k = postings.Begin(i); k < postings.Begin(i + 1); ++k) {
      const MemoryOccurrence& occurrence = postings.Occurrence(k);
      text += " " + std::to_string(occurrence.position) + "/" + std::to_string(occurrence.sentence);
      if (payloadSize > 0) {
        TestPayload(postings.Document(i), occurrence.position, payloadSize, payload.data());
        text += "/" + HexBytes(payload);
      }
    }
    text += "; ";
  }
  return text;
}

class LegacySegmentTest : public DirectoryFixture {
 protected:
  LegacySegmentContent ContentFor(int32_t version) const { return sample.ContentFor(version); }

  Ref<Segment> WriteAndOpen(int32_t version, const WString& name) {
    WriteLegacySegment(*dir, name, ContentFor(version), version);
    return MakeRef<Segment>(name, dir, &attributes, false);
  }

  TestAttributeManager attributes;
  LegacySample sample{attributes};
};

TEST_P(LegacySegmentTest, EveryOlderVersionReadsBack) {
  for (int32_t version = kOldestVersion; version <= kNewestLegacyVersion; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    const WString name = Widen("en" + std::to_string(version));
    const LegacySegmentContent content = ContentFor(version);
    Ref<Segment> segment = WriteAndOpen(version, name);

    EXPECT_EQ(segment->GetMaxDocument(), kDocuments);
    EXPECT_EQ(segment->GetFormat().version, version);
    EXPECT_EQ(segment->GetFormat().skipInterval, version == 0 ? 0x7fffffff : 4);
    EXPECT_EQ(segment->GetFormat().payloadSize, content.payloadSize);

    // Terms in order with their document frequencies.
    Ref<IndexReader> reader = segment->GetIndexReader();
    std::string terms;
    for (Ref<WordStreamReader> words = reader->GetAllWords(); !words->end; words->Next()) {
      terms += Text(words->GetWord()) + "=" + std::to_string(words->GetDocFreq()) + " ";
    }
    EXPECT_EQ(terms, " .a.title.x=1 alpha=12 beta=3 gamma=5 ");

    // Postings with positions, sentences and payloads.
    for (const auto& [term, postings] : content.terms) {
      SCOPED_TRACE(Text(term));
      Ref<WordPosStreamReader> stream = reader->GetWordPosStream(term, MakeRef<RefusingFilter>());
      EXPECT_EQ(PostingsText(*stream, content.payloadSize), PostingsText(*postings, content.payloadSize));
    }
    // Jumps through the skip blocks land on the right documents.
    Ref<WordPosStreamReader> alpha = reader->GetWordPosStream(u"alpha", MakeRef<RefusingFilter>());
    ASSERT_TRUE(alpha->SkipTo(9));
    EXPECT_EQ(alpha->Doc(), 9);
    EXPECT_EQ(alpha->Position(), 9);
    ASSERT_TRUE(alpha->NextPosition());
    EXPECT_EQ(alpha->Position(), 12);
    EXPECT_EQ(alpha->Sentence(), 2);
    Ref<WordFreqStreamReader> gamma = reader->GetWordFreqStream(u"gamma", MakeRef<RefusingFilter>(std::set<int>{8}));
    ASSERT_TRUE(gamma->SkipTo(5));
    EXPECT_EQ(gamma->Doc(), 9);
    EXPECT_FALSE(gamma->SkipTo(10));

    // Stored data.
    Ref<IDocDataReader> data = segment->GetDocDataReader();
    EXPECT_TRUE(data->HasSentences());
    EXPECT_TRUE(data->HasStoredWords());
    EXPECT_FALSE(data->HasContext());
    const uint16_t sizeKey = attributes.SortKeyOf(u"size");
    const uint16_t authorKey = attributes.SortKeyOf(u"author");
    for (int32_t d = 0; d < kDocuments; ++d) {
      SCOPED_TRACE("document " + std::to_string(d));
      const TestDocument& document = content.data.documents[static_cast<size_t>(d)];
      std::vector<Ref<DocAttribute>> stored;
      data->GetAttributes(d, stored);
      ASSERT_EQ(stored.size(), document.stored.size());
      for (size_t i = 0; i < stored.size(); ++i) {
        const auto& [number, value] = document.stored[i];
        EXPECT_EQ(stored[i]->GetName(), content.data.attributes[static_cast<size_t>(number - 1)].first);
        EXPECT_EQ(stored[i]->type, content.data.attributes[static_cast<size_t>(number - 1)].second);
        EXPECT_EQ(Text(stored[i]->GetValue()), Text(value));
      }
      EXPECT_EQ(data->GetShortValue(d), d + 1);
      EXPECT_EQ(data->GetDocumentLength(d), 1 + LegacySample::BodySentencesOf(d));
      for (int32_t k = 0; k < LegacySample::BodySentencesOf(d); ++k) {
        WString passage;
        data->GetPassageText(d, k, 0, 1000, passage);
        EXPECT_EQ(Text(passage), Text(LegacySample::SentenceOf(d, k)));
      }
      for (int32_t s = 1; s <= 1 + LegacySample::BodySentencesOf(d); ++s) {
        std::vector<WString> words;
        data->GetSentenceWords(d, s, words);
        std::string expected;
        for (const TestWord& word : document.words[static_cast<size_t>(s - 1)]) {
          if (!word.key.empty()) expected += word.written + " ";
        }
        std::string got;
        for (const WString& word : words) got += Text(word) + " ";
        EXPECT_EQ(got, expected);
      }
      EXPECT_EQ(data->GetSortValue(d, sizeKey), d * 10);
      EXPECT_EQ(data->GetSortValue(d, authorKey), attributes.GetValueRank(sample.AuthorValue(d)));
    }
    // A passage that gathers the following sentences, and a summary.
    WString passage;
    data->GetPassageText(2, 0, 30, 1000, passage);
    EXPECT_EQ(passage, LegacySample::SentenceOf(2, 0) + u" " + LegacySample::SentenceOf(2, 1));
    std::vector<WString> summary;
    data->GetSummary(2, 100, summary);
    EXPECT_FALSE(summary.empty());

    // Everything stored reads as the same content written in the current
    // layout reads.
    WriteCurrentSegment(*dir, name + u"current", content);
    Ref<Segment> current = MakeRef<Segment>(name + u"current", dir, &attributes, false);
    EXPECT_EQ(DumpStoredData(*segment), DumpStoredData(*current));

    // A deletion gives the document's interned sort value back (one use
    // more for each segment of the loop).
    attributes.InternValue(LegacySample::AuthorOf(4));
    const int32_t uses = attributes.UseCount(sample.AuthorValue(4));
    EXPECT_TRUE(segment->DeleteDocument(4));
    EXPECT_EQ(attributes.UseCount(sample.AuthorValue(4)), uses - 1);
    EXPECT_EQ(segment->GetNumberOfDocuments(), kDocuments - 1);
  }
}

TEST_P(LegacySegmentTest, DocumentIndexOfTheOlderLayoutsLogsItsSteps) {
  Ref<Segment> segment = WriteAndOpen(5, u"en5");
  CapturingLogSink sink;
  {
    LogSinkScope scope(&sink);
    segment->GetDocumentIndex();
  }
  std::vector<std::string> texts;
  for (const CapturingLogSink::Line& line : sink.Lines()) texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Setting up Document Index en5", "Memory Mapping DDX file",
                                             "Opening DIN file", "Memory Mapping SRT file", "SRT file Mapped",
                                             "Opening DSN file", "Opening DRS file", "Initializing sort_attribute_map",
                                             "sort_attribute_map initialized"}));
}

// Below version 6 the sort rows have a column per collection sort key: a
// key beyond the rows' width reads 0, and the columns carry the names the
// collection gives those keys.
TEST_P(LegacySegmentTest, OlderSortRowsFollowTheCollectionsSortKeys) {
  LegacySegmentContent content = ContentFor(4);
  content.data.sortedNames = {u"size"};
  WriteLegacySegment(*dir, u"en4", content, 4);
  Ref<Segment> segment = MakeRef<Segment>(u"en4", dir, &attributes, false);
  Ref<SegmentDocumentIndex> index = segment->GetDocumentIndex();
  EXPECT_EQ(index->SortedAttributeNames(), std::vector<WString>{u"size"});
  Ref<IDocDataReader> data = segment->GetDocDataReader();
  EXPECT_EQ(data->GetSortValue(7, attributes.SortKeyOf(u"size")), 70);
  EXPECT_EQ(data->GetSortValue(7, attributes.SortKeyOf(u"author")), 0);
}

// A ".ver" that holds version 0 beside a ".ddi" leaves the format to the
// ".ddi" and the ".frq" header, for the segment and its postings alike.
TEST_P(LegacySegmentTest, AVersionZeroVersionFileDefersToTheCompoundFile) {
  const LegacySegmentContent content = ContentFor(8);
  WriteCurrentSegment(*dir, u"en8", content);
  WriteAllBytes(*dir, u"en8.ver", ParseHex("00 00 00 00 00 00 00 0A"));
  Ref<Segment> segment = MakeRef<Segment>(u"en8", dir, &attributes, false);
  EXPECT_EQ(segment->GetFormat().version, 8);
  Ref<IndexReader> reader = segment->GetIndexReader();
  EXPECT_EQ(static_cast<SegmentReader&>(*reader).GetFormat().version, 8);
  Ref<WordPosStreamReader> beta = reader->GetWordPosStream(u"beta", MakeRef<RefusingFilter>());
  EXPECT_EQ(PostingsText(*beta, 2), PostingsText(*content.terms.at(u"beta"), 2));
  std::vector<Ref<DocAttribute>> stored;
  segment->GetDocDataReader()->GetAttributes(2, stored);
  EXPECT_EQ(stored.size(), 3u);
}

// A document without sentences in a version-0 segment: its title length
// byte is the first byte of its pair count, as it lies in the file.
TEST_P(LegacySegmentTest, VersionZeroDocumentWithoutSentences) {
  LegacySegmentContent content = ContentFor(0);
  content.data.documents.resize(1);
  content.data.documents[0].sentenceCount = 0;
  content.data.documents[0].sentences.clear();
  content.data.documents[0].words.clear();
  WriteLegacySegment(*dir, u"en0", content, 0);
  Ref<IDocDataReader> data = MakeRef<Segment>(u"en0", dir, &attributes, false)->GetDocDataReader();
  std::vector<Ref<DocAttribute>> stored;
  data->GetAttributes(0, stored);
  EXPECT_EQ(stored.size(), 3u);
  EXPECT_EQ(data->GetShortValue(0), 3);
  EXPECT_EQ(data->GetDocumentLength(0), 0);
  WString passage;
  data->GetPassageText(0, 0, 0, 100, passage);
  EXPECT_TRUE(passage.empty());
}

struct Damage {
  const char* what;
  int32_t version;
  // The file changed, the offset from its start (negative: from its end)
  // and the bytes written there.
  const char16_t* extension;
  int64_t offset;
  const char* bytes;
  // What reads the damaged part.
  std::function<void(Segment&)> read;
  // The file the error names, when not the damaged one: the one whose
  // reading a wrong count runs past the end of.
  const char16_t* named = nullptr;
};

TEST_P(LegacySegmentTest, ADamagedCountRaisesAClearError) {
  auto attributesOf = [](int32_t d) {
    return [d](Segment& segment) {
      std::vector<Ref<DocAttribute>> out;
      segment.GetDocDataReader()->GetAttributes(d, out);
    };
  };
  auto passageOf = [](int32_t d) {
    return [d](Segment& segment) {
      WString out;
      segment.GetDocDataReader()->GetPassageText(d, 0, 0, 100, out);
    };
  };
  auto wordsOf = [](int32_t d) {
    return [d](Segment& segment) {
      std::vector<WString> out;
      segment.GetDocDataReader()->GetSentenceWords(d, 1, out);
    };
  };
  auto openData = [](Segment& segment) { segment.GetDocDataReader(); };
  auto readPostings = [](const char16_t* term, int32_t target) {
    return [term, target](Segment& segment) {
      Ref<WordFreqStreamReader> stream = segment.GetIndexReader()->GetWordFreqStream(term, MakeRef<RefusingFilter>());
      while (!stream->end && stream->SkipTo(target)) stream->Next();
    };
  };
  // Document 0 of version 0 stores its title-length byte and no filler (one
  // sentence), then its pair count.
  const Damage damages[] = {
      {"version-0 pair count", 0, u".din", 1, "FF FF FF FF 07", attributesOf(0)},
      {"version-0 attribute table count", 0, u".atr", 5, "FF FF FF 7F", openData},
      {"version-2 attribute table count", 2, u".atr", 5, "FF FF FF 7F", openData},
      {"version-0 word length", 0, u".drs", 8, "FF FF FF 7F", wordsOf(0)},
      {"version-0 sentence bounds", 0, u".dsn", 4, "00 00 00 01", passageOf(1)},
      {"version-3 value length", 3, u".din", 1, "FF FF FF FF 07", attributesOf(0)},
      {"version-6 sort name count", 6, u".ver", -15, "FF FF FF 7F", openData},
      {"version-7 record count beyond the sort rows", 7, u".srt", 0, "", openData},
      // The first term's document frequency (after the Int count, the
      // prefix and suffix lengths and 11 bytes of " .a.title.x").
      {"version-0 document frequency", 0, u".id1", 17, "7F", readPostings(u" .a.title.x", 0), u".frq"},
      // The byte length of alpha's first skip block (after the 3 bytes of
      // the first term and alpha's skip delta).
      {"version-5 skip block length", 5, u".frq", 4, "FF FF FF 7F", readPostings(u"alpha", 9)},
      // Document 0's sentence count sends the version-0 pair count past
      // the stored-attribute file.
      {"version-0 sentence count", 0, u".ddx", 8, "7F FF", attributesOf(0), u".din"},
  };
  // The catalogue's text of 15 names the file.
  ClearErrorTemplatesForTesting();
  InsertErrorTemplate(15 + 2, u"The file %ls is damaged");
  int number = 0;
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    const WString name = Widen("bad" + std::to_string(++number));
    WriteLegacySegment(*dir, name, ContentFor(damage.version), damage.version);
    const WString file = SegmentFileName(name, damage.extension);
    const WString named = SegmentFileName(name, damage.named != nullptr ? damage.named : damage.extension);
    Bytes bytes = ReadAllBytes(*dir, file);
    const ByteVector patch = ParseHex(damage.bytes);
    if (patch.empty()) {
      bytes.resize(bytes.size() / 2);
    } else {
      const size_t at = damage.offset >= 0 ? static_cast<size_t>(damage.offset)
                                           : bytes.size() - static_cast<size_t>(-damage.offset);
      std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    WriteAllBytes(*dir, file, bytes);
    Ref<Segment> segment = MakeRef<Segment>(name, dir, &attributes, false);
    try {
      damage.read(*segment);
      ADD_FAILURE() << "no error";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 15);
      EXPECT_NE(Text(e.message).find(Text(named)), std::string::npos) << Text(e.message);
    }
  }
  ClearErrorTemplatesForTesting();
}

INSTANTIATE_TEST_SUITE_P(, LegacySegmentTest, AllDirectoryKinds(), DirectoryKindName);

// The postings of the older versions, byte by byte: version 0 codes
// absolute document numbers without skip data, versions 1 to 6 put every
// list, however short, behind skip entries (in ".frq") and block lengths
// (in ".prx"), version 7 only lists of at least the skip interval.
TEST(LegacyRecordFormsTest, PostingsByVersion) {
  struct Case {
    const char* what;
    SegmentFormat format;
    int32_t docFreq;
    const char* frq;
    const char* prx;
    std::string postings;
    int32_t last;  // the last document
  };
  const Case cases[] = {
      {"version 0: absolute numbers 3, 5, 9", {0, 0x7fffffff, 0}, 3, "07 0A 02 13", "04 01 02 01 04 01 00 01",
       "3: 4/1; 5: 2/1 6/2; 9: 0/1; ", 9},
      {"version 3: a short list behind one skip entry, payloads",
       {3, 4, 1},
       3,
       "13 04 07 04 02 09",
       "0C 04 01 AA 02 01 BB 04 01 CC 00 01 DD",
       "3: 4/1/AA; 5: 2/1/BB 6/2/CC; 9: 0/1/DD; ",
       9},
      {"version 7: a short list without skip data", {7, 4, 0}, 3, "07 04 02 09", "04 01 02 01 04 01 00 01",
       "3: 4/1; 5: 2/1 6/2; 9: 0/1; ", 9},
      {"version 2: a full block and a short one",
       {2, 4, 0},
       5,
       "09 03 03 03 03 04 01 05",
       "08 00 01 00 01 00 01 03 02 02 00 01",
       "1: 0/1; 2: 0/1; 3: 0/1; 4: 3/2; 6: 0/1; ",
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TermInfo term{c.docFreq, 0, 0};
    auto open = [&] {
      return MakeRef<SegmentWordPosStreamReader>(StreamOver(ParseHex(c.prx), u"en.prx"),
                                                 StreamOver(ParseHex(c.frq), u"en.frq"), term,
                                                 MakeRef<RefusingFilter>(), c.format, c.last + 1, nullptr);
    };
    Ref<SegmentWordPosStreamReader> stream = open();
    EXPECT_EQ(PostingsText(*stream, c.format.payloadSize), c.postings);
    // A jump to the last document, through the skip entries where there
    // are some, lands on it with its positions.
    stream = open();
    ASSERT_TRUE(stream->SkipTo(c.last));
    EXPECT_EQ(stream->Doc(), c.last);
    const std::string tail = c.postings.substr(c.postings.rfind(std::to_string(c.last) + ":"));
    EXPECT_EQ(PostingsText(*stream, c.format.payloadSize), tail);
  }
}

// The record forms of the older versions, byte by byte.
TEST(LegacyRecordFormsTest, StoredAttributesByVersion) {
  struct Case {
    int32_t version;
    int32_t sentences;
    const char* hex;
    std::vector<StoredAttribute> pairs;
    uint64_t dsnOffset;
  };
  const Case cases[] = {
      // Title-length byte 07, one filler byte, 2 pairs numbered from 0, byte
      // values, no terminator.
      {0, 2, "07 00 02 00 03 61 62 63 01 02 C3 A9 05", {{1, u"abc"}, {2, u"\u00e9"}}, 5},
      // Wide values up to version 3.
      {2, 1, "01 02 61 00 62 00 03 01 01 D8 00 09", {{1, u"ab"}, {3, u"\xD801"}}, 9},
      // Strings from version 4.
      {4, 1, "01 61 62 00 00 80 01", {{1, u"ab"}}, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Ref<InputStream> in = StreamOver(ParseHex(std::string("EE ") + c.hex));
    const DocumentRecord record{1, c.sentences, 0, 0};
    std::vector<StoredAttribute> pairs;
    EXPECT_EQ(ReadStoredAttributes(*in, record, c.version, pairs), c.dsnOffset);
    EXPECT_EQ(pairs, c.pairs);
    EXPECT_EQ(SkipStoredAttributes(*in, record, c.version), c.dsnOffset);
  }
  Ref<InputStream> in = StreamOver(ParseHex("EE 07 00"));
  EXPECT_EQ(ReadOldestTitlePositions(*in, 1), 7);
  EXPECT_EQ(ErrorCodeOf([&] { ReadOldestTitlePositions(*in, 3); }), 15);
}

// A version-0 sentence-text record keeps the title's text first; copied
// into a current ".dsn" it loses it, and its offsets move down.
TEST(LegacyRecordFormsTest, VersionZeroSentenceTexts) {
  // Ints: title from 16 to 19, texts ending at 22 and 24.
  const ByteVector bytes = ParseHex("00 00 00 10 00 00 00 13 00 00 00 16 00 00 00 18 54 69 74 4F 6E 65 54 77");
  Ref<InputStream> in = StreamOver(bytes);
  EXPECT_EQ(SentenceTextsRecord::LocateText(*in, 0, 2, 0, 0).start, 19u);
  EXPECT_EQ(SentenceTextsRecord::LocateText(*in, 0, 2, 1, 0).end, 24u);
  SentenceTextsRecord record;
  record.Read(*in, 0, 2, 0);
  EXPECT_EQ(record.ReadTextBytes(*in, 0), "One");
  EXPECT_EQ(record.ReadTextBytes(*in, 1), "Tw");
  std::vector<uint8_t> buffer;
  EXPECT_EQ(HexBytes(BytesWrittenBy([&](OutputStream& out) { record.CopyTo(*in, out, buffer); })),
            HexBytes(ParseHex("00 00 00 0B 00 00 00 0D 4F 6E 65 54 77")));
  // A text start inside the header is refused.
  const ByteVector damaged = ParseHex("00 00 00 10 00 00 00 04 00 00 00 16 00 00 00 18");
  EXPECT_EQ(ErrorCodeOf([&] { record.Read(*StreamOver(damaged), 0, 2, 0); }), 15);
}

// Version-0 stored words are byte strings; a current ".drs" gets them as
// single-form words that each start a run, without those it cannot hold.
TEST(LegacyRecordFormsTest, VersionZeroStoredWords) {
  const std::string longWord(32, 'x');
  const ByteVector bytes = BytesWrittenBy([&](OutputStream& out) {
    out.WriteInt(8);
    out.WriteInt(8 + 3 + 4 + 33 + 1);
    for (const std::string& word : {std::string("hi"), std::string("abc"), longWord, std::string()}) {
      out.WriteVInt(static_cast<uint32_t>(word.size()));
      out.WriteBytes(word.data(), word.size());
    }
  });
  Ref<InputStream> in = StreamOver(bytes);
  StoredWordsRecord record;
  record.Read(*in, 0, 1, 0);
  std::vector<StoredWordEntry> entries;
  record.GetEntries(1, entries);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1], (StoredWordEntry{true, false, false, true, "abc", "abc"}));
  EXPECT_EQ(HexBytes(BytesWrittenBy([&](OutputStream& out) { record.WriteTo(out); })),
            "00 00 00 08 00 00 00 0F 13 68 69 1B 61 62 63");
  // A word length past the record is refused.
  ByteVector damaged = bytes;
  damaged[8] = 0x7F;
  StoredWordsRecord other;
  other.Read(*StreamOver(damaged), 0, 1, 0);
  EXPECT_EQ(ErrorCodeOf([&] {
              std::vector<StoredWordEntry> out;
              other.GetEntries(1, out);
            }),
            15);
}

}  // namespace
}  // namespace Toveld
