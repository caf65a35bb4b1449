/*
 * Excludes documents through the shared and-not helpers, with the first operand added as the
 * source.
 */
#include "search/streams/WordPosAndNotStream.h"

#include "search/streams/Intersection.h"

namespace Toveld {

void WordPosAndNotStream::AddStream(Ref<WordPosStreamReader> operand) {
  AddAndNotOperand(operands_, std::move(operand), end);
}

void WordPosAndNotStream::Next() {
  if (end || operands_.empty() || !AndNotNext(operands_, doc_)) end = true;
}

bool WordPosAndNotStream::SkipTo(int target) { return SkipToByNext(*this, doc_, target); }

// Without operands there is no source to ask, so the base class's tag is the answer.
int WordPosAndNotStream::GetTag() {
  if (operands_.empty()) return WordFreqStreamReader::GetTag();
  return operands_[0]->GetTag();
}

}  // namespace Toveld
