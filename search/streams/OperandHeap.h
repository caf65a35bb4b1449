// OperandHeap: the binary min-heap in which the or operators keep their
// operands, smallest entry on top.
//
// Entries are small records that cache what they are ordered by (so the order
// costs no virtual call) and carry the operand's place in the add order as
// the last key: operands standing on equal keys come out in the order they
// were added. Storage is reserved as operands are added; no step allocates.
// Used by one thread.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace Toveld {

// Entry must provide `bool operator<(const Entry&) const` (a strict order).
template <typename Entry>
class OperandHeap {
 public:
  bool Empty() const { return items_.empty(); }
  Entry& Top() { return items_[0]; }
  void Reserve(size_t n) { items_.reserve(n); }

  void Push(Entry e) {
    items_.push_back(std::move(e));
    SiftUp(items_.size() - 1);
  }
  // The entry that would come to the top if the top left; null when the top
  // is alone.
  const Entry* NextBelowTop() const {
    const size_t n = items_.size();
    if (n < 2) return nullptr;
    if (n == 2 || items_[1] < items_[2]) return &items_[1];
    return &items_[2];
  }
  // Restores the order after the top entry's key grew.
  void TopChanged() { SiftDown(0); }
  void PopTop() {
    items_[0] = std::move(items_.back());
    items_.pop_back();
    if (!items_.empty()) SiftDown(0);
  }

 private:
  void SiftUp(size_t i) {
    while (i > 0) {
      size_t parent = (i - 1) / 2;
      if (!(items_[i] < items_[parent])) break;
      std::swap(items_[i], items_[parent]);
      i = parent;
    }
  }
  void SiftDown(size_t i) {
    const size_t n = items_.size();
    for (;;) {
      size_t smallest = i;
      size_t left = 2 * i + 1;
      size_t right = left + 1;
      if (left < n && items_[left] < items_[smallest]) smallest = left;
      if (right < n && items_[right] < items_[smallest]) smallest = right;
      if (smallest == i) return;
      std::swap(items_[i], items_[smallest]);
      i = smallest;
    }
  }

  std::vector<Entry> items_;
};

}  // namespace Toveld
