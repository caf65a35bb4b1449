/*
 * Cuts a text into tokens, lets the caller's rule pick one variant of each, and files the picks
 * through AddQueryWord, which merges repeats.
 */
#include "search/prepare/TokenWords.h"

#include "index/analysis/LanguageProcessorTable.h"

namespace Toveld {

void AppendTokenWords(const WString& text, TokenText kind, int32_t language, const VariantChoice& choose,
                      std::vector<FieldRecord>& words, QueryWordMap& map) {
  const LanguageProcessing* processor = LanguageProcessorTable::Get(language);
  Ref<LanguageProcessing::Token> token = processor->BeginTokens(text.c_str(), -1);
  const auto next = [&] {
    return kind == TokenText::kQuery ? processor->NextQueryToken(*token) : processor->NextToken(*token);
  };
  while (next()) {
    // Reset for each token, so a rule that sets it only for stems does not mark later words.
    bool stem = false;
    const LanguageProcessing::Token::Variant* chosen = choose(*token, stem);
    if (chosen == nullptr) continue;
    // The kind matters only for a new record: a word first added as a stem stays one when it is
    // met again unstemmed.
    AddQueryWord(words, map, WString(chosen->text, static_cast<size_t>(chosen->length)),
                 stem ? kWordStem : kWordChosen);
  }
}

}  // namespace Toveld
