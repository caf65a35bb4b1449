// The variants of one Latin-script token: the word, its lower-cased copy,
// possessive, compound parts, compact form, stop-word marks and the stem.
#include <algorithm>
#include <cstring>

#include "index/analysis/LanguageProcessingLatinBased.h"

namespace Toveld {

namespace {

using Token = LanguageProcessing::Token;

constexpr int32_t kMaxLength = Token::kMaxVariantLength;

// Claims the next variant slot for a text the caller has written into it.
inline void Commit(Token& token, int32_t length, int32_t type, int32_t flags,
                   int32_t partNumber) {
  Token::Variant& v = token.variants[token.variantCount++];
  v.text[length] = 0;
  v.length = length;
  v.type = type;
  v.flags = flags;
  v.partNumber = partNumber;
}

// Writes the lower-cased copy of variant `from` into the next slot and
// commits it when `always` or when it differs. REQUIRES: a free slot.
inline bool AddLowerCopy(Token& token, const Token::Variant& from, bool always) {
  WChar* out = token.variants[token.variantCount].text;
  ToLowerCopy(from.text, static_cast<size_t>(from.length), out);
  const bool differs = !std::equal(out, out + from.length, from.text);
  if (!differs && !always) return false;
  Commit(token, from.length, from.type, LanguageProcessing::kLowerCaseFlag, from.partNumber);
  return true;
}

}  // namespace

int32_t LanguageProcessingLatinBased::AddVariant(Token& token, const WChar* text, int32_t length,
                                                 int32_t type, int32_t partNumber,
                                                 bool knownLower) {
  if (length <= 0 || token.variantCount >= Token::kMaxVariants) return 0;
  length = std::min(length, kMaxLength);
  const int32_t index = token.variantCount;
  std::memcpy(token.variants[index].text, text, static_cast<size_t>(length) * sizeof(WChar));
  Commit(token, length, type, knownLower ? kLowerCaseFlag : 0, partNumber);
  if (knownLower || token.variantCount >= Token::kMaxVariants) return 1;
  return AddLowerCopy(token, token.variants[index], false) ? 2 : 1;
}

void LanguageProcessingLatinBased::AddCompactVariant(Token& token, const WChar* text,
                                                     int32_t length, int32_t type,
                                                     int32_t partNumber, bool knownLower,
                                                     bool keepPlain) {
  if (keepPlain) AddVariant(token, text, length, type, partNumber, knownLower);
  if (token.variantCount >= Token::kMaxVariants) return;
  const int32_t index = token.variantCount;
  WChar* out = token.variants[index].text;
  int32_t compactLength = 0;
  for (int32_t i = 0; i < length && compactLength < kMaxLength; ++i) {
    if (text[i] != u'.' && text[i] != u'&') out[compactLength++] = text[i];
  }
  if (compactLength == 0) return;
  Commit(token, compactLength, type, knownLower ? kLowerCaseFlag : 0, 0);
  if (!knownLower && token.variantCount < Token::kMaxVariants) {
    AddLowerCopy(token, token.variants[index], true);
  }
}

void LanguageProcessingLatinBased::SplitCompound(Token& token, const WChar* text, int32_t length,
                                                 bool knownLower) {
  // Pieces are the runs between '-', '@' and '.', numbered from 0; an empty
  // piece adds nothing but still takes its number.
  int32_t partNumber = 0;
  int32_t pieceStart = 0;
  for (int32_t i = 0; i <= length; ++i) {
    const bool atEnd = i == length;
    const WChar c = atEnd ? 0 : text[i];
    if (!atEnd && c != u'-' && c != u'@' && c != u'.') continue;
    const WChar* piece = text + pieceStart;
    const int32_t pieceLength = i - pieceStart;
    if (pieceLength > 0) {
      const bool hasAmpersand = std::find(piece, piece + pieceLength, u'&') != piece + pieceLength;
      const bool closedByDot = !atEnd && c == u'.';
      if (hasAmpersand || closedByDot) {
        AddCompactVariant(token, piece, pieceLength, kWordForm, partNumber, knownLower, true);
      } else {
        AddVariant(token, piece, pieceLength, kWordForm, partNumber, knownLower);
      }
    }
    ++partNumber;
    pieceStart = i + 1;
  }
  // The joined form: the token without any joiner.
  WChar joined[kMaxLength];
  int32_t joinedLength = 0;
  for (int32_t i = 0; i < length && joinedLength < kMaxLength; ++i) {
    if (!IsJoiner(text[i])) joined[joinedLength++] = text[i];
  }
  AddVariant(token, joined, joinedLength, kWordForm, 0, knownLower);
}

void LanguageProcessingLatinBased::FinishToken(LatinBasedToken& token, const WChar* text,
                                               int32_t length, TokenFacts facts) const {
  int32_t wordIndex = token.variantCount;
  int32_t added = AddVariant(token, text, length, kAsWritten, 0, facts.lowerCase);
  if (added == 0) return;
  // The lower-cased form: the lower-cased copy when one was added, else the
  // word as stored (both already cut to 511 units).
  const Token::Variant& lowerVariant = token.variants[wordIndex + added - 1];
  const WChar* lowered = lowerVariant.text;
  int32_t loweredLength = lowerVariant.length;

  // Possessive: "John's" also gives "John", which is then the word.
  if (facts.apostrophe && loweredLength >= 3 && lowered[loweredLength - 2] == u'\'' &&
      lowered[loweredLength - 1] == u's') {
    loweredLength -= 2;
    wordIndex = token.variantCount;
    added = AddVariant(token, text, loweredLength, kWordForm, 0, facts.lowerCase);
    facts.apostrophe = false;
    facts.allLetters = true;
    length = loweredLength;
  }

  if (facts.compound) {
    SplitCompound(token, text, length, facts.lowerCase);
    return;
  }
  if (facts.dotted) {
    AddCompactVariant(token, text, length, kWordForm, 0, facts.lowerCase, false);
    return;
  }
  if (facts.apostrophe) return;  // don't, l'homme: no stop-word test, no stem

  if (IsLoweredStopWord(WStringView(lowered, static_cast<size_t>(loweredLength)))) {
    for (int32_t i = 0; i < added; ++i) token.variants[wordIndex + i].flags = kStopWordFlag;
    return;
  }
  if (!facts.allLetters || token.variantCount >= Token::kMaxVariants || !token.stemmer) return;
  Token::Variant& stem = token.variants[token.variantCount];
  const int32_t stemLength = token.stemmer->Stem(lowered, loweredLength, stem.text);
  if (stemLength == 0) return;
  if (stemLength == loweredLength &&
      std::memcmp(stem.text, lowered, static_cast<size_t>(stemLength) * sizeof(WChar)) == 0) {
    return;
  }
  Commit(token, stemLength, kStem, 0, 0);
}

}  // namespace Toveld
