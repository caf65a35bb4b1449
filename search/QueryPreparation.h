// QueryPreparation: turns a search request's texts into what the partitions
// search for: the weighted query words, the query tree and the filter tree,
// and the result's query words and spelling corrections.
//
// By query type:
//   plain language, any word, all words, phrase
//       the words come from the language's tokenizer over the lower-cased
//       query (the tokens a query searches, NextQueryToken): per token a
//       wildcard form ("word*") when it has one, else its
//       further word form or its word as written; stop words end the token
//       (except in a phrase, where they count like any word); plain
//       language searches a word's stem instead (kind kWordStem). Words as
//       written and stems that are not stop words go to the result's
//       `queryWords`. A word met again counts one more extra occurrence. A
//       new word that no document holds gets a spelling suggestion
//       (languages 0 to 4), which replaces it at its first place in
//       `spellCorrected` (marked) and `spellCorrectedNoMarkup`.
//       All words: an and-tree of the words; phrase: one quoted-text node of
//       the query as given; the others no tree. Where the tokenizer cuts
//       words into pieces (CJK), `queryWords` holds the words as written,
//       joined from their pieces (JoinedPieces), and all words needs each
//       of them whole (SearchWordsAsIndexed).
//   boolean (or, and)
//       the lower-cased query is parsed (code 8 on a syntax error); its
//       words go to `queryWords` (CollectQueryWords), are made to search
//       what the index holds for them (SearchWordsAsIndexed) and go to the
//       list (BuildQueryWordRecords).
// Every type: a filter text is parsed as given into the filter tree, whose
// words search what the index holds for them; any failure there is code 9
// (kErrorBadFilterQuery).
// Plain language then lists the words of every "prefix*" word of the
// query (the word's own record stays; listed words are never listed in
// turn, though the index may hold words ending in '*') and, when the request uses the thesaurus, gives every
// other word the words of its thesaurus entry that are not query words as
// synonyms. Last, every record without weight is weighed (QueryWordWeight)
// and logged as "Word %ls Freq=%d Weight=%f".
//
// A query whose words (those of the tokenizer pass or the boolean tree,
// then with the plain-language listings) are more than kMaxQueryWords fails
// with kErrorTooManyQueryWords as soon as they are known, before any is
// counted, suggested or listed further. The filter's words, counted as a
// boolean tree's list counts them, add to the query's once the filter is
// parsed. The operands of the two trees together (QueryOperands.h: each
// occurrence of a word counts) are bounded by kMaxQueryOperands
// (kErrorTooManyQueryOperands): those written once both trees are made,
// before any word is looked up or a boolean tree's words listed; and,
// when a term lists words, with what it lists once the words are bounded.
//
// Progress is logged at level 3 into the thread's log (the collection's
// during a search). Runs on the search's thread before the partitions
// start (only the document counts may run elsewhere); errors (of the
// parsers and of the index's readers) pass to the caller. REQUIRES: a
// LanguageProcessorTable exists.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "index/IIndex.h"
#include "runtime/Ref.h"
#include "search/CollectionSearch.h"
#include "search/prepare/QueryWordRecords.h"
#include "search/query/QueryNode.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

// What the preparation leaves for the search.
struct PreparedQuery {
  // In order of first appearance; empty when the query yields no word (the
  // search is then attribute-only).
  std::vector<FieldRecord> words;
  // The words the tokenizer pass and the boolean expansion listed.
  QueryWordMap wordMap;
  // Either may be empty.
  Ref<QueryNode> queryTree;
  Ref<QueryNode> filterTree;
};

// Writes into counts[i] the number of documents of the whole index that
// hold *words[i] (IndexReader::GetDocFreqs). A search over several
// partitions counts each partition in a task of its own.
using DocFreqCounter = std::function<void(std::span<const WString* const> words, std::span<int32_t> counts)>;

// Prepares `request` for a search of `search`'s collection over `index`,
// the whole index (REQUIRES: not null); fills `results`' queryWords,
// spellCorrected and spellCorrectedNoMarkup. Words are weighed against the
// index's document-number bound. The tokenizer's new words are counted
// together, by `countDocuments` when given, else by the index's reader.
PreparedQuery PrepareQuery(const QueryRequest& request, CollectionSearch& search, const Ref<IIndex>& index,
                           SearchResultSet& results, const DocFreqCounter& countDocuments = {});

}  // namespace Toveld
