// WordPosNearStream: the position-level near: the documents where one
// position of every operand lies within a distance of a common anchor, with
// the positions of each window the check finds.
//
// The check is WordFreqNearStream's; for each window it finds, the stream
// reads the operands' positions in list order, and `GetTag` is that of the
// operand under the cursor. Made, filled and moved as WordFreqNearStream is
// (an operand that has ended when added empties the stream). Used by one
// search thread; no operation throws.
#pragma once

#include "search/streams/WordPosIntersectionStream.h"

namespace Toveld {

class WordPosNearStream final : public WordPosIntersectionStream {
 public:
  explicit WordPosNearStream(int distance) : distance_(distance) {}

  void Next() override;
  bool SkipTo(int target) override;

  // The cursor moves to the next operand of the window; past the last one the
  // first operand moves on and the check looks for the next window. Once it
  // has answered false the document has no further occurrence: it answers
  // false, and HasPositionIn false, until the stream moves on.
  bool NextPosition() override;
  bool HasPositionIn(int from, int to) override;

 private:
  int distance_;
  // The failed check may have moved the operands: what they show is no
  // occurrence of this stream.
  bool positionsEnded_ = false;
};

}  // namespace Toveld
