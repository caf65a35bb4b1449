/*
 * Flattens a query tree into a list of words by recursive descent, writing into the caller's
 * vector. Plain words are lower-cased whole, quoted text goes through the language's tokenizer,
 * and typo and wildcard terms are expanded by reading an index enumeration to its end.
 */
#include "search/prepare/QueryWordList.h"

#include <optional>

#include "index/EditDistanceCosts.h"
#include "index/analysis/LanguageProcessing.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "search/prepare/JoinedPieces.h"

namespace Toveld {
namespace {

// The number of words a wildcard enumeration is asked for; the readers list
// every match whatever it is.
constexpr int32_t kWildcardWords = 20;

// Per token the text of its first variant as written, unless a further
// word form comes before it; joined from their pieces where the tokenizer
// cuts words into pieces.
void AppendQuotedWords(WStringView text, std::vector<WString>& words, int32_t language) {
  const LanguageProcessing* processor = LanguageProcessorTable::Get(language);
  const WString lowered = ToLower(text);
  Ref<LanguageProcessing::Token> token =
      processor->BeginTokens(lowered.c_str(), static_cast<int32_t>(lowered.size()));
  std::optional<JoinedPieces> joined;
  // The joiner gets the same lower-cased text as the tokenizer and the same output list; while it
  // exists, tokens go to it whole and no variant text is appended here.
  if (processor->CutsWordsIntoPieces()) joined.emplace(lowered, words);
  while (processor->NextQueryToken(*token)) {
    // The order of the variants decides. As written followed by a word form adds the written text;
    // a word form followed by as written adds nothing; variants of other types are passed over.
    for (int32_t i = 0; i < token->variantCount; ++i) {
      const LanguageProcessing::Token::Variant& variant = token->variants[i];
      if (variant.type == LanguageProcessing::kAsWritten) {
        if (joined) {
          joined->Add(*token);
        } else {
          words.emplace_back(variant.text, static_cast<size_t>(variant.length));
        }
        break;
      }
      if (variant.type == LanguageProcessing::kWordForm) break;
    }
  }
  // Has to come after the last Add, since only here does the joiner learn that no more tokens
  // follow.
  if (joined) joined->Finish();
}

void AppendEnumerated(Ref<WordStreamReader> enumeration, std::vector<WString>& words) {
  for (; !enumeration->end; enumeration->Next()) words.push_back(enumeration->GetWord());
}

}  // namespace

void CollectQueryWords(IndexReader* reader, const QueryNode* node, std::vector<WString>& words, int32_t language) {
  if (node == nullptr) return;
  switch (node->type) {
    case kQueryWord:
      // The text is not tokenized: it stays one entry even where the same text in quotes would be
      // cut into several.
      words.push_back(ToLower(node->text));
      return;
    case kQueryQuoted:
      AppendQuotedWords(node->text, words, language);
      return;
    case kQueryAnd:
    case kQueryOr:
    case kQueryAndNot:
    case kQueryNear:
    case kQueryTerms:
      // A null child adds nothing, as the call returns at once for it.
      for (const Ref<QueryNode>& child : node->children) CollectQueryWords(reader, child.get(), words, language);
      return;
    case kQueryTypo:
      // Tested in this order so that neither a null reader nor a missing term is dereferenced;
      // such a node adds nothing.
      if (reader != nullptr && !node->children.empty() && node->children[0]) {
        AppendEnumerated(reader->GetEDWordStream(node->children[0]->text, node->parameter, EditDistanceCosts{}),
                         words);
      }
      return;
    case kQueryWildcard:
      if (reader != nullptr && !node->children.empty() && node->children[0]) {
        AppendEnumerated(reader->GetWildCardWordStream(node->children[0]->text, kWildcardWords), words);
      }
      return;
    default:
      return;
  }
}

}  // namespace Toveld
