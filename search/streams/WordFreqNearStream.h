// WordFreqNearStream: the documents where one position of every operand
// lies within a distance of a common anchor.
//
// The anchor is the first operand's position, moved on by the check until
// every operand stands within `distance` of it (two operands may thus be up
// to twice the distance apart). A composite made before its first document,
// filled with position streams, then moved with Next; an operand that has
// ended when added empties the stream. Used by one search thread; no
// operation throws. WordPosNearStream is its position-level form.
#pragma once

#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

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

}  // namespace Toveld
