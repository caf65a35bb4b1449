// StartEndTags: a collection's start and end tag pairs, in the order added,
// with the sets of known start tags and end tags (compared without regard
// to letter case).
//
// Thread-safety: every operation runs under the tag lock; nothing else is
// taken under it, so callers save the settings after the change returns.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "collections/interfaces/Collection.h"
#include "runtime/Hash.h"
#include "runtime/Mutex.h"
#include "runtime/Text.h"

namespace Toveld {

class StartEndTags {
 public:
  // Nothing when the start tag is a known start tag and the end tag a
  // known end tag; otherwise appends the pair, records both tags and
  // returns true.
  bool Add(const WString& start, const WString& end);
  // Nothing unless both tags are known; otherwise forgets both, removes the
  // first pair equal to (start, end) unit for unit (when there is one) and
  // returns true.
  bool Remove(const WString& start, const WString& end);
  // Appends the pair and records its tags, as a settings file holds them.
  void AddLoaded(const WString& start, const WString& end);
  std::vector<StartEndTagPair> Pairs();

  bool IsStartTag(WStringView text);
  bool IsEndTag(WStringView text);
  bool HasPairs();

 private:
  using TagSet = std::unordered_set<WString, WideStringHash, std::equal_to<>>;

  Mutex lock_;
  // Lower-cased.
  TagSet starts_;
  TagSet ends_;
  std::vector<StartEndTagPair> pairs_;
};

}  // namespace Toveld
