#include "index/analysis/LanguageProcessingLatinBased.h"

namespace Toveld {

namespace {

constexpr WChar kLineSeparator = 0x2028;
constexpr WChar kParagraphSeparator = 0x2029;

inline bool IsHardBreak(WChar c) { return c == kLineSeparator || c == kParagraphSeparator; }

// '.' or '-' whose next unit is a digit (that unit is only looked at).
inline bool IsSignBeforeDigit(WChar c, const WChar* next, const WChar* end) {
  return (c == u'.' || c == u'-') && next != end && IsDigit(*next);
}

}  // namespace

Ref<LanguageProcessing::Token> LanguageProcessingLatinBased::BeginTokens(const WChar* text,
                                                                         int32_t length) const {
  Ref<Token> token(new LatinBasedToken(CreateStemmer()));
  PlaceToken(*token, text, length);
  return token;
}

void LanguageProcessingLatinBased::ResetTokens(Token& token, const WChar* text,
                                               int32_t length) const {
  PlaceToken(token, text, length);
}

bool LanguageProcessingLatinBased::NextToken(Token& base) const {
  LatinBasedToken& token = static_cast<LatinBasedToken&>(base);
  token.variantCount = 0;
  const WChar* const end = token.textEnd;
  const WChar* cursor = token.cursor;

  // The token starts at a letter or digit, or at '.' or '-' directly followed
  // by a digit or by the end of the text.
  WChar c;
  for (;;) {
    c = ReadChar(cursor, end);
    if (c == 0) {
      token.cursor = cursor;
      token.sentenceBreak = false;
      return false;
    }
    if (IsLetterOrDigit(c)) break;
    if ((c == u'.' || c == u'-') && (cursor == end || *cursor == 0 || IsDigit(*cursor))) break;
  }
  const WChar* const first = cursor - 1;
  token.startOffset = token.Offset(cursor);

  const uint8_t* const classes = CharacterClasses().bits;
  TokenFacts facts;
  bool firstChar = true;
  const WChar* tokenEnd;
  WChar n;
  for (;; firstChar = false) {
    // Word characters follow one another inside a token: take the whole run
    // at once, noting upper case and non-letters as they pass.
    uint8_t anyClass = classes[c];
    uint8_t allClasses = anyClass;
    if (anyClass & CharacterClassTable::kWordChar) {
      while (cursor != end && (classes[*cursor] & CharacterClassTable::kWordChar)) {
        c = *cursor++;
        anyClass |= classes[c];
        allClasses &= classes[c];
        firstChar = false;
      }
    }
    if (anyClass & CharacterClassTable::kUpper) facts.lowerCase = false;
    if (!(allClasses & CharacterClassTable::kLetter)) facts.allLetters = false;

    const WChar* const nPos = cursor;
    n = ReadChar(cursor, end);
    if (firstChar && (c == u'.' || c == u'-') && IsDigit(n)) {
      c = n;
      continue;
    }
    if (IsLetter(c) && IsJoiner(n)) {
      const WChar* const mPos = cursor;
      const WChar m = ReadChar(cursor, end);
      if (IsLetterOrDigit(m)) {
        facts.allLetters = false;
        if (n == u'\'') facts.apostrophe = true;
        if (n == u'.' || n == u'&') facts.dotted = true;
        if (n == u'-' || n == u'@' || n == u'.') facts.compound = true;
        c = m;
        continue;
      }
      cursor = mPos;
      tokenEnd = nPos;
      break;
    }
    if (IsDigit(c) && (n == u',' || n == u'.')) {
      const WChar* const mPos = cursor;
      const WChar m = ReadChar(cursor, end);
      if (IsLetterOrDigit(m)) {
        facts.allLetters = false;
        if (IsLetter(m) && n == u'.') facts.dotted = facts.compound = true;
        c = m;
        continue;
      }
      cursor = mPos;
      tokenEnd = nPos;
      break;
    }
    if (IsWordChar(c) && n == u'+') {
      // A single '+' between word characters is never part of a token; a
      // run of '+' after a word (C++, B++) is.
      while (cursor != end && *cursor == u'+') ++cursor;
      const WChar* const qPos = cursor;
      const WChar q = ReadChar(cursor, end);
      if (IsWordChar(q)) {
        tokenEnd = qPos - 1;
        cursor = qPos;
      } else {
        tokenEnd = qPos;
        n = q;
      }
      break;
    }
    if (IsWordChar(c) && n == u'*') {
      const WChar* const afterStar = cursor;
      const WChar q = ReadChar(cursor, end);
      if (q == 0 || IsWhiteSpace(q)) {
        AddVariant(token, first, static_cast<int32_t>(afterStar - first), kWildcard, 0,
                   facts.lowerCase);
      }
      tokenEnd = nPos;
      cursor = afterStar;
      break;
    }
    tokenEnd = nPos;
    break;
  }

  const int32_t length = static_cast<int32_t>(tokenEnd - first);
  token.endOffset = token.Offset(tokenEnd);
  FinishToken(token, first, length, facts);

  token.cursor = (n == 0) ? tokenEnd : cursor;
  DecideSentence(token, first, length, n);
  return true;
}

void LanguageProcessingLatinBased::DecideSentence(Token& token, const WChar* tokenText,
                                                  int32_t length, WChar n) {
  if (n == 0) {
    token.sentenceBreak = true;
    token.breakPosition = token.endOffset;
    return;
  }
  const WChar* const end = token.textEnd;
  const WChar* cursor = token.cursor;
  bool sentenceMark = (n == u'.' || n == u'!' || n == u'?' || n == u'\n') &&
                      !(n == u'.' && IsAbbreviation(tokenText, length));
  bool hard = false;
  bool spaceSeen = false;
  const WChar* nextStart = nullptr;  // where the next sentence begins, once known
  if (IsHardBreak(n)) {
    sentenceMark = hard = true;
    nextStart = cursor;
  }

  const WChar* p;
  bool breaks;
  for (;;) {
    p = cursor;
    const WChar ch = ReadChar(cursor, end);
    if (ch == 0) {
      breaks = true;
      break;
    }
    if (IsLetterOrDigit(ch)) {
      breaks = hard || (sentenceMark && (IsUpperCase(ch) || IsDigit(ch)));
      break;
    }
    if (IsSignBeforeDigit(ch, cursor, end)) {
      breaks = hard || sentenceMark;
      break;
    }
    if (IsHardBreak(ch)) {
      sentenceMark = hard = true;
      continue;
    }
    if (ch == u'.' || ch == u'!' || ch == u'?' || ch == u'\n') {
      sentenceMark = true;
      continue;
    }
    if (ch == u',') {
      sentenceMark = false;
      continue;
    }
    if (ch == u'(' && sentenceMark && IsListLabel(cursor, end)) {
      // "(a) First" or "(2) Next": the label opens the next sentence.
      breaks = true;
      if (!nextStart) nextStart = p;
      break;
    }
    if (IsWhiteSpace(ch)) {
      spaceSeen = true;
      continue;
    }
    // An opening quote or bracket after the space belongs to the next sentence.
    if (spaceSeen && !nextStart) {
      nextStart = p;
      if (hard) {
        breaks = true;
        break;
      }
    }
  }
  if (!nextStart) nextStart = p;
  token.sentenceBreak = breaks;
  token.breakPosition = token.Offset(nextStart);
  token.cursor = p;
}

bool LanguageProcessingLatinBased::IsAbbreviation(const WChar* text, int32_t length) {
  // An initial.
  if (length == 1 && IsLetter(text[0])) return true;
  // Letters or digits each followed by a single '.', the first a letter:
  // U.S., e.g., i.e.
  if (length % 2 == 1 && IsLetter(text[0])) {
    bool alternates = true;
    for (int32_t i = 1; i < length && alternates; ++i) {
      alternates = (i % 2 == 1) ? text[i] == u'.' : IsLetterOrDigit(text[i]);
    }
    if (alternates) return true;
  }
  // A capital followed by lower-case consonants: Mr, Dr, St, Mrs.
  if (!IsUpperCase(text[0])) return false;
  for (int32_t i = 1; i < length; ++i) {
    const WChar c = text[i];
    if (!IsLetter(c) || IsUpperCase(c)) return false;
    switch (c) {
      case u'a':
      case u'e':
      case u'i':
      case u'o':
      case u'u':
      case u'y':
        return false;
      default:
        break;
    }
  }
  return true;
}

bool LanguageProcessingLatinBased::IsListLabel(const WChar* p, const WChar* end) {
  WChar c = ReadChar(p, end);
  if (IsLetter(c)) {
    c = ReadChar(p, end);
  } else if (IsDigit(c)) {
    do c = ReadChar(p, end);
    while (IsDigit(c));
  } else {
    return false;
  }
  if (c != u')') return false;
  do c = ReadChar(p, end);
  while (c != 0 && IsWhiteSpace(c));
  return c == 0 || IsUpperCase(c) || IsDigit(c);
}

}  // namespace Toveld
