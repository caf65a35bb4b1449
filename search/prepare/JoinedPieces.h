// JoinedPieces: the words of a query text as a reader of its passages sees
// them, where the language's tokenizer cuts words into pieces
// (LanguageProcessing::CutsWordsIntoPieces). The pieces that touch or
// overlap in the text are joined again into the text they cover: "名古屋城"
// is one query word rather than 名古, 古屋 and 屋城, and "kältewelle" rather
// than k, ä and ltewelle.
//
// Use: one per text, on one thread. Add each token that gives a query word,
// in text order; Break where a token gives none; Finish after the last. The
// words are appended to the caller's list, which must outlive the joiner.
#pragma once

#include <cstddef>
#include <vector>

#include "index/analysis/LanguageProcessing.h"
#include "runtime/Text.h"

namespace Toveld {

class JoinedPieces {
 public:
  // `text` is the text the tokens were cut from, which must outlive the
  // joiner.
  JoinedPieces(WStringView text, std::vector<WString>& words) : text_(text), words_(words) {}

  // The token's units join the word so far when they touch or overlap it,
  // else they begin the next word.
  void Add(const LanguageProcessing::Token& token);
  // The word so far, if any, is complete.
  void Break();
  void Finish() { Break(); }

 private:
  WStringView text_;
  std::vector<WString>& words_;
  // The units [begin_, end_) of the word so far, when open_.
  size_t begin_ = 0;
  size_t end_ = 0;
  bool open_ = false;
};

}  // namespace Toveld
