#include "search/query/QuotedText.h"

#include "index/analysis/LanguageProcessing.h"
#include "index/analysis/LanguageProcessorTable.h"

namespace Toveld {
namespace {

using Token = LanguageProcessing::Token;

// A variant that the index does not hold; no processor marks one today,
// and such a variant is never searched.
constexpr int32_t kNotIndexedFlag = 4;

// The variant searched for the token; null when it gives no word.
const Token::Variant* ChosenVariant(const Token& token, bool dropStopWords) {
  const Token::Variant* chosen = nullptr;
  for (int32_t i = 0; i < token.variantCount; ++i) {
    const Token::Variant& variant = token.variants[i];
    if (variant.flags & kNotIndexedFlag) continue;
    if (dropStopWords && variant.flags == LanguageProcessing::kStopWordFlag) return nullptr;
    if (variant.type == LanguageProcessing::kWordForm) chosen = &variant;
    if (variant.type == LanguageProcessing::kAsWritten && chosen == nullptr) chosen = &variant;
  }
  return chosen;
}

}  // namespace

std::vector<WString> QuotedTextWords(int32_t language, WStringView text, bool dropStopWords) {
  const LanguageProcessing* processor = LanguageProcessorTable::Get(language);
  const WString lowered = ToLower(text);
  Ref<Token> token = processor->BeginTokens(lowered.c_str(), static_cast<int32_t>(lowered.size()));
  std::vector<WString> words;
  while (processor->NextQueryToken(*token)) {
    if (const Token::Variant* variant = ChosenVariant(*token, dropStopWords)) {
      words.emplace_back(variant->text, static_cast<size_t>(variant->length));
    }
  }
  return words;
}

}  // namespace Toveld
