// CategorizationModel: the words that best tell a collection's categories
// apart, weighed from its index.
//
// The categories are the values of the "__category" attribute: each term
// " .a.__category.<value>" (prefix compared without letter case) is one
// category c, with C(c) its document frequency; a live document may have
// several. The candidates are the index's words (terms after " .z")
// except stop words of the language, words holding capitals (units that
// LowerCaseUnit changes) and words
// beginning with '0'..'9'. A word with document frequency df, found in
// k(c) live documents of category c, weighs the largest log-likelihood
// ratio of its association with a category, and at least 0:
//   G = 2 (L1 - L0), with t(x, n) = x ln(x / n), 0 for x = 0:
//   L1 = t(k, C) + t(C - k, C) + t(df - k, N - C) + t(N - C - df + k, N - C)
//   L0 = t(df, N) + t(N - df, N)
// N being the index's document-number bound. The model keeps the heaviest
// eighth of the candidates (n / 8, rounded down), heaviest first; equal
// weights keep the index's term order, so an unchanged index gives the same
// model.
//
// Reads the index through its own streams (live documents only); any
// thread. Errors of the index's readers pass to the caller.
// REQUIRES: a LanguageProcessorTable exists.
#pragma once

#include <cstdint>
#include <vector>

#include "index/IIndex.h"
#include "runtime/Ref.h"
#include "search/categorize/CategorizationModelFile.h"

namespace Toveld {

// The model of `index` (REQUIRES: not null, with a reader) for the stop
// words of `language`.
std::vector<ModelEntry> BuildCategorizationModel(const Ref<IIndex>& index, int32_t language);

// G for one category as above; 0 when `categoryDocuments` is 0.
double CategoryAssociation(double inCategory, double categoryDocuments, double wordDocuments, double documents);

}  // namespace Toveld
