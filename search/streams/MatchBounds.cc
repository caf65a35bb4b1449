/*
 * Combines bounds by arithmetic alone; the sum stops at the largest value, so one unknown operand
 * leaves an or's upper bound unlimited.
 */
#include "search/streams/MatchBounds.h"

#include <algorithm>

namespace Toveld {
namespace {

// A sum of bounds that stays at the largest value once it reaches it.
int64_t AddBounded(int64_t a, int64_t b) {
  const int64_t largest = std::numeric_limits<int64_t>::max();
  // Comparing before adding avoids signed overflow; this relies on b not being negative.
  return a > largest - b ? largest : a + b;
}

}  // namespace

MatchBounds MatchBounds::Term(int32_t documentFrequency) {
  const int64_t documents = std::max(documentFrequency, 0);
  return {documents, documents};
}

MatchBounds MatchBounds::AnyOf(std::span<const MatchBounds> operands) {
  MatchBounds any{0, 0};
  for (const MatchBounds& operand : operands) {
    // The operands may overlap: terms of 3 and 5 documents give from 5 to 8.
    any.least = std::max(any.least, operand.least);
    any.most = AddBounded(any.most, operand.most);
  }
  return any;
}

MatchBounds MatchBounds::AllOf(std::span<const MatchBounds> operands) {
  if (operands.empty()) return {0, 0};
  MatchBounds all;
  // Only most shrinks; least stays 0, since the operands may share no document.
  for (const MatchBounds& operand : operands) all.most = std::min(all.most, operand.most);
  return all;
}

MatchBounds MatchBounds::FirstWithoutOthers(std::span<const MatchBounds> operands) {
  if (operands.empty()) return {0, 0};
  return {0, operands.front().most};
}

}  // namespace Toveld
