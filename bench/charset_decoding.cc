// charset_decoding: the time the text and HTML parsers take to read a
// document in each character set of the table, for valid text, for text
// half of whose bytes are invalid in the set and for text that is all
// invalid: the figure behind the bound that decoding with replacement costs
// time in proportion to the bytes, whatever they are.
//
//   charset_decoding [--bytes N] [--runs R] [--set NUMBER]
//
// For each set (default: all 63 of the table; a set without a converter is
// listed as such) it builds, from a fixed seed, N bytes (default 262,144)
// of:
//   valid  words of the characters the set can write (ASCII, Latin,
//          Cyrillic, Greek, Hebrew, Arabic, Thai, kana, Hangul, ideographs),
//          written by glibc's converter for the set;
//   half   runs of such words and, between them, as many bytes of a unit
//          the set cannot read;
//   all    a unit the set cannot read, repeated.
// The units tried as unreadable are a single byte, a UTF-8 sequence beyond
// U+10FFFF, ASCII letters in groups of four (as UCS-4 they are beyond
// U+10FFFF) and lone surrogates; each one every unit of which glibc refuses
// is measured, and the slowest is shown. A set in which every byte is a
// character has no invalid input ("-").
//
// Each input is parsed R times (default 3) by the text parser and, after
// "<body>" (written in the set), by the HTML parser, both reading it in the set as declared;
// the best time is shown in nanoseconds a byte, "text/html" (valid input
// that a parser reads with U+FFFD, a fault, is marked "!"). The last lines
// state the bound: the slowest nanoseconds a byte of any set and input, in
// each parser, and the largest ratio of a set's all-invalid time to its
// valid time.
//
// The inputs depend only on glibc's writers and the seed, so the program
// built at two commits times the same bytes.
#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "index/DocumentInterfaces.h"
#include "parsers/HostCallbackTable.h"
#include "parsers/ParserContract.h"
#include "parsers/fennick/HTMLParser.h"
#include "parsers/fennick/HostFunctions.h"
#include "parsers/fennick/TextParser.h"

namespace Toveld {
namespace {

// The glibc set whose writer makes the set's valid input: the table's name,
// except where glibc knows the set by another.
const char* WriterName(int charset) {
  switch (charset) {
    case 0:
    case 7: return "WINDOWS-1252";
    case 8: return "UCS-2BE";
    case 9: return "UCS-4";
    case 15: return "GB2312";
    case 26: return "UHC";
    case 49: return "IBM1140";
    case 50: return "IBM1141";
    case 51: return "IBM1142";
    case 52: return "IBM1143";
    default: return CharsetTable[charset];
  }
}

// `bytes` converted by glibc from the set `from` to the set `to`, shifted
// back to its start at the end; empty when glibc cannot convert them all.
std::string Recoded(const char* to, const char* from, const std::string& bytes) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string converted(bytes.size() * 8 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* out = converted.data();
  size_t outLeft = converted.size();
  const bool whole = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
  iconv(converter, nullptr, nullptr, &out, &outLeft);
  iconv_close(converter);
  if (!whole) return std::string();
  converted.resize(converted.size() - outLeft);
  return converted;
}

// `utf8` written by glibc in `set`; empty when it cannot be.
std::string Written(const char* set, const std::string& utf8) { return Recoded(set, "UTF-8", utf8); }

// `bytes` read by glibc in `set`, as UTF-8; empty when it stops.
std::string Read(const char* set, const std::string& bytes) { return Recoded("UTF-8", set, bytes); }

// Whether glibc refuses every unit of `bytes` read in `set`: each byte it
// stops at, skipped, leaves only more it stops at.
bool AllRefused(const char* set, const std::string& bytes) {
  iconv_t converter = iconv_open("UTF-16LE", set);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* next = out.data();
  size_t outLeft = out.size();
  bool refused = true;
  while (inLeft > 0) {
    const size_t before = outLeft;
    if (iconv(converter, &in, &inLeft, &next, &outLeft) != static_cast<size_t>(-1) || outLeft != before) {
      refused = false;
      break;
    }
    ++in;
    --inLeft;
  }
  iconv_close(converter);
  return refused;
}

// The characters words are made of, in UTF-8.
const std::vector<std::string>& Alphabet() {
  static const std::vector<std::string> letters = [] {
    std::vector<std::string> all;
    const auto add = [&all](char32_t first, char32_t last) {
      for (char32_t c = first; c <= last; ++c) {
        std::string utf8;
        if (c < 0x80) {
          utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
          utf8 += static_cast<char>(0xC0 | (c >> 6));
          utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          utf8 += static_cast<char>(0xE0 | (c >> 12));
          utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
        all.push_back(utf8);
      }
    };
    add('a', 'z');
    add('A', 'Z');
    add(0xE0, 0xFF);    // Latin
    add(0x430, 0x44F);  // Cyrillic
    add(0x3B1, 0x3C9);  // Greek
    add(0x5D0, 0x5EA);  // Hebrew
    add(0x627, 0x64A);  // Arabic
    add(0xE01, 0xE2E);  // Thai
    add(0x3041, 0x3093);  // Hiragana
    add(0xAC00, 0xAC40);  // Hangul
    add(0x4E00, 0x4E40);  // ideographs
    return all;
  }();
  return letters;
}

// The letters of Alphabet() that `set` writes, ASCII's first.
std::vector<std::string> LettersOf(const char* set) {
  std::vector<std::string> letters;
  for (const std::string& letter : Alphabet()) {
    if (!Written(set, letter).empty()) letters.push_back(letter);
  }
  return letters;
}

// A word of 2 to 8 letters and a space, in UTF-8: ASCII letters half the
// time.
std::string Word(const std::vector<std::string>& letters, std::mt19937& random) {
  std::string word;
  const size_t length = 2 + random() % 7;
  const size_t ascii = std::min<size_t>(52, letters.size());
  for (size_t i = 0; i < length; ++i) {
    word += random() % 2 == 0 ? letters[random() % ascii] : letters[random() % letters.size()];
  }
  return word + " ";
}

// HZ-GB-2312, which glibc does not write: ASCII words and GB2312 pairs
// between "~{" and "~}".
std::string HzWords(size_t bytes, std::mt19937& random) {
  std::string text;
  while (text.size() < bytes) {
    if (random() % 2 == 0) {
      text += "~{";
      for (int i = 0; i < 3; ++i) {
        text += static_cast<char>(0x30 + random() % 0x20);
        text += static_cast<char>(0x21 + random() % 0x5E);
      }
      text += "~} ";
    } else {
      text += "word ";
    }
  }
  return text;
}

// `bytes` bytes of valid text in the set, made of whole runs of at most
// `run` bytes each (every run shifted back to its set's start).
std::vector<std::string> ValidRuns(int charset, size_t bytes, size_t run, std::mt19937& random) {
  std::vector<std::string> runs;
  size_t total = 0;
  if (charset == 16) {
    while (total < bytes) {
      runs.push_back(HzWords(run, random));
      total += runs.back().size();
    }
    return runs;
  }
  const char* set = WriterName(charset);
  const std::vector<std::string> letters = LettersOf(set);
  if (letters.empty()) return runs;
  while (total < bytes) {
    std::string utf8;
    while (utf8.size() < run) utf8 += Word(letters, random);
    std::string written = Written(set, utf8);
    // A run glibc does not read back as it wrote it is no valid input
    // (its ISO-2022-CN reader misreads a second designation after a shift).
    if (written.empty() || Read(set, written) != utf8) continue;
    total += written.size();
    runs.push_back(std::move(written));
  }
  return runs;
}

// The units tried as unreadable in a set.
const std::vector<std::string>& Unreadable() {
  static const std::vector<std::string> units = [] {
    std::vector<std::string> all = {"\xF4\x90\x80\x80", "abcd", std::string("\xD8\0", 2), std::string("\0\xDC", 2)};
    for (int byte = 0xFF; byte >= 0; --byte) all.push_back(std::string(1, static_cast<char>(byte)));
    return all;
  }();
  return units;
}

// The units of Unreadable() that `set` refuses throughout; of the single
// bytes only the first.
std::vector<std::string> UnreadableIn(int charset) {
  // HZ is 7-bit: no byte above 0x7F is text in it.
  if (charset == 16) return {"\xFF"};
  std::vector<std::string> units;
  const char* set = WriterName(charset);
  bool byteFound = false;
  for (const std::string& unit : Unreadable()) {
    if (unit.size() == 1 && byteFound) continue;
    std::string repeated;
    for (int i = 0; i < 16; ++i) repeated += unit;
    if (!AllRefused(set, repeated)) continue;
    units.push_back(unit);
    byteFound = byteFound || unit.size() == 1;
  }
  return units;
}

// The best time, in nanoseconds a byte, of `runs` parses of `input` in the
// declared `charset`; a negative value when the parser gives no document.
// `*replaced` tells whether the text holds U+FFFD.
double BestParse(bool html, const std::string& input, int charset, int runs, bool* replaced) {
  double best = -1;
  for (int run = 0; run < runs; ++run) {
    std::unique_ptr<IDocumentParser, InterfaceReleaser> parser(html ? static_cast<IDocumentParser*>(new HTMLParser())
                                                                    : new TextParser());
    bool index = true;
    bool follow = true;
    const auto start = std::chrono::steady_clock::now();
    IDocument* document = parser->Parse(input.data(), static_cast<int>(input.size()), charset | kCharsetDeclared,
                                        &index, &follow, nullptr, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (document == nullptr) return -1;
    const WChar* text = document->GetText();
    *replaced = std::char_traits<WChar>::find(text, std::char_traits<WChar>::length(text), WChar{0xFFFD}) != nullptr;
    document->Release();
    const double perByte = seconds * 1e9 / static_cast<double>(input.size());
    if (best < 0 || perByte < best) best = perByte;
  }
  return best;
}

struct Figures {
  double text = -1;
  double html = -1;
  // A parse's text held U+FFFD.
  bool replaced = false;
};

// The input of the HTML parser begins with "<body>", written in the set.
Figures Measure(const std::string& input, int charset, int runs) {
  const std::string body = charset == 16 ? std::string("<body>") : Written(WriterName(charset), "<body>");
  bool replacedInText = false;
  bool replacedInHtml = false;
  const double text = BestParse(false, input, charset, runs, &replacedInText);
  const double html = BestParse(true, body + input, charset, runs, &replacedInHtml);
  return {text, html, replacedInText || replacedInHtml};
}

// "text/html"; valid input that a parser read with U+FFFD is marked "!".
std::string Shown(const Figures& figures, bool valid) {
  if (figures.text < 0) return "-";
  char cell[48];
  std::snprintf(cell, sizeof cell, "%s%.1f/%.1f", valid && figures.replaced ? "!" : "", figures.text, figures.html);
  return cell;
}

int Run(int argc, char** argv) {
  size_t bytes = 262144;
  int runs = 3;
  int only = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--bytes") == 0) {
      bytes = std::strtoul(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--runs") == 0) {
      runs = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--set") == 0) {
      only = std::atoi(argv[i + 1]);
    } else {
      std::fprintf(stderr, "usage: charset_decoding [--bytes N] [--runs R] [--set NUMBER]\n");
      return 2;
    }
  }
  if ((argc - 1) % 2 != 0 || bytes == 0 || runs <= 0) {
    std::fprintf(stderr, "usage: charset_decoding [--bytes N] [--runs R] [--set NUMBER]\n");
    return 2;
  }
  StoreHostFunctions(MakeHostCallbacks());
  std::printf("charset_decoding: %zu bytes a document, best of %d parses, nanoseconds a byte (text/html)\n", bytes,
              runs);
  std::printf("%-20s %14s %14s %14s  %s\n", "set", "valid", "half", "all", "slowest unreadable unit");
  Figures worst;
  double worstRatio = 0;
  std::string worstText, worstHtml, worstRatioSet;
  for (int charset = 0; charset < kCharsetCount; ++charset) {
    if (only >= 0 && charset != only) continue;
    std::mt19937 random(static_cast<unsigned>(charset) + 1);
    const std::vector<std::string> valid = ValidRuns(charset, bytes, 64, random);
    std::string validInput;
    for (const std::string& run : valid) validInput += run;
    const Figures validFigures = Measure(validInput, charset, runs);
    const std::string name = std::to_string(charset) + " " + CharsetTable[charset];
    if (validFigures.text < 0) {
      std::printf("%-20s %14s\n", name.c_str(), "no converter");
      continue;
    }
    Figures half, all;
    std::string slowestUnit = "-";
    for (const std::string& unit : UnreadableIn(charset)) {
      std::string allInput;
      while (allInput.size() < bytes) allInput += unit;
      std::string halfInput;
      for (size_t i = 0; halfInput.size() < bytes && i < valid.size(); ++i) {
        halfInput += valid[i];
        for (size_t added = 0; added < valid[i].size(); added += unit.size()) halfInput += unit;
      }
      const Figures allFigures = Measure(allInput, charset, runs);
      const Figures halfFigures = Measure(halfInput, charset, runs);
      if (std::max(allFigures.text, allFigures.html) > std::max(all.text, all.html)) {
        all = allFigures;
        char shown[32] = "";
        for (const char c : unit) std::snprintf(shown + std::strlen(shown), 4, "%02X", static_cast<unsigned char>(c));
        slowestUnit = shown;
      }
      if (std::max(halfFigures.text, halfFigures.html) > std::max(half.text, half.html)) half = halfFigures;
    }
    std::printf("%-20s %14s %14s %14s  %s\n", name.c_str(), Shown(validFigures, true).c_str(),
                Shown(half, false).c_str(), Shown(all, false).c_str(), slowestUnit.c_str());
    for (const Figures& f : {validFigures, half, all}) {
      if (f.text > worst.text) {
        worst.text = f.text;
        worstText = name;
      }
      if (f.html > worst.html) {
        worst.html = f.html;
        worstHtml = name;
      }
    }
    if (all.text > 0) {
      const double ratio = std::max(all.text / validFigures.text, all.html / validFigures.html);
      if (ratio > worstRatio) {
        worstRatio = ratio;
        worstRatioSet = name;
      }
    }
  }
  std::printf("bound: text parser at most %.1f ns a byte (%s), HTML parser at most %.1f ns a byte (%s)\n",
              worst.text, worstText.c_str(), worst.html, worstHtml.c_str());
  std::printf("bound: all-invalid input at most %.1f times the valid input's time of the same set (%s)\n", worstRatio,
              worstRatioSet.c_str());
  return 0;
}

}  // namespace
}  // namespace Toveld

int main(int argc, char** argv) { return Toveld::Run(argc, argv); }
