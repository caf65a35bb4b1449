// The pieces of a merge that need no segment: the dimension rows, the
// fingerprint tables and the index interval of the new dictionary.
#include <gtest/gtest.h>

#include <vector>

#include "index/format/CorruptFile.h"
#include "index/merge/DimensionMerge.h"
#include "index/merge/FingerprintMerge.h"
#include "index/format/LittleEndian.h"
#include "index/merge/PostingsMerge.h"
#include "index/format/SentenceTexts.h"
#include "index/format/StoredWords.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/StreamBytes.h"

namespace Toveld {
namespace {

ByteVector Int32s(const std::vector<int32_t>& values) {
  ByteVector bytes(4 * values.size());
  for (size_t i = 0; i < values.size(); ++i) PutLE32(bytes.data() + 4 * i, static_cast<uint32_t>(values[i]));
  return bytes;
}

struct DimensionFiles {
  ByteVector dim;
  ByteVector dmm;
};

DimensionFiles WriteDimensions(const DimensionMerge& merge) {
  DimensionFiles files;
  ByteVector* dmm = &files.dmm;
  files.dim = BytesWrittenBy([&](OutputStream& dim) {
    *dmm = BytesWrittenBy([&](OutputStream& map) { merge.Write(dim, map); });
  });
  return files;
}

// Rows come out in the order of their little-endian bytes, equal rows once
// with the number of documents given them, and every document mapped.
TEST(DimensionMergeTest, EqualRowsCombineInByteOrder) {
  DimensionMerge merge(2, 5);
  const int32_t a = merge.AddRow(std::vector<int32_t>{3, 0});
  const int32_t b = merge.AddRow(std::vector<int32_t>{256, 0});  // 00 01 00 00: sorts before 3
  const int32_t c = merge.AddRow(std::vector<int32_t>{-2, 1});   // FE FF FF FF: sorts last
  EXPECT_EQ(merge.AddRow(std::vector<int32_t>{3, 0}), a);
  merge.SetDocumentRow(0, a);
  merge.SetDocumentRow(1, c);
  merge.SetDocumentRow(2, a);
  merge.SetDocumentRow(3, b);
  merge.SetDocumentRow(4, a);
  const DimensionFiles files = WriteDimensions(merge);
  EXPECT_EQ(HexBytes(files.dim), HexBytes(Int32s({256, 0, 1, 3, 0, 3, -2, 1, 1})));
  EXPECT_EQ(HexBytes(files.dmm), HexBytes(Int32s({3, 6, 3, 0, 3})));
}

// A row registered but given no document (all its documents dropped) is
// not written, and the rows after it move up.
TEST(DimensionMergeTest, RowWithoutDocumentsIsLeftOut) {
  DimensionMerge merge(1, 2);
  merge.AddRow(std::vector<int32_t>{1});
  const int32_t two = merge.AddRow(std::vector<int32_t>{2});
  merge.SetDocumentRow(0, two);
  merge.SetDocumentRow(1, two);
  const DimensionFiles files = WriteDimensions(merge);
  EXPECT_EQ(HexBytes(files.dim), HexBytes(Int32s({2, 2})));
  EXPECT_EQ(HexBytes(files.dmm), HexBytes(Int32s({0, 0})));
}

ByteVector FingerprintBytes(const std::vector<std::pair<uint64_t, int32_t>>& records) {
  return BytesWrittenBy([&](OutputStream& out) {
    for (auto [fingerprint, document] : records) WriteFingerprintRecord(out, fingerprint, document);
  });
}

struct Table {
  Table(const std::vector<std::pair<uint64_t, int32_t>>& records, int32_t documents)
      : bytes(FingerprintBytes(records)), table(bytes.data(), bytes.size(), documents, u"t") {}
  ByteVector bytes;
  FingerprintTable table;
};

// Fingerprints of the taken documents only, renumbered, in unsigned order
// across sources; equal fingerprints by new document number.
TEST(FingerprintMergeTest, MergesTakenEntriesInOrder) {
  Table first({{5, 1}, {9, 0}, {0xF000000000000000, 2}}, 3);
  Table second({{5, 0}, {7, 1}}, 2);
  MergeSourceWindow w1{.source = 0, .first = 0, .limit = 3, .base = 0, .taken = 2, .ranks = {0, -1, 1}};
  MergeSourceWindow w2{.source = 1, .first = 0, .limit = 2, .base = 2, .taken = 2};
  const std::vector<FingerprintMergeSource> sources{{&first.table, &w1, u"a"}, {&second.table, &w2, u"b"}};
  const ByteVector bytes = BytesWrittenBy([&](OutputStream& out) { MergeFingerprintTables(sources, 4, out); });
  EXPECT_EQ(HexBytes(bytes), HexBytes(FingerprintBytes({{5, 2}, {7, 3}, {9, 0}, {0xF000000000000000, 1}})));
}

// A table that names a taken document twice and so lacks another one's
// entry would leave the new table wrong: the merge refuses it, also when
// the missing document is one the window drops.
TEST(FingerprintMergeTest, TableMissingATakenDocumentIsRefused) {
  Table damaged({{5, 0}, {6, 0}}, 2);
  const MergeSourceWindow windows[] = {
      {.source = 0, .first = 0, .limit = 2, .base = 0, .taken = 2},
      {.source = 0, .first = 0, .limit = 2, .base = 0, .taken = 1, .ranks = {-1, 0}},
  };
  for (const MergeSourceWindow& window : windows) {
    const std::vector<FingerprintMergeSource> sources{{&damaged.table, &window, u"en3.ddi"}};
    try {
      BytesWrittenBy([&](OutputStream& out) { MergeFingerprintTables(sources, window.taken, out); });
      ADD_FAILURE() << "no error";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, kErrorCorruptFile);
    }
  }
}

// Records copied into a merged segment come out byte for byte, a sentence
// text longer than the copy buffer included.
TEST(RecordCopyTest, SentenceTextsAndStoredWordsCopyExactly) {
  const WString longText(40000, u'x');
  const std::vector<WStringView> texts{u"First.", longText, u"Caf\u00e9."};
  const ByteVector prefix{1, 2, 3};
  const ByteVector sentences = BytesWrittenBy([&](OutputStream& out) {
    out.WriteBytes(prefix.data(), prefix.size());
    WriteSentenceTexts(out, texts);
  });
  Ref<InputStream> in = StreamOver(sentences);
  SentenceTextsRecord record;
  record.Read(*in, prefix.size(), 3);
  std::vector<uint8_t> buffer;
  const ByteVector copied = BytesWrittenBy([&](OutputStream& out) { record.CopyTo(*in, out, buffer); });
  EXPECT_EQ(copied, ByteVector(sentences.begin() + 3, sentences.end()));
  EXPECT_EQ(buffer.size(), SentenceTextsRecord::kCopyChunkSize);

  StoredWordsRecordWriter writer(3);
  writer.StartSentence(1);
  writer.AddWord("berlin", "Berlin", false);
  writer.StartSentence(3);
  writer.AddConjunction(true, true);
  writer.AddWord("cat", "cat", true);
  const ByteVector words = BytesWrittenBy([&](OutputStream& out) { writer.WriteTo(out); });
  Ref<InputStream> wordsIn = StreamOver(words);
  StoredWordsRecord wordsRecord;
  wordsRecord.Read(*wordsIn, 0, 3);
  EXPECT_EQ(BytesWrittenBy([&](OutputStream& out) { wordsRecord.WriteTo(out); }), words);
}

TEST(TermIndexIntervalTest, FollowsTheLargestSourceTermCount) {
  const std::pair<int64_t, int32_t> cases[] = {
      {0, 128},           {10'000'000, 128},    {10'000'001, 1024},
      {100'000'000, 1024}, {100'000'001, 2048}, {2'147'483'647, 2048},
  };
  for (auto [count, interval] : cases) EXPECT_EQ(TermIndexIntervalFor(count), interval) << count;
}

}  // namespace
}  // namespace Toveld
