/*
 * Holds what the language tokenizers share: placing a token on a text, passing over repeated
 * pieces of a query, and the stop-word lists. PlaceToken has to run before the first NextToken,
 * since it sets the text bounds and zeroes the end offset that NextQueryToken compares with.
 * Lookup lower-cases the word it is asked about, so callers may pass it as written.
 */
#include "index/analysis/LanguageProcessing.h"

#include <filesystem>

namespace Toveld {

LanguageProcessing::Token::Token() {
  for (int32_t i = 0; i < kMaxVariants; ++i) {
    buffers_[i][0] = 0;
    variants[i] = Variant{buffers_[i], 0, kAsWritten, 0, 0};
  }
}

bool LanguageProcessing::Lookup(const StopWordSet& set, const WChar* word, int32_t length) {
  if (!word) return false;
  const size_t size = length < 0 ? WLength(word) : static_cast<size_t>(length);
  // This test comes before the copy, which writes into a buffer of fixed size.
  if (size > static_cast<size_t>(set.LongestLength())) return false;
  WChar lowered[StopWordSet::kMaxEntryLength];
  ToLowerCopy(word, size, lowered);
  return set.Contains(WStringView(lowered, size));
}

bool LanguageProcessing::NextQueryToken(Token& token) const {
  for (;;) {
    // Before the first token the end offset is 0, which no token has.
    const int32_t start = token.startOffset;
    const int32_t end = token.endOffset;
    if (!NextToken(token)) return false;
    // For three ideographs ABC the CJK offsets (start, end) are AB (1,2), BC (2,3) and a last lone
    // C (3,3). C neither starts before 2 nor ends after 3, so it is passed over and the loop asks
    // for another token.
    if (token.startOffset < start || token.endOffset > end) return true;
  }
}

bool LanguageProcessing::IsStopWord(const WChar* word, int32_t length) const {
  return Lookup(stopWords_, word, length);
}

bool LanguageProcessing::IsExtraStopWord(const WChar* word, int32_t length) const {
  return Lookup(extraStopWords_, word, length);
}

void LanguageProcessing::AddStopWord(WStringView word, bool toExtra) {
  (toExtra ? extraStopWords_ : stopWords_).Add(word);
}

void LanguageProcessing::LoadStopWords(WStringView directory, const char* fileName,
                                       bool toExtra) {
  std::string path;
  try {
    path = (std::filesystem::path(WString(directory)) / fileName).string();
  } catch (const std::exception&) {
    return;  // a directory name that has no file-system form: no list
  }
  (toExtra ? extraStopWords_ : stopWords_).LoadFile(path);
}

void LanguageProcessing::PlaceToken(Token& token, const WChar* text, int32_t length) {
  if (!text) {
    text = u"";
    length = 0;
  }
  if (length < 0) length = static_cast<int32_t>(WLength(text));
  token.textStart = text;
  token.cursor = text;
  token.textEnd = text + length;
  token.variantCount = 0;
  token.sentenceBreak = false;
  token.breakPosition = 0;
  token.endOffset = 0;
  const WChar* p = text;
  const WChar* const end = token.textEnd;
  // A 0 unit stops the scan even when `length` reaches beyond it.
  while (p != end && *p != 0) {
    int units;
    const char32_t c = CodePointAt(p, end, &units);
    if (IsLetterOrDigit(c)) break;
    if ((c == u'.' || c == u'-') && IsDigit(PeekCodePoint(p + 1, end))) break;
    // A pair of LF units reads as one U+2029, which starts no token either.
    p += units;
  }
  token.cursor = p;
  // This is the offset of the first unit itself, while NextToken later stores one past it: for two
  // spaces and "ab" it is 2 here and 3 once the token is read.
  token.startOffset = token.Offset(p);
}

}  // namespace Toveld
