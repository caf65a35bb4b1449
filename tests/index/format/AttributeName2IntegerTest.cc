/*
 * Checks a table that gives attribute names numbers from 1 upwards and keeps an integer type with
 * each. Hex strings and the output of Write are fed to Read, and the resulting table is listed in
 * number order and compared with the expected entries. Lookup and merging work on tables built in
 * memory, where Add lower-cases names, while Read keeps them as stored. Failures are recognised by
 * the code of the ServerRuntimeError: 12 for a missing file, 15 for damaged content and 26 for a
 * number outside the table.
 */
#include <gtest/gtest.h>

#include <random>

#include "index/format/AttributeName2Integer.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/StreamBytes.h"

namespace Toveld {
namespace {

struct Entry {
  WString name;
  int32_t integer;
};

// Numbers run from 1 to Count() inclusive; starting at 0 would raise error 26.
std::vector<Entry> EntriesOf(const AttributeName2Integer& table) {
  std::vector<Entry> entries;
  for (int32_t n = 1; n <= table.Count(); ++n) entries.push_back({table.GetName(n), table.GetId(n)});
  return entries;
}

void ExpectEntries(const AttributeName2Integer& table, const std::vector<Entry>& expected) {
  const std::vector<Entry> actual = EntriesOf(table);
  // Has to be fatal, since the loop below indexes the actual entries by the expected positions.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].name, expected[i].name) << "entry " << i;
    EXPECT_EQ(actual[i].integer, expected[i].integer) << "entry " << i;
  }
}

TEST(AttributeName2IntegerTest, WritesTheCurrentFormWithItsMarker) {
  AttributeName2Integer table;
  table.Add(u"Title", 0);
  table.Add(u"Size", 1);
  const ByteVector bytes = BytesWrittenBy([&](OutputStream& out) { table.Write(out); });
  // The first five bytes are a VInt, seven bits per byte with the lowest first, and decode to
  // 0xFFFFFFFC, the marker -4. Then come the count 2 and, for each entry, the name's bytes, a
  // closing 0 and the type. The capitals are already gone because Add lower-cased them.
  EXPECT_EQ(HexBytes(bytes), "FC FF FF FF 0F 02 74 69 74 6C 65 00 00 73 69 7A 65 00 01");
}

TEST(AttributeName2IntegerTest, ReadsEveryStoredForm) {
  struct Case {
    const char* what;
    const char* hex;
    int32_t version;
    std::vector<Entry> expected;
  };
  const std::vector<Case> cases = {
      {"current form", "FC FF FF FF 0F 02 74 69 74 6C 65 00 00 73 69 7A 65 00 01", 8, {{u"title", 0}, {u"size", 1}}},
      // Marker -2, version 3: unit-counted UTF-16LE names (kept as stored).
      {"wide names", "FE FF FF FF 0F 02 02 41 00 E9 00 02 01 78 00 01", 3, {{u"A\u00E9", 2}, {u"x", 1}}},
      // Marker -1, version 0: byte-counted UTF-8 names.
      {"byte names", "FF FF FF FF 0F 01 03 41 C3 A9 02", 0, {{u"A\u00E9", 2}}},
      // Any negative marker with version 0 reads byte names too.
      {"current marker, version 0", "FC FF FF FF 0F 01 01 78 01", 0, {{u"x", 1}}},
      // No marker: the first VInt is the count, names are UTF-8, types 0.
      {"no marker", "02 06 41 75 74 68 6F 72 01 7A", 5, {{u"Author", 0}, {u"z", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttributeName2Integer table;
    Ref<InputStream> in = StreamOver(ParseHex(c.hex));
    table.Read(*in, c.version);
    ExpectEntries(table, c.expected);
    // Nothing may be left over: a form read with the wrong name width or without its type could
    // otherwise go unnoticed.
    EXPECT_EQ(in->Remaining(), 0u);
  }
}

TEST(AttributeName2IntegerTest, WriteThenReadGivesTheSameEntries) {
  std::mt19937 random(7);
  AttributeName2Integer table;
  std::vector<Entry> expected;
  for (int i = 0; i < 200; ++i) {
    WString name;
    const int length = static_cast<int>(random() % 12) + 1;
    for (int k = 0; k < length; ++k) {
      // ASCII, Latin-1 and CJK units; Add lower-cases the capitals.
      const uint32_t pick = random() % 3;
      // The first range runs from 'A' (65) to 'z' (122) and so includes the signs between the two
      // alphabets. The others span 0xC0 to 0xFF and 0x4E00 to 0x4FF3, so no surrogate arises and
      // each unit is a character of its own.
      name.push_back(static_cast<WChar>(pick == 0   ? u'A' + random() % 58
                                        : pick == 1 ? 0xC0 + random() % 64
                                                    : 0x4E00 + random() % 500));
    }
    const int32_t type = static_cast<int32_t>(random() % 3);
    table.Add(name, type);
    // One entry is expected per Add call, in call order and with the name in lower case.
    expected.push_back({ToLower(name), type});
  }
  const ByteVector bytes = BytesWrittenBy([&](OutputStream& out) { table.Write(out); });
  AttributeName2Integer read;
  read.Read(*StreamOver(bytes), 8);
  ExpectEntries(read, expected);
}

TEST(AttributeName2IntegerTest, FindLowerCasesTheProbeOnly) {
  AttributeName2Integer table;
  table.Add(u"author", 0);
  // Find returns the one-based number that GetName and GetId take, or -1 when the name is absent.
  EXPECT_EQ(table.Find(u"Author"), 1);
  table.Add(u"\u00DCberschrift", 0);
  EXPECT_EQ(table.GetName(2), u"\u00FCberschrift");
  EXPECT_EQ(table.Find(u"\u00DCBERSCHRIFT"), 2);
  EXPECT_EQ(table.Find(u"title"), -1);

  // A name read from a file keeps its capitals and no probe can match it.
  AttributeName2Integer read;
  read.Read(*StreamOver(ParseHex("01 06 41 75 74 68 6F 72")), 5);
  EXPECT_EQ(read.GetName(1), u"Author");
  EXPECT_EQ(read.Find(u"Author"), -1);
  EXPECT_EQ(read.Find(u"author"), -1);
}

TEST(AttributeName2IntegerTest, MergeAddsOnlyEntriesWithANewNameOrType) {
  AttributeName2Integer table;
  table.Add(u"title", 0);
  table.Add(u"size", 1);

  AttributeName2Integer same;
  same.Add(u"title", 0);
  table.Merge(same);
  EXPECT_EQ(table.Count(), 2);

  AttributeName2Integer other;
  other.Add(u"size", 2);
  other.Add(u"date", 2);
  table.Merge(other);
  // Name and type together decide whether an entry is new: size/2 is added although size/1 exists.
  // New entries go to the end in the other table's order, so numbers already handed out stay
  // valid.
  ExpectEntries(table, {{u"title", 0}, {u"size", 1}, {u"size", 2}, {u"date", 2}});

  // Merging a table into itself finds every pair present and must leave the count at 4.
  table.Merge(table);
  EXPECT_EQ(table.Count(), 4);
}

TEST(AttributeName2IntegerTest, NumbersOutsideTheTableRaise26) {
  ClearErrorTemplatesForTesting();
  // Templates are stored under the error code plus 2. The three placeholders make the error's
  // arguments visible in the message, which is compared below.
  InsertErrorTemplate(26 + 2, u"%d %d %d");
  AttributeName2Integer table;
  table.Add(u"a", 0);
  table.Add(u"b", 1);
  for (int32_t number : {0, 3, -5}) {
    SCOPED_TRACE(number);
    try {
      table.GetName(number);
      ADD_FAILURE() << "no error";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 26);
      // The message carries the zero-based index, then 0 and the count: number 3 gives "2 0 2" and
      // number 0 gives "-1 0 2".
      EXPECT_EQ(e.message, FormatWide(u"%d 0 2", number - 1));
    }
    EXPECT_THROW(table.GetId(number), ServerRuntimeError);
  }
  // The refused lookups must leave the table usable, and the last valid number equals the count.
  EXPECT_EQ(table.GetName(2), u"b");
  EXPECT_EQ(table.GetId(2), 1);
  ClearErrorTemplatesForTesting();
}

TEST(AttributeName2IntegerTest, DamagedStreamsRaise15) {
  // The counts decode to 2147483647 and -1, and the unknown marker to -7. The last case promises
  // two entries but ends inside the second name, before its closing 0.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"count beyond the file", "FC FF FF FF 0F FF FF FF FF 07 61 00 00"},
      {"negative count", "FC FF FF FF 0F FF FF FF FF 0F"},
      {"unknown marker", "F9 FF FF FF 0F 01 61 00 00"},
      {"cut short", "FC FF FF FF 0F 02 61 00 00 62"},
  };
  for (const auto& [what, hex] : cases) {
    SCOPED_TRACE(what);
    AttributeName2Integer table;
    try {
      table.Read(*StreamOver(ParseHex(hex)), 8);
      ADD_FAILURE() << "no error";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 15);
    }
  }
}

TEST(AttributeName2IntegerTest, LoadLogsAndRethrowsWhenTheFileCannotBeRead) {
  Ref<RAMDirectory> dir = MakeRef<RAMDirectory>();
  {
    Ref<OutputStream> out = dir->CreateOutput(u"en7.atr");
    // The count says 2 but only one entry follows, so the file opens and then fails while being
    // read. The temporary vector lives until the end of the statement, long enough for the pointer
    // passed here.
    out->WriteBytes(ParseHex("FC FF FF FF 0F 02 61 00 00").data(), 9);
    out->Close();
  }
  struct Case {
    const char* segment;
    int32_t code;
  };
  // No en6.atr was created, so that case fails on opening with 12, while en7.atr fails on its
  // content with 15.
  for (const Case& c : {Case{"en6", 12}, Case{"en7", 15}}) {
    SCOPED_TRACE(c.segment);
    // Declared before the scope that refers to it, so that the scope is destroyed first, while the
    // sink still exists.
    CapturingLogSink sink;
    LogSinkScope scope(&sink);
    AttributeName2Integer table;
    const WString segment = WidenLatin1(c.segment);
    try {
      table.Load(*dir, segment, 5);
      ADD_FAILURE() << "no error";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_TRUE(
          sink.Has(3, Format("Can't open AttributeName2Integer (%ls.atr) Error:%ls(%d)", segment, e.message, c.code)));
      // One failure gives one log line, whether opening or reading failed.
      ASSERT_EQ(sink.Lines().size(), 1u);
    }
  }
}

TEST(AttributeName2IntegerTest, LoadReadsTheAtrFile) {
  Ref<RAMDirectory> dir = MakeRef<RAMDirectory>();
  {
    Ref<OutputStream> out = dir->CreateOutput(u"en3.atr");
    // Marker -3 with version 2: one entry, a name of one UTF-16LE unit (78 00), then type 2.
    const ByteVector bytes = ParseHex("FD FF FF FF 0F 01 01 78 00 02");
    out->WriteBytes(bytes.data(), bytes.size());
    out->Close();
  }
  AttributeName2Integer table;
  table.Load(*dir, u"en3", 2);
  ExpectEntries(table, {{u"x", 2}});
}

}  // namespace
}  // namespace Toveld
