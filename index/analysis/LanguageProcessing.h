// LanguageProcessing: the abstract language processor, and the token cursor
// through which a processor hands out the tokens of one text.
//
// Every text that is indexed or searched is cut into tokens by a processor:
// the document writer turns the tokens' variants into index terms, and the
// search side turns query text into the same terms. A processor also holds
// its language's stop-word list and extra stop-word list.
//
// Thread-safety: the processors are shared by every indexing job and search
// at once. They never change after construction, so every method may be
// called from any thread. All per-use state (text, cursor, variants, stemmer
// state) lives in the Token, which one thread uses at a time.
//
// Use: BeginTokens once per text (or ResetTokens on a token kept for a run of
// short texts), then NextToken until it returns false; after each true result
// read the token's variants, offsets and sentence-break fields.
#pragma once

#include <cstdint>
#include <string>

#include "index/analysis/CharacterClass.h"
#include "index/analysis/StopWordSet.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class LanguageProcessing {
 public:
  class Token;

  // Kinds of variant.
  enum VariantType : int32_t {
    kAsWritten = 0,  // the word as written, and its lower-cased copy
    kWordForm = 1,   // possessive without "'s", compound part, compact form
    kStem = 2,
    kWildcard = 4,   // the word followed by '*' (query text)
  };
  // Variant flag bits.
  enum VariantFlags : int32_t {
    kStopWordFlag = 1,
    kLowerCaseFlag = 2,  // a lower-cased copy, or a word without upper case
  };

  virtual ~LanguageProcessing() = default;
  LanguageProcessing(const LanguageProcessing&) = delete;
  LanguageProcessing& operator=(const LanguageProcessing&) = delete;

  // A new token of this processor's kind over `text`. `length` counts units;
  // a negative length means the text ends at its terminating 0, and a null
  // text is an empty text. The text must outlive the token's use. The token
  // holds no variants yet; its start offset is that of the first token start.
  virtual Ref<Token> BeginTokens(const WChar* text, int32_t length) const = 0;

  // Points `token` at a new text exactly as BeginTokens does, keeping its
  // buffers and stemmer state. REQUIRES: `token` was made by this processor.
  virtual void ResetTokens(Token& token, const WChar* text, int32_t length) const = 0;

  // Fills `token` with the next token of its text; false, with no variants,
  // when the text holds no further token. REQUIRES: `token` was made by this
  // processor.
  virtual bool NextToken(Token& token) const = 0;

  // NextToken for the text of a query: a token whose units all lie within
  // those of the token before it is passed over. The CJK tokenizer gives the
  // last character of a run once more, alone, when the text ends right
  // after the run's last pair; a document holds that token only where one
  // of its texts ends, so a query that searched it too would find the run
  // only there.
  bool NextQueryToken(Token& token) const;

  // Whether the tokenizer cuts words into pieces that the index holds in
  // their place (pairs of characters in Chinese, Japanese and Korean
  // text), so that a query's word is found as the sequence of its pieces.
  virtual bool CutsWordsIntoPieces() const { return false; }

  // Whether `word` (`length` units, or up to its 0 when negative) is an entry
  // of the stop-word list once lower-cased. A word longer than
  // every entry is refused without a lookup; a null word is not a stop word.
  bool IsStopWord(const WChar* word, int32_t length = -1) const;
  // The same test on the extra stop-word list.
  bool IsExtraStopWord(const WChar* word, int32_t length = -1) const;

  // A letter, a decimal digit or '_'.
  static bool IsWordChar(char32_t c) { return ClassesOf(c) & CharacterClassTable::kWordChar; }

 protected:
  LanguageProcessing() = default;

  // Adds `word` to the stop-word list, or to the extra list when `toExtra`.
  void AddStopWord(WStringView word, bool toExtra);

  // Reads the stop-word file `fileName` of `directory` into the stop-word
  // list (or the extra list). A file that cannot be opened leaves the list
  // as it was and is not reported.
  void LoadStopWords(WStringView directory, const char* fileName, bool toExtra);

  // IsStopWord for a word that is already lower-cased.
  bool IsLoweredStopWord(WStringView word) const { return stopWords_.Contains(word); }

  // Points `token` at `text` and moves its cursor to the first token start:
  // the first letter or digit (a surrogate pair's code point counts), or
  // '.' or '-' directly followed by a digit.
  static void PlaceToken(Token& token, const WChar* text, int32_t length);

 private:
  static bool Lookup(const StopWordSet& set, const WChar* word, int32_t length);

  StopWordSet stopWords_;
  StopWordSet extraStopWords_;
};

// One cursor over one text and the variants of its current token. Counted
// without locking: one thread uses a token at a time. Fields are written by
// the processor that made the token and read by its caller.
class LanguageProcessing::Token : public Referable<int> {
 public:
  static constexpr int32_t kMaxVariants = 10;
  static constexpr int32_t kMaxVariantLength = 511;

  struct Variant {
    WChar* text;  // its own buffer, 0-terminated
    int32_t length;
    int32_t type;        // VariantType
    int32_t flags;       // VariantFlags bits
    int32_t partNumber;  // place of a compound part; 0 otherwise
  };

  Token();
  ~Token() override = default;
  Token(const Token&) = delete;
  Token& operator=(const Token&) = delete;

  // Offset (in units from the text start) of the unit after the token's
  // first unit: one past the first unit, not the first unit itself.
  int32_t startOffset = 0;
  // Offset of the first unit after the token.
  int32_t endOffset = 0;
  // Set when a sentence ends after this token; breakPosition is then the
  // offset at which the next sentence begins.
  bool sentenceBreak = false;
  int32_t breakPosition = 0;
  int32_t variantCount = 0;
  Variant variants[kMaxVariants];

  // The text being cut: [textStart, textEnd); reading goes on at cursor.
  const WChar* textStart = nullptr;
  const WChar* cursor = nullptr;
  const WChar* textEnd = nullptr;

  int32_t Offset(const WChar* p) const { return static_cast<int32_t>(p - textStart); }

 private:
  // One buffer per variant; variants[i].text points at buffers_[i].
  WChar buffers_[kMaxVariants][kMaxVariantLength + 1];
};

}  // namespace Toveld
