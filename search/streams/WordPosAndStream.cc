/*
 * Intersects the operands by document, then reads their positions one operand after another rather
 * than merged.
 */
#include "search/streams/WordPosAndStream.h"

#include "search/streams/Intersection.h"

namespace Toveld {

namespace {
constexpr auto kNoCheck = [] { return true; };
}  // namespace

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
  // The next operand already stands on its first position, so only the cursor moves; operands at
  // 3, 8 and at 5 yield 3, 8, 5.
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
