// AttributeValueTable: the interned string values of a collection's
// attribute registry, the sort values of its string attributes.
//
// Each value has an entry number (from 0), a use count and a rank: its place
// among the texts in use in ascending order of 16-bit units, which is what
// sorting on a string attribute compares. Texts are matched ignoring letter
// case; the spelling interned first is kept. An entry whose last use goes
// is free, and the oldest free number is given to the next new value.
//
// Thread-safe: one lock (the registry's values lock, the last in its order)
// guards everything; nothing else is called while it is held.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "runtime/Hash.h"
#include "runtime/Mutex.h"
#include "runtime/Text.h"

namespace Toveld {

class AttributeValueTable {
 public:
  struct Entry {
    // 0 for a free entry, which keeps no rank and no text.
    int32_t uses = 0;
    int32_t rank = 0;
    WString text;
  };

  // The entry number of `text` with one more use; `added` tells whether
  // the value is new.
  int32_t Intern(WStringView text, bool& added);
  // Drops one use; true when it was the value's last one. A number beyond
  // the table or of a free entry is ignored (false).
  bool Release(int32_t number);
  // The rank of entry `number`; 0 beyond the table.
  int32_t Rank(int32_t number);
  // True, with its rank, when a value in use matches `text`; otherwise
  // false, with the number of texts in use that sort before it.
  bool FindRank(WStringView text, int32_t& rank);

  // A copy of every entry, in number order.
  std::vector<Entry> Copy();
  // Replaces the table by `entries` (in number order): entries in use keep
  // their texts, ranks are given anew by sorting them, free entries are
  // queued in number order.
  void Load(std::vector<Entry> entries);
  void Clear();

 private:
  // Gives ranks from `rank` on one more (or one less) place.
  void ShiftRanks(int32_t rank, int32_t by);

  Mutex lock_;
  std::vector<Entry> entries_;
  std::deque<int32_t> free_;
  // The texts in use in ascending order: a text's index is its rank.
  std::vector<WString> sorted_;
  // Lower-cased text to entry number.
  std::unordered_map<WString, int32_t, WideStringHash, std::equal_to<>> numbers_;
};

}  // namespace Toveld
