// Hash: the 32-bit string hashes of the server's hash maps, and the set of
// wide strings that the stop-word lists and the term table use.
//
// Every hash starts at 0 and folds each unit in with h = rotl4(h) xor unit;
// an empty input hashes to 0.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "runtime/Text.h"

namespace Toveld {

inline constexpr uint32_t RotateLeft4(uint32_t h) { return (h << 4) ^ (h >> 28); }

uint32_t HashWideString(WStringView s);
uint32_t HashWideCString(const WChar* s);
// Each unit of the lower-cased text (LoweredUnitAt), for keys compared
// with CompareNoCase.
uint32_t CaseInsensitiveHash(WStringView s);
// Each unit folded as 8-bit text is ('A'..'Z' only), for keys compared that
// way.
uint32_t CaseInsensitiveHashNarrow(WStringView s);

struct WideStringHash {
  using is_transparent = void;
  size_t operator()(WStringView s) const { return HashWideString(s); }
};

// Set of wide strings with exact comparison.
class WideStringSet {
 public:
  void Insert(WString s) { set_.insert(std::move(s)); }
  // The stored entry equal to `key`, or null.
  const WString* Find(WStringView key) const {
    auto it = set_.find(key);
    return it == set_.end() ? nullptr : &*it;
  }
  size_t size() const { return set_.size(); }
  bool empty() const { return set_.empty(); }

 private:
  std::unordered_set<WString, WideStringHash, std::equal_to<>> set_;
};

}  // namespace Toveld
