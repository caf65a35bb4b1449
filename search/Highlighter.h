// Highlighter: marks words in passage text, case-insensitively, keeping the
// text's own letter case inside the mark-up.
//
// The pattern is "(\bw1\b|\bw2\b|...)" over the first kMaxHighlightedWords
// words; every character of a word that the pattern syntax gives a meaning
// is escaped, so a word such as "c++" or "a.b" matches only itself. Matching
// runs over the UTF-16 text with ICU's character classes (no process
// locale); a surrogate without its partner reads as a character that is no
// letter and stays in the text as it is, and a word holding one marks
// nothing. Made once per search; Mark may be called from several threads at
// once (matching only reads a compiled Boost regular expression).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "runtime/Text.h"

namespace Toveld {

class Highlighter {
 public:
  static constexpr size_t kMaxHighlightedWords = 8;

  // Marks the first kMaxHighlightedWords of `words`, each match replaced by
  // `format` in which "$1" stands for the matched text. No word marks
  // nothing.
  Highlighter(const std::vector<WString>& words, WString format);
  ~Highlighter();
  Highlighter(const Highlighter&) = delete;
  Highlighter& operator=(const Highlighter&) = delete;

  // `text` with every match replaced.
  WString Mark(const WString& text) const;

 private:
  struct Pattern;
  std::unique_ptr<Pattern> pattern_;
  WString format_;
};

}  // namespace Toveld
