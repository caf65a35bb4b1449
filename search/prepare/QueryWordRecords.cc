/*
 * Collects the words of a boolean query tree as records, with a map from each word's text to its
 * record's position. A RecordBuilder walks the tree once and passes what it finds, from plain
 * words to index enumerations, through AddQueryWord, which either appends a record or counts a
 * repeat. The list and the map must therefore be passed together and grow in step. For typo,
 * wildcard and related terms the walk also reports the number of words listed to the sink.
 */
#include "search/prepare/QueryWordRecords.h"

#include "index/EditDistanceCosts.h"
#include "index/UrlLookup.h"
#include "index/WeightedWord.h"
#include "index/analysis/LanguageProcessing.h"
#include "index/analysis/LanguageProcessorTable.h"

namespace Toveld {
namespace {

// The number of words a wildcard enumeration is asked for; the readers list
// every match whatever it is.
constexpr int32_t kWildcardWords = 20;

// One walk over a tree with the whole index's word reader.
class RecordBuilder {
 public:
  // The reader is fetched once and shared by the enumerations of the walk. Without an index it is
  // null, and typo and wildcard terms then add nothing.
  RecordBuilder(const Ref<IIndex>& index, std::vector<FieldRecord>& words, QueryWordMap& map, int32_t language,
                const ListedWordsSink& listed)
      : index_(index),
        reader_(index ? index->GetIndexReader() : Ref<IndexReader>()),
        words_(words),
        map_(map),
        language_(language),
        listed_(listed) {}

  void Add(const QueryNode* node) {
    if (node == nullptr) return;
    switch (node->type) {
      case kQueryBooleanOr:
      case kQueryBooleanAnd:
        // The other children of a boolean group are not visited, so their words get no records.
        if (!node->children.empty()) Add(node->children[0].get());
        return;
      case kQueryWord:
        // No lower-casing happens here, and the map compares exact text, so spellings that differ
        // in case get separate records.
        AddQueryWord(words_, map_, node->text, kWordChosen);
        return;
      case kQueryQuoted:
        AddQuotedWords(node->text);
        return;
      case kQueryAnd:
      case kQueryOr:
      case kQueryAndNot:
      case kQueryNear:
      case kQueryTerms:
      case kQueryPhrase:
        for (const Ref<QueryNode>& child : node->children) Add(child.get());
        return;
      case kQueryComparison:
        // The first comparison creates the match-all record; a second one only raises its extra
        // occurrences to one more.
        AddQueryWord(words_, map_, WString(kMatchAllWord), kWordMatchAll);
        return;
      case kQueryField:
        // A field node with any other number of children adds nothing.
        if (node->children.size() == 2) Add(node->children[1].get());
        return;
      case kQueryTypo:
        if (const QueryNode* term = FirstChild(*node); term != nullptr && Reader() != nullptr) {
          Listed(*node,
                 AddEnumerated(Reader()->GetEDWordStream(term->text, node->parameter, EditDistanceCosts{1, 1, 1, 1})));
        }
        return;
      case kQueryWildcard:
        if (const QueryNode* term = FirstChild(*node); term != nullptr && Reader() != nullptr) {
          Listed(*node, AddEnumerated(Reader()->GetWildCardWordStream(term->text, kWildcardWords)));
        }
        return;
      case kQueryRelated:
        if (const QueryNode* term = FirstChild(*node)) Listed(*node, AddRelatedWords(term->text));
        return;
      default:
        return;
    }
  }

 private:
  static const QueryNode* FirstChild(const QueryNode& node) {
    return node.children.empty() ? nullptr : node.children[0].get();
  }

  IndexReader* Reader() const { return reader_.get(); }

  // Per token its last variant of a further word form, else its first
  // variant as written.
  void AddQuotedWords(const WString& text) {
    const LanguageProcessing* processor = LanguageProcessorTable::Get(language_);
    Ref<LanguageProcessing::Token> token = processor->BeginTokens(text.c_str(), static_cast<int32_t>(text.size()));
    while (processor->NextQueryToken(*token)) {
      const LanguageProcessing::Token::Variant* chosen = nullptr;
      for (int32_t i = 0; i < token->variantCount; ++i) {
        const LanguageProcessing::Token::Variant& variant = token->variants[i];
        // As written counts only while nothing is chosen, whereas a word form replaces whatever
        // was chosen before. For the variants written A, form B, form C, written D the choice goes
        // A, B, C and stays at C.
        const bool firstAsWritten = variant.type == LanguageProcessing::kAsWritten && chosen == nullptr;
        if (variant.type == LanguageProcessing::kWordForm || firstAsWritten) chosen = &variant;
      }
      if (chosen == nullptr) continue;
      AddQueryWord(words_, map_, WString(chosen->text, static_cast<size_t>(chosen->length)), kWordChosen);
    }
  }

  void Listed(const QueryNode& term, size_t words) {
    // An empty sink, which is the default argument, must not be called: an empty std::function
    // throws.
    if (listed_) listed_(term, words);
  }

  // The number of words listed.
  size_t AddEnumerated(Ref<WordStreamReader> enumeration) {
    // Counts what the enumeration yields, not the records added, so words the map already held are
    // included.
    size_t listed = 0;
    for (; enumeration && !enumeration->end; enumeration->Next(), ++listed) {
      AddQueryWord(words_, map_, enumeration->GetWord(), kWordChosen);
    }
    return listed;
  }

  size_t AddRelatedWords(const WString& url) {
    const int32_t document = FindDocumentByUrl(index_, url);
    if (document < 0) return 0;
    std::vector<WeightedWord> weighted;
    index_->GetDocDataReader()->GetWeightedWords(document, weighted);
    for (const WeightedWord& word : weighted) {
      // AddQueryWord returns null for a word already mapped, so an earlier record keeps its
      // weight. The pointer is used at once because the next append may move the records.
      if (FieldRecord* added = AddQueryWord(words_, map_, word.word, kWordChosen)) added->weight = word.weight;
    }
    return weighted.size();
  }

  // The index, the lists and the sink are held by reference, so the builder must not outlive the
  // call that supplied them.
  const Ref<IIndex>& index_;
  const Ref<IndexReader> reader_;
  std::vector<FieldRecord>& words_;
  QueryWordMap& map_;
  const int32_t language_;
  const ListedWordsSink& listed_;
};

}  // namespace

FieldRecord* AddQueryWord(std::vector<FieldRecord>& words, QueryWordMap& map, const WString& word, int32_t kind) {
  // The size is taken before the append and is thus the new record's index: with three records in
  // the list, a new word maps to 3 and its record lands at position 3. Removing or reordering
  // records afterwards would break the map.
  const auto [entry, added] = map.try_emplace(word, words.size());
  if (!added) {
    ++words[entry->second].extraOccurrences;
    return nullptr;
  }
  return &words.emplace_back(word, kind, true);
}

void BuildQueryWordRecords(const Ref<IIndex>& index, const QueryNode* node, std::vector<FieldRecord>& words,
                           QueryWordMap& map, int32_t language, const ListedWordsSink& listed) {
  // The builder is a temporary that lives for this one walk. Records already in the list stay and
  // take part in the repeat counting through the map.
  RecordBuilder(index, words, map, language, listed).Add(node);
}

}  // namespace Toveld
