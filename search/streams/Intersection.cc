/*
 * Decides whether operands standing on one document satisfy a distance or a consecutive order.
 * Both checks only move position cursors forward, so a later call in the same document goes on
 * from where the last one stopped.
 */
#include "search/streams/Intersection.h"

#include <cstdint>

namespace Toveld {

bool NearCheck(std::span<const Ref<WordPosStreamReader>> operands, int distance) {
  // 64-bit window bounds: a distance from the query may be any 32-bit value.
  int64_t anchor = operands[0]->Position();
  const size_t n = operands.size();
  for (size_t i = 0; i < n;) {
    WordPosStreamReader* op = operands[i].get();
    int64_t pos = op->Position();
    while (pos < anchor - distance) {
      if (!op->NextPosition()) return false;
      pos = op->Position();
    }
    if (pos > anchor + distance) {
      // With distance 3 and positions 5 and 12, 12 lies beyond 8, so the anchor becomes 12 and the
      // first operand must reach at least 9.
      anchor = pos;
      i = 0;
      continue;
    }
    ++i;
  }
  return true;
}

bool PhraseCheck(std::span<const Ref<WordPosStreamReader>> operands) {
  WordPosStreamReader* first = operands[0].get();
  int64_t expected = static_cast<int64_t>(first->Position()) + 1;
  const size_t n = operands.size();
  for (size_t i = 1; i < n;) {
    WordPosStreamReader* op = operands[i].get();
    int64_t pos = op->Position();
    while (pos < expected) {
      if (!op->NextPosition()) return false;
      pos = op->Position();
    }
    if (pos > expected) {
      if (!first->NextPosition()) return false;
      // With positions 4 and 9, the first moving on to 8 makes 9 the expected one.
      expected = static_cast<int64_t>(first->Position()) + 1;
      i = 1;
      continue;
    }
    ++expected;
    ++i;
  }
  return true;
}

}  // namespace Toveld
