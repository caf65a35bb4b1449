#include "search/Highlighter.h"

#include <unicode/utf16.h>

#include <boost/regex/icu.hpp>

namespace Toveld {
namespace {

using Units = WString::const_iterator;

// The first unit of [p, end) that is a surrogate without its partner, or
// `end`.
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

bool HasUnpairedSurrogate(const WString& text) { return FindUnpairedSurrogate(text.begin(), text.end()) != text.end(); }

// Letters, digits and code units outside ASCII never have a meaning in the
// pattern; everything else is escaped.
bool NeedsEscape(char16_t c) {
  return c < 0x80 && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'));
}

}  // namespace

struct Highlighter::Pattern {
  boost::u32regex regex;
};

Highlighter::Highlighter(const std::vector<WString>& words, WString format) : format_(std::move(format)) {
  WString text = u"(";
  for (size_t i = 0; i < words.size() && i < kMaxHighlightedWords; ++i) {
    // A word with a surrogate without its partner would match no text (Mark
    // never matches across one) and would not compile: it is left out.
    if (HasUnpairedSurrogate(words[i])) continue;
    if (text.size() > 1) text += u'|';
    text += u"\\b";
    for (char16_t c : words[i]) {
      if (NeedsEscape(c)) text += u'\\';
      text += c;
    }
    text += u"\\b";
  }
  if (text.size() == 1) return;  // no word to mark
  text += u')';
  pattern_ = std::make_unique<Pattern>();
  pattern_->regex = boost::make_u32regex(text.begin(), text.end(), boost::regex_constants::perl | boost::regex_constants::icase);
}

Highlighter::~Highlighter() = default;

WString Highlighter::Mark(const WString& text) const {
  if (!pattern_) return text;
  // Boost's UTF-16 matching throws at a surrogate without its partner, which
  // a stored text may hold. Such a unit is read as a character that is no
  // letter (as U+FFFD would be), so no match reaches across it: the runs
  // between them are marked one by one and each such unit is kept as it is.
  Units unpaired = FindUnpairedSurrogate(text.begin(), text.end());
  if (unpaired == text.end()) return boost::u32regex_replace(text, pattern_->regex, format_);
  WString marked;
  Units run = text.begin();
  for (;;) {
    marked += boost::u32regex_replace(WString(run, unpaired), pattern_->regex, format_);
    if (unpaired == text.end()) return marked;
    marked.push_back(*unpaired);
    run = unpaired + 1;
    unpaired = FindUnpairedSurrogate(run, text.end());
  }
}

}  // namespace Toveld
