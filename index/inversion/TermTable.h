// TermTable: the distinct terms of one document being indexed, each stored
// once in pages of 1024 units.
//
// A term is a prefix followed by a text, cut to kMaxTermLength units. Each
// distinct term gets an id, 0, 1, 2, ... in the order of first interning.
// The views handed out stay valid (and 0-terminated) until the table is
// destroyed.
//
// Thread-safety: none; it belongs to one document writer.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "index/ReservedTerms.h"
#include "runtime/Hash.h"
#include "runtime/Text.h"

namespace Toveld {

class TermTable {
 public:
  static constexpr int32_t kPageUnits = 1024;

  TermTable() : ids_(100) {}
  TermTable(const TermTable&) = delete;
  TermTable& operator=(const TermTable&) = delete;

  struct Interned {
    WStringView text;
    uint32_t id;
  };

  // The stored copy of `prefix` + `text`, cut to kMaxTermLength units, and
  // its id.
  Interned Intern(WStringView prefix, WStringView text);

  size_t size() const { return byId_.size(); }
  // REQUIRES: id < size().
  WStringView Term(uint32_t id) const { return byId_[id]; }

 private:
  std::unordered_map<WStringView, uint32_t, WideStringHash> ids_;
  std::vector<WStringView> byId_;
  std::vector<std::unique_ptr<WChar[]>> pages_;
  int32_t pageFree_ = 0;  // units still free in the newest page
  WChar scratch_[kMaxTermLength + 1];
};

}  // namespace Toveld
