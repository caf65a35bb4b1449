/*
 * Intersects the operands through IntersectNext, with a check that accepts each common document at
 * once.
 */
#include "search/streams/WordFreqAndStream.h"

#include "search/streams/Intersection.h"

namespace Toveld {

namespace {
constexpr auto kNoCheck = [] { return true; };
}  // namespace

void WordFreqAndStream::AddStream(Ref<WordFreqStreamReader> operand) {
  AddIntersectionOperand(operands_, std::move(operand), end);
}

int WordFreqAndStream::Freq() {
  int sum = 0;
  for (const Ref<WordFreqStreamReader>& op : operands_) sum += op->Freq();
  return sum;
}

void WordFreqAndStream::Next() {
  // The empty test must come first: with no operands, IntersectNext would find the check true at
  // doc_ + 1 and report a document nobody holds.
  if (end || operands_.empty() || !IntersectNext(operands_, doc_, kNoCheck)) end = true;
}

bool WordFreqAndStream::SkipTo(int target) { return SkipToByNext(*this, doc_, target); }

}  // namespace Toveld
