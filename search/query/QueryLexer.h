// QueryLexer: cuts the text of a query in the query language into tokens.
//
// The lexer always stands on one current token (one token of look-ahead);
// the parser reads its kind, text and parameter and calls NextToken. It never
// fails: every text gives a sequence of tokens ending in the end token, and
// what the grammar cannot use the parser rejects.
//
// Inside the parenthesised argument of "<pl>", "<phrase>", "<any>" and
// "<all>" the lexer hands the argument to the language processor of the
// query's language and returns one word token per word the processor yields,
// so that list words are cut and normalised as indexing cuts them.
//
// Ownership: the lexer borrows the caller's text (a 0-terminated UTF-16
// string), which must outlive it; it holds a counted reference to the
// processor token of the current list argument.
//
// Thread-safety: one lexer belongs to one parse on one thread. The language
// processors are shared; the lexer keeps all its state in its own token.
#pragma once

#include <cstdint>

#include "index/analysis/LanguageProcessing.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// The token kinds. Kinds 17 to 24 do not occur.
enum QueryTokenKind : int32_t {
  kTokenMissingArgument = 0,  // a list keyword not followed at once by "("
  kTokenWord = 1,
  kTokenQuoted = 2,
  kTokenOpen = 3,
  kTokenClose = 4,            // also the end of a list argument
  kTokenAnd = 5,
  kTokenOr = 6,
  kTokenNot = 7,
  kTokenNear = 8,             // parameter: the distance
  kTokenEnd = 9,
  kTokenAttribute = 10,       // "@"
  kTokenComparison = 11,      // "=", "<", ">", "<=", ">=", "!="
  kTokenSlash = 12,
  kTokenColon = 13,
  kTokenTypo = 14,            // parameter: the edit distance
  kTokenWildcard = 15,
  kTokenRelated = 16,
  kTokenPlainList = 25,       // "<pl>"
  kTokenBooleanOr = 26,
  kTokenBooleanAnd = 27,
  kTokenPhrase = 28,
  kTokenAny = 29,
  kTokenAll = 30,
};

class QueryLexer {
 public:
  // Longest token text kept; longer words are cut (the cursor still moves
  // past the whole word).
  static constexpr size_t kMaxTokenLength = 8191;
  // Longest quoted text kept; later units are read and dropped.
  static constexpr size_t kMaxQuotedLength = 8190;

  // Reads the first token of `text`. A null text reads as an empty one.
  // `language` selects the processor of list arguments (any number outside
  // 0..7 selects English). REQUIRES: a LanguageProcessorTable exists while
  // the lexer reads a list argument.
  QueryLexer(int32_t language, const WChar* text);
  ~QueryLexer();

  QueryLexer(const QueryLexer&) = delete;
  QueryLexer& operator=(const QueryLexer&) = delete;

  // Replaces the current token by the next one.
  void NextToken();

  int32_t Kind() const { return kind_; }
  const WString& Text() const { return text_; }
  // Meaningful for kinds 8 and 14 only; other kinds leave the value of an
  // earlier token.
  int32_t Parameter() const { return parameter_; }

  // The variant of a processor token that a list argument yields as its
  // word, or -1 when the token yields none. Scanning the variants in order:
  // a variant flagged 4 is chosen and ends the scan; a stop word ends the
  // scan keeping the choice so far; an as-written variant is chosen when
  // nothing is chosen yet; a word form is always chosen; of a run of
  // variants of other types (stems, wildcard forms) after the last of those
  // choices only the first is chosen.
  static int32_t ChooseArgumentVariant(const LanguageProcessing::Token& token);

 private:
  enum Mode { kOrdinary = 0, kArgumentOpen = 1, kArgumentWords = 2, kRelatedItem = 3 };

  void ReadOrdinaryToken();
  void ReadOperatorToken();
  void ReadWord();
  void ReadQuotedText();
  void ReadArgumentOpen();
  void ReadArgumentWord();
  void ReadRelatedItem();
  // True and the cursor past `tag` when the text at the cursor begins with
  // it, ignoring case.
  bool TakeTag(WStringView tag);
  void SetToken(int32_t kind, const WChar* from, const WChar* to);

  const WChar* cursor_;
  const WChar* end_;  // the terminating 0 unit
  int32_t language_;
  Mode mode_ = kOrdinary;
  // The processor and token of the current list argument.
  const LanguageProcessing* processor_ = nullptr;
  Ref<LanguageProcessing::Token> argument_;

  int32_t kind_ = kTokenEnd;
  WString text_;
  int32_t parameter_ = 0;
};

}  // namespace Toveld
