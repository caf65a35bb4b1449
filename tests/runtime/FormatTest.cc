#include "runtime/Format.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

TEST(FormatTest, NarrowConversions) {
  const WString wide = u"caf\u00E9";
  struct Case {
    std::string got;
    std::string want;
  } cases[] = {
      {Format("%ls!", wide), "caf\xC3\xA9!"},
      {Format("%S", wide), "caf\xC3\xA9"},
      {Format("%s", "plain"), "plain"},
      {Format("%I64d", int64_t{-9007199254740993}), "-9007199254740993"},
      {Format("%I64u", UINT64_MAX), "18446744073709551615"},
      {Format("%hu", 42), "42"},
      {Format("%hu", 65537), "1"},
      {Format("%.8s", "09:05:07 2026"), "09:05:07"},
      {Format("%.3ls", wide), "caf"},
      {Format("%2d", 5), " 5"},
      {Format("%2d", -5), "-5"},
      {Format("%-4d|", 7), "7   |"},
      {Format("%05d", -42), "-0042"},
      {Format("%x %X %#x", 255u, 255u, 255u), "ff FF 0xff"},
      {Format("%lx", int64_t{0x1FFFFFFFF}), "ffffffff"},  // 'l' is 32 bits
      {Format("%d", int64_t{0x100000005}), "5"},
      {Format("%u", -1), "4294967295"},
      {Format("%o", 8), "10"},
      {Format("%c%c", 'o', 'k'), "ok"},
      {Format("%c", static_cast<char>(0xE9)), "\xC3\xA9"},
      {Format("%.3d", 7), "007"},
      {Format("%*d", 4, 7), "   7"},
      {Format("100%%"), "100%"},
      {Format("%d.dmp", 1700000000), "1700000000.dmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// Narrow output is real UTF-8: a surrogate pair is one 4-byte sequence,
// a lone surrogate unit is encoded alone (3 bytes).
TEST(FormatTest, NarrowWideStringsKeepSurrogatePairsWhole) {
  const WString smile = u"a\U0001F600b";  // a, D83D DE00, b
  struct Case {
    std::string got;
    std::string want;
  } cases[] = {
      {Format("%ls", smile), "a\xF0\x9F\x98\x80" "b"},
      {Format("%S|", smile), "a\xF0\x9F\x98\x80" "b|"},
      {Format("%.2ls|", smile), "a\xED\xA0\xBD|"},  // the cut leaves the high unit alone
      {Format("%ls", WString(u"\xDE00\xD83D")), "\xED\xB8\x80\xED\xA0\xBD"},  // the wrong order
      {Format("%ls", WString(u"x\xD83Dy")), "x\xED\xA0\xBDy"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// Puts the process's numeric locale back when a test ends.
class NumericLocaleRestorer {
 public:
  NumericLocaleRestorer() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {}
  ~NumericLocaleRestorer() { std::setlocale(LC_NUMERIC, saved_.c_str()); }

 private:
  std::string saved_;
};

// The process locale may change under us (an embedded JVM sets its own);
// numbers must keep their '.'. A fresh machine has no comma-decimal locale
// installed, so the test compiles de_DE from the glibc locale sources into
// a temporary folder (with the Latin-1 character map: its numbers are
// those of de_DE.UTF-8, and it compiles several times faster).
TEST(FormatTest, FloatsIgnoreTheProcessLocale) {
  TempFolder locales;
  const std::string log = locales.Child("localedef.log");
  const std::string command =
      "localedef -i de_DE -f ISO-8859-1 " + locales.Child("de_DE.ISO-8859-1") + " >" + log + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "localedef failed: " << std::ifstream(log).rdbuf();

  NumericLocaleRestorer restorer;
  const char* oldPath = std::getenv("LOCPATH");
  const std::optional<std::string> savedPath = oldPath ? std::optional<std::string>(oldPath) : std::nullopt;
  ::setenv("LOCPATH", locales.path().c_str(), 1);
  const char* set = std::setlocale(LC_NUMERIC, "de_DE.ISO-8859-1");
  if (savedPath) {
    ::setenv("LOCPATH", savedPath->c_str(), 1);
  } else {
    ::unsetenv("LOCPATH");
  }
  ASSERT_NE(set, nullptr);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 0.5);
  ASSERT_STREQ(printed, "0,5");

  EXPECT_EQ(Format("%f", 0.5), "0.500000");
  EXPECT_EQ(Format("%.2f", 3.14159), "3.14");
  EXPECT_EQ(Format("%e", 1500.0), "1.500000e+03");
  EXPECT_EQ(Format("%g", 0.0001), "0.0001");
  EXPECT_EQ(Format("%8.3f|", -2.5), "  -2.500|");
  EXPECT_EQ(Format("%f", 1.0 / 0.0), "inf");
}

TEST(FormatTest, WideTemplatesTakeWideAndNarrowStrings) {
  EXPECT_EQ(FormatWide(u"Error opening file: %s", WString(u"a.txt")), u"Error opening file: a.txt");
  EXPECT_EQ(FormatWide(u"%ls and %S", WString(u"w"), "n"), u"w and n");
  EXPECT_EQ(FormatWide(u"%hs", "caf\xC3\xA9"), u"caf\u00E9");
  EXPECT_EQ(FormatWide(u"id=%d", 57), u"id=57");
  EXPECT_EQ(FormatWide(u"%S", "Hardware Error: c0000005"), u"Hardware Error: c0000005");
}

TEST(FormatTest, MismatchedArgumentsNeverCrash) {
  // Conversions that do not fit their argument print '?'; missing
  // arguments print nothing; %n writes nothing.
  EXPECT_EQ(Format("%d|%s", "text", 5), "?|?");
  EXPECT_EQ(Format("%s and %d"), " and ");
  EXPECT_EQ(Format("%f", 3), "?");
  int target = 7;
  EXPECT_EQ(Format("a%nb", &target), "ab");
  EXPECT_EQ(target, 7);
  EXPECT_EQ(Format("%s", static_cast<const char*>(nullptr)), "(null)");
  EXPECT_EQ(Format("50%"), "50%");
  EXPECT_EQ(Format("%q"), "%q");
  EXPECT_EQ(Format("%999999999999d", 1).size(), 100000u);
}

}  // namespace
}  // namespace Toveld
