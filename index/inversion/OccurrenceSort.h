// OccurrenceSort: puts a document's term occurrences in postings order.
//
// Postings order: by term, comparing 16-bit units as unsigned numbers, then
// by position. Occurrences with the same term and position keep their
// arrival order, so sentence numbers never go back within a term's
// positions. Only the distinct terms are compared: the occurrences are
// then placed by their term's rank and each term's run is sorted by
// position only when it is not already in order.
#pragma once

#include <vector>

#include "index/inversion/TermOccurrence.h"
#include "index/inversion/TermTable.h"

namespace Toveld {

// REQUIRES: every occurrence's termId is a term of `terms`.
void SortForPostings(std::vector<TermOccurrence>& occurrences, const TermTable& terms);

}  // namespace Toveld
