// WordFreqAndStream and WordPosAndStream: the documents that every operand
// holds.
//
// Both are composites: made before their first document (Doc -1), filled with
// AddStream, then moved with Next; they own their operands by counted
// references. An operand that has ended when added empties the whole and.
// Used by one search thread; no operation throws.
#pragma once

#include <cstddef>
#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "search/WordPosIntersectionStream.h"

namespace Toveld {

class WordFreqAndStream final : public WordFreqCompositeStreamReader {
 public:
  WordFreqAndStream() = default;

  // Takes over the caller's reference. REQUIRES: before the first Next.
  void AddStream(Ref<WordFreqStreamReader> operand) override;

  int Doc() override { return doc_; }
  // The sum of the operands' frequencies at the current document.
  int Freq() override;
  void Next() override;
  bool SkipTo(int target) override;

 private:
  std::vector<Ref<WordFreqStreamReader>> operands_;
  int doc_ = -1;
};

// The position-level and: the positions of a document are all positions of
// the first operand, then all of the second, and so on; `GetTag` is that of
// the operand supplying the current position.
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
