/*
 * Enters each key form and each written form once. A lookup with the caller's text comes first,
 * and only a miss copies it to the pool, so the map keys view pooled text and never the caller's
 * buffer.
 */
#include "index/ClusterTable.h"

#include <algorithm>

namespace Toveld {

namespace {

// Both tables start with room for this many entries.
constexpr size_t kInitialEntries = 100;

}  // namespace

ClusterTable::ClusterTable() {
  wordIndex_.reserve(kInitialEntries);
  displayForms_.reserve(kInitialEntries);
}

ClusterWordEntry& ClusterTable::FindOrAddWord(WStringView word) {
  if (auto found = wordIndex_.find(word); found != wordIndex_.end()) return *found->second;
  const WStringView pooled = PoolText(word);
  // Growing the deque at its end leaves earlier entries in place, so wordIndex_ can hold plain
  // pointers to them.
  ClusterWordEntry& entry = words_.emplace_back();
  entry.text = pooled.data();
  entry.root = ClusterLinkItem::Make(nullptr, nullptr, 0);
  wordIndex_.emplace(pooled, &entry);
  return entry;
}

ClusterDisplayForm* ClusterTable::PoolString(WStringView text) {
  if (auto found = displayForms_.find(text); found != displayForms_.end()) return &found->second;
  const WStringView pooled = PoolText(text);
  return &displayForms_.emplace(pooled, ClusterDisplayForm{pooled, 0}).first->second;
}

WStringView ClusterTable::PoolText(WStringView text) {
  const size_t needed = text.size() + 1;
  // What is left of the old block is given up. A new block isn't tested again: a 1023-unit text
  // needs 1024 and leaves 0 free.
  if (freeUnits_ <= needed) {
    // A text longer than a block gets a block of its own size.
    const size_t size = std::max(kPoolBlockUnits, needed);
    blocks_.push_back(std::make_unique<WChar[]>(size));
    next_ = blocks_.back().get();
    freeUnits_ = size;
  }
  WChar* start = next_;
  std::copy(text.begin(), text.end(), start);
  start[text.size()] = 0;
  next_ += needed;
  freeUnits_ -= needed;
  return WStringView(start, text.size());
}

}  // namespace Toveld
