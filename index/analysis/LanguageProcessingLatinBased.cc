/*
 * Cuts text into words and decides after each word whether a sentence ends there. NextToken finds
 * a token start, extends the token over word characters and the marks that join them, and gathers
 * TokenFacts on the way, which FinishToken receives with the token's span. DecideSentence then
 * reads on from the character after the token and moves the cursor to where the next search
 * resumes, so it needs endOffset and cursor to be set first. Everything kept between calls lives
 * in the token.
 */
#include "index/analysis/LanguageProcessingLatinBased.h"

namespace Toveld {

namespace {

constexpr WChar kLineSeparator = 0x2028;
constexpr WChar kParagraphSeparator = 0x2029;

inline bool IsHardBreak(char32_t c) { return c == kLineSeparator || c == kParagraphSeparator; }

// '.' or '-' whose next character is a digit (that character is only looked
// at).
inline bool IsSignBeforeDigit(char32_t c, const WChar* next, const WChar* end) {
  return (c == u'.' || c == u'-') && IsDigit(PeekCodePoint(next, end));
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
  char32_t c;
  const WChar* first;
  for (;;) {
    first = cursor;
    c = ReadChar(cursor, end);
    if (c == 0) {
      token.cursor = cursor;
      token.sentenceBreak = false;
      return false;
    }
    if (IsLetterOrDigit(c)) break;
    if ((c == u'.' || c == u'-') && (cursor == end || *cursor == 0 || IsDigit(PeekCodePoint(cursor, end)))) break;
  }
  token.startOffset = token.Offset(first + 1);

  const uint8_t* const classes = CharacterClasses().bits;
  TokenFacts facts;
  bool firstChar = true;
  const WChar* tokenEnd;
  char32_t n;
  for (;; firstChar = false) {
    // Word characters follow one another inside a token: take the whole run
    // at once, noting upper case and non-letters as they pass. A surrogate
    // pair is one character; its halves are never parted.
    uint8_t anyClass = ClassesOf(c);
    uint8_t allClasses = anyClass;
    if (anyClass & CharacterClassTable::kWordChar) {
      while (cursor != end) {
        char32_t next = *cursor;
        uint8_t nextClasses = classes[next];
        int units = 1;
        if (!(nextClasses & CharacterClassTable::kWordChar)) {
          // The table gives a lone surrogate half no class, so a lead unit may still begin a
          // letter or digit; the pair is looked up as a code point before the run is ended.
          if (!U16_IS_LEAD(next)) break;
          next = CodePointAt(cursor, end, &units);
          nextClasses = ClassesOf(next);
          if (!(nextClasses & CharacterClassTable::kWordChar)) break;
        }
        cursor += units;
        c = next;
        anyClass |= nextClasses;
        allClasses &= nextClasses;
        firstChar = false;
      }
    }
    // anyClass joins the bits of the whole run and allClasses keeps those that all its characters
    // share. In "iPhone7" the P clears lowerCase, and the 7, which is no letter, clears
    // allLetters.
    if (anyClass & (CharacterClassTable::kUpper | CharacterClassTable::kLowerable)) facts.lowerCase = false;
    if (!(allClasses & CharacterClassTable::kLetter)) facts.allLetters = false;

    // nPos is the place before n and mPos the place before the character after it. They let the
    // token end in front of a mark, and let a character that was only looked at be read again.
    const WChar* const nPos = cursor;
    n = ReadChar(cursor, end);
    if (firstChar && (c == u'.' || c == u'-') && IsDigit(n)) {
      c = n;
      continue;
    }
    // c is now the last character of the run. A joiner stays inside the token only between a
    // letter and a following letter or digit, as in "don't"; otherwise the token ends before it.
    if (IsLetter(c) && IsJoiner(n)) {
      const WChar* const mPos = cursor;
      const char32_t m = ReadChar(cursor, end);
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
    // Keeps "1,000" and "3.14" whole, while in "5, 6" the token ends before the comma. A letter
    // after the point, as in "2.x", marks the token as dotted and compound.
    if (IsDigit(c) && (n == u',' || n == u'.')) {
      const WChar* const mPos = cursor;
      const char32_t m = ReadChar(cursor, end);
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
      // "C++ x" gives the token C++, and n becomes the space, so that a stop after the plus signs
      // still counts for the sentence. "a+b" gives a, and reading resumes at b.
      const WChar* const qPos = cursor;
      const char32_t q = ReadChar(cursor, end);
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
      const char32_t q = ReadChar(cursor, end);
      // "wor*" before white space or the text end gets a wildcard variant of 4 units, star
      // included, while the token itself ends before the star. In "a*b" the star only separates
      // two words.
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

  // When n is 0 the cursor goes back to the token's end, so the next call reads the 0 again and
  // returns false.
  token.cursor = (n == 0) ? tokenEnd : cursor;
  DecideSentence(token, first, length, n);
  return true;
}

// Decides whether a sentence ends after the token, given n, the character already read after it.
// It scans to the next token start, weighing the marks on the way: `sentenceMark` is a hint that
// the next token must confirm, while `hard` cannot be taken back.
void LanguageProcessingLatinBased::DecideSentence(Token& token, const WChar* tokenText,
                                                  int32_t length, char32_t n) {
  if (n == 0) {
    token.sentenceBreak = true;
    token.breakPosition = token.endOffset;
    return;
  }
  const WChar* const end = token.textEnd;
  const WChar* cursor = token.cursor;
  // The token text lacks its final '.', which is n here, so "U.S." arrives as "U.S" and "Dr." as
  // "Dr". A single line feed is only a hint, like a stop.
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
    const char32_t ch = ReadChar(cursor, end);
    if (ch == 0) {
      breaks = true;
      break;
    }
    if (IsLetterOrDigit(ch)) {
      // After "end. Next" the capital confirms the stop and the sentence breaks at offset 5; in
      // "end. next" the lower-case letter refuses it.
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
    // A comma shows that the sentence goes on, so it cancels an earlier stop, but not a hard
    // break.
    if (ch == u',') {
      sentenceMark = false;
      continue;
    }
    // The label needs its own test because the lower-case a of "(a)" would otherwise deny the
    // break.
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
  // With no earlier mark to open it, the next sentence begins where the scan stopped.
  if (!nextStart) nextStart = p;
  token.sentenceBreak = breaks;
  token.breakPosition = token.Offset(nextStart);
  token.cursor = p;
}

// Judges by shape alone, without a word list, whether a '.' after this text belongs to an
// abbreviation. REQUIRES: length is at least 1, as the first character is read unchecked.
bool LanguageProcessingLatinBased::IsAbbreviation(const WChar* text, int32_t length) {
  const WChar* const end = text + length;
  int headUnits;
  const char32_t head = CodePointAt(text, end, &headUnits);
  // An initial.
  if (headUnits == length && IsLetter(head)) return true;
  int units;
  // Letters or digits each followed by a single '.', the first a letter:
  // U.S., e.g., i.e.
  if (IsLetter(head)) {
    // In "e.g" the loop meets '.' and then g, which leaves dotNext true: the text ended on a
    // letter or digit, as it must.
    bool alternates = true;
    bool dotNext = true;
    for (const WChar* p = text + headUnits; p != end && alternates; dotNext = !dotNext) {
      const char32_t c = CodePointAt(p, end, &units);
      p += units;
      alternates = dotNext ? c == u'.' : IsLetterOrDigit(c);
    }
    // The last character a letter or digit.
    if (alternates && dotNext) return true;
  }
  // A capital followed by lower-case consonants: Mr, Dr, St, Mrs.
  if (!IsUpperCase(head)) return false;
  // "Mrs" passes, since r and s are lower-case consonants; "Mix" fails at its i and "TV" at its
  // second capital.
  for (const WChar* p = text + headUnits; p != end; p += units) {
    const char32_t c = CodePointAt(p, end, &units);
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

// Takes one letter or a run of digits, then ')', then a capital, a digit or the text end after
// optional white space. "(see above)" fails at its second letter. `p` is a copy, so the caller's
// cursor stays where it was.
bool LanguageProcessingLatinBased::IsListLabel(const WChar* p, const WChar* end) {
  char32_t c = ReadChar(p, end);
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
