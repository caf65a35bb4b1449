/*
 * Sums the operands of a query tree by walking it recursively. Typo, wildcard and related nodes go
 * through Listed, which reads the index on the first meeting and afterwards answers from a map
 * keyed by type, text and parameter. SetListed fills the same map from outside, so it saves a
 * listing only when called before Of reaches the term. Which constructor was used decides whether
 * the index is consulted.
 */
#include "search/prepare/QueryOperands.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "index/EditDistanceCosts.h"
#include "index/UrlLookup.h"
#include "index/WeightedWord.h"
#include "search/query/QuotedText.h"

namespace Toveld {
namespace {

// The number of words a wildcard enumeration is asked for; the readers list
// every match whatever it is.
constexpr int32_t kWildcardWords = 20;

size_t Words(Ref<WordStreamReader> enumeration) {
  size_t words = 0;
  for (; enumeration && !enumeration->end; enumeration->Next()) ++words;
  return words;
}

const QueryNode* Child(const QueryNode& node, size_t i) {
  return i < node.children.size() ? node.children[i].get() : nullptr;
}

}  // namespace

QueryOperands::QueryOperands(int32_t language) : language_(language), listing_(false) {}

QueryOperands::QueryOperands(int32_t language, Ref<IIndex> index)
    : language_(language), index_(std::move(index)), listing_(true) {}

size_t QueryOperands::Of(const QueryNode* node) {
  if (node == nullptr) return 0;
  switch (node->type) {
    case kQueryWord:
      return 1;
    case kQueryQuoted:
      // The floor of 1 keeps quoted text that yields no words from counting as nothing.
      return std::max<size_t>(1, QuotedTextWords(language_, node->text, false).size());
    case kQueryTypo:
    case kQueryWildcard:
    case kQueryRelated:
      // Set before Listed decides whether to read the index, so MetListingTerm also answers for a
      // written count.
      metListingTerm_ = true;
      return std::max<size_t>(1, Listed(*node));
    case kQueryComparison:
      // With fewer than three children Child gives null, Of turns that into 0, and the floor makes
      // it 1.
      return std::max<size_t>(1, Of(Child(*node, 2)));
    case kQueryField:
      return std::max<size_t>(1, Of(Child(*node, 1)));
    default: {
      size_t operands = 0;
      for (const Ref<QueryNode>& child : node->children) operands += Of(child.get());
      return operands;
    }
  }
}

void QueryOperands::SetListed(const QueryNode& term, size_t words) {
  // A count given here replaces one already stored for the same key.
  if (const WString* text = TermText(term)) listed_.insert_or_assign(TermKey(term.type, *text, term.parameter), words);
}

const WString* QueryOperands::TermText(const QueryNode& term) {
  const QueryNode* first = Child(term, 0);
  return first == nullptr ? nullptr : &first->text;
}

size_t QueryOperands::Listed(const QueryNode& term) {
  const WString* text = TermText(term);
  // This test comes before the lookup, so counts given through SetListed have no effect on a
  // written count.
  if (!listing_ || !index_ || text == nullptr) return 1;
  const TermKey key(term.type, *text, term.parameter);
  // The parameter is part of the key: the same typo text with distances 1 and 2 is listed twice.
  if (const auto known = listed_.find(key); known != listed_.end()) return known->second;
  const size_t words = ListedNow(term);
  listed_.emplace(key, words);
  return words;
}

size_t QueryOperands::ListedNow(const QueryNode& term) {
  const WString& text = *TermText(term);
  if (term.type == kQueryRelated) {
    const int32_t document = FindDocumentByUrl(index_, text);
    // This 0 is stored as well, so an unknown URL is looked up once; Of raises it to 1.
    if (document < 0) return 0;
    std::vector<WeightedWord> words;
    index_->GetDocDataReader()->GetWeightedWords(document, words);
    return words.size();
  }
  const Ref<IndexReader> reader = index_->GetIndexReader();
  if (!reader) return 0;
  if (term.type == kQueryTypo) return Words(reader->GetEDWordStream(text, term.parameter, EditDistanceCosts{}));
  return Words(reader->GetWildCardWordStream(text, kWildcardWords));
}

}  // namespace Toveld
