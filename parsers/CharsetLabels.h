// CharsetLabels: the names by which documents, transports and settings name
// a character set, and the set of the parser contract each one names: the
// one rule for every place a name comes from (an HTTP header's charset, a
// page's "meta", a crawler's setting by the table's name).
//
// A name is, compared without letter case:
// - a name of the contract's table (CharsetTable), which names its own
//   number;
// - a label of the web's encoding standard, which names the set browsers
//   read under it ("gbk", "cp936" and "x-gbk" read as GBK, that is GB_2312-80
//   read as browsers read it; "windows-31j" and "ms_kanji" as Shift_JIS;
//   "korean" and "windows-949" as EUC-KR; "iso-8859-9" as windows-1254; the
//   labels of ISO-8859-1 and US-ASCII as windows-1252); where the table lacks
//   the set (windows-874, ISO-8859-10, -13, -14, -16, KOI8-U and Mac
//   Cyrillic), one of the web-only sets below. Labels the standard gives
//   its "replacement" encoding (ISO-2022-KR, ISO-2022-CN, HZ-GB-2312) name
//   the table's own sets of those names: the parsers convert such documents
//   before they read their markup, so the sets cannot hide markup from
//   them. "iso-10646-ucs-2" stays the table's UCS-2 (big-endian), and
//   "x-user-defined" names no set;
// - a Windows code page name of a set of the table ("cp936", "cp949",
//   "cp932", "cp950") or "koi8r".
// Any other name names no set of the table.
//
// Header-only: the server and the parser library each compile their own
// copy, and so agree. Stateless; any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace Toveld {

// The number of the first web-only set: the web-only sets follow the 63
// of CharsetTable (ParserContract.h).
inline constexpr int kFirstWebOnlyCharset = 63;

// Sets a label of the web names that the table lacks, numbered from
// kFirstWebOnlyCharset on. Only a declaration (kCharsetDeclared) or a
// document's own "meta" names them: no client chooses them by number, and
// a number of theirs without kCharsetDeclared names no set. The names are
// glibc's.
inline constexpr int kWebOnlyCharsetCount = 7;
inline constexpr const char* WebOnlyCharsetTable[kWebOnlyCharsetCount] = {
    "WINDOWS-874", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14", "ISO-8859-16", "KOI8-U", "MAC-CYRILLIC"};

// Whether `a` and `b` are the same name, ASCII letters compared without
// case.
constexpr bool SameCharsetName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The set the label (not a name of the table) names; -1 for none.
constexpr int CharsetOfWebLabel(std::string_view label) {
  constexpr int kWindows874 = kFirstWebOnlyCharset;
  constexpr int kIso8859_10 = kFirstWebOnlyCharset + 1;
  constexpr int kIso8859_13 = kFirstWebOnlyCharset + 2;
  constexpr int kIso8859_14 = kFirstWebOnlyCharset + 3;
  constexpr int kIso8859_16 = kFirstWebOnlyCharset + 4;
  constexpr int kKoi8U = kFirstWebOnlyCharset + 5;
  constexpr int kMacCyrillic = kFirstWebOnlyCharset + 6;
  constexpr struct {
    std::string_view label;
    int charset;
  } kLabels[] = {
      // UTF-8
      {"unicode-1-1-utf-8", 13}, {"unicode11utf8", 13}, {"unicode20utf8", 13}, {"utf-8", 13}, {"utf8", 13},
      {"x-unicode20utf8", 13},
      // IBM866
      {"866", 28}, {"cp866", 28}, {"csibm866", 28}, {"ibm866", 28},
      // ISO-8859-2
      {"csisolatin2", 6}, {"iso-8859-2", 6}, {"iso-ir-101", 6}, {"iso8859-2", 6}, {"iso88592", 6},
      {"iso_8859-2", 6}, {"iso_8859-2:1987", 6}, {"l2", 6}, {"latin2", 6},
      // ISO-8859-3
      {"csisolatin3", 46}, {"iso-8859-3", 46}, {"iso-ir-109", 46}, {"iso8859-3", 46}, {"iso88593", 46},
      {"iso_8859-3", 46}, {"iso_8859-3:1988", 46}, {"l3", 46}, {"latin3", 46},
      // ISO-8859-4
      {"csisolatin4", 31}, {"iso-8859-4", 31}, {"iso-ir-110", 31}, {"iso8859-4", 31}, {"iso88594", 31},
      {"iso_8859-4", 31}, {"iso_8859-4:1988", 31}, {"l4", 31}, {"latin4", 31},
      // ISO-8859-5
      {"csisolatincyrillic", 33}, {"cyrillic", 33}, {"iso-8859-5", 33}, {"iso-ir-144", 33}, {"iso8859-5", 33},
      {"iso88595", 33}, {"iso_8859-5", 33}, {"iso_8859-5:1988", 33},
      // ISO-8859-6
      {"arabic", 35}, {"asmo-708", 35}, {"csiso88596e", 35}, {"csiso88596i", 35}, {"csisolatinarabic", 35},
      {"ecma-114", 35}, {"iso-8859-6", 35}, {"iso-8859-6-e", 35}, {"iso-8859-6-i", 35}, {"iso-ir-127", 35},
      {"iso8859-6", 35}, {"iso88596", 35}, {"iso_8859-6", 35}, {"iso_8859-6:1987", 35},
      // ISO-8859-7
      {"csisolatingreek", 37}, {"ecma-118", 37}, {"elot_928", 37}, {"greek", 37}, {"greek8", 37},
      {"iso-8859-7", 37}, {"iso-ir-126", 37}, {"iso8859-7", 37}, {"iso88597", 37}, {"iso_8859-7", 37},
      {"iso_8859-7:1987", 37}, {"sun_eu_greek", 37},
      // ISO-8859-8 and ISO-8859-8-I, which differ only in how text is laid out
      {"csiso88598e", 41}, {"csisolatinhebrew", 41}, {"hebrew", 41}, {"iso-8859-8", 41}, {"iso-8859-8-e", 41},
      {"iso-ir-138", 41}, {"iso8859-8", 41}, {"iso88598", 41}, {"iso_8859-8", 41}, {"iso_8859-8:1988", 41},
      {"visual", 41}, {"csiso88598i", 41}, {"iso-8859-8-i", 41}, {"logical", 41},
      // ISO-8859-10
      {"csisolatin6", kIso8859_10}, {"iso-8859-10", kIso8859_10}, {"iso-ir-157", kIso8859_10},
      {"iso8859-10", kIso8859_10}, {"iso885910", kIso8859_10}, {"l6", kIso8859_10}, {"latin6", kIso8859_10},
      // ISO-8859-13, -14, -16
      {"iso-8859-13", kIso8859_13}, {"iso8859-13", kIso8859_13}, {"iso885913", kIso8859_13},
      {"iso-8859-14", kIso8859_14}, {"iso8859-14", kIso8859_14}, {"iso885914", kIso8859_14},
      {"iso-8859-16", kIso8859_16},
      // ISO-8859-15
      {"csisolatin9", 47}, {"iso-8859-15", 47}, {"iso8859-15", 47}, {"iso885915", 47}, {"iso_8859-15", 47},
      {"l9", 47},
      // KOI8-R, KOI8-U
      {"cskoi8r", 27}, {"koi", 27}, {"koi8", 27}, {"koi8-r", 27}, {"koi8_r", 27}, {"koi8r", 27},
      {"koi8-ru", kKoi8U}, {"koi8-u", kKoi8U},
      // macintosh, x-mac-cyrillic
      {"csmacintosh", 3}, {"mac", 3}, {"macintosh", 3}, {"x-mac-roman", 3},
      {"x-mac-cyrillic", kMacCyrillic}, {"x-mac-ukrainian", kMacCyrillic},
      // windows-874
      {"dos-874", kWindows874}, {"iso-8859-11", kWindows874}, {"iso8859-11", kWindows874},
      {"iso885911", kWindows874}, {"tis-620", kWindows874}, {"windows-874", kWindows874},
      // windows-1250 to windows-1258
      {"cp1250", 4}, {"windows-1250", 4}, {"x-cp1250", 4},
      {"cp1251", 34}, {"windows-1251", 34}, {"x-cp1251", 34},
      {"ansi_x3.4-1968", 1}, {"ascii", 1}, {"cp1252", 1}, {"cp819", 1}, {"csisolatin1", 1}, {"ibm819", 1},
      {"iso-8859-1", 1}, {"iso-ir-100", 1}, {"iso8859-1", 1}, {"iso88591", 1}, {"iso_8859-1", 1},
      {"iso_8859-1:1987", 1}, {"l1", 1}, {"latin1", 1}, {"us-ascii", 1}, {"windows-1252", 1}, {"x-cp1252", 1},
      {"cp1253", 38}, {"windows-1253", 38}, {"x-cp1253", 38},
      {"cp1254", 44}, {"csisolatin5", 44}, {"iso-8859-9", 44}, {"iso-ir-148", 44}, {"iso8859-9", 44},
      {"iso88599", 44}, {"iso_8859-9", 44}, {"iso_8859-9:1989", 44}, {"l5", 44}, {"latin5", 44},
      {"windows-1254", 44}, {"x-cp1254", 44},
      {"cp1255", 42}, {"windows-1255", 42}, {"x-cp1255", 42},
      {"cp1256", 36}, {"windows-1256", 36}, {"x-cp1256", 36},
      {"cp1257", 32}, {"windows-1257", 32}, {"x-cp1257", 32},
      {"cp1258", 48}, {"windows-1258", 48}, {"x-cp1258", 48},
      // GBK and gb18030, which browsers read alike
      {"chinese", 15}, {"csgb2312", 15}, {"csiso58gb231280", 15}, {"gb2312", 15}, {"gb_2312", 15},
      {"gb_2312-80", 15}, {"gbk", 15}, {"iso-ir-58", 15}, {"x-gbk", 15}, {"gb18030", 15}, {"cp936", 15},
      // Big5
      {"big5", 14}, {"big5-hkscs", 14}, {"cn-big5", 14}, {"csbig5", 14}, {"x-x-big5", 14}, {"cp950", 14},
      // EUC-JP, ISO-2022-JP, Shift_JIS
      {"cseucpkdfmtjapanese", 20}, {"euc-jp", 20}, {"x-euc-jp", 20},
      {"csiso2022jp", 22}, {"iso-2022-jp", 22},
      {"csshiftjis", 19}, {"ms932", 19}, {"ms_kanji", 19}, {"shift-jis", 19}, {"shift_jis", 19}, {"sjis", 19},
      {"windows-31j", 19}, {"x-sjis", 19}, {"cp932", 19},
      // EUC-KR
      {"cseuckr", 25}, {"csksc56011987", 25}, {"euc-kr", 25}, {"iso-ir-149", 25}, {"korean", 25},
      {"ks_c_5601-1987", 25}, {"ks_c_5601-1989", 25}, {"ksc5601", 25}, {"ksc_5601", 25}, {"windows-949", 25},
      {"cp949", 25},
      // The standard's "replacement" labels, read in the table's sets
      {"csiso2022kr", 24}, {"iso-2022-kr", 24}, {"iso-2022-cn", 17}, {"iso-2022-cn-ext", 18},
      {"hz-gb-2312", 16},
      // UTF-16BE, UTF-16LE
      {"unicodefffe", 10}, {"utf-16be", 10},
      {"csunicode", 11}, {"ucs-2", 11}, {"unicode", 11}, {"unicodefeff", 11},
      {"utf-16", 11}, {"utf-16le", 11},
  };
  for (const auto& entry : kLabels) {
    if (SameCharsetName(label, entry.label)) return entry.charset;
  }
  return -1;
}

}  // namespace Toveld
