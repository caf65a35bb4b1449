// Intersection: the steps that the and, near and phrase operators share,
// and those of the and-not operators.
//
// `IntersectNext` moves a list of operands to the next document that every
// operand holds and that passes the operator's check; `SkipToByNext` skips
// by way of it (the and-not operators skip so too); `NearCheck` and
// `PhraseCheck` are the two position checks; `AndNotNext` moves the and-not
// operators' source past what their exclusions hold. All work on the
// operands' own cursors: nothing is copied and nothing is allocated. Used by
// one thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

namespace Toveld {

// Appends `operand` to an intersection's operands, taking over the reference.
// An operand that is missing or has ended empties the intersection: `ended`
// is set and the operand is dropped.
template <typename Operand>
void AddIntersectionOperand(std::vector<Ref<Operand>>& operands, Ref<Operand> operand,
                            bool& ended) {
  if (!operand || operand->end) {
    ended = true;
    return;
  }
  operands.push_back(std::move(operand));
}

// Appends `operand` to an and-not's operands, taking over the reference; the
// first one is the source. A missing or ended operand is dropped: without
// its source nothing can be reported (`ended` is set), an exclusion that
// matches nothing simply drops out.
template <typename Operand>
void AddAndNotOperand(std::vector<Ref<Operand>>& operands, Ref<Operand> operand, bool& ended) {
  if (!operand || operand->end) {
    if (operands.empty()) ended = true;
    return;
  }
  operands.push_back(std::move(operand));
}

// Moves every operand to the first document after `doc` that all of them hold
// and for which `check()` (called with every operand standing on it) is true.
// On success `doc` is that document and the result is true; false when an
// operand ran out (`doc` then keeps its value).
// REQUIRES: operands not empty, none ended.
// The candidate restarts from the first operand whenever it grows; the
// operand that raised it is known to stand on it and is not asked again.
template <typename Operand, typename Check>
bool IntersectNext(const std::vector<Ref<Operand>>& operands, int& doc, Check&& check) {
  const size_t n = operands.size();
  int target = doc + 1;
  for (const Ref<Operand>& op : operands) {
    // A composite operand may have ended while its positions were read.
    if (op->end) return false;
    target = std::max(target, op->Doc());
  }
  for (;;) {
    size_t settled = n;
    for (size_t i = 0; i < n;) {
      if (i != settled) {
        Operand* op = operands[i].get();
        if (!op->SkipTo(target)) return false;
        int d = op->Doc();
        if (d > target) {
          target = d;
          settled = i;
          i = 0;
          continue;
        }
      }
      ++i;
    }
    if (check()) {
      doc = target;
      return true;
    }
    ++target;
  }
}

// Moves the source (the first operand) past `doc` to its next document that
// no exclusion (every other operand) holds; false when the source runs out.
// REQUIRES: operands not empty.
template <typename Operand>
bool AndNotNext(const std::vector<Ref<Operand>>& operands, int& doc) {
  Operand* source = operands[0].get();
  int after = doc;
  for (;;) {
    if (!source->SkipTo(after + 1)) return false;
    int candidate = source->Doc();
    bool excluded = false;
    for (size_t i = 1; i < operands.size() && !excluded; ++i) {
      Operand* op = operands[i].get();
      excluded = !op->end && op->SkipTo(candidate) && op->Doc() == candidate;
    }
    if (!excluded) {
      doc = candidate;
      return true;
    }
    after = candidate;
  }
}

// SkipTo for an operator whose Next finds its first document after `doc`:
// none when the operator has ended, the current one when it is not below
// `target`, else Next from just below `target`. True when a document stands.
template <typename Stream>
bool SkipToByNext(Stream& stream, int& doc, int target) {
  if (stream.end) return false;
  if (target <= doc) return true;
  doc = target - 1;
  stream.Next();
  return !stream.end;
}

// The near check over operands standing on one document: passes over the
// operands in list order from the first one's position (the anchor), moving
// each below anchor - distance on; an operand beyond anchor + distance becomes
// the new anchor and the pass restarts. True when a whole pass holds, every
// operand then standing within `distance` of the anchor; false when an operand
// runs out of positions. REQUIRES: operands not empty.
bool NearCheck(std::span<const Ref<WordPosStreamReader>> operands, int distance);

// The phrase check over operands standing on one document: true when the
// operands stand at consecutive positions in list order, the first one moved
// on until that holds; false when an operand runs out of positions.
// REQUIRES: operands not empty.
bool PhraseCheck(std::span<const Ref<WordPosStreamReader>> operands);

}  // namespace Toveld
