// QueryStreamCompiler: compiles a parsed query tree into the document-level
// stream that one partition's search walks: its documents are the ones the
// tree matches there.
//
//   node type            stream
//   absent               ended stream
//   word                 postings of the lower-cased word; inside an
//                        attribute context (a comparison's value) of the
//                        attribute term " .a.<attribute>.<word>"
//   quoted text          phrase of its words (QuotedText.h; stop words
//                        dropped unless the index holds them), attribute
//                        terms in an attribute context; for an attribute
//                        that is not tokenized, one term of the whole
//                        lower-cased text
//   and, or, and not     the composite of the compiled children (and not:
//                        the first child without the others)
//   near                 near over the word children (others are ignored)
//   terms side by side   and (ALL_WORDS, BOOLEAN_AND), phrase of the
//                        children's texts as written (PHRASE), else or
//   comparison           [attribute, operator, value]: ":" compiles the
//                        value in the attribute's context, or restricts to
//                        a topic ("topic": the topic and its sub-topics,
//                        "topice": the topic alone); another operator on a
//                        sortable attribute compares its sort values ("<=",
//                        "<", ">=", ">", "=", "!="; any other text matches
//                        nothing): of a number or time with the value read
//                        as an integer; of a string by the order of the
//                        interned values, where the value (matched ignoring
//                        case) stands at its own place or, when no value
//                        matches it, between its neighbours, and a document
//                        without a value compares with nothing; on another
//                        attribute "=" compiles the value in the
//                        attribute's context, another operator on an
//                        indexed number or time attribute compares the
//                        values of its terms (decimal texts) with the value
//                        read as an integer, and anything else matches
//                        nothing
//   field restriction    [field, content]: the content (positional,
//                        PositionStreamCompiler.h) between the field's
//                        markers
//   phrase keyword       phrase of the children compiled positionally
//   typo, wildcard       or over every index word the edit-distance
//                        (costs 1) or wildcard enumeration yields
//   related              or over the weighted words of the partition's
//                        document with that URL; nothing when it has none
//   boolean or / and     the child under BOOLEAN_OR / BOOLEAN_AND
//   any other type       ended stream
// Malformed comparisons and fields (a wrong number of children, an empty
// entry where a text is read) match nothing.
//
// A topic restriction of topic T, whose chain up to the top (TopicChain.h)
// is T = c0, c1, ..., ck, ands the terms " .a.__topiclevel<k - i>.<name of
// ci>", lower-cased: T at level k, the top at level 0; "topice" then
// subtracts the documents with any topic below level k
// (" .a.__topiclevel<k + 1>").
//
// One compiler serves one partition of one search: it is made with the
// partition's index and the search's settings and compiles that search's
// trees on one thread. Trees are only read (several partitions compile one
// tree at once). Every stream made is positioned, owned by the caller, and
// goes through the filter. Errors of the index's readers pass to the
// caller. REQUIRES: a LanguageProcessorTable exists.
#pragma once

#include <cstdint>
#include <span>

#include "index/AttributeAndFieldManager.h"
#include "index/IIndex.h"
#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "search/query/QueryNode.h"
#include "search/streams/MatchBounds.h"
#include "search/topics/Topics.h"

namespace Toveld {

class QueryStreamCompiler {
 public:
  // `index` is the partition's index, `topics` the collection's topic tree
  // (none: topic restrictions match nothing), `language` the request's
  // language, `indexNoiseWords` the collection's setting, `attributes` its
  // definitions (borrowed; they outlive the compiler), `filter` the
  // partition's document filter. REQUIRES: index and filter not null.
  QueryStreamCompiler(Ref<IIndex> index, Ref<Topics> topics, int32_t language, bool indexNoiseWords,
                      AttributeAndFieldManager& attributes, Ref<ISearchDocumentFilter> filter);

  // The stream of `node` compiled under `queryType` (kQueryTypePlainLanguage
  // .. kQueryTypeBooleanAnd), outside any attribute context.
  Ref<WordFreqStreamReader> CompileQueryStream(const QueryNode* node, int32_t queryType);
  // The same stream, and in `bounds` what the document frequencies of its
  // terms tell of its documents: words (postings), quoted text, and, or,
  // and not, terms side by side, typo and wildcard enumerations, and
  // comparisons that compile their value as terms; every other node is
  // MatchBounds::Unknown.
  Ref<WordFreqStreamReader> CompileQueryStream(const QueryNode* node, int32_t queryType, MatchBounds& bounds);

 private:
  using CombinedBounds = MatchBounds (*)(std::span<const MatchBounds>);

  // Each compiling step that takes `bounds` sets it for the stream it
  // returns.
  Ref<WordFreqStreamReader> Compile(const QueryNode* node, const WString& field, int32_t queryType,
                                    MatchBounds& bounds);
  // The term of `word` (already lower-cased) in the attribute context.
  static WString Term(const WString& field, WStringView word);
  Ref<WordFreqStreamReader> Postings(const WString& term);
  Ref<WordFreqStreamReader> Postings(const WString& term, MatchBounds& bounds);
  Ref<WordFreqStreamReader> Quoted(const QueryNode& node, const WString& field, MatchBounds& bounds);
  // The composite over the compiled children, its bounds those of the
  // children combined.
  template <typename Composite>
  Ref<WordFreqStreamReader> Children(const Ref<Composite>& composite, const QueryNode& node, const WString& field,
                                     int32_t queryType, CombinedBounds combine, MatchBounds& bounds);
  Ref<WordFreqStreamReader> Near(const QueryNode& node, const WString& field);
  Ref<WordFreqStreamReader> Terms(const QueryNode& node, const WString& field, int32_t queryType,
                                  MatchBounds& bounds);
  Ref<WordFreqStreamReader> Comparison(const QueryNode& node, int32_t queryType, MatchBounds& bounds);
  Ref<WordFreqStreamReader> SortValueComparison(uint16_t attribute, const WString& op, const QueryNode& value);
  // The comparison stream that `op` names over the sort values; an ended
  // stream for any other text.
  Ref<WordFreqStreamReader> SortValues(uint16_t attribute, WStringView op, int32_t constant);
  // A comparison other than "=" on an attribute without sort values.
  Ref<WordFreqStreamReader> ValueTermComparison(const WString& name, const WString& op, const QueryNode& value);
  Ref<WordFreqStreamReader> TopicRestriction(const QueryNode& value, bool exact);
  Ref<WordFreqStreamReader> Field(const QueryNode& node, int32_t queryType);
  Ref<WordFreqStreamReader> Phrase(const QueryNode& node, int32_t queryType);
  // The or over the words of an enumeration, as terms of the context.
  Ref<WordFreqStreamReader> Enumerated(Ref<WordStreamReader> words, const WString& field, MatchBounds& bounds);
  Ref<WordFreqStreamReader> Related(const QueryNode& node);

  const Ref<IIndex> index_;
  const Ref<Topics> topics_;
  const int32_t language_;
  const bool indexNoiseWords_;
  AttributeAndFieldManager& attributes_;
  const Ref<ISearchDocumentFilter> filter_;
  Ref<IndexReader> reader_;
};

}  // namespace Toveld
