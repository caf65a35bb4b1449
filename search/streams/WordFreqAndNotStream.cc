/*
 * Keeps the operands in add order, since AndNotNext takes the first as the source and the others
 * as exclusions.
 */
#include "search/streams/WordFreqAndNotStream.h"

#include "search/streams/Intersection.h"

namespace Toveld {

void WordFreqAndNotStream::AddStream(Ref<WordFreqStreamReader> operand) {
  AddAndNotOperand(operands_, std::move(operand), end);
}

void WordFreqAndNotStream::Next() {
  // The empty test must precede AndNotNext, which reads operands_[0].
  if (end || operands_.empty() || !AndNotNext(operands_, doc_)) end = true;
}

bool WordFreqAndNotStream::SkipTo(int target) { return SkipToByNext(*this, doc_, target); }

}  // namespace Toveld
