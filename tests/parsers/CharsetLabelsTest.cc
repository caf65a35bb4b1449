#include <gtest/gtest.h>

#include <string>

#include "parsers/ParserContract.h"

namespace Toveld {
namespace {

// Every place a set's name comes from reads it by one rule: the table's
// names, then the web's labels for the sets browsers read under them.
TEST(CharsetLabelsTest, NamesAndLabelsNameTheSetsBrowsersReadUnderThem) {
  const struct {
    const char* label;
    const char* set;  // null: none
  } cases[] = {
      // The table's own names, in any case.
      {"ISO-2022-JP", "ISO-2022-JP"}, {"gb_2312-80", "GB_2312-80"}, {"Ks_C_5601-1987", "KS_C_5601-1987"},
      {"iso-10646-ucs-2", "ISO-10646-UCS-2"}, {"IBM01140", "IBM01140"},
      // Labels of the web, as browsers read them.
      {"gbk", "GB_2312-80"}, {"X-GBK", "GB_2312-80"}, {"cp936", "GB_2312-80"}, {"gb18030", "GB_2312-80"},
      {"chinese", "GB_2312-80"}, {"x-euc-jp", "EUC-JP"}, {"windows-31j", "SHIFT_JIS"}, {"ms_kanji", "SHIFT_JIS"},
      {"csshiftjis", "SHIFT_JIS"}, {"sjis", "SHIFT_JIS"}, {"big5-hkscs", "BIG5"}, {"koi8", "KOI8-R"},
      {"windows-949", "EUC-KR"}, {"korean", "EUC-KR"}, {"latin1", "WINDOWS-1252"}, {"us-ascii", "WINDOWS-1252"},
      {"iso-8859-9", "WINDOWS-1254"}, {"latin5", "WINDOWS-1254"}, {"utf-16", "UTF-16LE"}, {"unicodefffe", "UTF-16BE"},
      {"utf8", "UTF-8"}, {"unicode-1-1-utf-8", "UTF-8"}, {"866", "CP866"}, {"mac", "MACINTOSH"},
      {"logical", "ISO_8859-8:1988"}, {"csiso2022kr", "ISO-2022-KR"}, {"hz-gb-2312", "HZ-GB-2312"},
      // Sets the table lacks.
      {"tis-620", "WINDOWS-874"}, {"dos-874", "WINDOWS-874"}, {"latin6", "ISO-8859-10"},
      {"iso-8859-13", "ISO-8859-13"}, {"iso8859-14", "ISO-8859-14"}, {"iso-8859-16", "ISO-8859-16"},
      {"koi8-ru", "KOI8-U"}, {"x-mac-ukrainian", "MAC-CYRILLIC"},
      // Names of no set.
      {"replacement", nullptr}, {"x-user-defined", nullptr}, {"tscii", nullptr}, {"utf-8 ", nullptr}, {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const int charset = CharsetOfLabel(c.label);
    if (c.set == nullptr) {
      EXPECT_EQ(charset, -1);
    } else {
      ASSERT_GE(charset, 0);
      EXPECT_STREQ(NameOfCharset(charset), c.set);
    }
  }
  // A web-only set has a number only as a declaration: it is no name of the
  // table's, so a stored setting can never hold it.
  EXPECT_EQ(CharsetName(CharsetOfLabel("tis-620")), nullptr);
  EXPECT_STREQ(IconvCharsetName(CharsetOfLabel("tis-620") | kCharsetDeclared), "WINDOWS-874");
}

}  // namespace
}  // namespace Toveld
