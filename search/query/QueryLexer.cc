#include "search/query/QueryLexer.h"

#include <algorithm>

#include "index/analysis/LanguageProcessingLatinBased.h"
#include "index/analysis/LanguageProcessorTable.h"

namespace Toveld {
namespace {

// The white space of query texts: the Unicode White_Space set that the
// tokenizers use, so that no locale can change how a query is cut.
bool IsBlank(WChar c) { return LanguageProcessingLatinBased::IsWhiteSpace(c); }

// A word ends at the first of these.
bool IsOperator(WChar c) {
  switch (c) {
    case u'@': case u'=': case u'&': case u'|': case u'~': case u'(': case u')':
    case u'/': case u':': case u'"': case u'<': case u'>': case u'!':
      return true;
    default:
      return IsBlank(c);
  }
}

// The item after "<related>" ends at the first of these.
bool IsRelatedItemStop(WChar c) {
  switch (c) {
    case u'&': case u'|': case u'(': case u')': case u'!':
      return true;
    default:
      return IsBlank(c);
  }
}

constexpr int32_t kDefaultNearDistance = 10;

}  // namespace

QueryLexer::QueryLexer(int32_t language, const WChar* text)
    : cursor_(text ? text : u""), end_(cursor_ + WLength(cursor_)), language_(language) {
  NextToken();
}

QueryLexer::~QueryLexer() = default;

void QueryLexer::NextToken() {
  switch (mode_) {
    case kArgumentOpen:
      ReadArgumentOpen();
      break;
    case kArgumentWords:
      ReadArgumentWord();
      break;
    case kRelatedItem:
      ReadRelatedItem();
      break;
    case kOrdinary:
      ReadOrdinaryToken();
      break;
  }
}

void QueryLexer::SetToken(int32_t kind, const WChar* from, const WChar* to) {
  kind_ = kind;
  text_.assign(from, std::min(static_cast<size_t>(to - from), kMaxTokenLength));
}

bool QueryLexer::TakeTag(WStringView tag) {
  // The text ends in a 0 unit and no tag holds one, so the comparison stops
  // at the end of the text at the latest.
  for (size_t i = 0; i < tag.size(); ++i) {
    if (AsciiToLower(cursor_[i]) != tag[i]) return false;
  }
  cursor_ += tag.size();
  return true;
}

void QueryLexer::ReadOrdinaryToken() {
  while (cursor_ < end_ && IsBlank(*cursor_)) ++cursor_;
  if (cursor_ == end_) {
    SetToken(kTokenEnd, cursor_, cursor_);
  } else if (IsOperator(*cursor_)) {
    ReadOperatorToken();
  } else {
    ReadWord();
  }
}

void QueryLexer::ReadOperatorToken() {
  const WChar* start = cursor_;

  if (TakeTag(u"<typo/")) {
    // "<typo/N>" gives N; without the ">" right after the number the token is
    // "<typo/" alone with 1, and what follows is read as the next tokens.
    size_t used = 0;
    const int32_t number = ParseInt32(WStringView(cursor_, end_ - cursor_), &used);
    const WChar* after = cursor_ + used;
    if (*after == u'>') {
      parameter_ = number;
      cursor_ = after + 1;
    } else {
      parameter_ = 1;
    }
    SetToken(kTokenTypo, start, cursor_);
    return;
  }

  struct Tag {
    WStringView text;
    QueryTokenKind kind;
    Mode mode;
  };
  static constexpr Tag kTags[] = {
      {u"<typo>", kTokenTypo, kOrdinary},
      {u"<wildcard>", kTokenWildcard, kOrdinary},
      {u"<related>", kTokenRelated, kRelatedItem},
      {u"<pl>", kTokenPlainList, kArgumentOpen},
      {u"<boolean_or>", kTokenBooleanOr, kOrdinary},
      {u"<boolean_and>", kTokenBooleanAnd, kOrdinary},
      {u"<phrase>", kTokenPhrase, kArgumentOpen},
      {u"<any>", kTokenAny, kArgumentOpen},
      {u"<all>", kTokenAll, kArgumentOpen},
  };
  for (const Tag& tag : kTags) {
    if (TakeTag(tag.text)) {
      if (tag.kind == kTokenTypo) parameter_ = 1;
      mode_ = tag.mode;
      SetToken(tag.kind, start, cursor_);
      return;
    }
  }

  const WChar c = *cursor_++;
  switch (c) {
    case u'@': SetToken(kTokenAttribute, start, cursor_); return;
    case u'=': SetToken(kTokenComparison, start, cursor_); return;
    case u'&': SetToken(kTokenAnd, start, cursor_); return;
    case u'|': SetToken(kTokenOr, start, cursor_); return;
    case u'(': SetToken(kTokenOpen, start, cursor_); return;
    case u')': SetToken(kTokenClose, start, cursor_); return;
    case u'/': SetToken(kTokenSlash, start, cursor_); return;
    case u':': SetToken(kTokenColon, start, cursor_); return;
    case u'~':
      parameter_ = kDefaultNearDistance;
      SetToken(kTokenNear, start, cursor_);
      return;
    case u'"':
      cursor_ = start;
      ReadQuotedText();
      return;
    default:
      break;
  }
  // "<", ">" or "!", alone or followed by "=".
  if (*cursor_ == u'=') {
    ++cursor_;
    SetToken(kTokenComparison, start, cursor_);
  } else {
    SetToken(c == u'!' ? kTokenNot : kTokenComparison, start, cursor_);
  }
}

void QueryLexer::ReadWord() {
  const WChar* start = cursor_;
  while (cursor_ < end_ && !IsOperator(*cursor_)) ++cursor_;
  const WStringView word(start, cursor_ - start);
  SetToken(kTokenWord, start, cursor_);

  if (EqualsNoCase(word, u"and")) {
    kind_ = kTokenAnd;
  } else if (EqualsNoCase(word, u"or")) {
    kind_ = kTokenOr;
  } else if (EqualsNoCase(word, u"not")) {
    kind_ = kTokenNot;
  } else if (EqualsNoCase(word, u"near")) {
    kind_ = kTokenNear;
    parameter_ = kDefaultNearDistance;
    // "near/N" takes N only when an operator character (white space
    // included) follows the number; otherwise the "/" is the next token.
    if (*cursor_ == u'/') {
      size_t used = 0;
      const int32_t number = ParseInt32(WStringView(cursor_ + 1, end_ - cursor_ - 1), &used);
      const WChar* after = cursor_ + 1 + used;
      if (after < end_ && IsOperator(*after)) {
        parameter_ = number;
        cursor_ = after;
      }
    }
  }
}

void QueryLexer::ReadQuotedText() {
  ++cursor_;  // the opening quote
  kind_ = kTokenQuoted;
  text_.clear();
  while (cursor_ < end_ && *cursor_ != u'"') {
    WChar c = *cursor_++;
    if (c == u'\\' && *cursor_ == u'"') {
      ++cursor_;
      c = u'"';
    }
    if (text_.size() < kMaxQuotedLength) text_.push_back(c);
  }
  if (cursor_ < end_) ++cursor_;  // the closing quote
}

void QueryLexer::ReadRelatedItem() {
  mode_ = kOrdinary;
  while (cursor_ < end_ && IsBlank(*cursor_)) ++cursor_;
  if (cursor_ == end_) {
    SetToken(kTokenEnd, cursor_, cursor_);
    return;
  }
  if (*cursor_ == u'"' || *cursor_ == u'(') {
    // Taken as it stands, without escapes, up to the closing character.
    const WChar close = *cursor_ == u'"' ? u'"' : u')';
    const WChar* start = ++cursor_;
    while (cursor_ < end_ && *cursor_ != close) ++cursor_;
    SetToken(kTokenWord, start, cursor_);
    if (cursor_ < end_) ++cursor_;
    return;
  }
  const WChar* start = cursor_;
  while (cursor_ < end_ && !IsRelatedItemStop(*cursor_)) ++cursor_;
  SetToken(kTokenWord, start, cursor_);
}

void QueryLexer::ReadArgumentOpen() {
  // The "(" must follow the keyword at once. Otherwise the token becomes a
  // missing argument and nothing moves, so the parser fails right here.
  if (*cursor_ != u'(') {
    kind_ = kTokenMissingArgument;
    return;
  }
  const WChar* start = cursor_++;
  SetToken(kTokenOpen, start, cursor_);
  mode_ = kArgumentWords;

  const WChar* argument = cursor_;
  while (cursor_ < end_ && *cursor_ != u')') ++cursor_;
  processor_ = LanguageProcessorTable::Get(language_);
  argument_ = processor_->BeginTokens(argument, static_cast<int32_t>(cursor_ - argument));
  if (cursor_ < end_) ++cursor_;  // the ")"
}

void QueryLexer::ReadArgumentWord() {
  while (processor_->NextQueryToken(*argument_)) {
    const int32_t chosen = ChooseArgumentVariant(*argument_);
    if (chosen < 0) continue;
    const LanguageProcessing::Token::Variant& variant = argument_->variants[chosen];
    SetToken(kTokenWord, variant.text, variant.text + variant.length);
    return;
  }
  kind_ = kTokenClose;
  text_.assign(1, u')');
  mode_ = kOrdinary;
}

int32_t QueryLexer::ChooseArgumentVariant(const LanguageProcessing::Token& token) {
  constexpr int32_t kChosenAtOnce = 4;  // the "not indexed" flag; no processor sets it today
  int32_t chosen = -1;
  bool otherTypeChosen = false;
  for (int32_t i = 0; i < token.variantCount; ++i) {
    const LanguageProcessing::Token::Variant& variant = token.variants[i];
    if (variant.flags & kChosenAtOnce) return i;
    if (variant.flags & LanguageProcessing::kStopWordFlag) break;
    if (variant.type == LanguageProcessing::kAsWritten) {
      if (chosen < 0) chosen = i;  // nothing chosen: the flag is clear too
    } else if (variant.type == LanguageProcessing::kWordForm) {
      chosen = i;
      otherTypeChosen = false;
    } else if (!otherTypeChosen) {
      chosen = i;
      otherTypeChosen = true;
    }
  }
  return chosen;
}

}  // namespace Toveld
