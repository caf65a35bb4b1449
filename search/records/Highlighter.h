// Highlighter: marks words in passage text, case-insensitively, keeping the
// text's own letter case inside the mark-up.
//
// It marks exactly what the regular expression "(\bw1\b|\bw2\b|...)" over
// the first kMaxHighlightedWords words, each taken literally, marks when it
// is replaced case-insensitively with Perl's rules over the text's
// characters (ICU's character data, as Boost.Regex reads it): from the
// text's start, the leftmost place where one of the words begins at a word
// boundary and ends at one, the first such word of the list there, then on
// from its end (an empty word matches at a boundary, but not again where
// the last match was empty). Characters compare by their simple lower case
// (u_tolower); a surrogate pair is one character, and a surrogate without
// its partner is a character that is no letter and that no word holds (a
// word that holds one is left out).
//
// Text that the CJK tokenizer cuts has boundaries of its own
// (Boundaries::kPieces): every pair of letters above the ASCII range is
// indexed wherever it stands in a run of them, so a boundary also lies on
// either side of each such letter (CJKProcessing::CutsIntoPairs). A word of
// them is then marked wherever it stands ("東京" in "今日の東京は"), and a
// word of ASCII letters where it stands between such letters ("linux" in
// "はLinuxです"; "kältewelle" in "のKältewelleが"). Made once per search;
// Mark may be called from several threads at once.
#pragma once

#include <unicode/umachine.h>

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "runtime/Text.h"

namespace Toveld {

class Highlighter {
 public:
  static constexpr size_t kMaxHighlightedWords = 8;

  // Where a word's match may begin and end.
  enum class Boundaries {
    kWords,   // at a word boundary ("\b")
    kPieces,  // also on either side of a letter cut into pairs
  };

  // Marks the first kMaxHighlightedWords of `words`, each match replaced by
  // `format` in which "$1" stands for the matched text. No word marks
  // nothing.
  Highlighter(const std::vector<WString>& words, const WString& format,
              Boundaries boundaries = Boundaries::kWords);

  // `text` with every match replaced.
  WString Mark(const WString& text) const;
  // The places of the matches in `text`, in order: [begin, end) each.
  std::vector<std::pair<size_t, size_t>> Matches(const WString& text) const;

 private:
  // Whether a word may begin at `at` (a character start), by its first
  // character.
  bool MayStartAt(const WString& text, size_t at) const;
  // The end of the first word that matches at `at` (a character start),
  // when one does; an empty word only when `emptyAllowed`.
  bool MatchAt(const WString& text, size_t at, bool emptyAllowed, size_t& end) const;

  // Whether a boundary lies before the character at `at`.
  bool IsBoundary(const WString& text, size_t at) const;

  Boundaries boundaries_;
  // Each word's characters, lower-cased.
  std::vector<std::vector<UChar32>> words_;
  // The lower-cased first characters of the words, those in ASCII by
  // their code; a word of none is `anyStart_`.
  std::array<bool, 0x80> asciiFirstCharacters_{};
  std::vector<UChar32> firstCharacters_;
  bool anyStart_ = false;
  // The format around "$1"; without "$1", all of it comes before and the
  // matched text is dropped.
  WString before_;
  WString after_;
  bool keepsMatch_ = false;
};

}  // namespace Toveld
