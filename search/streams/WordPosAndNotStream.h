// WordPosAndNotStream: the position-level and-not: the documents of the
// first operand (the source) that no other operand (an exclusion) holds,
// with the source's positions.
//
// Made, filled and moved as WordFreqAndNotStream is (an ended source empties
// the stream, an ended exclusion excludes nothing). Frequency, positions and
// tag are the source's. Used by one search thread; no operation throws.
#pragma once

#include <cstdint>
#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

namespace Toveld {

class WordPosAndNotStream final : public WordPosCompositeStreamReader {
 public:
  WordPosAndNotStream() = default;

  // Takes over the caller's reference; the first operand added is the source.
  // REQUIRES: before the first Next.
  void AddStream(Ref<WordPosStreamReader> operand) override;

  int Doc() override { return doc_; }
  int Freq() override { return operands_[0]->Freq(); }
  void Next() override;
  bool SkipTo(int target) override;
  int GetTag() override;

  int Position() override { return operands_[0]->Position(); }
  int Sentence() override { return operands_[0]->Sentence(); }
  const uint8_t* Payload() override { return operands_[0]->Payload(); }
  bool NextPosition() override { return operands_[0]->NextPosition(); }
  bool HasPositionIn(int from, int to) override { return operands_[0]->HasPositionIn(from, to); }

 private:
  std::vector<Ref<WordPosStreamReader>> operands_;
  int doc_ = -1;
};

}  // namespace Toveld
