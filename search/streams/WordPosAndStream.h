// WordPosAndStream: the position-level and: the documents that every operand
// holds, with their positions.
//
// The positions of a document are all positions of the first operand, then
// all of the second, and so on; `GetTag` is that of the operand supplying
// the current position. Made, filled and moved as WordFreqAndStream is (an
// operand that has ended when added empties the whole and). Used by one
// search thread; no operation throws.
#pragma once

#include "search/streams/WordPosIntersectionStream.h"

namespace Toveld {

class WordPosAndStream final : public WordPosIntersectionStream {
 public:
  WordPosAndStream() = default;

  void Next() override;
  bool SkipTo(int target) override;

  // The operand under the cursor moves on; when it has no position left the
  // cursor passes to the next operand's first position; false after the last.
  bool NextPosition() override;
  // True when every operand, in list order, has a position in [from, to)
  // (each operand's own test, which consumes its positions).
  bool HasPositionIn(int from, int to) override;
};

}  // namespace Toveld
