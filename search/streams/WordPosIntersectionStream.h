// WordPosIntersectionStream: the common part of the position-level and,
// near and phrase operators. Each holds its operands in list order and reads
// the positions of the current document through a cursor over them: the
// position, sentence, payload and tag are those of the operand under the
// cursor, the frequency is the first operand's.
//
// Derived classes move `doc_` and `cursor_` (Next, SkipTo, NextPosition);
// the cursor is a valid operand index whenever a document is current.
// Used by one search thread; no operation throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

namespace Toveld {

class WordPosIntersectionStream : public WordPosCompositeStreamReader {
 public:
  // Takes over the caller's reference; an operand that is missing or has
  // ended empties the stream. REQUIRES: before the first Next.
  void AddStream(Ref<WordPosStreamReader> operand) final;

  int Doc() final { return doc_; }
  // The first operand's frequency.
  int Freq() final { return operands_[0]->Freq(); }
  int GetTag() final;
  int Position() final { return operands_[cursor_]->Position(); }
  int Sentence() final { return operands_[cursor_]->Sentence(); }
  const uint8_t* Payload() final { return operands_[cursor_]->Payload(); }

 protected:
  WordPosIntersectionStream() = default;

  std::vector<Ref<WordPosStreamReader>> operands_;
  int doc_ = -1;
  size_t cursor_ = 0;
};

}  // namespace Toveld
