// The segments file: the written form byte for byte, every older form read
// to the same entries, and what a damaged file gives.
#include "index/format/SegmentsFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/StreamBytes.h"

namespace Toveld {
namespace {

// Two entries: "en3" in the folder "/ix/é/" holding 2 documents, "en17"
// with no folder holding 300.
const std::vector<SegmentsFileEntry> kEntries = {{u"en3", u"/ix/\u00e9/", 2}, {u"en17", u"", 300}};

// The same entries in each stored form, with counter 17.
const std::string kFormatMinus5 =
    "FF FF FF FB  00 00 00 11  00 00 00 02"
    "65 6E 33 00  2F 69 78 2F C3 A9 2F 00  00 00 00 02"
    "65 6E 31 37 00  00  00 00 01 2C";
const std::string kFormatMinus3 =
    "FF FF FF FD  00 00 00 11  00 00 00 02"
    "03 65 00 6E 00 33 00  06 2F 00 69 00 78 00 2F 00 E9 00 2F 00  00 00 00 02"
    "04 65 00 6E 00 31 00 37 00  00  00 00 01 2C";
const std::string kFormatMinus1 =
    "FF FF FF FF  00 00 00 11  00 00 00 02"
    "03 65 6E 33  07 2F 69 78 2F C3 A9 2F  00 00 00 02"
    "04 65 6E 31 37  00  00 00 01 2C";
// The oldest form keeps no folder.
const std::string kFormat0 =
    "00 00 00 11  00 00 00 02"
    "03 65 6E 33  00 00 00 02"
    "04 65 6E 31 37  00 00 01 2C";

void ExpectEntries(const SegmentsFileList& list, bool withDirectories) {
  EXPECT_EQ(list.counter, 17);
  ASSERT_EQ(list.entries.size(), kEntries.size());
  for (size_t i = 0; i < kEntries.size(); ++i) {
    EXPECT_EQ(list.entries[i].name, kEntries[i].name);
    EXPECT_EQ(list.entries[i].directory, withDirectories ? kEntries[i].directory : u"");
    EXPECT_EQ(list.entries[i].documents, kEntries[i].documents);
  }
}

TEST(SegmentsFileTest, WritesFormatMinus5ByteForByte) {
  const ByteVector bytes = BytesWrittenBy([](OutputStream& out) { WriteSegmentsFile(out, 17, kEntries); });
  EXPECT_EQ(HexBytes(bytes), HexBytes(ParseHex(kFormatMinus5)));
  const ByteVector empty = BytesWrittenBy([](OutputStream& out) { WriteSegmentsFile(out, 0, {}); });
  EXPECT_EQ(HexBytes(empty), "FF FF FF FB 00 00 00 00 00 00 00 00");
}

TEST(SegmentsFileTest, EveryFormReadsTheSameEntries) {
  struct Case {
    const char* label;
    const std::string& hex;
    int32_t format;
    bool withDirectories;
  };
  // -4 and below read as the written form; -2 as -3.
  std::string minus4 = kFormatMinus5;
  minus4.replace(0, 11, "FF FF FF FC");
  std::string minus2 = kFormatMinus3;
  minus2.replace(0, 11, "FF FF FF FE");
  const Case cases[] = {{"-5", kFormatMinus5, -5, true}, {"-4", minus4, -4, true}, {"-3", kFormatMinus3, -3, true},
                        {"-2", minus2, -2, true},        {"-1", kFormatMinus1, -1, true}, {"0", kFormat0, 17, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SegmentsFileList list = ReadSegmentsFile(*StreamOver(ParseHex(c.hex)));
    EXPECT_EQ(list.format, c.format);
    ExpectEntries(list, c.withDirectories);
  }
}

// Entries have no framing: a count that disagrees with the file's length
// cannot say which entries are the list, so no shorter list is made of it.
TEST(SegmentsFileTest, ACountThatDisagreesWithTheLengthIsAnError) {
  // The two entries of kEntries in the written form and in the oldest one.
  const std::string header = "FF FF FF FB  00 00 00 11";
  const std::string entries = kFormatMinus5.substr(std::string(header + "  00 00 00 02").size());
  const std::string oldestEntries = kFormat0.substr(std::string("00 00 00 11  00 00 00 02").size());
  struct Case {
    const char* label;
    std::string hex;
  };
  const Case cases[] = {
      {"count zeroed", header + "00 00 00 00" + entries},
      {"one entry left over", header + "00 00 00 01" + entries},
      {"one entry missing", header + "00 00 00 03" + entries},
      {"count damaged", header + "7F FF FF FF" + entries},
      {"a byte after the last entry", kFormatMinus5 + "00"},
      {"the last entry cut short", kFormatMinus5.substr(0, kFormatMinus5.size() - 3)},
      {"oldest form, count zeroed", "00 00 00 11  00 00 00 00" + oldestEntries},
  };
  // The catalogue's text of 15 names the file.
  ClearErrorTemplatesForTesting();
  InsertErrorTemplate(15 + 2, u"The file %ls is damaged");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      ReadSegmentsFile(*StreamOver(ParseHex(c.hex), u"en0segments"));
      ADD_FAILURE() << "no error";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 15);
      EXPECT_NE(e.message.find(u"en0segments"), WString::npos) << ToUtf8String(e.message);
    }
  }
  ClearErrorTemplatesForTesting();
}

TEST(SegmentsFileTest, AnUnreadableHeaderIsAnError) {
  const std::string headers[] = {
      "",                                   // empty
      "FF FF FF FB  00 00 00",              // cut in the counter
      "00 00 00 05",                        // oldest form without a count
      "FF FF FF FB  00 00 00 01  FF FF FF FF",  // a negative count
  };
  for (const std::string& hex : headers) {
    SCOPED_TRACE(hex);
    try {
      ReadSegmentsFile(*StreamOver(ParseHex(hex)));
      ADD_FAILURE() << "no error";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 15);
    }
  }
}

}  // namespace
}  // namespace Toveld
