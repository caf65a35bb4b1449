// WordFreqPhraseStream and WordPosPhraseStream: the documents where the
// operands occur at consecutive positions in list order.
//
// Composites made before their first document, filled with position streams,
// then moved with Next; an operand that has ended when added empties the
// stream. A single operand always matches. Used by one search thread; no
// operation throws.
#pragma once

#include <cstddef>
#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "search/WordPosIntersectionStream.h"

namespace Toveld {

// The document-level phrase; its frequency is the number of phrase
// occurrences that Next found in the document.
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

// The position-level phrase: each occurrence yields the positions of its
// words in list order (p, p + 1, ...); `GetTag` is that of the operand under
// the cursor.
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
