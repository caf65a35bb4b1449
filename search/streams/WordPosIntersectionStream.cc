/*
 * Fills the operand list through the shared intersection helper and answers the tag, falling back
 * to the base class's without operands.
 */
#include "search/streams/WordPosIntersectionStream.h"

#include "search/streams/Intersection.h"

namespace Toveld {

void WordPosIntersectionStream::AddStream(Ref<WordPosStreamReader> operand) {
  AddIntersectionOperand(operands_, std::move(operand), end);
}

int WordPosIntersectionStream::GetTag() {
  if (operands_.empty()) return WordFreqStreamReader::GetTag();
  return operands_[cursor_]->GetTag();
}

}  // namespace Toveld
