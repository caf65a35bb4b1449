/*
 * Both intersections leave the document matching to IntersectNext and pass it a check that accepts
 * whatever document the operands share. Next is the one place where a stream ends, and it ends for
 * good: later calls see the flag and return before touching the operands.
 */
#include "search/WordFreqAndStream.h"

#include "search/Intersection.h"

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
  if (end || operands_.empty() || !IntersectNext(operands_, doc_, kNoCheck)) end = true;
}

bool WordFreqAndStream::SkipTo(int target) { return SkipToByNext(*this, doc_, target); }

void WordPosAndStream::Next() {
  if (end || operands_.empty() || !IntersectNext(operands_, doc_, kNoCheck)) {
    end = true;
    return;
  }
  cursor_ = 0;
}

bool WordPosAndStream::SkipTo(int target) { return SkipToByNext(*this, doc_, target); }

bool WordPosAndStream::NextPosition() {
  if (operands_[cursor_]->NextPosition()) return true;
  if (cursor_ + 1 >= operands_.size()) return false;
  // The new operand is not moved here: it already stands on its first position, which another
  // NextPosition would skip.
  ++cursor_;
  return true;
}

bool WordPosAndStream::HasPositionIn(int from, int to) {
  for (const Ref<WordPosStreamReader>& op : operands_) {
    if (!op->HasPositionIn(from, to)) return false;
  }
  return true;
}

}  // namespace Toveld
