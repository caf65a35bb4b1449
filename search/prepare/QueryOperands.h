// QueryOperands: how many operands the streams of a query tree are compiled
// from, each occurrence counted, for the bound a search puts on them
// (SearchLimits.h). The word bound counts distinct words, but every
// occurrence of a word is a stream of its own in every partition (and a
// position stream under a near or a phrase), so "data or data or ..." costs
// what as many different words cost.
//
//   node                          operands
//   absent                        none
//   word                          1
//   quoted text                   its words (QuotedText.h, stop words
//                                 included), at least 1
//   typo, wildcard, related       the words it lists, at least 1
//   comparison                    those of its value, at least 1
//   field restriction             those of its content, at least 1
//   any other                     those of its children together (and,
//                                 or, and not, near, terms side by side,
//                                 phrase keyword, boolean groups)
//
// The words a typo, wildcard or related term lists are read only when the
// count is made with an index: the written count (no index) takes each such
// term as 1, and so never exceeds the listed count; the listed count takes
// what the whole index lists for it (what a partition lists is part of
// that), each distinct term listed once however often it occurs, and not
// at all when what a listing already made found is given (SetListed).
//
// One count belongs to one search's thread; the tree is only read. Errors
// of the index's readers pass to the caller. REQUIRES: a
// LanguageProcessorTable exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>

#include "index/IIndex.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "search/query/QueryNode.h"

namespace Toveld {

class QueryOperands {
 public:
  // The written count. `language` selects the processor of quoted text.
  explicit QueryOperands(int32_t language);
  // The listed count over `index`, the whole index (none: nothing is
  // listed, and each such term counts 1).
  QueryOperands(int32_t language, Ref<IIndex> index);

  // The operands of the tree under `node` (may be null).
  size_t Of(const QueryNode* node);
  // What the typo, wildcard or related term `term` lists in the index, as
  // a listing over it found: the listed count takes it without listing.
  void SetListed(const QueryNode& term, size_t words);
  // Whether a tree counted so far holds a typo, wildcard or related term.
  bool MetListingTerm() const { return metListingTerm_; }

 private:
  // The words `term` (a typo, wildcard or related node) lists.
  size_t Listed(const QueryNode& term);
  size_t ListedNow(const QueryNode& term);
  using TermKey = std::tuple<int32_t, WString, int32_t>;
  // Null for a term without its first child.
  static const WString* TermText(const QueryNode& term);

  const int32_t language_;
  const Ref<IIndex> index_;
  const bool listing_;
  bool metListingTerm_ = false;
  // Type, text and distance of each term listed so far, with its count.
  std::map<TermKey, size_t> listed_;
};

}  // namespace Toveld
