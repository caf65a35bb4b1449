/*
 * Walks the marks upward, one index per document number; the constructor and SkipTo position the
 * stream through Next.
 */
#include "search/streams/WordFreqDocumentSetStream.h"

#include <utility>

namespace Toveld {

WordFreqDocumentSetStream::WordFreqDocumentSetStream(std::vector<bool> documents)
    : documents_(std::move(documents)) {
  WordFreqDocumentSetStream::Next();
}

void WordFreqDocumentSetStream::Next() {
  if (end) return;
  const int bound = static_cast<int>(documents_.size());
  for (++current_; current_ < bound; ++current_) {
    if (documents_[static_cast<size_t>(current_)]) return;
  }
  end = true;
}

bool WordFreqDocumentSetStream::SkipTo(int target) {
  if (end) return false;
  if (target <= current_) return true;
  // Next steps first, so target 7 leaves 6 here and 7 is tested first; a target past the last mark
  // ends the stream.
  current_ = target - 1;
  WordFreqDocumentSetStream::Next();
  return !end;
}

}  // namespace Toveld
