#include "search/streams/WordFreqPhraseStream.h"

#include "search/streams/Intersection.h"

namespace Toveld {

void WordFreqPhraseStream::AddStream(Ref<WordFreqStreamReader>) {}

void WordFreqPhraseStream::AddStream(Ref<WordPosStreamReader> operand) {
  AddIntersectionOperand(operands_, std::move(operand), end);
}

void WordFreqPhraseStream::Next() {
  count_ = 0;
  if (end || operands_.empty()) {
    end = true;
    return;
  }
  // Counts every occurrence in the document: after each match the first
  // operand moves on and the check runs again.
  auto countOccurrences = [this] {
    count_ = 0;
    while (PhraseCheck(operands_)) {
      ++count_;
      if (!operands_[0]->NextPosition()) break;
    }
    return count_ > 0;
  };
  if (!IntersectNext(operands_, doc_, countOccurrences)) end = true;
}

bool WordFreqPhraseStream::SkipTo(int target) { return SkipToByNext(*this, doc_, target); }

}  // namespace Toveld
