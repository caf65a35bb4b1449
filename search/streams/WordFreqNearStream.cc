/*
 * Hands NearCheck to IntersectNext, so a common document whose positions fail the check is passed
 * over and the search goes on from the next number.
 */
#include "search/streams/WordFreqNearStream.h"

#include "search/streams/Intersection.h"

namespace Toveld {

void WordFreqNearStream::AddStream(Ref<WordFreqStreamReader>) {}

void WordFreqNearStream::AddStream(Ref<WordPosStreamReader> operand) {
  AddIntersectionOperand(operands_, std::move(operand), end);
}

int WordFreqNearStream::Freq() {
  int sum = 0;
  for (const Ref<WordPosStreamReader>& op : operands_) sum += op->Freq();
  return sum;
}

void WordFreqNearStream::Next() {
  // A failed search only sets end; doc_ keeps the last reported document.
  if (end || operands_.empty() ||
      !IntersectNext(operands_, doc_, [this] { return NearCheck(operands_, distance_); })) {
    end = true;
  }
}

bool WordFreqNearStream::SkipTo(int target) { return SkipToByNext(*this, doc_, target); }

}  // namespace Toveld
