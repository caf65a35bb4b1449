// QueryWordRecords: the query-word list of a search with its word map, and
// the records a boolean query tree contributes to it.
//
// Every query word is one FieldRecord; the word map finds a word's record
// by its exact text, so a word met again is counted (one more extra
// occurrence) instead of listed twice. Words that are listed without being
// mapped (wildcard listings of plain-language queries) can be listed again.
//
// BuildQueryWordRecords adds, depth first with children in order:
//   boolean group (or, and)         its first child;
//   word                            its text, as it stands in the tree;
//   quoted text                     per token of the language's processor,
//                                   its last further word form, or else its
//                                   first variant as written (stop words
//                                   and stems are not looked at);
//   operators, terms side by side,  every child;
//   phrase keyword
//   attribute comparison            the match-all word (kind kWordMatchAll);
//   field with content              the content;
//   typo                            every index word within the node's edit
//                                   distance of its term (each edit costs 1);
//   wildcard                        every index word matching its term;
//   related                         the weighted words of the document whose
//                                   URL the term is; a new record takes the
//                                   word's weight from the document;
//   anything else                   nothing.
//
// Thread-safety: a list and its map belong to one search on one thread.
// Errors of the index's readers pass to the caller, leaving what was added.
// REQUIRES: a LanguageProcessorTable exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "index/IIndex.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "search/query/QueryNode.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

// The pseudo-word that stands for every document (kind kWordMatchAll).
inline constexpr WStringView kMatchAllWord = u" **ALL**";

// From a query word's text to its record's position in the list.
using QueryWordMap = std::unordered_map<WString, size_t>;

// Counts `word` again when the map holds it (one more extra occurrence of
// its record) and returns null; otherwise maps it to the end of `words`,
// appends FieldRecord(word, kind, counted) and returns the new record
// (valid until the list grows again).
FieldRecord* AddQueryWord(std::vector<FieldRecord>& words, QueryWordMap& map, const WString& word, int32_t kind);

// Told, for each typo, wildcard and related term met, how many words it
// listed (0 for none), each time it is met.
using ListedWordsSink = std::function<void(const QueryNode& term, size_t words)>;

// Adds the words of the boolean query tree under `node` (may be null) to
// `words` and `map` as the header says. `index` is the whole index, whose
// readers enumerate typo and wildcard terms and find related documents;
// `language` selects the processor of quoted text; `listed`, when given,
// is told what each listing term listed.
void BuildQueryWordRecords(const Ref<IIndex>& index, const QueryNode* node, std::vector<FieldRecord>& words,
                           QueryWordMap& map, int32_t language, const ListedWordsSink& listed = {});

}  // namespace Toveld
