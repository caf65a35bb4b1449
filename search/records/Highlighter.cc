#include "search/records/Highlighter.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

#include <boost/regex/icu.hpp>

#include "index/analysis/CJKProcessing.h"

namespace Toveld {
namespace {

// The characters a word boundary separates from the others: those of the
// class "\w" as Boost.Regex's ICU form reads it.
class WordCharacters {
 public:
  WordCharacters() {
    const UChar32 w = u'w';
    mask_ = traits_.lookup_classname(&w, &w + 1);
  }
  bool Holds(UChar32 c) const { return traits_.isctype(c, mask_); }

 private:
  boost::icu_regex_traits traits_;
  boost::icu_regex_traits::char_class_type mask_;
};

const WordCharacters& WordCharacterClass() {
  static const WordCharacters characters;
  return characters;
}

// The system's lower-casing of a character, as the expression's
// case-insensitive match has it.
UChar32 Lower(UChar32 c) { return static_cast<UChar32>(LowerCaseCodePoint(static_cast<char32_t>(c))); }

// The character at `i`, which moves past it.
UChar32 NextCharacter(const WString& text, size_t& i) {
  UChar32 c;
  U16_NEXT(text.data(), i, text.size(), c);
  return c;
}

// The characters on either side of `at`; 0 for a side that is missing
// (0 is no word character and no letter).
std::pair<UChar32, UChar32> CharactersAround(const WString& text, size_t at) {
  UChar32 before = 0;
  if (at > 0) {
    size_t i = at;
    U16_PREV(text.data(), 0, i, before);
  }
  UChar32 after = 0;
  if (at < text.size()) {
    size_t i = at;
    after = NextCharacter(text, i);
  }
  return {before, after};
}

bool HasUnpairedSurrogate(const WString& text) {
  for (size_t i = 0; i < text.size();) {
    if (U_IS_SURROGATE(NextCharacter(text, i))) return true;
  }
  return false;
}

}  // namespace

Highlighter::Highlighter(const std::vector<WString>& words, const WString& format, Boundaries boundaries)
    : boundaries_(boundaries) {
  for (size_t i = 0; i < words.size() && i < kMaxHighlightedWords; ++i) {
    if (HasUnpairedSurrogate(words[i])) continue;
    std::vector<UChar32>& lowered = words_.emplace_back();
    for (size_t at = 0; at < words[i].size();) lowered.push_back(Lower(NextCharacter(words[i], at)));
    if (lowered.empty()) {
      anyStart_ = true;
    } else if (lowered[0] < 0x80) {
      asciiFirstCharacters_[static_cast<size_t>(lowered[0])] = true;
    } else {
      firstCharacters_.push_back(lowered[0]);
    }
  }
  const size_t match = format.find(u"$1");
  keepsMatch_ = match != WString::npos;
  before_ = format.substr(0, match);
  if (keepsMatch_) after_ = format.substr(match + 2);
}

// A word boundary: one of the characters on either side is a word
// character and the other is not (or is missing).
bool Highlighter::IsBoundary(const WString& text, size_t at) const {
  const auto [before, after] = CharactersAround(text, at);
  if (boundaries_ == Boundaries::kPieces &&
      (CJKProcessing::CutsIntoPairs(static_cast<char32_t>(before)) ||
       CJKProcessing::CutsIntoPairs(static_cast<char32_t>(after)))) {
    return true;
  }
  const WordCharacters& word = WordCharacterClass();
  return (before != 0 && word.Holds(before)) != (after != 0 && word.Holds(after));
}

bool Highlighter::MatchAt(const WString& text, size_t at, bool emptyAllowed, size_t& end) const {
  // The boundary before the match is the same for every word: tested once,
  // and only for a word whose characters are there.
  int boundaryBefore = -1;
  const auto startsAtBoundary = [&] {
    if (boundaryBefore < 0) boundaryBefore = IsBoundary(text, at) ? 1 : 0;
    return boundaryBefore == 1;
  };
  for (const std::vector<UChar32>& word : words_) {
    if (word.empty()) {
      if (!emptyAllowed || !startsAtBoundary()) continue;
      end = at;
      return true;
    }
    size_t i = at;
    bool equal = true;
    for (const UChar32 c : word) {
      if (i == text.size() || Lower(NextCharacter(text, i)) != c) {
        equal = false;
        break;
      }
    }
    if (equal && startsAtBoundary() && IsBoundary(text, i)) {
      end = i;
      return true;
    }
  }
  return false;
}

bool Highlighter::MayStartAt(const WString& text, size_t at) const {
  if (anyStart_) return true;
  if (at == text.size()) return false;
  // Some characters outside ASCII have a lower case inside it.
  const UChar32 first = text[at] < 0x80 ? Lower(text[at]) : Lower(NextCharacter(text, at));
  if (first < 0x80) return asciiFirstCharacters_[static_cast<size_t>(first)];
  return std::find(firstCharacters_.begin(), firstCharacters_.end(), first) != firstCharacters_.end();
}

std::vector<std::pair<size_t, size_t>> Highlighter::Matches(const WString& text) const {
  std::vector<std::pair<size_t, size_t>> matches;
  if (words_.empty()) return matches;
  bool emptyAllowed = true;
  for (size_t at = 0;;) {
    size_t end = 0;
    if (MayStartAt(text, at) && MatchAt(text, at, emptyAllowed, end)) {
      matches.emplace_back(at, end);
      // An empty match is not repeated at its place: the search goes on
      // there for a word that is not empty.
      emptyAllowed = end != at;
      at = end;
      continue;
    }
    if (at == text.size()) break;
    NextCharacter(text, at);
    emptyAllowed = true;
  }
  return matches;
}

WString Highlighter::Mark(const WString& text) const {
  if (words_.empty()) return text;
  WString marked;
  size_t copied = 0;
  for (const auto& [begin, end] : Matches(text)) {
    marked.append(text, copied, begin - copied);
    marked += before_;
    if (keepsMatch_) marked.append(text, begin, end - begin);
    marked += after_;
    copied = end;
  }
  marked.append(text, copied, WString::npos);
  return marked;
}

}  // namespace Toveld
