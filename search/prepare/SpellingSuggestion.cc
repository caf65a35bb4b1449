#include "search/prepare/SpellingSuggestion.h"

#include <algorithm>

namespace Toveld {

WString SuggestSpelling(const Ref<IIndex>& index, const WChar* text, int32_t length) {
  if (!index || text == nullptr || length <= 0) return {};
  Ref<IndexReader> reader = index->GetIndexReader();
  if (!reader) return {};
  const WString word(text, static_cast<size_t>(length));

  // One substitution turns a one-unit word into any one-unit term: such a
  // term keeps none of the word's units and is passed over (for longer
  // words every term one edit away keeps some).
  Ref<WordStreamReader> nearby = reader->GetEDWordStream(word, kSpellingMaxDistance, kSpellingEditCosts);
  for (; nearby && !nearby->end; nearby->Next()) {
    const WString& term = nearby->GetWord();
    if (term.find_first_of(word) != WString::npos) return term;
  }

  Ref<WordStreamReader> splits = reader->GetSpellingSplitWordStream(word);
  if (!splits || splits->end) return {};
  const WString& first = splits->GetWord();
  // A first part longer than the word (which no split of this word yields)
  // leaves no rest rather than reading past the word.
  const size_t restStart = std::min(first.size(), word.size());
  return first + u' ' + word.substr(restStart);
}

}  // namespace Toveld
