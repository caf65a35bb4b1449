// LanguageProcessingLatinBased: the tokenizer of Latin-script languages
// (English, French, Italian, German, Spanish), with stemming.
//
// For each token it produces the variants indexed at one position and looked
// up by the search side: the word as written and its lower-cased copy, the
// possessive without "'s", the parts and joined form of compounds (hyphens,
// e-mail addresses, dotted names), the form without '.' and '&' (AT&T), the
// wildcard form of a word followed by '*', and the stem. After each token it
// decides whether a sentence ends there and where the next one begins.
//
// The language classes add only their stop-word files and their stemmer
// (CreateStemmer). Thread-safety as LanguageProcessing: the processor is
// shared and read-only; a token and its stemmer state belong to one thread.
//
// Limits: every variant holds at most 511 units (longer words are cut, and
// the stemmer, the possessive test and the stop-word test see the cut
// forms); a token holds at most 10 variants, further ones are dropped.
// Nothing is reported.
#pragma once

#include <memory>

#include "index/analysis/LanguageProcessing.h"
#include "index/analysis/Stemmer.h"

namespace Toveld {

// A Latin-script token: adds the stemmer state, made with the token by its
// processor's CreateStemmer and kept across ResetTokens.
class LatinBasedToken : public LanguageProcessing::Token {
 public:
  explicit LatinBasedToken(std::unique_ptr<Stemmer> stemmerState)
      : stemmer(std::move(stemmerState)) {}

  const std::unique_ptr<Stemmer> stemmer;
};

class LanguageProcessingLatinBased : public LanguageProcessing {
 public:
  Ref<Token> BeginTokens(const WChar* text, int32_t length) const override;
  void ResetTokens(Token& token, const WChar* text, int32_t length) const override;
  bool NextToken(Token& token) const override;

  // A new state of this language's stemming algorithm.
  virtual std::unique_ptr<Stemmer> CreateStemmer() const = 0;

  // Exactly the Unicode White_Space set (see CharacterClass.h); every
  // white-space test of the tokenizers and of the document writer uses it.
  static bool IsWhiteSpace(char32_t c) { return ClassesOf(c) & CharacterClassTable::kWhiteSpace; }

 protected:
  LanguageProcessingLatinBased() = default;

 private:
  // What was learnt about a token while reading it.
  struct TokenFacts {
    bool lowerCase = true;    // no character that is upper-case or that lower-casing changes
    bool allLetters = true;   // only letters; no joiner or number separator
    bool apostrophe = false;  // an apostrophe joined two parts
    bool compound = false;    // a '-', '@' or '.' joined two parts
    bool dotted = false;      // a '.' or '&' joined two parts
  };

  // Units that may stand between two letters inside one token; the joined
  // form of a compound leaves out every one of them.
  static bool IsJoiner(char32_t c) {
    switch (c) {
      case u'-':
      case 0x00AD:  // soft hyphen
      case 0x2027:  // hyphenation point
      case u'"':
      case u'\'':
      case u'.':
      case u'&':
      case u'@':
        return true;
      default:
        return false;
    }
  }

  // Reads the character at the cursor: a surrogate pair reads as its code
  // point, two LF units as one U+2029; the text end and a 0 unit read as 0
  // and are not consumed.
  static char32_t ReadChar(const WChar*& cursor, const WChar* end) {
    if (cursor == end || *cursor == 0) return 0;
    if (*cursor == u'\n' && cursor + 1 != end && cursor[1] == u'\n') {
      cursor += 2;
      return 0x2029;
    }
    int units;
    const char32_t c = CodePointAt(cursor, end, &units);
    cursor += units;
    return c;
  }

  // Decides, after a token followed by `n`, whether a sentence ends there
  // and moves the cursor to where the next token search begins.
  static void DecideSentence(Token& token, const WChar* tokenText, int32_t length, char32_t n);
  static bool IsAbbreviation(const WChar* text, int32_t length);
  static bool IsListLabel(const WChar* afterParen, const WChar* end);

  // Variant building (LatinTokenVariants.cc).
  // Adds `text` (cut to 511 units) and, unless `knownLower`, its lower-cased
  // copy when that differs. Returns the number of variants added (0 to 2):
  // nothing for an empty text or a full token.
  static int32_t AddVariant(Token& token, const WChar* text, int32_t length, int32_t type,
                            int32_t partNumber, bool knownLower);
  // Optionally the plain text, then the text without '.' and '&' (part 0)
  // and, unless `knownLower`, that form's lower-cased copy.
  static void AddCompactVariant(Token& token, const WChar* text, int32_t length, int32_t type,
                                int32_t partNumber, bool knownLower, bool keepPlain);
  static void SplitCompound(Token& token, const WChar* text, int32_t length, bool knownLower);
  void FinishToken(LatinBasedToken& token, const WChar* text, int32_t length,
                   TokenFacts facts) const;
};

}  // namespace Toveld
