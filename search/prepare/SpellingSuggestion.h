// SpellingSuggestion: a replacement for a query word that no document
// holds, taken from the index's own term dictionary: a term one weighted
// edit away, or else the word cut into a dictionary word and the rest.
//
// Reads the index only; any thread. Missing pieces (no index, no reader, no
// term near enough) give an empty suggestion; errors of the index's files
// pass to the caller.
#pragma once

#include <cstdint>

#include "index/EditDistanceCosts.h"
#include "index/IIndex.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// The edit costs of a suggestion: every edit costs at least 90 and the
// total may reach kSpellingMaxDistance, so only terms one edit away
// qualify.
inline constexpr EditDistanceCosts kSpellingEditCosts{95, 90, 100, 95};
inline constexpr int32_t kSpellingMaxDistance = 100;

// The suggestion for the first `length` units of `text` (no terminator
// needed): the first term the edit-distance enumeration of the word yields
// that keeps at least one of the word's units;
// otherwise, when the word splits into two dictionary words, the first
// split's first part, one blank and the rest of the word; otherwise empty.
WString SuggestSpelling(const Ref<IIndex>& index, const WChar* text, int32_t length);

}  // namespace Toveld
