/*
 * Pins the byte layout of dimension rows, of the map from documents to rows and of the fingerprint
 * table, and checks that damaged input raises error 15. The layout tests compare written bytes as
 * hex, while the round trip writes a row file and a map file through a directory, closes them and
 * reads both back through mappings. DimensionMap is built over a DimensionRows and turns a
 * document into a row number, so the rows must exist first. DimensionRows works directly on the
 * caller's bytes, which must outlive it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "index/format/DimensionFiles.h"
#include "index/format/FingerprintTable.h"
#include "index/format/LittleEndian.h"
#include "runtime/Fingerprint.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/StreamBytes.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;

// A row is its dimension values followed by its count, each a little-endian Int32. The array {3,
// 0} gives 03 and 00, and the count 1 closes the twelve bytes.
TEST(DimensionFilesTest, OneDocumentValuedThreeAndNone) {
  const int32_t values[] = {3, 0};
  EXPECT_EQ(HexBytes(BytesWrittenBy([&](OutputStream& out) { WriteDimensionRow(out, values, 1); })),
            "03 00 00 00 00 00 00 00 01 00 00 00");
  EXPECT_EQ(HexBytes(BytesWrittenBy([](OutputStream& out) { WriteDimensionMapEntry(out, 2, 0); })), "00 00 00 00");
  // A negative list number and the offset of row 2 with two dimensions.
  const int32_t listed[] = {-1, 7};
  EXPECT_EQ(HexBytes(BytesWrittenBy([&](OutputStream& out) { WriteDimensionRow(out, listed, 2); })),
            "FF FF FF FF 07 00 00 00 02 00 00 00");
  // Map entries count Int32s, not bytes: a row of two dimensions is 2 + 1 = 3 Int32s wide, so row
  // 2 starts at 2 x 3 = 6.
  EXPECT_EQ(HexBytes(BytesWrittenBy([](OutputStream& out) { WriteDimensionMapEntry(out, 2, 2); })), "06 00 00 00");
}

class DimensionFilesRoundTripTest : public DirectoryFixture {};

TEST_P(DimensionFilesRoundTripTest, RowsAndMapReadBackThroughAMapping) {
  std::mt19937 random(4);
  const int32_t dims = 3;
  std::vector<std::vector<int32_t>> rows;
  std::vector<int32_t> counts;
  for (int r = 0; r < 50; ++r) {
    std::vector<int32_t> row;
    // The values run from -2 to 6, so negative numbers go through the files as well.
    for (int d = 0; d < dims; ++d) row.push_back(static_cast<int32_t>(random() % 9) - 2);
    rows.push_back(row);
    counts.push_back(static_cast<int32_t>(random() % 5));
  }
  std::vector<int32_t> rowOfDocument;
  // 200 documents share 50 rows, so rows repeat in the map and its entries are in no particular
  // order.
  for (int d = 0; d < 200; ++d) rowOfDocument.push_back(static_cast<int32_t>(random() % rows.size()));
  {
    Ref<OutputStream> dim = dir->CreateOutput(u"en1.dim");
    for (size_t r = 0; r < rows.size(); ++r) WriteDimensionRow(*dim, rows[r], counts[r]);
    dim->Close();
    Ref<OutputStream> dmm = dir->CreateOutput(u"en1.dmm");
    for (int32_t row : rowOfDocument) WriteDimensionMapEntry(*dmm, dims, row);
    dmm->Close();
  }
  Ref<MappedFile> dimMap = dir->OpenMappedFile(u"en1.dim", true);
  Ref<MappedFile> dmmMap = dir->OpenMappedFile(u"en1.dmm", true);
  DimensionRows table(dimMap->Data(), dir->FileLength(u"en1.dim"), dims, u"en1.dim");
  // The map gets the row table because an entry means nothing without the row width: with three
  // dimensions an entry of 8 is row 8 / 4 = 2.
  DimensionMap map(dmmMap->Data(), dir->FileLength(u"en1.dmm"), table, u"en1.dmm");
  ASSERT_EQ(table.RowCount(), 50);
  EXPECT_EQ(table.DimensionCount(), dims);
  for (int32_t r = 0; r < 50; ++r) {
    for (int32_t d = 0; d < dims; ++d)
      EXPECT_EQ(table.Value(r, d), rows[static_cast<size_t>(r)][static_cast<size_t>(d)]);
    EXPECT_EQ(table.Count(r), counts[static_cast<size_t>(r)]);
  }
  ASSERT_EQ(map.EntryCount(), 200);
  for (int32_t d = 0; d < 200; ++d) EXPECT_EQ(map.RowOf(d), rowOfDocument[static_cast<size_t>(d)]);
  // A document the map does not cover has no row.
  EXPECT_EQ(map.RowOf(200), -1);
  EXPECT_EQ(map.RowOf(-1), -1);
}

// The TEST_P body runs once for each directory kind listed here; without the instantiation it
// would not run at all.
INSTANTIATE_TEST_SUITE_P(, DimensionFilesRoundTripTest, AllDirectoryKinds(), DirectoryKindName);

TEST(DimensionFilesTest, RowCountIgnoresATrailingPartialRowAndCountsChangeInPlace) {
  // Eighteen bytes at one dimension hold two rows of eight bytes, with two bytes left over.
  // SetCount(1, 0) then overwrites bytes 12 to 15 of this very buffer and nothing else.
  ByteVector bytes = ParseHex("01 00 00 00 05 00 00 00  02 00 00 00 01 00 00 00  FF FF");
  DimensionRows rows(bytes.data(), bytes.size(), 1, u"x.dim");
  EXPECT_EQ(rows.RowCount(), 2);
  rows.SetCount(1, 0);
  EXPECT_EQ(HexBytes(bytes), "01 00 00 00 05 00 00 00 02 00 00 00 00 00 00 00 FF FF");
  // No dimension: every row is just its count.
  EXPECT_EQ(DimensionRows(bytes.data(), 16, 0, u"x.dim").RowCount(), 4);
}

TEST(DimensionFilesTest, MapEntriesThatAreNoRowRaise15) {
  ByteVector dim(2 * 3 * 4);  // two rows of two dimensions
  DimensionRows rows(dim.data(), dim.size(), 2, u"x.dim");
  // Rows are three Int32s wide, so 4 points into the middle of row 1, 6 is the start of a third
  // row that does not exist, and FD FF FF FF is -3, a multiple of the width but negative.
  for (const char* hex : {"04 00 00 00", "06 00 00 00", "FD FF FF FF"}) {
    ByteVector dmm = ParseHex(hex);
    DimensionMap map(dmm.data(), dmm.size(), rows, u"x.dmm");
    EXPECT_EQ(ErrorCodeOf([&] { map.RowOf(0); }), 15) << hex;
  }
  ByteVector good = ParseHex("03 00 00 00");
  EXPECT_EQ(DimensionMap(good.data(), good.size(), rows, u"x.dmm").RowOf(0), 1);
  // A negative dimension count is refused by the constructor, before a row is read.
  EXPECT_EQ(ErrorCodeOf([&] { DimensionRows(dim.data(), dim.size(), -1, u"x.dim"); }), 15);
}

// The files store no dimension count: the largest ".dmm" entry starts the
// last row of ".dim", and the rest of ".dim" is one row. Files that fit no
// row width raise 15 naming the file at fault.
TEST(DimensionFilesTest, DimensionCountComesFromTheFiles) {
  struct Case {
    uint64_t dimLength;
    std::vector<int32_t> map;
    uint64_t mapLength;  // bytes of `map` used
    int32_t dimensions;  // or -1 for error 15 naming `damaged`
    const char16_t* damaged;
  };
  // 24 bytes are six Int32s: a largest entry of 3 leaves a last row of 3 and so two dimensions,
  // while 4 leaves a row of 2 and one dimension. The failing cases are, in order, a ".dim" and a
  // ".dmm" length that is no multiple of 4, an empty map, an entry at the very end of ".dim", a
  // negative entry, a last row with room for a count alone, and a last row of 7 - 2 = 5 Int32s
  // starting at 2, which is no multiple of 5.
  const Case cases[] = {
      {12, {0}, 4, 2, nullptr},
      {16, {0, 2, 0, 2}, 16, 1, nullptr},
      // One length, two widths: the map tells them apart.
      {24, {3, 0}, 8, 2, nullptr},
      {24, {4, 0, 2}, 12, 1, nullptr},
      {10, {0}, 4, -1, u"x.dim"},
      {12, {0, 0}, 6, -1, u"x.dmm"},
      {12, {}, 0, -1, u"x.dmm"},
      {24, {6}, 4, -1, u"x.dmm"},
      {24, {-3}, 4, -1, u"x.dmm"},
      {24, {5, 0}, 8, -1, u"x.dim"},
      {28, {2, 0}, 8, -1, u"x.dim"},
  };
  // The catalogue's text of 15 names the file.
  ClearErrorTemplatesForTesting();
  InsertErrorTemplate(15 + 2, u"The file %ls is damaged");
  for (const Case& c : cases) {
    // The buffer holds the whole map, but the call gets mapLength: 6 of 8 bytes cuts the second
    // entry in half.
    ByteVector dmm(4 * c.map.size());
    for (size_t i = 0; i < c.map.size(); ++i) PutLE32(dmm.data() + 4 * i, static_cast<uint32_t>(c.map[i]));
    SCOPED_TRACE(testing::Message() << c.dimLength << " " << HexBytes(dmm) << " " << c.mapLength);
    int32_t dimensions = -1;
    WString message;
    const int32_t code = ErrorCodeOf(
        [&] { dimensions = DimensionCountOf(c.dimLength, u"x.dim", dmm.data(), c.mapLength, u"x.dmm"); }, &message);
    if (c.dimensions >= 0) {
      EXPECT_EQ(code, Testing::kNoError);
      EXPECT_EQ(dimensions, c.dimensions);
    } else {
      EXPECT_EQ(code, 15);
      EXPECT_NE(message.find(c.damaged), WString::npos) << ToUtf8String(message);
    }
  }
  // The templates outlive this test, so they are cleared again for the tests that run after it.
  ClearErrorTemplatesForTesting();
}

TEST(FingerprintTableTest, TwelveLittleEndianBytes) {
  // Eight bytes of fingerprint, then four of document number: 258 is 0x0102 and becomes 02 01 00
  // 00.
  EXPECT_EQ(
      HexBytes(BytesWrittenBy([](OutputStream& out) { WriteFingerprintRecord(out, 0x0102030405060708ull, 258); })),
      "08 07 06 05 04 03 02 01 02 01 00 00");
  // The URL fingerprint is taken over the UTF-16LE bytes of the URL.
  const WString url = u"http://a/\u00E9";
  // Splitting the characters by hand puts the low byte first on any host: U+00E9 gives E9 00.
  ByteVector utf16;
  for (WChar c : url) {
    utf16.push_back(static_cast<uint8_t>(c));
    utf16.push_back(static_cast<uint8_t>(c >> 8));
  }
  const uint64_t fp = Fingerprint64OfBytes(utf16.data(), utf16.size());
  ByteVector record = BytesWrittenBy([&](OutputStream& out) { WriteFingerprintRecord(out, fp, 0); });
  FingerprintTable table(record.data(), record.size(), 1, u"f");
  EXPECT_EQ(table.Fingerprint(0), fp);
  EXPECT_EQ(table.Find(fp), 0);
  EXPECT_EQ(table.Document(0), 0);
}

TEST(FingerprintTableTest, BinarySearchFindsEveryStoredFingerprint) {
  std::mt19937_64 random(8);
  for (int32_t count : {0, 1, 2, 3, 100, 1001}) {
    SCOPED_TRACE(count);
    std::vector<std::pair<uint64_t, int32_t>> entries;
    // Every third fingerprint has its top bit set, so a search that compared them as signed
    // numbers would miss entries of a table sorted as unsigned.
    for (int32_t d = 0; d < count; ++d) entries.push_back({random() | (d % 3 == 0 ? 1ull << 63 : 0), d});
    std::sort(entries.begin(), entries.end());
    ByteVector bytes = BytesWrittenBy([&](OutputStream& out) {
      for (const auto& [fp, d] : entries) WriteFingerprintRecord(out, fp, d);
    });
    FingerprintTable table(bytes.data(), bytes.size(), count, u"f");
    for (const auto& [fp, d] : entries) {
      const int32_t i = table.Find(fp);
      ASSERT_GE(i, 0);
      EXPECT_EQ(table.Document(i), d);
    }
    // Zero and the largest value lie before and after the stored fingerprints, so the search must
    // end at both edges, and in the empty table too.
    EXPECT_EQ(table.Find(0), -1);
    EXPECT_EQ(table.Find(~0ull), -1);
  }
}

TEST(FingerprintTableTest, DamagedTablesRaise15) {
  ByteVector bytes = BytesWrittenBy([](OutputStream& out) {
    WriteFingerprintRecord(out, 5, 0);
    WriteFingerprintRecord(out, 9, 2);
  });
  // Two records are 24 bytes; a count of 3 would need 36.
  EXPECT_EQ(ErrorCodeOf([&] { FingerprintTable(bytes.data(), bytes.size(), 3, u"f"); }), 15);
  FingerprintTable table(bytes.data(), bytes.size(), 2, u"f");
  EXPECT_EQ(table.Document(0), 0);
  // Document 2 is no document of a two-document segment.
  EXPECT_EQ(ErrorCodeOf([&] { table.Document(table.Find(9)); }), 15);
}

}  // namespace
}  // namespace Toveld
