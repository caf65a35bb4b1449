// TokenWords: the query-word records of a text cut by a language's
// tokenizer, one variant chosen per token by the caller's rule. Document
// hits take a query's words this way, categorization a document's.
//
// Pure function of its arguments; any thread. REQUIRES: a
// LanguageProcessorTable exists.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "index/analysis/LanguageProcessing.h"
#include "runtime/Text.h"
#include "search/prepare/QueryWordRecords.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

// The variant a token contributes, or null for none; sets `stem` when the
// choice is a stem.
using VariantChoice =
    std::function<const LanguageProcessing::Token::Variant*(const LanguageProcessing::Token& token, bool& stem)>;

// What a text is, which decides how it is cut.
enum class TokenText {
  kDocument,  // every token (NextToken)
  kQuery,     // the tokens a query searches (NextQueryToken)
};

// Cuts `text` with the processor of `language` (numbers outside 0..7 take
// English) and appends one record per distinct chosen word to `words`, in
// order of first appearance (kind kWordStem for a stem, else kWordChosen;
// counted); a word met again counts one more extra occurrence.
void AppendTokenWords(const WString& text, TokenText kind, int32_t language, const VariantChoice& choose,
                      std::vector<FieldRecord>& words, QueryWordMap& map);

}  // namespace Toveld
