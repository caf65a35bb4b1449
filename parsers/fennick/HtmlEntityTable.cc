/*
 * Turns the name of a character reference into its code point through one constant, sorted array.
 * A binary search that ignores case narrows the array to the names that are equal but for case,
 * then a case-sensitive pass over that short run picks the exact one, falling back to the run's
 * first. ReadHtmlCharacterReference calls Find with the letters after the '&' and takes the code
 * from the entry. Nothing here changes at run time, so calls need no order and no lock.
 */
#include "parsers/fennick/HtmlEntityTable.h"

#include <algorithm>

#include "runtime/Text.h"

namespace Toveld {
namespace {

// The search needs these names in the order CompareNoCase gives them; an entry put elsewhere may
// not be found and can hide others. Where two names differ only in case, the first of them answers
// for any third spelling: "EACUTE" gives 0x00C9 because "Eacute" precedes "eacute", and "DAGGER"
// gives 0x2020 because "dagger" precedes "Dagger". A code has to fit 16 bits and must not be 0,
// which HtmlCharacterReference uses for no reference.
constexpr HtmlEntity kEntities[] = {
    {"Aacute", 0x00C1},  {"aacute", 0x00E1},  {"Acirc", 0x00C2},   {"acirc", 0x00E2},   {"acute", 0x00B4},
    {"AElig", 0x00C6},   {"aelig", 0x00E6},   {"Agrave", 0x00C0},  {"agrave", 0x00E0},  {"alefsym", 0x2135},
    {"Alpha", 0x0391},   {"alpha", 0x03B1},   {"amp", 38},         {"and", 0x2227},     {"ang", 0x2220},
    {"Aring", 0x00C5},   {"aring", 0x00E5},   {"asymp", 0x2248},   {"Atilde", 0x00C3},  {"atilde", 0x00E3},
    {"Auml", 0x00C4},    {"auml", 0x00E4},    {"bdquo", 0x201E},   {"Beta", 0x0392},    {"beta", 0x03B2},
    {"brvbar", 0x00A6},  {"bull", 0x2022},    {"cap", 0x2229},     {"Ccedil", 0x00C7},  {"ccedil", 0x00E7},
    {"cedil", 0x00B8},   {"cent", 0x00A2},    {"Chi", 0x03A7},     {"chi", 0x03C7},     {"circ", 0x02C6},
    {"clubs", 0x2663},   {"cong", 0x2245},    {"copy", 0x00A9},    {"crarr", 0x21B5},   {"cup", 0x222A},
    {"curren", 0x00A4},  {"dagger", 0x2020},  {"Dagger", 0x2021},  {"darr", 0x2193},    {"dArr", 0x21D3},
    {"deg", 0x00B0},     {"Delta", 0x0394},   {"delta", 0x03B4},   {"diams", 0x2666},   {"divide", 0x00F7},
    {"Eacute", 0x00C9},  {"eacute", 0x00E9},  {"Ecirc", 0x00CA},   {"ecirc", 0x00EA},   {"Egrave", 0x00C8},
    {"egrave", 0x00E8},  {"empty", 0x2205},   {"emsp", 0x2003},    {"ensp", 0x2002},    {"Epsilon", 0x0395},
    {"epsilon", 0x03B5}, {"equiv", 0x2261},   {"Eta", 0x0397},     {"eta", 0x03B7},     {"ETH", 0x00D0},
    {"eth", 0x00F0},     {"Euml", 0x00CB},    {"euml", 0x00EB},    {"euro", 0x20AC},    {"exist", 0x2203},
    {"fnof", 0x0192},    {"forall", 0x2200},  {"frac12", 0x00BD},  {"frac14", 0x00BC},  {"frac34", 0x00BE},
    {"frasl", 0x2044},   {"Gamma", 0x0393},   {"gamma", 0x03B3},   {"ge", 0x2265},      {"gt", 62},
    {"harr", 0x2194},    {"hArr", 0x21D4},    {"hearts", 0x2665},  {"hellip", 0x2026},  {"Iacute", 0x00CD},
    {"iacute", 0x00ED},  {"Icirc", 0x00CE},   {"icirc", 0x00EE},   {"iexcl", 0x00A1},   {"Igrave", 0x00CC},
    {"igrave", 0x00EC},  {"image", 0x2111},   {"infin", 0x221E},   {"int", 0x222B},     {"Iota", 0x0399},
    {"iota", 0x03B9},    {"iquest", 0x00BF},  {"isin", 0x2208},    {"Iuml", 0x00CF},    {"iuml", 0x00EF},
    {"Kappa", 0x039A},   {"kappa", 0x03BA},   {"Lambda", 0x039B},  {"lambda", 0x03BB},  {"lang", 0x2329},
    {"laquo", 0x00AB},   {"larr", 0x2190},    {"lArr", 0x21D0},    {"lceil", 0x2308},   {"ldquo", 0x201C},
    {"le", 0x2264},      {"lfloor", 0x230A},  {"lowast", 0x2217},  {"loz", 0x25CA},     {"lrm", 0x200E},
    {"lsaquo", 0x2039},  {"lsquo", 0x2018},   {"lt", 60},          {"macr", 0x00AF},    {"mdash", 0x2014},
    {"micro", 0x00B5},   {"middot", 0x00B7},  {"minus", 0x2212},   {"Mu", 0x039C},      {"mu", 0x03BC},
    {"nabla", 0x2207},   {"nbsp", 32},        {"ndash", 0x2013},   {"ne", 0x2260},      {"ni", 0x220B},
    {"not", 0x00AC},     {"notin", 0x2209},   {"nsub", 0x2284},    {"Ntilde", 0x00D1},  {"ntilde", 0x00F1},
    {"Nu", 0x039D},      {"nu", 0x03BD},      {"Oacute", 0x00D3},  {"oacute", 0x00F3},  {"Ocirc", 0x00D4},
    {"ocirc", 0x00F4},   {"OElig", 0x0152},   {"oelig", 0x0153},   {"Ograve", 0x00D2},  {"ograve", 0x00F2},
    {"oline", 0x203E},   {"Omega", 0x03A9},   {"omega", 0x03C9},   {"Omicron", 0x039F}, {"omicron", 0x03BF},
    {"oplus", 0x2295},   {"or", 0x2228},      {"ordf", 0x00AA},    {"ordm", 0x00BA},    {"Oslash", 0x00D8},
    {"oslash", 0x00F8},  {"Otilde", 0x00D5},  {"otilde", 0x00F5},  {"otimes", 0x2297},  {"Ouml", 0x00D6},
    {"ouml", 0x00F6},    {"para", 0x00B6},    {"part", 0x2202},    {"permil", 0x2030},  {"perp", 0x22A5},
    {"Phi", 0x03A6},     {"phi", 0x03C6},     {"Pi", 0x03A0},      {"pi", 0x03C0},      {"piv", 0x03D6},
    {"plusmn", 0x00B1},  {"pound", 0x00A3},   {"prime", 0x2032},   {"Prime", 0x2033},   {"prod", 0x220F},
    {"prop", 0x221D},    {"Psi", 0x03A8},     {"psi", 0x03C8},     {"quot", 34},        {"radic", 0x221A},
    {"rang", 0x232A},    {"raquo", 0x00BB},   {"rarr", 0x2192},    {"rArr", 0x21D2},    {"rceil", 0x2309},
    {"rdquo", 0x201D},   {"real", 0x211C},    {"reg", 0x00AE},     {"rfloor", 0x230B},  {"Rho", 0x03A1},
    {"rho", 0x03C1},     {"rlm", 0x200F},     {"rsaquo", 0x203A},  {"rsquo", 0x2019},   {"sbquo", 0x201A},
    {"Scaron", 0x0160},  {"scaron", 0x0161},  {"sdot", 0x22C5},    {"sect", 0x00A7},    {"shy", 0x00AD},
    {"Sigma", 0x03A3},   {"sigma", 0x03C3},   {"sigmaf", 0x03C2},  {"sim", 0x223C},     {"spades", 0x2660},
    {"sub", 0x2282},     {"sube", 0x2286},    {"sum", 0x2211},     {"sup", 0x2283},     {"sup1", 0x00B9},
    {"sup2", 0x00B2},    {"sup3", 0x00B3},    {"supe", 0x2287},    {"szlig", 0x00DF},   {"Tau", 0x03A4},
    {"tau", 0x03C4},     {"there4", 0x2234},  {"Theta", 0x0398},   {"theta", 0x03B8},   {"thetasym", 0x03D1},
    {"thinsp", 0x2009},  {"THORN", 0x00DE},   {"thorn", 0x00FE},   {"tilde", 0x02DC},   {"times", 0x00D7},
    {"trade", 0x2122},   {"Uacute", 0x00DA},  {"uacute", 0x00FA},  {"uarr", 0x2191},    {"uArr", 0x21D1},
    {"Ucirc", 0x00DB},   {"ucirc", 0x00FB},   {"Ugrave", 0x00D9},  {"ugrave", 0x00F9},  {"uml", 0x00A8},
    {"upsih", 0x03D2},   {"Upsilon", 0x03A5}, {"upsilon", 0x03C5}, {"Uuml", 0x00DC},    {"uuml", 0x00FC},
    {"weierp", 0x2118},  {"Xi", 0x039E},      {"xi", 0x03BE},      {"Yacute", 0x00DD},  {"yacute", 0x00FD},
    {"yen", 0x00A5},     {"Yuml", 0x0178},    {"yuml", 0x00FF},    {"Zeta", 0x0396},    {"zeta", 0x03B6},
    {"zwj", 0x200D},     {"zwnj", 0x200C},
};

// The two overloads let the one generic comparator in Find take an entry or a plain name on either
// side: equal_range calls it as (entry, name) to find where the run starts and as (name, entry) to
// find where it ends.
std::string_view NameOf(const HtmlEntity& entry) { return entry.name; }
std::string_view NameOf(std::string_view name) { return name; }

}  // namespace

// The span takes its size from the array, so an added entry appears here with no count to update.
std::span<const HtmlEntity> HtmlEntityTable::Entries() { return kEntities; }

// Whole names are compared, so "cop" gives null and not the entry of "copy"; an empty name gives
// null as well. The pointer returned leads into the constant array: it needs no release and does
// not depend on the life of `name`.
const HtmlEntity* HtmlEntityTable::Find(std::string_view name) {
  // The names equal to `name` ignoring case stand together, in table order.
  const auto [first, last] =
      std::equal_range(std::begin(kEntities), std::end(kEntities), name,
                       [](const auto& a, const auto& b) { return CompareNoCase(NameOf(a), NameOf(b)) < 0; });
  // Byte-exact comparison keeps pairs apart that the search treats as equal: "Prime" gives 0x2033
  // and "prime" 0x2032. The run holds at most two entries with the present table.
  for (const HtmlEntity* entry = first; entry != last; ++entry) {
    if (name == entry->name) return entry;
  }
  // Reached when no spelling matches exactly: "DARR" gives "darr", 0x2193, and not "dArr". With an
  // empty run, `first` is only the place where the name would be inserted, possibly the array's
  // end, so it must not be returned.
  return first != last ? first : nullptr;
}

}  // namespace Toveld
