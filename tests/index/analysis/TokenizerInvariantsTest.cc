// Both tokenizers over many generated texts of awkward units (joiners, '+',
// '*', LF pairs, separators, 0 units, surrogates, fullwidth forms): every
// call ends, offsets stay inside the text and move forward, and variants
// respect their limits. Run under AddressSanitizer this also guards every
// read against the text end.
#include <gtest/gtest.h>

#include "index/analysis/CJKProcessing.h"
#include "index/analysis/LatinLanguages.h"
#include "tests/index/analysis/AnalysisTestUtil.h"

namespace Toveld {
namespace {

using Token = LanguageProcessing::Token;

// The two surrogate units 0xD83D and 0xDE00 are drawn independently, so a text can hold a proper
// pair, a reversed pair or a lone half. The 0 unit can stand anywhere, so only the length passed
// along marks the end of a text.
constexpr WChar kAlphabet[] = {
    u'a', u'B', u'z', u'1', u'0', u'_', u'-', u'.', u',', u'\'', u'"', u'&', u'@', u'+', u'*',
    u'(', u')', u'!', u'?', u' ', u'\n', u'\t', 0, 0x00AD, 0x2027, 0x2028, 0x2029, 0x00E9,
    0x00C9, 0x4E2D, 0x6587, 0x3002, 0xFF21, 0xFF0C, 0xFF76, 0xD83D, 0xDE00, 0x0663, u'#'};

// Advances the caller's state, so successive calls give different texts while a fixed seed repeats
// the whole series. The length is 0 to 39 units, which includes the empty text.
WString MakeText(uint64_t& state) {
  auto next = [&](uint32_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of a generator modulo 2^64 repeat with short periods, so the result is taken
    // from the high bits.
    return static_cast<uint32_t>((state >> 33) % bound);
  };
  WString text(next(40), u' ');
  for (WChar& c : text) c = kAlphabet[next(sizeof kAlphabet / sizeof kAlphabet[0])];
  return text;
}

// The ASSERT macros return from this function only, so the caller has to test for a fatal failure
// itself.
void CheckTokens(const LanguageProcessing& processor, const WString& text, bool latin) {
  const int32_t length = static_cast<int32_t>(text.size());
  Ref<Token> token = processor.BeginTokens(text.data(), length);
  int32_t lastStart = 0;
  int32_t count = 0;
  while (processor.NextToken(*token)) {
    // Turns an endless loop into a failure: a text of 39 units may give at most 80 tokens.
    ASSERT_LE(++count, 2 * length + 2) << "no progress";
    // Offsets count from 1, so the initial 0 lets the first token start at the first unit. Only
    // starts must grow; ends are not compared, because CJK tokens may overlap.
    ASSERT_GT(token->startOffset, lastStart);
    lastStart = token->startOffset;
    ASSERT_LE(token->startOffset, token->endOffset);
    ASSERT_LE(token->endOffset, length);
    if (token->sentenceBreak) {
      ASSERT_GE(token->breakPosition, 0);
      ASSERT_LE(token->breakPosition, length);
    }
    ASSERT_GE(token->variantCount, 1);
    ASSERT_LE(token->variantCount, Token::kMaxVariants);
    for (int32_t i = 0; i < token->variantCount; ++i) {
      const Token::Variant& v = token->variants[i];
      ASSERT_GE(v.length, 1);
      ASSERT_LE(v.length, Token::kMaxVariantLength);
      ASSERT_EQ(v.text[v.length], 0);
      ASSERT_TRUE(v.type == 0 || v.type == 1 || v.type == 2 || v.type == 4);
      ASSERT_TRUE(v.flags == 0 || v.flags == 1 || v.flags == 2);
    }
    if (latin) {
      // The first as-written variant is the token's own text.
      int32_t i = 0;
      while (token->variants[i].type != LanguageProcessing::kAsWritten) ++i;
      // Both offsets are one-based and inclusive: start 3 and end 5 give the 3 units from index 2.
      const WStringView own(text.data() + token->startOffset - 1,
                            token->endOffset - token->startOffset + 1);
      ASSERT_EQ(WStringView(token->variants[i].text, token->variants[i].length), own);
    }
  }
  // The call that reports the end must also leave no variants behind, even for an empty text.
  ASSERT_EQ(token->variantCount, 0);
}

TEST(TokenizerInvariantsTest, GeneratedTexts) {
  AnalysisTest::TempFolder folder;
  folder.Write("stopwords_en.txt", "a\nb\n");
  LanguageProcessingEN english(folder.WidePath());
  CJKProcessing cjk(folder.WidePath());
  uint64_t state = 42;
  for (int round = 0; round < 3000; ++round) {
    const WString text = MakeText(state);
    SCOPED_TRACE(ToUtf8String(text));
    CheckTokens(english, text, true);
    CheckTokens(cjk, text, false);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace Toveld
