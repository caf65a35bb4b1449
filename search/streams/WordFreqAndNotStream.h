// WordFreqAndNotStream: the documents of the first operand (the source) that
// no other operand (an exclusion) holds.
//
// A composite made before its first document, filled with AddStream, then
// moved with Next. An ended operand is never added: an ended source empties
// the stream, an ended exclusion excludes nothing. The frequency is the
// source's. Used by one search thread; no operation throws.
// WordPosAndNotStream is its position-level form.
#pragma once

#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

namespace Toveld {

class WordFreqAndNotStream final : public WordFreqCompositeStreamReader {
 public:
  WordFreqAndNotStream() = default;

  // Takes over the caller's reference; the first operand added is the source.
  // REQUIRES: before the first Next.
  void AddStream(Ref<WordFreqStreamReader> operand) override;

  int Doc() override { return doc_; }
  int Freq() override { return operands_[0]->Freq(); }
  void Next() override;
  bool SkipTo(int target) override;

 private:
  std::vector<Ref<WordFreqStreamReader>> operands_;
  int doc_ = -1;
};

}  // namespace Toveld
