// WordFreqAndStream: the documents that every operand holds.
//
// A composite: made before its first document (Doc -1), filled with
// AddStream, then moved with Next; it owns its operands by counted
// references. An operand that has ended when added empties the whole and.
// Used by one search thread; no operation throws. WordPosAndStream is its
// position-level form.
#pragma once

#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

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

}  // namespace Toveld
