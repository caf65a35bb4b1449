// CharacterEncodingTable: the character encodings a document may be in, by
// encoding number, each with the charset name the document parser's
// converter knows it by and a description to show. The parser plug-in
// numbers encodings the same way.
#pragma once

#include <array>

namespace Toveld {

// One row of kCharacterEncodingTable. A row does not hold its own encoding number: the number is
// its position in the array, so a row copied out without its index no longer tells which encoding
// number it had.
struct CharacterEncoding {
  // A lookup key and not display text, so its exact spelling matters: ISO_8859-1 is written with
  // an underscore but ISO-8859-15 with a hyphen.
  const char* name;
  // For display only. It cannot serve as a key, because the CP869 and IBM869 rows share one text.
  const char* description;
};

// Indexed from 0: 0 is ISO_8859-1, 13 is UTF-8 and 62, the last, is IBM424. Inserting, removing or
// sorting rows would shift the numbers of the rows behind them, so a new encoding goes at the end
// with the array size raised to match. More rows than the size fail to compile, while fewer leave
// null pointers in the remaining rows. operator[] does not check the range, so a number from
// outside must be compared with size() first.
inline constexpr std::array<CharacterEncoding, 63> kCharacterEncodingTable = {{
    {"ISO_8859-1", "Western European (ISO)"},
    {"WINDOWS-1252", "Western European (Windows)"},
    {"IBM850", "Western European (DOS)"},
    {"MACINTOSH", "Western European (Mac)"},
    {"WINDOWS-1250", "Central European (Windows)"},
    {"IBM852", "Central European (DOS)"},
    {"ISO_8859-2:1987", "Central European (ISO)"},
    {"ANSI_X3.4-1968", "US-ASCII"},
    {"ISO-10646-UCS-2", "Unicode (UTF-16)"},
    {"ISO-10646-UCS-4", "Unicode (UTF-32)"},
    {"UTF-16BE", "Unicode (Big-Endian)"},
    {"UTF-16LE", "Unicode (Little-Endian)"},
    {"UTF-7", "Unicode (UTF-7)"},
    {"UTF-8", "Unicode (UTF-8)"},
    {"BIG5", "Chinese Traditional (Big5)"},
    {"GB_2312-80", "Chinese Simplified (GB2312)"},
    {"HZ-GB-2312", "Chinese Simplified (HZ)"},
    {"ISO-2022-CN", "Chinese (ISO-2022-CN)"},
    {"ISO-2022-CN-EXT", "Chinese (ISO-2022-CN-EXT)"},
    {"SHIFT_JIS", "Japanese (Shift-JIS)"},
    {"EUC-JP", "Japanese (EUC)"},
    {"ISO-2022", "Japanese (ISO-2002)"},
    {"ISO-2022-JP", "Japanese (ISO-2022-JP)"},
    {"ISO-2022-JP-2", "Japanese (ISO-2022-JP-2)"},
    {"ISO-2022-KR", "Korean (ISO)"},
    {"EUC-KR", "Korean (EUC)"},
    {"KS_C_5601-1987", "Korean"},
    {"KOI8-R", "Cyrillic (KOI8-R)"},
    {"CP866", "Cyrillic (DOS)"},
    {"IBM857", "Turkish (DOS)"},
    {"IBM861", "Icelandic (DOS)"},
    {"ISO_8859-4:1988", "Baltic (ISO)"},
    {"WINDOWS-1257", "Baltic (Windows)"},
    {"ISO_8859-5:1988", "Cyrillic (ISO)"},
    {"WINDOWS-1251", "Cyrillic (Windows)"},
    {"ISO_8859-6:1987", "Arabic (ISO)"},
    {"WINDOWS-1256", "Arabic (Windows)"},
    {"ISO_8859-7:1987", "Greek (ISO)"},
    {"WINDOWS-1253", "Greek (Windows)"},
    {"CP869", "Greek, Modern (DOS)"},
    {"IBM869", "Greek, Modern (DOS)"},
    {"ISO_8859-8:1988", "Hebrew (ISO-Visual)"},
    {"WINDOWS-1255", "Hebrew (Windows)"},
    {"ISO_8859-9:1989", "Turkish (ISO)"},
    {"WINDOWS-1254", "Turkish (Windows)"},
    {"SCSU", "SCSU"},
    {"ISO_8859-3:1988", "Latin 3 (ISO)"},
    {"ISO-8859-15", "Latin 9 (ISO)"},
    {"WINDOWS-1258", "Vietnamese (Windows)"},
    {"IBM01140", "IBM EBCDIC (US-Canada-Euro)"},
    {"IBM01141", "IBM EBCDIC (Germany-Euro)"},
    {"IBM01142", "IBM EBCDIC (Denmark-Norway-Euro)"},
    {"IBM01143", "IBM EBCDIC (Finland-Sweden-Euro)"},
    {"IBM1026", "IBM EBCDIC (Turkish Latin-5)"},
    {"IBM273", "IBM EBCDIC (Germany)"},
    {"IBM277", "IBM EBCDIC (Denmark-Norway)"},
    {"IBM278", "IBM EBCDIC (Finland-Sweden)"},
    {"IBM280", "IBM EBCDIC (Italy)"},
    {"IBM284", "IBM EBCDIC (Spain)"},
    {"IBM285", "IBM EBCDIC (UK)"},
    {"IBM290", "IBM EBCDIC (Japanese katakana)"},
    {"IBM420", "IBM EBCDIC (Arabic)"},
    {"IBM424", "IBM EBCDIC (Hebrew)"},
}};

}  // namespace Toveld
