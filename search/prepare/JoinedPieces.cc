/*
 * Keeps one open span of the text, widened while tokens touch it and copied to the word list when
 * Break closes it.
 */
#include "search/prepare/JoinedPieces.h"

#include <algorithm>

namespace Toveld {

void JoinedPieces::Add(const LanguageProcessing::Token& token) {
  // A token's start offset is one past its first unit.
  const size_t begin = static_cast<size_t>(std::max(token.startOffset - 1, 0));
  const size_t end = std::min(static_cast<size_t>(std::max(token.endOffset, 0)), text_.size());
  // Equality counts as touching: after [0, 2), a piece beginning at 2 joins.
  if (open_ && begin <= end_) {
    end_ = std::max(end_, end);
    return;
  }
  Break();
  begin_ = begin;
  end_ = std::max(begin, end);
  open_ = true;
}

void JoinedPieces::Break() {
  if (!open_) return;
  words_.emplace_back(text_.substr(begin_, end_ - begin_));
  open_ = false;
}

}  // namespace Toveld
