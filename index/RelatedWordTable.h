// RelatedWordTable: the stored words met near the best hits of one search,
// with what the related-word ranking needs of each: the related-word pass
// of the search creates it empty, IDocDataReader::CollectWords fills it hit
// by hit, and the ranking reads it (and keeps its own value in
// `workingValue`).
//
// Keys are the stored (key) forms exactly as the collection stores them.
// Lives for one search, on one thread.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "runtime/Hash.h"
#include "runtime/Text.h"

namespace Toveld {

struct RelatedWordEntry {
  // The written form of the word as first met.
  WString displayForm;
  // The ranking's own value (its relevance R).
  double workingValue = 0.0;
  // The hits whose gathered sentences hold the word.
  int32_t documentCount = 0;
  // The sum of those hits' final scores.
  double finalSum = 0.0;
  // The document that last added to the entry (the caller's number).
  int32_t lastDocument = -1;
  // The sum over those hits of the word's largest weight in each.
  double weightSum = 0.0;
  // The weight the last document added.
  double lastWeight = 0.0;
};

using RelatedWordTable = std::unordered_map<WString, RelatedWordEntry, WideStringHash, std::equal_to<>>;

}  // namespace Toveld
