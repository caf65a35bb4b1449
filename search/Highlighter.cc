#include "search/Highlighter.h"

#include <boost/regex/icu.hpp>

namespace Toveld {
namespace {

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
  if (words.empty()) return;
  WString text = u"(";
  for (size_t i = 0; i < words.size() && i < kMaxHighlightedWords; ++i) {
    if (i > 0) text += u'|';
    text += u"\\b";
    for (char16_t c : words[i]) {
      if (NeedsEscape(c)) text += u'\\';
      text += c;
    }
    text += u"\\b";
  }
  text += u')';
  pattern_ = std::make_unique<Pattern>();
  pattern_->regex = boost::make_u32regex(text.begin(), text.end(), boost::regex_constants::perl | boost::regex_constants::icase);
}

Highlighter::~Highlighter() = default;

WString Highlighter::Mark(const WString& text) const {
  if (!pattern_) return text;
  return boost::u32regex_replace(text, pattern_->regex, format_);
}

}  // namespace Toveld
