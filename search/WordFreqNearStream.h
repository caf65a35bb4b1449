// WordFreqNearStream and WordPosNearStream: the documents where one position
// of every operand lies within a distance of a common anchor.
//
// The anchor is the first operand's position, moved on by the check until
// every operand stands within `distance` of it (two operands may thus be up
// to twice the distance apart). Composites made before their first document,
// filled with position streams, then moved with Next; an operand that has
// ended when added empties the stream. Used by one search thread; no
// operation throws.
#pragma once

#include <cstddef>
#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "search/WordPosIntersectionStream.h"

namespace Toveld {

class WordFreqNearStream final : public WordFreqCompositeStreamReader {
 public:
  explicit WordFreqNearStream(int distance) : distance_(distance) {}

  // The check needs positions: a document-level operand is only released.
  void AddStream(Ref<WordFreqStreamReader> operand) override;
  // Takes over the caller's reference. REQUIRES: before the first Next.
  void AddStream(Ref<WordPosStreamReader> operand);

  int Doc() override { return doc_; }
  // The sum of the operands' frequencies at the current document.
  int Freq() override;
  void Next() override;
  bool SkipTo(int target) override;

 private:
  std::vector<Ref<WordPosStreamReader>> operands_;
  int doc_ = -1;
  int distance_;
};

// The position-level near: for each window that the check finds, the
// operands' positions in list order; `GetTag` is that of the operand under
// the cursor.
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
