#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "parsers/ParserContract.h"
#include "parsers/fennick/CharsetConverter.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

using MarkupBytes = CharsetConverter::MarkupBytes;

std::string Converted(CharsetConverter& converter, const std::string& bytes) {
  WString text;
  converter.Convert(bytes.data(), bytes.size(), text);
  std::string utf8;
  AppendUtf8CodePoints(text, utf8);
  return utf8;
}

std::string Converted(int charset, const std::string& bytes) {
  CharsetConverter converter(charset);
  EXPECT_TRUE(converter.IsOpen()) << charset;
  return Converted(converter, bytes);
}

const std::string kReplacement = "\xEF\xBF\xBD";

// A set may make more characters than it has bytes: TSCII writes a Tamil
// syllable of one byte (0x82 is the four characters of "ஸ்ரீ").
TEST(CharsetConverterTest, TextWithMoreCharactersThanBytesReadsWhole) {
  const std::string sri = "\xE0\xAE\xB8\xE0\xAF\x8D\xE0\xAE\xB0\xE0\xAF\x80";
  std::string bytes = "before ";
  std::string text = "before ";
  for (int i = 0; i < 300; ++i) {
    bytes += '\x82';
    text += sri;
  }
  bytes += " after";
  text += " after";
  CharsetConverter tscii(std::string_view("TSCII"));
  ASSERT_TRUE(tscii.IsOpen());
  EXPECT_EQ(Converted(tscii, bytes), text);
  // The same cut into pieces, as a parse's chunks cut it.
  WString units;
  for (size_t at = 0; at < bytes.size(); at += 7) {
    const std::string piece = bytes.substr(at, 7);
    const char* data = piece.data();
    size_t left = piece.size();
    tscii.Decode(&data, &left, units, at + 7 < bytes.size());
  }
  EXPECT_EQ(ToUtf8String(units), ToUtf8String(UTF8ToWide(text)));
}

// A byte that starts no character is one U+FFFD and the text goes on; in a
// set of units wider than a byte the whole unit is, so that the units after
// it are read in their places rather than a byte off.
TEST(CharsetConverterTest, WhatCannotBeReadIsOneReplacementAndTheRestReadsInPlace) {
  const struct {
    const char* what;
    int charset;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"UTF-16LE lone low surrogate", kCharsetUtf16LE, std::string("a\0\0\xDC" "b\0c\0", 8), "a" + kReplacement + "bc"},
      {"UTF-16LE lone high surrogate", kCharsetUtf16LE, std::string("a\0\0\xD8" "b\0", 6), "a" + kReplacement + "b"},
      {"UTF-16BE lone surrogate", kCharsetUtf16BE, std::string("\0a\xDC\0\0b", 6), "a" + kReplacement + "b"},
      {"UTF-16LE odd end", kCharsetUtf16LE, std::string("a\0b", 3), "a" + kReplacement},
      {"UCS-2 surrogate", 8, std::string("\0a\xD8\0\0b", 6), "a" + kReplacement + "b"},
      {"UCS-4 beyond U+10FFFF", 9, std::string("\0\0\0a\0\x11\0\0\0\0\0b", 12), "a" + kReplacement + "b"},
      {"UCS-4 surrogate", 9, std::string("\0\0\0a\0\0\xD8\0\0\0\0b", 12), "a" + kReplacement + "b"},
      {"UCS-4 top bit", 9, std::string("\0\0\0a\x80\0\0\0\0\0\0b", 12), "a" + kReplacement + "b"},
      {"UTF-8 beyond U+10FFFF", kCharsetUtf8, "a\xF4\x90\x80\x80" "b", "a" + kReplacement + kReplacement + kReplacement + kReplacement + "b"},
      {"Shift_JIS", 19, "\x82\xA0\xFF\x82\xA0", "\xE3\x81\x82" + kReplacement + "\xE3\x81\x82"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Converted(c.charset, c.bytes), c.text);
  }
}

// The text of `bytes` in the glibc set `name` as a converter that hands
// iconv all the rest after each byte it cannot read makes it: what the
// converter must make whatever it hands iconv at a time.
WString ByteAfterByteReference(const char* name, const std::string& bytes, size_t unitBytes) {
  iconv_t converter = iconv_open("UTF-16LE", name);
  WString text(bytes.size() * 4 + 16, u'\0');
  char* in = const_cast<char*>(bytes.data());
  size_t left = bytes.size();
  char* out = reinterpret_cast<char*>(text.data());
  size_t outLeft = text.size() * 2;
  while (left > 0) {
    if (iconv(converter, &in, &left, &out, &outLeft) != static_cast<size_t>(-1)) break;
    *reinterpret_cast<WChar*>(out) = 0xFFFD;
    out += 2;
    outLeft -= 2;
    const size_t skipped = std::min(unitBytes, left);
    in += skipped;
    left -= skipped;
  }
  iconv(converter, nullptr, nullptr, &out, &outLeft);
  iconv_close(converter);
  text.resize(text.size() - outLeft / 2);
  for (WChar& unit : text) {
    if (unit == 0) unit = u' ';
  }
  return text;
}

// Text of valid and invalid stretches reads as it would if every bad byte
// were met with the whole rest of the input: handing iconv a few bytes
// at a time after a bad one changes no character.
TEST(CharsetConverterTest, TextReadsTheSameHoweverMuchIconvIsHandedAtATime) {
  const struct {
    int charset;
    const char* iconvName;
    std::vector<std::string> pieces;  // valid stretches and bad bytes
  } sets[] = {
      {kCharsetUtf8, "UTF-8", {"caf\xC3\xA9 ", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "\xFF", "\xC3", "\xF4\x90\x80\x80", "\xED\xA0\x80"}},
      {9, "UTF-32BE", {std::string("\0\0\0a", 4), std::string("\0\x01\xF6\0", 4), std::string("\0\x11\0\0", 4), std::string("\x7F\0\0\0", 4)}},
      {15, "GB18030", {"\xD6\xD0\xCE\xC4", "\x81\x30\x81\x30", "ab", "\xFF", "\x81"}},
      {19, "CP932", {"\x82\xA0\x87\x40", "x", "\xA0", "\x82"}},
      {22, "ISO-2022-JP", {"\x1B$B$<F|\x1B(B", "plain ", "\x1B$B", "$<", "\x1B(B", "\x80", "\x1B$"}},
      {kCharsetUtf16LE, "UTF-16LE", {std::string("a\0", 2), std::string("\0\xDC", 2), std::string("=\xD8\0\xDE", 4)}},
  };
  std::mt19937 random(5);
  for (const auto& set : sets) {
    SCOPED_TRACE(set.iconvName);
    for (int trial = 0; trial < 20; ++trial) {
      std::string bytes;
      const size_t count = 1 + random() % 3000;
      for (size_t i = 0; i < count; ++i) bytes += set.pieces[random() % set.pieces.size()];
      CharsetConverter converter(set.charset);
      WString text;
      converter.Convert(bytes.data(), bytes.size(), text);
      const size_t unitBytes = set.charset == 9 ? 4 : set.charset == kCharsetUtf16LE ? 2 : 1;
      ASSERT_EQ(text, ByteAfterByteReference(set.iconvName, bytes, unitBytes)) << trial;
    }
  }
}

// HZ-GB-2312, which glibc has no converter for: "~{" and "~}" around
// GB2312 in 7-bit pairs.
TEST(CharsetConverterTest, HzGb2312ReadsItsPairsAndEscapes) {
  const std::string zhongwen = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"a ~{VPND~} b", "a " + zhongwen + " b"},
      {"~~ and ~\nnext", "~ and next"},
      // A line break ends GB text that was never closed.
      {"~{VP\nVP", "\xE4\xB8\xAD\nVP"},
      // Half a pair, a byte above 0x7F, a '~' starting no escape.
      {"~{V\nx", kReplacement + "\nx"},
      {"~{VPV", "\xE4\xB8\xAD" + kReplacement},
      {"a\xB0z", "a" + kReplacement + "z"},
      {"~x ~", "~x ~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Converted(16, c.bytes), c.text);
  }
  // Pairs and escapes cut between two calls: what a call leaves comes
  // again at the front of the next.
  CharsetConverter hz(16);
  WString text;
  std::string pending;
  for (const char* piece : {"~", "{V", "PN", "D~", "}!"}) {
    pending += piece;
    const char* data = pending.data();
    size_t left = pending.size();
    hz.Decode(&data, &left, text, true);
    pending.assign(data, left);
  }
  EXPECT_EQ(pending, "");
  EXPECT_EQ(ToUtf8String(text), zhongwen + "!");
}

// Which sets let markup be read in their bytes as ASCII writes it.
TEST(CharsetConverterTest, MarkupReadsAsAsciiOnlyInSetsThatKeepItsBytes) {
  const struct {
    int charset;
    MarkupBytes markup;
  } cases[] = {
      {0, MarkupBytes::kAscii},   {1, MarkupBytes::kAscii},   {13, MarkupBytes::kAscii},
      {14, MarkupBytes::kAscii},  {15, MarkupBytes::kAscii},  {19, MarkupBytes::kAscii},
      {20, MarkupBytes::kAscii},  {25, MarkupBytes::kAscii},  {27, MarkupBytes::kAscii},
      {63, MarkupBytes::kAscii},  {12, MarkupBytes::kAsciiUntilShifted},
      {16, MarkupBytes::kAsciiUntilShifted}, {17, MarkupBytes::kAsciiUntilShifted},
      {18, MarkupBytes::kAsciiUntilShifted}, {22, MarkupBytes::kAsciiUntilShifted},
      {23, MarkupBytes::kAsciiUntilShifted}, {24, MarkupBytes::kAsciiUntilShifted},
      {8, MarkupBytes::kOther},   {9, MarkupBytes::kOther},   {10, MarkupBytes::kOther},
      {11, MarkupBytes::kOther},  {49, MarkupBytes::kOther},  {62, MarkupBytes::kOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    const CharsetConverter converter(c.charset);
    ASSERT_TRUE(converter.IsOpen());
    EXPECT_EQ(converter.HowMarkupReads(), c.markup);
  }
  // Sets named as glibc names them are tried the same way.
  EXPECT_EQ(CharsetConverter(std::string_view("ISO-2022-JP-3")).HowMarkupReads(), MarkupBytes::kAsciiUntilShifted);
  EXPECT_EQ(CharsetConverter(std::string_view("IBM037")).HowMarkupReads(), MarkupBytes::kOther);
  EXPECT_EQ(CharsetConverter(std::string_view("TSCII")).HowMarkupReads(), MarkupBytes::kAscii);
}

}  // namespace
}  // namespace Toveld
