// CJKProcessing: the language processor of Chinese, Japanese and Korean.
//
// These languages put no spaces between words, so runs of ideographs and
// other non-ASCII letters are cut into overlapping pairs of characters
// (bigrams: ABCD gives AB, BC, CD), while runs of ASCII letters and digits
// (with '_', '+' and '#') become words; fullwidth ASCII forms count as ASCII.
// Every letter is lower-cased (LowerCaseCodePoint), as the query text it is
// searched with is; letters without case (ideographs, kana, hangul) cost no
// case mapping. A surrogate pair is one character, kept whole (so a bigram
// may hold up to four units). Every token has exactly one variant
// (type 0, flags 2, part 0) of at most 511 units; ASCII words longer than
// that come in pieces.
// A character that ends a token without joining it (an ideograph right after
// an ASCII word, an ASCII word right after a lone ideograph) starts the next
// token. A sentence ends after a token followed by U+2028, U+2029, two LFs or
// the end of the text, and after a token followed by a stop (and the closing
// brackets and quotes right after it): an ideographic or fullwidth full
// stop, '!' or '?' anywhere, or an ASCII '.', '!' or '?' before white space
// after a run of paired letters (not after an ASCII word, nor in "ab.cd").
// It neither stems nor marks stop words; its stop-word lists (the English
// ones) serve the callers' own tests.
//
// Thread-safety as LanguageProcessing: the processor is shared and
// read-only; a token belongs to one thread.
#pragma once

#include "index/analysis/LanguageProcessing.h"

namespace Toveld {

// A CJK token: adds the bigram carry. When the token just produced was a
// completed bigram, its second character must start the next token:
// `carry` is set and `savedCursor` points at that character.
class CJKBasedToken : public LanguageProcessing::Token {
 public:
  bool carry = false;
  const WChar* savedCursor = nullptr;
};

class CJKProcessing : public LanguageProcessing {
 public:
  // Reads "stopwords_en.txt" into the stop-word list and
  // "stopwords_en_ext.txt" into the extra list, from `directory`.
  explicit CJKProcessing(WStringView directory);

  Ref<Token> BeginTokens(const WChar* text, int32_t length) const override;
  // Also clears the carry, so the new text starts from its own first token.
  void ResetTokens(Token& token, const WChar* text, int32_t length) const override;
  bool NextToken(Token& token) const override;
  bool CutsWordsIntoPieces() const override { return true; }

  // Whether the tokenizer cuts runs of `c` into pairs: a letter above the
  // ASCII range once a fullwidth form reads as ASCII. Every pair of such
  // letters is a token, so a word of them is found wherever it stands.
  static bool CutsIntoPairs(char32_t c);
};

}  // namespace Toveld
