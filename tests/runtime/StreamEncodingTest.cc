// The byte forms of the stream encodings, written and read over both kinds of
// directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "runtime/ServerRuntimeError.h"
#include "tests/support/DirectoryFixture.h"

namespace Toveld {
namespace {

// Tests built on this run once for each kind of directory. `Written` and `Over` use different file
// names, so the output of one can be fed to the other.
class StreamEncodingTest : public DirectoryFixture {
 protected:
  // The bytes written by `write`.
  template <typename Write>
  Bytes Written(Write write) {
    Ref<OutputStream> out = dir->CreateOutput(u"f");
    write(*out);
    // Needed before reading back: a few bytes would otherwise still sit in the stream's buffer.
    out->Close();
    return ReadAllBytes(*dir, u"f");
  }

  Ref<InputStream> Over(const Bytes& bytes) {
    // Replaces the file on each call. In `in = Over(...)` that happens while the former stream is
    // still open, as it is let go only by the assignment.
    WriteAllBytes(*dir, u"in", bytes);
    return dir->OpenInput(u"in");
  }
};

TEST_P(StreamEncodingTest, FixedWidthNumbersAreBigEndian) {
  EXPECT_EQ(Written([](OutputStream& o) { o.WriteShort(0x1234); }), (Bytes{0x12, 0x34}));
  EXPECT_EQ(Written([](OutputStream& o) { o.WriteInt(0x01020304); }), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(Written([](OutputStream& o) { o.WriteInt(-2); }), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
  EXPECT_EQ(Written([](OutputStream& o) { o.WriteLong(0x0102030405060708LL); }), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  // The top bit is set, so the value must come back negative and not be widened or cut.
  EXPECT_EQ(Over({0x80, 0, 0, 1})->ReadInt(), static_cast<int32_t>(0x80000001u));
}

TEST_P(StreamEncodingTest, VariableLengthNumbers) {
  // Seven bits go into each byte, lowest first, and the high bit says that more follow. 128 has
  // seven zero bits and then a 1, which gives 80 01. A full 32-bit value leaves 4 bits for the
  // fifth byte, 0F; a full 64-bit value leaves 1 bit for the tenth.
  const struct {
    uint64_t value;
    bool isLong;
    Bytes bytes;
  } cases[] = {
      {0, false, {0x00}},
      {127, false, {0x7F}},
      {128, false, {0x80, 0x01}},
      {16384, false, {0x80, 0x80, 0x01}},
      {0xFFFFFFFF, false, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {uint64_t{1} << 35, true, {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
      {~uint64_t{0}, true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const Bytes bytes = Written([&c](OutputStream& o) {
      if (c.isLong) {
        o.WriteVLong(c.value);
      } else {
        o.WriteVInt(static_cast<uint32_t>(c.value));
      }
    });
    EXPECT_EQ(bytes, c.bytes);
    Ref<InputStream> in = Over(bytes);
    EXPECT_EQ(c.isLong ? in->ReadVLong() : in->ReadVInt(), c.value);
  }
}

TEST_P(StreamEncodingTest, VIntsAcrossBufferBoundaries) {
  // Every encoding length, straddling the 1024-byte buffer at every offset.
  std::vector<uint32_t> values;
  // The product wraps at 32 bits and is shifted right by 0 to 28, so values range from the full 32
  // bits, taking five bytes, down to 4 bits, taking one.
  for (uint32_t i = 0; i < 3000; ++i) values.push_back((i * 2654435761u) >> (i % 29));
  Ref<OutputStream> out = dir->CreateOutput(u"v");
  for (uint32_t v : values) out->WriteVInt(v);
  out->Close();
  Ref<InputStream> in = dir->OpenInput(u"v");
  // Stops at the first difference, since one misread length would shift all the values after it.
  for (uint32_t v : values) ASSERT_EQ(in->ReadVInt(), v);
}

TEST_P(StreamEncodingTest, OverlongVIntWrapsItsShiftModulo32) {
  // Six bytes: the sixth group lands at bit 35 mod 32 = 3 and is added.
  Ref<InputStream> in = Over({0x81, 0x80, 0x80, 0x80, 0x80, 0x01, 0x05});
  // The first byte gives 1, the next four add nothing, and the last adds 1 shifted by 3, so the
  // sum is 9.
  EXPECT_EQ(in->ReadVInt(), 1u + (1u << 3));
  // The number must take exactly its six bytes and leave the 5 for the next read.
  EXPECT_EQ(in->ReadByte(), 5);
  // The same through the byte-by-byte path, across a buffer boundary.
  Bytes data(1028, 0);
  const uint8_t overlong[] = {0x81, 0x80, 0x80, 0x80, 0x80, 0x01};
  // Bytes 1022 and 1023 end the first buffer and the other four open the next, filling the 1028
  // bytes exactly.
  std::copy(std::begin(overlong), std::end(overlong), data.begin() + 1022);
  in = Over(data);
  // Moves up to the number. Writing into `data` is fine, as the file already has its bytes.
  in->ReadBytes(data.data(), 1022);
  EXPECT_EQ(in->ReadVInt(), 1u + (1u << 3));
}

TEST_P(StreamEncodingTest, StringsAreUtf8OfEachUnit) {
  EXPECT_EQ(Written([](OutputStream& o) { o.WriteString(u"a\u00E9\u20AC"); }),
            (Bytes{0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x00}));
  // A surrogate pair is two 3-byte sequences, and reads back as the pair.
  const WString pair = u"\U0001F600";
  // The units D83D and DE00 are encoded separately, three bytes each, where standard UTF-8 would
  // use one four-byte sequence.
  const Bytes bytes = Written([&pair](OutputStream& o) { o.WriteString(pair); });
  EXPECT_EQ(bytes, (Bytes{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80, 0x00}));
  WString back;
  Over(bytes)->ReadString(back);
  EXPECT_EQ(back, pair);
  // A 0 unit cannot be stored: the string ends there.
  EXPECT_EQ(Written([](OutputStream& o) { o.WriteString(WString(u"ab\0cd", 5)); }), (Bytes{0x61, 0x62, 0x00}));
}

TEST_P(StreamEncodingTest, ReadStringHasItsOwnRules) {
  WString s;
  // Two line feeds stay two units (no paragraph separator).
  Ref<InputStream> in = Over({0x61, 0x0A, 0x0A, 0x62, 0x00, 0x7A});
  in->ReadString(s);
  EXPECT_EQ(s, u"a\n\nb");
  // The closing 0 was consumed with the string, so the next byte is the one after it.
  EXPECT_EQ(in->ReadByte(), 0x7A);

  // A bad continuation byte ends the string: it is consumed, the bytes after
  // it stay unread.
  in = Over({0x61, 0xC3, 0x41, 0x62, 0x00});
  in->ReadString(s);
  // C3 asks for a continuation byte and 41 is none. The unfinished character is dropped, 41 is
  // gone, and 62 comes next.
  EXPECT_EQ(s, u"a");
  EXPECT_EQ(in->ReadByte(), 0x62);

  in = Over({0xE2, 0x82, 0x41, 0x63, 0x00});
  in->ReadString(s);
  // The third byte is the wrong one here, so nothing is stored, and the "a" from the call before
  // is cleared.
  EXPECT_EQ(s, u"");
  EXPECT_EQ(in->ReadByte(), 0x63);
}

TEST_P(StreamEncodingTest, ByteStringsAndLegacyWideStrings) {
  // First come the count 3 with xyz and the count 0. Then the count 2 is followed by two units,
  // low byte first: 41 00 and AC 20. The last two bytes, read with `false`, have no count before
  // them.
  Ref<InputStream> in = Over({0x03, 'x', 'y', 'z', 0x00, 0x02, 0x41, 0x00, 0xAC, 0x20, 0x61, 0x00});
  std::string bytes = "old";
  in->ReadByteString(bytes);
  EXPECT_EQ(bytes, "xyz");
  in->ReadByteString(bytes);
  // A zero count must clear the former "xyz".
  EXPECT_EQ(bytes, "");
  WString wide;
  ReadWideString(*in, wide, true);
  EXPECT_EQ(wide, u"A\u20AC");
  ReadWideString(*in, wide, false);
  EXPECT_EQ(wide, u"a");
}

TEST_P(StreamEncodingTest, DamagedCountsEndWithError15NotAHugeAllocation) {
  std::string bytes;
  WString wide;
  // The count decodes to 0xFFFFFFFF but one byte follows, so the reader has to run into the end of
  // the file before it reserves room for the whole count.
  const Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'x'};
  try {
    Over(huge)->ReadByteString(bytes);
    FAIL();
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, 15);
  }
  try {
    Ref<InputStream> in = Over(huge);
    ReadWideString(*in, wide, true);
    FAIL();
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, 15);
  }
}

TEST_P(StreamEncodingTest, ReadingPastTheEndRaises15WithTheFileName) {
  // Slot 17 belongs to code 15, and %ls receives the file name, which is "in" for streams from
  // `Over`.
  InsertErrorTemplate(15 + 2, u"end of %ls");
  Ref<InputStream> in = Over({1, 2, 3});
  EXPECT_EQ(in->ReadByte(), 1);
  EXPECT_EQ(in->ReadByte(), 2);
  EXPECT_EQ(in->ReadByte(), 3);
  try {
    in->ReadByte();
    FAIL();
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, 15);
    EXPECT_EQ(e.message, u"end of in");
  }
  // This fixture does not clear the shared catalogue, so the test removes its template itself.
  ClearErrorTemplatesForTesting();

  uint8_t buffer[4];
  in = Over({1, 2, 3});
  EXPECT_THROW(in->ReadBytes(buffer, 4), ServerRuntimeError);
  in = Over({1, 2, 3});
  // Going exactly to the end is allowed; only the read there raises.
  in->Seek(3);
  EXPECT_THROW(in->ReadByte(), ServerRuntimeError);
  in = Over({1, 2, 3});
  in->Seek(10);  // past the end
  EXPECT_THROW(in->ReadByte(), ServerRuntimeError);
}

TEST_P(StreamEncodingTest, ReadBytesAcrossTheBufferAndStraightFromTheFile) {
  Bytes data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  Ref<InputStream> in = Over(data);
  Bytes got(5000);
  in->ReadBytes(got.data(), 1000);         // inside the first buffer
  // 24 bytes are left in the first 1024-byte buffer; the other 76 must come from the next one
  // without a gap.
  in->ReadBytes(got.data() + 1000, 100);   // crosses into the second
  in->ReadBytes(got.data() + 1100, 2000);  // larger than the buffer
  in->ReadBytes(got.data() + 3100, 1900);
  EXPECT_EQ(got, data);
  // The large reads have moved on through the file, so going back must fetch the old position
  // again and not use stale bytes.
  in->Seek(10);
  EXPECT_EQ(in->ReadByte(), data[10]);
}

// Without this the tests above would have no directory kinds to run with. The prefix is left
// empty, so only the kind's name marks each run.
INSTANTIATE_TEST_SUITE_P(, StreamEncodingTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
