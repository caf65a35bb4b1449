#include "runtime/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Toveld {
namespace {

std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

TEST(Utf8Test, EncodesOneUnitAtATime) {
  struct Case {
    WString in;
    std::string out;
  } cases[] = {
      {u"a", "a"},
      {u"\u00E9", Bytes({0xC3, 0xA9})},
      {u"\u20AC", Bytes({0xE2, 0x82, 0xAC})},
      // A surrogate pair is two 3-byte sequences, never one 4-byte one.
      {u"\U0001F600", Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
      {u"a\u00E9\u20AC", Bytes({0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC})},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8String(c.in), c.out);
}

TEST(Utf8Test, EncodeUtf8CountsAndWritesCodePoints) {
  char buf[4];
  EXPECT_EQ(EncodeUtf8(0x7F, nullptr), 1u);
  EXPECT_EQ(EncodeUtf8(0x7FF, nullptr), 2u);
  EXPECT_EQ(EncodeUtf8(0xFFFF, nullptr), 3u);
  EXPECT_EQ(EncodeUtf8(0x1F600, buf), 4u);
  EXPECT_EQ(std::string(buf, 4), Bytes({0xF0, 0x9F, 0x98, 0x80}));
  EXPECT_EQ(EncodeUtf8(0x200000, buf), 0u);
}

TEST(Utf8Test, WideToUtf8LeavesOutputOfEmptyInputAlone) {
  std::string out = "kept";
  WideToUtf8(u"", out);
  EXPECT_EQ(out, "kept");
}

TEST(Utf8Test, DecodesLenientlyWithParagraphBreaks) {
  struct Case {
    std::string in;
    WString out;
  } cases[] = {
      {Bytes({0x61, 0x0A, 0x0A, 0x62}), u"a\u2029b"},
      {Bytes({0x61, 0x0A, 0x62}), u"a\nb"},
      {Bytes({0x0A, 0x0A, 0x0A}), u"\u2029\n"},
      // A bad continuation byte is not consumed: the lead gives a partial unit.
      {Bytes({0xC3, 0x41}), u"\u00C0A"},
      {Bytes({0xE2, 0x41}), WString(1, static_cast<WChar>(0x2 << 6)) + u"A"},
      {Bytes({0xE2, 0x82, 0x41}), WString(1, static_cast<WChar>(((0x2 << 6) + 0x2) << 6)) + u"A"},
      {Bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
      // A 0 byte ends the text.
      {Bytes({0x61, 0x00, 0x62}), u"a"},
  };
  for (const Case& c : cases) EXPECT_EQ(UTF8ToWide(c.in), c.out) << c.in;
}

TEST(Utf8Test, DecodeUTF8CharStopsAtZeroWithoutAdvancing) {
  const unsigned char text[] = {0x61, 0x00};
  const unsigned char* p = text;
  EXPECT_EQ(DecodeUTF8Char(p), u'a');
  EXPECT_EQ(DecodeUTF8Char(p), 0);
  EXPECT_EQ(p, text + 1);
}

TEST(Utf8Test, BoundedDecodingNeverReadsPastTheLength) {
  // The lead byte is the last byte given: its continuation is not looked at.
  const char bytes[] = {'a', static_cast<char>(0xC3), static_cast<char>(0xA9)};
  EXPECT_EQ(UTF8ToWide(bytes, 2), WString(u"a\u00C0"));
}

TEST(Utf8Test, DecodeUTF8ToBufferRespectsCapacity) {
  WChar buffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(DecodeUTF8ToBuffer("abc", 3, buffer, 2), 2u);
  EXPECT_EQ(buffer[0], u'a');
  EXPECT_EQ(buffer[1], u'b');
  EXPECT_EQ(buffer[2], u'x');  // full: no terminator

  EXPECT_EQ(DecodeUTF8ToBuffer("ab", 2, buffer, 4), 2u);
  EXPECT_EQ(buffer[2], 0);
}

TEST(Utf8Test, StrictDecodingHandlesRealUtf8) {
  EXPECT_EQ(DecodeUtf8Strict("a\xC3\xA9\xF0\x9F\x98\x80"), WString(u"a\u00E9\U0001F600"));
  EXPECT_EQ(DecodeUtf8Strict("\xC3"), WString(u"\uFFFD"));
  EXPECT_EQ(DecodeUtf8Strict("\xED\xA0\xBD"), WString(u"\uFFFD\uFFFD\uFFFD"));
  EXPECT_EQ(DecodeUtf8Strict("\n\n"), WString(u"\n\n"));
}

}  // namespace
}  // namespace Toveld
