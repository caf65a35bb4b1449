#include "index/analysis/CJKProcessing.h"

#include <unicode/uchar.h>

namespace Toveld {

namespace {

constexpr WChar kLastAscii = 0x80;  // the "ASCII range" includes U+0080
constexpr int32_t kMaxLength = LanguageProcessing::Token::kMaxVariantLength;

// Reads the character at the cursor: a surrogate pair reads as its code
// point, two LF units as one U+2029; at the text end 0 is read and the
// cursor stays. A 0 unit inside the text is read and consumed like any
// other unit.
inline char32_t ReadChar(const WChar*& cursor, const WChar* end) {
  if (cursor == end) return 0;
  const WChar unit = *cursor;
  if (unit != u'\n' && !U16_IS_SURROGATE(unit)) {
    ++cursor;
    return unit;
  }
  if (unit == u'\n' && cursor + 1 != end && cursor[1] == u'\n') {
    cursor += 2;
    return 0x2029;
  }
  int units;
  const char32_t c = CodePointAt(cursor, end, &units);
  cursor += units;
  return c;
}

// Fullwidth forms U+FF01..U+FF5E read as ASCII U+0021..U+007E. Other units
// of the halfwidth and fullwidth block (halfwidth katakana and hangul,
// fullwidth signs) keep their own value.
inline char32_t FoldWidth(char32_t c) { return (c >= 0xFF01 && c <= 0xFF5E) ? c - 0xFEE0 : c; }

// Appends the character `c`, of the classes `classes`, lower-cased: one
// unit, or the two of a pair. Ideographs, kana and hangul have no case, and
// their classes say so: only a character that lower-casing changes is
// mapped.
inline void AppendLetter(char32_t c, uint8_t classes, WChar* out, int32_t& n) {
  if (classes & CharacterClassTable::kLowerable) c = LowerCaseCodePoint(c);
  if (c <= 0xFFFF) {
    out[n++] = static_cast<WChar>(c);
  } else {
    out[n++] = U16_LEAD(c);
    out[n++] = U16_TRAIL(c);
  }
}

// The classes of `c` from `table`, the table of the 16-bit range, which
// the caller fetched once.
inline uint8_t ClassesFrom(const CharacterClassTable& table, char32_t c) {
  return c <= 0xFFFF ? table.bits[c] : SupplementaryClasses(c);
}

// REQUIRES: c <= kLastAscii.
inline bool IsAsciiWordChar(char32_t c, uint8_t classes) {
  return (classes & (CharacterClassTable::kLetter | CharacterClassTable::kDigit)) || c == u'_' || c == u'+' ||
         c == u'#';
}

// The units of a sentence end right at `p`: U+2028, U+2029 or two LFs;
// returns the position after them, or null.
inline const WChar* HardBreakAt(const WChar* p, const WChar* end) {
  if (p == end) return nullptr;
  if (*p == 0x2028 || *p == 0x2029) return p + 1;
  if (*p == u'\n' && p + 1 != end && p[1] == u'\n') return p + 2;
  return nullptr;
}

// The ideographic full stop, its halfwidth form and the fullwidth '.', '!'
// and '?' end a sentence wherever they stand: these languages put no space
// after them.
inline bool IsFullStop(char32_t c) {
  return c == 0x3002 || c == 0xFF61 || c == 0xFF0E || c == 0xFF01 || c == 0xFF1F;
}

// A closing bracket or quote right after a stop still belongs to the
// sentence the stop ends.
inline bool IsClosingMark(char32_t c) {
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_END_PUNCTUATION || type == U_FINAL_PUNCTUATION;
}

// Where the sentence of the token that ends at `p` ends, when the marks
// between that token and the next one hold a stop: after the last stop and
// the closing marks right after it; null when they hold none. A stop is a
// full stop, or (only after a run of paired letters, `afterPairs`, as
// Korean writes it) an ASCII '.', '!' or '?' followed by white space; after
// an ASCII word they end no sentence. The marks end at a letter, a digit,
// a hard break, a 0 unit or the text end. `table` as for ClassesFrom.
inline const WChar* SentenceEndAfter(const CharacterClassTable& table, const WChar* p, const WChar* end,
                                     bool afterPairs) {
  constexpr uint8_t kTokenStart = CharacterClassTable::kLetter | CharacterClassTable::kDigit;
  // Most runs end at one mark of the 16-bit range that the next token
  // follows at once: a full stop ends the sentence there, any other ends
  // none (an ASCII stop needs white space after it).
  if (end - p >= 2 && !U16_IS_SURROGATE(p[0]) && (table.bits[p[1]] & kTokenStart)) {
    return IsFullStop(p[0]) ? p + 1 : nullptr;
  }
  const WChar* sentenceEnd = nullptr;
  while (p != end) {
    const WChar* next = p;
    const char32_t c = ReadChar(next, end);
    if (c == 0 || c == 0x2028 || c == 0x2029 ||
        (ClassesFrom(table, c) & (CharacterClassTable::kLetter | CharacterClassTable::kDigit))) {
      break;
    }
    const bool asciiStop = afterPairs && (c == u'.' || c == u'!' || c == u'?') && next != end &&
                           (table.bits[*next] & CharacterClassTable::kWhiteSpace);
    if (IsFullStop(c) || asciiStop || (sentenceEnd == p && IsClosingMark(c))) sentenceEnd = next;
    p = next;
  }
  return sentenceEnd;
}

}  // namespace

bool CJKProcessing::CutsIntoPairs(char32_t c) {
  const char32_t f = FoldWidth(c);
  return f > kLastAscii && IsLetter(f);
}

CJKProcessing::CJKProcessing(WStringView directory) {
  LoadStopWords(directory, "stopwords_en.txt", false);
  LoadStopWords(directory, "stopwords_en_ext.txt", true);
}

Ref<LanguageProcessing::Token> CJKProcessing::BeginTokens(const WChar* text,
                                                          int32_t length) const {
  Ref<Token> token(new CJKBasedToken);
  PlaceToken(*token, text, length);
  return token;
}

void CJKProcessing::ResetTokens(Token& base, const WChar* text, int32_t length) const {
  CJKBasedToken& token = static_cast<CJKBasedToken&>(base);
  token.carry = false;
  token.savedCursor = nullptr;
  PlaceToken(token, text, length);
}

bool CJKProcessing::NextToken(Token& base) const {
  CJKBasedToken& token = static_cast<CJKBasedToken&>(base);
  token.variantCount = 0;
  token.sentenceBreak = false;
  const WChar* const end = token.textEnd;
  const WChar* cursor = token.carry ? token.savedCursor : token.cursor;

  const CharacterClassTable& table = CharacterClasses();
  // Find the first character that can start a token.
  const WChar* cPos;
  char32_t c;
  for (;;) {
    cPos = cursor;
    c = ReadChar(cursor, end);
    if (c == 0) {
      token.cursor = cursor;
      return false;
    }
    if (ClassesFrom(table, c) & (CharacterClassTable::kLetter | CharacterClassTable::kDigit)) break;
    if ((c == u'.' || c == u'-') && IsDigit(PeekCodePoint(cursor, end))) break;
  }

  WChar* const out = token.variants[0].text;
  int32_t n = 0;
  bool bigram = false;
  const WChar* tokenEnd = cursor;
  const WChar* breakAfter = nullptr;  // set when a hard break ends the token
  for (;;) {
    const char32_t f = FoldWidth(c);
    const uint8_t classes = ClassesFrom(table, f);
    bool taken = false;
    bool ends = false;
    if (f <= kLastAscii && IsAsciiWordChar(f, classes)) {
      if (n > 0 && bigram) {
        if (!token.carry) {
          // A lone ideograph ends here; the ASCII word starts the next token.
          cursor = cPos;
          break;
        }
        // The pending character was the second of the last bigram.
        n = 0;
        token.carry = false;
        bigram = false;
      }
      if (n == 0) token.startOffset = token.Offset(cPos + 1);
      AppendLetter(f, classes, out, n);
      taken = true;
      ends = n == kMaxLength;
    } else if (f > kLastAscii && (classes & CharacterClassTable::kLetter)) {
      if (n == 0) {
        token.startOffset = token.Offset(cPos + 1);
        AppendLetter(f, classes, out, n);
        bigram = true;
        taken = true;
      } else if (bigram) {
        AppendLetter(f, classes, out, n);
        token.carry = true;
        tokenEnd = cursor;
        // A hard break or a stop right after a bigram ends the sentence
        // there. Most bigrams are followed by a letter (the next pair of
        // their run): one look at its unit settles them.
        constexpr uint8_t kTokenStart = CharacterClassTable::kLetter | CharacterClassTable::kDigit;
        if (cursor != end && !(table.bits[*cursor] & kTokenStart)) {
          breakAfter = HardBreakAt(cursor, end);
          if (!breakAfter) breakAfter = SentenceEndAfter(table, cursor, end, true);
        }
        break;
      } else {
        // An ASCII word ends here; the letter starts the next token.
        cursor = cPos;
        break;
      }
    } else if (n > 0) {
      // A space, a punctuation mark, or a leading '.' or '-'.
      if (!token.carry) {
        if (c == 0x2028 || c == 0x2029) breakAfter = cursor;
        break;
      }
      token.carry = false;
      n = 0;
      bigram = false;
    }
    if (taken) tokenEnd = cursor;
    if (ends) break;
    token.savedCursor = cursor;
    cPos = cursor;
    c = ReadChar(cursor, end);
    if (c == 0) {
      // The end of the text or a 0 unit (consumed) ends the token.
      breakAfter = cursor;
      break;
    }
  }

  token.cursor = cursor;
  if (n == 0) return false;
  out[n] = 0;
  token.variants[0].length = n;
  token.variants[0].type = kAsWritten;
  token.variants[0].flags = kLowerCaseFlag;
  token.variants[0].partNumber = 0;
  token.variantCount = 1;
  token.endOffset = token.Offset(tokenEnd);
  // Any other token ends its sentence at a stop after it (a completed
  // bigram, which leaves the carry set, has looked already).
  if (!breakAfter && !token.carry) breakAfter = SentenceEndAfter(table, tokenEnd, end, bigram);
  if (breakAfter) {
    token.sentenceBreak = true;
    token.breakPosition = token.Offset(breakAfter);
  }
  return true;
}

}  // namespace Toveld
