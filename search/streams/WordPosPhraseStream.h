// WordPosPhraseStream: the position-level phrase: the documents where the
// operands occur at consecutive positions in list order, with the positions
// of each occurrence.
//
// Each occurrence yields the positions of its words in list order (p, p + 1,
// ...); `GetTag` is that of the operand under the cursor. Made, filled and
// moved as WordFreqPhraseStream is (an operand that has ended when added
// empties the stream; a single operand always matches). Used by one search
// thread; no operation throws.
#pragma once

#include "search/streams/WordPosIntersectionStream.h"

namespace Toveld {

class WordPosPhraseStream final : public WordPosIntersectionStream {
 public:
  WordPosPhraseStream() = default;

  void Next() override;
  bool SkipTo(int target) override;

  // The cursor moves to the next word of the occurrence; past the last one
  // the first operand moves on and the check looks for the next occurrence.
  // Once it has answered false the document has no further occurrence: it
  // answers false, and HasPositionIn false, until the stream moves on.
  bool NextPosition() override;
  bool HasPositionIn(int from, int to) override;

 private:
  // The failed check may have moved the operands: what they show is no
  // occurrence of this stream.
  bool positionsEnded_ = false;
};

}  // namespace Toveld
