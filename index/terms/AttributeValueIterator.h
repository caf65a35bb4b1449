// AttributeValueIterator: the indexed values of one attribute, in term
// order, read from a term enumerator.
//
// Every attribute value is indexed as the reserved term " .a." + attribute
// name + "." + value (lower-cased). An iterator is made over an enumerator
// already standing on the first term at or after its prefix; it shows the
// current term without its first `prefixLength` units and ends when the
// enumerator ends or reaches a term that does not begin with those units
// (compared without regard to letter case). The end iterator holds no
// enumerator. StringArrayRange is the pair the collection hands out.
//
// Copies share the enumerator (a counted reference): advancing one advances
// what the others show. The enumerator keeps its index reader alive, so an
// iterator may be kept for as long as it is needed. Used by one thread.
// Errors of the enumerator pass to the caller.
#pragma once

#include <cstdint>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class AttributeValueIterator {
 public:
  // The end iterator.
  AttributeValueIterator() = default;
  // Over `terms` standing on the first term at or after `prefix`;
  // `prefixLength` units of `prefix` (" .a." + name + ".") must begin every
  // visited term. The iterator is the end iterator at once when `terms` is
  // null, ended or on a term outside the prefix.
  AttributeValueIterator(Ref<WordStreamReader> terms, WString prefix, int32_t prefixLength);

  // The current value. REQUIRES: not the end iterator.
  WString operator*() const;
  AttributeValueIterator& operator++();
  // Both end iterators, or neither and the same value shown.
  friend bool operator==(const AttributeValueIterator& a, const AttributeValueIterator& b);

 private:
  // Becomes the end iterator unless the enumerator stands inside the prefix.
  void CheckInside();

  Ref<WordStreamReader> terms_;
  WString prefix_;
  int32_t prefixLength_ = 0;
};

struct StringArrayRange {
  StringArrayRange(AttributeValueIterator begin, AttributeValueIterator end)
      : begin(std::move(begin)), end(std::move(end)) {}

  AttributeValueIterator begin;
  AttributeValueIterator end;
};

}  // namespace Toveld
