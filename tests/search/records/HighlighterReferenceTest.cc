// The highlighter marks what the regular expression it stands for marks:
// random texts and words (letters whose lower case is another character,
// characters outside the first plane, combining marks, digits of other
// scripts, punctuation, unpaired surrogates, empty words, words that begin
// or end in a character that is no letter), each marked by the highlighter
// and by Boost.Regex with the expression.
#include <gtest/gtest.h>

#include <unicode/utf16.h>

#include <boost/regex/icu.hpp>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "runtime/Utf8.h"
#include "search/records/Highlighter.h"

namespace Toveld {
namespace {

using Units = WString::const_iterator;

Units FindUnpairedSurrogate(Units p, Units end) {
  for (; p != end; ++p) {
    if (!U16_IS_SURROGATE(*p)) continue;
    if (U16_IS_SURROGATE_LEAD(*p) && end - p > 1 && U16_IS_TRAIL(p[1])) {
      ++p;
      continue;
    }
    return p;
  }
  return end;
}

// "(\bw1\b|\bw2\b|...)" over the first eight words, ASCII characters other
// than letters and digits written by their numbers, replaced
// case-insensitively; the runs
// between unpaired surrogates (which Boost's UTF-16 matching refuses) are
// replaced one by one, and a word holding one is left out.
WString MarkWithRegularExpression(const std::vector<WString>& words, const WString& format, const WString& text) {
  WString pattern = u"(";
  for (size_t i = 0; i < words.size() && i < Highlighter::kMaxHighlightedWords; ++i) {
    if (FindUnpairedSurrogate(words[i].begin(), words[i].end()) != words[i].end()) continue;
    if (pattern.size() > 1) pattern += u'|';
    pattern += u"\\b";
    for (char16_t c : words[i]) {
      const bool plain = c >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
      if (plain) {
        pattern += c;
      } else {
        // Not a backslash before the character: "\'", "\<" and others are
        // assertions.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(c));
        pattern += u"\\x{" + WidenLatin1(hex) + u"}";
      }
    }
    pattern += u"\\b";
  }
  if (pattern.size() == 1) return text;
  pattern += u')';
  const boost::u32regex regex = boost::make_u32regex(pattern.begin(), pattern.end(),
                                                     boost::regex_constants::perl | boost::regex_constants::icase);
  WString marked;
  Units run = text.begin();
  for (;;) {
    const Units unpaired = FindUnpairedSurrogate(run, text.end());
    marked += boost::u32regex_replace(WString(run, unpaired), regex, format);
    if (unpaired == text.end()) return marked;
    marked.push_back(*unpaired);
    run = unpaired + 1;
  }
}

TEST(HighlighterReferenceTest, MarksWhatTheRegularExpressionMarks) {
  const std::vector<WString> pieces = {
      u"a", u"B", u"c", u"ab", u"Ab", u"\u00C9", u"\u00E9", u"\u03A3", u"\u03C3", u"\u03C2", u"\u0130", u"i",
      u"I", u"\u212A", u"k", u"\u00DF", u"\u1E9E", u"\u01C5", u"\u01C6", u"_", u"1", u"\u0663", u" ", u"  ", u".",
      u"+", u"-", u"'", u"\u00A0", u"\t", u"\u0301", u"\uFB00", u"\U00010400", u"\U00010428", u"\U0001F600",
      WString(1, u'\xD83D'), WString(1, u'\xDE00')};
  const std::vector<WString> formats = {u"[$1]", u"<span class='qword'>$1</span>", u"<>"};
  std::mt19937 random(20240611);
  const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  for (int round = 0; round < 10000; ++round) {
    WString text;
    for (size_t n = pick(24); n > 0; --n) text += pieces[pick(pieces.size())];
    std::vector<WString> words;
    for (size_t n = 1 + pick(4); n > 0; --n) {
      switch (pick(5)) {
        case 0:
          words.push_back(pieces[pick(pieces.size())] + pieces[pick(pieces.size())]);
          break;
        case 1:
          // Now and then the empty word.
          words.push_back(pick(8) == 0 ? WString() : pieces[pick(pieces.size())]);
          break;
        default: {
          // A piece of the text, in another case now and then.
          const size_t start = text.empty() ? 0 : pick(text.size());
          WString word = text.substr(start, 1 + pick(6));
          if (pick(2) == 0) {
            for (char16_t& c : word) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
          }
          words.push_back(word);
        }
      }
    }
    const WString& format = formats[pick(formats.size())];
    const WString expected = MarkWithRegularExpression(words, format, text);
    const WString marked = Highlighter(words, format).Mark(text);
    if (marked != expected) {
      std::string described;
      for (const WString& word : words) described += " [" + ToUtf8String(word) + "]";
      ADD_FAILURE() << "text [" << ToUtf8String(text) << "] words" << described << "\n marked   ["
                    << ToUtf8String(marked) << "]\n expected [" << ToUtf8String(expected) << "]";
      break;
    }
  }
}

}  // namespace
}  // namespace Toveld
