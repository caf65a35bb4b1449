/*
 * Checks streams that write and read numbers, strings and raw words over a word buffer in memory.
 * Every value fills whole 32-bit words, so a reader must also consume a string's padding or all
 * later values would be misread; many tests therefore read a known word after the string. Once a
 * read fails, later reads fail too until the state is cleared.
 */
#include "runtime/XdrStream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/MemoryWordBuf.h"

namespace {

using Toveld::Testing::MemoryWordBuf;
using Toveld::WString;

// Appending one by one keeps zero bytes, which a string built from a literal would lose.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(XdrStreamTest, NumbersGoOutMostSignificantByteFirst) {
  MemoryWordBuf buffer;
  Util::oXDR_Stream out(&buffer);
  EXPECT_TRUE(out.WriteU32(0x01020304));
  // The high half goes first: a word holding 5, then a word holding 6.
  EXPECT_TRUE(out.WriteU64(5ull * (1ull << 32) + 6));
  EXPECT_TRUE(out.PutWord(0x0A0B0C0D));  // as it lies in memory
  uint32_t raw = 0x11223344;
  EXPECT_TRUE(out.WriteWords(&raw, 1));
  std::string expected = Bytes({1, 2, 3, 4, 0, 0, 0, 5, 0, 0, 0, 6});
  // Raw words are expected exactly as this machine stores them, so the test holds for either byte
  // order.
  uint32_t word = 0x0A0B0C0D;
  expected.append(reinterpret_cast<const char*>(&word), 4);
  expected.append(reinterpret_cast<const char*>(&raw), 4);
  EXPECT_EQ(buffer.bytes(), expected);

  MemoryWordBuf input(expected);
  Util::iXDR_Stream in(&input);
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  uint32_t words[2] = {};
  EXPECT_TRUE(in.ReadU32(u32));
  EXPECT_TRUE(in.ReadU64(u64));
  EXPECT_TRUE(in.ReadWords(words, 2));
  EXPECT_EQ(u32, 0x01020304u);
  EXPECT_EQ(u64, 0x0000000500000006ull);
  EXPECT_EQ(words[0], 0x0A0B0C0Du);
  EXPECT_EQ(words[1], raw);
}

// After -2 come the words 0, 1, 2, -1 and 0x01000000. The last would count as true if its bytes
// were taken in the wrong order.
TEST(XdrStreamTest, IntegersAreTwosComplementAndOnlyOneIsTrue) {
  MemoryWordBuf input(Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF,
                             1, 0, 0, 0}));
  Util::iXDR_Stream in(&input);
  int32_t i = 0;
  EXPECT_TRUE(in.ReadInt(i));
  EXPECT_EQ(i, -2);
  const bool expected[] = {false, true, false, false, false};
  for (bool e : expected) {
    // Starting from the opposite value shows that the read really assigns it.
    bool b = !e;
    EXPECT_TRUE(in.ReadBool(b));
    EXPECT_EQ(b, e);
  }
}

TEST(XdrStreamTest, StringsAreUtf8WithAZeroByteAndPadding) {
  struct Case {
    WString text;
    std::string wire;
  };
  // The zero byte is part of the string, so four letters need a second word: 4 bytes, the zero and
  // 3 of padding. Surrogates are written unit by unit, 3 bytes each, giving 6 bytes and 2 zeros
  // for a pair. The long text has 44 bytes and so also ends in a whole word of zeros.
  const Case cases[] = {
      {u"", Bytes({0, 0, 0, 0})},
      {u"abc", Bytes({0x61, 0x62, 0x63, 0})},
      {u"abcd", Bytes({0x61, 0x62, 0x63, 0x64, 0, 0, 0, 0})},
      {u"\u00E9", Bytes({0xC3, 0xA9, 0, 0})},
      {u"\xD83D\xDE00", Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80, 0, 0})},
      // Longer than the writer's staging area, with units of every length.
      {u"0123456789abcdef\u00E9\u4E2D0123456789abcdef\u00E9\u4E2Dxy",
       "0123456789abcdef\xC3\xA9\xE4\xB8\xAD" "0123456789abcdef\xC3\xA9\xE4\xB8\xADxy" + Bytes({0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    MemoryWordBuf buffer;
    Util::oXDR_Stream out(&buffer);
    EXPECT_TRUE(out.WriteString(c.text));
    EXPECT_EQ(buffer.bytes(), c.wire);

    // Reading the 9 afterwards succeeds only if the string's zero byte and padding were all
    // consumed.
    MemoryWordBuf input(c.wire + Bytes({0, 0, 0, 9}));
    Util::iXDR_Stream in(&input);
    WString read = u"old";
    uint32_t next = 0;
    EXPECT_TRUE(in.ReadString(read));
    EXPECT_TRUE(in.ReadU32(next));
    EXPECT_EQ(read, c.text);
    EXPECT_EQ(next, 9u);
  }
}

// A reader ends the string at the first zero byte. If the writer went on past the zero unit, the
// letters from c to h would be taken for the next values.
TEST(XdrStreamTest, StringEndsAtAnEmbeddedZeroUnitSoTheStreamStaysAligned) {
  MemoryWordBuf buffer;
  Util::oXDR_Stream out(&buffer);
  EXPECT_TRUE(out.WriteString(WString(u"ab\0cdefgh", 9)));
  const char16_t cString[] = u"xyz";
  EXPECT_TRUE(out.WriteCString(cString));
  EXPECT_TRUE(out.WriteU32(7));
  EXPECT_EQ(buffer.bytes(), Bytes({0x61, 0x62, 0, 0, 0x78, 0x79, 0x7A, 0, 0, 0, 0, 7}));
}

// Raw bytes get neither a length nor a zero byte, only padding, so 5 bytes take two words and 0
// bytes take none. A reader has to know the length already.
TEST(XdrStreamTest, BytesArePaddedToWholeWords) {
  MemoryWordBuf buffer;
  Util::oXDR_Stream out(&buffer);
  EXPECT_TRUE(out.WriteBytes("abcde", 5));
  EXPECT_TRUE(out.WriteBytes("", 0));
  EXPECT_EQ(buffer.bytes(), Bytes({0x61, 0x62, 0x63, 0x64, 0x65, 0, 0, 0}));
}

// Bytes beyond the first 4,095 are dropped but still read up to the zero byte; otherwise the next
// read would start inside the string.
TEST(XdrStreamTest, LongStringKeeps4095BytesAndTheNextWordStaysAligned) {
  std::string wire(5000, 'a');
  wire.append(4, '\0');  // the zero byte and three bytes of padding
  wire += Bytes({0xDE, 0xAD, 0xBE, 0xEF});
  MemoryWordBuf input(wire, 100);
  Util::iXDR_Stream in(&input);
  WString text;
  uint32_t next = 0;
  EXPECT_TRUE(in.ReadString(text));
  EXPECT_TRUE(in.ReadU32(next));
  EXPECT_EQ(text, WString(4095, u'a'));
  EXPECT_EQ(next, 0xDEADBEEFu);
}

// What a string keeps of a long text is what the stream can send back
// whole: its written form (3 bytes a surrogate unit) fits the bound, and
// the cut falls after a whole character, never inside a pair or a
// sequence, however the text came (pairs as 4-byte sequences, from a peer
// that writes them so).
TEST(XdrStreamTest, ALongStringKeepsWhatGoesBackWholeCutAfterAWholeCharacter) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, one 4-byte sequence
  std::string pairs;
  WString keptPairs;
  for (int i = 0; i < 1000; ++i) pairs += emoji;
  for (int i = 0; i < 682; ++i) keptPairs += u"\xD83D\xDE00";  // 4,092 bytes written
  // The bound applies to the form written back, not to the bytes received. 1,000 pairs arrive as
  // 4,000 bytes but would go back as 6,000, so 682 pairs (4,092 bytes) are kept, and nothing after
  // the cut is taken even if it would fit. A malformed byte grows to 3 bytes, and 1,365 of those
  // make exactly 4,095.
  const struct {
    const char* what;
    std::string wire;
    WString kept;
  } cases[] = {
      {"pairs beyond the bound written", pairs + "post", keptPairs},
      {"a pair cut by the bound", std::string(4093, 'a') + emoji, WString(4093, u'a')},
      {"a 2-byte sequence cut by the bound", std::string(4094, 'a') + "\xC3\xA9", WString(4094, u'a')},
      {"exactly the bound", std::string(4092, 'a') + "\xE4\xB8\xAD", WString(4092, u'a') + u"\u4E2D"},
      {"malformed bytes written as U+FFFD", std::string(2000, '\xFF'), WString(1365, u'\xFFFD')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string wire = c.wire;
    // This adds between 1 and 4 zeros, so a terminator is there even when the text already fills
    // whole words.
    wire.append(4 - wire.size() % 4, '\0');
    MemoryWordBuf input(wire + Bytes({0, 0, 0, 9}), 100);
    Util::iXDR_Stream in(&input);
    WString text;
    uint32_t next = 0;
    EXPECT_TRUE(in.ReadString(text));
    EXPECT_TRUE(in.ReadU32(next));
    EXPECT_EQ(next, 9u);
    EXPECT_EQ(text, c.kept);

    // Sent back and read again, it arrives whole.
    MemoryWordBuf reply;
    Util::oXDR_Stream out(&reply);
    EXPECT_TRUE(out.WriteString(text));
    // A full 4,095 bytes plus the zero byte make 4,096, which is a whole number of words and needs
    // no padding.
    EXPECT_LE(reply.bytes().size(), Util::iXDR_Stream::kMaxStringBytes + 1);
    MemoryWordBuf back(reply.bytes());
    Util::iXDR_Stream again(&back);
    WString reread;
    EXPECT_TRUE(again.ReadString(reread));
    EXPECT_EQ(reread, text);
  }
}

TEST(XdrStreamTest, NullableStringIsNullOnlyForTheWordOne) {
  // The words are 1, which gives null with no string after it; 0 followed by x; and 2 followed by
  // an empty string. Only 1 means null, and any other value must be followed by a string.
  MemoryWordBuf input(Bytes({0, 0, 0, 1, 0, 0, 0, 0, 0x78, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}));
  Util::iXDR_Stream in(&input);
  std::unique_ptr<WString> text = std::make_unique<WString>(u"old");
  EXPECT_TRUE(in.ReadNullableString(text));
  EXPECT_EQ(text, nullptr);
  EXPECT_TRUE(in.ReadNullableString(text));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, u"x");
  EXPECT_TRUE(in.ReadNullableString(text));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, u"");
}

// The single word holds no zero byte, so the string read asks for another word and runs out.
TEST(XdrStreamTest, RunningOutOfDataFailsTheStreamAndStopsEveryLaterRead) {
  MemoryWordBuf input(Bytes({0x61, 0x62, 0x63, 0x64}));
  Util::iXDR_Stream in(&input);
  WString text;
  EXPECT_FALSE(in.ReadString(text));
  EXPECT_EQ(text, u"abcd");  // what was taken before the failure
  EXPECT_TRUE(in.EndOfData());
  EXPECT_TRUE(in.Failed());
  EXPECT_FALSE(in.Bad());

  // The variables start out non-zero and non-null, so the checks below show that a failed read
  // resets its result instead of leaving the old value.
  uint32_t u = 5;
  uint64_t l = 5;
  bool b = true;
  std::unique_ptr<WString> nullable = std::make_unique<WString>();
  EXPECT_FALSE(in.ReadU32(u));
  EXPECT_FALSE(in.ReadU64(l));
  EXPECT_FALSE(in.ReadBool(b));
  EXPECT_FALSE(in.ReadNullableString(nullable));
  EXPECT_EQ(u, 0u);
  EXPECT_EQ(l, 0u);
  EXPECT_FALSE(b);
  EXPECT_EQ(nullable, nullptr);

  // Clearing makes the stream good again although no data has been added.
  in.ClearState();
  EXPECT_TRUE(in.Good());
}

// Reading and writing keep separate positions: the 1 written first does not disturb the 42 waiting
// to be read, and the buffer's bytes hold just what was written.
TEST(XdrStreamTest, ReadAndWriteOnOneStream) {
  MemoryWordBuf buffer(Bytes({0, 0, 0, 42}));
  Util::XDR_Stream stream(&buffer);
  uint32_t value = 0;
  EXPECT_TRUE(stream.WriteU32(value + 1));
  EXPECT_TRUE(stream.ReadU32(value));
  EXPECT_EQ(value, 42u);
  EXPECT_EQ(buffer.bytes(), Bytes({0, 0, 0, 1}));
}

// A null buffer marks the stream bad from the start, and both directions then refuse instead of
// using the pointer.
TEST(XdrStreamTest, StreamWithoutBufferIsBad) {
  Util::XDR_Stream stream(nullptr);
  uint32_t value = 1;
  EXPECT_TRUE(stream.Bad());
  EXPECT_FALSE(stream.ReadU32(value));
  EXPECT_FALSE(stream.WriteU32(value));
}

}  // namespace
