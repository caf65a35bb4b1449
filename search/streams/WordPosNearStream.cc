/*
 * Finds documents where the near check succeeds, then alternates between reading out a window
 * through the cursor and searching for the next window.
 */
#include "search/streams/WordPosNearStream.h"

#include "search/streams/Intersection.h"

namespace Toveld {

void WordPosNearStream::Next() {
  if (end || operands_.empty() ||
      !IntersectNext(operands_, doc_, [this] { return NearCheck(operands_, distance_); })) {
    end = true;
    return;
  }
  cursor_ = 0;
  positionsEnded_ = false;
}

bool WordPosNearStream::SkipTo(int target) { return SkipToByNext(*this, doc_, target); }

bool WordPosNearStream::NextPosition() {
  if (positionsEnded_) return false;
  if (cursor_ + 1 < operands_.size()) {
    ++cursor_;
    return true;
  }
  // Reached once the last operand of the window was read. The first operand must move before the
  // check runs again, or the check would start from the window just read.
  if (!operands_[0]->NextPosition() || !NearCheck(operands_, distance_)) {
    positionsEnded_ = true;
    return false;
  }
  cursor_ = 0;
  return true;
}

bool WordPosNearStream::HasPositionIn(int from, int to) {
  if (positionsEnded_) return false;
  int pos = WordPosNearStream::Position();
  while (pos < from) {
    if (!WordPosNearStream::NextPosition()) return false;
    pos = WordPosNearStream::Position();
  }
  return pos < to;
}

}  // namespace Toveld
