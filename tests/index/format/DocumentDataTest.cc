/*
 * Checks the per-document data of a segment: the record that points to a document's other data,
 * the stored attributes, stored words, sentence texts, sort values and fingerprints. Small tests
 * fix exact bytes and show which damage raises error 15. The two larger tests write random
 * documents with a fixed seed, note the stream position of a record before writing it, and later
 * seek to that offset to compare what comes back. Attribute data is therefore written before the
 * records that point to it.
 */
#include <gtest/gtest.h>

#include <random>

#include "index/format/AttributeName2Integer.h"
#include "index/format/DocumentRecord.h"
#include "index/format/FingerprintTable.h"
#include "index/format/Int32Table.h"
#include "index/format/SegmentFileNames.h"
#include "index/format/SegmentFormat.h"
#include "index/format/SentenceTexts.h"
#include "index/format/SortedAttributeNames.h"
#include "index/format/StoredAttributes.h"
#include "index/format/StoredWords.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/StreamBytes.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;

TEST(DocumentRecordTest, TwentyBytesWithCappedCounts) {
  // The record is big-endian: data offset (8 bytes), sentence count (2), ".drs" offset (8) and
  // title positions (2). 40000 does not fit the cap of 32767 and is written as 7F FF, the same
  // bytes as the true 32767 at the end.
  const DocumentRecord record{0x0102, 40000, 0x0A0B0C, 32767};
  EXPECT_EQ(HexBytes(BytesWrittenBy([&](OutputStream& out) { WriteDocumentRecord(out, record); })),
            "00 00 00 00 00 00 01 02 7F FF 00 00 00 00 00 0A 0B 0C 7F FF");
  const ByteVector small = BytesWrittenBy([](OutputStream& out) { WriteDocumentRecord(out, {7, 4, 0, 2}); });
  EXPECT_EQ(HexBytes(small), "00 00 00 00 00 00 00 07 00 04 00 00 00 00 00 00 00 00 00 02");
  EXPECT_EQ(DecodeDocumentRecord(small.data()), (DocumentRecord{7, 4, 0, 2}));
}

TEST(DocumentRecordTest, TableRefusesACountBeyondItsBytes) {
  // Two records of 20 bytes fill the buffer exactly, so a count of 3 would read 20 bytes past it.
  ByteVector bytes(40);
  EXPECT_EQ(DocumentRecordTable(bytes.data(), bytes.size(), 2, u"d").Count(), 2);
  EXPECT_EQ(ErrorCodeOf([&] { DocumentRecordTable(bytes.data(), bytes.size(), 3, u"d"); }), 15);
  EXPECT_EQ(ErrorCodeOf([&] { DocumentRecordTable(bytes.data(), bytes.size(), -1, u"d"); }), 15);
}

// The two-byte reads of B and D agree with the whole decoding in both
// record sizes, also for damaged counts above 32767, among neighbours whose
// other bytes are all set.
TEST(DocumentRecordTest, CountsAloneMatchTheDecodedRecord) {
  const std::vector<uint16_t> counts = {0, 1, 0x0102, 32767, 0x8000, 0xFFFF, 0xFF00, 0x00FF};
  for (uint64_t size : {kDocumentRecordSize, kOldestDocumentRecordSize}) {
    SCOPED_TRACE(size);
    // Filling with 0xFF makes a read that is one byte off return a wrong number instead of a
    // harmless zero.
    ByteVector bytes(counts.size() * size, 0xFF);
    // Writes the count high byte first, as the record stores it.
    auto put = [&](size_t at, uint16_t value) {
      bytes[at] = static_cast<uint8_t>(value >> 8);
      bytes[at + 1] = static_cast<uint8_t>(value);
    };
    for (size_t d = 0; d < counts.size(); ++d) {
      put(d * size + 8, counts[d]);
      // Only the 20-byte record has a count at byte 18. The values go in backwards so that the two
      // counts of a record differ: record 3 gets 32767 as its sentences and 0x8000 as its title
      // positions, and a reader that mixed up the two fields would fail.
      if (size == kDocumentRecordSize) put(d * size + 18, counts[counts.size() - 1 - d]);
    }
    const DocumentRecordTable table(bytes.data(), bytes.size(), static_cast<int32_t>(counts.size()), u"d", size);
    for (int32_t d = 0; d < table.Count(); ++d) {
      const DocumentRecord record = table.Get(d);
      // Comparing with the raw unsigned value shows that 0x8000 is read as 32768, neither capped
      // nor turned negative; the cap applies when writing.
      EXPECT_EQ(table.SentenceCount(d), counts[static_cast<size_t>(d)]) << d;
      EXPECT_EQ(table.SentenceCount(d), record.sentenceCount) << d;
      if (!table.HasTitlePositions()) continue;
      EXPECT_EQ(table.TitlePositions(d), counts[counts.size() - 1 - static_cast<size_t>(d)]) << d;
      EXPECT_EQ(table.TitlePositions(d), record.titlePositions) << d;
    }
  }
}

TEST(SegmentVersionTest, SixteenBytesAndChecks) {
  // Four big-endian Int32s: format version 8, document count, skip interval 10 and payload size.
  // The caller passes just the count and the payload size.
  EXPECT_EQ(HexBytes(BytesWrittenBy([](OutputStream& out) { WriteVersionSubFile(out, 1, 0); })),
            "00 00 00 08 00 00 00 01 00 00 00 0A 00 00 00 00");
  const SegmentVersion version =
      ReadVersionSubFile(*StreamOver(ParseHex("00 00 00 08 00 00 01 00 00 00 00 0A 00 00 00 04")));
  EXPECT_EQ(version.format.version, 8);
  EXPECT_EQ(version.documentCount, 256);
  EXPECT_EQ(version.format.skipInterval, 10);
  EXPECT_EQ(version.format.payloadSize, 4);
  // The reader checks these numbers itself, because later code sizes its tables and blocks by
  // them.
  for (const char* hex : {"00 00 00 08 FF FF FF FF 00 00 00 0A 00 00 00 00",   // negative count
                          "00 00 00 08 00 00 00 01 00 00 00 00 00 00 00 00",   // no skip interval
                          "00 00 00 08 00 00 00 01 00 00 00 0A 7F 00 00 00"})  // huge payload
    EXPECT_EQ(ErrorCodeOf([&] { ReadVersionSubFile(*StreamOver(ParseHex(hex))); }), 15) << hex;
}

TEST(StoredAttributesTest, RecordLayout) {
  // No stored attribute: the terminator and the ".dsn" offset.
  EXPECT_EQ(HexBytes(BytesWrittenBy([](OutputStream& out) { WriteStoredAttributesEnd(out, 300); })), "00 AC 02");
  // An attribute is its number as a VInt and its value in UTF-8 with a closing zero byte. Number 0
  // ends the list, so real attributes start at 1, and the ".dsn" offset follows as a VInt: 300 is
  // 2 x 128 + 44, written as AC 02.
  const ByteVector bytes = BytesWrittenBy([](OutputStream& out) {
    WriteStoredAttribute(out, 2, u"Ab");
    WriteStoredAttribute(out, 1, u"\u00E9");
    WriteStoredAttributesEnd(out, 0);
  });
  EXPECT_EQ(HexBytes(bytes), "02 41 62 00 01 C3 A9 00 00 00");
  std::vector<StoredAttribute> pairs;
  Ref<InputStream> in = StreamOver(bytes);
  EXPECT_EQ(ReadStoredAttributes(*in, pairs), 0u);
  EXPECT_EQ(pairs, (std::vector<StoredAttribute>{{2, u"Ab"}, {1, u"\u00E9"}}));
  // Skipping passes over the values and still returns the offset: 85 01 is 5 + 128 = 133.
  EXPECT_EQ(SkipStoredAttributes(*StreamOver(ParseHex("01 61 00 03 62 00 00 85 01"))), 133u);
  // The number 80 80 80 80 08 is 8 x 2^28 = 2^31, one more than an Int32 can hold.
  EXPECT_EQ(ErrorCodeOf([] { SkipStoredAttributes(*StreamOver(ParseHex("80 80 80 80 08 61 00 00 00"))); }), 15);
}

// The first byte of an entry holds the key length shifted left by 3, with bit 0 for a word, bit 1
// for a written form equal to the key and bit 2 for a continued run. "cat" gives 3 x 8 + 7 = 1F.
// If the forms differ, a byte follows with twice the length of the shared start, plus 1 for a
// capital first letter, then the length and the bytes of the rest. "Cities" on "citi" shares 4, so
// 2 x 4 + 1 = 09, then 02 and "es".
TEST(StoredWordsTest, WordEntries) {
  struct Case {
    const char* what;
    std::string key;
    std::string written;
    bool continues;
    const char* hex;
  };
  const std::vector<Case> cases = {
      {"Berlin after a break", "berlin", "Berlin", false, "31 62 65 72 6C 69 6E 0D 00"},
      {"single form", "cat", "cat", true, "1F 63 61 74"},
      {"stem with a longer written form", "run", "running", false, "19 72 75 6E 06 04 6E 69 6E 67"},
      {"capital and a different ending", "citi", "Cities", true, "25 63 69 74 69 09 02 65 73"},
      {"nothing shared", "go", "went", false, "11 67 6F 00 04 77 65 6E 74"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchBytes scratch;
    ASSERT_TRUE(AppendStoredWord(scratch, c.key, c.written, c.continues));
    // The scratch buffer is copied so that the decoder gets an exact end to check against.
    const ByteVector bytes(scratch.Data(), scratch.Data() + scratch.Size());
    EXPECT_EQ(HexBytes(bytes), c.hex);
    const uint8_t* p = bytes.data();
    StoredWordEntry entry;
    DecodeStoredWordEntry(p, bytes.data() + bytes.size(), entry, u"x.drs");
    // Decoding moves p to just past the entry, which is how a caller walks through several entries
    // in a row.
    EXPECT_EQ(p, bytes.data() + bytes.size());
    EXPECT_TRUE(entry.isWord);
    EXPECT_EQ(entry.key, c.key);
    EXPECT_EQ(entry.written, c.written);
    EXPECT_EQ(entry.continuesRun, c.continues);
    EXPECT_EQ(entry.singleForm, c.key == c.written);
  }
  // A marker has bit 0 clear, which tells it from a word. The second argument sets 04, the same
  // bit a word uses for a continued run, and the first one sets 08.
  ScratchBytes markers;
  AppendConjunctionMarker(markers, false, false);
  AppendConjunctionMarker(markers, false, true);
  AppendConjunctionMarker(markers, true, false);
  AppendConjunctionMarker(markers, true, true);
  EXPECT_EQ(HexBytes(ByteVector(markers.Data(), markers.Data() + markers.Size())), "00 04 08 0C");

  // Forms longer than 31 bytes (or empty) are not stored.
  ScratchBytes refused;
  // The length has five bits above the three flags: 31 x 8 + 7 = 255 still fits the byte, while 32
  // x 8 = 256 does not. Length 0 is refused as well, and the decoder treats a word without a key
  // as damage.
  EXPECT_FALSE(AppendStoredWord(refused, std::string(32, 'a'), "a", false));
  EXPECT_FALSE(AppendStoredWord(refused, "a", std::string(32, 'a'), false));
  EXPECT_FALSE(AppendStoredWord(refused, "", "a", false));
  EXPECT_TRUE(AppendStoredWord(refused, std::string(31, 'a'), std::string(31, 'b'), false));
}

TEST(StoredWordsTest, DamagedEntriesRaise15) {
  // In order: a word with an empty key, a key cut short, a missing length after the shared part, a
  // shared part of 2 bytes on a key of 1, and an ending that claims 5 bytes where one is left.
  for (const char* hex : {"01", "31 62 65", "31 62 65 72 6C 69 6E 0D", "09 61 04 00", "09 61 02 05 62"}) {
    const ByteVector bytes = ParseHex(hex);
    const uint8_t* p = bytes.data();
    StoredWordEntry entry;
    EXPECT_EQ(ErrorCodeOf([&] { DecodeStoredWordEntry(p, bytes.data() + bytes.size(), entry, u"x.drs"); }), 15) << hex;
  }
}

TEST(StoredWordsTest, RecordsOfATitleOnlyAndOfThreeBodySentences) {
  // A record for B sentences starts with B + 1 big-endian Ints. With one empty sentence both are
  // 8, the size of the header, which is also the size of the record.
  StoredWordsRecordWriter titleOnly(1);
  titleOnly.StartSentence(1);
  EXPECT_EQ(HexBytes(BytesWrittenBy([&](OutputStream& out) { titleOnly.WriteTo(out); })), "00 00 00 08 00 00 00 08");

  // B = 4: five Ints. Sentence 3 has no entries and shares the offset of
  // sentence 4; sentence 4 is never started and gets the total size.
  StoredWordsRecordWriter body(4);
  body.StartSentence(1);
  body.AddWord("cat", "cat", false);
  body.StartSentence(2);
  body.AddConjunction(false, false);
  body.AddWord("dog", "Dog", true);
  body.StartSentence(3);
  const ByteVector bytes = BytesWrittenBy([&](OutputStream& out) { body.WriteTo(out); });
  // Sentence s runs from Int s - 1 up to Int s. The header takes 20 bytes (0x14), "cat" takes 4
  // and ends at 24 (0x18), and the marker with "dog" takes 7 and ends at 31 (0x1F). The remaining
  // Ints repeat 31, which makes sentences 3 and 4 empty.
  EXPECT_EQ(HexBytes(bytes),
            "00 00 00 14 00 00 00 18 00 00 00 1F 00 00 00 1F 00 00 00 1F "
            "1B 63 61 74 00 1D 64 6F 67 07 00");
  EXPECT_EQ(body.Size(), bytes.size());

  StoredWordsRecord record;
  // The reader gets the sentence count from outside, since the record does not store it; elsewhere
  // it comes from the document record.
  record.Read(*StreamOver(bytes), 0, 4);
  EXPECT_EQ(record.SentenceCount(), 4);
  std::vector<StoredWordEntry> entries;
  record.GetEntries(2, entries);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_FALSE(entries[0].isWord);
  EXPECT_EQ(entries[1].written, "Dog");
  EXPECT_TRUE(entries[1].continuesRun);
  EXPECT_TRUE(record.SentenceBytes(3).empty());
  EXPECT_TRUE(record.SentenceBytes(4).empty());
}

TEST(StoredWordsTest, DamagedRecordsRaise15) {
  struct Case {
    const char* what;
    const char* hex;
    int32_t sentences;
  };
  // Two sentences need a header of 12 bytes, so 0B goes backwards and 04 lies inside the header.
  // 0x40 claims 64 bytes where 9 exist, and three sentences would need 16 bytes of header where 8
  // exist.
  const std::vector<Case> cases = {
      {"offsets decrease", "00 00 00 0C 00 00 00 0B 00 00 00 0C", 2},
      {"offset inside the header", "00 00 00 04 00 00 00 0C 00 00 00 0C", 2},
      {"size beyond the file", "00 00 00 08 00 00 00 40 01", 1},
      {"more sentences than Ints", "00 00 00 08 00 00 00 08", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoredWordsRecord record;
    EXPECT_EQ(ErrorCodeOf([&] { record.Read(*StreamOver(ParseHex(c.hex)), 0, c.sentences); }), 15);
  }
}

TEST(SentenceTextsTest, RecordsOfThreeSentencesAndOfNone) {
  // No sentences means no bytes at all, not even a header, so such a record takes up no room in
  // the file.
  EXPECT_TRUE(BytesWrittenBy([](OutputStream& out) { WriteSentenceTexts(out, {}); }).empty());
  const std::vector<WStringView> sentences = {u"Ab.", u"\u00C9t\u00E9 \u4E2D.", u""};
  const ByteVector bytes =
      BytesWrittenBy([&](OutputStream& out) { EXPECT_EQ(WriteSentenceTexts(out, sentences), 25u); });
  // The header has one Int per sentence, the end of its text; the first text starts right after
  // the header at 3 x 4 = 12. "Ab." ends at 15, the ten UTF-8 bytes of the second sentence end at
  // 25, and the empty third one ends at 25 too. The call returns this total.
  EXPECT_EQ(HexBytes(bytes),
            "00 00 00 0F 00 00 00 19 00 00 00 19 "
            "41 62 2E C3 89 74 C3 A9 20 E4 B8 AD 2E");
  // The record sits behind another one in the file.
  ByteVector file(5, 0xEE);
  // Offsets in a record count from the record's own start: with five bytes in front of it, the
  // first text still starts at 12, not 17.
  file.insert(file.end(), bytes.begin(), bytes.end());
  Ref<InputStream> in = StreamOver(file);
  SentenceTextsRecord record;
  record.Read(*in, 5, 3);
  ASSERT_EQ(record.Count(), 3);
  EXPECT_EQ(record.TextStart(0), 12u);
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(UTF8ToWide(record.ReadTextBytes(*in, i)), sentences[static_cast<size_t>(i)]);

  // For two sentences the header is 8 bytes. The inputs have ends that decrease from 15 to 14, a
  // first end of 3 inside the header, and a last end of 16 where the stream has 9 bytes.
  for (const char* hex : {"00 00 00 0F 00 00 00 0E 41", "00 00 00 03 00 00 00 08", "00 00 00 08 00 00 00 10 41"}) {
    EXPECT_EQ(ErrorCodeOf([&] { record.Read(*StreamOver(ParseHex(hex)), 0, 2); }), 15) << hex;
  }
}

TEST(SortDataTest, NamesAndLittleEndianRows) {
  const ByteVector names = BytesWrittenBy([](OutputStream& out) {
    WriteSortedAttributeNames(out, {u"date", u"\u00E9"});
  });
  // A VInt with the number of names comes first, then the names in UTF-8 with a zero byte after
  // each.
  EXPECT_EQ(HexBytes(names), "02 64 61 74 65 00 C3 A9 00");
  // The old name must be gone after reading: the reader replaces the contents of the vector and
  // does not append.
  std::vector<WString> read = {u"old"};
  ReadSortedAttributeNames(*StreamOver(names), read);
  EXPECT_EQ(read, (std::vector<WString>{u"date", u"\u00E9"}));
  // The count FF FF FF FF 0F has all 32 bits set, far more names than the stream could hold.
  EXPECT_EQ(ErrorCodeOf([&] { ReadSortedAttributeNames(*StreamOver(ParseHex("FF FF FF FF 0F 61 00")), read); }), 15);

  // Unlike the document record, sort rows are little-endian, and a missing value is stored as -1.
  const int32_t row[] = {1, kNoSortValue, 0x12345678};
  ByteVector rows = BytesWrittenBy([&](OutputStream& out) { WriteInt32Row(out, row); });
  EXPECT_EQ(HexBytes(rows), "01 00 00 00 FF FF FF FF 78 56 34 12");
  // The table takes the number of columns before the number of rows: three columns and one row
  // here. Asking for two rows below needs 24 bytes where 12 exist.
  Int32Table table(rows.data(), rows.size(), 3, 1, u"s");
  EXPECT_EQ(table.Get(0, 1), -1);
  EXPECT_EQ(table.Get(0, 2), 0x12345678);
  EXPECT_EQ(ErrorCodeOf([&] { Int32Table(rows.data(), rows.size(), 3, 2, u"s"); }), 15);
  EXPECT_EQ(ErrorCodeOf([&] { Int32Table(rows.data(), rows.size(), -1, 2, u"s"); }), 15);
}

// Writes a segment's ".ddi" as the merger orders it, for random documents,
// and reads every sub-file back.
class DocumentDataFileTest : public DirectoryFixture {};

TEST_P(DocumentDataFileTest, RandomDocumentsReadBackFromTheCompoundFile) {
  std::mt19937 random(5);
  AttributeName2Integer attributes;
  attributes.Add(u"title", 0);
  attributes.Add(u"size", 1);
  attributes.Add(u"author", 0);
  const std::vector<WString> sortNames = {u"date", u"size"};

  struct Doc {
    DocumentRecord record;
    std::vector<StoredAttribute> stored;
    uint64_t dsnOffset;
    int32_t sort[2];
    int32_t context;
    uint64_t urlFingerprint;
  };
  // Fixed-width sub-files below depend on this count; the record index, for instance, takes 57 x
  // 20 = 1140 bytes.
  const int32_t count = 57;
  std::vector<Doc> docs(static_cast<size_t>(count));
  for (Doc& doc : docs) {
    const int pairs = static_cast<int>(random() % 4);
    for (int i = 0; i < pairs; ++i) {
      WString value;
      // The characters run from 0x20 to 0x301F. There is no zero, which would end the stored value
      // early, and no surrogate half, which would not survive UTF-8.
      for (uint32_t k = random() % 20; k > 0; --k) value.push_back(static_cast<WChar>(0x20 + random() % 0x3000));
      // Numbers 1 to 3 match the three names added above, so the name lookup at the end must find
      // each of them.
      doc.stored.push_back({1 + static_cast<int32_t>(random() % 3), value});
    }
    doc.dsnOffset = random() % 100000;
    doc.record.sentenceCount = 1 + static_cast<int32_t>(random() % 50);
    doc.record.drsOffset = random() % 1000000;
    doc.record.titlePositions = static_cast<int32_t>(random() % 20);
    doc.sort[0] = static_cast<int32_t>(random());
    doc.sort[1] = random() % 2 ? kNoSortValue : static_cast<int32_t>(random() % 1000);
    doc.context = static_cast<int32_t>(random());
    doc.urlFingerprint = (static_cast<uint64_t>(random()) << 32) | random();
  }
  // The stored records go first, so their offsets are known for the index.
  ByteVector data = BytesWrittenBy([&](OutputStream& out) {
    for (Doc& doc : docs) {
      // Positions in this buffer are valid in the sub-file because the buffer is later copied
      // there in one piece, starting at its beginning.
      doc.record.dataOffset = out.Position();
      for (const StoredAttribute& pair : doc.stored) WriteStoredAttribute(out, pair.number, pair.value);
      WriteStoredAttributesEnd(out, doc.dsnOffset);
    }
  });
  std::vector<std::pair<uint64_t, int32_t>> fingerprints;
  for (int32_t d = 0; d < count; ++d) fingerprints.push_back({docs[static_cast<size_t>(d)].urlFingerprint, d});
  // The table is searched by bisection, so the records must be written in ascending order of
  // fingerprint and not of document.
  std::sort(fingerprints.begin(), fingerprints.end());

  {
    std::unique_ptr<CompoundFileWriter> ddi = dir->CreateCompoundFile(u"en8.ddi");
    // Count and payload size are fixed here; the reader below takes the format version from this
    // sub-file before it reads the attributes.
    WriteVersionSubFile(*ddi->CreateFile(WString(kVersionSubFile), kVersionSubFileLength), count, 2);
    {
      // The size of this sub-file is not known beforehand, so it is created without one. After the
      // flush, the position of the stream gives its length. Sub-files of fixed-width records name
      // their exact length on creation instead.
      Ref<OutputStream> out = ddi->CreateFile(WString(kAttributesSubFile));
      attributes.Write(*out);
      out->Flush();
      ddi->SetFileLength(WString(kAttributesSubFile), out->Position());
    }
    {
      Ref<OutputStream> out = ddi->CreateFile(WString(kDocumentIndexSubFile), kDocumentRecordSize * count);
      for (const Doc& doc : docs) WriteDocumentRecord(*out, doc.record);
    }
    {
      Ref<OutputStream> out = ddi->CreateFile(WString(kSortedAttributesSubFile));
      WriteSortedAttributeNames(*out, sortNames);
      out->Flush();
      ddi->SetFileLength(WString(kSortedAttributesSubFile), out->Position());
    }
    {
      // Two Int32 columns make 8 bytes for each document.
      Ref<OutputStream> out = ddi->CreateFile(WString(kSortDataSubFile), 8 * static_cast<uint64_t>(count));
      for (const Doc& doc : docs) WriteInt32Row(*out, doc.sort);
    }
    {
      Ref<OutputStream> out = ddi->CreateFile(WString(kContextSubFile), 4 * static_cast<uint64_t>(count));
      for (const Doc& doc : docs) WriteLE32(*out, static_cast<uint32_t>(doc.context));
    }
    {
      Ref<OutputStream> out = ddi->CreateFile(WString(kDocumentDataSubFile));
      out->WriteBytes(data.data(), data.size());
      out->Flush();
      ddi->SetFileLength(WString(kDocumentDataSubFile), out->Position());
    }
    {
      Ref<OutputStream> out =
          ddi->CreateFile(WString(kUrlFingerprintsSubFile), kFingerprintRecordSize * static_cast<uint64_t>(count));
      for (const auto& [fp, d] : fingerprints) WriteFingerprintRecord(*out, fp, d);
    }
    ddi->Close();
  }

  Ref<CompoundFileReader> ddi = dir->OpenCompoundFile(u"en8.ddi");
  const SegmentVersion version = ReadVersionSubFile(*ddi->OpenInput(WString(kVersionSubFile)));
  EXPECT_EQ(version.documentCount, count);
  EXPECT_EQ(version.format.payloadSize, 2);

  AttributeName2Integer readAttributes;
  readAttributes.Read(*ddi->OpenInput(WString(kAttributesSubFile)), version.format.version);
  EXPECT_EQ(readAttributes.Count(), 3);
  EXPECT_EQ(readAttributes.Find(u"author"), 3);

  std::vector<WString> readNames;
  ReadSortedAttributeNames(*ddi->OpenInput(WString(kSortedAttributesSubFile)), readNames);
  EXPECT_EQ(readNames, sortNames);

  // A mapping supplies just the address here, so the length comes from opening the sub-file; the
  // tables need it to check their counts.
  auto length = [&](WStringView name) { return ddi->OpenFile(WString(name))->Length(); };
  // The mapping is held in a variable of its own because the table reads from its memory; this one
  // must live as long as the table.
  Ref<MappedFile> recordsMap = ddi->MapFile(WString(kDocumentIndexSubFile));
  DocumentRecordTable records(recordsMap->Data(), length(kDocumentIndexSubFile), count, u"en8.ddi");
  Ref<MappedFile> sortMap = ddi->MapFile(WString(kSortDataSubFile));
  Int32Table sort(sortMap->Data(), length(kSortDataSubFile), 2, count, u"en8.ddi");
  Ref<MappedFile> contextMap = ddi->MapFile(WString(kContextSubFile));
  Int32Table context(contextMap->Data(), length(kContextSubFile), 1, count, u"en8.ddi");
  Ref<MappedFile> urlMap = ddi->MapFile(WString(kUrlFingerprintsSubFile));
  FingerprintTable urls(urlMap->Data(), length(kUrlFingerprintsSubFile), count, u"en8.ddi");
  Ref<InputStream> dataInput = ddi->OpenInput(WString(kDocumentDataSubFile));

  for (int32_t d = 0; d < count; ++d) {
    SCOPED_TRACE(d);
    const Doc& doc = docs[static_cast<size_t>(d)];
    const DocumentRecord record = records.Get(d);
    EXPECT_EQ(record, doc.record);
    // All documents share one input, so it must be moved to the right record before each read.
    dataInput->Seek(record.dataOffset);
    std::vector<StoredAttribute> stored;
    EXPECT_EQ(ReadStoredAttributes(*dataInput, stored), doc.dsnOffset);
    EXPECT_EQ(stored, doc.stored);
    for (const StoredAttribute& pair : stored) EXPECT_FALSE(readAttributes.GetName(pair.number).empty());
    EXPECT_EQ(sort.Get(d, 0), doc.sort[0]);
    EXPECT_EQ(sort.Get(d, 1), doc.sort[1]);
    EXPECT_EQ(context.Get(d, 0), doc.context);
    // Find returns a place in the sorted table, not a document; Document turns that place into the
    // document number.
    const int32_t found = urls.Find(doc.urlFingerprint);
    ASSERT_GE(found, 0);
    EXPECT_EQ(urls.Document(found), d);
  }
  // This sub-file was not written above, and its absence can be asked about without an error.
  EXPECT_FALSE(ddi->FileExists(WString(kDocumentFingerprintsSubFile)));
}

INSTANTIATE_TEST_SUITE_P(, DocumentDataFileTest, AllDirectoryKinds(), DirectoryKindName);

// Stored words and sentence texts of many documents in one file each, as
// ".drs" and ".dsn" hold them, read back by offset.
class StoredTextFilesTest : public DirectoryFixture {};

TEST_P(StoredTextFilesTest, RandomRecordsReadBackByOffset) {
  std::mt19937 random(9);
  struct Word {
    int32_t sentence;
    bool isWord;
    bool isOf;
    bool continues;
    std::string key;
    std::string written;
  };
  struct Doc {
    int32_t sentences;
    std::vector<Word> words;
    std::vector<WString> texts;
    uint64_t drsOffset;
    uint64_t dsnOffset;
  };
  // Returns 1 to maxBytes lower-case letters, so a form is never empty, which the writer would
  // refuse.
  auto randomForm = [&](size_t maxBytes) {
    std::string form;
    const size_t length = 1 + random() % maxBytes;
    while (form.size() < length) form.push_back(static_cast<char>('a' + random() % 26));
    return form;
  };
  std::vector<Doc> docs(40);
  for (Doc& doc : docs) {
    doc.sentences = 1 + static_cast<int32_t>(random() % 6);
    for (int32_t s = 1; s <= doc.sentences; ++s) {
      for (uint32_t n = random() % 4; n > 0; --n) {
        // About one entry in five is a conjunction marker, whose two forms stay empty.
        Word word{s, random() % 5 != 0, random() % 2 == 0, random() % 2 == 0, "", ""};
        if (word.isWord) {
          word.key = randomForm(31);
          switch (random() % 3) {
            case 0:
              word.written = word.key;
              break;
            case 1:
              // This form shares a start with the key and then gets an ending of its own. It is
              // cut to the 31 bytes an entry can hold, and its capital letter exercises the flag
              // that restores case.
              word.written = word.key.substr(0, 1 + random() % word.key.size()) + randomForm(5);
              if (word.written.size() > 31) word.written.resize(31);
              word.written[0] = static_cast<char>(word.written[0] - 'a' + 'A');
              break;
            default:
              word.written = randomForm(31);
          }
        }
        doc.words.push_back(word);
      }
    }
    // Texts start at sentence 2, so a document of n sentences has n - 1 of them, and one with a
    // single sentence has an empty record.
    for (int32_t s = 2; s <= doc.sentences; ++s) {
      WString text;
      // The highest character is 0xD01F, below the surrogates at 0xD800, so each text survives the
      // way to UTF-8 and back.
      for (uint32_t n = random() % 40; n > 0; --n) text.push_back(static_cast<WChar>(0x20 + random() % 0xD000));
      doc.texts.push_back(text);
    }
  }
  {
    Ref<OutputStream> drs = dir->CreateOutput(WString(u"en5") + WString(kStoredWordsExtension));
    Ref<OutputStream> dsn = dir->CreateOutput(WString(u"en5") + WString(kSentenceTextsExtension));
    for (Doc& doc : docs) {
      StoredWordsRecordWriter writer(doc.sentences);
      for (const Word& word : doc.words) {
        // StartSentence is called again for each word of the same sentence and is not called for
        // sentences without words. The writer must cope with both repeats and gaps.
        writer.StartSentence(word.sentence);
        if (word.isWord) {
          ASSERT_TRUE(writer.AddWord(word.key, word.written, word.continues));
        } else {
          writer.AddConjunction(word.isOf, word.continues);
        }
      }
      // The offset is taken before writing, since records lie end to end and nothing else marks
      // where one starts.
      doc.drsOffset = drs->Position();
      writer.WriteTo(*drs);
      EXPECT_EQ(drs->Position() - doc.drsOffset, writer.Size());
      doc.dsnOffset = dsn->Position();
      // The views borrow the strings of doc.texts, which stay unchanged until the record is
      // written.
      std::vector<WStringView> views(doc.texts.begin(), doc.texts.end());
      WriteSentenceTexts(*dsn, views);
    }
    drs->Close();
    dsn->Close();
  }
  Ref<InputStream> drs = dir->OpenInput(u"en5.drs");
  Ref<InputStream> dsn = dir->OpenInput(u"en5.dsn");
  for (const Doc& doc : docs) {
    StoredWordsRecord words;
    words.Read(*drs, doc.drsOffset, doc.sentences);
    // Runs through the document's words across sentences, so the entries must come back in the
    // order they were added.
    size_t next = 0;
    for (int32_t s = 1; s <= doc.sentences; ++s) {
      std::vector<StoredWordEntry> entries;
      words.GetEntries(s, entries);
      for (const StoredWordEntry& entry : entries) {
        ASSERT_LT(next, doc.words.size());
        const Word& word = doc.words[next++];
        EXPECT_EQ(word.sentence, s);
        EXPECT_EQ(entry.isWord, word.isWord);
        EXPECT_EQ(entry.continuesRun, word.continues);
        if (word.isWord) {
          EXPECT_EQ(entry.key, word.key);
          EXPECT_EQ(entry.written, word.written);
        } else {
          EXPECT_EQ(entry.isOf, word.isOf);
        }
      }
    }
    // Catches entries missing at the end, which the loop above would not notice.
    EXPECT_EQ(next, doc.words.size());

    SentenceTextsRecord texts;
    texts.Read(*dsn, doc.dsnOffset, doc.sentences - 1);
    ASSERT_EQ(texts.Count(), doc.sentences - 1);
    for (int32_t i = 0; i < texts.Count(); ++i)
      EXPECT_EQ(UTF8ToWide(texts.ReadTextBytes(*dsn, i)), doc.texts[static_cast<size_t>(i)]);
  }
}

INSTANTIATE_TEST_SUITE_P(, StoredTextFilesTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
