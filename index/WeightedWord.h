// WeightedWord: one word that characterises a document, as the related
// documents search weighs it: its rarity in the segment that holds the
// document (idf = ln(documents / documents holding it)) and its weight,
// the word's occurrences in the document times idf.
#pragma once

#include <utility>

#include "runtime/Text.h"

namespace Toveld {

struct WeightedWord {
  WeightedWord(WString word, double idf, double weight) : word(std::move(word)), idf(idf), weight(weight) {}

  // The stored (indexed) form of the word.
  WString word;
  double idf;
  double weight;
};

}  // namespace Toveld
