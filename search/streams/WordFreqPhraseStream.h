// WordFreqPhraseStream: the documents where the operands occur at
// consecutive positions in list order; its frequency is the number of
// phrase occurrences that Next found in the document.
//
// A composite made before its first document, filled with position streams,
// then moved with Next; an operand that has ended when added empties the
// stream. A single operand always matches. Used by one search thread; no
// operation throws. WordPosPhraseStream is its position-level form.
#pragma once

#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

namespace Toveld {

class WordFreqPhraseStream final : public WordFreqCompositeStreamReader {
 public:
  WordFreqPhraseStream() = default;

  // The check needs positions: a document-level operand is only released.
  void AddStream(Ref<WordFreqStreamReader> operand) override;
  // Takes over the caller's reference. REQUIRES: before the first Next.
  void AddStream(Ref<WordPosStreamReader> operand);

  int Doc() override { return doc_; }
  int Freq() override { return count_; }
  void Next() override;
  bool SkipTo(int target) override;

 private:
  std::vector<Ref<WordPosStreamReader>> operands_;
  int doc_ = -1;
  int count_ = 0;
};

}  // namespace Toveld
