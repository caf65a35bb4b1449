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

TEST(Utf8Test, DecodesWithParagraphBreaks) {
  struct Case {
    std::string in;
    WString out;
  } cases[] = {
      {Bytes({0x61, 0x0A, 0x0A, 0x62}), u"a\u2029b"},
      {Bytes({0x61, 0x0A, 0x62}), u"a\nb"},
      {Bytes({0x0A, 0x0A, 0x0A}), u"\u2029\n"},
      {Bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
      // A 0 byte ends the text.
      {Bytes({0x61, 0x00, 0x62}), u"a"},
  };
  for (const Case& c : cases) EXPECT_EQ(UTF8ToWide(c.in), c.out) << c.in;
}

// Every 4-byte sequence becomes its surrogate pair and the text goes on:
// each lead with each second byte it takes, both ends of the third byte's
// range and every last byte (read as a new lead, those with 0x80, 0x90, 0xA0
// or 0xB0 once gave a 0 unit that ended the text).
TEST(Utf8Test, FourByteSequencesBecomeSurrogatePairs) {
  struct Lead {
    int lead;
    int first;
    int last;  // the second byte's range
  } leads[] = {{0xF0, 0x90, 0xBF}, {0xF1, 0x80, 0xBF}, {0xF2, 0x80, 0xBF}, {0xF3, 0x80, 0xBF}, {0xF4, 0x80, 0x8F}};
  int checked = 0;
  for (const Lead& l : leads) {
    for (int second = l.first; second <= l.last; ++second) {
      for (int third : {0x80, 0xBF}) {
        for (int fourth = 0x80; fourth <= 0xBF; ++fourth) {
          const std::string character = Bytes({l.lead, second, third, fourth});
          const WString expected = DecodeUtf8Strict(character);
          ASSERT_EQ(expected.size(), 2u);
          ASSERT_EQ(UTF8ToWide("a" + character + "b"), u"a" + expected + u"b") << ::testing::PrintToString(character);
          WChar buffer[8];
          ASSERT_EQ(DecodeUTF8ToBuffer(character.data(), character.size(), buffer, 8), 2u);
          ASSERT_EQ(WString(buffer, 2), expected);
          const unsigned char* p = reinterpret_cast<const unsigned char*>(character.c_str());
          ASSERT_EQ(DecodeUTF8Char(p), 0x10000 + ((expected[0] - 0xD800u) << 10) + (expected[1] - 0xDC00u));
          ASSERT_EQ(p, reinterpret_cast<const unsigned char*>(character.c_str()) + 4);
          ++checked;
        }
      }
    }
  }
  EXPECT_EQ(checked, (48 + 3 * 64 + 16) * 2 * 64);
  EXPECT_EQ(UTF8ToWide("x\xF0\x9F\x98\x80 and the rest"), WString(u"x\U0001F600 and the rest"));
}

// A byte that starts no sequence, or a sequence cut short, is one U+FFFD;
// the byte that cut it starts the next character.
TEST(Utf8Test, MalformedSequencesBecomeReplacementCharacters) {
  struct Case {
    std::string in;
    WString out;
  } cases[] = {
      {Bytes({0xC3, 0x41}), u"\uFFFDA"},
      {Bytes({0xE2, 0x41}), u"\uFFFDA"},
      {Bytes({0xE2, 0x82, 0x41}), u"\uFFFDA"},
      {Bytes({0xF0, 0x9F, 0x98, 0x41}), u"\uFFFDA"},
      {Bytes({0xF0, 0x9F, 0x41}), u"\uFFFDA"},
      {Bytes({0xE2, 0xC3, 0xA9}), u"\uFFFD\u00E9"},
      {Bytes({0xF0, 0x9F, 0xF0, 0x9F, 0x98, 0x80}), u"\uFFFD\U0001F600"},
      // Stray continuation bytes, one each.
      {Bytes({0x80, 0x90, 0xA0, 0xB0, 0x41}), u"\uFFFD\uFFFD\uFFFD\uFFFDA"},
      // Overlong forms (among them the 2-byte form of 0, which ended the
      // text) and values beyond U+10FFFF.
      {Bytes({0xC0, 0x80, 0x41}), u"\uFFFD\uFFFDA"},
      {Bytes({0xC1, 0xBF}), u"\uFFFD\uFFFD"},
      {Bytes({0xE0, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD"},
      {Bytes({0xE0, 0x9F, 0xBF}), u"\uFFFD\uFFFD\uFFFD"},
      {Bytes({0xF0, 0x80, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {Bytes({0xF0, 0x8F, 0xBF, 0xBF}), u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {Bytes({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {Bytes({0xF5, 0x80, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {Bytes({0xF8, 0xFE, 0xFF, 0x41}), u"\uFFFD\uFFFD\uFFFDA"},
      // Cut by the end of the text, or by a 0 byte.
      {Bytes({0x41, 0xF0, 0x9F, 0x98}), u"A\uFFFD"},
      {Bytes({0x41, 0xE2, 0x00, 0x42}), u"A\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(UTF8ToWide(c.in), c.out) << ::testing::PrintToString(c.in);
}

// Text the server stored, written one unit at a time, reads back unit for
// unit: a surrogate pair from its two 3-byte sequences, a lone surrogate too.
TEST(Utf8Test, StoredFormReadsBackExactly) {
  const WString samples[] = {
      u"plain",
      u"\u0080\u07FF\u0800\uFFFD\uFFFF",
      u"\U0001F600 \U00010000\U0010FFFF",
      WString(u"a") + static_cast<WChar>(0xD800) + u"b" + static_cast<WChar>(0xDFFF) + static_cast<WChar>(0xDBFF),
      WString(1, static_cast<WChar>(0xDC00)) + static_cast<WChar>(0xD800),
  };
  for (const WString& text : samples) EXPECT_EQ(UTF8ToWide(ToUtf8String(text)), text);

  // Every unit but 0 and the line feed (two of which are one paragraph
  // separator), alone and after a high surrogate.
  WString all;
  for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
    if (unit == 0x0A) continue;
    all.push_back(static_cast<WChar>(unit));
    all.push_back(0xD83D);
    all.push_back(static_cast<WChar>(unit));
  }
  EXPECT_EQ(UTF8ToWide(ToUtf8String(all)), all);
}

TEST(Utf8Test, DecodeUTF8CharStopsAtZeroWithoutAdvancing) {
  const unsigned char text[] = {0x61, 0x00};
  const unsigned char* p = text;
  EXPECT_EQ(DecodeUTF8Char(p), u'a');
  EXPECT_EQ(DecodeUTF8Char(p), 0u);
  EXPECT_EQ(p, text + 1);
}

TEST(Utf8Test, BoundedDecodingNeverReadsPastTheLength) {
  // The lead byte is the last byte given: its continuation is not looked at.
  const char bytes[] = {'a', static_cast<char>(0xC3), static_cast<char>(0xA9)};
  EXPECT_EQ(UTF8ToWide(bytes, 2), WString(u"a\uFFFD"));
}

TEST(Utf8Test, DecodeUTF8ToBufferRespectsCapacity) {
  WChar buffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(DecodeUTF8ToBuffer("abc", 3, buffer, 2), 2u);
  EXPECT_EQ(buffer[0], u'a');
  EXPECT_EQ(buffer[1], u'b');
  EXPECT_EQ(buffer[2], u'x');  // full: no terminator

  EXPECT_EQ(DecodeUTF8ToBuffer("ab", 2, buffer, 4), 2u);
  EXPECT_EQ(buffer[2], 0);

  // A pair that no longer fits is not cut in half.
  EXPECT_EQ(DecodeUTF8ToBuffer("a\xF0\x9F\x98\x80", 5, buffer, 2), 1u);
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(DecodeUTF8ToBuffer("a\xF0\x9F\x98\x80", 5, buffer, 3), 3u);
  EXPECT_EQ(WString(buffer, 3), WString(u"a\U0001F600"));
}

TEST(Utf8Test, StrictDecodingHandlesRealUtf8) {
  EXPECT_EQ(DecodeUtf8Strict("a\xC3\xA9\xF0\x9F\x98\x80"), WString(u"a\u00E9\U0001F600"));
  EXPECT_EQ(DecodeUtf8Strict("\xC3"), WString(u"\uFFFD"));
  EXPECT_EQ(DecodeUtf8Strict("\xED\xA0\xBD"), WString(u"\uFFFD\uFFFD\uFFFD"));
  EXPECT_EQ(DecodeUtf8Strict("\n\n"), WString(u"\n\n"));

  EXPECT_TRUE(IsWellFormedUtf8("a\xC3\xA9\xF0\x9F\x98\x80"));
  EXPECT_TRUE(IsWellFormedUtf8(""));
  // Cut short, overlong, a surrogate's stored form, beyond U+10FFFF.
  for (const char* bad : {"a\xC3", "\xC0\x80", "\xED\xA0\xBD", "\xF4\x90\x80\x80", "caf\xE9"}) {
    EXPECT_FALSE(IsWellFormedUtf8(bad)) << ::testing::PrintToString(std::string(bad));
  }
}

// A name read from the system holds each byte that is no part of UTF-8
// as U+DC80 + byte and goes back to the same bytes; UTF-8 reads as UTF-8.
TEST(Utf8Test, SystemNamesKeepEveryByte) {
  const struct {
    std::string bytes;
    WString name;
  } cases[] = {
      {"caf\xC3\xA9.txt", u"caf\u00E9.txt"},
      {"caf\xE9.txt", u"caf\xDCE9.txt"},
      {"r\xE9sum\xE9", u"r\xDCE9sum\xDCE9"},
      {"\xFF\xFE", u"\xDCFF\xDCFE"},
      {"ab\xC3", u"ab\xDCC3"},
      // A surrogate's stored form is three stray bytes.
      {"\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9"},
      {"\xF0\x9F\x98\x80\xE9", u"\U0001F600\xDCE9"},
      {"plain", u"plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(DecodeSystemName(c.bytes), c.name);
    std::string back;
    AppendSystemName(c.name, back);
    EXPECT_EQ(back, c.bytes);
  }
  // The low half of a pair is a character; a lone surrogate outside the
  // escaped bytes keeps its 3-byte form.
  const WString pair = u"\U0001F600";
  EXPECT_EQ(EscapedByteAt(pair, 1), -1);
  EXPECT_EQ(EscapedByteAt(u"\xDCE9", 0), 0xE9);
  EXPECT_EQ(EscapedByteAt(u"\xDC7F", 0), -1);
  std::string lone;
  AppendSystemName(u"\xDC10", lone);
  EXPECT_EQ(lone, "\xED\xB0\x90");
}

}  // namespace
}  // namespace Toveld
