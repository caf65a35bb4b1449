/*
 * Finds documents where the phrase check succeeds, then reads each occurrence word by word before
 * searching for the next one.
 */
#include "search/streams/WordPosPhraseStream.h"

#include "search/streams/Intersection.h"

namespace Toveld {

void WordPosPhraseStream::Next() {
  if (end || operands_.empty() ||
      !IntersectNext(operands_, doc_, [this] { return PhraseCheck(operands_); })) {
    end = true;
    return;
  }
  cursor_ = 0;
  positionsEnded_ = false;
}

bool WordPosPhraseStream::SkipTo(int target) { return SkipToByNext(*this, doc_, target); }

bool WordPosPhraseStream::NextPosition() {
  if (positionsEnded_) return false;
  if (cursor_ + 1 < operands_.size()) {
    ++cursor_;
    return true;
  }
  if (!operands_[0]->NextPosition() || !PhraseCheck(operands_)) {
    positionsEnded_ = true;
    return false;
  }
  cursor_ = 0;
  return true;
}

bool WordPosPhraseStream::HasPositionIn(int from, int to) {
  if (positionsEnded_) return false;
  int pos = WordPosPhraseStream::Position();
  // Positions below the range are consumed. For a two-word phrase at 4 and 9, the range [6, 9)
  // passes 4 and 5, stops at 9 and answers false, leaving the stream on 9.
  while (pos < from) {
    if (!WordPosPhraseStream::NextPosition()) return false;
    pos = WordPosPhraseStream::Position();
  }
  return pos < to;
}

}  // namespace Toveld
