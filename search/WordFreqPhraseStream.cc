/*
 * Finds phrase documents by running PhraseCheck as the acceptance test inside IntersectNext. The
 * document-level stream exhausts the check on each common document to get its count, while the
 * position-level one stops at the first occurrence and looks for later ones on demand.
 */
#include "search/WordFreqPhraseStream.h"

#include "search/Intersection.h"

namespace Toveld {

void WordFreqPhraseStream::AddStream(Ref<WordFreqStreamReader>) {}

void WordFreqPhraseStream::AddStream(Ref<WordPosStreamReader> operand) {
  AddIntersectionOperand(operands_, std::move(operand), end);
}

void WordFreqPhraseStream::Next() {
  count_ = 0;
  if (end || operands_.empty()) {
    end = true;
    return;
  }
  // Counts every occurrence in the document: after each match the first
  // operand moves on and the check runs again.
  auto countOccurrences = [this] {
    count_ = 0;
    while (PhraseCheck(operands_)) {
      ++count_;
      // Without this step the check would find the same occurrence again and the loop would not
      // end.
      if (!operands_[0]->NextPosition()) break;
    }
    return count_ > 0;
  };
  if (!IntersectNext(operands_, doc_, countOccurrences)) end = true;
}

bool WordFreqPhraseStream::SkipTo(int target) { return SkipToByNext(*this, doc_, target); }

void WordPosPhraseStream::Next() {
  if (end || operands_.empty() ||
      !IntersectNext(operands_, doc_, [this] { return PhraseCheck(operands_); })) {
    end = true;
    return;
  }
  cursor_ = 0;
  positionsEnded_ = false;
}

bool WordPosPhraseStream::SkipTo(int target) { return SkipToByNext(*this, doc_, target); }

bool WordPosPhraseStream::NextPosition() {
  if (positionsEnded_) return false;
  if (cursor_ + 1 < operands_.size()) {
    ++cursor_;
    return true;
  }
  if (!operands_[0]->NextPosition() || !PhraseCheck(operands_)) {
    positionsEnded_ = true;
    return false;
  }
  cursor_ = 0;
  return true;
}

bool WordPosPhraseStream::HasPositionIn(int from, int to) {
  if (positionsEnded_) return false;
  int pos = WordPosPhraseStream::Position();
  // Walks word by word, not by occurrence: with a two-word phrase at 4 and 9, from = 6 passes 4, 5
  // and stops at 9.
  while (pos < from) {
    if (!WordPosPhraseStream::NextPosition()) return false;
    pos = WordPosPhraseStream::Position();
  }
  return pos < to;
}

}  // namespace Toveld
